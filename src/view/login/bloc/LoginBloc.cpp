/*
 * Takes a sign-in from its event to the loaded state and keeps that state filled. A browser or
 * badge sign-in ends in one user, who is stored; the configuration event then emits the loaded
 * state and asks for the print lists, while comment templates are loaded on request. The handlers
 * suspend often, so they check after waiting whether their work still counts: a sign-in by its
 * attempt number, a load by its bound reply. Print lists and templates change only a state that is
 * already loaded, so the configuration has to come first.
 */
#include "view/login/bloc/LoginBloc.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/Utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>

namespace {

const QString kLoginTypeBrowser = QStringLiteral("login");
const QString kLoginTypeQr = QStringLiteral("qr");

const QString kErrorPrefix = QStringLiteral("Error in login: ");

const QString kStationsError = QStringLiteral("Error reading the station-selection configuration: ");

// The one "modules" → "row" field of the station-selection configuration; nothing when the text
// is not such a configuration.
std::optional<QList<DeviceAndModuleSettingField>> configuredStations(const QString& modulesConfig)
{
    // An exception from the readers ends here as a console line and nothing, so the configuration
    // handler can tell a damaged text from a readable one without a try block of its own.
    try {
        const QJsonObject modules =
            json::requireObject(json::parseObject(modulesConfig), QStringLiteral("modules"));
        return QList<DeviceAndModuleSettingField>{
            DeviceAndModuleSettingField::fromMap(json::requireObject(modules, QStringLiteral("row")))};
    } catch (const std::exception& e) {
        Console::line(kStationsError, QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// A print-list text as records; a text that does not read contributes nothing.
QList<PrintingServices> printingServicesOf(const QString& text, const QString& what)
{
    QList<PrintingServices> out;
    try {
        const QJsonValue value = json::parseValue(text.toUtf8());
        if (!value.isArray())
            throw JsonReadError(QStringLiteral("not a list"));
        for (const QJsonValue& item : value.toArray())
            out.append(PrintingServices::fromMap(json::toObject(item, what)));
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the %1: ").arg(what), QString::fromUtf8(e.what()));
        // One bad record also drops those read before it: of three items with the second
        // unreadable, none is kept.
        out.clear();
    }
    return out;
}

// An absent value, a failed read and a stored empty text all come out as "", so callers need only
// isEmpty(). T is deduced from the reader's task and must convert to QString.
template <class T> QCoro::Task<QString> textOrEmpty(QCoro::Task<std::optional<T>> read)
{
    try {
        const std::optional<QString> value = co_await std::move(read);
        co_return value.value_or(QString());
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the session store: "), QString::fromUtf8(e.what()));
    }
    co_return QString();
}

// Shows the loading overlay and closes it exactly once, however the sign-in goes on.
class LoaderGuard {
public:
    LoaderGuard() { Utils::showCommonLoadingIndicator(); }
    ~LoaderGuard() { close(); }
    void close()
    {
        // close() can run by hand and again from the destructor; the flag makes the second call do
        // nothing, so an indicator opened in between is left alone.
        if (m_open) {
            m_open = false;
            Utils::closeCommonLoadingIndicator();
        }
    }

private:
    bool m_open = true;
};

} // namespace

LoginBloc::LoginBloc(EmbeddingAreaRepo& embeddingAreaRepo, LoginRepo& loginRepo,
                     PrintConfigurationRepo& printRepo, QObject* parent)
    : Bloc(LoginInitialState{}, parent), m_embeddingAreaRepo(embeddingAreaRepo), m_loginRepo(loginRepo),
      m_printRepo(printRepo)
{
}

QString LoginBloc::messageForUserError(const QString& error)
{
    if (error.isEmpty())
        return {};
    // The whole text is compared with its case folded: "AccountLockedOut" and "accountlockedout"
    // both give kGM004.
    const QString e = error.toLower();
    if (e == QStringLiteral("passwordexpired"))
        return kGM003;
    if (e == QStringLiteral("accountlockedout"))
        return kGM004;
    if (e == QStringLiteral("usernotallowed"))
        return kGM005;
    if (e == QStringLiteral("inactive"))
        return kGM006;
    // A text not listed above still stops the sign-in, because an empty message would let the user
    // in.
    return kGM002;
}

QCoro::Task<> LoginBloc::on(OnLoginEvent event)
{
    co_await loginEvent(std::move(event));
}

// A workstation id or control scan that cannot be read stays empty instead of stopping the
// sign-in. Nothing here uses a member of the bloc, so the body can finish after the bloc is gone;
// the caller checks for that.
QCoro::Task<WorkstationIdentity> LoginBloc::workstationIdentity()
{
    WorkstationIdentity identity;
    identity.ipAddress = DeviceInformation::wifiIpAddress();
    try {
        identity.workstationId = SharedPref::instance().getWorkStationId().value_or(QString());
    } catch (const std::exception& e) {
        Console::line(kErrorPrefix, QString::fromUtf8(e.what()));
    }
    identity.controlScan = co_await textOrEmpty(SessionManager::instance().getControlScan());
    identity.device = DeviceInformation::current();
    co_return identity;
}

// Runs one sign-in in order: the workstation's identity, the user by browser or badge, the check
// of the user's error text, the storing, and last the configuration event. The event is held by
// value, so the login id, badge and account chooser outlive the waits.
QCoro::Task<> LoginBloc::loginEvent(OnLoginEvent event)
{
    // A reply can arrive after the state holder is gone (the composition torn down).
    const QPointer<LoginBloc> self(this);
    // Taking a number makes earlier attempts stale. If attempt 1 waits for the browser and a badge
    // starts attempt 2, attempt 1 finds 1 != 2 when it resumes and returns, leaving the state to
    // attempt 2.
    const quint64 attempt = ++m_attempt;
    // endSession() compares this with the store's epoch at that time to decide whether the sign-in
    // belongs to the next session.
    m_attemptEpoch = SessionManager::instance().sessionEpoch();
    // An earlier sign-in's configuration, print list or templates still out would route or fill
    // this one: they drop. This attempt binds its own once its user is known.
    beginLoad();
    if (m_userPending) {
        // That sign-in's session never starts: its user is not left stored, whatever this one
        // comes to.
        m_userPending = false;
        detach(SessionManager::instance().deleteUserDetail(),
               QStringLiteral("Error removing the user of an abandoned sign-in: "));
        detach(SessionManager::instance().deleteLoginType(),
               QStringLiteral("Error removing the login type of an abandoned sign-in: "));
    }
    if (event.qrCode)
        m_loginRepo.cancelDesktopLogin(); // the badge wins over a browser still open
    emitState(LoginLoadingState{});
    const WorkstationIdentity identity = co_await workstationIdentity();
    // self is tested first because isCurrent() reads a member, which must not happen once the
    // object is destroyed.
    if (!self || !isCurrent(attempt))
        co_return;

    std::optional<UserModel> user;
    QString loginType;
    if (!event.qrCode) {
        const BrowserSignInResult browser = co_await m_loginRepo.loginDesktop(event.loginId);
        // A superseded browser sign-in ends without a failed state, which could overwrite the
        // state of the sign-in that replaced it.
        if (!self || !isCurrent(attempt) || browser.failure == BrowserSignInFailure::superseded)
            co_return;
        if (!browser.userRecord) {
            emitState(LoginFailedState{browser.failure == BrowserSignInFailure::timedOut ? kBrowserTimedOut
                                                                                         : kBrowserFailed});
            co_return;
        }
        // A missing or wrongly typed "user" gives an empty object, so it ends in the empty e-mail
        // check below.
        const QJsonObject record = browser.userRecord->value(QStringLiteral("user")).toObject();
        const QString email = record.value(QStringLiteral("email")).toString().trimmed().toLower();
        if (email.isEmpty()) {
            Console::line(kErrorPrefix, QStringLiteral("the account service's record has no e-mail"));
            emitState(LoginFailedState{kGM002});
            co_return;
        }
        // The browser may be signed in as somebody else, so its account must match what was typed.
        // Both sides are trimmed and lowered: " ANN " typed and "ann" recorded are the same login.
        if (email != event.loginId.trimmed().toLower()) {
            emitState(LoginFailedState{kMultipleLogins});
            co_return;
        }

        // Early returns in this block close the overlay through the destructor; the failure path
        // and the normal path close it by hand before they go on.
        LoaderGuard loader;
        std::optional<AccountEntry> chosen;
        try {
            const QList<AccountEntry> accounts = co_await collectAccounts(record, identity, attempt);
            if (!self || !isCurrent(attempt))
                co_return;
            // One account is taken without asking and several go to the chooser. With none, chosen
            // stays empty and the sign-in ends as kGM002 further down.
            if (accounts.size() == 1) {
                chosen = accounts.first();
            } else if (accounts.size() > 1) {
                // Caught just below, so a missing chooser ends as kGM002 with this reason on the
                // console.
                if (!event.context)
                    throw std::logic_error("no account choice for several accounts");
                chosen = co_await event.context(accounts);
                if (!chosen || !self || !isCurrent(attempt))
                    co_return; // the screen went away or a newer sign-in took over
            }
        } catch (const std::exception& e) {
            Console::line(kErrorPrefix, QString::fromUtf8(e.what()));
            loader.close();
            emitState(LoginFailedState{kGM002});
            co_return;
        }
        if (chosen) {
            // Storing is not awaited: the sign-in goes on with the user it already holds.
            detach(SessionManager::instance().setApplicationId(chosen->applicationId),
                   QStringLiteral("Error storing the application id: "));
            user = chosen->user;
        }
        loader.close();
        loginType = kLoginTypeBrowser;
    } else {
        // A badge leads to its user in one lookup, without the e-mail comparison or the choice of
        // account.
        const QrSignInResult qr = co_await m_loginRepo.getUserInfoViaQr(*event.qrCode, identity);
        if (!self || !isCurrent(attempt))
            co_return;
        if (qr.unknownTenant) {
            emitState(LoginFailedState{kUnknownBadge});
            co_return;
        }
        user = qr.user;
        loginType = kLoginTypeQr;
    }

    // Both ways in meet here: an e-mail without any account, or a badge lookup that gave no user.
    if (!user) {
        emitState(LoginFailedState{kGM002});
        co_return;
    }
    // Checked before the user is stored, so a refused user's details and login type never reach
    // the session store.
    if (const QString message = messageForUserError(user->error); !message.isEmpty()) {
        emitState(LoginFailedState{message});
        co_return;
    }
    detach(SessionManager::instance().setUserDetails(*user), QStringLiteral("Error storing the user: "));
    detach(SessionManager::instance().setLoginType(loginType),
           QStringLiteral("Error storing the login type: "));
    // Stays set until the configuration is in. A sign-in that begins before then sees it and
    // removes the user and login type stored here.
    m_userPending = true;
    // No state is emitted here; the loading state lasts until the configuration handler emits the
    // loaded one.
    add(DeviceAndModuleSettingConfiguration{});
}

// Asks application by application, one wait after another, so the accounts keep the order of the
// registrations. An application can give several accounts, one for each user it returns.
QCoro::Task<QList<AccountEntry>> LoginBloc::collectAccounts(QJsonObject record, WorkstationIdentity identity,
                                                            quint64 attempt)
{
    const QPointer<LoginBloc> self(this);
    const QString email = record.value(QStringLiteral("email")).toString();
    const QJsonValue registrations = record.value(QStringLiteral("registrations"));
    // toArray() would turn a wrong type into an empty list without a word; the throw puts the
    // reason on the console, and loginEvent() answers with kGM002.
    if (!registrations.isArray())
        throw JsonReadError(QStringLiteral("the account service's record has no registrations"));
    QList<AccountEntry> accounts;
    for (const QJsonValue& registration : registrations.toArray()) {
        const QString applicationId = json::string(
            json::toObject(registration, QStringLiteral("registration")), QStringLiteral("applicationId"));
        // Only applications that already gave an account count as known. For registrations A, B, A
        // with a user in A the third is skipped; had A given none, it would be asked again.
        const bool known = std::any_of(accounts.cbegin(), accounts.cend(), [&](const AccountEntry& a) {
            return a.applicationId == applicationId;
        });
        if (known)
            continue;
        const auto users = co_await m_loginRepo.getUserInfoViaEmail(applicationId, email, identity);
        // loginEvent() repeats this check on return, so the empty list is not taken for a user
        // without accounts.
        if (!self || !isCurrent(attempt))
            co_return {};
        if (!users)
            continue;
        // Entries with user id -1 are left out before the accounts are counted: two users, one of
        // them -1, leave a single account and no choice to make.
        for (const UserModel& user : *users)
            if (user.userId != -1)
                accounts.append({applicationId, user});
    }
    co_return accounts;
}

// Uses the cached texts only when both are present and the stations can be read; otherwise both
// are fetched, so the pair shown comes from one source. Then the loaded state goes out.
QCoro::Task<> LoginBloc::on(DeviceAndModuleSettingConfiguration)
{
    // Loaded for this session only: after a sign-out the reply is neither cached nor shown.
    const BoundReply reply = bindReply();
    SessionManager& session = SessionManager::instance();
    QString device = co_await textOrEmpty(session.getDeviceSettingConfig());
    QString modules = co_await textOrEmpty(session.getModulesJsonConfig());
    // One check serves both waits, since nothing between them changes the state or the store.
    if (!reply.holds())
        co_return;
    std::optional<QList<DeviceAndModuleSettingField>> stations;
    if (!device.isEmpty() && !modules.isEmpty()) {
        stations = configuredStations(modules);
        if (!stations) {
            // A damaged cached text would hide every station until sign-out: it goes, and the
            // back end is asked once more.
            Console::line(kStationsError, QStringLiteral("the cached text is damaged; fetching it again"));
            detach(session.deleteModulesJsonConfig(),
                   QStringLiteral("Error removing the damaged station-selection configuration: "));
        }
    }
    if (!stations) {
        const DeviceAndModuleConfig fetched = co_await m_loginRepo.getDeviceAndModuleSettingsConfig();
        if (!reply.holds())
            co_return;
        device = fetched.deviceSettingConfig;
        modules = fetched.modulesConfig;
        // An empty answer is not written, so it cannot replace a device text cached earlier.
        if (!device.isEmpty())
            detach(session.setDeviceSettingConfig(device),
                   QStringLiteral("Error caching the device settings: "));
        if (!modules.isEmpty()) {
            stations = configuredStations(modules);
            // A fetched text that does not read either is not kept: no station is offered.
            if (stations)
                detach(session.setModuleSettingsConfig(modules),
                       QStringLiteral("Error caching the stations: "));
        }
    }
    m_userPending = false; // the session starts
    // A reload keeps the templates and print services already in the loaded state; a first load
    // starts with them empty.
    if (const auto* loaded = std::get_if<LoginLoadedState>(&state())) {
        LoginLoadedState next = *loaded;
        next.deviceSettingJsonConfig = device;
        next.modulesJsonConfig = modules;
        // Without readable stations the list is empty and the sign-in still completes.
        next.numOfModulesConfigured = stations.value_or(QList<DeviceAndModuleSettingField>());
        emitState(next);
    } else {
        emitState(LoginLoadedState{
            device, modules, stations.value_or(QList<DeviceAndModuleSettingField>()), {}, {}, {}});
    }
    // Comes after the loaded state, because the print handler's result is dropped in any other
    // state.
    add(GetPrintingServicesEvent{});
}

QCoro::Task<> LoginBloc::on(GetPrintingServicesEvent)
{
    // The directory may answer minutes later: a session that ended meanwhile gets nothing.
    const BoundReply reply = bindReply();
    // Both lists are asked for at once.
    QCoro::Task<QString> agentsTask = m_printRepo.fetchQXAgents();
    // A QCoro task starts running when it is called, so this request is already under way while
    // the first is awaited.
    QCoro::Task<QString> servicesTask = m_printRepo.getQXPrintConfigurations();
    const QString agents = co_await std::move(agentsTask);
    const QString services = co_await std::move(servicesTask);
    if (!reply.holds())
        co_return;
    // Each text is read on its own, so an unreadable one does not cost the other's records.
    QList<PrintingServices> list;
    if (!agents.isEmpty())
        list += printingServicesOf(agents, QStringLiteral("print agents"));
    // "null" parses but is no list; skipping it avoids logging a read error for it.
    if (!services.isEmpty() && services != QStringLiteral("null"))
        list += printingServicesOf(services, QStringLiteral("print services"));
    replaceLoaded([&list](LoginLoadedState& s) { s.printingServices = list; });
}

QCoro::Task<> LoginBloc::on(PreviousStateValidationCmtsEvent event)
{
    // The three values belong together: the cache key's suffix, the comment type asked of the back
    // end and the state field to fill. A mismatch would show one dialog the other's templates.
    co_await loadTemplates(event.labOrgId, {QStringLiteral("_OverrideValidationCommentsKey"),
                                            QStringLiteral("OverrideValidation Comments"),
                                            &LoginLoadedState::previousStateValidationCmts});
}

QCoro::Task<> LoginBloc::on(RedoEmbeddingCmtsEvent event)
{
    co_await loadTemplates(event.labOrgId,
                           {QStringLiteral("_RedoEmbeddingCmtsKey"), QStringLiteral("ReEmbedding Comments"),
                            &LoginLoadedState::redoEmbeddingCmts});
}

QCoro::Task<> LoginBloc::loadTemplates(QString labOrgId, TemplateKind kind)
{
    const BoundReply reply = bindReply();
    // Loads are numbered for each kind, so the two kinds do not cancel each other. If organisation
    // A's load is followed by B's of the same kind, A's late list is no longer the newest and is
    // not shown, though it is still cached under A's key.
    const quint64 load = m_templateLoads[kind.cacheSuffix].next();
    // The organisation is part of the key: for "7" and the redo kind it is
    // "7_RedoEmbeddingCmtsKey".
    const QString key = labOrgId + kind.cacheSuffix;
    const QString cached =
        co_await textOrEmpty(SessionManager::instance().getOrganizationAttributesData(key));
    if (!reply.holds())
        co_return;
    std::optional<QList<OrganizationCommentsModel>> templates;
    if (!cached.isEmpty()) {
        // A cached text that does not decode leaves templates unset, so the back end is asked and
        // a non-empty answer overwrites the damaged entry.
        try {
            templates = OrganizationCommentsModel::decodeList(cached.toUtf8());
        } catch (const std::exception& e) {
            Console::line(QStringLiteral("Error reading cached comment templates: "),
                          QString::fromUtf8(e.what()));
        }
    }
    if (!templates) {
        templates =
            co_await m_embeddingAreaRepo.getOrganizationComments(QStringLiteral("All"), labOrgId, kind.type);
        if (!reply.holds())
            co_return;
        // An empty list is not cached, so the next opening asks again.
        if (!templates->isEmpty())
            detach(SessionManager::instance().setOrganizationAttributesData(
                       key, QString::fromUtf8(OrganizationCommentsModel::encodeList(*templates))),
                   QStringLiteral("Error caching comment templates: "));
    }
    // A dialog opened since for another organisation shows its own organisation's templates.
    if (load != m_templateLoads.value(kind.cacheSuffix).value())
        co_return;
    // The pointer to member picks the list to fill, which lets one body serve both kinds.
    replaceLoaded([&](LoginLoadedState& s) { s.*(kind.field) = *templates; });
}

QCoro::Task<> LoginBloc::on(RecordAuditEvent event)
{
    // A failure answered after sign-out is not reported to whoever signs in next.
    const BoundReply reply = bindReply();
    const bool recorded = co_await m_loginRepo.recordAuditForPreviousStateValidation(
        event.actionDetails, event.actionPerformed, event.caseId, event.caseStatus, event.materialId,
        event.materialType, event.previousState, event.reason);
    if (recorded)
        co_return;
    Console::line(QStringLiteral("Error recording the previous-state override: "),
                  QStringLiteral("the back end did not confirm the audit"));
    // The console line above is written whether or not the session is still on; only the message
    // on screen depends on it.
    if (reply.holds())
        Utils::showSnackBar(kAuditFailed);
}

void LoginBloc::endSession()
{
    // Before the first sign-in m_attemptEpoch is just its initial 0, so m_attempt is tested too. A
    // sign-in begun at epoch 5 goes on if the store is still at 5, and is reset if the store has
    // moved to 6.
    if (m_attempt > 0 && m_attemptEpoch == SessionManager::instance().sessionEpoch())
        return;
    m_userPending = false; // the clearing took it
    resetToInitial();
}

// Outside the loaded state the change is dropped, so a late list cannot turn a loading or failed
// state into a loaded one.
void LoginBloc::replaceLoaded(const std::function<void(LoginLoadedState&)>& change)
{
    const auto* loaded = std::get_if<LoginLoadedState>(&state());
    if (!loaded)
        return;
    // loaded points into the current state, so the change is made on a copy and goes out through
    // emitState().
    LoginLoadedState next = *loaded;
    change(next);
    emitState(next);
}
