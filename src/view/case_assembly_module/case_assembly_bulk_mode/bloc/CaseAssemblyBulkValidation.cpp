// The bulk validation run: a request per case of the hand-over, the client's own rules, the
// failed slides and their categories.
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"
#include "data/services/local_box/bulk_scan/BulkScanRepository.h"
#include "utils/Console.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QHash>
#include <QPointer>

namespace {

// The second argument becomes actionName, the text that failedCategoryList and unansweredCases
// compare exactly. Changing a name in the constants below without changing its comparisons makes
// those lookups find nothing.
ValidationRuleResult rule(const char* type, const char* name, const char* value)
{
    return {QString::fromLatin1(type), QString::fromLatin1(name), QString::fromLatin1(value)};
}
const ValidationRuleResult kRuleRemove = rule("ActionButton", "Remove", "Remove");
const ValidationRuleResult kRuleOverride = rule("ActionButton", "Override", "Override");
const ValidationRuleResult kRuleAssign = rule("ActionButton", "Assign", "Assign");
const ValidationRuleResult kRulePreviousState =
    rule("Message", "Previous State Not Validated", "Previous state was not validated");
const ValidationRuleResult kRuleMismatch = rule("Message", "Barcode Mismatch", "Barcode mismatch found");
// The name is matched again in validateCaseNow, where a back-end rule called "Duplicate Slide" is
// stripped from slides that the local store does not count as duplicates.
const ValidationRuleResult kRuleDuplicate = rule("Message", "Duplicate Slide", "Duplicate slide detected");
// Not from the back end: the case's request got no usable answer.
const ValidationRuleResult kRuleUnanswered =
    rule("Message", "Validation Failed", "Validation failed. Please try again.");
// The lower-case "mismatch" matters: the pathologistMismatchPackage category compares this name
// case-sensitively.
const ValidationRuleResult kRulePathologist =
    rule("Message", "Pathologist mismatch", "Added Slide Path Mismatch Package Path");

// The whole text must be a number: "12" gives 12, while "2A" and an empty text give 0. A result of
// 0 therefore also means that there was no usable number.
qint64 wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// Gives a client finding the same shape as a back-end verdict, so the failed lists treat both
// alike. They find the slide again through slideLabelId, so that field has to equal the record's
// slideSequenceLabel.
ValidationResultModal clientVerdict(const BulkScanItem& record, QList<ValidationRuleResult> rules)
{
    ValidationResultModal v;
    v.caseId = record.caseId;
    v.slideMaterialId = record.slideMaterialId;
    v.specimenMaterialId = record.jarMaterialId;
    v.specimenSequence = wholeNumber(record.jarSequence);
    v.slideLabelId = record.slideSequenceLabel;
    v.caseProcedureId = record.caseProcedureId;
    v.slideStainName = record.procedureName;
    v.isIsolated = record.isIsolated;
    v.isDigital = record.isDigitalSlide;
    v.rulesResults = std::move(rules);
    return v;
}

// A missing and an empty stored text both give nullopt, on which validateCaseNow ends before it
// sends a request or marks the case as busy.
std::optional<UserLocationModel> storedLaboratory()
{
    const std::optional<QString> text = SharedPref::instance().getLaboratory();
    if (!text || text->isEmpty())
        return std::nullopt;
    return UserLocationModel::fromJson(*text);
}

} // namespace

// The case-level fields come from the subject alone, while slidesInput gets one entry per record
// in caseRecords. The back end thus judges the whole case, although a single record stands for it.
OrderedJson CaseAssemblyBulkBloc::validationBody(const BulkScanItem& subject,
                                                 const QList<BulkEntry>& caseRecords, qint64 labAccountId,
                                                 qint64 labOrgId)
{
    QList<ValidationSlideInfoModal> slides;
    for (const BulkEntry& e : caseRecords) {
        ValidationSlideInfoModal s;
        s.slideMaterialId = e.item.slideMaterialId;
        s.cassetteMaterialId = e.item.cassetteMaterialId;
        s.specimenMaterialId = e.item.jarMaterialId;
        s.specimenSequence = wholeNumber(e.item.jarSequence);
        s.slideLabelId = e.item.slideSequenceLabel;
        s.caseProcedureId = e.item.caseProcedureId;
        s.slideStainName = e.item.procedureName;
        s.isIsolated = e.item.isIsolated;
        s.isDigital = e.item.isDigitalSlide;
        slides.append(s);
    }
    OrderedJson body;
    body.insert(QStringLiteral("caseId"), subject.caseId);
    body.insert(QStringLiteral("accessionNumber"), subject.accessionNumber);
    body.insert(QStringLiteral("labAccountId"), labAccountId);
    // labOrgId goes out as text, whereas labAccountId goes out as a number.
    body.insert(QStringLiteral("labOrgId"), QString::number(labOrgId));
    body.insert(QStringLiteral("slidesInput"), OrderedJson::arrayOf(slides));
    body.insert(QStringLiteral("pathUserId"), subject.pathUserId);
    body.insert(QStringLiteral("pathAccountId"), subject.pathAccountId);
    return body;
}

