#pragma once

// The grossing form's two back-end calls that the grossing station needs: the templates of a
// case type and site, and the grossing save.

#include "data/models/GrossTemplatesModel.h"
#include "data/models/GrossingDetailsSaveModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class GrossingAreaRepo {
public:
    static inline const QString kTemplatesPath = QStringLiteral("api/v2/masterdata/getgrossingtemplates");
    static inline const QString kSavePath = QStringLiteral("api/v2/savegrossingdetails");
    // The answer of a failed save.
    static inline const QString kFailed = QStringLiteral("false");

    virtual ~GrossingAreaRepo() = default;

    // The templates; an empty list when there are none or on failure.
    virtual QCoro::Task<QList<GrossTemplatesModel>>
    getGrossTemplatesData(QString caseType, bool fromSettings, QString organizationId, QString siteId);
    // Sets "from" ("FinishCase", "finish" or "save") and saves; the status text the back end
    // returned ("" when none), or "false" on failure.
    virtual QCoro::Task<QString> saveGrossingAreaDetails(bool isFinish, GrossingDetailsSaveModel request,
                                                         bool moveToProcessing = false);
};
