// The verification work area's layout, built from a case type's configuration text as the back
// end stores it, and each field's text for a jar.

#include "view/verification_module/bloc/VerificationLayout.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AccountCaseTypeConfig config;
    config.jsonConfig = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const VerificationLayout::Layout layout = VerificationLayout::jsondecode(config);
    VerificationJarInformation jar;
    jar.siteName = config.jsonConfig.left(64);
    for (const VerificationLayout::Row& row : layout.rows)
        for (const VerificationLayout::Item& item : row.items) {
            (void)VerificationLayout::headingText(item.field.key, jar);
            (void)VerificationLayout::keyValueText(item.field.key, jar);
            (void)VerificationLayout::checkBoxValue(item.field.heading, jar);
        }
    return 0;
}