// The set replaces a slide's other rules. Override sits between Remove and the message, and is
// left out where the organization does not allow it.
QList<ValidationRuleResult> CaseAssemblyBulkBloc::previousStateSet(bool overrideAllowed) const
{
    QList<ValidationRuleResult> rules{kRuleRemove};
    if (overrideAllowed)
        rules.append(kRuleOverride);
    rules.append(kRulePreviousState);
    return rules;
}

QSet<QString> CaseAssemblyBulkBloc::markDuplicates()
{
    // A duplicate removed leaves a single scan: it is no duplicate any more (a Remove on it would
    // otherwise delete the slide's only entry).
    return m_repo.local().markDuplicateLabels();
}

// Picks the subjects by the first branch that applies: an assign with an item, then the pending
// hand-over, then the current slide on a rescan, then the event's own item. The chosen cases are
// validated one after another, and the verified list is refreshed once at the end.
QCoro::Task<> CaseAssemblyBulkBloc::on(RunValidationRequested event)
{
    // m_run is compared with this copy after each wait. A different value means the run is over
    // and its remaining cases are dropped.
    const quint64 run = m_run;
    // Every case of a hand-over is validated (its last record stands for the case).
    QList<BulkScanItem> subjects;
    if (event.executionType == ValidationExecutionType::assign && event.item) {
        // The record is taken from the verified list by its label, not from the event, so the
        // request uses what the state holds now. The first match is enough.
        for (const BulkEntry& e : state().verifiedList)
            if (e.item.slideSequenceLabel == event.item->item.slideSequenceLabel) {
                subjects.append(e.item);
                break;
            }
    } else if (!pendingVerifyList.isEmpty()) {
        // order keeps the sequence in which the cases first appear, which the hash alone would
        // lose. Records of cases 7, 9, 7 give the order 7, 9, and case 7 is represented by the
        // third record.
        QList<qint64> order;
        QHash<qint64, BulkScanItem> last;
        for (const BulkEntry& e : std::as_const(pendingVerifyList)) {
            if (!last.contains(e.item.caseId))
                order.append(e.item.caseId);
            last.insert(e.item.caseId, e.item);
        }
        for (const qint64 caseId : order)
            subjects.append(last.value(caseId));
        // Emptied before the first co_await, so records that are added while the requests are out
        // stay for the next run.
        pendingVerifyList.clear();
    } else if (event.executionType == ValidationExecutionType::rescanBarcode &&
               state().currentVerifiedSlide) {
        subjects.append(state().currentVerifiedSlide->item);
    } else if (event.item) {
        subjects.append(event.item->item);
    }
    // The bloc can be destroyed while this coroutine is suspended. The pointer must be tested
    // before m_run or another member is touched.
    QPointer<CaseAssemblyBulkBloc> self(this);
    for (const BulkScanItem& subject : subjects) {
        co_await validateCase(subject, run);
        if (!self || run != m_run)
            co_return; // the bulk screen closed: nothing of this run applies
    }
    add(RefreshVerifiedListRequested{false, std::nullopt, ValidationExecutionType::none});
}

// The subject is taken by value because the coroutine keeps using it after suspending, when a
// caller's object might be gone.
QCoro::Task<> CaseAssemblyBulkBloc::validateCase(BulkScanItem subject, quint64 run)
{
    // Counted from the first step: Finish waits for a validation still asking for the user.
    ++m_verifying;
    QPointer<CaseAssemblyBulkBloc> self(this);
    // validateCaseNow catches what its steps throw, so a failed validation still comes back here
    // and is taken off the count.
    co_await validateCaseNow(std::move(subject), run);
    if (!self)
        co_return;
    --m_verifying;
    wake();
}

