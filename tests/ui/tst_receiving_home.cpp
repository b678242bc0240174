// The receiving home through its real widgets: courier choice, typed and scanned tracking
// numbers and the gates that drop codes, the configuration fetch and its fallback, the app bar,
// sign-out and time-out, and the receiving screen it opens.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/ReceivingRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/SessionWatch.h"
#include "utils/Utils.h"
#include "view/login/LoginView.h"
#include "view/receiving_module/ReceivingHomeView.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace test;
namespace rc = fake::receiving;

namespace {

class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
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

UserLocationModel laboratory(qint64 account)
{
    UserLocationModel lab;
    lab.organizationId = 1001;
    lab.accountId = account;
    lab.userOrg = "North Lab Demo";
    lab.displayName = "North Main Lab";
    return lab;
}

// Counts the snack bars shown with each text.
class SnackBarCounter : public QObject {
public:
    QStringList shown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child->objectName() == "snackBar")
                if (auto* label = child->findChild<QLabel*>("snackBarMessage"))
                    shown << label->text();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestReceivingHome : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    SnackBarCounter m_snackBars;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    QLineEdit* field() { return find<QLineEdit>("receivingTrackingField"); }
    QStringList lookUps()
    {
        QStringList out;
        for (const fake::Request& r : backend().requestsTo(rc::kScannedDataPath))
            out << r.json().value("scanData").toString() + "/" + r.json().value("courier").toString();
        return out;
    }
    QList<fake::Request> configRequests()
    {
        return backend().requestsTo("/api/v2/masterdata/getaccountcasetypeconfig");
    }
    ReceivingAreaBloc& area() { return m_app->composition().get<ReceivingAreaBloc>(); }

