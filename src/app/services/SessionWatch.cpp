#include "app/services/SessionWatch.h"

#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"
#include "data/services/RequestsUnderWay.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/BoundedWait.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

namespace {
const QString kTickError = QStringLiteral("Error in session watch: ");
const QString kSaveError = QStringLiteral("Error saving data before sign-out: ");
const QString kSignOutError = QStringLiteral("Error signing out: ");

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// Requests still out when the user chose to exit (a dictation or file on its way up, a print)
// end before the process does, within `limitMs`: ending it would cut them off.
QCoro::Task<> requestsEnded(int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (Network::requestsUnderWay() > 0 && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
}
} // namespace

SessionWatch& SessionWatch::instance()
{
    static QPointer<SessionWatch> watch;
    if (!watch)
        watch = new SessionWatch(QCoreApplication::instance());
    return *watch;
}

SessionWatch::SessionWatch(QObject* parent) : QObject(parent)
{
}

void SessionWatch::setTimeOutSource(TimeOutSource source)
{
    m_timeOutSource = std::move(source);
}

void SessionWatch::setExitFunction(std::function<void(int)> exit)
{
    m_exit = std::move(exit);
}

void SessionWatch::reset()
{
    stopCountdownTimer();
    if (m_countdown) {
        m_countdown->requestClose();
        m_countdown->deleteLater();
    }
    m_countdown = nullptr;
    m_watchTimer = nullptr;
    m_staySignedIn = false;
    m_endingSession = false;
    m_askingExit = false;
    m_countdownIntervalMs = 1000;
    m_sessionEndLimitMs = kSessionEndLimitMs;
}

QCoro::Task<std::optional<qint64>> SessionWatch::sessionTimeOut()
{
    if (m_timeOutSource)
        co_return co_await m_timeOutSource();
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!user)
        co_return std::nullopt;
    co_return user->sessionTimeOut;
}

QCoro::Task<> SessionWatch::manageUserSession(QPointer<QTimer> watchTimer)
{
    // Grossing dictation is not idleness, however long it lasts.
    if (SessionHooks::recordingOverlayShown() || m_endingSession)
        co_return;
    if (!co_await sessionTimeOut())
        co_return;
    if (isCountdownShown())
        co_return;
    // Idle time on the monotonic clock, in whole minutes.
    const qint64 idleMinutes = Utils::msSinceLastActivity() / 60'000;
    const std::optional<qint64> timeOut = co_await sessionTimeOut();
    if (!timeOut)
        co_return;
    const qint64 limit = std::max(*timeOut, kMinimumTimeOutMinutes);
    if (idleMinutes < limit)
        co_return;
    // Another tick may have opened it while this one read the user.
    if (isCountdownShown() || m_endingSession)
        co_return;
    openCountdown(watchTimer);
}

void SessionWatch::openCountdown(QPointer<QTimer> watchTimer)
{
    m_staySignedIn = false;
    if (m_countdown)
        m_countdown->deleteLater();
    auto* countdown = new SessionCountdown(this);
    countdown->setCounter(SessionCountdown::kStartSeconds);
    auto* timer = new QTimer(countdown);
    timer->setInterval(m_countdownIntervalMs);
    connect(timer, &QTimer::timeout, this, &SessionWatch::countdownTick);
    // Choices count only while this opening is the current one and still on screen.
    connect(countdown, &SessionCountdown::stayPressed, this, [this, countdown] {
        if (countdown == m_countdown && countdown->isShown())
            staySignedIn();
    });
    connect(countdown, &SessionCountdown::signOutPressed, this, [this, countdown] {
        if (countdown == m_countdown && countdown->isShown())
            detach(sessionExpiredLogOut(false), kSignOutError);
    });
    m_countdown = countdown;
    m_countdownTimer = timer;
    m_watchTimer = watchTimer; // keeps ticking; its ticks stop at the shown countdown
    Utils::navigatorKey().showSessionCountdown(*countdown);
    timer->start();
}

void SessionWatch::countdownTick()
{
    if (!isCountdownShown()) {
        stopCountdownTimer();
        return;
    }
    if (m_countdown->counter() > 0) {
        m_countdown->setCounter(m_countdown->counter() - 1);
        return;
    }
    if (m_staySignedIn) {
        stopCountdownTimer();
        return;
    }
    detach(sessionExpiredLogOut(true), kSignOutError);
}

void SessionWatch::staySignedIn()
{
    m_staySignedIn = true;
    stopCountdownTimer();
    Utils::updateLastUpdatedTime(true);
    if (m_countdown)
        m_countdown->requestClose();
}

void SessionWatch::stopCountdownTimer()
{
    if (m_countdownTimer)
        m_countdownTimer->stop();
}

QCoro::Task<> SessionWatch::sessionExpiredLogOut(bool expired)
{
    if (m_staySignedIn) {
        m_staySignedIn = false;
        stopCountdownTimer();
        co_return;
    }
    if (m_endingSession)
        co_return; // a second "No" while the first still signs out
    stopCountdownTimer();
    if (m_watchTimer)
        m_watchTimer->stop();
    co_await sessionTimeoutSaveFun(expired, Utils::openStation());
}

QCoro::Task<> SessionWatch::runLogOut(ModuleName station, bool expired)
{
    if (const auto* logOut = SessionHooks::stationLogOut(station))
        co_await (*logOut)(expired);
    else
        co_await Utils::signOut();
}

