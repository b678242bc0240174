// A second session at each station, through the real widgets: a user signs in by badge, opens
// work at the station, the session times out, a user signs in again and finds the station's home
// clean: nothing of the last session is kept, and the work opens afresh.
#include "AppHarness.h"
#include "UiTestSupport.h"
#include "app/services/SessionWatch.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/ReceivingRoutes.h"
#include "routes/VerificationRoutes.h"
#include "utils/Async.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/ContactUsDialog.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/shell/Navigator.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

UserLocationModel laboratory(qint64 organization, qint64 account)
{
    UserLocationModel lab;
    lab.organizationId = organization;
    lab.accountId = account;
    lab.userOrg = QStringLiteral("North Lab Demo");
    lab.displayName = QStringLiteral("North Main Lab");
    return lab;
}

struct Station {
    ModuleName name;
    QString home;
    QString userName; // the home's label of the signed-in user
    QString label;    // what opens work at the home
    QString work;     // the route of the work screen
};

const QList<Station>& stations()
{
    static const QList<Station> all{
        {ModuleName::receiving, Routes::receivingHome, "receivingHomeUserName", "1Z-RCV-5501",
         Routes::receiving},
        {ModuleName::grossing, Routes::home, "grossingHomeUserName", "S26-2001;A", Routes::grossing},
        {ModuleName::embedding, Routes::embeddingHome, "embeddingHomeUserName", "S26-1001-A-1",
         Routes::embedding},
        {ModuleName::microtomy, Routes::microtomyHome, "microtomyHomeUserName", "S24-101;A1",
         Routes::microtomy},
        {ModuleName::verification, Routes::verificationHome, "verificationHomeUserName", "S24-1",
         Routes::verification},
        {ModuleName::caseassembly, Routes::caseAssemblyHome, "caseAssemblyHomeUserName", "C24-501",
         Routes::caseAssembly},
    };
    return all;
}

const Station& stationOf(ModuleName name)
{
    for (const Station& s : stations())
        if (s.name == name)
            return s;
    return stations().first();
}

} // namespace

Q_DECLARE_METATYPE(ModuleName)

