/*
 * Loads a scanned case, marks its jars as verified, not submitted or printed, and saves the
 * result. Handlers read the loaded state, emit a changed copy and leave sounds, messages and
 * navigation to a later pass of the event loop. Scanning another case's label turns into a load,
 * which may first queue a save of the open case and wait for its completer. Saves go through one
 * queue, and replies are bound to the load or case they were asked for, so a late one is dropped
 * instead of overwriting newer state. Code that waits must read the state again afterwards.
 */
#include "view/verification_module/bloc/VerificationAreaBloc.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/VerificationAreaRepo.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Routes.h"
#include "utils/Utils.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kFailureRed = u"#E15353"_s;

// A jar counts as done in either of two ways: it was scanned, or its site was marked as not
// submitted. Both the choice between save and finish and the rule for leaving a case rest on this.
bool isDone(const VerificationJarInformation& jar)
{
    return jar.isJarVerified || jar.siteNotSubmitted;
}

void showMessage(const QString& message)
{
    Utils::navigatorKey().showSnackBar({message});
}

void showFailure(const QString& message)
{
    Utils::navigatorKey().showSnackBar({message, false, QString(), kFailureRed});
}

// False unless both sides hold a case, so two missing cases never count as the same one.
bool sameCase(const VerificationAreaLoaded* loaded, const std::optional<CaseInfoModelVM>& caseInfo)
{
    return loaded && loaded->caseInfo && caseInfo && loaded->caseInfo->caseId == caseInfo->caseId;
}

// A failed reload leaves no case for the case screen to show: it closes to the home beneath it.
// The case as it was before the reload stays gone; it may hold verifications the user discarded.
void closeCaseScreen()
{
    // Pops only while the case screen is the current route. Without the check, a failure arriving
    // after the user had left would close whatever screen is on top.
    if (Utils::navigatorKey().currentRoute() == Routes::verification)
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

} // namespace

VerificationAreaBloc::VerificationAreaBloc(LoginRepo& login, MasterDataRepo& masterData,
                                           VerificationAreaRepo& repo, QObject* parent)
    : Bloc(VerificationAreaInitial{}, parent), m_login(login), m_masterData(masterData), m_repo(repo)
{
}

QString VerificationAreaBloc::getIsFromValue(const VerificationAreaLoaded& loaded)
{
    // A case without jars has nothing to finish.
    if (!loaded.jars || loaded.jars->isEmpty() || !loaded.caseInfo || loaded.caseInfo->verificationStatus)
        return SaveVerificationAreaEvent::kSave;
    // One open jar is enough for a plain save. With jar A verified and jar B marked as not
    // submitted the loop finds none and the answer is kFinish; if B is neither, it is kSave. A
    // case whose verificationStatus is already set left above, so it is not finished a second
    // time.
    for (const VerificationJarInformation& jar : *loaded.jars)
        if (!isDone(jar))
            return SaveVerificationAreaEvent::kSave;
    return SaveVerificationAreaEvent::kFinish;
}

QString VerificationAreaBloc::notEnabledMessage(const QString& caseTypeDisplayName)
{
    return u"Verification module is not enabled for \""_s + caseTypeDisplayName +
           u"\". Please contact Meridane support for more information."_s;
}

bool VerificationAreaBloc::matchesJar(const CaseInfoModelVM& caseInfo, const VerificationJarInformation& jar,
                                      const QString& scanData)
{
    // The label is rebuilt from its parts and compared whole, ignoring case and outer spaces.
    // Accession S24-1, delimiter "-" and sequence label A give "S24-1-A", which matches a scan of
    // " s24-1-a ".
    const QString label = caseInfo.accessionNumber + caseInfo.delimiter + jar.sequenceLabel;
    return label.trimmed().toLower() == scanData.trimmed().toLower();
}

