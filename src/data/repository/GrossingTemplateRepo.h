#pragma once

// Administration of gross-description templates: the organisation's case types, the body sites of
// a case type, adding or editing, deleting and re-ordering templates.

#include "data/models/OrgCaseTypeModel.h"
#include "data/models/TemplateSiteModel.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class GrossingTemplateRepo {
public:
    static inline const QString kCaseTypesPath = QStringLiteral("api/v2/masterdata/getaccountcasetypes");
    static inline const QString kSitesPath = QStringLiteral("api/v2/masterdata/gettemplatesites");
    static inline const QString kSavePath = QStringLiteral("api/v2/updategrossingtemplates");
    static inline const QString kDeletePath = QStringLiteral("api/v2/deletegrosstemplate");
    static inline const QString kSwapPath = QStringLiteral("api/v2/swapdisplayorder");

    struct SaveRequest {
        QString orgGrossTempID = QStringLiteral("0"); // "0" for a new template
        qint64 organizationID = 0;
        QString caseType;
        QString templateName;
        QString summary;
        bool isDefault = false;
        bool isActive = true;
        qint64 userId = 0;
        qint64 siteId = 0;       // 0 for all sites
        QString modeOfOperation; // "new" or "update"
        bool operator==(const SaveRequest&) const = default;
    };

    virtual ~GrossingTemplateRepo() = default;

    // Absent when nobody is signed in or on any failure.
    virtual QCoro::Task<std::optional<QList<OrgCaseTypeModel>>> getOrgCaseType();
    // The "All" site first; only "All" for an empty (204) answer; absent on any other failure.
    virtual QCoro::Task<std::optional<QList<TemplateSiteModel>>> gettemplatesites(QString caseType);
    // The answer's status message whether or not it succeeded; failed without an answer;
    // unconfirmed when the request went out and no usable reply came.
    virtual QCoro::Task<WriteResult<QString>> addOrEditGrossingTemplate(SaveRequest request);
    // The same for a deletion.
    virtual QCoro::Task<WriteResult<QString>> deleteGrossingTemplate(qint64 orgGrossTempID,
                                                                     qint64 organizationId, QString caseType);
    virtual QCoro::Task<WriteResult<bool>> swapGrossingTemplates(QString draggedTempID, QString swappedTempID,
                                                                 QString organizationID, QString caseType);
};
