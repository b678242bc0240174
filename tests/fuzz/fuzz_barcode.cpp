// The scanner buffer and the code normaliser on any run of key texts.

#include "utils/BarcodeBuffer.h"

#include <cstddef>
#include <cstdint>

// Each input byte is one key's text; "\n" ends a code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BarcodeBuffer buffer;
    for (size_t i = 0; i < size; ++i) {
        const QString key = data[i] == '\n' ? BarcodeBuffer::kEndKey : QString(QChar(data[i]));
        if (const auto code = buffer.onKeyEvent(key))
            (void)Utils::normalizeBarcode(*code);
    }
    (void)Utils::normalizeBarcode(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
