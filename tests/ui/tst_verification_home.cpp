// The verification home through its real widgets: scanner and typed entries, the gate that drops
// codes, the app bar, settings, sign-out and time-out, and the case screen it opens.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/VerificationRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/login/LoginView.h"
#include "view/shell/Navigator.h"
#include "view/verification_module/VerificationHomeView.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"

#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
namespace vf = fake::verification;

namespace {

class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

class FixedConfig final : public WorkstationConfigSource {
public:
    std::optional<WorkstationConfiguration> config;
    std::optional<WorkstationConfiguration> loadedConfiguration() const override { return config; }
    void reloadPrintingServices() override {}
};

QJsonObject userJson(const QString& displayName = "Sam Setup", const QString& org = "North Lab Demo")
{
    return {{"firstName", "Sam"},
            {"lastName", "Setup"},
            {"title", "Dr."},
            {"formattedDisplayName", displayName},
            {"organizationName", org},
            {"userId", 1010},
            {"organizationId", 1001},
            {"accountId", 2101},
            {"sessionTimeOut", 60},
            {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}}}},
            {"error", ""}};
}

WorkstationConfiguration stations(int count)
{
    DeviceAndModuleSettingField modules;
    modules.key = "modules";
    for (int i = 0; i < count; ++i) {
        DeviceAndModuleSettingField card;
        card.key = i == 0 ? "verification" : "grossing";
        modules.children << card;
    }
    WorkstationConfiguration c;
    c.numOfModulesConfigured = {modules};
    return c;
}

} // namespace