bool VerificationAreaBloc::isOpenCaseScan(const CaseInfoModelVM& caseInfo, const QString& scanData)
{
    // Tells whether a scan belongs to the open case even if no jar carries that label. For S24-1
    // with "-", the scans S24-1 and S24-1-Z belong to it, while S24-10-A does not start with
    // "S24-1-" and is taken as another case.
    const QString accession = caseInfo.accessionNumber.trimmed();
    // An empty accession number would otherwise match an empty scan, or one that begins with the
    // delimiter.
    if (accession.isEmpty())
        return false;
    const QString scan = scanData.trimmed();
    // By prefix, not by splitting at the delimiter: the accession number may hold the delimiter
    // itself (S26-2001-A with "-"). The delimiter keeps S24-10 another case than S24-1.
    return scan.compare(accession, Qt::CaseInsensitive) == 0 ||
           (!caseInfo.delimiter.isEmpty() &&
            scan.startsWith(accession + caseInfo.delimiter, Qt::CaseInsensitive));
}

void VerificationAreaBloc::afterFrame(std::function<void()> step)
{
    // Runs the step on a later pass of the event loop, once the current handler has returned
    // control. With this as the context object, the step is dropped if the bloc is destroyed
    // first. Steps outlive their caller's locals, so they must capture by value.
    QTimer::singleShot(0, this, std::move(step));
}

void VerificationAreaBloc::failLoad(const QString& message, bool reload)
{
    // The sound plays at once, while closing and message wait for the same later step. Within it
    // the screen closes first, then the failure is shown over whatever lies beneath.
    Utils::loadAudio(Sounds::failedAir);
    afterFrame([message, reload] {
        if (reload)
            closeCaseScreen();
        showFailure(message);
    });
}

void VerificationAreaBloc::openCaseScreen(const QString& scanData, bool replace)
{
    // The scan travels as a route argument. Replacing keeps a chain of scanned cases from stacking
    // one case screen on another, so a single pop still leads back.
    afterFrame([scanData, replace] {
        Utils::navigatorKey().navigate({Routes::verification,
                                        replace ? RouteRequest::Mode::replace : RouteRequest::Mode::push,
                                        {{Routes::scanDataArg, scanData}}});
    });
}

void VerificationAreaBloc::on(ResetBloc)
{
    // Starting a new load without sending anything makes replies still under way stale, so none of
    // them can bring a case back after the reset.
    beginLoad();
    emitState(VerificationAreaInitial{});
}

// ---- load -----------------------------------------------------------------------------------

