#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeTable.h"

namespace bulkvalidation {

QList<CategoryRow> categoryRows(const CaseAssemblyBulkState& state)
{
    const QMap<FailedBulkCategory, QList<BulkEntry>> lists = CaseAssemblyBulkBloc::failedCategoryList(state);
    QList<CategoryRow> rows;
    for (FailedBulkCategory c :
         {FailedBulkCategory::all, FailedBulkCategory::missingStain, FailedBulkCategory::partialScan,
          FailedBulkCategory::duplicateDetected, FailedBulkCategory::unAssignedSlide,
          FailedBulkCategory::barcodeMismatch, FailedBulkCategory::previousStateNotValidated,
          FailedBulkCategory::pathologistMismatchPackage}) {
        const qsizetype count = lists.value(c).size();
        if (count == 0)
            continue;
        rows.append(
            {c, QStringLiteral("%1 (%2)").arg(bulkenums::label(c)).arg(count), c != FailedBulkCategory::all});
    }
    return rows;
}

int failedButtonCount(const BulkScanItem& item, const QMap<qint64, QList<ValidationResultModal>>& results)
{
    const int count = bulktable::errorMessageCount(item, results);
    if (count < 1 || item.isIsolated)
        return 0;
    return item.isDuplicateSlide || item.isBarCodeMisMatch ? 1 : count;
}

std::optional<ValidationResultModal> verdictFor(const CaseAssemblyBulkState& state, const BulkScanItem& item)
{
    for (const ValidationResultModal& v : state.validationResults.value(item.caseId))
        if (v.slideLabelId == item.slideSequenceLabel)
            return v;
    return std::nullopt;
}

QString header(const ValidationResultModal& verdict)
{
    return QStringLiteral("Validations (%1)").arg(validation_card::messages(verdict).size());
}

QList<validation_card::ActionButton> popupActions(const ValidationResultModal& verdict)
{
    QList<validation_card::ActionButton> out = validation_card::actions(verdict);
    if (out.isEmpty())
        out.append({validation_card::CardAction::remove, QStringLiteral("Remove")});
    return out;
}

ShowPathAssignmentDialogEvent assignEvent(const CaseModel& c, const BulkEntry& record)
{
    ShowPathAssignmentDialogEvent e;
    e.caseId = QString::number(c.caseId);
    e.caseType = c.caseType;
    const bool reassign = c.pathologistId != 0;
    e.action = reassign ? QStringLiteral("Reassign") : QStringLiteral("Assign");
    if (reassign) {
        e.pathAccountId = QString::number(c.pathAccountId);
        e.pathUserId = QString::number(c.pathologistId);
        e.oldPathUserId = e.pathUserId;
    }
    e.services = c.services;
    e.ofAccountId = c.ofAccountId;
    e.facilityState = c.facilityState;
    e.caseStatus = c.caseStatus;
    e.accessionNumber = record.item.accessionNumber;
    e.lockSelection = false;
    e.bulkScanItem = record.item;
    e.bulkAssignAction = BulkAssignAction::assignSingle;
    return e;
}

QSet<qint64> verifiedMaterialIds(const CaseAssemblyBulkState& state, qint64 caseId)
{
    QSet<qint64> ids;
    for (const BulkEntry& e : state.verifiedList)
        if (e.item.caseId == caseId)
            ids.insert(e.item.slideMaterialId);
    return ids;
}

std::optional<SlideFetchRequested> rescan(const QString& text, const BulkEntry& record)
{
    const QString label = text.trimmed();
    if (label.isEmpty())
        return std::nullopt;
    return SlideFetchRequested{label, false, true, record};
}

QCoro::Task<std::optional<CaseModel>> readCaseForCard(CaseassemblyAreaRepo& repo, QString scanData)
{
    Utils::showCommonLoadingIndicator();
    std::optional<CaseModel> found;
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        std::optional<UserLocationModel> lab;
        if (const std::optional<QString> text = SharedPref::instance().getLaboratory();
            text && !text->isEmpty())
            lab = UserLocationModel::fromJson(*text);
        if (!user || !lab) {
            Utils::closeCommonLoadingIndicator();
            co_return std::nullopt;
        }
        found =
            co_await repo.getCassetteDetails(QString::number(lab->accountId), lab->organizationId, scanData);
    } catch (...) {
        found.reset();
    }
    Utils::closeCommonLoadingIndicator();
    if (!found)
        Utils::showSnackBar(kFailed);
    co_return found;
}

} // namespace bulkvalidation
