// The session time-out and connectivity watches and the exit question, with an injected clock,
// connectivity and station hooks; the screen is the recording test double.
#include "ManualReplies.h"
#include "TestSupport.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Activity.h"
#include "utils/Clock.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>
#include <ctime>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kMinute = 60'000;

class FakeConnectivity : public ConnectivityService {
public:
    bool online = true;
    int lookUps = 0;
    bool hasConnection() override { return online; }
    QCoro::Task<bool> lookUp(QString) override
    {
        ++lookUps;
        co_return online;
    }
};

QCoro::Task<> sleepFor(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

class TestWatches : public QObject {
    Q_OBJECT

    ManualClock clock;
    std::unique_ptr<test::ScopedScreen> screen;
    std::optional<qint64> timeOut;
    QStringList log;

    SessionWatch& watch() { return SessionWatch::instance(); }

    void tick(QTimer* timer) { test::result(watch().manageUserSession(timer)); }

    // Idle long enough for the given limit, then one tick.
    void idleFor(qint64 ms, QTimer* timer)
    {
        Utils::updateLastUpdatedTime();
        clock.advance(ms);
        tick(timer);
    }

    void recordHooks(ModuleName station, int saveMs = 0)
    {
        SessionHooks::setPanelSave([this](SessionHooks::SaveReason) -> QCoro::Task<> {
            log << "qa save";
            co_return;
        });
        SessionHooks::setStationSave(
            station, [this, saveMs](SessionHooks::SaveReason reason) -> QCoro::Task<> {
                log << QString("station save started %1")
                           .arg(reason == SessionHooks::SaveReason::signOut ? "plain" : "auto");
                if (saveMs > 0)
                    co_await sleepFor(saveMs);
                log << "station save done";
            });
        SessionHooks::setStationLogOut(station, [this](bool expired) -> QCoro::Task<> {
            log << QString("log-out expired=%1").arg(expired);
            co_return;
        });
    }

    const RouteRequest* loginNavigation() const
    {
        for (const RouteRequest& r : (*screen)->navigations)
            if (r.route == Routes::login)
                return &r;
        return nullptr;
    }

private slots:
    void init()
    {
        Utils::setClock(&clock);
        screen = std::make_unique<test::ScopedScreen>();
        log.clear();
        timeOut = -1;
        watch().setTimeOutSource([this]() -> QCoro::Task<std::optional<qint64>> { co_return timeOut; });
        Utils::setOpenStationSource([] { return ModuleName::grossing; });
        Utils::updateLastUpdatedTime();
    }
    void cleanup()
    {
        watch().reset();
        watch().setTimeOutSource({});
        watch().setExitFunction({});
        ConnectivityWatch::instance().reset();
        SessionHooks::clear();
        Utils::setOpenStationSource({});
        Utils::setConnectivityService(nullptr);
        screen.reset();
        Utils::setClock(nullptr);
    }

    // Idleness counts in whole minutes against max(time-out, 60).
    void idleLimit_data()
    {
        QTest::addColumn<qint64>("userTimeOut");
        QTest::addColumn<qint64>("idleMs");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no time-out, 59:59") << qint64(-1) << 60 * kMinute - 1000 << false;
        QTest::newRow("no time-out, 60:00") << qint64(-1) << 60 * kMinute << true;
        QTest::newRow("30 means 60, 59:59") << qint64(30) << 60 * kMinute - 1000 << false;
        QTest::newRow("30 means 60, 60:00") << qint64(30) << 60 * kMinute << true;
        QTest::newRow("0 means 60") << qint64(0) << 60 * kMinute << true;
        QTest::newRow("90, 89:59") << qint64(90) << 90 * kMinute - 1000 << false;
        QTest::newRow("90, 90:00") << qint64(90) << 90 * kMinute << true;
    }
    void idleLimit()
    {
        QFETCH(qint64, userTimeOut);
        QFETCH(qint64, idleMs);
        QFETCH(bool, opens);
        timeOut = userTimeOut;
        QTimer timer;
        idleFor(idleMs, &timer);
        QCOMPARE((*screen)->countdowns.size(), opens ? 1 : 0);
    }

    void nobodySignedInOrRecordingOpensNothing()
    {
        QTimer timer;
        timeOut.reset();
        idleFor(600 * kMinute, &timer);
        QVERIFY((*screen)->countdowns.isEmpty());

        timeOut = -1;
        SessionHooks::setRecordingOverlayCheck([] { return true; });
        tick(&timer);
        QVERIFY((*screen)->countdowns.isEmpty());
    }

    // Moving the pointer anywhere stamps activity.
    void pointerMoveResetsIdleness()
    {
        Utils::installPointerActivityListener();
        clock.advance(59 * kMinute);
        QObject target;
        QEvent hover(QEvent::HoverMove);
        QCoreApplication::sendEvent(&target, &hover);
        clock.advance(2 * kMinute);
        QTimer timer;
        tick(&timer);
        QVERIFY((*screen)->countdowns.isEmpty());
        QCOMPARE(Utils::msSinceLastActivity(), 2 * kMinute);
    }

    // The real idle clock is the boot-time one: it counts the hours a workstation spent
    // suspended (the monotonic clock stops then) and ignores wall-clock changes. A suspend
    // cannot be staged here, so this only pins which clock is read.
    void idleClockIsTheBootTimeClock()
    {
#ifdef Q_OS_LINUX
        Utils::setClock(nullptr);
        const auto bootMs = [] {
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
        };
        const qint64 before = bootMs();
        const qint64 first = Utils::clock().nowMs();
        const qint64 second = Utils::clock().nowMs();
        const qint64 after = bootMs();
        QVERIFY2(
            before <= first && first <= second && second <= after,
            qPrintable(QString("boot %1..%2, clock %3, %4").arg(before).arg(after).arg(first).arg(second)));
#else
        QSKIP("the boot-time clock is read on Linux only");
#endif
    }

    void severalWatchesShowOneCountdown()
    {
        QTimer splashTimer, homeTimer;
        Utils::updateLastUpdatedTime();
        clock.advance(61 * kMinute);
        for (int i = 0; i < 3; ++i) {
            tick(&splashTimer);
            tick(&homeTimer);
        }
        // Ticks started together, both reading the user before either opens the countdown.
        watch().reset();
        (*screen)->countdowns.clear();
        watch().setTimeOutSource([]() -> QCoro::Task<std::optional<qint64>> {
            co_await sleepFor(5);
            co_return -1;
        });
        auto a = watch().manageUserSession(&splashTimer);
        auto b = watch().manageUserSession(&homeTimer);
        test::result(std::move(a));
        test::result(std::move(b));
        QCOMPARE((*screen)->countdowns.size(), 1);
    }

    // The counter shows 30, counts to 0, and the next tick saves, then signs out.
    void countdownRunsOutThenSavesThenSignsOut()
    {
        recordHooks(ModuleName::grossing, 30);
        watch().setCountdownIntervalMs(2);
        QTimer watchTimer;
        watchTimer.start(60'000);
        idleFor(60 * kMinute, &watchTimer);
        QCOMPARE((*screen)->countdowns.size(), 1);
        SessionCountdown* countdown = (*screen)->countdowns.first();
        QCOMPARE(countdown->counter(), 30);
        QSignalSpy counts(countdown, &SessionCountdown::counterChanged);

        QTRY_VERIFY(loginNavigation());
        QList<int> seen;
        for (const auto& c : counts)
            seen << c.at(0).toInt();
        QList<int> expected;
        for (int i = 29; i >= 0; --i)
            expected << i;
        QCOMPARE(seen, expected);
        QCOMPARE(log, QStringList({"qa save", "station save started plain", "station save done",
                                   "log-out expired=1"}));
        QCOMPARE(loginNavigation()->mode, RouteRequest::Mode::replaceAll);
        QCOMPARE(loginNavigation()->args.value(Routes::sessionExpiredArg), QVariant(true));
        QVERIFY(!watchTimer.isActive());
        QCOMPARE((*screen)->loadersShown, 1);
        QCOMPARE((*screen)->loadersClosed, 1);
    }

    void signMeOutIsNotAnExpiry()
    {
        recordHooks(ModuleName::microtomy);
        Utils::setOpenStationSource([] { return ModuleName::microtomy; });
        QTimer watchTimer;
        idleFor(60 * kMinute, &watchTimer);
        (*screen)->countdowns.first()->signOut();
        (*screen)->countdowns.first()->signOut(); // a second press while signing out does nothing more
        QTRY_VERIFY(loginNavigation());
        QCOMPARE(log, QStringList({"qa save", "station save started plain", "station save done",
                                   "log-out expired=0"}));
        QCOMPARE(loginNavigation()->args.value(Routes::sessionExpiredArg), QVariant(false));
    }

    void staySignedInResetsOnlyInactivity()
    {
        recordHooks(ModuleName::grossing);
        QTimer watchTimer;
        watchTimer.start(60'000);
        Utils::updateLastUpdatedTime();
        const qint64 lastEdit = Utils::lastUpdatedTime();
        clock.advance(60 * kMinute);
        tick(&watchTimer);
        SessionCountdown* countdown = (*screen)->countdowns.first();
        clock.advance(5000);
        countdown->staySignedIn();
        QVERIFY(!countdown->isShown());
        QCOMPARE(Utils::lastUpdatedTime(), lastEdit);
        QCOMPARE(Utils::msSinceLastActivity(), 0);
        test::settle(20);
        tick(&watchTimer);
        QCOMPARE((*screen)->countdowns.size(), 1);
        QVERIFY(log.isEmpty());
        QVERIFY(watchTimer.isActive());
        QVERIFY(!loginNavigation());
    }

    // A save that never ends holds the session's end up for the limit only. It may still fail,
    // so the user stays signed in with the work it carries.
    void sessionEndIsBounded()
    {
        // The save ends only when the test is over, long after the limit.
        test::ManualReplies hang;
        SessionHooks::setStationSave(ModuleName::verification,
                                     [this, &hang](SessionHooks::SaveReason) -> QCoro::Task<> {
                                         log << "save hangs";
                                         co_await hang.fetch(QStringLiteral("save"));
                                     });
        SessionHooks::setStationLogOut(ModuleName::verification, [this](bool) -> QCoro::Task<> {
            log << "log-out";
            co_return;
        });
        watch().setSessionEndLimitMs(50);
        test::result(watch().sessionTimeoutSaveFun(true, ModuleName::verification));
        QCOMPARE(log, QStringList({"save hangs"}));
        QVERIFY(!loginNavigation());
        QVERIFY(!watch().isEndingSession());
        QVERIFY(!(*screen)->isLoaderVisible());
        hang.answer(0, {});
        test::settle();
    }

    // What keeps the user signed in when a session ends: work a save could not take, or a save
    // still out at the limit; with neither, the sign-out goes ahead.
    void unsavedWorkKeepsTheUserSignedIn_data()
    {
        QTest::addColumn<bool>("stationUnsaved");
        QTest::addColumn<bool>("panelUnsaved");
        QTest::addColumn<bool>("panelSaveHangs");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("all saved") << false << false << false << true;
        QTest::newRow("station holds unsaved work") << true << false << false << false;
        QTest::newRow("panel holds unsaved edits") << false << true << false << false;
        QTest::newRow("panel save still out") << false << false << true << false;
    }
    void unsavedWorkKeepsTheUserSignedIn()
    {
        QFETCH(bool, stationUnsaved);
        QFETCH(bool, panelUnsaved);
        QFETCH(bool, panelSaveHangs);
        QFETCH(bool, signsOut);
        recordHooks(ModuleName::grossing);
        test::ManualReplies hang;
        if (panelSaveHangs)
            SessionHooks::setPanelSave([&hang](SessionHooks::SaveReason) -> QCoro::Task<> {
                co_await hang.fetch(QStringLiteral("qa save"));
            });
        SessionHooks::setStationUnsaved(ModuleName::grossing, [stationUnsaved] { return stationUnsaved; });
        SessionHooks::setPanelUnsaved([panelUnsaved] { return panelUnsaved; });
        watch().setSessionEndLimitMs(100);
        test::result(watch().sessionTimeoutSaveFun(true, ModuleName::grossing));
        QCOMPARE(bool(loginNavigation()), signsOut);
        QCOMPARE(log.contains("log-out expired=1"), signsOut);
        QVERIFY(!watch().isEndingSession());
        QCOMPARE((*screen)->loadersShown, 1);
        QCOMPARE((*screen)->loadersClosed, 1);
        if (panelSaveHangs)
            hang.answer(0, {});
        test::settle();
    }

    // The limit holds for the whole session end, not for each step: a save that used it up
    // leaves the next ones no time of their own. Both are still out then: the user stays signed in.
    void sessionEndLimitCoversEveryStep()
    {
        test::ManualReplies hang;
        constexpr int limitMs = 200;
        SessionHooks::setPanelSave([this, &hang](SessionHooks::SaveReason) -> QCoro::Task<> {
            log << "qa save hangs";
            co_await hang.fetch(QStringLiteral("qa save"));
        });
        SessionHooks::setStationSave(ModuleName::verification,
                                     [this](SessionHooks::SaveReason) -> QCoro::Task<> {
                                         log << "station save";
                                         co_await sleepFor(limitMs / 2); // well inside a limit of its own
                                         log << "station save done";
                                     });
        SessionHooks::setStationLogOut(ModuleName::verification, [this](bool) -> QCoro::Task<> {
            log << "log-out";
            co_return;
        });
        watch().setSessionEndLimitMs(limitMs);
        test::result(watch().sessionTimeoutSaveFun(true, ModuleName::verification));
        QCOMPARE(log, QStringList({"qa save hangs", "station save"}));
        QVERIFY(!loginNavigation());
        QTRY_COMPARE(log.size(), 3); // the station save still runs to its end, unwatched
        QCOMPARE(log.last(), "station save done");
        hang.answer(0, {});
        test::settle();
    }

    // The station selection (none) signs out like any station, through the session store.
    void stationNoneSignsOutForReal()
    {
        watch().setTimeOutSource({});
        Utils::setOpenStationSource({});
        SharedPref::instance().reload();
        QVERIFY(!SharedPref::instance().getModuleName());
        SessionManager& session = SessionManager::instance();
        UserModel user;
        user.userId = 7;
        user.sessionTimeOut = 90;
        test::result(session.setUserDetails(user));
        test::result(session.setLoginType("qr"));

        QTimer watchTimer;
        idleFor(90 * kMinute - 1000, &watchTimer);
        QVERIFY((*screen)->countdowns.isEmpty());
        clock.advance(1000);
        tick(&watchTimer);
        QCOMPARE((*screen)->countdowns.size(), 1);
        (*screen)->countdowns.first()->signOut();
        QTRY_VERIFY(loginNavigation());
        session.resetCache();
        QCOMPARE(test::result(session.getUserDetails()), std::nullopt);
        QCOMPARE(test::result(session.getLoginType()), std::nullopt);
    }

    void oneSheetAcrossTimersAndSaveOnReconnect()
    {
        FakeConnectivity net;
        Utils::setConnectivityService(&net);
        recordHooks(ModuleName::microtomy);
        Utils::setOpenStationSource([] { return ModuleName::microtomy; });
        ConnectivityWatch& watcher = ConnectivityWatch::instance();

        test::result(watcher.checkConnectivity());
        QCOMPARE((*screen)->noInternetSheetsShown, 0);
        net.online = false;
        for (int i = 0; i < 4; ++i) // login, home and case screen ticking together
            test::result(watcher.checkConnectivity());
        QCOMPARE((*screen)->noInternetSheetsShown, 1);
        QVERIFY(watcher.isNoInternetPopupShown());

        net.online = true;
        test::result(watcher.checkConnectivity());
        test::result(watcher.checkConnectivity());
        QVERIFY(!(*screen)->isNoInternetSheetShown());
        QVERIFY(!watcher.isNoInternetPopupShown());
        QCOMPARE(log, QStringList({"station save started auto", "station save done"}));
    }

    // One network popup at a time; "Try Again" keeps it up until the network is back.
    void networkGateAsksOnceAndWaitsForTheNetwork()
    {
        FakeConnectivity net;
        net.online = false;
        Utils::setConnectivityService(&net);
        (*screen)->popupAnswers = {PopupAnswer{QString("tryAgain"), {}}};
        std::optional<bool> first;
        auto gate = [](std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await Utils::checkNetworkAvailability();
        };
        gate(&first);
        QCOMPARE((*screen)->popups.size(), 1);
        const PopupRequest popup = (*screen)->popups.first();
        QCOMPARE(popup.message, QString("Please check your network and try again!"));
        QCOMPARE(popup.popupType, CommonPopupType::error);
        QVERIFY(!first); // "Try Again" found no network: the popup stays

        QVERIFY(test::result(Utils::checkNetworkAvailability())); // let through at once
        QCOMPARE((*screen)->popups.size(), 1);

        net.online = true;
        popup.handle->press("tryAgain");
        QTRY_VERIFY(first.has_value());
        QVERIFY(*first);
    }

    // "Yes" ends the process only once the sign-out has finished.
    void exitWaitsForTheSignOut()
    {
        QStringList order;
        SessionHooks::setStationLogOut(ModuleName::grossing, [&](bool expired) -> QCoro::Task<> {
            order << QString("sign-out started expired=%1").arg(expired);
            co_await sleepFor(2000);
            order << "sign-out done";
        });
        watch().setExitFunction([&](int code) { order << QString("exit %1").arg(code); });
        QTimer sessionTimer;
        sessionTimer.start(1000);
        (*screen)->popupAnswers = {PopupAnswer{QString("yes"), {}}};
        QVERIFY(test::result(watch().buildExitPopup(&sessionTimer), 20000));
        QCOMPARE(order, QStringList({"sign-out started expired=0", "sign-out done", "exit 0"}));
        QVERIFY(!sessionTimer.isActive());
        const PopupRequest& popup = (*screen)->popups.first();
        QCOMPARE(popup.message, QString("Do you want to exit the app?"));
        QCOMPARE(popup.popupType, CommonPopupType::info);
        QCOMPARE(popup.actions.size(), 2);
        QVERIFY(popup.actions.at(0).autofocus);
        QCOMPARE(popup.actions.at(1).backgroundColor, QString("#9E9E9E"));
    }

    void exitDeclinedKeepsRunning()
    {
        bool signedOut = false, exited = false;
        SessionHooks::setStationLogOut(ModuleName::grossing, [&](bool) -> QCoro::Task<> {
            signedOut = true;
            co_return;
        });
        watch().setExitFunction([&](int) { exited = true; });
        (*screen)->popupAnswers = {PopupAnswer{QString("no"), {}}, PopupAnswer{}};
        QVERIFY(!test::result(watch().buildExitPopup(nullptr)));
        QVERIFY(!test::result(watch().buildExitPopup(nullptr))); // Esc: no value
        QVERIFY(!signedOut);
        QVERIFY(!exited);
    }
};

QTEST_GUILESS_MAIN(TestWatches)
#include "tst_watches.moc"