QCoro::Task<> VerificationAreaBloc::on(GetJarDetailsEventVM event)
{
    // Only the latest load applies: an older scan's reply never replaces a newer case, and a
    // reply that lands after a sign-out finds nothing to write into.
    beginLoad();
    // Has to follow beginLoad, so that the reply is bound to this load and not to the one before.
    // After a wait, holds() tells whether this load is still the current one, and alive() only
    // whether the bloc is still there.
    const BoundReply reply = bindReply();
    // A reload gives up the open case before asking for it again. The block below then finds no
    // loaded state, so edits are not saved first.
    if (event.reload)
        emitState(VerificationAreaInitial{});
    LoadingGuard loading;
    try {
        // The open case first: finished when all its jars are done, saved when edited.
        const VerificationAreaLoaded* open = loaded();
        if (event.saveOpenCaseFirst && !event.scanData.isEmpty() && open) {
            const QString from = getIsFromValue(*open);
            if (open->isVerificationAreaEdited ||
                from.compare(SaveVerificationAreaEvent::kFinish, Qt::CaseInsensitive) == 0) {
                // Copied because open points into the current state, which may be replaced while
                // the save is awaited.
                const std::optional<CaseInfoModelVM> openCase = open->caseInfo;
                auto completer = std::make_shared<SaveCompleter>();
                // The scan goes along as the save's next scan. In save() this takes the branch
                // that leaves the edited mark alone, which is why this load clears it after the
                // wait.
                add(SaveVerificationAreaEvent{EventContext::navigator(), false, from, false, event.scanData,
                                              completer, true});
                const bool saved = co_await completer->wait();
                if (!reply.alive())
                    co_return;
                // The load stops here and the open case stays with its edits, since going on would
                // replace work that was not stored.
                if (!saved) {
                    loading.done();
                    afterFrame([] { showFailure(kFailedToSave); });
                    co_return;
                }
                // Clears the mark only if this is still the current load and the same case is
                // open. A different case may carry edits of its own.
                if (const VerificationAreaLoaded* now = loaded(); reply.holds() && sameCase(now, openCase))
                    emitState(now->copyWith({.isVerificationAreaEdited = false, .scrollJarList = false}));
            }
        }
        // A newer scan or a reset during the save ends this load before it asks for anything.
        if (!reply.holds())
            co_return;

        const VerificationScanResult found = co_await m_repo.getJarDetails(event.scanData);
        if (!reply.holds())
            co_return;
        if (found.outcome == VerificationScanResult::Outcome::notFound) {
            failLoad(kInvalidMaterial, event.reload);
            co_return;
        }
        // The second test also guards the dereference below: an outcome other than these two still
        // needs a case in the result.
        if (found.outcome == VerificationScanResult::Outcome::unreadable || !found.found) {
            failLoad(kNoRecordsFound, event.reload);
            co_return;
        }
        const VerificationCase loadedCase = *found.found;
        const CaseInfoModelVM info = loadedCase.caseInformation;
        // The flags and the three look-ups need only the case: they go out together (tasks start
        // when made). A case without jars asks for the flags alone.
        auto flagsTask = m_masterData.getVerificationExtAttr(info.labOrgId);
        // Since a task starts as soon as it is made, an empty optional stands for a look-up that
        // was not sent. The three are filled together or not at all.
        std::optional<QCoro::Task<std::optional<AccountCaseTypeConfig>>> configTask;
        std::optional<QCoro::Task<QJsonArray>> tagsTask;
        std::optional<QCoro::Task<bool>> hideTask;
        if (!loadedCase.jarDetails.isEmpty()) {
            configTask.emplace(m_login.getCaseTypeConfig(kConfigStation, info.caseType, info.labAccountId));
            tagsTask.emplace(m_masterData.getOrganizationTagsDetails(
                info.caseType, info.labAccountId, info.labOrgId, u"verification"_s, info.status));
            hideTask.emplace(
                m_masterData.hideSiteNotSubmitted(info.caseType, info.labOrgId, kShowSiteNotUsed));
        }
        const MasterDataRepo::Flags flags = co_await std::move(flagsTask);
        if (!reply.holds())
            co_return;
        // Must stay ahead of the three awaits below: for a case without jars the optionals are
        // empty and must not be dereferenced.
        if (loadedCase.jarDetails.isEmpty()) {
            failLoad(kNoRecordsFound, event.reload);
            co_return;
        }
        // Awaited one after another, though all three are already running, so the wait is about as
        // long as the slowest. One check after the last is enough because nothing is written in
        // between.
        const std::optional<AccountCaseTypeConfig> config = co_await std::move(*configTask);
        const QJsonArray organizationTags = co_await std::move(*tagsTask);
        const bool hide = co_await std::move(*hideTask);
        if (!reply.holds())
            co_return;
        // Without a configuration for this case type and account the case is not opened. Neither
        // the hand-off nor the state has been touched yet, so notes, tags and printing do not
        // receive a case that is refused.
        if (!config) {
            Utils::loadAudio(Sounds::failedAir);
            const QString message = notEnabledMessage(info.caseTypeDisplayName);
            afterFrame([message, reload = event.reload] {
                // Closed first: a popup on top would take the close for itself.
                if (reload)
                    closeCaseScreen();
                PopupRequest popup;
                popup.message = message;
                popup.popupType = CommonPopupType::error;
                // Detached so that the load ends now and does not wait for the popup to be dealt
                // with.
                detach(Utils::navigatorKey().showPopup(popup), u"Error showing the verification popup: "_s);
            });
            co_return;
        }

        // Comes after the last check and the last wait, so only a case that will be shown is
        // handed over, and before the state is emitted, so the other holders have been given the
        // case by then.
        if (m_handoff)
            m_handoff({info.caseId, loadedCase.caseNotes, loadedCase.caseTags, organizationTags,
                       loadedCase.jarDetails});

        // The case starts as the back end sent it: nothing of the case open before (its edits,
        // its current jar) carries over.
        VerificationAreaLoaded fresh;
        fresh.jars = loadedCase.jarDetails;
        fresh.caseInfo = info;
        fresh.accountCaseTypeConfig = *config;
        // A missing flag counts as false, which keeps the rule that jars must be done before
        // another case is scanned.
        fresh.disableMandatoryVerification =
            flags.value(MasterDataRepo::kDisableMandatoryVerification, false);
        fresh.isFromHomeView = !event.reload;
        fresh.hideSiteNotSubmitted = hide;
        emitState(fresh);

        loading.done();
        // A reload runs beneath a screen that is already open. Otherwise the screen is opened
        // after the state is set, so it finds the case when it is built.
        if (!event.reload)
            openCaseScreen(event.scanData, event.replaceRoute);
    } catch (...) {
        // Only the operation and the error: the reply may hold patient data.
        Console::line(u"Error loading the verification case: "_s,
                      Console::describe(std::current_exception()));
        // A load that has been overtaken fails without sound or message, so it cannot disturb the
        // case that replaced it.
        if (reply.holds())
            failLoad(kNoRecordsFound, event.reload);
    }
}