QCoro::Task<> SessionWatch::sessionTimeoutSaveFun(bool expired, ModuleName station)
{
    if (m_staySignedIn) {
        m_staySignedIn = false;
        co_return;
    }
    co_await endSession(expired, station, [expired] {
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, expired}}});
    });
}

QCoro::Task<> SessionWatch::endSession(bool expired, ModuleName station, std::function<void()> signedOut)
{
    m_endingSession = true;
    if (m_countdown)
        m_countdown->requestClose();
    ScreenInterface& screen = Utils::navigatorKey();
    screen.showLoader();
    // One limit for the whole end, saves and sign-out together: a step that hangs leaves the
    // later ones less time, never a limit of their own.
    const QDeadlineTimer deadline(m_sessionEndLimitMs);
    // The save goes out before the sign-out clears the session it is sent with. A save still out
    // at the limit may yet fail, and a station may clear its edited mark while its save is out:
    // until it has ended, its work counts as unsaved.
    bool savesEnded = true;
    if (const auto* panel = SessionHooks::panelSave()) {
        const int limitMs = remainingMs(deadline);
        savesEnded =
            co_await Utils::awaitWithin((*panel)(SessionHooks::SaveReason::signOut), limitMs, kSaveError);
    }
    if (const auto* save = SessionHooks::stationSave(station)) {
        const int limitMs = remainingMs(deadline);
        const bool ended =
            co_await Utils::awaitWithin((*save)(SessionHooks::SaveReason::signOut), limitMs, kSaveError);
        savesEnded = savesEnded && ended;
    }
    if (!savesEnded || SessionHooks::panelHoldsUnsaved() || SessionHooks::stationHoldsUnsaved(station)) {
        // Work the save could not take is not dropped: the user stays signed in with it, and the
        // watch starts over.
        screen.closeLoader();
        Utils::updateLastUpdatedTime(true);
        if (m_watchTimer)
            m_watchTimer->start();
        if (m_countdown)
            m_countdown->deleteLater();
        m_countdown = nullptr;
        m_endingSession = false;
        co_return;
    }
    // Otherwise every station signs out, the station selection (none) included: an unattended
    // workstation with nothing unsaved never stays signed in.
    const int signOutLimitMs = remainingMs(deadline);
    co_await Utils::awaitWithin(runLogOut(station, expired), signOutLimitMs, kSignOutError);
    Utils::navigatorKey().closeLoader();
    Utils::updateLastUpdatedTime(true);
    signedOut();
    if (m_countdown)
        m_countdown->deleteLater();
    m_countdown = nullptr;
    m_endingSession = false;
}

QCoro::Task<PopupAnswer> SessionWatch::askExit()
{
    PopupRequest popup;
    popup.message = QStringLiteral("Do you want to exit the app?");
    popup.popupType = CommonPopupType::info;
    popup.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                     PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    co_return co_await Utils::navigatorKey().showPopup(popup);
}

void SessionWatch::exitProcess(int code)
{
    if (m_exit)
        m_exit(code);
    else
        QCoreApplication::exit(code);
}

QCoro::Task<bool> SessionWatch::buildExitPopup(QPointer<QTimer> sessionTimer)
{
    const PopupAnswer answer = co_await askExit();
    if (!answer.is(QStringLiteral("yes")))
        co_return false;
    if (sessionTimer)
        sessionTimer->stop();
    m_endingSession = true;
    Utils::navigatorKey().showLoader();
    // The process ends only once the sign-out has finished (or its limit has passed).
    co_await Utils::awaitWithin(runLogOut(Utils::openStation(), false), m_sessionEndLimitMs, kSignOutError);
    co_await requestsEnded(m_sessionEndLimitMs);
    Utils::navigatorKey().closeLoader();
    exitProcess(0);
    m_endingSession = false;
    co_return true;
}

QCoro::Task<> SessionWatch::closeRequested()
{
    if (m_endingSession || m_askingExit)
        co_return;
    bool signedIn = true; // a store that cannot be read may still hold a user
    try {
        signedIn = (co_await SessionManager::instance().getUserDetails()).has_value();
    } catch (...) {
        Console::line(QStringLiteral("Error reading the user at close: "),
                      Console::describe(std::current_exception()));
    }
    if (!signedIn) {
        exitProcess(0);
        co_return;
    }
    if (m_endingSession || m_askingExit)
        co_return;
    m_askingExit = true;
    const PopupAnswer answer = co_await askExit();
    m_askingExit = false;
    if (!answer.is(QStringLiteral("yes")) || m_endingSession)
        co_return;
    stopCountdownTimer();
    bool signedOut = false;
    co_await endSession(false, Utils::openStation(), [&signedOut] { signedOut = true; });
    if (!signedOut)
        co_return;
    m_endingSession = true;
    Utils::navigatorKey().showLoader();
    co_await requestsEnded(m_sessionEndLimitMs);
    Utils::navigatorKey().closeLoader();
    exitProcess(0);
    m_endingSession = false;
}

namespace Utils {

void manageUserSession(QTimer* watchTimer)
{
    detach(SessionWatch::instance().manageUserSession(watchTimer), kTickError);
}

QTimer* startSessionWatch(QObject* owner)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] { manageUserSession(timer); });
    timer->start();
    return timer;
}

QCoro::Task<bool> buildExitPopup(QTimer* sessionTimer)
{
    return SessionWatch::instance().buildExitPopup(sessionTimer);
}

} // namespace Utils

#include "moc_SessionWatch.cpp"
