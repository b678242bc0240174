#pragma once

// The receiving station's three back-end calls: the package behind a tracking number and courier,
// the ordering facilities of the laboratory account, and the package save. Holds no state; never
// throws.

#include "data/models/OrderedJson.h"
#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivingAreaOrderingFacility.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The answer to a package look-up: the package; not found (a new one starts), which the back end
// says either as a success that names no package or as its empty result (failure, "204"); or a
// look-up that failed in any other way (no reply, another failure, an unreadable reply).
struct ScannedPackage {
    enum class Outcome { found, notFound, failed };
    Outcome outcome = Outcome::failed;
    std::optional<PackageDetailsModel> package;
};

class ReceivingAreaRepository {
public:
    static inline const QString kScannedDataPath = QStringLiteral("api/v1/receiving/getscanneddata");
    static inline const QString kOrderingFacilitiesPath =
        QStringLiteral("api/v2/masterdata/getorderingfacilities");
    static inline const QString kSavePath = QStringLiteral("api/v1/receiving/savepackagedetails");

    QCoro::Task<ScannedPackage> getScannedData(OrderedJson body);
    // The facilities in the reply's order; empty on any failure.
    QCoro::Task<QList<ReceivingAreaOrderingFacility>> getOrderingFacilities(QString labAccountId);
    // The stored package's id; nothing when the save failed in any way, marked unknown when the
    // request went out and no usable reply came.
    QCoro::Task<WriteResult<qint64>> saveReceiving(OrderedJson body);

    // "labOrgId", "labAccountId" (numbers), "scanData", "courier" (texts), in this order.
    static OrderedJson scannedDataBody(qint64 labOrgId, qint64 labAccountId, const QString& scanData,
                                       const QString& courier);
    // The save body: every facility entry, deleted ones included, in list order.
    static OrderedJson saveBody(const PackageDetailsModel& package, const QString& courier,
                                const QString& from);
    // The id a save reply gives: its content read as a whole number above 0, else the sent
    // "packageId" when it is at least 1.
    static std::optional<qint64> savedPackageId(const QJsonValue& content, qint64 sentPackageId);
};
