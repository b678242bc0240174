/*
 * Builds the audit record of an override: the station decides the pair of texts, and the event is
 * filled from that pair and the dialog's arguments.
 */
#include "view/widgets/bloc/OverrideAudit.h"

namespace overrideaudit {

QStringList auditTexts(const OverrideReasonArgs& args, const QString& reason, const QString& workStationId)
{
    const QString details = reason + QStringLiteral(", WorkStationId: ") + workStationId;
    const QString prefix = QStringLiteral("Skipped Previous State Validation at ");
    switch (args.moduleName) {
    case ModuleName::grossing:
        return {details, prefix + QStringLiteral("Grossing (Jar ") + args.materialName + QLatin1Char(' ') +
                             args.sequenceLabel + QLatin1Char(')')};
    case ModuleName::embedding:
        return {details,
                prefix + QStringLiteral("Embedding (Cassette ") + args.materialName + QLatin1Char(')')};
    case ModuleName::microtomy:
        // The blank before the parenthesis is what the audit trail has always shown.
        return {details,
                prefix + QStringLiteral("Microtomy (Cassette ") + args.materialName + QStringLiteral(" )")};
    default:
        return {};
    }
}

std::optional<RecordAuditEvent> auditEvent(const OverrideReasonArgs& args, const QString& reason,
                                           const QString& workStationId,
                                           const std::optional<QString>& previousState)
{
    const QStringList texts = auditTexts(args, reason, workStationId);
    // The size check guards the two at() calls below, as stations outside the three cases give an
    // empty list.
    if (!args.recordAudit || texts.size() < 2)
        return std::nullopt;
    RecordAuditEvent event;
    event.caseId = args.caseId;
    event.reason = reason;
    event.actionDetails = texts.at(0);
    event.caseStatus = args.caseStatus;
    event.materialId = args.materialId;
    // Past the check above the module can only be grossing, embedding or microtomy, so whatever is
    // not a jar is a cassette.
    event.materialType =
        args.moduleName == ModuleName::grossing ? QStringLiteral("Jar") : QStringLiteral("Cassette");
    event.actionPerformed = texts.at(1);
    // The trimming serves the blank test alone; a state such as " Done " goes in with its blanks.
    event.previousState = previousState && !previousState->trimmed().isEmpty() ? *previousState : QString();
    return event;
}

} // namespace overrideaudit
