#pragma once

#include "data/models/CaseNoteModel.h"
#include "data/repository/Written.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The note save of a case; the notes themselves arrive with every station's case load.
class CasenotesRepo {
public:
    static inline const QString kSavePath = QStringLiteral("api/v2/savecasenotes");

    virtual ~CasenotesRepo() = default;

    // The case's notes as the back end now holds them, the new one included; nothing on any
    // failure (no reply, another status, nobody signed in). Sent without a usable reply, a success
    // whose notes cannot be read included, it is unconfirmed.
    virtual QCoro::Task<WriteResult<QList<CaseNoteModel>>> saveCaseNotes(qint64 caseId, QString notes);
};
