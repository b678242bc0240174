// A receiving package reply, read as the repository reads it, then put through the facility
// check, the counts and the save body, as a loaded package is.

#include "data/models/JsonRead.h"
#include "data/repository/ReceivingAreaRepository.h"
#include "view/receiving_module/bloc/ReceivingRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QJsonObject content = QJsonDocument::fromJson(text).object();
        const PackageDetailsModel package = PackageDetailsModel::fromJson(content);
        for (const bool receipts : {false, true})
            (void)receiving::packageFails(package, receipts);
        for (const PackageLocationDetails& entry : package.packageLocationDetails) {
            (void)receiving::numberOfSpecimens(entry.propertyTypes);
            (void)receiving::readCounts(entry.propertyTypes);
        }
        (void)ReceivingAreaRepository::saveBody(package, QStringLiteral("UPS"), QStringLiteral("finish"))
            .toBytes();
        (void)ReceivingAreaRepository::savedPackageId(content.value(QStringLiteral("packageId")),
                                                      package.packageId);
    } catch (const JsonReadError&) {
    }
    return 0;
}