// ---- jars -----------------------------------------------------------------------------------

void VerificationAreaBloc::on(JarVerificationEvent event)
{
    const VerificationAreaLoaded* open = loaded();
    if (!open)
        return;
    const CaseInfoModelVM info = open->caseInfo.value_or(CaseInfoModelVM{});
    const QList<VerificationJarInformation> jars = open->jars.value_or(QList<VerificationJarInformation>{});
    qsizetype i = -1;
    // Stops at the first match, which becomes the current jar. An index of -1 means that no jar
    // carries the scanned label.
    for (qsizetype k = 0; k < jars.size() && i < 0; ++k)
        if (matchesJar(info, jars.at(k), event.scanData))
            i = k;

    if (i < 0) {
        // The label names this case but none of its jars. It is refused here, since loading it
        // would only fetch the same case again.
        if (isOpenCaseScan(info, event.scanData)) {
            afterFrame([] {
                Utils::loadAudio(Sounds::failedAir);
                showFailure(kWrongJar);
            });
            return;
        }
        // Another case may be scanned once every jar is done or the rule is switched off. With
        // three jars of which two are done, the scan is refused. An empty jar list counts as all
        // done.
        const bool allDone = std::all_of(jars.begin(), jars.end(), isDone);
        if (!open->disableMandatoryVerification && !allDone) {
            afterFrame([] {
                Utils::loadAudio(Sounds::failedAir);
                showFailure(kScanAllJars);
            });
            return;
        }
        add(GetJarDetailsEventVM{event.scanData, true, false, true});
        return;
    }

    // A repeated scan only moves the current index to the jar. It does not set the edited mark, so
    // it gives no reason for a save.
    if (jars.at(i).isJarVerified) {
        emitState(open->copyWith({.currentJarIndex = int(i)}));
        afterFrame([] { showMessage(kAlreadyVerified); });
        return;
    }
    QList<VerificationJarInformation> next = jars;
    // Marks every jar with this label, not just the first. With labels A, B and B, a scan of B
    // gives i = 1 and verifies the jars at 1 and 2.
    for (VerificationJarInformation& jar : next)
        if (matchesJar(info, jar, event.scanData))
            jar = jar.copyWith({.isJarVerified = true});
    // The current jar is taken from next, the changed list, so it already carries the verified
    // flag. It is also the jar that a later not-submitted mark applies to.
    emitState(open->copyWith({.jars = next,
                              .currentJar = next.at(i),
                              .isVerificationAreaEdited = true,
                              .currentJarIndex = int(i)}));
    afterFrame([] {
        Utils::loadAudio(Sounds::success);
        showMessage(kJarVerified);
    });
}

void VerificationAreaBloc::on(OnSiteNotSubmittedEvent event)
{
    const VerificationAreaLoaded* open = loaded();
    if (!open || !open->currentJar)
        return;
    // The jar is found by its sequence label, ignoring case and outer spaces. The list and the
    // separate current jar are both changed, because each is its own copy and they would otherwise
    // disagree.
    const QString label = open->currentJar->sequenceLabel.trimmed().toLower();
    QList<VerificationJarInformation> jars = open->jars.value_or(QList<VerificationJarInformation>{});
    for (VerificationJarInformation& jar : jars)
        if (jar.sequenceLabel.trimmed().toLower() == label)
            jar = jar.copyWith({.siteNotSubmitted = event.siteNotSubmitted});
    const VerificationJarInformation current =
        open->currentJar->copyWith({.siteNotSubmitted = event.siteNotSubmitted});
    emitState(open->copyWith(
        {.jars = jars, .currentJar = current, .isVerificationAreaEdited = true, .scrollJarList = false}));
}

