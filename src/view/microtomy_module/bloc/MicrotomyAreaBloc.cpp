/*
 * Handles the events of the microtomy case screen: it looks up a scanned cassette, moves to it,
 * loads its details, verifies slides by scan, saves, edits slides and prints their labels.
 * Handlers are mostly coroutines, and the state can change during a wait, so they copy what they
 * need and call loaded() again afterwards. A move runs through finishMicrotomyOrNavigate, which
 * saves the cassette being left and waits for the answer before applyCassette replaces the state.
 * Saves form a queue through m_lastSave, and m_editRevision tells a finished save whether work was
 * done since. m_slidesUnconfirmed and m_printedUnsaved remember slide writes and print marks that
 * a later load or save has to settle.
 */
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"

#include "app/services/StationHelpers.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "data/repository/Written.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"
#include "utils/LoadingGuard.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocDetail.h"
#include "view/microtomy_module/bloc/MicrotomyAreaServices.h"

#include <QCoroTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace MicrotomyAreaDetail {

// A failed read is logged and becomes nullopt, so an audit record can still be written without the
// workstation id.
std::optional<QString> storedWorkStationId()
{
    try {
        return SharedPref::instance().getWorkStationId();
    } catch (...) {
        Console::line(QStringLiteral("Error reading the workstation id: "),
                      Console::describe(std::current_exception()));
        return std::nullopt;
    }
}

void snack(const QString& message)
{
    Utils::showSnackBar(message);
}

} // namespace MicrotomyAreaDetail

using MicrotomyAreaDetail::snack;
using MicrotomyAreaDetail::storedWorkStationId;

namespace {

const QString kStation = QStringLiteral("microtomy");

// Turns an exception into a log line and nullopt, so one failed request cannot stop its caller
// from collecting the others. Where T is itself an optional the result has two layers: an empty
// outer one means the request threw, an empty inner one means it answered with nothing. The task
// is taken by value, so this coroutine owns it while it waits.
template <class T> QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, QString what)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        Console::line(what, Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

// Cuts a label into lower-case parts for belongsToCassette; the delimiter is lowered too, since it
// may be a letter. With "-", " S1-A-2 " gives s1, a and 2.
QStringList labelParts(const QString& text, const QString& delimiter)
{
    // Splitting on an empty string would cut the text into single characters, so without a
    // delimiter the whole text counts as one part.
    if (delimiter.isEmpty())
        return {text.trimmed().toLower()};
    QStringList parts = text.trimmed().toLower().split(delimiter.toLower());
    return parts;
}

// The previous state configured for microtomy, for the audit record; empty when none.
QCoro::Task<QString> previousStateText()
{
    const std::optional<QString> modules = co_await SessionManager::instance().getModulesJsonConfig();
    co_return Utils::isValidString(
        Utils::getPreviousState(ModuleName::microtomy, modules.value_or(QString())))
        .value_or(QString());
}

QString auditAction(const QString& cassetteDisplayName)
{
    return QStringLiteral("Skipped Previous State Validation at Microtomy (Cassette ") + cassetteDisplayName +
           QStringLiteral(" )");
}

// Runs when it goes out of scope: the save's turn passes to the next save.
struct TurnGuard {
    std::shared_ptr<OneShot> turn;
    // A destructor covers every way out of the save, an early co_return included. A turn never
    // completed would leave the following saves waiting on it.
    ~TurnGuard() { turn->complete(true); }
};

// Whatever ends a save, its waiter hears an answer: false unless it was completed before.
struct CompleteOnExit {
    std::shared_ptr<OneShot> completer;
    ~CompleteOnExit()
    {
        // Saves that nobody waits on, such as the one queued after a print, carry no completer.
        if (completer)
            completer->complete(false);
    }
};

} // namespace

// Begins without a loaded cassette: handlers that need one do nothing until a CurrentCassetteEvent
// or a details load emits a MicrotomyAreaLoaded.
MicrotomyAreaBloc::MicrotomyAreaBloc(MicrotomyAreaRepo& repo, MasterDataRepo& masterData, LoginRepo& login,
                                     EmbeddingAreaRepo& embedding, JarOrSlidesPrintRepo& print,
                                     QObject* parent)
    : Bloc(MicrotomyAreaInitial{}, parent), m_repo(repo), m_masterData(masterData), m_login(login),
      m_embedding(embedding), m_print(print)
{
}

namespace {
// One dialog shared by the whole process. The local static is built at first use, so it does not
// depend on the order in which other static objects are set up, and the reference lets the setter
// assign to it.
MicrotomyAreaBloc::OverrideReasonDialog& overrideReasonDialog()
{
    static MicrotomyAreaBloc::OverrideReasonDialog dialog;
    return dialog;
}
} // namespace

// Used only while the outlets hold no overrideReason of their own; setting an empty function
// brings back defaultOverrideReason.
void MicrotomyAreaBloc::setOverrideReasonDialog(OverrideReasonDialog dialog)
{
    overrideReasonDialog() = std::move(dialog);
}

// Replaces the whole set, without merging: an outlet left empty here is off from now on. The
// handlers test each outlet before they call it.
void MicrotomyAreaBloc::setOutlets(MicrotomyOutlets outlets)
{
    m_outlets = std::move(outlets);
}

