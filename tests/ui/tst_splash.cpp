// The splash forgets the user an earlier run left signed in, then hands over to the sign-in screen.
#include "FailingStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "utils/Routes.h"
#include "view/splash/SplashView.h"

#include <QtTest>

using namespace test;

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void init() { resetToSignedOut(); }

    void forgetsTheUserThenShowsSignIn()
    {
        SessionManager& sm = SessionManager::instance();
        result(sm.setUserDetails(UserModel::fromMap({{"firstName", "Renata"}, {"userId", 88213}})));
        result(sm.setLoginType("login"));
        result(sm.setApplicationId(FakeBackendFixture::kApplicationId));

        ScopedScreen screen;
        SplashView splash;
        splash.show();
        QTRY_COMPARE_WITH_TIMEOUT(screen->navigations.size(), 1, SplashView::kWaitMs + 3000);
        QCOMPARE(screen->navigations.first(),
                 (RouteRequest{Routes::login, RouteRequest::Mode::replaceAll, {}}));

        sm.resetCache(); // as the next reader would see the store
        QCOMPARE(result(sm.getUserDetails()), std::nullopt);
        QCOMPARE(result(sm.getLoginType()), std::nullopt);
        // The tenant stays for the next sign-in.
        QCOMPARE(result(sm.getApplicationId()), std::optional<QString>(FakeBackendFixture::kApplicationId));
    }

    void failedDeletionStillLeadsToSignIn()
    {
        FailingStorage locked;
        locked.failReads = locked.failWrites = false;
        locked.failRemovals = true;
        SecureStorage::setCurrent(&locked);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^SecureStorage error: The collection is locked"));

        ScopedScreen screen;
        SplashView splash;
        splash.show();
        // The failure ends the three-second wait: the hand-over comes well before it would.
        QTRY_COMPARE_WITH_TIMEOUT(screen->navigations.size(), 1, SplashView::kWaitMs - 1000);
        QCOMPARE(screen->navigations.first().route, Routes::login);
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