void VerificationAreaBloc::on(VerificationAreaDataEvent event)
{
    // With a case open, its other details stay and only the jar list, current jar, edited mark and
    // scroll position are passed on from the event.
    if (const VerificationAreaLoaded* open = loaded()) {
        emitState(open->copyWith({.jars = event.jars,
                                  .currentJar = event.currentJar,
                                  .isVerificationAreaEdited = event.isVerificationAreaEdited,
                                  .currentJarIndex = event.currentJarIndex,
                                  .scrollJarList = event.scrollJarList,
                                  .isFromHomeView = false}));
        return;
    }
    // With nothing loaded, a state is built from the event alone. It has no caseInfo, so
    // getIsFromValue answers kSave and save() finds nothing it can send.
    VerificationAreaLoaded fresh;
    fresh.jars = event.jars;
    fresh.currentJar = event.currentJar;
    fresh.isVerificationAreaEdited = event.isVerificationAreaEdited.value_or(false);
    fresh.currentJarIndex = event.currentJarIndex;
    fresh.scrollJarList = event.scrollJarList;
    fresh.isFromHomeView = true;
    emitState(fresh);
}

void VerificationAreaBloc::on(EmitPrintJarEvent event)
{
    const VerificationAreaLoaded* open = loaded();
    if (!open)
        return;
    // Printed jars are matched by materialId, not by label. Jars the event does not name keep the
    // print flag they had.
    QList<VerificationJarInformation> jars = open->jars.value_or(QList<VerificationJarInformation>{});
    for (VerificationJarInformation& jar : jars)
        for (const VerificationJarInformation& printed : event.printedJars)
            if (jar.materialId == printed.materialId)
                jar = jar.copyWith({.isJarPrinted = true});
    emitState(open->copyWith({.jars = jars}));
    // Every successful print is saved with the jars' print flags, edited or not.
    add(SaveVerificationAreaEvent{EventContext::navigator(), false, SaveVerificationAreaEvent::kSave, false,
                                  QString(), nullptr, false});
}

// ---- save -----------------------------------------------------------------------------------

std::optional<qint64> VerificationAreaBloc::loadedCaseId() const
{
    // The key that save() binds its reply to. It is empty without a loaded case, so a reply for a
    // case that was closed or replaced no longer matches.
    const VerificationAreaLoaded* open = loaded();
    if (!open || !open->caseInfo)
        return std::nullopt;
    return open->caseInfo->caseId;
}

void VerificationAreaBloc::emitPrintJarEvent(QList<VerificationJarInformation> jars)
{
    // Goes through the event queue like a scan does, so a print result is handled by the same path
    // that marks the jars and then saves them.
    add(EmitPrintJarEvent{std::move(jars)});
}

QCoro::Task<> VerificationAreaBloc::on(SaveVerificationAreaEvent event)
{
    // Counted from the request on: a queued save is as good as one on the wire.
    const QPointer<VerificationAreaBloc> self(this);
    // Each request adds one here and takes one off on whichever path it leaves by. The bloc may be
    // gone by then, so self is checked before the counter is touched.
    ++m_savesOut;
    // Built outside the awaited expression: g++ 12 destroys such conversion temporaries twice.
    std::function<QCoro::Task<>()> operation = [this, event] { return save(event); };
    QCoro::Task<> queued = m_saves.enqueue<void>(std::move(operation));
    try {
        co_await std::move(queued);
    } catch (...) {
        if (self)
            --m_savesOut;
        throw;
    }
    if (self)
        --m_savesOut;
}

