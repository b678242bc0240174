// Bulk mode's slide actions (isolate, remove, ignore, digital, previous-state reason,
// assignment, duplicate removal, package prefill) and the final save.
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/Written.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"
#include "data/services/local_box/bulk_scan/BulkScanRepository.h"
#include "utils/Console.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QCoroTimer>
#include <QPointer>
#include <chrono>

namespace {

std::optional<UserLocationModel> storedLaboratory()
{
    const std::optional<QString> text = SharedPref::instance().getLaboratory();
    if (!text || text->isEmpty())
        return std::nullopt;
    return UserLocationModel::fromJson(*text);
}

} // namespace

void CaseAssemblyBulkBloc::on(ValidationActionSubmitted event)
{
    BulkScanLocalSource& local = m_repo.local();
    BulkScanItem item = event.item.item;
    const QString label = item.slideSequenceLabel;
    try {
        switch (event.action) {
        case ValidationActionEnum::isolate: {
            // The whole case is isolated (or released); the reason stays with the chosen slide.
            const bool isolate = !item.isIsolated;
            local.markSlideIsolate(isolate, item.caseId);
            if (std::optional<BulkEntry> stored = local.entry(event.item.key)) {
                stored->item.isolateReason = isolate ? event.reason : QString();
                local.updateEntry(stored->key, stored->item);
            }
            add(RefreshVerifiedListRequested{});
            break;
        }
        case ValidationActionEnum::remove:
            if (item.isDuplicateSlide) {
                CaseAssemblyBulkState next = state();
                next.verifiedList.removeIf([&](const BulkEntry& e) { return e.key == event.item.key; });
                emitState(next);
                local.deleteDuplicateSlide(event.item.key);
                add(RefreshVerifiedListRequested{true, event.item, ValidationExecutionType::none});
            } else {
                if (const std::optional<QString> key = local.deleteVerifiedSlide(label, item))
                    local.uncountRemovedSlide(*key);
                CaseAssemblyBulkState next = state();
                next.ignoredSlides.remove(label);
                emitState(next);
                add(RefreshVerifiedListRequested{});
            }
            break;
        case ValidationActionEnum::ignore: {
            CaseAssemblyBulkState next = state();
            next.ignoredSlides.insert(label);
            for (auto it = next.validationResults.begin(); it != next.validationResults.end(); ++it)
                it.value().removeIf([&](const ValidationResultModal& v) { return v.slideLabelId == label; });
            emitState(next);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        Utils::showSnackBar(kNotStored + label);
        Utils::loadAudio(Sounds::errorBuzz);
    }
}

void CaseAssemblyBulkBloc::on(SlideMarkedAsDigital event)
{
    BulkScanLocalSource& local = m_repo.local();
    // The tapped card's entry, as the box holds it now: the card's copy may predate an
    // assignment written since, and a label scanned twice has another entry.
    const std::optional<BulkEntry> stored = local.entry(event.item.key);
    BulkScanItem item = stored ? stored->item : event.item.item;
    item.isDigitalSlide = !event.item.item.isDigitalSlide;
    try {
        if (stored)
            local.updateEntry(stored->key, item);
        else
            local.updateSlideByLabelId(item.slideSequenceLabel, item, true);
    } catch (...) {
        Utils::showSnackBar(kNotStored + item.slideSequenceLabel);
        Utils::loadAudio(Sounds::errorBuzz);
        return;
    }
    add(RefreshVerifiedListRequested{});
}

void CaseAssemblyBulkBloc::on(PreviousStateReasonSubmitted event)
{
    try {
        m_repo.local().savePreviousStateReason(event.reason, event.item.item.slideSequenceLabel);
    } catch (...) {
        Utils::showSnackBar(kNotStored + event.item.item.slideSequenceLabel);
        Utils::loadAudio(Sounds::errorBuzz);
        return;
    }
    // The reason travels only in the save ("overrideReason").
    add(RefreshVerifiedListRequested{true, event.item, ValidationExecutionType::none});
}

QCoro::Task<> CaseAssemblyBulkBloc::on(BulkItemAssignSubmitted event)
{
    Utils::showCommonLoadingIndicator();
    const quint64 run = m_run;
    bool updated = false;
    QPointer<CaseAssemblyBulkBloc> self(this);
    // The arguments are made before the co_await: g++ 12 loses track of a temporary made by ?:
    // inside a co_await expression (the label was released twice).
    const qint64 caseId = event.item ? event.item->item.caseId : 0;
    const QString label = event.item ? event.item->item.slideSequenceLabel : QString();
    try {
        updated = co_await m_repo.updateSlideAssign(caseId, event.isAssign, label, runIsCurrent(run));
    } catch (...) {
    }
    Utils::closeCommonLoadingIndicator();
    if (self && updated)
        add(RefreshVerifiedListRequested{true, event.item, ValidationExecutionType::assign});
}

QCoro::Task<> CaseAssemblyBulkBloc::on(BulkAssignToPackageRequested event)
{
    // Only the cases the request was sent for were reassigned: a slide of another case verified
    // while the dialog was open keeps its pathologist.
    QSet<qint64> cases;
    for (const QString& id : event.caseIds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 caseId = id.trimmed().toLongLong(&ok);
        if (ok)
            cases.insert(caseId);
    }
    try {
        m_repo.local().markBulkAssign(event.pathAccountId, event.pathologist, event.pathUserId, cases);
    } catch (...) {
        Utils::showSnackBar(kNotStored + event.pathologist);
        Utils::loadAudio(Sounds::errorBuzz);
        co_return;
    }
    CaseAssemblyBulkState next = state();
    for (auto it = next.validationResults.begin(); it != next.validationResults.end(); ++it) {
        if (!cases.contains(it.key()))
            continue;
        for (ValidationResultModal& v : it.value())
            v.rulesResults.removeIf(
                [](const ValidationRuleResult& r) { return r.actionName == QStringLiteral("Assign"); });
        it.value().removeIf([](const ValidationResultModal& v) { return v.rulesResults.isEmpty(); });
    }
    emitState(next);
    // The assigned cases are validated again: dropping only "Assign" could hide other findings.
    const quint64 run = m_run;
    QPointer<CaseAssemblyBulkBloc> self(this);
    for (const qint64 caseId : std::as_const(cases)) {
        const QList<BulkEntry> records = m_repo.local().verifiedOfCase(caseId);
        if (records.isEmpty())
            continue;
        co_await validateCase(records.last().item, run);
        if (!self || run != m_run)
            co_return;
    }
    add(RefreshVerifiedListRequested{});
}

void CaseAssemblyBulkBloc::on(RemoveDuplicateBeforeAddRequested)
{
    if (!currentScanList.isEmpty())
        currentScanList.removeLast();
    // The overlay's own route closes, never whatever lies on top.
    if (m_overlay)
        m_overlay->dismiss();
}

void CaseAssemblyBulkBloc::on(LoadPrefillForAddToPackageRequested event)
{
    CaseAssemblyBulkState next = state();
    next.isAddToPackage = true;
    next.packagePathID = event.packagePathID;
    emitState(next);
}

QList<BulkEntry> CaseAssemblyBulkBloc::verifiedRun() const
{
    return m_repo.local().getVerifiedBulkList();
}

bool CaseAssemblyBulkBloc::runFitsPackage() const
{
    const qint64 pathUserId = state().packagePathID;
    if (pathUserId == 0)
        return false;
    for (const BulkEntry& e : m_repo.local().getVerifiedBulkList())
        if (!e.item.isBarCodeMisMatch && e.item.pathUserId != pathUserId)
            return false;
    return true;
}

int CaseAssemblyBulkBloc::failedCountForSave() const
{
    CaseAssemblyBulkState all = state();
    all.verifiedList = m_repo.local().getVerifiedBulkList();
    return int(failedList(all).size());
}

OrderedJson CaseAssemblyBulkBloc::saveBody(qint64 userId, qint64 labOrgId, qint64 labAccountId,
                                           const QList<BulkEntry>& verified, bool isAddToPackage,
                                           qint64 packageId)
{
    OrderedJson slides = OrderedJson::array();
    for (const BulkEntry& e : verified) {
        const BulkScanItem& i = e.item;
        OrderedJson s;
        s.insert(QStringLiteral("caseId"), i.caseId);
        s.insert(QStringLiteral("slideMaterialId"), i.slideMaterialId);
        s.insert(QStringLiteral("isDigitalSlide"), i.isDigitalSlide);
        s.insert(QStringLiteral("isIsolated"), i.isIsolated);
        s.insert(QStringLiteral("isolateReason"), i.isolateReason);
        s.insert(QStringLiteral("jarSequenceLabel"), i.jarSequenceLabel);
        s.insert(QStringLiteral("cassetteSequence"), i.cassetteSequence);
        s.insert(QStringLiteral("slideSequence"), i.slideSequence);
        s.insert(QStringLiteral("pathUserId"), i.pathUserId);
        s.insert(QStringLiteral("pathAccountId"), i.pathAccountId);
        s.insert(QStringLiteral("labAccountId"), labAccountId);
        s.insert(QStringLiteral("overrideReason"), i.overrideReason);
        slides.append(s);
    }
    OrderedJson body;
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("labOrgId"), QString::number(labOrgId));
    body.insert(QStringLiteral("scannedSlideDetails"), slides);
    if (isAddToPackage && packageId != 0)
        body.insert(QStringLiteral("packageId"), packageId);
    return body;
}

QCoro::Task<> CaseAssemblyBulkBloc::on(FinishBulkScanRequested event)
{
    co_await finish(event.isAddToPackage, event.packageId);
}

QCoro::Task<bool> CaseAssemblyBulkBloc::finish(bool isAddToPackage, qint64 packageId)
{
    Q_UNUSED(isAddToPackage) // the screen's mode is the state's, set when it opened
    // One save at a time, and none once this run is saved: a second press never posts it again.
    if (m_finishing || m_savedRun == m_run)
        co_return false;
    const quint64 run = m_run;
    // A slide still being handed over or validated may yet fail: the save waits for the verdicts.
    if (isBusy()) {
        Utils::showSnackBar(kFinishValidation);
        emit finishEnded(false);
        co_return false;
    }
    // The bar offers the save only for such a run, but the session end's save comes here as well.
    if (state().isAddToPackage && packageId != 0 && !runFitsPackage()) {
        Utils::showSnackBar(kOtherPathologist);
        emit finishEnded(false);
        co_return false;
    }
    m_finishing = true;
    QPointer<CaseAssemblyBulkBloc> self(this);
    const auto ended = [&](bool saved) {
        m_finishing = false;
        if (saved)
            m_savedRun = run;
        emit finishEnded(saved);
    };
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self)
        co_return false;
    std::optional<UserLocationModel> lab;
    try {
        lab = storedLaboratory();
    } catch (...) {
    }
    if (!user || !lab || run != m_run) {
        // Nothing can be sent; the run's data stays for another try.
        if (run == m_run)
            Utils::showSnackBar(kSaveFailed);
        ended(false);
        co_return false;
    }
    Utils::showCommonLoadingIndicator();
    CaseAssemblyBulkState saving = state();
    saving.isSaveLoading = true;
    emitState(saving);
    WriteResult<bool> written;
    try {
        std::optional<QList<BulkEntry>> toSend = m_repo.local().getVerifiedBulkList();
        if (m_unconfirmedRun == run) {
            auto checking = stillToSend(*toSend, *lab);
            toSend = co_await std::move(checking);
        }
        if (!self) {
            Utils::closeCommonLoadingIndicator();
            co_return false;
        }
        if (!toSend) {
            written = WriteResult<bool>::unconfirmed(); // still cannot tell: nothing is sent
        } else if (toSend->isEmpty() && m_unconfirmedRun == run) {
            written = WriteResult<bool>::stored(true); // the unconfirmed save took every slide
        } else {
            const bool wasUnconfirmed = m_unconfirmedRun == run;
            // The sent slides the box expects: should this save go unanswered, those the back end
            // no longer expects afterwards were handed over by it.
            QSet<qint64> inBox;
            for (const BulkEntry& e : state().originalBoxList)
                inBox.insert(e.item.slideMaterialId);
            QSet<qint64> expected;
            for (const BulkEntry& e : *toSend)
                if (inBox.contains(e.item.slideMaterialId))
                    expected.insert(e.item.slideMaterialId);
            const OrderedJson body = saveBody(user->userId, lab->organizationId, lab->accountId, *toSend,
                                              state().isAddToPackage, packageId);
            written = co_await m_repo.remote().uploadScannedSlides(body);
            if (self && written.unknown) {
                // Slides read back as expected count as expected when this save went out.
                if (wasUnconfirmed)
                    expected.unite(m_unconfirmedExpected);
                m_unconfirmedExpected = expected;
            }
        }
    } catch (...) {
        written = WriteResult<bool>::failed();
    }
    Utils::closeCommonLoadingIndicator();
    if (!self)
        co_return false;
    if (written.unknown)
        m_unconfirmedRun = run;
    else if (written.value.value_or(false) && m_unconfirmedRun == run)
        m_unconfirmedRun.reset();
    const bool saved = written.value.value_or(false);
    CaseAssemblyBulkState done = state();
    done.isSaveLoading = false;
    emitState(done);
    ended(saved);
    if (!saved) {
        // The run stays for another try; after an unanswered save that try reads back first.
        Utils::showSnackBar(written.unknown ? Written::kNotConfirmed : kSaveFailed);
        co_return false;
    }
    Utils::showSnackBar(kSaved);
    co_await QCoro::sleepFor(kCloseAfterSaved);
    // The screen closes its own route; one closed meanwhile has nothing to close.
    if (self && run == m_run)
        emit bulkScreenCloseRequested();
    co_return true;
}

