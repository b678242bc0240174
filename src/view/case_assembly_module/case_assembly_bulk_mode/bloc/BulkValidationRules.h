#pragma once

// What the failed chip, a card's failed button and the validation popup draw and send, kept free
// of widgets: the category rows, the verdict a popup shows, and the requests its actions build.

#include "data/models/CaseAssemblyCaseModels.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentEvents.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QCoroTask>
#include <optional>

class CaseassemblyAreaRepo;

namespace bulkvalidation {

static inline const QString kFailed = QStringLiteral("Failed!");
static inline const QString kRescanHint = QStringLiteral("Start Re-Scanning");

struct CategoryRow {
    FailedBulkCategory category = FailedBulkCategory::all;
    QString text; // "Missing stain (2)"
    bool divider = false;
    bool operator==(const CategoryRow&) const = default;
};

// The category list: the categories in their order, only those holding a record; every row but
// "All" has a divider above it.
QList<CategoryRow> categoryRows(const CaseAssemblyBulkState& state);

// The count a card's failed button shows: none (0) for an isolated slide or one without a
// message; a duplicate or a barcode mismatch counts 1.
int failedButtonCount(const BulkScanItem& item, const QMap<qint64, QList<ValidationResultModal>>& results);

// The verdict the popup of a record shows: the first of its case whose label is the record's.
std::optional<ValidationResultModal> verdictFor(const CaseAssemblyBulkState& state, const BulkScanItem& item);

// The popup's header: "Validations (n)", n counting messages in any letter case.
QString header(const ValidationResultModal& verdict);

// The popup's action buttons: the verdict's own; a verdict of messages only offers "Remove",
// so that a slide no scan can settle ("Not every slide of the case was scanned.") can leave the
// run instead of blocking Finish.
QList<validation_card::ActionButton> popupActions(const ValidationResultModal& verdict);

// Assign from a card: "Reassign" with the case's pathologist ids, else "Assign" with none.
ShowPathAssignmentDialogEvent assignEvent(const CaseModel& caseModel, const BulkEntry& record);

// The slides of the bulk verified list that belong to a case (what the dialog lists).
QSet<qint64> verifiedMaterialIds(const CaseAssemblyBulkState& state, qint64 caseId);

// A re-scan text, trimmed; nothing for an empty one.
std::optional<SlideFetchRequested> rescan(const QString& text, const BulkEntry& record);

// The case a card's isolate or assign needs, read by `scanData` (the slide label or the accession
// number) behind the loading overlay, which is closed on every path. Nothing when the user or the
// laboratory is not stored (quietly) or when the case cannot be read ("Failed!").
QCoro::Task<std::optional<CaseModel>> readCaseForCard(CaseassemblyAreaRepo& repo, QString scanData);

} // namespace bulkvalidation
