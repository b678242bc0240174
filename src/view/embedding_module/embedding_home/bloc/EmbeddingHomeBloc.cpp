/*
 * Turns the home's events into states and leads a scanned label to one outcome. The user load
 * creates the loaded state, which the day's list, the current cassette and the app bar refresh
 * then edit through replaceLoaded; a list request that comes first waits for that load. A scan
 * looks up the cassettes, then the configuration and the override permission, and ends at the
 * picker, the embedding screen, the redo question, the override question or a refusal. Sign-out
 * advances a session counter, which the user and list loads compare after waiting so that late
 * replies change nothing.
 */
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"

#include "app/services/SessionHooks.h"
#include "app/services/StationHelpers.h"
#include "data/SessionManager.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"

#include <QPointer>

namespace {

// The whole text has to be a number: "120" gives 120, while "12a", an empty text or a value beyond
// 64 bits gives 0.
qint64 materialNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

QString EmbeddingHomeBloc::notEnabledMessage(const QString& caseTypeDisplayName)
{
    return QStringLiteral(
               "Embedding module is not enabled for \"%1\". Please contact Meridane support for more "
               "information.")
        .arg(caseTypeDisplayName);
}

EmbeddingHomeBloc::EmbeddingHomeBloc(EmbeddingHomeRepo& repo, LoginRepo& loginRepo,
                                     MasterDataRepo& masterDataRepo, QObject* parent)
    : Bloc(EmbeddingHomeInitial{}, parent), m_repo(repo), m_loginRepo(loginRepo),
      m_masterDataRepo(masterDataRepo)
{
}

// Edits a copy of the loaded state and emits it as a whole; in any other state the change is
// dropped without running. The callback runs before this returns, which is why callers may capture
// their locals by reference.
void EmbeddingHomeBloc::replaceLoaded(const std::function<void(EmbeddingHomeLoadedState&)>& change)
{
    const auto* current = loaded();
    if (!current)
        return;
    EmbeddingHomeLoadedState next = *current;
    change(next);
    emitState(next);
}

QCoro::Task<> EmbeddingHomeBloc::on(EmbeddingLoadHomeEvent)
{
    const QPointer<EmbeddingHomeBloc> self(this); // the reply can outlive the state holder
    // Each load has its own result object, shared with the coroutines that wait for it, so it
    // outlives both this coroutine and the bloc if a waiter still holds it.
    auto done = std::make_shared<OneShotResult>();
    m_homeLoad = done;
    const quint64 session = m_session;
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        // With the bloc gone no member may be touched any more, but the waiters still have to be
        // released; they check their own pointer when they resume.
        if (!self) {
            done->complete(false);
            co_return;
        }
        if (session != m_session)
            co_return;
        if (!user) {
            emitState(EmbeddingHomeFailedState{kNoUser});
        } else if (loaded()) {
            replaceLoaded([&](EmbeddingHomeLoadedState& s) { s.userModel = *user; });
        } else {
            EmbeddingHomeLoadedState fresh;
            fresh.userModel = *user;
            emitState(fresh);
        }
    } catch (...) {
        Console::line(QStringLiteral("Error getting user details in embedding home: "),
                      Console::describe(std::current_exception()));
        if (session == m_session)
            emitState(EmbeddingHomeFailedState{kUserFailed});
    }
    // A list load waiting for the first loaded state hears that this load is over.
    if (m_homeLoad == done)
        m_homeLoad.reset();
    // Completed after the slot is cleared, so a resumed waiter finds the loaded state, a newer
    // load or nothing to wait for, and does not loop on this finished one. A failed load completes
    // the same way; the waiter then sees no loaded state and gives up.
    done->complete(true);
}

QCoro::Task<> EmbeddingHomeBloc::on(EmbeddingGetCassetteByUserIdEvent)
{
    const QPointer<EmbeddingHomeBloc> self(this);
    const quint64 session = m_session;
    // On a fresh home the user load that creates the loaded state may still run: wait for it
    // without holding back any other event.
    while (!loaded() && m_homeLoad && session == m_session) {
        // The local copy keeps the result alive during the wait even when the load resets
        // m_homeLoad or a newer load replaces it. The loop then checks again, so a replacement
        // load is waited for as well.
        const std::shared_ptr<OneShotResult> pending = m_homeLoad;
        co_await pending->wait();
        if (!self)
            co_return;
    }
    if (!loaded() || session != m_session)
        co_return;
    // The generation has to advance before the reply is bound to it: with two requests under way,
    // the second advance is what makes the first one's reply stale.
    m_dayLists.next();
    const BoundReply dayList(this, m_dayLists);
    QList<CassetteDetailsModel> list = co_await m_repo.getCassetteDetailsByUserId();
    if (!dayList.holds() || session != m_session)
        co_return;
    replaceLoaded([&](EmbeddingHomeLoadedState& s) { s.cassettesForTheDay = std::move(list); });
}

