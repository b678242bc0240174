/*
 * Turns a scanned label into one state the home screen can act on, and signs the station out. A
 * scan clears the last answer, fetches the jars, then looks up the configuration and the override
 * flag for the first jar, and emits one loaded state that outcomeOf maps to the screen's next
 * step. A scan has no effect before a loaded state exists, so LoadHomeEvent must have succeeded
 * first. Two counters, raised by a scan and by a sign-out, let a coroutine that resumes late see
 * that its answer is stale.
 */
#include "view/grossing_module/home/bloc/HomeBloc.h"

#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/Console.h"
#include "utils/Utils.h"

#include <QPointer>

QString HomeBloc::notEnabledMessage(const QString& caseTypeDisplayName)
{
    return QStringLiteral("Grossing module is not enabled for \"%1\". Please contact Meridane support for "
                          "more information.")
        .arg(caseTypeDisplayName);
}

const QStringList& HomeBloc::allowedStatuses()
{
    static const QStringList statuses{
        QStringLiteral("grossing"),
        QStringLiteral("processing"),
        QStringLiteral("assignment - pending tests"),
        QStringLiteral("assignment"),
        QStringLiteral("diagnosis - pending tests"),
        QStringLiteral("diagnosis"),
        QStringLiteral("pending tests"),
        QStringLiteral("correction - pending tests"),
        QStringLiteral("correction - pending sign-out"),
        QStringLiteral("addendum - pending tests"),
        QStringLiteral("addendum - pending sign-out"),
        QStringLiteral("amendment - pending tests"),
        QStringLiteral("amendment - pending sign-out"),
        QStringLiteral("screening"),
        QStringLiteral("screening - pending tests"),
        QStringLiteral("screening review"),
        QStringLiteral("screening review - pending tests"),
    };
    return statuses;
}

// The two failure flags must be tested before the jars: a failed scan leaves jars unset and would
// read as none, while an unconfigured case type carries its jars and would go on to open or
// picker.
HomeBloc::Outcome HomeBloc::outcomeOf(const HomeLoadedState& s)
{
    if (s.jarScanFailed)
        return Outcome::invalidMaterial;
    if (s.caseTypeNotConfigured)
        return Outcome::notEnabled;
    if (!s.jars)
        return Outcome::none;
    if (s.jars->isEmpty())
        return Outcome::noRecords;
    const JarDetailsModel& first = s.jars->first();
    // The list is in lower case, so the status is lowered first: "Screening Review" matches
    // "screening review". Only the first jar's status is looked at.
    if (!allowedStatuses().contains(first.caseStatus.toLower()))
        return Outcome::notInGrossingStage;
    // With two or more jars the previous-stage rule is not applied here: three jars give picker
    // even when the first is not validated.
    if (s.jars->size() >= 2)
        return Outcome::picker;
    if (first.isPreviousStateValidated)
        return Outcome::open;
    // An unset override flag counts as false and refuses the jar.
    return s.overridePreviousStateValidation.value_or(false) ? Outcome::override : Outcome::refused;
}

QString HomeBloc::shortened(const QString& text)
{
    // 38 characters stay whole; 39 become 34 plus three dots, 37 in all.
    return text.size() > 38 ? text.left(34) + QStringLiteral("...") : text;
}

HomeBloc::HomeBloc(LoginRepo& login, MasterDataRepo& masterData, QObject* parent)
    : Bloc(HomeInitial{}, parent), m_login(login), m_masterData(masterData)
{
}

QCoro::Task<> HomeBloc::on(grossing::LoadHomeEvent)
{
    // The bloc can be destroyed while the coroutine waits, so after each wait this pointer is
    // tested before any member is touched.
    const QPointer<HomeBloc> self(this);
    const quint64 session = m_session;
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self || session != m_session)
        co_return;
    if (!user) {
        emitState(HomeFailedState{});
        co_return;
    }
    HomeLoadedState fresh;
    fresh.userModel = *user;
    fresh.overridePreviousStateValidation = false;
    emitState(fresh);
}

