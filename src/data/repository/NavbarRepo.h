#pragma once

#include "data/models/CaseAttributeCount.h"

#include <QCoroTask>
#include <QString>

// The badge counts of a case's bottom bar (QA, flags, attachments).
class NavbarRepo {
public:
    static inline const QString kPath = QStringLiteral("api/v2/getcaseattributecounts");

    virtual ~NavbarRepo() = default;

    // Never fails: anything but a readable success reply gives three zeros.
    virtual QCoro::Task<CaseAttributeCount> getCaseAttributeCount(qint64 caseId);
};
