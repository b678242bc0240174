// The case-assembly replies as the pane's repository reads them: a case's content (slide counts
// made by the client, then the case tree) and a validation reply's findings.

#include "data/models/JsonRead.h"
#include "data/repository/CaseassemblyAreaRepo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

// The first byte picks the reader; the rest is a reply envelope.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QJsonValue content = QJsonDocument::fromJson(rest).object().value(QStringLiteral("content"));
    try {
        if (data[0] % 2 == 0) {
            if (const auto counted = CaseassemblyAreaRepo::withCountedSlides(content.toObject())) {
                const CaseModel c = CaseModel::fromJson(*counted);
                (void)c.getVerifiedSlidesCountString();
            }
        } else if (const auto findings = CaseassemblyAreaRepo::readFindings(content)) {
            for (const ValidationResultModal& finding : *findings)
                (void)finding.toJson().toBytes();
        }
    } catch (const JsonReadError&) {
    }
    return 0;
}