QCoro::Task<> VerificationAreaBloc::save(SaveVerificationAreaEvent event)
{
    // Every way out of save() has to call this, or a load or saveEditedWork waiting on the
    // completer would never resume. Saves that nobody waits for, such as the one after a print,
    // carry no completer.
    auto complete = [&event](bool ok) {
        if (event.completer)
            event.completer->complete(ok);
    };
    const QPointer<VerificationAreaBloc> self(this);
    LoadingGuard loading;
    try {
        const std::optional<QString> workStationId = SharedPref::instance().getWorkStationId();
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!self) {
            complete(false);
            co_return;
        }
        // Read after the wait for the user, so what is sent is the state as it is now and not as
        // it was when the save was queued.
        const VerificationAreaLoaded* open = loaded();
        if (!open || !open->jars || !open->caseInfo || !user) {
            // Nothing to send: the caller hears it and the user sees it.
            loading.done();
            if (!event.forLoad)
                showFailure(kFailedToSave);
            complete(false);
            co_return;
        }
        const std::optional<CaseInfoModelVM> caseInfo = open->caseInfo;
        // A copy of exactly what goes out. It is compared with the jars in the state once the
        // reply is in.
        const QList<VerificationJarInformation> sent = *open->jars;
        // The reply is written only into this case as this load opened it.
        const BoundReply reply = bindReply([this] { return loadedCaseId(); });
        const OrderedJson body =
            VerificationAreaRepo::saveBody(*caseInfo, user->userId, event.from, sent, workStationId);
        const bool saved = co_await m_repo.saveVerificationDetails(body);
        // The save has ended but the bloc is gone: the waiting caller still hears the result, and
        // nothing else is touched.
        if (!reply.alive()) {
            complete(saved);
            co_return;
        }
        if (saved) {
            const bool finished =
                event.from.compare(SaveVerificationAreaEvent::kFinish, Qt::CaseInsensitive) == 0;
            // now is used without a null check of its own, so holds() has to go on implying that
            // the same case is loaded.
            if (const VerificationAreaLoaded* now = loaded(); finished && reply.holds()) {
                // The case is finished now: Finish goes, and a later save of it is no second finish
                // (a load that saved it first may still fail and leave it open). Recorded before
                // the waiting load resumes.
                CaseInfoModelVM info = *now->caseInfo;
                info.verificationStatus = true;
                emitState(now->copyWith({.caseInfo = info, .scrollJarList = false}));
            }
            complete(true);
            // The order matters: an automatic save shows its own message even if it finished the
            // case.
            if (event.isAutoSave)
                Utils::showQueuedSnackBar(kAutoSaved);
            else if (finished)
                Utils::showQueuedSnackBar(kVerificationCompletedFor + caseInfo->accessionNumber);
            else
                Utils::showQueuedSnackBar(kDataSaved);
            if (event.popAfterSave && event.context.mounted())
                Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
            // With a next scan the edited mark is left alone. A load that asked for this save goes
            // on by itself; otherwise the case screen is replaced by one for the next scan.
            // Without a next scan the mark is cleared only if the jars still equal those sent. If
            // jar B was verified while the save was out, the lists differ and the mark stays for
            // the next save.
            if (!event.nextScanData.isEmpty()) {
                if (!event.forLoad)
                    openCaseScreen(event.nextScanData, true);
            } else if (const VerificationAreaLoaded* now = loaded(); reply.holds() && now->jars == sent) {
                // Edits made while the save was out stay marked.
                emitState(now->copyWith({.isVerificationAreaEdited = false, .scrollJarList = false}));
            }
        } else {
            // Sets the mark even if the case had no edits. A failed save after a print would
            // otherwise leave print flags that nothing marks as unsaved.
            if (const VerificationAreaLoaded* now = loaded(); reply.holds())
                emitState(now->copyWith({.isVerificationAreaEdited = true, .scrollJarList = false}));
            if (event.context.mounted() && !event.forLoad)
                showFailure(kFailedToSave);
            complete(false);
        }
    } catch (...) {
        // Only the operation and the error are logged, not the body, which holds the case. The
        // state is not changed here, so an edited case stays marked.
        Console::line(u"Error saving the verification case: "_s, Console::describe(std::current_exception()));
        loading.done();
        if (!event.forLoad)
            showFailure(kFailedToSave);
        complete(false);
    }
}

QCoro::Task<bool> VerificationAreaBloc::saveEditedWork()
{
    // True means nothing is left unsaved, so a case without edits, or no case at all, answers at
    // once without sending anything.
    const VerificationAreaLoaded* open = loaded();
    if (!open || !open->isVerificationAreaEdited)
        co_return true;
    // Shared by the queued event and this coroutine, because save() completes it later, possibly
    // after other saves in the queue. The save goes out as kSave even if all jars are done, so it
    // does not finish the case.
    auto completer = std::make_shared<SaveCompleter>();
    add(SaveVerificationAreaEvent{EventContext::navigator(), true, SaveVerificationAreaEvent::kSave, false,
                                  QString(), completer, false});
    co_return co_await completer->wait();
}

#include "moc_VerificationAreaBloc.cpp"
