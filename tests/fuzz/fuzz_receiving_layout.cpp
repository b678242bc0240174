// The receiving layout text, parsed into columns as the work area builds them.

#include "view/receiving_module/bloc/ReceivingLayout.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const receiving::LayoutColumn& column : receiving::parseLayout(text))
        for (const receiving::LayoutItem& item : column.items)
            (void)receiving::itemKind(item.model.widget);
    return 0;
}
