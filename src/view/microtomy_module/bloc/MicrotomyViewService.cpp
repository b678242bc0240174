/*
 * Carries out what the microtomy screens do when the user scans, changes page, leaves or picks a
 * cassette, by sending events to the state holders. Unsaved work can sit in three places: the QA
 * page, the open cassette and a pending supplement file. Saves run one after another, QA first,
 * and a failed one stops the move. A cassette save is an event carrying a OneShot completer, which
 * the sender awaits to learn the outcome.
 */
#include "view/microtomy_module/bloc/MicrotomyViewService.h"

#include "app/CorvaLog.h"
#include "app/services/StationHelpers.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"

#include <QTimer>

namespace MicrotomyViewService {

namespace {

// Saves the open cassette and waits for the outcome; true when there was nothing to save.
QCoro::Task<bool> saveCassette(MicrotomyAreaBloc& area, QString from)
{
    const MicrotomyAreaLoaded* open = area.loaded();
    if (!open || !open->isMicrotomyAreaEdited)
        co_return true;
    // Does not pop on save, because the caller decides where to go once the outcome is known.
    SaveMicrotomyAreaEven event = saveEvent(*open, from, false, true);
    // Set before the event is added, so the save can report through it; the local copy is what
    // gets awaited once the event has been handed over.
    event.completer = OneShot::create();
    auto completer = event.completer;
    area.add(event);
    co_return co_await completer->wait();
}

QCoro::Task<> fetchChecklist(CorvaLog* c, qint64 caseId, QString type)
{
    // The user is read just to see that there is one; without it no checklist is fetched.
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (user)
        c->get<QABloc>().add(FetchData{caseId, type});
}

} // namespace

void onScan(MicrotomyAreaBloc& area, const QString& text)
{
    area.add(SlideVerificationEvent{text, QStringLiteral("finish")});
}

QString saveActionType(const MicrotomyAreaLoaded& state)
{
    return Utils::getSaveActionType(state.newlyVerifiedSlides, state.slides);
}

SaveMicrotomyAreaEven saveEvent(const MicrotomyAreaLoaded& state, const QString& from, bool popOnSave,
                                bool showLoader)
{
    // Holds copies of the cassette and slides, so a later change of state does not alter what is
    // saved. The completer stays unset: a caller that wants the outcome must add one before
    // sending the event.
    SaveMicrotomyAreaEven event;
    event.cassette = state.currentJar;
    event.from = from;
    event.delimiter = state.microtomyCaseInfo ? state.microtomyCaseInfo->delimiter : QString();
    event.slides = state.slides;
    event.popOnSave = popOnSave;
    event.showLoader = showLoader;
    return event;
}

UnsavedWork unsavedWork(CorvaLog& c)
{
    UnsavedWork work;
    work.qa = c.get<QABloc>().isQAEdited();
    const MicrotomyAreaLoaded* open = c.get<MicrotomyAreaBloc>().loaded();
    work.area = open && open->isMicrotomyAreaEdited;
    work.pendingFile = PendingSupplementFile::instance().isPending();
    return work;
}

QString leaveQuestion(const UnsavedWork& work)
{
    // A pending file outranks the other two kinds of work: with a file pending and a cassette
    // edited, the discard question is asked.
    return work.pendingFile ? kDiscardQuestion : kSaveQuestion;
}

QCoro::Task<bool> saveBeforeLeaving(CorvaLog& c)
{
    CorvaLog* composition = &c;
    bool saved = true;
    if (composition->get<QABloc>().isQAEdited()) {
        saved = co_await composition->get<QABloc>().save({});
        composition->get<QABloc>().add(IsQAModifiedEvent{false, nullptr});
    }
    if (saved) {
        // Named as the finish button would name it: leaving with every slide verified finishes.
        auto& area = composition->get<MicrotomyAreaBloc>();
        // Read after the QA save has been awaited, since the open state may have been replaced
        // meanwhile. If no cassette is open, there is nothing more to save.
        const MicrotomyAreaLoaded* open = area.loaded();
        if (open)
            saved = co_await saveCassette(area, saveActionType(*open));
    }
    // Returning here keeps the pending file and the verified slides, so a failed save loses
    // neither.
    if (!saved)
        co_return false;
    PendingSupplementFile::instance().discard();
    composition->get<MicrotomyAreaBloc>().add(CleareVerifiedSlides{});
    co_return true;
}

void discardBeforeLeaving(CorvaLog& c)
{
    auto& area = c.get<MicrotomyAreaBloc>();
    // Nothing is saved or awaited here: the events are sent and the caller goes on.
    area.add(MicrotomyAreaDataEvent{false});
    area.add(CleareVerifiedSlides{});
    c.get<QABloc>().add(ResetPageEvent{});
}

void runPageAction(CorvaLog& c, int index, int currentPage)
{
    auto& area = c.get<MicrotomyAreaBloc>();
    auto& page = c.get<MicrotomyBloc>();
    const MicrotomyAreaLoaded* open = area.loaded();
    // With no cassette open the whole action is dropped, including the page change at the end.
    if (!open)
        return;
    // Falls back on the cassette's case id while the case details are absent; the patient id has
    // no such source and becomes 0.
    const qint64 caseId = open->microtomyCaseInfo ? open->microtomyCaseInfo->caseId : open->currentJar.caseId;
    const qint64 patientId = open->microtomyCaseInfo ? open->microtomyCaseInfo->patientId : 0;
    auto& qa = c.get<QABloc>();
    switch (index) {
    case 0:
        area.add(GetMicrotomyDetailsEvent{open->currentJar, false});
        break;
    case 2:
        c.get<CaseInformationBloc>().add(InitCaseInformation{caseId});
        break;
    case 3:
        c.get<PatientInformationBloc>().add(GetPatientInfo{patientId, caseId});
        break;
    // Both pages share the QA state holder and differ in the type they fetch, "qa" for 4 and
    // "flags" for 5. Choosing the page already shown fetches again without resetting it.
    case 4:
    case 5:
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        if (currentPage != index)
            qa.add(ResetPageEvent{});
        // Detached, so the page changes without waiting for the user to be read.
        detach(fetchChecklist(&c, caseId, index == 4 ? QStringLiteral("qa") : QStringLiteral("flags")),
               QStringLiteral("Error reading the user: "));
        qa.add(IsQAModifiedEvent{false, nullptr});
        break;
    case 6:
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        break;
    case 7:
        // Coming from page 4 leaves the QA state as it is; from other pages it is reset.
        if (currentPage != 4)
            qa.add(ResetPageEvent{});
        c.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{caseId});
        break;
    // Other indexes, such as 1, load nothing and just change the page.
    default:
        break;
    }
    page.add(microtomy::ChangeNavBarPageEvent{index});
}