void EmbeddingHomeBloc::on(embedding::CurrentCassetteEvent event)
{
    // All three fields change together, so opening a cassette without redo also wipes the reason
    // left by an earlier one.
    replaceLoaded([&](EmbeddingHomeLoadedState& s) {
        s.currentCassette = event.cassette;
        s.redoEmbedding = event.redoEmbedding;
        s.redoEmbeddingReason = event.redoEmbeddingReason;
    });
}

void EmbeddingHomeBloc::on(stationhome::AppbarRefreshEvent event)
{
    replaceLoaded([&](EmbeddingHomeLoadedState& s) { s.userModel = event.userModel; });
}

QCoro::Task<> EmbeddingHomeBloc::on(stationhome::OnLogOutEvent event)
{
    co_await logOut(event.sessionExpired);
}

QCoro::Task<> EmbeddingHomeBloc::logOut(bool sessionExpired)
{
    // Advanced before the first wait, so a user or list reply that arrives while the sign-out is
    // still running already counts as outdated.
    ++m_session;
    // The workstation forgets the user before the browser session ends, so a browser that never
    // answers cannot leave a session stored.
    co_await Utils::signOut();
    emitState(EmbeddingLogoutLoadedState{sessionExpired});
}

QCoro::Task<std::optional<AccountCaseTypeConfig>>
EmbeddingHomeBloc::embeddingConfiguration(CassetteDetailsModel cassette)
{
    try {
        co_return co_await m_loginRepo.getCaseTypeConfig(kStationName, cassette.caseType,
                                                         cassette.labAccountId);
    } catch (...) {
        // A failed request is logged and falls through to the empty result, so the scan answers it
        // with the same "not enabled" notice as a case type without a configuration.
        Console::line(QStringLiteral("Error getting the embedding configuration: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

void EmbeddingHomeBloc::openCassette(const CassetteDetailsModel& cassette,
                                     const AccountCaseTypeConfig& configuration, bool redoEmbedding,
                                     const QString& redoEmbeddingReason)
{
    add(embedding::CurrentCassetteEvent{cassette, redoEmbedding, redoEmbeddingReason});
    // The redo choice travels twice, in the state through the event above and in the route
    // arguments here; both must carry the same values. The configuration crosses as JSON.
    Utils::navigatorKey().navigate({Routes::embedding,
                                    RouteRequest::Mode::push,
                                    {{Routes::accountCaseTypeConfigArg, configuration.toJson()},
                                     {Routes::showCompletedMessageArg, true},
                                     {Routes::redoEmbeddingArg, redoEmbedding},
                                     {Routes::redoEmbeddingReasonArg, redoEmbeddingReason}}});
}

QCoro::Task<> EmbeddingHomeBloc::askRedo(CassetteDetailsModel cassette, AccountCaseTypeConfig configuration)
{
    PopupRequest question;
    question.message = kRedoQuestion;
    question.popupType = CommonPopupType::confirm;
    question.showCloseIcon = true;
    question.width = 500;
    question.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes")},
                        PopupButton{QStringLiteral("No"), QStringLiteral("no")}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(question);
    // An answer that is neither "no" nor "yes", such as closing the question by its icon, opens
    // nothing. After "yes", closing the reason dialog also leaves the cassette unopened.
    if (answer.is(QStringLiteral("no"))) {
        openCassette(cassette, configuration);
    } else if (answer.is(QStringLiteral("yes"))) {
        const std::optional<std::pair<bool, QString>> redo =
            co_await EmbeddingDialogs::current().redoEmbeddingReason(QString::number(cassette.labOrgId));
        if (redo)
            openCassette(cassette, configuration, redo->first, redo->second);
    }
}

void EmbeddingHomeBloc::showNotEnabled(const CassetteDetailsModel& cassette)
{
    PopupRequest dialog;
    dialog.message = notEnabledMessage(cassette.caseTypeDisplayName);
    dialog.popupType = CommonPopupType::error;
    dialog.showCloseIcon = true;
    dialog.width = 500;
    // The lambda captures nothing and takes the request as a parameter: parameters are copied into
    // the coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    detach([](PopupRequest dialog) -> QCoro::Task<> { co_await Utils::navigatorKey().showPopup(dialog); }(
                                       dialog),
           QStringLiteral("Error showing the embedding notice: "));
}

void EmbeddingHomeBloc::overridePreviousStage(const CassetteDetailsModel& cassette,
                                              const AccountCaseTypeConfig& configuration)
{
    Utils::showPreviousStateValidation([this, cassette,
                                        configuration](std::shared_ptr<PopupHandle> question) {
        // The cassette, the configuration and the question's handle go in as parameters for the
        // same reason: they have to last until the reason dialog has answered.
        detach(
            [](EmbeddingHomeBloc* self, CassetteDetailsModel cassette, AccountCaseTypeConfig configuration,
               std::shared_ptr<PopupHandle> question) -> QCoro::Task<> {
                co_await Utils::nextTurn();
                OverrideReasonRequest request;
                request.labOrgId = QString::number(cassette.labOrgId);
                request.caseId = cassette.caseId;
                request.caseStatus = cassette.caseStatus;
                request.materialId = materialNumber(cassette.materialId);
                request.station = ModuleName::embedding;
                request.displayName = cassette.cassetteDisplayName;
                request.recordsAudit = true;
                request.closesOnlyItself = false;
                const auto [overridden, reason] =
                    co_await EmbeddingDialogs::current().overrideReason(request);
                // Closing the reason dialog closes the question beneath it too.
                question->close();
                if (overridden)
                    self->openCassette(cassette, configuration);
            }(this, cassette, configuration, question),
            QStringLiteral("Error in the previous-state override: "));
    });
}

QCoro::Task<> EmbeddingHomeBloc::on(EmbeddingGetCassetteDetailsEvent event)
{
    // Without a loaded user the scan is dropped before the loading overlay appears, so there is
    // nothing to close on this path.
    if (!loaded())
        co_return;
    ScreenInterface& screen = Utils::navigatorKey();
    screen.showLoader();
    std::optional<QList<CassetteDetailsModel>> found;
    try {
        found = co_await m_repo.getCassetteDetails(event.scanData);
    } catch (...) {
        // A look-up that broke is answered as one that found nothing: the overlay closes and the
        // home takes the next scan.
        Console::line(QStringLiteral("Error scanning the cassette: "),
                      Console::describe(std::current_exception()));
    }
    // Dialogs, deferred messages and screens open on the next turn, so that closing the loading
    // overlay never closes them instead.
    if (!found || found->isEmpty()) {
        Utils::loadAudio(Sounds::failedAir);
        screen.closeLoader();
        co_await Utils::nextTurn();
        Utils::showSnackBar(kInvalidMaterial);
        co_return;
    }
    // The first cassette found stands for the whole result: its case type, account and
    // organization choose the configuration and the permission, and its case status is the one
    // checked, even when several were found.
    const CassetteDetailsModel first = found->first();

    // Both look-ups run at once; the scan goes on when both have answered.
    QCoro::Task<std::optional<AccountCaseTypeConfig>> configTask = embeddingConfiguration(first);
    // A failed permission request counts as "not allowed", so an error leads to the refusal rather
    // than to an override.
    QCoro::Task<bool> overrideTask = [](MasterDataRepo& repo, qint64 orgId) -> QCoro::Task<bool> {
        try {
            co_return co_await repo.getPreviousStateValidationFlag(orgId, ModuleName::embedding);
        } catch (...) {
            Console::line(QStringLiteral("Error reading the override permission: "),
                          Console::describe(std::current_exception()));
        }
        co_return false;
    }(m_masterDataRepo, first.labOrgId);
    // QCoro tasks start when they are called, so both requests are already under way and awaiting
    // them in turn takes about as long as the slower one.
    const std::optional<AccountCaseTypeConfig> configuration = co_await std::move(configTask);
    const bool overrideAllowed = co_await std::move(overrideTask);

    if (!configuration) {
        Utils::loadAudio(Sounds::failedAir);
        screen.closeLoader();
        co_await Utils::nextTurn();
        showNotEnabled(first);
        co_return;
    }
    if (!Utils::isValidStatus(first.caseStatus)) {
        screen.closeLoader();
        co_await Utils::nextTurn();
        Utils::loadAudio(Sounds::failedAir);
        Utils::showSnackBar(kNotProcessing);
        co_return;
    }

    // The number of cassettes is tested first: three found go to the picker even if the first has
    // not passed its previous stage. A single validated one opens, or asks about redo when its
    // embedding is done; a single one not validated is overridden or refused, depending on the
    // permission.
    enum class Road { picker, open, redo, refused, override } road;
    if (found->size() >= 2)
        road = Road::picker;
    else if (first.isPreviousStateValidated)
        road = first.embeddingStatus ? Road::redo : Road::open;
    else
        road = overrideAllowed ? Road::override : Road::refused;

    if (road == Road::refused) {
        Utils::loadAudio(Sounds::errorAlert);
        Utils::showSnackBar(kCompletePreviousStage);
    }
    // The configuration and the permission are in the state before any deferred step runs.
    replaceLoaded([&](EmbeddingHomeLoadedState& s) {
        s.accountCaseTypeConfiguration = configuration;
        s.overridePreviousStateValidation = overrideAllowed;
    });
    screen.closeLoader();
    if (road == Road::refused)
        co_return;

    co_await Utils::nextTurn();
    switch (road) {
    case Road::picker:
        EmbeddingDialogs::current().openCassettePicker(
            CassettePickerRequest{*found, kPickerTitle, *configuration, false, false, QString()});
        break;
    case Road::open:
        openCassette(first, *configuration);
        break;
    case Road::redo:
        // Awaited, so this handler ends once the redo question is settled; the picker and override
        // roads return as soon as their dialog is requested.
        co_await askRedo(first, *configuration);
        break;
    case Road::override:
        Utils::loadAudio(Sounds::errorAlert);
        overridePreviousStage(first, *configuration);
        break;
    // Already returned above; the case is listed so that the switch covers each value of Road.
    case Road::refused:
        break;
    }
}

#include "moc_EmbeddingHomeBloc.cpp"