// Gives the interface a turn before a message or page change. Without an outlet, a sleep of zero
// milliseconds returns to the event loop once. Other events can run meanwhile, so a pointer from
// loaded() must not be used across this wait.
QCoro::Task<> MicrotomyAreaBloc::nextFrame()
{
    if (m_outlets.nextFrame)
        co_await m_outlets.nextFrame();
    else
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// True when the scan is the cassette's label plus at least one more part. For cassette S1-A-1 and
// "-", the scan s1-a-1-2 matches, S1-A-1 itself does not, and S1-A-10-2 fails because 10 differs
// from 1, where a plain prefix test would accept it. Without a delimiter both sides are one part,
// so the answer is false.
bool MicrotomyAreaBloc::belongsToCassette(const QString& scan, const QString& cassetteLabel,
                                          const QString& delimiter)
{
    const QStringList label = labelParts(cassetteLabel, delimiter);
    const QStringList scanned = labelParts(scan, delimiter);
    if (scanned.size() <= label.size())
        return false;
    for (qsizetype i = 0; i < label.size(); ++i)
        if (scanned.at(i) != label.at(i))
            return false;
    return true;
}

// Ignores letter case but not blanks; two empty accession numbers count as the same case.
bool MicrotomyAreaBloc::sameCase(const QString& accessionA, const QString& accessionB)
{
    return accessionA.compare(accessionB, Qt::CaseInsensitive) == 0;
}

// ---- cassette scan and move -----------------------------------------------------------------

QCoro::Task<> MicrotomyAreaBloc::on(GetJarDetailsEventMicrotomy event)
{
    LoadingGuard loading;
    // C++ allows no co_await inside a catch block, so the flag carries the failure out to the code
    // below, which waits a frame before it shows the message.
    bool failed = false;
    try {
        const std::optional<QList<MicrotomyCassetteInfoModel>> cassettes =
            co_await m_repo.getJarDetails(event.scanData);
        if (!cassettes || cassettes->isEmpty()) {
            Utils::loadAudio(Sounds::failedAir);
            co_await nextFrame();
            snack(kInvalidMaterial);
        } else {
            const MicrotomyCassetteInfoModel hit = cassettes->first();
            // Asked for before the checks because both the picker and the previous-state branch
            // use it. If this request throws, the scan ends with kNoRecords like a failed lookup.
            const bool overridePermission =
                co_await m_masterData.getPreviousStateValidationFlag(hit.labOrgId, ModuleName::microtomy);
            // Only the first hit's status is tested, and this comes before the test for several
            // hits, so a first hit with an invalid status keeps the picker from opening.
            if (!Utils::isValidStatus(hit.caseStatus)) {
                co_await nextFrame();
                Utils::loadAudio(Sounds::failedAir);
                snack(kNotProcessing);
            } else if (cassettes->size() >= 2) {
                co_await nextFrame();
                QJsonArray list;
                for (const MicrotomyCassetteInfoModel& cassette : *cassettes)
                    list.append(cassette.toJson().toJsonValue());
                // The picker gets the scan's origin and the permission along with the cassettes,
                // so the choice can go on from there; this handler takes no further step for the
                // scan.
                Utils::navigatorKey().navigate({Routes::microtomyCassettePicker,
                                                RouteRequest::Mode::push,
                                                {{Routes::cassettesArg, list},
                                                 {Routes::isFromMicrotomyAreaArg, event.isFromMicrotomyArea},
                                                 {Routes::fromArg, event.from},
                                                 {Routes::overridePermissionArg, overridePermission}}});
            } else if (const MicrotomyAreaLoaded* open = loaded();
                       open && event.isFromMicrotomyArea &&
                       open->currentJar.cassetteLableId.compare(hit.cassetteLableId, Qt::CaseInsensitive) ==
                           0) {
                // Applies only to scans made from the case screen, and leaves its state untouched,
                // unsaved work included. The same code scanned elsewhere goes on to the
                // previous-state checks and can open the screen.
                snack(kAlreadyOpened);
            } else if (hit.isPreviousStateValidated) {
                // Runs detached, so this handler and its loading guard end without waiting for the
                // move, which may itself wait a second and then for a save.
                detach(finishMicrotomyOrNavigate(*cassettes, event),
                       QStringLiteral("Error moving to the scanned cassette: "));
            } else if (!overridePermission) {
                Utils::loadAudio(Sounds::errorAlert);
                snack(kPreviousStage);
            } else {
                Utils::loadAudio(Sounds::errorAlert);
                co_await nextFrame();
                // hit and event are captured by value because the user may answer long after this
                // coroutine's frame has gone.
                Utils::showPreviousStateValidation([this, hit, event](std::shared_ptr<PopupHandle> question) {
                    detach(askOverride(question, hit, event),
                           QStringLiteral("Error in the override reason: "));
                });
            }
        }
    } catch (...) {
        Console::line(QStringLiteral("Error in getJarDetailsEvent: "),
                      Console::describe(std::current_exception()));
        failed = true;
    }
    if (failed) {
        Utils::loadAudio(Sounds::errorAlert);
        co_await nextFrame();
        snack(kNoRecords);
    }
}

// Asks for the reason through the first dialog there is: the screen's outlet, then the shared one,
// then the built-in popup. Only an answer marked done continues the move, with the reason passed
// along to the save.
QCoro::Task<> MicrotomyAreaBloc::askOverride(std::shared_ptr<PopupHandle> question,
                                             MicrotomyCassetteInfoModel hit,
                                             GetJarDetailsEventMicrotomy event)
{
    MicrotomyOverrideRequest request;
    request.labOrgId = QString::number(hit.labOrgId);
    request.caseId = hit.caseId;
    request.caseStatus = hit.caseStatus;
    request.materialId = hit.cassetteMaterialId;
    request.materialLabel = hit.cassetteDisplayName;
    OverrideReasonAnswer answer;
    if (m_outlets.overrideReason)
        answer = co_await m_outlets.overrideReason(request);
    else if (overrideReasonDialog())
        answer = co_await overrideReasonDialog()(request);
    else
        answer = co_await defaultOverrideReason(request);
    // Done closes the question beneath; so does a cancel (the dialog was opened that way).
    if (question)
        question->close();
    if (!answer.done)
        co_return;
    // The move takes a list and uses its first entry, so the one confirmed cassette is wrapped in
    // a list.
    QList<MicrotomyCassetteInfoModel> chosen{hit};
    co_await finishMicrotomyOrNavigate(chosen, event, answer.reason);
}

// Returns the typed reason, or an empty answer when the user cancels. The audit row is recorded
// here, before the move starts, so it exists even if the save that follows fails.
QCoro::Task<OverrideReasonAnswer> MicrotomyAreaBloc::defaultOverrideReason(MicrotomyOverrideRequest request)
{
    // Without the screen's reason dialog (headless, before a case screen opened): the common popup
    // with its reason field.
    PopupRequest popup;
    popup.message = overrideReasonPrompt(request.materialLabel);
    popup.title = kOverrideReasonTitle;
    popup.popupType = CommonPopupType::info;
    popup.showReasonField = true;
    popup.showCloseIcon = true;
    popup.actions = {
        PopupButton{QStringLiteral("Done"), QStringLiteral("done"), ThemeColor::brandBlue, true}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(popup);
    // A reason made only of blanks counts as a cancel. Trimming serves this test alone; the reason
    // is recorded and returned as typed.
    if (!answer.is(QStringLiteral("done")) || answer.reason.trimmed().isEmpty())
        co_return OverrideReasonAnswer{};
    if (request.recordAudit && m_outlets.recordAudit) {
        RecordAuditEvent audit;
        audit.caseId = request.caseId;
        audit.reason = answer.reason;
        // The reason "urgent" at workstation 7 becomes "urgent WorkStationId: 7". If the id cannot
        // be read, the text ends after the colon and its blank.
        audit.actionDetails =
            answer.reason + QStringLiteral(" WorkStationId: ") + storedWorkStationId().value_or(QString());
        audit.caseStatus = request.caseStatus;
        audit.materialId = request.materialId;
        audit.materialType = QStringLiteral("Cassette");
        audit.actionPerformed = auditAction(request.materialLabel);
        audit.previousState = co_await previousStateText();
        m_outlets.recordAudit(audit);
    }
    co_return OverrideReasonAnswer{true, answer.reason};
}

// Carries out a move to the first cassette of the list: warns about an unfinished case, saves the
// cassette being left if needed, then swaps the state and opens the screen. An empty list does
// nothing, and a failed save stops the move before anything has changed.
QCoro::Task<> MicrotomyAreaBloc::finishMicrotomyOrNavigate(QList<MicrotomyCassetteInfoModel> cassettes,
                                                           GetJarDetailsEventMicrotomy event,
                                                           std::optional<QString> previousStateReason)
{
    if (cassettes.isEmpty())
        co_return;
    const MicrotomyCassetteInfoModel next = cassettes.first();
    const MicrotomyAreaLoaded* open = loaded();
    // Without a case header there is nothing to warn about and no delimiter to save with.
    if (open && open->microtomyCaseInfo) {
        // Copies, because `open` points into the state and the waits below may see that state
        // replaced.
        const MicrotomyCassetteInfoModel leaving = open->currentJar;
        const MicrotomyCaseInfo header = *open->microtomyCaseInfo;
        // Counts the cassette being left as completed even if its status does not say so yet. With
        // 5 in total, 4 completed and this one open, 4 + 1 = 5 and no warning shows; with 3
        // completed, 4 differs from 5 and leaving for another case warns.
        const qint64 completed = header.totalCompletedCount + (leaving.microtomyStatus ? 0 : 1);
        if (!sameCase(leaving.accessionNumber, next.accessionNumber) && header.totalCount != completed &&
            leaving.caseStatus.toLower() == QStringLiteral("processing")) {
            Utils::loadAudio(Sounds::failedAir);
            snack(kNotCompleted);
            // The move is under way while the warning shows: a press or scan now would leave the
            // screen under it, or start the move again.
            LoadingGuard pausing;
            co_await QCoro::sleepFor(std::chrono::seconds(1));
        }
        // Read again after the possible pause: the earlier pointer may be stale, and another
        // cassette may be open by now.
        open = loaded();
        // Finishing saves even when nothing was edited; any other move saves only edits. If the
        // state no longer shows the cassette being left, its slides are not there to save.
        const bool mustSave =
            open && open->currentJar == leaving &&
            (open->isMicrotomyAreaEdited || event.from.toLower() == QStringLiteral("finish"));
        if (mustSave) {
            auto completer = OneShot::create();
            // Passing `next` marks this as a move's save, so the save handler does not reload the
            // cassette being left. The slides are those of the state as read after the pause.
            add(SaveMicrotomyAreaEven{leaving, event.from, header.delimiter, open->slides, false, false, true,
                                      previousStateReason, next, completer});
            // The wait has to come before applyCassette: the save reads newlyVerifiedSlides from
            // the state, and a fresh state for the next cassette has none. It cannot hang on a
            // failed save, since CompleteOnExit answers false.
            const bool saved = co_await completer->wait();
            if (!saved) {
                // The case screen stays on the cassette it shows, and the state keeps it open.
                co_await nextFrame();
                snack(kSaveFailed);
                co_return;
            }
        }
    }
    applyCassette(next);
    co_await nextFrame();
    openCaseScreen(event);
}

void MicrotomyAreaBloc::applyCassette(const MicrotomyCassetteInfoModel& cassette)
{
    // The cassette first (its catalogue cleared), then its catalogue, so a catalogue can only
    // land on the cassette it was asked for.
    add(CurrentCassetteEvent{cassette});
    add(GetAdditionalStainsEvent{cassette.caseType, cassette.labAccountId});
}

// From the case screen the new page replaces the shown one, so moving from cassette to cassette
// does not pile up pages; from elsewhere it is pushed, and going back returns there.
void MicrotomyAreaBloc::openCaseScreen(const GetJarDetailsEventMicrotomy& event)
{
    if (event.isFromMicrotomyArea) {
        // CurrentCassetteEvent keeps the state when the cassette is the same one, so slides
        // verified earlier could still be listed for the next save.
        add(CleareVerifiedSlides{});
        Utils::navigatorKey().navigate({Routes::microtomy, RouteRequest::Mode::replace, {}});
    } else {
        Utils::navigatorKey().navigate({Routes::microtomy, RouteRequest::Mode::push, {}});
    }
}

void MicrotomyAreaBloc::on(CurrentCassetteEvent event)
{
    ++m_stainsLoad; // a catalogue asked for the cassette left behind no longer applies
    const MicrotomyAreaLoaded* open = loaded();
    // The same cassette is recognised by material id and case id together; its slides, stains,
    // header and unsaved work are then kept.
    if (open && open->currentJar.cassetteMaterialId == event.cassette.cassetteMaterialId &&
        open->currentJar.caseId == event.cassette.caseId) {
        MicrotomyAreaLoaded next = open->copy();
        next.currentJar = event.cassette;
        // Raising m_stainsLoad has made any running catalogue request obsolete, so the old
        // catalogue is cleared; applyCassette asks for it again right after this event.
        next.additionalStains.reset();
        emitLoaded(next);
        return;
    }
    // Another cassette starts clean: it never shows the slides, stains or header of the last.
    MicrotomyAreaLoaded fresh;
    fresh.currentJar = event.cassette;
    emitLoaded(fresh);
}

// ---- details ----------------------------------------------------------------------------------

QCoro::Task<> MicrotomyAreaBloc::on(GetMicrotomyDetailsEvent event)
{
    // Only the newest load, and only while its cassette is still the open one, may apply.
    beginLoad();
    const BoundReply reply = bindReply([this] {
        const MicrotomyAreaLoaded* open = loaded();
        return open ? open->currentJar : MicrotomyCassetteInfoModel();
    });
    const MicrotomyCassetteInfoModel cassette = event.cassette;
    if (event.isResetAreaView) {
        if (const MicrotomyAreaLoaded* open = loaded()) {
            MicrotomyAreaLoaded next = open->copy();
            next.isResetAreaView = true;
            emitLoaded(next);
        }
    }
    LoadingGuard loading;
    // The five requests run together.
    auto details = caught(m_repo.getMicrotomyDetails(cassette.caseId, cassette.cassetteMaterialId,
                                                     cassette.cassetteSequence, cassette.specimenMaterialId,
                                                     cassette.specimenSequence),
                          QStringLiteral("Error loading microtomy details: "));
    auto tags = caught(m_masterData.getOrganizationTagsDetails(cassette.caseType, cassette.labAccountId,
                                                               cassette.labOrgId, kStation, QString()),
                       QStringLiteral("Error loading the organisation tags: "));
    auto flags =
        caught(m_masterData.getMicrotomyExtAttr(cassette.labOrgId, QString::number(cassette.labAccountId)),
               QStringLiteral("Error loading the microtomy flags: "));
    auto config = caught(m_login.getCaseTypeConfig(kStation, cassette.caseType, cassette.labAccountId),
                         QStringLiteral("Error loading the case type configuration: "));
    auto comments =
        caught(m_embedding.getOrganizationComments(cassette.caseType, QString::number(cassette.labOrgId),
                                                   QStringLiteral("Microtomy Comments")),
               QStringLiteral("Error loading the comment templates: "));
    // The requests are already running, so waiting for them in turn takes about as long as the
    // slowest. None of these waits throws for a failed request, because caught() has turned the
    // exception into an empty result.
    const auto gotDetails = co_await std::move(details);
    const auto gotTags = co_await std::move(tags);
    const auto gotFlags = co_await std::move(flags);
    const auto gotConfig = co_await std::move(config);
    const auto gotComments = co_await std::move(comments);
    if (!reply.holds())
        co_return;
    const MicrotomyAreaLoaded* open = loaded();
    // A missing loaded state is let through: after the error page there is none, and this load is
    // what builds it again.
    if (open && !(open->currentJar == cassette))
        co_return;
    // The answers are applied together or not at all, so the state never mixes fresh slides with
    // flags or templates from a request that threw.
    const bool failed = !gotDetails || !gotTags || !gotFlags || !gotConfig || !gotComments;
    if (failed)
        co_return;
    // The outer optional is known to be filled here. An empty inner one means the request answered
    // but brought no details.
    if (!*gotDetails) {
        // A reload of a cassette that holds unsaved work keeps it, and the pages above the case
        // screen with it; the error page is for a cassette with nothing to lose.
        if (open && (open->isMicrotomyAreaEdited || !open->newlyVerifiedSlides.isEmpty())) {
            MicrotomyAreaLoaded kept = open->copy();
            kept.isResetAreaView = false;
            emitLoaded(kept);
            snack(MicrotomyError::kMessage);
            co_return;
        }
        emitState(MicrotomyError{MicrotomyError::kMessage, cassette});
        co_return;
    }
    // A reference into gotDetails, which lives in this coroutine's frame, so it stays valid to the
    // end of the handler.
    const MicrotomyDetails& d = **gotDetails;
    const bool fresh = !open;
    MicrotomyAreaLoaded next;
    if (open)
        next = open->copy();
    else
        next.currentJar = cassette;
    // Print marks belong to one cassette. They are dropped when another is loaded, and also when
    // no loaded state was there to carry on from.
    if (fresh || m_printedUnsavedCassette != cassette.cassetteMaterialId)
        m_printedUnsaved.clear();
    // Slides printed or verified before a save carried the mark keep it: the label exists.
    QList<SlideModel> stored = d.slides;
    // If slide 42 was printed by user 7 and the save after it failed, the back end still reports
    // it as not printed; the entry 42 -> 7 puts the mark and the user back. Slides the back end
    // already reports as printed keep their own values.
    for (SlideModel& slide : stored)
        if (!slide.isSlidePrinted && m_printedUnsaved.contains(slide.slideMaterialId))
            slide = slide.copyWith(
                {.isSlidePrinted = true, .printedBy = m_printedUnsaved.value(slide.slideMaterialId)});
    // newlyVerifiedSlides comes from the copied state, so verifications made before this reload
    // and not yet saved are not lost to the stored slides.
    next.slides = MicrotomyAreaServices::keepVerified(stored, next.newlyVerifiedSlides);
    next.stains = d.stains;
    next.microtomyCaseInfo = d.microtomyCaseData;
    // An answer without a configuration leaves the one already in the state.
    if (*gotConfig)
        next.accountCaseTypeConfig = **gotConfig;
    // Looking up a key that is absent gives a default value, so a flag the back end does not send
    // counts as off.
    next.disableMandatoryVerification = gotFlags->value(QStringLiteral("DisableMandatoryVerification"));
    next.enableUnstainedReverification = gotFlags->value(QStringLiteral("EnableUnstainedReverification"));
    next.slideComments = *gotComments;
    next.isResetAreaView = false;
    next.shorttoLongDimensionsFormat = gotFlags->value(QStringLiteral("ShorttoLongDimensionsFormat"));
    m_slidesUnconfirmed = false; // the slides show as the back end holds them
    emitLoaded(next);
    // A state built here (a retry after the error page) has no catalogue yet: no move asks for it.
    if (fresh)
        add(GetAdditionalStainsEvent{cassette.caseType, cassette.labAccountId});
    if (m_outlets.caseNotes)
        m_outlets.caseNotes(cassette.caseId, d.caseNotes);
    if (m_outlets.caseTags)
        m_outlets.caseTags(cassette.caseId, d.caseTags, *gotTags);
    if (m_outlets.printableSlides)
        m_outlets.printableSlides(MicrotomyAreaServices::printingOrder(stored));
}

// ---- slide verification -----------------------------------------------------------------------

void MicrotomyAreaBloc::on(SlideVerificationEvent event)
{
    // Treats the scan as a slide of the open cassette first; only when no label matches is it
    // considered as a way to another cassette, and then the checks below may refuse it. Nothing
    // here waits, so `open` and `found` stay valid until the new state is emitted.
    const MicrotomyAreaLoaded* open = loaded();
    if (!open)
        return;
    const QString scan = event.scanData;
    const auto found = std::find_if(open->slides.cbegin(), open->slides.cend(), [&](const SlideModel& slide) {
        return slide.slideLabelId.compare(scan, Qt::CaseInsensitive) == 0;
    });
    if (found != open->slides.cend()) {
        // A second scan of the same slide changes neither the state nor the edit revision.
        if (found->isSlideVerified) {
            Utils::loadAudio(Sounds::errorAlert);
            snack(kAlreadyVerified);
            return;
        }
        Utils::loadAudio(Sounds::success);
        snack(kVerified);
        // caseProcedureId 0 means the slide carries no stain yet, so this verification is also
        // recorded as one made while unstained.
        const SlideModel verified =
            found->copyWith({.isSlideVerified = true, .unstainedSlideVerified = found->caseProcedureId == 0});
        MicrotomyAreaLoaded next = open->copy();
        // The copy holds the slides in the same order, so the distance from the start in the old
        // list is the right index in the new one.
        next.slides[found - open->slides.cbegin()] = verified;
        // Removed before it is appended, so the list sent with the next save holds each label
        // once, in its latest form.
        next.newlyVerifiedSlides.removeIf([&](const SlideModel& s) {
            return s.slideLabelId.compare(verified.slideLabelId, Qt::CaseInsensitive) == 0;
        });
        next.newlyVerifiedSlides.append(verified);
        next.isMicrotomyAreaEdited = true;
        next.slideLabelsToBeFocused = QStringList{verified.slideLabelId};
        // Tells a save already under way that there is newer work, so it will not mark the
        // cassette as unedited when it ends.
        ++m_editRevision;
        emitLoaded(next);
        return;
    }
    // Without a case header the delimiter is empty and belongsToCassette answers false, so an
    // unknown code is then looked up as a cassette once the verification checks have passed.
    const QString delimiter = open->microtomyCaseInfo ? open->microtomyCaseInfo->delimiter : QString();
    // Tested before the verification checks, so scanning the open cassette again does not ask the
    // user to scan its slides.
    if (scan.compare(open->currentJar.cassetteLableId, Qt::CaseInsensitive) == 0) {
        snack(kAlreadyOpened);
    } else if (!open->disableMandatoryVerification &&
               std::any_of(open->slides.cbegin(), open->slides.cend(),
                           [](const SlideModel& s) { return !s.isSlideVerified; })) {
        // One unverified slide is enough to refuse the move. A cassette without slides passes,
        // since any_of is false for an empty list.
        Utils::loadAudio(Sounds::failedAir);
        snack(kScanAll);
    } else if (open->enableUnstainedReverification &&
               std::any_of(open->slides.cbegin(), open->slides.cend(), [](const SlideModel& s) {
                   return s.isUnstained && s.caseProcedureId != 0 && !s.isSlideVerified;
               })) {
        // Matters only when mandatory verification is off; otherwise the branch above has already
        // caught every unverified slide. It then still holds back those that began unstained and
        // now have a stain.
        Utils::loadAudio(Sounds::failedAir);
        snack(kReverify);
    } else if (belongsToCassette(scan, open->currentJar.cassetteLableId, delimiter)) {
        // The label is built on this cassette's label but matches none of its slides, so it is
        // refused here instead of being looked up as a cassette.
        Utils::loadAudio(Sounds::failedAir);
        snack(kWrongSlide);
    } else {
        // The true marks the scan as made from the case screen, which decides the already-open
        // check, the clearing of verified slides and how the page opens.
        add(GetJarDetailsEventMicrotomy{scan, true, event.from});
    }
}

// ---- save -------------------------------------------------------------------------------------

QCoro::Task<> MicrotomyAreaBloc::on(SaveMicrotomyAreaEven event)
{
    // One save at a time: a save waits for the one before it, then reads the state.
    // Its slides were taken when it was asked for: edits made since then are not in it.
    const quint64 revision = m_editRevision;
    // The last turn is read and the own turn stored with no wait between, so two saves cannot
    // queue behind the same one. A third save waits for the second, not for the first.
    auto previous = m_lastSave;
    auto mine = OneShot::create();
    m_lastSave = mine;
    // Locals are destroyed in reverse order, so declared first, this guard runs after `answered`:
    // the save's own waiter is answered before the next save gets its turn.
    TurnGuard turn{mine};
    CompleteOnExit answered{event.completer};
    // Shown from the press, not from the save's turn: the screen takes no second press or scan
    // while this save waits behind a quiet one.
    std::optional<LoadingGuard> loading;
    if (event.showLoader)
        loading.emplace();
    if (previous)
        co_await previous->wait();

    bool saved = false;
    // Filled only when a state is loaded, and `saved` can become true only in that same branch.
    // Past the failure return below it therefore holds a value.
    std::optional<MicrotomyAreaLoaded> before;
    try {
        if (const MicrotomyAreaLoaded* open = loaded()) {
            // Copied after the turn came, so it includes what the save before this one changed.
            // The verified slides come from this copy, while the cassette and its slides come from
            // the event.
            before = *open;
            saved = co_await m_repo.saveMicrotomyAreaDetails(
                event.delimiter, event.from, before->newlyVerifiedSlides, event.cassette, event.slides);
        }
    } catch (...) {
        Console::line(QStringLiteral("Error in saveMicrotomyAreaDetails: "),
                      Console::describe(std::current_exception()));
        saved = false;
    }
    // Ends the loading display before any message, page change or reload; it does nothing for a
    // quiet save.
    loading.reset();
    if (!saved) {
        snack(kSaveFailed);
        if (event.completer)
            event.completer->complete(false);
        co_return;
    }
    // Only slides this save carried as printed lose their entry. One printed after the save was
    // asked for keeps its mark until a later save carries it.
    if (before->currentJar.cassetteMaterialId == m_printedUnsavedCassette)
        for (const SlideModel& slide : event.slides)
            if (slide.isSlidePrinted)
                m_printedUnsaved.remove(slide.slideMaterialId);
    // Its waiter resumes from the event loop, after this handler's steps up to its next wait.
    if (event.completer)
        event.completer->complete(true);
    const QString name = event.cassette.cassetteDisplayName.toUpper();
    // Behind a bar already on show (a print's outcome), never over it.
    if (event.from == QStringLiteral("finish") && before->isMicrotomyAreaEdited)
        Utils::showQueuedSnackBar(completed(name, true));
    else if (event.from == QStringLiteral("finish"))
        Utils::showQueuedSnackBar(completed(name, false));
    else if (event.isAutoSave)
        Utils::showQueuedSnackBar(kAutoSaved);
    else
        Utils::showQueuedSnackBar(kSaved);

    // The saved cassette's state, unless another cassette is open by now. Work done since the
    // save was asked for stays unsaved.
    if (const MicrotomyAreaLoaded* open = loaded(); open && open->currentJar == before->currentJar) {
        MicrotomyAreaLoaded next = open->copy();
        // If the save started at revision 4 and a slide was verified meanwhile, the revision is
        // now 5: the edited flag and the verified slides stay for the next save.
        if (m_editRevision == revision) {
            next.isMicrotomyAreaEdited = false;
            // When the page stays open the list is kept, and a reload lays these verifications
            // over the stored slides again.
            if (event.popOnSave)
                next.newlyVerifiedSlides.clear();
        }
        emitLoaded(next);
    }
    // A save that leaves the page does not reload, and a quiet save that stays does neither.
    if (event.popOnSave)
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    else if (event.showLoader && !event.scannedCassette)
        // A move's save does not reload the cassette it leaves.
        reloadDetails(before->currentJar);
    // An override reason that came with the move was recorded by the reason dialog when it was
    // given: one override, one audit row.
}

// Gives unsaved work a last save and returns when that save has ended; with nothing edited it
// returns at once. The save goes through the queue, so it follows any still running. The outcome
// is not read, so a failed save does not hold up the caller.
QCoro::Task<> MicrotomyAreaBloc::saveBeforeSessionEnd(bool reconnect)
{
    const MicrotomyAreaLoaded* open = loaded();
    if (!open || !open->isMicrotomyAreaEdited)
        co_return;
    auto completer = OneShot::create();
    add(SaveMicrotomyAreaEven{open->currentJar, QStringLiteral("save"),
                              open->microtomyCaseInfo ? open->microtomyCaseInfo->delimiter : QString(),
                              open->slides, false, reconnect, reconnect, std::nullopt, std::nullopt,
                              completer});
    co_await completer->wait();
}

// Clears the edited flag alone: the slides and the list of newly verified ones stay as they are.
void MicrotomyAreaBloc::on(MicrotomyAreaDataEvent)
{
    if (const MicrotomyAreaLoaded* open = loaded()) {
        MicrotomyAreaLoaded next = open->copy();
        next.isMicrotomyAreaEdited = false;
        emitLoaded(next);
    }
}

// The three values are replaced as a set, so an empty one in the event wipes what an earlier
// highlight or scan left.
void MicrotomyAreaBloc::on(HilightSlide event)
{
    if (const MicrotomyAreaLoaded* open = loaded()) {
        MicrotomyAreaLoaded next = open->copy();
        next.hilighteSlide = event.hilighteSlide;
        next.slideLabelsToBeFocused = event.slideLabelsToBeFocused;
        next.slideIndexToBeScrolled = event.slideIndexToBeScrolled;
        emitLoaded(next);
    }
}

// Empties only the list that goes with the next save; the verified marks on the slides themselves
// stay.
void MicrotomyAreaBloc::on(CleareVerifiedSlides)
{
    if (const MicrotomyAreaLoaded* open = loaded()) {
        MicrotomyAreaLoaded next = open->copy();
        next.newlyVerifiedSlides.clear();
        emitLoaded(next);
    }
}

// ---- slides -----------------------------------------------------------------------------------

bool MicrotomyAreaBloc::slidesNeedReading(const MicrotomyCassetteInfoModel& cassette)
{
    // Returning true tells the caller to drop its write. The flag is cleared only when a details
    // load is applied, so adds, edits, swaps and replacements stay held back while reloads fail.
    if (!m_slidesUnconfirmed)
        return false;
    // The slides as the back end holds them show first; the user then adds or swaps what is missing.
    snack(Written::kNotConfirmed);
    reloadDetails(cassette);
    return true;
}

// Writes values the back end has accepted into the open state. The edited flag and the revision
// are left alone, because nothing here is waiting to be saved.
void MicrotomyAreaBloc::keepStoredSlideFields(const MicrotomyCassetteInfoModel& cassette,
                                              qint64 slideMaterialId, const QString& slideComments,
                                              const QString& levelInfo, const QString& slideLocation,
                                              const QString& commentId)
{
    // Should the reload fail while a scan is unsaved, the kept slides go with the next save: they
    // must not carry the fields from before the edit.
    const MicrotomyAreaLoaded* open = loaded();
    // If the user has moved to another cassette, its state must not be touched by this answer.
    if (!open || !(open->currentJar == cassette))
        return;
    MicrotomyAreaLoaded next = open->copy();
    bool found = false;
    for (SlideModel& slide : next.slides) {
        if (slide.slideMaterialId != slideMaterialId)
            continue;
        slide.slideComments = slideComments;
        slide.levelInfo = levelInfo;
        slide.slideLocation = slideLocation;
        slide.commentId = commentId;
        found = true;
    }
    // A slide that is no longer in the list leaves the state as it was, and nothing is emitted.
    if (found)
        emitLoaded(next);
}

// Adds or edits one slide. The answer has three outcomes: stored, failed or unknown, and only a
// stored edit closes the page.
QCoro::Task<> MicrotomyAreaBloc::on(AddOrEditSlidesEvent event)
{
    if (slidesNeedReading(event.cassette))
        co_return;
    const BoundReply reply = bindReply();
    LoadingGuard loading;
    WriteResult<bool> written;
    try {
        written = co_await m_repo.addorEditSlidesRepo(
            event.caseProcedureId, event.commentId, event.cassette, event.isAdd, event.levelInfo,
            event.materialData, event.procedureId, event.slideComments, event.slideLocation,
            event.slideMaterialId, event.testId);
    } catch (...) {
        Console::line(QStringLiteral("Error in addorEditSlides: "),
                      Console::describe(std::current_exception()));
    }
    // An exception or an answer without a value counts as not stored.
    const bool ok = written.value.value_or(false);
    // Asked before the answer changes any state, shows a message or closes a page, since the wait
    // may have outlasted what it was for.
    if (!reply.alive())
        co_return;
    loading.done();
    // Comes before the test of `ok`: the write may have reached the back end, so calling it failed
    // would invite the user to send it again and perhaps add a slide twice.
    if (written.unknown) {
        // The page keeps its edits; the slides are read again before anything more is sent.
        m_slidesUnconfirmed = true;
        snack(Written::kNotConfirmed);
        reloadDetails(event.cassette);
        co_return;
    }
    // A failed save keeps the slide page open with its edits, and says so.
    if (!ok) {
        snack(kSaveFailed);
        co_return;
    }
    // An added slide is not in the state yet, so there is nothing to update; the reload brings it
    // in.
    if (!event.isAdd)
        keepStoredSlideFields(event.cassette, event.slideMaterialId, event.slideComments, event.levelInfo,
                              event.slideLocation, event.commentId);
    reloadDetails(event.cassette);
    snack(event.isAdd ? kSlideAdded : kSlideEdited);
    // An edit closes the slide page, while an add leaves the current page where it is.
    if (!event.isAdd)
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

QCoro::Task<> MicrotomyAreaBloc::on(SwapSlideEvent event)
{
    // A swap applied twice swaps back: after an unconfirmed one the order is read first.
    if (slidesNeedReading(event.cassette))
        co_return;
    const BoundReply reply = bindReply();
    LoadingGuard loading;
    WriteResult<bool> written;
    try {
        // The typed fields travel with the swap, so one request stores both. Without a partner
        // slide, 0 is sent as its id.
        written = co_await m_repo.swapSlideRepo(event.caseProcedureId, event.commentId, event.cassette,
                                                event.levelInfo, event.materialData, event.slideComments,
                                                event.slideLocation, event.slideMaterialId,
                                                event.swapSlide ? event.swapSlide->slideMaterialId : 0);
    } catch (...) {
        Console::line(QStringLiteral("Error in swapSlideEvent: "),
                      Console::describe(std::current_exception()));
    }
    const bool ok = written.value.value_or(false);
    if (!reply.alive())
        co_return;
    loading.done();
    if (written.unknown) {
        m_slidesUnconfirmed = true;
        snack(Written::kNotConfirmed);
        reloadDetails(event.cassette);
        co_return;
    }
    // A failed swap keeps the slide page open with its edits, and says so.
    if (!ok) {
        snack(kSaveFailed);
        co_return;
    }
    // The typed fields are updated for the edited slide only; the new order of the slides comes
    // with the reload.
    keepStoredSlideFields(event.cassette, event.slideMaterialId, event.slideComments, event.levelInfo,
                          event.slideLocation, event.commentId);
    reloadDetails(event.cassette);
    snack(kSlideSwapped);
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

QCoro::Task<> MicrotomyAreaBloc::on(ReplaceSlidesEvent event)
{
    // A replacement is a new slide: after an unconfirmed one the slides are read first.
    if (slidesNeedReading(event.cassette))
        co_return;
    const BoundReply reply = bindReply();
    LoadingGuard loading;
    WriteResult<bool> written;
    try {
        written =
            co_await m_repo.replaceSlideRepo(event.caseProcedureId, event.cassette, event.slideMaterialId);
    } catch (...) {
        Console::line(QStringLiteral("Error in replaceSlidesEvent: "),
                      Console::describe(std::current_exception()));
    }
    // Unlike an edit or a swap, this handler changes no fields and closes no page: the new slide
    // appears through the reload.
    if (!reply.alive())
        co_return;
    if (written.unknown) {
        m_slidesUnconfirmed = true;
        snack(Written::kNotConfirmed);
        reloadDetails(event.cassette);
    } else if (written.value.value_or(false)) {
        reloadDetails(event.cassette);
        snack(kSlideReplaced);
    } else {
        // An answer that does not read is a failed save too: the user hears of it.
        snack(kSaveFailed);
    }
}

QCoro::Task<> MicrotomyAreaBloc::on(CancelSlideEvent event)
{
    LoadingGuard loading;
    try {
        const bool ok = co_await m_repo.cancelSlide(event.cancelledReason, event.cassette, event.slide);
        if (ok) {
            // Accepted by the back end: say so and reload, whatever the state holds.
            snack(kSlideDeleted);
            const MicrotomyAreaLoaded* open = loaded();
            // Reloads the cassette on screen now, which may differ from the one the slide belonged
            // to if the user moved during the request; without an open one, the event's cassette
            // is used.
            reloadDetails(open ? open->currentJar : event.cassette);
        } else {
            snack(kSlideDeleteFailed);
        }
    } catch (...) {
        Console::line(QStringLiteral("Error in cancelSlideEvent: "),
                      Console::describe(std::current_exception()));
    }
}

// ---- printing ---------------------------------------------------------------------------------

void MicrotomyAreaBloc::printSlides(QList<SlideModel> slides, bool singleSlide)
{
    // Goes through the event queue, so the handler works with the slides and selections as they
    // were at the press.
    add(PrintSlidesEvent{std::move(slides), singleSlide});
}

// Prints the labels of the chosen slides, marks them as printed in the state and queues a save
// that carries the marks. Slides whose last print was never confirmed are asked about first, so
// the labels fall into three groups: to send, already printed and held back.
QCoro::Task<> MicrotomyAreaBloc::on(PrintSlidesEvent event)
{
    const MicrotomyAreaLoaded* open = loaded();
    if (!open || event.slides.isEmpty())
        co_return;
    // A copy, because the question below can stay open for long and `open` does not survive that
    // wait. It also fixes the cassette the labels are printed for.
    const MicrotomyAreaLoaded S = *open;
    QList<qint64> chosen;
    if (event.isSingleSlide) {
        // A single print takes the first slide whether or not it is ticked.
        chosen.append(event.slides.first().slideMaterialId);
    } else {
        for (const SlideModel& slide : event.slides)
            if (slide.isSlideSelected)
                chosen.append(slide.slideMaterialId);
    }
    QStringList labels;
    QHash<QString, qint64> idOf; // label -> slide
    // Label numbers are read from the state's slides, not from the event's, and a slide no longer
    // in the state is dropped. idOf leads back from the label to the slide once the outcome is
    // known.
    for (qint64 id : chosen)
        for (const SlideModel& slide : S.slides)
            if (slide.slideMaterialId == id) {
                labels << QString::number(slide.labelSequence);
                idOf.insert(labels.last(), id);
                break;
            }
    const qint64 caseId = event.slides.first().caseId;
    // Unconfirmed prints are remembered per case and cassette: a sequence label A with cassette
    // sequence 1 gives the part "A 1", so equal label numbers on other cassettes are not mixed up.
    const QString scope =
        UnconfirmedPrints::slideScope(caseId, S.currentJar.sequenceLable + QLatin1Char(' ') +
                                                  QString::number(S.currentJar.cassetteSequence));
    // A slide whose last print went unconfirmed is printed again only when the user says it did not print.
    const UnconfirmedPrints::Answer answer = co_await m_unconfirmed->askBeforePrinting(scope, labels);
    if (answer.sessionEnded)
        co_return;
    // Labels the user says did print are marked without being sent again.
    QList<qint64> marked;
    for (const QString& label : answer.printed)
        marked.append(idOf.value(label));
    // Starts as printed so that no failure is reported when there was nothing to send.
    LabelPrint::Sent sent = LabelPrint::Sent::printed;
    {
        // The block ends the loading display before the outcome is shown.
        LoadingGuard loading;
        try {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!answer.toSend.isEmpty()) {
                // A label held back or already printed rules this out: with 5 labels and 4 to
                // send, 4 differs from 5 and the request names its labels as a partial print, even
                // if every slide is ticked.
                const bool allSelected = answer.toSend.size() == labels.size() &&
                                         std::all_of(event.slides.cbegin(), event.slides.cend(),
                                                     [](const SlideModel& s) { return s.isSlideSelected; });
                sent = co_await m_print.printSlidesRepo(
                    caseId, QString::number(S.currentJar.cassetteSequence), allSelected,
                    S.currentJar.sequenceLable, answer.toSend.join(QLatin1Char(',')));
                if (sent == LabelPrint::Sent::printed) {
                    for (const QString& label : answer.toSend)
                        marked.append(idOf.value(label));
                    // A confirmed print settles any earlier doubt about these labels.
                    m_unconfirmed->remove(scope, answer.toSend);
                } else if (sent == LabelPrint::Sent::unknown) {
                    // Remembered so that the next attempt asks the user before it prints these
                    // labels again.
                    m_unconfirmed->add(scope, answer.toSend);
                }
            }
            // Read again after the waits: if another cassette is open by now, its slides must not
            // receive these marks.
            const MicrotomyAreaLoaded* now = loaded();
            if (!marked.isEmpty() && now && now->currentJar == S.currentJar) {
                // The map serves one cassette at a time, so entries of the one before are cleared
                // before the first mark for this one goes in.
                if (m_printedUnsavedCassette != S.currentJar.cassetteMaterialId) {
                    m_printedUnsaved.clear();
                    m_printedUnsavedCassette = S.currentJar.cassetteMaterialId;
                }
                // Kept apart from the state, so the marks outlive a reload that comes before the
                // save has stored them. The user id is 0 when no user details are found.
                for (const qint64 id : marked)
                    m_printedUnsaved.insert(id, user ? user->userId : 0);
                MicrotomyAreaLoaded next = now->copy();
                for (SlideModel& slide : next.slides)
                    if (marked.contains(slide.slideMaterialId))
                        slide =
                            slide.copyWith({.isSlidePrinted = true, .printedBy = user ? user->userId : 0});
                next.isMicrotomyAreaEdited = true;
                // Raised before the save is queued, so that save starts from a revision that
                // includes these marks and may clear the edited flag when it ends.
                ++m_editRevision;
                emitLoaded(next);
                // The print popup picks from its own copy: without this, a save that fails after
                // the print leaves these slides offered, and ticked, as not printed.
                if (m_outlets.printableSlides)
                    m_outlets.printableSlides(MicrotomyAreaServices::printingOrder(next.slides));
                // Stores the marks at once instead of waiting for the user to save. If it fails,
                // m_printedUnsaved still holds them for the next load.
                add(SaveMicrotomyAreaEven{next.currentJar, QStringLiteral("save"),
                                          next.microtomyCaseInfo ? next.microtomyCaseInfo->delimiter
                                                                 : QString(),
                                          next.slides, false, false, true});
            }
        } catch (...) {
            Console::line(QStringLiteral("Error in printSlides: "),
                          Console::describe(std::current_exception()));
            sent = LabelPrint::Sent::notPrinted;
        }
    }
    // A doubtful or held label outranks the other outcomes, so the user is not told that printing
    // has started while some labels are still unsettled.
    if (sent == LabelPrint::Sent::unknown || !answer.held.isEmpty())
        Utils::navigatorKey().showSnackBar(
            {LabelPrint::kPrintNotConfirmed, false, QString(), ThemeColor::mandatoryRed});
    else if (sent != LabelPrint::Sent::printed)
        Utils::navigatorKey().showSnackBar({kPrintFailed, false, QString(), ThemeColor::mandatoryRed});
    else if (!answer.toSend.isEmpty())
        snack(kPrintInitiated);
}