// Works in three stages: get the user, laboratory and override right; mark the case in validateIds
// and send the request; then merge the answer with the client's rules into validationResults. Each
// wait is followed by checks that the bloc, the run and, after the request, this validation still
// count.
QCoro::Task<> CaseAssemblyBulkBloc::validateCaseNow(BulkScanItem subject, quint64 run)
{
    const qint64 caseId = subject.caseId;
    // Turns true once the case is in validateIds, so the error path takes back only a mark that
    // this call has set.
    bool reached = false;
    // A newer validation of the case, sent meanwhile, decides its verdicts.
    quint64 validation = 0;
    // validation is captured by reference and gets its number just before the request. If a second
    // validation of the case draws the next number while the first waits, the first sees that it
    // is outdated and returns, leaving the results and the busy mark to the second.
    const auto latest = [&] { return m_caseValidations.value(caseId).value() == validation; };
    QPointer<CaseAssemblyBulkBloc> self(this);
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!self)
            co_return;
        const std::optional<UserLocationModel> lab = storedLaboratory();
        if (!user || !lab || run != m_run)
            co_return;
        bool overrideAllowed = false;
        // Without this callback the flag stays false and no Override action is offered.
        if (m_overrideAllowed)
            overrideAllowed = co_await m_overrideAllowed(user->organizationId);
        if (!self || run != m_run)
            co_return;
        BulkScanLocalSource& local = m_repo.local();
        // This copy is both what the request describes and what the client's verdicts are built
        // from later, so the two cover the same slides even if the store changes during the wait.
        const QList<BulkEntry> caseRecords = local.verifiedOfCase(caseId);
        CaseAssemblyBulkState next = state();
        next.validateIds.insert(caseId);
        emitState(next);
        reached = true;
        validation = m_caseValidations[caseId].next();

        // The two empty forms differ: nullopt means no usable answer and fails the slides, while
        // an empty list means the back end found nothing and leaves the decision to the client's
        // rules.
        std::optional<QList<ValidationResultModal>> verdicts;
        // A placeholder's case is no case of the back end: its verdict needs no request.
        if (!subject.isBarCodeMisMatch && caseId >= 0)
            verdicts = co_await m_repo.remote().validateCase(
                validationBody(subject, caseRecords, lab->accountId, lab->organizationId));
        else
            verdicts = QList<ValidationResultModal>();
        if (!self || run != m_run || !latest())
            co_return;

        // Computed after the wait, so slides scanned or removed during the request are taken into
        // account.
        const QSet<QString> duplicates = markDuplicates();
        // The first verified record with the label decides. It is open when its previous state is
        // not validated and no override reason was given; a label without a verified record is not
        // open.
        const auto previousStateOpen = [&](const QString& label) {
            const QList<BulkEntry> records = local.findItemsByLabelId(label);
            for (const BulkEntry& e : records)
                if (e.item.isSlideVerified)
                    return !e.item.isPreviousStateValidated && e.item.overrideReason.isEmpty();
            return false;
        };
        // Copied after the last wait, so verdicts that other cases received in the meantime are
        // kept when the map is written back.
        QMap<qint64, QList<ValidationResultModal>> results = state().validationResults;
        // A mismatch needs just one verdict, under the subject's label. It replaces what the map
        // held for this case id.
        if (subject.isBarCodeMisMatch || caseId < 0) {
            ValidationResultModal v;
            v.caseId = caseId;
            v.slideLabelId = subject.slideSequenceLabel;
            v.rulesResults = {kRuleRemove, kRuleMismatch};
            results.insert(caseId, {v});
        } else if (!verdicts) {
            // No reply, a failure or an unreadable reply is not a pass: every slide of the case
            // fails until it is validated again.
            QList<ValidationResultModal> failed;
            // These verdicts carry only the message and no action. unansweredCases recognizes the
            // message, which lets revalidateUnanswered try the case again.
            for (const BulkEntry& e : caseRecords)
                failed.append(clientVerdict(e.item, {kRuleUnanswered}));
            results.insert(caseId, failed);
            Utils::showSnackBar(kValidationFailed);
        } else if (!verdicts->isEmpty()) {
            QList<ValidationResultModal> list = *verdicts;
            for (ValidationResultModal& v : list) {
                // A duplicate outranks the other findings: its rules are replaced, and the
                // previous-state check is skipped.
                if (duplicates.contains(v.slideLabelId)) {
                    v.isDuplicateSlide = true;
                    v.rulesResults = {kRuleRemove, kRuleDuplicate};
                    continue;
                }
                v.isDuplicateSlide = false;
                // The local store decides what is a duplicate, so the back end's rule of that name
                // is dropped for a label that is not in the set. A verdict left without rules
                // stays in the list, but the failed lists pass over it.
                v.rulesResults.removeIf([](const ValidationRuleResult& r) {
                    return r.actionName == QStringLiteral("Duplicate Slide");
                });
                if (previousStateOpen(v.slideLabelId))
                    v.rulesResults = previousStateSet(overrideAllowed);
            }
            results.insert(caseId, list);
        } else {
            // Only slides with a finding get an entry here, and a slide that is both duplicate and
            // open in its previous state is reported as duplicate only.
            QList<ValidationResultModal> client;
            for (const BulkEntry& e : caseRecords) {
                if (duplicates.contains(e.item.slideSequenceLabel))
                    client.append(clientVerdict(e.item, {kRuleRemove, kRuleDuplicate}));
                else if (previousStateOpen(e.item.slideSequenceLabel))
                    client.append(clientVerdict(e.item, previousStateSet(overrideAllowed)));
            }
            const CaseAssemblyBulkState& now = state();
            // One matching slide is enough for the whole case. With packagePathID 40, slides of
            // pathologists 12 and 40 pass, while 12 and 12 both fail. The check counts only when
            // the case has no other finding.
            bool packagePathologist = false;
            for (const BulkEntry& e : caseRecords)
                packagePathologist = packagePathologist || e.item.pathUserId == now.packagePathID;
            if (client.isEmpty() && !caseRecords.isEmpty() && now.isAddToPackage && now.packagePathID != 0 &&
                !packagePathologist)
                for (const BulkEntry& e : caseRecords)
                    client.append(clientVerdict(e.item, {kRuleRemove, kRuleAssign, kRulePathologist}));
            // Removing the key clears findings from an earlier validation, so a corrected case
            // leaves the failed lists.
            if (client.isEmpty())
                results.remove(caseId);
            else
                results.insert(caseId, client);
        }
        // The state is read again because the copy made before the request is old by now. Emitting
        // that one would undo changes made during the wait.
        next = state();
        next.validationResults = results;
        next.validateIds.remove(caseId);
        emitState(next);
    } catch (...) {
        Console::line(QStringLiteral("Error in the bulk validation: "),
                      Console::describe(std::current_exception()));
        // self is tested before run and latest(), since both read members of the bloc. A newer
        // validation keeps its busy mark, as latest() is false here.
        if (reached && self && run == m_run && latest()) {
            CaseAssemblyBulkState next = state();
            next.validateIds.remove(caseId);
            emitState(next);
        }
    }
}

