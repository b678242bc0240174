#pragma once

// The QA and flags checklists of a case: the organisation's attribute definitions, the values
// saved for the case, and the save of changed values.

#include "data/models/QAModels.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QARepo {
public:
    static inline const QString kMasterPath = QStringLiteral("api/v2/masterdata/getqualityattributes");
    static inline const QString kCaseValuesPath = QStringLiteral("api/v2/getcasequalityattributes");
    static inline const QString kSavePath = QStringLiteral("api/v2/savecasequalityattributes");

    // "qualityattributes" for the "qa" panel, "flags" for any other.
    static QString attributeTypeOf(const QString& panelType);

    virtual ~QARepo() = default;

    // The definitions in the order of the reply; nothing when there is no signed-in user, no
    // reply, a status other than "success", or a reply that cannot be read.
    virtual QCoro::Task<std::optional<QList<QAMasterDatamodel>>> fetchMasterQA(QString panelType);
    // The values saved for the case, empty when there are none ("204 no content" or an empty
    // content); nothing when there is no reply, another status, or a reply that cannot be read:
    // an empty checklist then would let a save overwrite values the user never saw.
    virtual QCoro::Task<std::optional<QList<QAModel>>> fetchQualityAttributes(qint64 caseId,
                                                                              QString panelType);
    // Stored only when the server answered "success"; unconfirmed when the request went out and
    // no usable reply came (the server may have stored it).
    virtual QCoro::Task<WriteResult<bool>> saveQualityAttributes(QList<QAModel> records);
};
