// The bulk scan screen through its real widgets against the fake back end: scans into the screen
// and the current-scans overlay, the hand-over to verification, the slide table, search,
// grouping, Finish and its save, the countdown, and the exit question.
#include "AppHarness.h"
#include "app/StartUp.h"
#include "data/services/local_box/LocalBoxService.h"
#include "TestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkTableColumns.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkPackageBar.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyScaningPage.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyStandIns.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Navigator.h"

#include <QComboBox>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace test;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

const QString kCaseInfo = QStringLiteral("/api/v1/caseassembly/getcaseinfo");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savescannedslides");
const QString kBulkSlides = QStringLiteral("/api/v1/caseassembly/getallslidesforbulkscan");

UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Okafor"},
                    {"title", ""},
                    {"formattedDisplayName", "Okafor, Ines"},
                    {"organizationName", "Lab One Pathology"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

const QString kValidation = QStringLiteral("/api/v1/caseassembly/runvalidation");

} // namespace

class TestCaseAssemblyBulk : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;
    QTemporaryDir m_appData;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    CaseAssemblyBulkBloc& bulk() { return m_app->composition().get<CaseAssemblyBulkBloc>(); }
    QJsonArray saves() { return backend().store().value("caseassembly/saved").toArray(); }
    CurrentBulkScanOverlay* overlay() { return qobject_cast<CurrentBulkScanOverlay*>(OverlayDialog::topRoute(&m_app->window())); }
    QString snack()
    {
        QWidget* bar = m_app->screen().currentSnackBar();
        if (!bar)
            return QString();
        QStringList texts;
        for (QLabel* label : bar->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(' ');
    }
    void scanner(const QString& code, QWidget* target)
    {
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    QStringList cards()
    {
        QStringList out;
        for (QFrame* f : m_app->window().findChildren<QFrame*>())
            if (f->objectName().startsWith("bulkCard_") && f->isVisible())
                out << f->objectName().mid(9);
        out.sort();
        return out;
    }
    void signIn()
    {
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        SharedPref::instance().setWorkStationId("WS-CA-01");
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
    }
    // The bulk screen pushed over a plain route, with the box loaded but no home ever shown.
    void openWithoutHome(const QVariantMap& args)
    {
        signIn();
        bulk().add(FetchBulkListRequested{false});
        QTRY_VERIFY(!bulk().state().originalBoxList.isEmpty() && !bulk().state().isLoading);
        nav().replaceAll(kProbeRoute);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        nav().push(Routes::caseAssemblyBulk, args);
        QTRY_VERIFY(find<QLineEdit>("bulkScanField"));
    }
    // A slide through the screen's field and the overlay's "Next", validated.
    void scanAndNext(const QString& label)
    {
        scanner(label, find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(bulk().pendingVerifyList.isEmpty() && bulk().state().validateIds.isEmpty());
    }
    static inline const QString kProbeRoute = QStringLiteral("bulkTestProbe");

    // The home in bulk mode with the box loaded, then the bulk screen opened with `first`.
    void openBulk(const QString& first)
    {
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        SharedPref::instance().setWorkStationId("WS-CA-01");
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<ToggleButton>("caseAssemblyModeToggle"));
        QTRY_VERIFY(!bulk().state().originalBoxList.isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(!bulk().state().isLoading);
        // The validation reads the home's override rule: the home is loaded first.
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyHomeLoadedState>(
            m_app->composition().get<CaseAssemblyHomeBloc>().state()));
        nav().push(Routes::caseAssemblyBulk, {{Routes::scanDataArg, first}});
        QTRY_VERIFY(find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        QCOMPARE(find<QLineEdit>("bulkScanField")->text(), QString());
    }
    QPushButton* finishButton() { return find<QWidget>("bulkFinish")->findChild<QPushButton*>("finishButton"); }
    QLineEdit* overlayField() { return overlay()->findChild<QLineEdit*>("bulkOverlayScanField"); }

private slots:
    void initTestCase()
    {
        // The bulk box is a local store: it needs the application's data folder.
        QVERIFY(m_appData.isValid());
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        LocalBoxService::reset();
        result(StartUp::prepareStores());
    }
    void init()
    {
        Navigator::registerRoute(kProbeRoute, [](const QVariantMap&) {
            auto* probe = new QLabel(QStringLiteral("probe"));
            probe->setObjectName(kProbeRoute);
            return probe;
        });
        Utils::setConnectivityService(&m_online);
        CurrentBulkScanOverlayOpener::tickMs = 1000 * 1000; // the tests tick by hand
        m_app = std::make_unique<AppHarness>();
        resetToSignedOut();
        clearPreferences();
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->window().findChildren<QMediaPlayer*>().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        settle(300);
        // The box reload that leaving the screen starts ends before the next test's box.
        QTRY_VERIFY_WITH_TIMEOUT(!bulk().state().isLoading && !m_app->screen().isLoaderVisible(), 10000);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    void tableRules()
    {
        using bulktable::columns;
        QCOMPARE(columns(BulkListGroupBy::byAll).size(), 7);
        for (const auto& c : columns(BulkListGroupBy::byCase))
            QVERIFY(c.key != "Accession #");
        for (const auto& c : columns(BulkListGroupBy::byPathologist))
            QVERIFY(c.key != "Pathologist");
        BulkScanItem s;
        QCOMPARE(bulktable::groupKey(s, BulkListGroupBy::byPathologist), QString("N/A"));
        QCOMPARE(bulktable::priorityMarker("None|None"), QString());
        QCOMPARE(bulktable::priorityMarker("STAT|#E15353"), QString("STAT"));
        QCOMPARE(CurrentBulkScanOverlay::accessionShown("B24-1 X"), QString("B24-1"));
        // Only findings typed exactly "Message" count; an isolated slide shows none.
        s.caseId = 7;
        s.slideSequenceLabel = "L1";
        ValidationResultModal r;
        r.slideLabelId = "L1";
        r.rulesResults = {ValidationRuleResult{"Message", "Duplicate Slide", "x"},
                          ValidationRuleResult{"message", "x", "x"}, ValidationRuleResult{"Assign", "x", "x"}};
        QMap<qint64, QList<ValidationResultModal>> results{{7, {r}}};
        QCOMPARE(bulktable::failureCount(s, results), 1);
        s.isIsolated = true;
        QCOMPARE(bulktable::failureCount(s, results), 0);
    }

    void bulkRoadScanOverlayVerifySave()
    {
        openBulk("  B24-1;A;1;1 ");
        CurrentBulkScanOverlay* o = overlay();
        QCOMPARE(o->remainingSeconds(), 5);
        QCOMPARE(o->findChild<QLabel*>("bulkOverlayPath")->text(), QString("Dr. Mara Quint"));
        o->tick();
        QCOMPARE(o->remainingSeconds(), 4);
        scanner("B24-1;A;1;2", overlayField());
        QTRY_COMPARE(bulk().currentScanList.size(), 2);
        QCOMPARE(o->remainingSeconds(), 5); // restarted by a new slide
        o->tick();
        scanner("B24-1;A;1;2", overlayField()); // the same label again: no restart
        settle(100);
        QCOMPARE(o->remainingSeconds(), 4);
        scanner("B24-1;A;1;3", overlayField());
        QTRY_COMPARE(bulk().currentScanList.size(), 3);
        // Another case: the first three are handed over, the overlay stays.
        scanner("B24-2;A;1;1", overlayField());
        QTRY_COMPARE(bulk().state().verifiedList.size(), 3);
        QCOMPARE(overlay(), o);
        QCOMPARE(bulk().currentScanList.size(), 1);
        QCOMPARE(o->findChild<QLabel*>("bulkOverlayPath")->text(), QString("N/A")); // case 80001: no pathologist
        m_app->saveScreenshot("bulk_overlay");
        tap(o->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards(), QStringList({"B24-1;A;1;1", "B24-1;A;1;2", "B24-1;A;1;3", "B24-2;A;1;1"}));
        QTRY_VERIFY(bulk().state().validateIds.isEmpty());
        QCOMPARE(backend().requestsTo(kValidation).size(), 2); // one per case

        // Search: two quick keystrokes, one search 400 ms later.
        auto* search = find<QLineEdit>("bulkSearchField");
        QTest::keyClicks(search, "B24-2");
        QTRY_COMPARE(cards(), QStringList({"B24-2;A;1;1"}));
        search->clear();
        QTRY_COMPARE(cards().size(), 4);
        QTest::keyClicks(search, "ZZZ");
        QTRY_VERIFY(find<QLabel>("bulkMessage")->isVisible());
        QCOMPARE(find<QLabel>("bulkMessage")->text(), CaseAssembleBulkScanView::kNotFound);
        search->clear();
        QTRY_COMPARE(cards().size(), 4);

        auto* group = find<QComboBox>("bulkGroupBy");
        group->setCurrentIndex(2);
        emit group->activated(2);
        QTRY_VERIFY(find<QLabel>("bulkGroup_B24-1") && find<QLabel>("bulkGroup_B24-2"));
        m_app->saveScreenshot("bulk_grouped_by_case");
        group->setCurrentIndex(1);
        emit group->activated(1);
        QTRY_VERIFY(find<QLabel>("bulkGroup_N/A") && find<QLabel>("bulkGroup_Dr. Mara Quint"));

        const qsizetype reloads = backend().requestsTo(kBulkSlides).size();
        tap(finishButton());
        QTRY_COMPARE(saves().size(), 1);
        const QJsonObject body = saves().first().toObject();
        QCOMPARE(body.value("labOrgId"), QJsonValue("101"));
        QCOMPARE(body.value("scannedSlideDetails").toArray().size(), 4);
        QVERIFY(!body.contains("packageId"));
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kSaved);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QTRY_VERIFY(backend().requestsTo(kBulkSlides).size() > reloads);
        QCOMPARE(saves().size(), 1);
    }

    void countdownClosesAndDuplicateBlocksFinish()
    {
        openBulk("B24-3;A;1;1");
        CurrentBulkScanOverlay* o = overlay();
        for (int expected : {4, 3, 2, 1}) {
            o->tick();
            QCOMPARE(o->remainingSeconds(), expected);
            QCOMPARE(o->findChild<QPushButton*>("bulkOverlayNext")->text().right(1), QString::number(expected));
        }
        QVERIFY(overlay());
        o->tick();
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards(), QStringList({"B24-3;A;1;1"}));
        QTRY_VERIFY(bulk().state().validateIds.isEmpty());

        // The same slide again: a duplicate; a barrier tap hands it over.
        auto* field = find<QLineEdit>("bulkScanField");
        scanner("B24-3;A;1;1", field);
        QTRY_VERIFY(overlay());
        QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(5, overlay()->height() - 5));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(bulk().state().verifiedList.size(), 2);
        QTRY_VERIFY(bulk().state().validateIds.isEmpty());
        QTRY_COMPARE(find<QLabel>("bulkFailedCount")->text(), QString("2"));
        tap(finishButton());
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kFinishValidation);
        settle(200);
        QCOMPARE(saves().size(), 0);

        // Once more: the duplicate tile's close icon drops that scan and closes only the overlay.
        scanner("B24-3;A;1;1", field);
        QTRY_VERIFY(overlay() && overlay()->findChild<QToolButton*>("bulkOverlayDuplicateClose"));
        tap(overlay()->findChild<QToolButton*>("bulkOverlayDuplicateClose"));
        QTRY_VERIFY(!overlay());
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        settle(100);
        QVERIFY(bulk().currentScanList.isEmpty());
        QCOMPARE(bulk().state().verifiedList.size(), 2);

        // Exit asks while slides are verified; "No" stays, "Yes" leaves.
        tap(find<QToolButton>("bulkHomeIcon"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        auto buttonOf = [this](const QString& text) -> QPushButton* {
            for (QPushButton* b : OverlayDialog::topRoute(&m_app->window())->findChildren<QPushButton*>())
                if (b->text() == text)
                    return b;
            return nullptr;
        };
        QTRY_VERIFY(buttonOf("No"));
        tap(buttonOf("No"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        tap(find<QToolButton>("bulkHomeIcon"));
        QTRY_VERIFY(buttonOf("Yes"));
        tap(buttonOf("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QTRY_VERIFY(bulk().state().verifiedList.isEmpty());
    }

    void savedClosesOnlyItsOwnRoute()
    {
        openBulk("B24-21;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(bulk().state().validateIds.isEmpty() && !bulk().state().verifiedList.isEmpty());
        tap(finishButton());
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kSaved);
        // Another route covers the screen before the 800 ms are over: it stays.
        nav().push(kProbeRoute);
        QTRY_VERIFY(!find<QWidget>("caseAssemblyBulkScreen"));
        QCOMPARE(nav().routeNames(), QStringList({Routes::caseAssemblyHome, kProbeRoute}));
        QCOMPARE(saves().size(), 1);
    }

    void scannerCodesWithoutAFocusedField()
    {
        openBulk("B24-14;A;1;1");
        // The overlay open and its field without the focus: the code is a scan of the overlay.
        overlayField()->clearFocus();
        QTest::keyClicks(overlay()->panel(), " B24-14;A;1;2 ");
        QTest::keyClick(overlay()->panel(), Qt::Key_Return);
        QTRY_COMPARE(bulk().currentScanList.size(), 2);
        QCOMPARE(bulk().state().currentVerifiedSlide->item.slideSequenceLabel, QString("B24-14;A;1;2"));
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(bulk().state().validateIds.isEmpty() && bulk().state().verifiedList.size() == 2);

        // A tap beside the controls leaves no field focused; the next code is the screen's scan.
        auto* screen = find<QWidget>("caseAssemblyBulkScreen");
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(screen->width() / 2, screen->height() - 5));
        QTRY_VERIFY(!find<QLineEdit>("bulkScanField")->hasFocus());
        QTest::keyClicks(screen, "B24-15;A;1;1");
        QTest::keyClick(screen, Qt::Key_Return);
        QTRY_VERIFY(overlay());
        QCOMPARE(bulk().state().currentVerifiedSlide->item.slideSequenceLabel, QString("B24-15;A;1;1"));
        QCOMPARE(bulk().currentScanList.size(), 1);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());

        QTRY_COMPARE(backend().requestsTo(kValidation).size(), 2);
        QTRY_VERIFY(bulk().state().validateIds.isEmpty() && bulk().state().verifiedList.size() == 3);

        // Typed into the focused field, a code is handled once, by its Enter.
        scanAndNext("B24-16;A;1;1");
        QTRY_COMPARE(backend().requestsTo(kValidation).size(), 3);
        settle(200);
        QCOMPARE(bulk().state().verifiedList.size(), 4);
    }

    void validationWithoutTheHomeAndFinishAsksAgain()
    {
        openWithoutHome({{Routes::scanDataArg, QString()}});
        QVERIFY(!std::holds_alternative<CaseAssemblyHomeLoadedState>(
            m_app->composition().get<CaseAssemblyHomeBloc>().state()));
        // The run does not wait for a home: the case is validated, here without an answer.
        backend().setFault(kValidation, fake::Fault{.status = 500});
        scanAndNext("B24-17;A;1;1");
        QTRY_COMPARE(backend().requestsTo(kValidation).size(), 1);
        QTRY_COMPARE(bulk().failedCountForSave(), 1);
        // Finish asks again first; with an answer now, the save goes out.
        backend().clearFaults();
        tap(finishButton());
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(backend().requestsTo(kValidation).size(), 2);
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
    }

    void addToPackageMode()
    {
        auto* assignments = new PathAssignmentStandIn;
        m_app->composition().registerFactory<PathAssignmentOpener>(
            [assignments](CorvaLog&) { return std::unique_ptr<PathAssignmentOpener>(assignments); });
        SlidePackageDetailsModel package;
        package.packageId = 7001;
        package.packageNumber = "PKG-7001";
        package.receiverName = "Dr. Mara Quint";
        package.state = "TX";
        package.services = "Surgical";
        PackageSlideModel first;
        first.caseId = 70;
        first.pathUserId = 2001;
        first.pathAccountId = 3001;
        package.packageSlides = {first};
        const QVariantMap args{{Routes::scanDataArg, QString()},
                               {Routes::packageDetailsArg, QString::fromUtf8(package.toJson().toBytes())},
                               {Routes::isAddToPackageArg, true}};
        openWithoutHome(args);
        QCOMPARE(find<QLabel>("bulkPackageTitle")->text(), QString("Add slide to package - PKG-7001"));
        QCOMPARE(find<QLabel>("bulkPackageReceiver")->text(), QString("Dr. Mara Quint"));
        QTRY_VERIFY(bulk().state().isAddToPackage);
        QCOMPARE(bulk().state().packagePathID, 2001);
        const auto shown = [this](const char* name) { return find<QWidget>(name)->isVisible(); };
        QVERIFY(shown("bulkBack") && !shown("bulkAssignIcon") && !shown("bulkAddToPackage"));
        QCOMPARE(find<QLabel>("bulkMessage")->text(), CaseAssembleBulkScanView::kStart);

        scanAndNext("B24-1;A;1;4"); // the package's pathologist
        QTRY_VERIFY(shown("bulkAddToPackage"));
        QVERIFY(!shown("bulkAssignIcon"));
        scanAndNext("B24-2;A;1;4"); // no pathologist
        QTRY_VERIFY(shown("bulkAssignIcon"));
        QVERIFY(!shown("bulkAddToPackage"));
        m_app->saveScreenshot("bulk_add_to_package");
        tap(find<QToolButton>("bulkAssignIcon"));
        QCOMPARE(assignments->requests.size(), 1);
        const ShowPathAssignmentDialogEvent asked = assignments->requests.first();
        QCOMPARE(asked.caseIds, std::optional<QString>("80001"));
        QCOMPARE(asked.pathUserId, QString("2001"));
        QCOMPARE(asked.pathAccountId, QString("3001"));
        QCOMPARE(asked.bulkAssignAction, BulkAssignAction::assignBulk);
        QVERIFY(asked.lockSelection);
        // The assignment's follow-up gives every slide the package's pathologist.
        bulk().add(BulkAssignToPackageRequested{"Dr. Mara Quint", {}, {}, 2001, 3001});
        QTRY_VERIFY(shown("bulkAddToPackage"));
        QTRY_VERIFY(bulk().state().validateIds.isEmpty());

        const QString details = QStringLiteral("/api/v1/caseassembly/getpackagedetails");
        const qsizetype reads = backend().requestsTo(details).size();
        tap(find<QPushButton>("bulkAddToPackage"));
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(saves().first().toObject().value("packageId"), QJsonValue(7001));
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
        QTRY_COMPARE(backend().requestsTo(details).size(), reads + 1);

        // A visit left by "Back" without a save reads nothing again.
        QTRY_VERIFY(!bulk().state().isLoading);
        nav().push(Routes::caseAssemblyBulk, args);
        QTRY_VERIFY(find<QPushButton>("bulkBack"));
        tap(find<QPushButton>("bulkBack"));
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
        settle(300);
        QCOMPARE(backend().requestsTo(details).size(), reads + 1);
    }

    void packageBarRules()
    {
        SlidePackageDetailsModel package;
        QCOMPARE(bulkpackage::title(package), QString("Add slide to package - N/A"));
        const auto entry = [](qint64 caseId, qint64 pathUserId, bool mismatch = false) {
            BulkEntry e;
            e.item.caseId = caseId;
            e.item.pathUserId = pathUserId;
            e.item.isBarCodeMisMatch = mismatch;
            return e;
        };
        const QList<BulkEntry> verified{entry(5, 12), entry(7, 34), entry(9, 34, true), entry(7, 34), entry(8, 0)};
        // A package without slides offers only "Back", and compares against pathologist 0.
        QCOMPARE(bulkpackage::barAction(package, verified), bulkpackage::BarAction::none);
        QCOMPARE(bulkpackage::packagePathUserId(package), 0);
        QCOMPARE(bulkpackage::populateCaseIds(package, verified), QString("5,7"));
        PackageSlideModel first;
        first.pathUserId = 12;
        package.packageSlides = {first};
        QCOMPARE(bulkpackage::barAction(package, {}), bulkpackage::BarAction::none);
        QCOMPARE(bulkpackage::barAction(package, {entry(5, 12)}), bulkpackage::BarAction::addToPackage);
        QCOMPARE(bulkpackage::barAction(package, verified), bulkpackage::BarAction::assign);
        QCOMPARE(bulkpackage::populateCaseIds(package, verified), QString("7,8"));
    }

    void closedWhileTheSlideLookupIsOut()
    {
        openBulk("B24-4;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(bulk().state().validateIds.isEmpty());
        // A label of no expected slide asks the back end; the screen goes before the reply.
        scanner("Q99-1;A1;1", find<QLineEdit>("bulkScanField"));
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        settle(300);
        QVERIFY(!overlay());
        QTRY_VERIFY(bulk().state().verifiedList.isEmpty());
        QVERIFY(bulk().currentScanList.isEmpty());
    }
};

QTEST_MAIN(TestCaseAssemblyBulk)
#include "tst_case_assembly_bulk.moc"
