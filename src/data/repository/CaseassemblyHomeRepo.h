#pragma once

// The case-assembly package changes, general settings and case assignment. Stateless and quiet:
// no operation raises. Nothing that names its actor goes out without a signed-in user: the
// back end would record the change as made by user 0.

#include "data/models/CommonResponseModel.h"
#include "data/models/OrderedJson.h"
#include "data/models/PathologistModels.h"

#include <QCoroTask>
#include <QString>
#include <optional>

struct MarkAsSentRequest {
    qint64 packageId = 0;
    QString trackingNumber;
    qint64 carrierId = 0;
    qint64 modifiedBy = 0;
    qint64 receiverUserId = 0;
    qint64 receiverAccountId = 0;
    qint64 addressId = 0;
    QString workStationId;
    QString recipientName;
    QString from; // "save", "sent" or "revert"
    QString courierName;
    std::optional<qint64> deliveryLocationId;
    QString address1;
    QString address2;
    QString zip;
    QString state;
    QString city;

    OrderedJson toJson() const;
};

struct EditPackageRequest {
    qint64 packageId = 0;
    qint64 caseId = 0;
    QString action; // "remove" or "move"
    QString packageNumber;
    bool isAllSlides = false;
    std::optional<QString> isolateReason;
    QString actionType;
    QString slideMaterialId;
    std::optional<qint64> newPackageId;

    OrderedJson toJson(qint64 modifiedBy) const;
};

struct AssignCaseRequest {
    QString action; // "Assign", "Reassign" or "Unassign"
    QString caseId;
    QString caseStatus;
    QString oldPathUserId;
    qint64 pathAccountId = 0;
    qint64 pathUserId = 0;
    QString pathologistName;
    qint64 remoteLocationId = 0;
    bool forceAssign = false;

    OrderedJson toJson(qint64 assignedBy) const;
};

class CaseassemblyHomeRepo {
public:
    static inline const QString kMarkAsSentPath = QStringLiteral("api/v1/caseassembly/markassent");
    static inline const QString kEditPackagePath = QStringLiteral("api/v1/caseassembly/editpackage");
    static inline const QString kSaveSettingsPath = QStringLiteral("api/v1/caseassembly/savesettings");
    static inline const QString kAssignPath = QStringLiteral("api/v1/caseassembly/assigncase");

    virtual ~CaseassemblyHomeRepo() = default;

    // The envelope as received, success or not; nothing without a reply or a signed-in actor
    // (`request.modifiedBy` 0).
    virtual QCoro::Task<std::optional<CommonResponseModel>> markPackageAsSent(MarkAsSentRequest request);
    // The envelope as received; the actor is the signed-in user; nothing without one.
    virtual QCoro::Task<std::optional<CommonResponseModel>> editPackage(EditPackageRequest request);
    virtual QCoro::Task<std::optional<GeneralSettingsModel>> fetchGeneralSettings(QString labOrgId);
    virtual QCoro::Task<bool> saveGeneralSettings(OrderedJson body);
    // The envelope only when it is a success; nothing without a signed-in user.
    virtual QCoro::Task<std::optional<CommonResponseModel>> assignPathForCase(AssignCaseRequest request);
};
