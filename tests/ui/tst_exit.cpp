// The exit question as the user meets it: the real popup, the real sign-out and the process's
// own event loop, which "Yes" must end; and popups that go away without an answer.
#include "AppHarness.h"
#include "BrowserPlayer.h"
#include "MemoryStorage.h"
#include "app/StartUp.h"
#include "app/services/SessionWatch.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/LoginRepo.h"
#include "data/services/ApiServices.h"
#include "data/services/RequestsUnderWay.h"
#include "utils/FileUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CommonPopup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using test::tap;

namespace {

UserModel signedInUser()
{
    return UserModel::fromMap(QJsonObject{{"userId", 1001},
                                          {"firstName", "Ines"},
                                          {"lastName", "Moreau"},
                                          {"formattedDisplayName", "Ines Moreau"},
                                          {"organizationId", 101},
                                          {"error", ""}});
}

} // namespace

class TestExit : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AppHarness> m_app;
    std::unique_ptr<test::ScopedBrowser> m_browser;
    test::MemoryStorage m_slowStore;

    Navigator& nav() { return m_app->window().navigator(); }

    QPushButton* visibleButton(const QString& text)
    {
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    }
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

private slots:
    void init()
    {
        m_app = std::make_unique<test::AppHarness>(test::AppHarness::Options{.station = ModuleName::grossing,
                                                                             .workstation = "WS-42",
                                                                             .user = signedInUser(),
                                                                             .loginType = "login"});
        m_browser = std::make_unique<test::ScopedBrowser>(test::BrowserPlayer::Mode::follow);
        // The sign-in screen the application starts on has built the sign-in repository, which
        // installs the browser sign-out.
        m_app->composition().get<LoginRepo>();
        test::result(SessionManager::instance().setOrganizationAttributesData(
            "Grossingcasetypeconfig5101_Surgical", "{}"));
        SessionWatch::instance().reset();
        SessionWatch::instance().setExitFunction({}); // the process's own: leave the event loop
    }
    void cleanup()
    {
        m_browser.reset();
        m_app.reset();
        m_slowStore.delay = {};
        SessionWatch::instance().reset();
    }

    // "Yes", with Enter or a click, from a station home and from the device settings: the
    // browser session ends, the session store is empty and the application's event loop ends.
    void yesSignsOutAndEnds_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("withEnter");
        QTest::newRow("station home, click") << Routes::home << false;
        QTest::newRow("station home, Enter") << Routes::home << true;
        QTest::newRow("device settings, click") << Routes::deviceSettings << false;
        QTest::newRow("device settings, Enter") << Routes::deviceSettings << true;
    }
    void yesSignsOutAndEnds()
    {
        QFETCH(QString, route);
        QFETCH(bool, withEnter);
        QVariantMap args;
        if (route == Routes::deviceSettings)
            args = {{Routes::moduleArg, QStringLiteral("grossing")}, {Routes::fromLoginArg, true}};
        nav().replaceAll(route, args);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QWidget* screen = nav().currentWidget();
        QVERIFY(screen);

        bool asked = false;
        QTimer::singleShot(0, screen, [&, screen] {
            QTest::keyClick(screen, Qt::Key_Left, Qt::AltModifier);
            asked = QTest::qWaitFor([&] { return visibleButton("Yes") != nullptr; });
            if (!asked)
                return;
            if (withEnter)
                QTest::keyClick(visibleButton("Yes"), Qt::Key_Return);
            else
                tap(visibleButton("Yes"));
        });
        // The application's own loop, as main() runs it; a guard ends it if nothing else does.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        const int code = QCoreApplication::exec();
        QVERIFY(asked);
        QCOMPARE(code, 0);

        QCOMPARE(m_browser->operator*().opened.size(), 1);
        QCOMPARE(m_browser->operator*().opened.first().path(), QString("/oauth2/logout"));
        SessionManager::instance().resetCache();
        QCOMPARE(test::result(SessionManager::instance().getUserDetails()), std::nullopt);
        QCOMPARE(test::result(SessionManager::instance().getLoginType()), std::nullopt);
        QCOMPARE(test::result(SessionManager::instance().getOrganizationAttributesData(
                     "Grossingcasetypeconfig5101_Surgical")),
                 std::nullopt);
    }

    // A request still out (a dictation or file on its way up, a print) ends before the process
    // does: leaving it would lose what it carries.
    void exitWaitsForRequestsUnderWay_data()
    {
        QTest::addColumn<bool>("closeWindow"); // else the home's exit key
        QTest::newRow("window closed") << true;
        QTest::newRow("exit from the home") << false;
    }
    void exitWaitsForRequestsUnderWay()
    {
        QFETCH(bool, closeWindow);
        std::optional<int> underWayAtExit;
        SessionWatch::instance().setExitFunction(
            [&underWayAtExit](int) { underWayAtExit = Network::requestsUnderWay(); });
        nav().replaceAll(Routes::home, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        const QString path = QStringLiteral("/api/v1/clienttest/upload");
        int stored = 0;
        m_app->backend().backend().route("POST", path, [&stored](const fake::Request&) {
            ++stored;
            return fake::ok(QJsonObject{});
        });
        m_app->backend().backend().setFault(path, {.holdUnrun = true});
        auto upload = ApiServices::instance().postReq(path.mid(1), QJsonObject{});
        QTRY_VERIFY(m_app->backend().backend().requestsTo(path).size() == 1);
        if (closeWindow)
            m_app->window().close();
        else
            QTest::keyClick(nav().currentWidget(), Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(visibleButton("Yes"));
        tap(visibleButton("Yes"));
        QTest::qWait(300);
        QVERIFY(!underWayAtExit); // the upload is still out
        m_app->backend().backend().releaseHeld(path);
        QTRY_VERIFY(underWayAtExit);
        QCOMPARE(*underWayAtExit, 0);
        QCOMPARE(stored, 1);
        (void)test::result(std::move(upload));
    }

    // An exit whose sign-out runs past its limit ends the process all the same: what the session
    // opened from the private folder goes once the event loop has ended, as the process ends.
    void anExitPastTheSignOutLimitLeavesNoOpenedDocument()
    {
        // A keyring slow to let go of the session: the sign-out's wipe outlasts the limit.
        m_browser.reset();
        m_app.reset();
        m_app = std::make_unique<test::AppHarness>(test::AppHarness::Options{.station = ModuleName::grossing,
                                                                             .workstation = "WS-42",
                                                                             .user = signedInUser(),
                                                                             .storage = &m_slowStore,
                                                                             .loginType = "login"});
        m_browser = std::make_unique<test::ScopedBrowser>(test::BrowserPlayer::Mode::follow);
        m_app->composition().get<LoginRepo>();
        m_slowStore.delay = std::chrono::milliseconds(2000);
        SessionWatch::instance().setSessionEndLimitMs(300);
        bool exited = false;
        SessionWatch::instance().setExitFunction([&exited](int) { exited = true; });
        QVERIFY(QDir().mkpath(Utils::downloadsFolder()));
        QFile opened(QDir(Utils::downloadsFolder()).filePath(QStringLiteral("report.pdf")));
        QVERIFY(opened.open(QIODevice::WriteOnly) && opened.write("%PDF") == 4);
        opened.close();
        nav().replaceAll(Routes::home, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTest::keyClick(nav().currentWidget(), Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(visibleButton("Yes"));
        tap(visibleButton("Yes"));
        QTRY_VERIFY(exited);
        QVERIFY(QFile::exists(opened.fileName())); // the sign-out has not come to it
        StartUp::afterEventLoop();                 // as main() goes on once the loop has ended
        QVERIFY(!QFile::exists(opened.fileName()));
    }

    // With nobody signed in (sign-in screen) the window's close ends the process at once.
    void closeWithNobodySignedInEnds()
    {
        std::optional<int> exitCode;
        SessionWatch::instance().setExitFunction([&exitCode](int code) { exitCode = code; });
        test::result(SessionManager::instance().deleteLocalCacheKey());
        nav().replaceAll(Routes::login, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().close();
        QTRY_VERIFY(exitCode);
        QCOMPARE(*exitCode, 0);
        QVERIFY(!visibleButton("Yes"));
    }

    // A popup that goes away without an answer (deleted, or its window closed) completes its
    // caller's wait with "no choice".
    void popupGoneWithoutAnAnswer_data()
    {
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("popup deleted") << false;
        QTest::newRow("window closed") << true;
    }
    void popupGoneWithoutAnAnswer()
    {
        QFETCH(bool, windowCloses);
        nav().replaceAll(Routes::home, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        PopupRequest request;
        request.message = QStringLiteral("Keep the changes?");
        request.actions = {
            PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), QStringLiteral("#005A9E")}};
        auto wait = test::start(Utils::navigatorKey().showPopup(request));
        QTRY_VERIFY(showsText("Keep the changes?"));
        QPointer<CommonPopup> popup = m_app->window().findChild<CommonPopup*>();
        QVERIFY(popup);
        if (windowCloses)
            m_app.reset();
        else
            delete popup.data();
        QTRY_VERIFY(wait->finished);
        QVERIFY(!wait->error);
        QVERIFY(!wait->value->value);
    }
};

QTEST_MAIN(TestExit)
#include "tst_exit.moc"