class TestVerificationHome : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    FixedConfig* m_config = nullptr;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    QLineEdit* field() { return find<QLineEdit>("verificationScanField"); }
    QStringList scansSent()
    {
        QStringList out;
        for (const fake::Request& r : backend().requestsTo(vf::kScanPath))
            out << r.json().value("scanData").toString();
        return out;
    }
    VerificationAreaBloc& area() { return m_app->composition().get<VerificationAreaBloc>(); }

    // A scanner types into whatever has the focus: fast keys ended by Enter.
    void scan(const QString& text)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        for (QChar c : text)
            QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
    }

    void openHome()
    {
        nav().replaceAll(Routes::verificationHome, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        QTRY_VERIFY(find<QLabel>("verificationHomeUserName") &&
                    find<QLabel>("verificationHomeUserName")->isVisible());
        m_app->window().setFocus();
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
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        SessionWatch::instance().reset();
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::verification,
                                                                 .workstation = "WS-VER-3",
                                                                 .user = UserModel::fromMap(userJson())});
        m_app->composition().registerFactory<WorkstationConfigSource>([this](CorvaLog&) {
            auto c = std::make_unique<FixedConfig>();
            m_config = c.get();
            return c;
        });
    }

    void cleanup()
    {
        m_app.reset();
        m_config = nullptr;
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // A scanner on X with no field focused: the label reaches the back end as its keys typed it.
    void xScannerKeepsCapitals_data()
    {
        QTest::addColumn<test::WedgeStyle>("style");
        QTest::newRow("shift up before the release") << test::WedgeStyle::shiftUpEarly;
        QTest::newRow("remapped keys") << test::WedgeStyle::remapped;
        QTest::newRow("overlapping keys") << test::WedgeStyle::interleaved;
    }
    void xScannerKeepsCapitals()
    {
        QFETCH(test::WedgeStyle, style);
        openHome();
        test::wedgeScan(&m_app->window(), "Ab:12_Cd", style);
        QTRY_COMPARE(scansSent(), QStringList{"Ab;12-Cd"});
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    void scannerCodesAreNormalisedTypedTextIsNot()
    {
        openHome();
        QCOMPARE(find<QLabel>("verificationHomeStationTitle")->text(), QString("Verification"));
        QCOMPARE(find<QLabel>("verificationScanPanelTitle")->text(), QString("Scan a Jar"));
        QCOMPARE(field()->placeholderText(), QString("Scan Accession# / Material ID"));
        QVERIFY(!find<QToolButton>("verificationScanArrow")->isEnabled());
        // The arrow is an icon, not a font's glyph.
        QVERIFY(find<QToolButton>("verificationScanArrow")->text().isEmpty());
        QVERIFY(!find<QToolButton>("verificationScanArrow")->icon().isNull());
        m_app->saveScreenshot("verification_home");

        scan("AB:12_3");
        QTRY_COMPARE(scansSent(), QStringList{"AB;12-3"});
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(showsText("Invalid Material"));

        tap(field());
        QTest::keyClicks(field(), "AB:12_3 ");
        QCOMPARE(field()->text(), QString("AB:12_3")); // no blanks in the field
        QVERIFY(find<QToolButton>("verificationScanArrow")->isEnabled());
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_COMPARE(scansSent(), QStringList({"AB;12-3", "AB:12_3"}));
        QCOMPARE(field()->text(), QString());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());

        QTest::keyClicks(field(), "x");
        tap(find<QToolButton>("verificationScanArrow"));
        QTRY_COMPARE(scansSent().size(), 3);
    }

    void codesAreDroppedUnderOverlayDialogCaseScreenAndField()
    {
        openHome();
        m_app->screen().showLoader();
        scan("NOPE-1");
        m_app->screen().closeLoader();
        Utils::setPopupOpen(true);
        scan("NOPE-2");
        Utils::setPopupOpen(false);
        tap(field());
        scan("NOPE-3"); // the field takes it as typed text
        QCOMPARE(field()->text(), QString());
        QTRY_COMPARE(scansSent(), QStringList{"NOPE-3"}); // sent by the field's Enter, not the scanner
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());

        // The case screen on top: the home hears nothing.
        field()->clearFocus();
        m_app->window().setFocus();
        scan("S24-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        backend().clearLog();
        scan("S24-10");
        QVERIFY(!m_app->screen().isLoaderVisible()); // a load would show the overlay at once
        QVERIFY(scansSent().isEmpty());
    }

    void aClearedFieldAsksForTheAccessionNumber()
    {
        openHome();
        tap(field());
        QVERIFY(find<QLabel>("verificationScanError")->text().isEmpty());
        QTest::keyClick(field(), 'A');
        QTest::keyClick(field(), Qt::Key_Backspace);
        QCOMPARE(find<QLabel>("verificationScanError")->text(), QString("Please enter accession number."));
        QTest::keyClick(field(), Qt::Key_Return);
        QTest::keyClick(field(), ' ');
        QTest::keyClick(field(), Qt::Key_Return);
        QVERIFY(scansSent().isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());

        // A tap outside the field gives the scanner back to the home.
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        tap(field());
        QVERIFY(field()->hasFocus());
        tap(find<QLabel>("verificationHomeStationTitle"));
        QVERIFY(!field()->hasFocus());
        scan("S24-3");
        QTRY_COMPARE(scansSent().size(), 1);
        QCOMPARE(scansSent().last(), QString("S24-3"));
    }

    void longNamesAreShortened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("org");
        QTest::addColumn<bool>("orgShown");
        const QString n38 = QString("N").repeated(38);
        const QString n39 = QString("M").repeated(39);
        QTest::newRow("38 whole") << n38 << n38 << "NULL" << false;
        QTest::newRow("39 shortened") << n39 << QString("M").repeated(34) + "..."
                                      << "Lab" << true;
    }
    void longNamesAreShortened()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, org);
        QFETCH(bool, orgShown);
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(userJson(name, org))));
        openHome();
        QTRY_COMPARE(find<QLabel>("verificationHomeUserName")->text(), shown);
        QCOMPARE(find<QLabel>("verificationHomeUserName")->toolTip(), name);
        QCOMPARE(find<QLabel>("verificationHomeOrganization")->isVisible(), orgShown);
    }

    void settingsOpenDirectlyOrThroughTheMenu()
    {
        openHome();
        m_app->composition().get<WorkstationConfigSource>();
        m_config->config = stations(1);
        tap(find<QToolButton>("verificationHomeSettings"));
        QTRY_COMPARE(find<VerificationHomeView>("verificationHome")->pageIndex(), 3);
        QVERIFY(find<QLabel>("verificationHomeTitle")->isVisible());
        QVERIFY(!field()->isVisible());
        QCOMPARE(find<QLabel>("verificationHomeTitle")->text(), QString("Device Settings"));
        tap(find<QToolButton>("verificationHomeHome"));
        QVERIFY(field()->isVisible());

        m_config->config = stations(2);
        tap(find<QToolButton>("verificationHomeSettings"));
        QStringList entries;
        for (QPushButton* item : m_app->window().findChildren<QPushButton*>("settingsMenuItem"))
            if (item->isVisible())
                entries << item->text();
        QCOMPARE(entries, QStringList({"Device Settings", "Select Process"}));
        for (QPushButton* item : m_app->window().findChildren<QPushButton*>("settingsMenuItem"))
            if (item->isVisible() && item->text() == "Select Process") {
                tap(item);
                break;
            }
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::selectModule});
    }

    void powerSignsOutWithoutSessionExpired()
    {
        openHome();
        QPointer<QWidget> home = find<QWidget>("verificationHome");
        QList<QPointer<QTimer>> watches;
        for (QTimer* t : home->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (t->interval() == 1000)
                watches << t;
        QCOMPARE(watches.size(), 2);
        tap(find<QPushButton>("verificationHomePower"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::login});
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));
        QVERIFY(!showsText(LoginView::kSessionExpired));
        // Both watches went with the home.
        QTRY_VERIFY(!home);
        for (const QPointer<QTimer>& t : watches)
            QVERIFY(!t);
    }

    void backAsksToExit()
    {
        openHome();
        QTest::keyClick(find<QWidget>("verificationHome"), Qt::Key_Back);
        QTRY_VERIFY(showsText("Do you want to exit the app?"));
        QPushButton* no = nullptr;
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == "No")
                no = b;
        QVERIFY(no);
        tap(no);
        QTRY_VERIFY(!showsText("Do you want to exit the app?"));
        QCOMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
    }

    // The session ends over a verified jar: the save goes out first. When it succeeds the user is
    // signed out; when it fails the case stays on screen, still edited.
    void aTimeOutSavesEditedJarsFirst_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void aTimeOutSavesEditedJarsFirst()
    {
        QFETCH(bool, fails);
        openHome();
        scan("S24-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        scan("S24-1;B");
        QTRY_VERIFY(std::get<VerificationAreaLoaded>(area().state()).isVerificationAreaEdited);
        // The cards are rebuilt as the state changes: look the card up on every try.
        const auto colour = [this] {
            auto* card = find<QFrame>("verificationJarCard_1");
            return card ? card->property("jarColour").toString() : QString();
        };
        QTRY_COMPARE(colour(), QString("green"));
        fake::Fault slow;
        slow.delayMs = 2000;
        if (fails)
            slow.status = 500;
        backend().setFault(vf::kSavePath, slow);

        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        if (fails) {
            QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(vf::kSavePath).size(), 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!SessionWatch::instance().isEndingSession(), 10000);
            QCOMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
            QVERIFY(std::get<VerificationAreaLoaded>(area().state()).isVerificationAreaEdited);
            QCOMPARE(colour(), QString("green"));
            QVERIFY(result(SessionManager::instance().getUserDetails()));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 10000);
        QCOMPARE(backend().requestsTo(vf::kSavePath).size(), 1);
        const QJsonObject saved = backend().lastRequestTo(vf::kSavePath)->json();
        QCOMPARE(saved.value("jarsInfo").toArray().at(1)["isJarVerified"], QJsonValue(true));
        QCOMPARE(saved.value("performedBy").toInt(), 1010); // sent before the session was cleared
        QTRY_VERIFY(showsText(LoginView::kSessionExpired));
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
    }

    void aLogoutLeftFromLastSessionKeepsTheNewHome()
    {
        auto& home = m_app->composition().get<VerificationHomeBloc>();
        result(home.logOutEvent(false));
        QVERIFY(std::holds_alternative<VerificationLogoutState>(home.state()));
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(userJson())));
        openHome(); // the user shown: the home's load replaced the old state while it watched
        QVERIFY(std::holds_alternative<VerificationHomeLoadedState>(home.state()));
        QCOMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
    }

    // The home entered again (another station picked and this one again, without a sign-out)
    // shows its user, and a scan opens the case.
    void aHomeEnteredAgainShowsItsUser()
    {
        openHome();
        nav().replaceAll(Routes::selectModule, {});
        QTRY_VERIFY(find<QLabel>("selectProcessTitle"));
        openHome();
        scan("S24-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
    }

    // The README's first run: the case it names opens on the case screen with its jars.
    void aNewcomerReachesTheCaseScreen()
    {
        openHome();
        scan("S24-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        QTRY_COMPARE(find<QPushButton>("verificationAccession")->text(),
                     QString("S24-1 (Surgical Pathology)"));
        QTRY_COMPARE(find<QLabel>("verificationJarsHeader")->text(), QString("Jar(s) 1/3"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(find<QToolButton>("verificationCaseHome"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
    }
};

QTEST_MAIN(TestVerificationHome)
#include "tst_verification_home.moc"