void HomeBloc::on(stationhome::AppbarRefreshEvent event)
{
    if (const HomeLoadedState* s = loaded()) {
        // Clearing keeps a mere change of user from carrying the last scan's jars along, which
        // would map to the same outcome again.
        HomeLoadedState next = s->cleared();
        next.userModel = event.userModel;
        emitState(next);
    }
}

QCoro::Task<> HomeBloc::on(grossing::GetJarDetailsEvent event)
{
    if (!loaded())
        co_return;
    const QPointer<HomeBloc> self(this);
    // A second scan raises m_scan to 2 while the first still holds 1, so the first one's answer
    // fails the comparison below.
    const quint64 scan = ++m_scan;
    const quint64 session = m_session;
    // The clearing copy makes the answer below a new state even when it equals the last one.
    emitState(loaded()->cleared());
    ScreenInterface& screen = Utils::navigatorKey();
    screen.showLoader();

    std::optional<QList<JarDetailsModel>> jars;
    try {
        jars = co_await m_login.getJarDetails(event.scanData);
    } catch (...) {
        Console::line(QStringLiteral("HomeBloc: Error reading the jars: "),
                      Console::describe(std::current_exception()));
        // No value means the scan failed; an empty list means it worked but found no jars. The two
        // lead to different messages.
        jars.reset();
    }
    if (!self)
        co_return;
    std::optional<AccountCaseTypeConfig> configuration;
    bool overrideAllowed = false;
    if (jars && !jars->isEmpty()) {
        const JarDetailsModel first = jars->first();
        // Both look-ups run at once; the answer waits for both.
        auto configTask = [](LoginRepo& login,
                             JarDetailsModel jar) -> QCoro::Task<std::optional<AccountCaseTypeConfig>> {
            // The repository and the jar are parameters, not captures: the coroutine frame keeps
            // its parameters, but the temporary closure is gone after this statement. Catching
            // here turns a failed look-up into "not configured".
            try {
                co_return co_await login.getCaseTypeConfig(kStationName, jar.caseType, jar.labAccountId);
            } catch (...) {
                Console::line(QStringLiteral("HomeBloc: Error reading the grossing configuration: "),
                              Console::describe(std::current_exception()));
            }
            co_return std::nullopt;
        }(m_login, first);
        auto overrideTask = m_masterData.getPreviousStateValidationFlag(first.labOrgId, ModuleName::grossing);
        configuration = co_await std::move(configTask);
        overrideAllowed = co_await std::move(overrideTask);
        if (!self)
            co_return;
    }
    if (scan != m_scan || session != m_session || !loaded()) {
        screen.closeLoader();
        co_return;
    }
    // Built from the state as it is now, not as it was before the waits, so a user refreshed
    // during the scan is kept.
    HomeLoadedState next = loaded()->cleared();
    if (!jars) {
        next.jarScanFailed = true;
    } else if (jars->isEmpty()) {
        next.jars = QList<JarDetailsModel>();
    } else if (!configuration) {
        next.caseTypeNotConfigured = true;
        next.jars = *jars;
    } else {
        next.jars = *jars;
        next.accountCaseTypeConfiguration = configuration;
        next.overridePreviousStateValidation = overrideAllowed;
    }
    emitState(next);
    screen.closeLoader();
}

QCoro::Task<> HomeBloc::on(stationhome::OnLogOutEvent event)
{
    co_await logOut(event.sessionExpired, event.isAppExit);
}

QCoro::Task<> HomeBloc::logOut(bool sessionExpired, bool isAppExit)
{
    const QPointer<HomeBloc> self(this);
    // Raised before the wait, so a load or scan still under way drops its answer instead of
    // replacing the logged-out state.
    ++m_session;
    // The common sign-out: the local session goes first, the browser's is bounded.
    co_await Utils::signOut();
    if (!self || isAppExit)
        co_return;
    emitState(LogoutLoadedState{sessionExpired});
    emit signedOut(sessionExpired);
}

#include "moc_HomeBloc.cpp"