namespace {

// The labels that a verdict with findings names, and where the verified list holds each: one
// pass over the list, not one per verdict.
QHash<QString, QList<qsizetype>> rowsOfFailingLabels(const CaseAssemblyBulkState& state)
{
    // A verdict with an empty rule list is a pass, so its label is not collected.
    QSet<QString> failing;
    for (auto it = state.validationResults.cbegin(); it != state.validationResults.cend(); ++it)
        for (const ValidationResultModal& v : it.value())
            if (!v.rulesResults.isEmpty())
                failing.insert(v.slideLabelId);
    QHash<QString, QList<qsizetype>> rows;
    if (failing.isEmpty())
        return rows;
    // The rows are positions in this state's verifiedList and must not be used with another state.
    // With labels A, B, A and only A failing, the result is A with rows 0 and 2.
    for (qsizetype i = 0; i < state.verifiedList.size(); ++i) {
        const QString& label = state.verifiedList.at(i).item.slideSequenceLabel;
        if (failing.contains(label))
            rows[label].append(i);
    }
    return rows;
}

} // namespace

// The result follows the order of the verdicts, by ascending case id, and not the order of the
// verified list. Isolated slides are left out.
QList<BulkEntry> CaseAssemblyBulkBloc::failedList(const CaseAssemblyBulkState& state)
{
    QList<BulkEntry> out;
    const QHash<QString, QList<qsizetype>> rows = rowsOfFailingLabels(state);
    if (rows.isEmpty())
        return out;
    // Two scans of one label can each have a verdict, and each verdict finds both rows. Without
    // the set, the two entries would be listed four times.
    QSet<QString> seen;
    for (auto it = state.validationResults.cbegin(); it != state.validationResults.cend(); ++it)
        for (const ValidationResultModal& v : it.value()) {
            if (v.rulesResults.isEmpty())
                continue;
            for (const qsizetype i : rows.value(v.slideLabelId)) {
                const BulkEntry& e = state.verifiedList.at(i);
                if (!e.item.isIsolated && !seen.contains(e.key)) {
                    seen.insert(e.key);
                    out.append(e);
                }
            }
        }
    return out;
}

