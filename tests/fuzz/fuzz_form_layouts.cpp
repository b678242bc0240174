// The grossing form layout and the embedding form rules, read from a case type's configuration
// text as the back end stores it: a layout, a refusal, never a crash.

#include "view/embedding_module/embedding_area/bloc/EmbeddingFormRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingFormLayout.h"

#include <cstddef>
#include <cstdint>

// The first byte picks the reader (and whether "site not submitted" is hidden); the rest is the
// configuration text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString config = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        GrossingFormLayout layout = GrossingFormLayout::parse(config);
        if (layout.failed && !layout.columns.isEmpty())
            __builtin_trap(); // the error panel replaces every column
        QList<FormFieldSetting> mandatory;
        for (GrossingFormLayout::RowItem& item : layout.rowItems)
            (void)GrossingFormLayout::rowChildren(item.field, data[0] & 2, mandatory);
        for (const GrossingFormLayout::Column& column : layout.columns)
            if (column.share < 2)
                __builtin_trap();
    } else if (const auto columns = EmbeddingFormRules::parseColumns(config)) {
        (void)EmbeddingFormRules::mandatoryFields(*columns);
    }
    return 0;
}