QCoro::Task<std::optional<QList<BulkEntry>>> CaseAssemblyBulkBloc::stillToSend(QList<BulkEntry> verified,
                                                                               UserLocationModel lab)
{
    const QPointer<CaseAssemblyBulkBloc> self(this);
    const QString account = QString::number(lab.accountId);
    const QString organization = QString::number(lab.organizationId);
    auto reading = m_repo.remote().fetchSlidesForBulkScan(account, organization);
    const std::optional<QList<BulkScanItem>> expectedNow = co_await std::move(reading);
    if (!self || !expectedNow)
        co_return std::nullopt;
    QSet<qint64> stillExpected;
    for (const BulkScanItem& item : *expectedNow)
        stillExpected.insert(item.slideMaterialId);
    QList<BulkEntry> out;
    for (const BulkEntry& e : verified) {
        const qint64 id = e.item.slideMaterialId;
        if (m_unconfirmedExpected.contains(id) && !stillExpected.contains(id))
            continue; // handed over by the unconfirmed save
        out.append(e);
    }
    co_return out;
}

QCoro::Task<bool> CaseAssemblyBulkBloc::saveBeforeSessionEnd()
{
    if (!holdsUnsavedRun())
        co_return true;
    const quint64 run = m_run;
    QPointer<CaseAssemblyBulkBloc> self(this);
    // The overlay's scans are handed over as "Next" hands them over.
    if (m_overlay && m_overlay->isOpen())
        m_overlay->dismiss();
    if (!currentScanList.isEmpty())
        overlayClosed(BulkScanType::nextClose);
    const std::function<bool()> busy = [this] { return isBusy() || m_finishing; };
    if (!co_await waitWhile(busy, run))
        co_return self && !holdsUnsavedRun();
    if (m_savedRun == m_run)
        co_return true;
    co_await revalidateUnanswered();
    if (!self || run != m_run)
        co_return self && !holdsUnsavedRun();
    if (failedCountForSave() > 0) {
        // What Finish refuses is not saved here either: the user stays signed in to settle it.
        Utils::showSnackBar(kFinishValidation);
        co_return false;
    }
    co_return co_await finish(m_finishToPackage, m_finishPackageId);
}