QCoro::Task<> answerPageQuestion(CorvaLog& c, bool yes, int index, int currentPage)
{
    CorvaLog* composition = &c;
    // The answers mean something else on this page: yes discards the pending file and moves on, no
    // stays. On other pages yes saves first, and no drops the changes; both then move on, unless a
    // save fails.
    if (currentPage == kAttachmentsPage) {
        if (!yes)
            co_return;
        PendingSupplementFile::instance().discard();
        runPageAction(*composition, index, currentPage);
        co_return;
    }
    auto& area = composition->get<MicrotomyAreaBloc>();
    auto& qa = composition->get<QABloc>();
    if (yes) {
        // Every dirty part is saved before the page changes, and the page changes only then.
        bool saved = true;
        if (qa.isQAEdited()) {
            saved = co_await qa.save({});
            qa.add(IsQAModifiedEvent{false, nullptr});
        }
        if (saved) {
            // Looked up again because the QA save may have suspended this call.
            const MicrotomyAreaLoaded* open = area.loaded();
            if (open)
                saved = co_await saveCassette(area, saveActionType(*open));
        }
        // After a failed save the user stays on the current page with the page action not run.
        if (saved)
            runPageAction(*composition, index, currentPage);
        co_return;
    }
    // "No" drops the slides verified since the last save too, as leaving does: the page's
    // reload would otherwise mark them again and the next save send them.
    if (area.loaded() && area.loaded()->isMicrotomyAreaEdited) {
        area.add(MicrotomyAreaDataEvent{false});
        area.add(CleareVerifiedSlides{});
    }
    if (qa.isQAEdited()) {
        qa.add(IsQAModifiedEvent{false, nullptr});
        qa.add(ResetPageEvent{});
    }
    runPageAction(*composition, index, currentPage);
}

QCoro::Task<> pickerFinishOrNavigate(MicrotomyAreaBloc& area, MicrotomyCassetteInfoModel chosen,
                                     bool isFromMicrotomyArea, QString from,
                                     std::optional<QString> previousStateReason)
{
    const MicrotomyAreaLoaded* open = area.loaded();
    if (isFromMicrotomyArea && open && open->microtomyCaseInfo) {
        // Copied before any await, along with the case header, so the check below works on the
        // cassette being left.
        const MicrotomyCassetteInfoModel leaving = open->currentJar;
        const MicrotomyCaseInfo header = *open->microtomyCaseInfo;
        // Counts the cassette being left as done. With 5 in total and 4 completed, leaving an open
        // one gives 5 and no warning; leaving one already completed gives 4 and the warning is
        // shown.
        const qint64 completed = header.totalCompletedCount + (leaving.microtomyStatus ? 0 : 1);
        if (!MicrotomyAreaBloc::sameCase(leaving.accessionNumber, chosen.accessionNumber) &&
            header.totalCount != completed && leaving.caseStatus.toLower() == QStringLiteral("processing")) {
            // After the frame, and holding nothing up.
            QTimer::singleShot(0, &area, [] {
                Utils::loadAudio(Sounds::failedAir);
                Utils::showSnackBar(MicrotomyAreaBloc::kNotCompleted);
            });
        }
        // Finishing saves even an unedited cassette; otherwise an unedited one is left without a
        // save.
        if (open->isMicrotomyAreaEdited || from == QStringLiteral("finish")) {
            SaveMicrotomyAreaEven event = saveEvent(*open, from, false, true);
            event.previousStateReason = previousStateReason;
            event.scannedCassette = chosen;
            event.completer = OneShot::create();
            auto completer = event.completer;
            area.add(event);
            // A failed save ends here, before the chosen cassette is set, so the current one stays
            // open with its verified slides.
            if (!co_await completer->wait()) {
                co_await Utils::nextTurn();
                Utils::showSnackBar(MicrotomyAreaBloc::kSaveFailed);
                co_return;
            }
        }
    }
    // The cassette first, then its catalogue: a catalogue only lands on the cassette it was asked for.
    area.add(CurrentCassetteEvent{chosen});
    area.add(GetAdditionalStainsEvent{chosen.caseType, chosen.labAccountId});
    if (isFromMicrotomyArea) {
        // Comes after the awaited save, which has already taken its copy of the slides, so that
        // the next cassette starts with none marked as newly verified.
        area.add(CleareVerifiedSlides{});
        Utils::navigatorKey().navigate({Routes::microtomy, RouteRequest::Mode::replace, {}});
    } else {
        Utils::navigatorKey().navigate({Routes::microtomy, RouteRequest::Mode::push, {}});
    }
}

} // namespace MicrotomyViewService
