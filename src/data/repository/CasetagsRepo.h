#pragma once

#include "data/models/CaseTagModel.h"
#include "data/models/OrderedJson.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The tag save of a case; the tags themselves arrive with every station's case load.
class CasetagsRepo {
public:
    static inline const QString kSavePath = QStringLiteral("api/v2/savecasetags");

    virtual ~CasetagsRepo() = default;

    // Sends the changed tags (a non-empty list, all of one case); gives the case's tags as the
    // back end now holds them, or nothing on any failure. Sent without a usable reply, a success
    // whose tags cannot be read included, it is unconfirmed.
    virtual QCoro::Task<WriteResult<QList<CaseTagModel>>> saveCaseTags(QList<CaseTagModel> tags);

    // One tag as the save sends it. "CreatedBy " keeps its trailing blank: it is the server's key.
    static OrderedJson tagBody(const CaseTagModel& tag);
};
