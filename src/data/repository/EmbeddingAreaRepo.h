#pragma once

#include "data/models/OrganizationCommentsModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The embedding station's repository; so far the organisation's comment templates, which the
// sign-in state holder loads for the override and re-embedding dialogs.
class EmbeddingAreaRepo {
public:
    static inline const QString kCommentTemplatesPath =
        QStringLiteral("api/v2/masterdata/getorgcommenttemplates");

    // Sorted by sequence; empty on any failure or when the organisation has none.
    QCoro::Task<QList<OrganizationCommentsModel>>
    getOrganizationComments(QString caseType, QString organizationId, QString type);
};
