#pragma once

// The organisation's attribute lists (couriers and sample types at receiving), from the session
// store's cache or the back end. Holds no state; never throws.

#include "data/models/OrganizationAttributesModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class OrganizationAttributesRepo {
public:
    static inline const QString kPath = QStringLiteral("api/v2/masterdata/getorganizationattributes");

    // The attributes sorted by their sequence order; empty on any failure. A list read from a
    // success reply is cached until sign-out.
    QCoro::Task<QList<OrganizationAttributesModel>>
    getOrganiZationAttributesData(qint64 organizationId, QString caseType, QString attributeType);

    // "1001__receivingstation.courier": organisation id, case type and attribute type, lower-cased.
    static QString cacheKey(qint64 organizationId, const QString& caseType, const QString& attributeType);
};