    // A scanner types into whatever has the focus: fast keys ended by Enter.
    void scan(const QString& text)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        for (QChar c : text)
            QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
    }

    void openHome(bool expectCouriers = true)
    {
        nav().replaceAll(Routes::receivingHome, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        QTRY_VERIFY(find<QLabel>("receivingHomeUserName") &&
                    find<QLabel>("receivingHomeUserName")->isVisible());
        if (expectCouriers)
            QTRY_COMPARE(couriers().size(), 2);
    }
    QList<QPushButton*> couriers()
    {
        QList<QPushButton*> out;
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>("receivingCourier"))
            if (b->isVisible())
                out << b;
        return out;
    }
    void pickCourier(const QString& name)
    {
        for (QPushButton* b : couriers())
            if (b->text() == name)
                tap(b);
        QTRY_COMPARE(find<ReceivingHomeView>("receivingHome")->selectedCourier(), name);
    }
    // Takes the focus from the tracking field, as a tap beside it does.
    void leaveField()
    {
        tap(find<QLabel>("receivingHomeTitle"));
        QVERIFY(!field()->hasFocus());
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
        m_app = std::make_unique<AppHarness>();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(userJson())));
        SharedPref::instance().setModuleName(ModuleName::receiving);
        SharedPref::instance().setWorkStationId("WS-RCV-1");
        SharedPref::instance().setLaboratory(laboratory(2101));
        m_snackBars.shown.clear();
        m_app->window().installEventFilter(&m_snackBars);
    }

    void cleanup()
    {
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    void aScanBeforeACourierAsksForOneOnce()
    {
        openHome();
        QCOMPARE(find<QLabel>("receivingHomeTitle")->text(), QString("Receiving Station"));
        QCOMPARE(find<QLabel>("receivingScanPanelTitle")->text(), QString("Scan a Package"));
        QCOMPARE(field()->placeholderText(), QString("Scan Tracking#"));
        QVERIFY(!find<QToolButton>("receivingTrackingArrow")->isEnabled());
        QStringList names;
        for (QPushButton* b : couriers())
            names << b->text();
        QCOMPARE(names, (QStringList{"FedEx", "UPS"}));
        m_app->saveScreenshot("receiving_home");

        leaveField();
        scan("1Z-RCV-5501");
        QTRY_COMPARE(m_snackBars.shown, QStringList{"Please select a courier"});
        // Typed into the field and sent: asked again, once.
        tap(field());
        scan("1Z-RCV-5501");
        QTRY_COMPARE(m_snackBars.shown, (QStringList{"Please select a courier", "Please select a courier"}));
        QVERIFY(configRequests().isEmpty());
        // Blanks with a courier: nothing.
        pickCourier("UPS");
        field()->clear();
        tap(field());
        QTest::keyClicks(field(), "   ");
        QVERIFY(!find<QToolButton>("receivingTrackingArrow")->isEnabled());
        QTest::keyClick(field(), Qt::Key_Return);
        settle(100);
        QVERIFY(configRequests().isEmpty());
        QCOMPARE(m_snackBars.shown.size(), 2);
        QCOMPARE(field()->maxLength(), 50);
    }

    void aScanIntoTheFocusedFieldOpensTheScreenOnce()
    {
        openHome();
        pickCourier("UPS");
        tap(field());
        scan("1Z-RCV-5501"); // the listener hears it too, and drops it
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        settle(200);
        QCOMPARE(configRequests().size(), 1);
        QCOMPARE(lookUps(), QStringList{"1Z-RCV-5501/UPS"});
        QCOMPARE(nav().routeNames().size(), 2);
        QCOMPARE(field()->text(), QString()); // emptied once the screen opened
    }

    void codesAreDroppedUnderTheOverlayADialogOrAnotherScreen()
    {
        openHome();
        pickCourier("FedEx");
        leaveField();
        m_app->screen().showLoader();
        scan("NOPE-1");
        m_app->screen().closeLoader();
        Utils::setPopupOpen(true);
        scan("NOPE-2");
        Utils::setPopupOpen(false);
        settle(100);
        QVERIFY(configRequests().isEmpty());
        QVERIFY(m_snackBars.shown.isEmpty());
        // A scan while nothing is in the way opens the screen; the home then hears nothing.
        scan("BRAND-NEW-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        backend().clearLog();
        find<ReceivingHomeView>("receivingHome")->handleBarcodeScan("BRAND-NEW-2");
        settle(100);
        QVERIFY(configRequests().isEmpty());
    }

    void theFallbackConfigurationIsUsedSilently()
    {
        SharedPref::instance().setLaboratory(laboratory(2102));
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("BRAND-NEW-3");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QCOMPARE(configRequests().size(), 2);
        QCOMPARE(configRequests().last().json().value("labAccountId").toInt(), -1);
        QVERIFY(m_snackBars.shown.isEmpty());
    }

    void noConfigurationKeepsTheHome()
    {
        openHome();
        pickCourier("UPS");
        fake::Fault fault;
        fault.status = 500;
        backend().setFault("/api/v2/masterdata/getaccountcasetypeconfig", fault);
        leaveField();
        scan("BRAND-NEW-4");
        QTRY_COMPARE(m_snackBars.shown, QStringList{"Failed to retrieve configuration JSON."});
        QCOMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }

    void noCouriersWithoutALaboratory()
    {
        SharedPref::instance().setLaboratory(std::nullopt);
        openHome(false);
        QTRY_VERIFY(find<QLabel>("receivingNoCouriers")->isVisible());
        QCOMPARE(find<QLabel>("receivingNoCouriers")->text(), QString("No Courior to display"));
        QVERIFY(couriers().isEmpty());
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
        QTRY_COMPARE(find<QLabel>("receivingHomeUserName")->text(), shown);
        QCOMPARE(find<QLabel>("receivingHomeUserName")->toolTip(), name);
        QCOMPARE(find<QLabel>("receivingHomeOrganization")->isVisible(), orgShown);
    }

    void powerSignsOutWithoutSessionExpired()
    {
        openHome();
        QPointer<QWidget> home = find<QWidget>("receivingHome");
        QList<QPointer<QTimer>> watches;
        for (QTimer* t : home->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (t->interval() == 1000)
                watches << t;
        QCOMPARE(watches.size(), 2);
        tap(find<QPushButton>("receivingHomePower"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::login});
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));
        QVERIFY(!showsText(LoginView::kSessionExpired));
        QTRY_VERIFY(!home);
        for (const QPointer<QTimer>& t : watches)
            QVERIFY(!t);
    }

    void aTimeOutSavesAnEditedPackageThenSaysSo()
    {
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        area().add(UpdateFacilitySampleTypesEvent{1, 0}); // counts "2" and 0: no validation runs
        QVERIFY(area().loaded()->isReceivingAreaEdited);
        fake::Fault slow;
        slow.delayMs = 1500;
        backend().setFault(rc::kSavePath, slow);

        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 10000);
        QCOMPARE(backend().requestsTo(rc::kSavePath).size(), 1);
        const QJsonObject saved = backend().lastRequestTo(rc::kSavePath)->json();
        QCOMPARE(saved.value("From").toString(), QString("save"));
        QCOMPARE(saved.value("packageId").toInt(), 5501);
        QCOMPARE(saved.value("courier").toString(), QString("UPS"));
        QTRY_VERIFY(showsText(LoginView::kSessionExpired));
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
    }

    // The README's first run: a courier and the tracking number it names reach the package.
    void aNewcomerReachesThePackage()
    {
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_COMPARE(find<QLabel>("receivingStandInTitle")->text(),
                     QString("1Z-RCV-5501 \u2014 UPS \u2014 package 5501"));
        auto* list = find<QListWidget>("receivingStandInFacilities");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("Riverside Clinic \u2014 3 samples, 2 receipts"));
        m_app->saveScreenshot("receiving_standin");
        tap(find<QPushButton>("receivingStandInBack"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
        QCOMPARE(find<ReceivingHomeView>("receivingHome")->selectedCourier(), QString("UPS"));

        // A package the back end cannot load shows the error panel; Close goes home.
        pickCourier("FedEx");
        leaveField();
        scan("FX-EMPTY-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(find<QLabel>("receivingErrorTitle") && find<QLabel>("receivingErrorTitle")->isVisible());
        tap(find<QPushButton>("receivingErrorRetry"));
        QTRY_COMPARE(lookUps().size(), 3);
        tap(find<QPushButton>("receivingErrorClose"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }
};

QTEST_MAIN(TestReceivingHome)
#include "tst_receiving_home.moc"
