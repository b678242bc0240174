#pragma once

#include "data/models/ModuleName.h"
#include "view/login/bloc/LoginBlocEvents.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the previous-state override reason dialog is opened with, in the order the stations pass it.
struct OverrideReasonArgs {
    QString labOrgId;
    qint64 caseId = 0;
    QString caseStatus;
    qint64 materialId = 0;
    QString materialName;  // cassette name (embedding, microtomy) or accession number
    QString sequenceLabel; // jar or slide label (grossing, case assembly); empty elsewhere
    ModuleName moduleName = ModuleName::none;
    bool recordAudit = false;   // "Done" raises the audit event itself
    bool closeOnlySelf = false; // closing without "Done" leaves the route beneath open
};

namespace overrideaudit {

// The audit texts of an override: the details (reason and workstation id) and the action
// performed; none for stations that do not audit overrides.
QStringList auditTexts(const OverrideReasonArgs& args, const QString& reason, const QString& workStationId);

// The audit event "Done" raises: nothing unless the caller asked for it and the station has texts.
// `previousState` is the station's configured previous state, nothing or blank giving "".
std::optional<RecordAuditEvent> auditEvent(const OverrideReasonArgs& args, const QString& reason,
                                           const QString& workStationId,
                                           const std::optional<QString>& previousState);

} // namespace overrideaudit
