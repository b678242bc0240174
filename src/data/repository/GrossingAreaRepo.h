#pragma once

// The grossing form's back-end calls: the templates of a case type and site (or of the settings
// page), the grossing save, the site-not-submitted switch, comment templates and pick lists (the
// pick lists are cached in the session store).

#include "data/models/GrossTemplatesModel.h"
#include "data/models/GrossingDetailsSaveModel.h"
#include "data/models/OrganizationAttributesModel.h"
#include "data/models/OrganizationCommentsModel.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class GrossingAreaRepo {
public:
    static inline const QString kTemplatesPath = QStringLiteral("api/v2/masterdata/getgrossingtemplates");
    static inline const QString kSavePath = QStringLiteral("api/v2/savegrossingdetails");
    static inline const QString kSiteNotSubmittedPath = QStringLiteral("api/v2/updatesitenotsubmitted");
    static inline const QString kCommentTemplatesPath =
        QStringLiteral("api/v2/masterdata/getorgcommenttemplates");
    static inline const QString kAttributesPath =
        QStringLiteral("api/v2/masterdata/getorganizationattributes");
    // The answer of a failed save.
    static inline const QString kFailed = QStringLiteral("false");

    virtual ~GrossingAreaRepo() = default;

    // The templates; an empty list when there are none or on failure. With `fromSettings` the body
    // names the signed-in user's organisation and the source "grosstemplate" and the list is the
    // content's "grossTemplates"; otherwise the organisation and site given.
    virtual QCoro::Task<QList<GrossTemplatesModel>>
    getGrossTemplatesData(QString caseType, bool fromSettings, QString organizationId, QString siteId);
    // The settings page's templates of a case type, as getGrossTemplatesData with `fromSettings`;
    // absent on failure, so that a read-back can tell "none stored" from "not read".
    virtual QCoro::Task<std::optional<QList<GrossTemplatesModel>>> readSettingsTemplates(QString caseType);
    // Sets "from" ("FinishCase", "finish" or "save") and saves; the status text the back end
    // returned ("" when none), or "false" on failure.
    virtual QCoro::Task<QString> saveGrossingAreaDetails(bool isFinish, GrossingDetailsSaveModel request,
                                                         bool moveToProcessing = false,
                                                         bool checkConnectivity = true);
    // Stored when the back end stored the flag; unconfirmed when the request went out and no
    // usable reply came.
    virtual QCoro::Task<WriteResult<bool>> updateSiteNotSubmitted(qint64 caseId, qint64 userId,
                                                                  qint64 sequence, bool siteNotSubmitted);
    // Sorted by "Sequence"; empty on any failure.
    virtual QCoro::Task<QList<OrganizationCommentsModel>>
    getCaseCommentsTemplateData(QString caseType, QString organizationId, QString templateType);
    // Sorted by "SequenceOrder"; answered from the session store's cache once read.
    virtual QCoro::Task<QList<OrganizationAttributesModel>>
    getOrganiZationAttributesData(qint64 organizationId, QString caseType, QString attributeType);
    static QString attributesCacheKey(qint64 organizationId, const QString& caseType,
                                      const QString& attributeType);
};