class TestSignInAgain : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    AlwaysOnline m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    template <class T> T& get() { return m_app->composition().get<T>(); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }

    // A scanner types into whatever has the focus: fast keys ended by Enter.
    void scan(const QString& text)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    }

    void signInByBadge(const Station& station)
    {
        QTRY_VERIFY(find<QWidget>("barcodeFocusNode") && find<QWidget>("barcodeFocusNode")->hasFocus());
        QTest::keyClicks(find<QWidget>("barcodeFocusNode"), "QRK1010|lab1");
        QTest::keyClick(find<QWidget>("barcodeFocusNode"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{station.home}, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(station.userName) &&
                                     find<QLabel>(station.userName)->isVisible() &&
                                     !find<QLabel>(station.userName)->text().isEmpty(),
                                 10000);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
    }

    // Opens work at the home as a user does, and waits for its screen.
    void openWork(const Station& station, const QString& label)
    {
        if (station.name == ModuleName::receiving) {
            QPushButton* ups = nullptr;
            QTRY_VERIFY([&] {
                for (QPushButton* b : m_app->window().findChildren<QPushButton*>("receivingCourier"))
                    if (b->isVisible() && b->text() == "UPS")
                        ups = b;
                return ups != nullptr;
            }());
            tap(ups);
            tap(find<QLabel>("receivingHomeStationTitle")); // the tracking field gives up the focus
        } else if (station.name == ModuleName::caseassembly) {
            auto* toggle = find<ToggleButton>("caseAssemblyModeToggle");
            QTRY_VERIFY(toggle);
            if (!toggle->isRightSelected())
                QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(180, 20));
            QTRY_VERIFY(find<QLineEdit>("caseAssemblyScanField") &&
                        find<QLineEdit>("caseAssemblyScanField")->isVisible());
            tap(find<QLineEdit>("caseAssemblyScanField"));
        } else {
            m_app->window().setFocus();
        }
        scan(label);
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute(), station.work, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 15000);
    }

    // The station's work of the last session, as its state holders keep it.
    bool workKept(ModuleName station)
    {
        switch (station) {
        case ModuleName::receiving:
            return get<ReceivingAreaBloc>().loaded() ||
                   !std::holds_alternative<image_popup::ImagePopUpBlocInitial>(get<ImagePopUpBloc>().state());
        case ModuleName::grossing:
            return get<GrossingBloc>().loaded();
        case ModuleName::embedding:
            return !std::holds_alternative<EmbeddingInitial>(get<EmbeddingBloc>().state());
        case ModuleName::microtomy:
            return get<MicrotomyAreaBloc>().loaded();
        case ModuleName::verification:
            return !std::holds_alternative<VerificationAreaInitial>(get<VerificationAreaBloc>().state());
        case ModuleName::caseassembly:
            return get<CaseAssemblyAreaBloc>().loaded();
        default:
            return false;
        }
    }
    // The shared panels' case: its notes and its badges.
    bool panelsKept()
    {
        return !std::holds_alternative<CasenotesInitial>(get<CasenotesBloc>().state()) ||
               !std::holds_alternative<NavbarInitial>(get<NavbarBloc>().state());
    }

    void prepare(ModuleName station)
    {
        SharedPref::instance().setModuleName(station);
        SharedPref::instance().setWorkStationId("WS-AGAIN-1");
        if (station == ModuleName::receiving)
            SharedPref::instance().setLaboratory(laboratory(1001, 2101));
        if (station == ModuleName::caseassembly)
            SharedPref::instance().setLaboratory(laboratory(101, 5101));
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        SessionWatch::instance().reset();
        m_app = std::make_unique<AppHarness>();
        resetToSignedOut();
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 15000);
        // A sound still playing when the window goes would take its player down with it.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 15000);
        for (OverlayDialog* d : m_app->window().findChildren<OverlayDialog*>())
            d->closeRoute();
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        SessionWatch::instance().reset();
        Utils::setConnectivityService(nullptr);
    }

    void aSecondSessionStartsClean_data()
    {
        QTest::addColumn<ModuleName>("station");
        for (const Station& s : stations())
            QTest::addRow("%s", qPrintable(ModuleNames::name(s.name))) << s.name;
    }
    void aSecondSessionStartsClean()
    {
        QFETCH(ModuleName, station);
        const Station& at = stationOf(station);
        prepare(station);
        nav().replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        signInByBadge(at);
        openWork(at, at.label);
        QVERIFY(workKept(station));
        if (station == ModuleName::verification) {
            // Work edited, and the session's save fails: the user stays signed in with it. The
            // next end saves it, and the next session must still open cases.
            m_app->window().setFocus();
            scan("S24-1;B");
            QTRY_VERIFY(std::get<VerificationAreaLoaded>(get<VerificationAreaBloc>().state())
                            .isVerificationAreaEdited);
            backend().setFault(fake::verification::kSavePath, fake::Fault{500});
            detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
            QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(fake::verification::kSavePath).size(), 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!SessionWatch::instance().isEndingSession(), 15000);
            QCOMPARE(nav().currentRoute(), at.work);
            QVERIFY(result(SessionManager::instance().getUserDetails()));
            backend().clearFaults();
        }

        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 15000);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
        backend().clearFaults();

        signInByBadge(at);
        QCOMPARE(nav().routeNames(), QStringList{at.home});
        QVERIFY2(!workKept(station), "the last session's work is still kept");
        QVERIFY2(!panelsKept(), "the last session's case is still in the shared panels");

        // Work opens afresh: the receiving screen shows the package it was opened for.
        const QString next = station == ModuleName::receiving ? QStringLiteral("PKG-AGAIN-2") : at.label;
        openWork(at, next);
        if (station == ModuleName::receiving) {
            QTRY_COMPARE(find<QLabel>("receivingHeaderTracking")->text(), next);
            QTRY_VERIFY(get<ReceivingAreaBloc>().loaded());
            QCOMPARE(get<ReceivingAreaBloc>().loaded()->packageDetailsModel.trackingNumber, next);
            QVERIFY(!get<ReceivingAreaBloc>().loaded()->isExistingPackage);
        }
    }

    // A dialog the work screen opened on the window (a question waiting for its answer, Help's
    // contact dialog) goes with the session: none stays over the sign-in screen with the last
    // session's case in it, and scans reach the sign-in screen.
    void sessionEndClosesTheWorksDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("question") << "question";
        QTest::newRow("contact") << "contact";
    }
    void sessionEndClosesTheWorksDialogs()
    {
        QFETCH(QString, dialog);
        const Station& at = stationOf(ModuleName::verification);
        prepare(at.name);
        nav().replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        signInByBadge(at);
        openWork(at, at.label);
        if (dialog == "question") {
            PopupRequest question;
            question.message = QStringLiteral("Do you want to save the verification?");
            question.actions = {{QStringLiteral("Yes"), QStringLiteral("yes")},
                                {QStringLiteral("No"), QStringLiteral("no")}};
            detach(m_app->screen().showPopup(question), QStringLiteral("test"));
        } else {
            Utils::buildContactUsDialog(&m_app->window())->showRoute();
        }
        const auto openDialogs = [this] {
            int open = 0;
            for (OverlayDialog* d : m_app->window().findChildren<OverlayDialog*>())
                open += d->isVisible() ? 1 : 0;
            return open;
        };
        QTRY_COMPARE(openDialogs(), 1);

        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 15000);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_COMPARE(openDialogs(), 0);
        QVERIFY(!Utils::isPopupOpen());
        signInByBadge(at);
    }

    // The control-scan id is the workstation's, stored by its device settings: a sign-out leaves
    // it, so the next session's sign-in and grossing saves still send it.
    void theControlScanOutlivesSignOut()
    {
        const QString badgeSignIn = QStringLiteral("/api/v2/loginusingqr");
        const QString grossingSave = QStringLiteral("/api/v2/savegrossingdetails");
        const QJsonValue controlScan(QStringLiteral("CS-GROSS-01"));
        const Station& at = stationOf(ModuleName::grossing);
        prepare(at.name);
        result(SessionManager::instance().setControlScan(controlScan.toString()));
        nav().replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        signInByBadge(at);
        QCOMPARE(backend().lastRequestTo(badgeSignIn)->json()["controlScan"], controlScan);

        tap(find<QPushButton>("grossingHomePower"));
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 15000);
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));

        signInByBadge(at);
        QCOMPARE(backend().requestsTo(badgeSignIn).size(), 2);
        QCOMPARE(backend().lastRequestTo(badgeSignIn)->json()["controlScan"], controlScan);

        // A verified cassette edits the jar; Save sends it.
        openWork(at, at.label);
        m_app->window().setFocus();
        scan("S26-2001-A-1");
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        QTest::keyClick(OverlayDialog::topRoute(&m_app->window()), Qt::Key_Escape);
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        tap(find<QToolButton>("grossingSaveButton"));
        QTRY_COMPARE(backend().requestsTo(grossingSave).size(), 1);
        QCOMPARE(backend().lastRequestTo(grossingSave)->json()["controlScan"], controlScan);
    }

    // The print-service directory can take its full time-out; the user signs out before it
    // answers. Its late reply leaves the sign-in screen where it is, with nobody signed in, and
    // the next badge still opens the station.
    void aLateReplyAfterSignOutKeepsTheSignInScreen()
    {
        const QString directory = QStringLiteral("/printdirectory/api/getqxservices");
        const Station& at = stationOf(ModuleName::embedding);
        prepare(at.name);
        backend().setFault(directory, {.hold = true});
        nav().replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        signInByBadge(at);
        QTRY_COMPARE(backend().heldCount(directory), 1);

        tap(find<QPushButton>("embeddingHomePower"));
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 15000);
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));

        backend().releaseHeld(directory);
        QVERIFY(test::waitUntilNoRequests());
        test::settle(300);
        QCOMPARE(nav().routeNames(), QStringList{Routes::login});

        backend().clearFaults();
        signInByBadge(at);
    }
};

QTEST_MAIN(TestSignInAgain)
#include "tst_sign_in_again.moc"
