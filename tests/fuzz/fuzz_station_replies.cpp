// The stations' scan and details replies, read as each repository reads them, and the scanned
// texts the microtomy station compares with a cassette's label.

#include "data/models/JsonRead.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "data/repository/VerificationAreaRepo.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

// The first byte picks the reader; the rest is its input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 3) {
        case 0:
            (void)VerificationCase::fromContent(
                QJsonDocument::fromJson(rest).object().value(QStringLiteral("content")));
            break;
        case 1:
            (void)MicrotomyDetails::fromJson(QJsonDocument::fromJson(rest).object());
            break;
        default: {
            // "scan\ncassette label\ndelimiter"
            const QStringList parts = QString::fromUtf8(rest).split(QLatin1Char('\n'));
            (void)MicrotomyAreaBloc::belongsToCassette(parts.value(0), parts.value(1), parts.value(2));
            (void)MicrotomyAreaServices::formatCassetteNumber(parts.value(0));
            break;
        }
        }
    } catch (const JsonReadError&) {
    }
    return 0;
}
