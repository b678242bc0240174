#pragma once

#include "data/models/AuditSupplementModels.h"
#include "data/models/CommonResponseModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The audit trail of a case, or of a package received at the receiving station.
class CaseAuditDetailsRepo {
public:
    static inline const QString kCasePath = QStringLiteral("api/v2/getcaseauditdetails");
    static inline const QString kPackagePath = QStringLiteral("api/v1/receiving/fetchpackageauditdetails");

    virtual ~CaseAuditDetailsRepo() = default;

    // The rows in the order sent (an empty content text is an empty list); nothing without a
    // success reply. A reply that cannot be read throws JsonReadError: the caller reports it.
    virtual QCoro::Task<std::optional<QList<CaseAuditDetailsModel>>> fetchCaseAuditDetails(qint64 caseId);
    // The package id travels encoded as the query item "packageid".
    virtual QCoro::Task<std::optional<QList<CaseAuditDetailsModel>>>
    fetchInboundPackageAuditDetails(QString packageId);

    static std::optional<QList<CaseAuditDetailsModel>>
    readRows(const std::optional<CommonResponseModel>& reply);
};
