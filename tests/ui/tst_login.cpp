// The sign-in screen end to end: real widgets, the fake OAuth provider played through by a test
// browser, and the fake back end.
#include "AppHarness.h"
#include "BrowserPlayer.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Routes.h"
#include "view/login/DesktopBrowser.h"
#include "view/login/LoginView.h"
#include "view/login/MultipleAccountPopup.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/shell/Navigator.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QtTest>

using test::FakeBackendFixture;

// Each test gets its own window, back end and browser, starts signed out, and usually goes through
// openLogin() and then typeAndSignIn() or scan(). The outcome is read from the navigator's route
// names, the message bar and the stored session, mostly with polling checks because sign-in
// finishes through the event loop.
class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AppHarness> m_app;
    std::unique_ptr<test::ScopedBrowser> m_browser;

    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    Navigator& navigator() { return m_app->window().navigator(); }
    QLineEdit* field() { return find<QLineEdit>("loginIdField"); }
    QPushButton* signInButton() { return find<QPushButton>("signInButton"); }
    // Reads through the label without a null check, so the sign-in screen has to be open.
    QString message() { return find<QLabel>("loginMessage")->text(); }
    QWidget* scanner() { return find<QWidget>("barcodeFocusNode"); }
    // Null while no choice is open; browserSignInRoutes uses that to show that a single account
    // skips the dialog.
    MultipleAccountPopup* accountPopup()
    {
        return m_app->window().findChild<MultipleAccountPopup*>("multipleAccountPopup");
    }

    void openLogin(bool sessionExpired = false)
    {
        // Replacing the whole stack leaves the sign-in screen as its one entry, so later checks
        // can compare routeNames() with a complete list.
        navigator().replaceAll(Routes::login, {{Routes::sessionExpiredArg, sessionExpired}});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        // Waiting for the focus means the screen is ready for a badge before a test types. A
        // failed check in this helper marks the test as failed but returns only from the helper,
        // not from its caller.
        QTRY_VERIFY(scanner() && scanner()->hasFocus());
    }

    void typeAndSignIn(const QString& loginId)
    {
        // The click moves the focus from the scanner node to the field, as a user would do before
        // typing.
        QTest::mouseClick(field(), Qt::LeftButton);
        QTest::keyClicks(field(), loginId);
        QVERIFY(signInButton()->isEnabled());
        QTest::mouseClick(signInButton(), Qt::LeftButton);
    }

    void scan(const QString& code)
    {
        // A badge reader is played as a keyboard: the characters of the code first, then Return to
        // end it.
        QTest::keyClicks(scanner(), code);
        QTest::keyClick(scanner(), Qt::Key_Return);
    }

    // The title of the screen sign-in led to: a station's home or stand-in, the device settings
    // form or station selection.
    QString placeholderTitle()
    {
        // The first name found wins, and only the current screen is searched. An empty result
        // means that it carries none of these titles.
        for (const char* name : {"stationPlaceholderTitle", "embeddingHomeHeading", "grossingHomeHeading",
                                 "deviceSettingsStationTitle", "selectProcessTitle"})
            if (auto* title = navigator().currentWidget()->findChild<QLabel*>(name))
                return title->text();
        return QString();
    }

