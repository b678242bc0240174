// The Packages tab of the case-assembly home through the real widgets against the fake back end.

#include "AppHarness.h"
#include "TestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Navigator.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace test;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

const QString kList = QStringLiteral("/api/v1/caseassembly/getpackageslist");
const QString kSent = QStringLiteral("/api/v1/caseassembly/markassent");

UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Varga"},
                    {"title", ""},
                    {"formattedDisplayName", "Varga, Ines"},
                    {"commonKey", "ivarga"},
                    {"organizationName", "Lab One Pathology"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

} // namespace

class TestPackageList : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    CaseAssemblyPackageBloc& bloc() { return m_app->composition().get<CaseAssemblyPackageBloc>(); }
    QJsonObject lastList() { return backend().lastRequestTo(kList)->json(); }
    int rows()
    {
        auto* view = find<PackageListAndSearchView>("packageListAndSearchView");
        int n = 0;
        if (view)
            for (QWidget* w : view->findChildren<QWidget*>())
                if (w->objectName().startsWith("packageRow") && w->isVisible())
                    ++n;
        return n;
    }
    QWidget* row(int i) { return find<QWidget>(QStringLiteral("packageRow%1").arg(i)); }
    QString cell(int i, const QString& key) { return row(i)->findChild<QLabel*>("cell_" + key)->text(); }
    void idle() { QTRY_VERIFY(!bloc().state().isLoading && !bloc().state().isPaginating); }
    void scrollToEnd()
    {
        auto* bar = find<QScrollArea>("packageListScroll")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
    }
    void pick(const QString& combo, const QString& text)
    {
        auto* box = find<QComboBox>(combo);
        QTRY_VERIFY(box->findText(text) >= 0);
        const int index = box->findText(text);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    void openPackages()
    {
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        SharedPref::instance().setWorkStationId("WS-CA-01");
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(find<QWidget>("tab_Packages"));
        tap(find<QWidget>("tab_Packages"));
        QTRY_VERIFY(find<PackageListAndSearchView>("packageListAndSearchView"));
        QTRY_COMPARE(rows(), 10);
        idle();
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>();
        resetToSignedOut();
        clearPreferences();
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        settle(300);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    void firstRequestPagesAndRows()
    {
        openPackages();
        const QJsonObject body = backend().requestsTo(kList).first().json();
        QCOMPARE(body.value("status").toString(), QStringLiteral("new"));
        QCOMPARE(body.value("dateFilterType").toString(), QStringLiteral("24"));
        QCOMPARE(body.value("pageNumber").toInteger(), 1);
        QCOMPARE(body.value("labAccountId").toInteger(), 5101);
        for (const QString key : {"packageNumber", "createdBy", "createdDate", "pathologist", "locationName",
                                  "sentDate", "createdDateFrom", "createdDateTo"})
            QCOMPARE(body.value(key).toString(), QString());
        QCOMPARE(body.value("pathologistUserId").toInteger(), 0);
        QCOMPARE(body.value("destinationAcctId").toInteger(), 0);

        // The second package has no pathologist, ship-to or slides: "N/A" for blanks only.
        QCOMPARE(cell(1, "receiverUserName"), QStringLiteral("N/A"));
        QCOMPARE(cell(1, "destinationLocationName"), QStringLiteral("N/A"));
        QCOMPARE(cell(1, "countOfSlides"), QStringLiteral("0"));
        QVERIFY(!row(0)->findChild<QLabel*>("cell_receiverUserName")->font().italic());
        QVERIFY(row(0)->findChild<QToolButton*>("markPackageAsSent"));
        m_app->saveScreenshot("package_list");

        scrollToEnd();
        QTRY_VERIFY(find<QLabel>("packageSpinnerRow"));
        QTRY_COMPARE(rows(), 20);
        idle();
        QVERIFY(!find<QLabel>("packageSpinnerRow"));
        // An explicit false status: grey italics.
        QVERIFY(row(6)->findChild<QLabel*>("cell_receiverUserName")->font().italic());
        scrollToEnd();
        QTRY_COMPARE(rows(), 23);
        idle();
        QCOMPARE(lastList().value("pageNumber").toInteger(), 3);
    }

    void filtersAndClearAll()
    {
        openPackages();
        auto* number = find<QLineEdit>("packageNumberFilter");
        tap(number);
        QTest::keyClicks(number, "PKG-7012");
        QTest::keyClick(number, Qt::Key_Return);
        QTRY_COMPARE(rows(), 1);
        QCOMPARE(lastList().value("packageNumber").toString(), QStringLiteral("PKG-7012"));
        QTRY_VERIFY(find<QPushButton>("packageClearAll")->isVisible());

        tap(find<QPushButton>("packageClearAll"));
        QTRY_COMPARE(rows(), 10);
        QCOMPARE(lastList().value("packageNumber").toString(), QString());

        pick("packagePathologistFilter", "Dr. Ben Ortiz");
        QTRY_COMPARE(rows(), 7);
        QCOMPARE(lastList().value("pathologistUserId").toInteger(), 9002);
        pick("packageShipToFilter", "North Lab");
        idle();
        QCOMPARE(lastList().value("destinationAcctId").toInteger(), 6002);
        tap(find<QPushButton>("packageClearAll"));
        QTRY_COMPARE(rows(), 10);

        // "My Packages" comes first among the creators.
        auto* creators = find<QComboBox>("packageCreatedByFilter");
        QTRY_COMPARE(creators->itemText(1), QStringLiteral("My Packages"));
        pick("packageCreatedByFilter", "Noor Haddad");
        QTRY_COMPARE(rows(), 10);
        idle();
        QCOMPARE(lastList().value("createdBy").toString(), QStringLiteral("1002,1003"));
    }

    void sentListAndMarkAsSentSendsStoredValues()
    {
        openPackages();
        scrollToEnd();
        QTRY_COMPARE(rows(), 20);
        idle();
        const qsizetype before = backend().requestsTo(kList).size();
        tap(row(0)->findChild<QToolButton*>("markPackageAsSent"));
        QTRY_COMPARE(backend().store().value("caseassembly/sent").toArray().size(), 1);
        const QJsonObject sent = backend().store().value("caseassembly/sent").toArray().first().toObject();
        QCOMPARE(sent.value("packageId").toInteger(), 7001);
        QCOMPARE(sent.value("from").toString(), QStringLiteral("sent"));
        QCOMPARE(sent.value("recipientName").toString(), QStringLiteral("Front desk"));
        QCOMPARE(sent.value("address1").toString(), QStringLiteral("1 Main St"));
        QCOMPARE(sent.value("zip").toString(), QStringLiteral("73301"));
        QCOMPARE(sent.value("deliveryLocationId").toInteger(), 6001);
        // The loaded pages reload in order.
        QTRY_COMPARE(backend().requestsTo(kList).size(), before + 2);
        idle();
        const auto requests = backend().requestsTo(kList);
        QCOMPARE(requests.at(before).json().value("pageNumber").toInteger(), 1);
        QCOMPARE(requests.at(before + 1).json().value("pageNumber").toInteger(), 2);
        QTRY_COMPARE(rows(), 20);

        auto* status = find<QComboBox>("packageStatusFilter");
        status->setCurrentIndex(1);
        QTRY_COMPARE(rows(), 6);
        QCOMPARE(lastList().value("status").toString(), QStringLiteral("SENT"));
        QVERIFY(row(0)->findChild<QToolButton*>("revertPackage"));
        QVERIFY(!row(0)->findChild<QToolButton*>("markPackageAsSent"));
    }

    void tappingARowOpensItsDetails()
    {
        openPackages();
        bloc().add(CaseAssemblyToggleFilterExpanded{true});
        tap(row(0));
        settle(100);
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        bloc().add(CaseAssemblyToggleFilterExpanded{false});
        tap(row(0));
        QTRY_COMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        QTRY_VERIFY(find<QLabel>("packageDetailsNumber"));
        QTRY_COMPARE(find<QLabel>("packageDetailsNumber")->text(), QStringLiteral("PKG-7001"));
    }

    void failedRefreshShowsItsError()
    {
        backend().setFault(kList, fake::Fault{.status = 500});
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
        nav().replaceAll(Routes::caseAssemblyHome);
        QTRY_VERIFY(find<QWidget>("tab_Packages"));
        tap(find<QWidget>("tab_Packages"));
        QTRY_VERIFY(find<QLabel>("noRecordsFound") && find<QLabel>("noRecordsFound")->isVisible());
        QTRY_VERIFY(m_app->screen().currentSnackBar());
    }

    void closingWhileAPageIsOut()
    {
        openPackages();
        scrollToEnd();
        QTRY_VERIFY(bloc().state().isPaginating);
        nav().replaceAll(Routes::selectModule);
        settle(1500);
        QCOMPARE(bloc().state().packageList.size(), 20);
    }
};

QTEST_MAIN(TestPackageList)
#include "tst_package_list.moc"