// The categories may overlap, and "all" is not their union: it rests on verdicts, while the
// duplicate, unassigned and barcode categories are read straight from the verified list, whether
// or not a verdict exists.
QMap<FailedBulkCategory, QList<BulkEntry>>
CaseAssemblyBulkBloc::failedCategoryList(const CaseAssemblyBulkState& state)
{
    QMap<FailedBulkCategory, QList<BulkEntry>> out;
    out.insert(FailedBulkCategory::all, failedList(state));
    const QHash<QString, QList<qsizetype>> rows = rowsOfFailingLabels(state);
    // Matches the exact rule name and takes one record per matching verdict, unlike failedList,
    // which takes each row of the label.
    const auto byRule = [&](const QString& name) {
        QList<BulkEntry> list;
        for (auto it = state.validationResults.cbegin(); it != state.validationResults.cend(); ++it)
            for (const ValidationResultModal& v : it.value()) {
                bool has = false;
                for (const ValidationRuleResult& r : v.rulesResults)
                    has = has || r.actionName == name;
                if (!has)
                    continue;
                // The last verified record of the label.
                const QList<qsizetype> at = rows.value(v.slideLabelId);
                if (!at.isEmpty())
                    list.append(state.verifiedList.at(at.last()));
            }
        return list;
    };
    // No client rule in this code has this name or "Missing Stain", so both categories are filled
    // only from back-end verdicts.
    out.insert(FailedBulkCategory::partialScan, byRule(QStringLiteral("Partial Scan")));
    out.insert(FailedBulkCategory::missingStain, byRule(QStringLiteral("Missing Stain")));
    out.insert(FailedBulkCategory::previousStateNotValidated,
               byRule(QStringLiteral("Previous State Not Validated")));
    out.insert(FailedBulkCategory::pathologistMismatchPackage,
               byRule(QStringLiteral("Pathologist mismatch")));
    // The hash has no dependable order, so order remembers when each label first appeared. Labels
    // A, B, A give both A entries side by side as duplicates, and B is left out for having one
    // entry.
    QList<QString> order;
    QHash<QString, QList<BulkEntry>> groups;
    for (const BulkEntry& e : state.verifiedList) {
        if (!groups.contains(e.item.slideSequenceLabel))
            order.append(e.item.slideSequenceLabel);
        groups[e.item.slideSequenceLabel].append(e);
    }
    QList<BulkEntry> duplicates;
    for (const QString& label : order)
        if (groups.value(label).size() > 1)
            duplicates.append(groups.value(label));
    out.insert(FailedBulkCategory::duplicateDetected, duplicates);
    QList<BulkEntry> unassigned;
    QList<BulkEntry> mismatch;
    for (const BulkEntry& e : state.verifiedList) {
        if (e.item.pathologist.isEmpty())
            unassigned.append(e);
        // The display text "N/A" is what marks a barcode mismatch here, not the isBarCodeMisMatch
        // flag.
        if (e.item.displayLabel == QStringLiteral("N/A"))
            mismatch.append(e);
    }
    out.insert(FailedBulkCategory::unAssignedSlide, unassigned);
    out.insert(FailedBulkCategory::barcodeMismatch, mismatch);
    return out;
}

// One unanswered rule is enough to list the case. Type and name are compared but not the message
// text, so rewording the message does not break the match.
QList<qint64> CaseAssemblyBulkBloc::unansweredCases(const CaseAssemblyBulkState& state)
{
    QList<qint64> out;
    for (auto it = state.validationResults.cbegin(); it != state.validationResults.cend(); ++it) {
        bool unanswered = false;
        for (const ValidationResultModal& v : it.value())
            for (const ValidationRuleResult& r : v.rulesResults)
                unanswered = unanswered || (r.actionType == kRuleUnanswered.actionType &&
                                            r.actionName == kRuleUnanswered.actionName);
        if (unanswered)
            out.append(it.key());
    }
    return out;
}

// Repeats the request for the cases that got no usable answer. With none of them it ends at once,
// without a refresh.
QCoro::Task<> CaseAssemblyBulkBloc::revalidateUnanswered()
{
    const quint64 run = m_run;
    // A separate list is needed because each validateCase changes validationResults while the loop
    // is still running.
    const QList<qint64> cases = unansweredCases(state());
    if (cases.isEmpty())
        co_return;
    QPointer<CaseAssemblyBulkBloc> self(this);
    for (const qint64 caseId : cases) {
        // Read when the case's turn comes, since its slides may have been removed while earlier
        // cases were waiting. A case without verified records is skipped; otherwise the last
        // record stands for it.
        const QList<BulkEntry> records = m_repo.local().verifiedOfCase(caseId);
        if (records.isEmpty())
            continue;
        co_await validateCase(records.last().item, run);
        if (!self || run != m_run)
            co_return;
    }
    add(RefreshVerifiedListRequested{});
}