private slots:
    void init()
    {
        m_app = std::make_unique<test::AppHarness>();
        m_browser = std::make_unique<test::ScopedBrowser>(test::BrowserPlayer::Mode::follow);
        // Saved settings and the session are reached through shared instances, so they would
        // otherwise carry over between tests; the first row of browserSignInRoutes counts on
        // starting with no saved station.
        test::resetToSignedOut();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the browser goes while the application is
        // still there.
        m_browser.reset();
        m_app.reset();
    }

    // The wide product logo is drawn at a readable height, not shrunk into a narrow box.
    void logoReadable()
    {
        openLogin();
        auto* logo = m_app->find<QSvgWidget>("loginLogo");
        QVERIFY(logo && logo->isVisible());
        // The size the picture gets when fitted into the widget with its proportions kept. A
        // 400x100 logo in a 120x60 box would come out 120x30, so checking the widget's own height
        // would miss it.
        const QSize drawn = logo->renderer()->defaultSize().scaled(logo->size(), Qt::KeepAspectRatio);
        QVERIFY2(drawn.height() >= 48, qPrintable(QString::number(drawn.height())));
        QVERIFY(m_app->find<QSvgWidget>("loginFooterLogo")->renderer()->isValid());
        test::saveArtefact(m_app->window().screen()->grabWindow(m_app->window().winId()), "login");
    }

    // Sign-in through the browser, then the route the saved station and workstation id decide.
    void browserSignInRoutes_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("workStationId");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("title");
        // An empty "saved" column stores no station at all. The account's only station is then
        // taken, but its settings form comes before its home.
        QTest::newRow("one station, nothing saved") << "one.station@lab1.example"
                                                    << ""
                                                    << "" << Routes::deviceSettings << "Grossing Settings";
        QTest::newRow("one station, saved") << "one.station@lab1.example"
                                            << "grossing"
                                            << "" << Routes::home << "Grossing";
        QTest::newRow("several, saved, workstation id") << "multi.station@lab1.example"
                                                        << "embedding"
                                                        << "WS-3" << Routes::embeddingHome << "Embedding";
        // A saved station alone is not enough in this row: with an empty workstation id the
        // settings form opens instead of the station's home.
        QTest::newRow("several, saved, no workstation id")
            << "multi.station@lab1.example"
            << "microtomy"
            << "" << Routes::deviceSettings << "Microtomy Settings";
        // The saved station does not settle the route here even though a workstation id is set, so
        // the user has to select one.
        QTest::newRow("several, saved elsewhere") << "multi.station@lab1.example"
                                                  << "receiving"
                                                  << "WS-3" << Routes::selectModule << "Select Process";
    }
    void browserSignInRoutes()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, saved);
        QFETCH(QString, workStationId);
        QFETCH(QString, route);
        QFETCH(QString, title);
        if (!saved.isEmpty())
            SharedPref::instance().setModuleName(moduleNameFromString(saved));
        SharedPref::instance().setWorkStationId(workStationId);
        openLogin();

        typeAndSignIn(loginId);
        // Compared without waiting, so the field has to be emptied within the click itself.
        // Signing in with Enter keeps the text, see enterSignsInAndKeepsTheText.
        QCOMPARE(field()->text(), QString()); // "Sign In" empties the field
        // Ten seconds instead of the default five, since the browser round trip and the back end
        // calls all have to finish first.
        QTRY_COMPARE_WITH_TIMEOUT(navigator().routeNames(), QStringList{route}, 10000);
        QCOMPARE(placeholderTitle(), title);
        QVERIFY(!accountPopup());
        // The inner operator reaches the browser player held by the ScopedBrowser. One landing
        // with status 200 means the browser ended on a good page exactly once.
        QCOMPARE(m_browser->operator*().landings.size(), 1);
        QCOMPARE(m_browser->operator*().landings.first().status, 200);
        QCOMPARE(test::result(SessionManager::instance().getLoginType()), std::optional<QString>("login"));
        // The stored choice is dropped on this route: "receiving" was saved before sign-in and has
        // to read "none" afterwards.
        if (route == Routes::selectModule)
            QCOMPARE(SharedPref::instance().getModuleName(), std::optional<QString>("none"));
        QVERIFY(!m_app->screen().isLoaderVisible());
    }

    void badgeScanSignsIn()
    {
        SharedPref::instance().setModuleName(ModuleName::grossing);
        openLogin();
        // The number before the bar is the user, checked as 1001 below, and the part after it
        // names the tenant; unknownBadgeTenantIsExplained changes only that second part.
        scan("QRK1001|lab1");
        QTRY_COMPARE_WITH_TIMEOUT(navigator().routeNames(), QStringList{Routes::home}, 10000);
        QCOMPARE(test::result(SessionManager::instance().getLoginType()), std::optional<QString>("qr"));
        QCOMPARE(test::result(SessionManager::instance().getUserDetails())->userId, 1001);
        // A badge signs in without the browser, so no page may have been opened.
        QVERIFY(m_browser->operator*().opened.isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    void twoAccountsOpenTheChoice()
    {
        openLogin();
        typeAndSignIn("two.accounts@lab.example");
        QTRY_VERIFY_WITH_TIMEOUT(accountPopup() && accountPopup()->isVisible(), 10000);
        QCOMPARE(find<QLabel>("accountPopupTitle")->text(), QString("Authentication Successful"));
        QCOMPARE(find<QLabel>("accountPopupPrompt")->text(),
                 QString("Please select a location below to proceed"));
        QCOMPARE(find<QWidget>("accountEntry_0")->toolTip().isEmpty(), true);
        QCOMPARE(find<QLabel>("accountText_0")->toolTip(), QString("North Lab")); // empty state: name alone
        // With a state present the text is name and state joined by a hyphen, here "South Lab" and
        // "TX".
        QCOMPARE(find<QLabel>("accountText_1")->toolTip(), QString("South Lab-TX"));
        test::saveArtefact(accountPopup(), "account-choice");

        // A click beside the dialog and Esc leave it open.
        QTest::mouseClick(accountPopup(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(accountPopup(), Qt::Key_Escape);
        QVERIFY(accountPopup() && accountPopup()->isVisible());

        // The second entry is picked on purpose: the application id and user 2003 checked below
        // belong to that account, so a choice that fell back to the first one would fail.
        QTest::mouseClick(find<QWidget>("accountEntry_1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(navigator().routeNames(), QStringList{Routes::deviceSettings}, 10000);
        QCOMPARE(placeholderTitle(),
                 QString("Embedding Settings")); // the second tenant's one station
        QCOMPARE(test::result(SessionManager::instance().getApplicationId()),
                 std::optional<QString>(FakeBackendFixture::kOtherApplicationId));
        QCOMPARE(test::result(SessionManager::instance().getUserDetails())->userId, 2003);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    void manyAccountsScrollInsideTheChoice()
    {
        // Thirty made-up accounts are enough to overflow the window. Entry i has the application
        // id "i" and the name "Lab i", so a widget's index tells what it should show.
        QList<AccountEntry> accounts;
        for (int i = 0; i < 30; ++i)
            accounts.append(
                {QString::number(i), UserModel::fromMap(QJsonObject{
                                         {"userId", i}, {"organizationName", QString("Lab %1").arg(i)}})});
        // The dialog is opened directly, without a sign-in. The call returns while the choice is
        // still pending, and the outcome is read from the returned holder once it is marked
        // finished.
        auto choice = test::start(MultipleAccountPopup::choose(&m_app->window(), accounts));
        QTRY_VERIFY(accountPopup() && accountPopup()->isVisible());
        QScrollArea* list = accountPopup()->list();
        QVERIFY(list->height() < m_app->window().height());
        QVERIFY(list->verticalScrollBar()->isVisible());
        // A maximum above zero means the entries are taller than the visible part of the list, so
        // there is really something to scroll.
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QCOMPARE(find<QLabel>("accountText_7")->toolTip(), QString("Lab 7"));
        QTest::mouseClick(find<QWidget>("accountEntry_0"), Qt::LeftButton);
        QTRY_VERIFY(choice->finished);
        QCOMPARE(choice->value->value().applicationId, QString("0"));
    }

    void signInButtonAndMessages()
    {
        // Opened as after an expired session, so a message is already there and the button is off
        // before anything is typed.
        openLogin(true);
        QCOMPARE(message(), LoginView::kSessionExpired);
        QVERIFY(!signInButton()->isEnabled());

        QTest::mouseClick(field(), Qt::LeftButton);
        QTest::keyClicks(field(), "a");
        // A single typed character both clears the message and enables the button; the pattern is
        // checked only on signing in.
        QCOMPARE(message(), QString());
        QVERIFY(signInButton()->isEnabled());

        // Only the allowed characters reach the field.
        QTest::keyClicks(field(), "b #c");
        QCOMPARE(field()->text(), QString("abc"));

        QTest::mouseClick(signInButton(), Qt::LeftButton);
        // "abc" has no @ and is refused. Unlike an accepted sign-in by button, this keeps the text
        // so that the user can correct it.
        QCOMPARE(message(), LoginView::kInvalidLoginId);
        QVERIFY(!signInButton()->isEnabled());
        QCOMPARE(field()->text(), QString("abc"));

        // Enter does nothing while a message is shown.
        QTest::keyClick(field(), Qt::Key_Return);
        // That nothing was opened can be told only after pending work has settled; checked right
        // after the key, a late opening would go unnoticed.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(m_browser->operator*().opened.isEmpty());

        field()->clear();
        QTest::keyClicks(field(), "x");
        QVERIFY(signInButton()->isEnabled());
        // Removing the only character leaves the field empty, which turns the button off again
        // without any message.
        QTest::keyClick(field(), Qt::Key_Backspace);
        QVERIFY(!signInButton()->isEnabled());
    }

    void loginIdPattern_data()
    {
        // The rows call the check directly, so they can hold text that typing cannot produce, such
        // as the blank in "a b@cd", which the field would drop.
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain address") << "one.station@lab1.example" << true;
        // The shortest accepted form: one character before the @ and two after it. The next two
        // rows each take one character away and fail.
        QTest::newRow("two characters after @") << "a@bc" << true;
        QTest::newRow("one character after @") << "a@b" << false;
        QTest::newRow("nothing before @") << "@bc" << false;
        QTest::newRow("last character may be anything") << "a@b!" << true;
        QTest::newRow("plus and underscore") << "a_b+c@d+e.f" << true;
        QTest::newRow("blank inside") << "a b@cd" << false;
        QTest::newRow("no @") << "abcdef" << false;
    }
    void loginIdPattern()
    {
        QFETCH(QString, loginId);
        QFETCH(bool, valid);
        QCOMPARE(LoginView::isValidLoginId(loginId), valid);
    }

    void enterSignsInAndKeepsTheText()
    {
        SharedPref::instance().setModuleName(ModuleName::grossing);
        openLogin();
        QTest::mouseClick(field(), Qt::LeftButton);
        QTest::keyClicks(field(), "one.station@lab1.example");
        QTest::keyClick(field(), Qt::Key_Return);
        // Read straight after Enter, while sign-in is still under way; the button would have
        // emptied the field by now.
        QCOMPARE(field()->text(), QString("one.station@lab1.example"));
        QTRY_COMPARE_WITH_TIMEOUT(navigator().routeNames(), QStringList{Routes::home}, 10000);
    }

    void blankScanIsIgnored()
    {
        openLogin();
        scan("   ");
        // Lets a wrongly started sign-in reach the back end before the request list is checked to
        // be empty.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->backend()->requestsTo("/api/v2/loginusingqr").isEmpty());
        QCOMPARE(navigator().routeNames(), QStringList{Routes::login});
    }

    // What the sign-in state holder reports is shown in the message bar, and the scanner gets
    // the focus for the next badge.
    void failureMessagesShown_data()
    {
        QTest::addColumn<QString>("loginId");
        // An empty knob leaves the outcome to the login id alone, "deny" makes the provider
        // refuse, and any other value is the user the browser is signed in as.
        QTest::addColumn<QString>("knob");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GM002 no account") << "no.account@lab1.example"
                                          << "" << LoginBloc::kGM002;
        QTest::newRow("GM003 password expired") << "password.expired@lab1.example"
                                                << "" << LoginBloc::kGM003;
        QTest::newRow("GM004 locked out") << "locked.out@lab1.example"
                                          << "" << LoginBloc::kGM004;
        QTest::newRow("GM005 not allowed") << "not.allowed@lab1.example"
                                           << "" << LoginBloc::kGM005;
        QTest::newRow("GM006 inactive") << "inactive.user@lab1.example"
                                        << "" << LoginBloc::kGM006;
        // The login id typed and the user in the browser differ, and that mismatch has to be
        // reported instead of signing in either of them.
        QTest::newRow("another user in the browser")
            << "one.station@lab1.example"
            << "multi.station@lab1.example" << LoginBloc::kMultipleLogins;
        QTest::newRow("refused in the browser") << "one.station@lab1.example"
                                                << "deny" << LoginBloc::kBrowserFailed;
    }
    void failureMessagesShown()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, knob);
        QFETCH(QString, expected);
        // Set before the screen opens, so that the fake provider already has the knob when the
        // browser gets to it.
        if (knob == "deny")
            m_app->backend()->store().insert("oauth.deny", true);
        else if (!knob.isEmpty())
            m_app->backend()->store().insert("oauth.browserUser", knob);
        openLogin();
        // A message of one line or two never moves the form.
        auto placeOf = [&](QWidget* w) { return w->mapTo(&m_app->window(), QPoint(0, 0)); };
        // Until the layout has run, positions are not final; taking them earlier would make the
        // form seem to move later.
        QTRY_VERIFY(field()->height() > 0);
        const QPoint fieldAt = placeOf(field());
        const QPoint buttonAt = placeOf(signInButton());
        typeAndSignIn(loginId);
        QTRY_COMPARE_WITH_TIMEOUT(message(), expected, 10000);
        // The button stays off while the message is shown, as in signInButtonAndMessages.
        QVERIFY(!signInButton()->isEnabled());
        QCOMPARE(placeOf(field()), fieldAt);
        QCOMPARE(placeOf(signInButton()), buttonAt);
        // Where the focus goes once the window is active again (the loading overlay had it).
        QTRY_COMPARE(m_app->window().focusWidget(), scanner());
        QCOMPARE(navigator().routeNames(), QStringList{Routes::login});
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    // The desktop's opener runs but finds no browser (it ends with an error): the user reads the
    // browser failure instead of a screen that silently waits. One that works opens the page.
    void browserThatCannotBeOpened_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no browser found") << 3 << false;
        QTest::newRow("browser started") << 0 << true;
    }
    void browserThatCannotBeOpened()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        // Holds the script and the file it writes, and removes both when the test ends.
        QTemporaryDir dir;
        const QString opener = dir.filePath("opener");
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its first argument, the page address, into the file "opened", prints
        // an error line and ends with the row's exit code. That file shows the opener ran,
        // whichever way it ends.
        script.write(
            QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1\"\necho \"no method available\" >&2\nexit %2\n")
                .arg(dir.filePath("opened"))
                .arg(exitCode)
                .toUtf8());
        // The text has to be on disk before the script runs, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        // Without the execute permission the script could not be started at all, which is a
        // different failure from the exit code tested here.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DesktopBrowser browser(opener);
        // Takes the place of the test browser, so nobody plays through the sign-in page and the
        // row with exit code 0 simply stays waiting with no message.
        Utils::setSystemBrowser(&browser);
        openLogin();
        typeAndSignIn("one.station@lab1.example");
        // The sign-in page was handed over.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("opened")), 10000);
        if (opened) {
            QCOMPARE(message(), QString());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(message(), LoginBloc::kBrowserFailed, 10000);
            QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        }
        // The opener is a local object about to go out of scope, so the test browser is registered
        // again before that.
        Utils::setSystemBrowser(&**m_browser);
    }

    void unknownBadgeTenantIsExplained()
    {
        openLogin();
        // The same user number as in badgeScanSignsIn, so the tenant part alone causes the
        // message.
        scan("QRK1001|elsewhere");
        QTRY_COMPARE(message(), LoginBloc::kUnknownBadge);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    void needHelpOpensTheHelpScreen()
    {
        openLogin();
        m_app->saveScreenshot("login");
        QTest::mouseClick(find<QPushButton>("needHelpButton"), Qt::LeftButton);
        // Help is put on top of the sign-in screen, which stays below it in the stack.
        QCOMPARE(navigator().routeNames(), QStringList({Routes::login, Routes::help}));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
