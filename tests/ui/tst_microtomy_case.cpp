// The microtomy case screen through its real widgets against the fake back end: the main road
// from the cassette scan to Finish, moving to another cassette and the picker, the leave and
// page-change questions, the header, the error view, the slide list's cancel and the work
// area's scroll-and-highlight sequence.
#include "AppHarness.h"
#include "TestSupport.h"
#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/TempFolder.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/microtomy_module/MicrotomyAreaView.h"
#include "view/microtomy_module/MicrotomyCassetteDetailsPopUp.h"
#include "view/microtomy_module/MicrotomyPages.h"
#include "view/microtomy_module/MicrotomyView.h"
#include "view/microtomy_module/SlideListWidget.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CommonPopup.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

const QString kSavePath = QStringLiteral("/api/v1/microtomy/saveverifiedslides");
const QString kAddSlidePath = QStringLiteral("/api/v1/microtomy/addslide");
const QString kStainsPath = QStringLiteral("/api/v1/microtomy/addoreditstains");
const QString kDetailsPath = QStringLiteral("/api/v1/microtomy/getmicrotomydetails");
const QString kAuditPath = QStringLiteral("/api/v1/microtomy/recordaudit");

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

// Stands in for the stains editor page behind its route: Save orders one more stain.
class StainsEditorStandIn : public QWidget {
public:
    explicit StainsEditorStandIn(bool isEdit)
    {
        setObjectName("stainsEditorStandIn");
        setProperty("isEdit", isEdit);
        auto* save = new QPushButton("Save", this);
        save->setObjectName("stainsEditorSave");
        connect(save, &QPushButton::clicked, this, [] {
            auto& area = CorvaLog::current().get<MicrotomyAreaBloc>();
            const MicrotomyAreaLoaded* open = area.loaded();
            StainsModel ordered;
            ordered.procedureId = 77;
            ordered.testId = 77;
            ordered.procedureDisplayName = "Iron";
            ordered.procedureName = "IRON";
            ordered.cassetteNumber = "1";
            SaveStainsEvent event;
            event.stains = {ordered};
            event.workStationId = "WS-MICRO-01";
            event.caseId = open->currentJar.caseId;
            event.userId = 1001;
            event.labAccountId = open->currentJar.labAccountId;
            event.labOrgId = open->currentJar.labOrgId;
            event.siteDisplayName = open->currentJar.siteDisplayName;
            event.caseType = open->currentJar.caseType;
            event.caseStatus = open->currentJar.caseStatus;
            event.accessionNumber = open->currentJar.accessionNumber;
            event.cassetteMaterialId = open->currentJar.cassetteMaterialId;
            area.add(event);
        });
    }
};

// Runs the work area's delays by hand and remembers them.
struct ManualScheduler {
    QList<int> delays;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> pending;
    void runNext()
    {
        auto [context, step] = pending.takeFirst();
        if (context)
            step();
    }
};

} // namespace

class TestMicrotomyCase : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;
    QTemporaryDir m_temp;

    Navigator& nav() { return m_app->window().navigator(); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    MicrotomyAreaBloc& area() { return m_app->composition().get<MicrotomyAreaBloc>(); }
    // The screen redraws parts of itself: the widget on screen, not one waiting for deletion.
    template <class T> T* shown(const QString& name)
    {
        for (T* w : m_app->window().findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Widgets added to a shown screen appear once the event loop turns.
    template <class T> T* waitShown(const QString& name)
    {
        if (!QTest::qWaitFor([&] { return shown<T>(name) != nullptr; }, 5000))
            return nullptr;
        return shown<T>(name);
    }
    template <class T> QList<T*> allShown(const QString& name)
    {
        QList<T*> out;
        for (T* w : m_app->window().findChildren<T*>(name))
            if (w->isVisible())
                out << w;
        return out;
    }
    QString text(const QString& name)
    {
        if (auto* b = shown<QAbstractButton>(name))
            return b->text();
        if (auto* l = shown<QLabel>(name))
            return l->text();
        return QString();
    }
    bool messageShown(const QString& message)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == message)
                return true;
        return false;
    }
    CommonPopup* popup() { return qobject_cast<CommonPopup*>(OverlayDialog::topRoute(&m_app->window())); }
    void answer(const QString& label)
    {
        QTRY_VERIFY(popup());
        for (QPushButton* b : popup()->findChildren<QPushButton*>())
            if (b->text() == label) {
                tap(b);
                return;
            }
        QFAIL(qPrintable("no button " + label));
    }
    QString popupMessage()
    {
        auto* p = popup();
        auto* label = p ? p->findChild<QLabel*>("popupMessage") : nullptr;
        return label ? label->text() : QString();
    }
    QLineEdit* scanField() { return shown<QLineEdit>("microtomyCaseScanField"); }
    void scanner(const QString& code, QWidget* target = nullptr)
    {
        QWidget* to = target ? target : &m_app->window();
        QTest::keyClicks(to, code);
        QTest::keyClick(to, Qt::Key_Return);
    }
    void idle() { QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000); }
    QList<QJsonObject> saves()
    {
        QList<QJsonObject> out;
        for (const auto& r : backend().requestsTo(kSavePath))
            out << r.json();
        return out;
    }
    int printForms()
    {
        return backend().store().value("printGateway").toObject().value("forms").toArray().size();
    }

    void openHome()
    {
        nav().replaceAll(Routes::microtomyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(shown<QLineEdit>("microtomyScanField"));
        QTRY_VERIFY(!text("microtomyHomeUserName").isEmpty());
        shown<QLineEdit>("microtomyScanField")->clearFocus();
        m_app->window().setFocus();
    }
    void openCase(const QString& scan = "S24-101:A1")
    {
        openHome();
        scanner(scan);
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        QTRY_VERIFY(shown<QAbstractButton>("microtomySlidesTab"));
        QTRY_VERIFY(shown<QWidget>("microtomyNotesRow"));
        idle();
    }
    // A slide label scanned on the case screen, its field not focused.
    void scanOnScreen(const QString& code)
    {
        if (scanField() && scanField()->hasFocus())
            scanField()->clearFocus();
        m_app->window().setFocus();
        scanner(code);
    }
    void verifyAll()
    {
        for (const QString label : {"S24-101;A1;1", "S24-101;A1;3", "S24-101;A1;4"}) {
            scanOnScreen(label);
            QTRY_VERIFY(std::any_of(
                area().loaded()->slides.cbegin(), area().loaded()->slides.cend(),
                [&](const SlideModel& s) { return s.slideLabelId == label && s.isSlideVerified; }));
        }
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::microtomy, .workstation = "WS-MICRO-01", .user = user()});
        Utils::setTempFolder(m_temp.filePath("private"));
        SharedPref::instance().setPrintingAgentId("AGENT-7");
        SharedPref::instance().setPrintConfiguration("Bench agent (Bench)");
        Navigator::registerRoute(MicrotomyPages::stainsEditorRoute, [](const QVariantMap& args) {
            return new StainsEditorStandIn(args.value(MicrotomyPages::isEditArg).toBool());
        });
    }
    void cleanup()
    {
        MicrotomyAreaView::setScheduler({});
        PendingSupplementFile::instance().discard();
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 10000);
        idle();
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        Utils::setTempFolder(QString());
        Utils::setConnectivityService(nullptr);
    }

    void mainRoadFromScanToFinish()
    {
        openCase();
        QCOMPARE(text("microtomyCassetteName"), QString("A1"));
        QCOMPARE(text("microtomySlidesTab"), QString("Slides (1/3)"));
        QCOMPARE(text("microtomyUnstainedTab"), QString("Unstained (0/1)"));
        QVERIFY(!shown<QWidget>("microtomyFinish")); // nothing verified on this screen yet
        // The server sends cassette numbers; the jar's letter is added once.
        QStringList cassetteTexts;
        for (QLabel* label : allShown<QLabel>("stainCassettes"))
            cassetteTexts.append(label->text());
        QCOMPARE(cassetteTexts, QStringList({QString("ALL"), QString("A1, A2")}));

        // A slide for the H&E stain, then an unstained one.
        tap(allShown<QToolButton>("stainAddSlide").first());
        QTRY_COMPARE(backend().requestsTo(kAddSlidePath).size(), 1);
        QCOMPARE(backend().requestsTo(kAddSlidePath).first().json().value("caseProcedureId").toInteger(),
                 880001);
        idle();
        tap(waitShown<QAbstractButton>("microtomyUnstainedTab"));
        tap(waitShown<QToolButton>("microtomyAddUnstained"));
        QTRY_COMPARE(backend().requestsTo(kAddSlidePath).size(), 2);
        QCOMPARE(backend().requestsTo(kAddSlidePath).at(1).json().value("caseProcedureId").toInteger(), 0);
        QCOMPARE(backend().requestsTo(kAddSlidePath).at(1).json().value("procedureId").toString(), QString());
        idle();

        // A card's pencil opens the slide page for that slide.
        tap(waitShown<QAbstractButton>("microtomySlidesTab"));
        tap(allShown<QToolButton>("slideEdit").first());
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyAddOrEditSlide);
        QTRY_VERIFY(shown<QWidget>("addOrEditSlidesView"));
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);

        // A stain ordered in the stains editor.
        tap(waitShown<QToolButton>("microtomyAddStain"));
        QTRY_COMPARE(nav().currentRoute(), MicrotomyPages::stainsEditorRoute);
        QCOMPARE(shown<QWidget>("stainsEditorStandIn")->property("isEdit").toBool(), false);
        tap(waitShown<QPushButton>("stainsEditorSave"));
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        QTRY_COMPARE(backend().requestsTo(kStainsPath).size(), 1);
        idle();

        // One label at once from its card, several through the print popup: each saves.
        tap(allShown<QToolButton>("slidePrint").first());
        QTRY_COMPARE(printForms(), 1);
        QTRY_COMPARE(saves().size(), 1);
        idle();
        QTRY_VERIFY(shown<QToolButton>("microtomyPrintIcon"));
        tap(waitShown<QToolButton>("microtomyPrintIcon"));
        QTRY_VERIFY(shown<QWidget>("printingPopUp"));
        tap(waitShown<QAbstractButton>("selectAllCheckBox"));
        tap(waitShown<QPushButton>("printButton"));
        QTRY_COMPARE(printForms(), 2);
        QTRY_COMPARE(saves().size(), 2);
        idle();

        // Verification: by the scanner, then typed into the focused field (handled once).
        scanOnScreen("S24-101;A1;3");
        QTRY_COMPARE(text("finishButton"), QString("Done"));
        // The popup and the sounds left no window active here; a user clicks back in.
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        tap(scanField());
        QTRY_VERIFY(scanField()->hasFocus());
        scanner("S24-101;A1;4", scanField());
        QTRY_COMPARE(area().loaded()->newlyVerifiedSlides.size(), 2);
        QCOMPARE(scanField()->text(), QString());
        scanOnScreen("S24-101:A1;1"); // the scanner's colon arrives as a semicolon
        QTRY_COMPARE(text("finishButton"), QString("Finish"));
        QCOMPARE(area().loaded()->newlyVerifiedSlides.size(), 3);
        QVERIFY(!messageShown(MicrotomyAreaBloc::kAlreadyVerified));

        tap(waitShown<QPushButton>("finishButton"));
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QTRY_VERIFY(messageShown(MicrotomyAreaBloc::kSaved));
        QCOMPARE(saves().size(), 3);
        QCOMPARE(saves().last().value("from").toString(), QString("Finish"));
        QCOMPARE(backend().requestsTo(kAddSlidePath).size(), 2);
        QCOMPARE(backend().requestsTo(kStainsPath).size(), 1);
        m_app->saveScreenshot("microtomy_case_finished");
    }

    void anotherCassetteOpensAfterASaveAndSeveralOpenThePicker()
    {
        openCase();
        verifyAll();
        scanOnScreen("S24-101;A2");
        QTRY_COMPARE(text("microtomyCassetteName"), QString("A2"));
        QCOMPARE(nav().routeNames(), (QStringList{Routes::microtomyHome, Routes::microtomy}));
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().value("from").toString(), QString("finish"));
        QCOMPARE(saves().first().value("CassetteLabelId").toString(), QString("S24-101;A1"));
        idle();

        // The accession number matches two cassettes: the picker; a scan only filters.
        scanOnScreen("S24-101");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTRY_COMPARE(text("microtomyPickerTitle"), QString("Select a Cassette (2)"));
        QCOMPARE(allShown<QLabel>("microtomyPickerGroup").size(), 1);
        // A dialog over the case screen, which stays on view behind its white veil.
        QCOMPARE(OverlayDialog::topRoute(&m_app->window()), shown<QWidget>("microtomyCassettePicker"));
        QVERIFY(shown<QWidget>("microtomyView"));
        QCOMPARE(nav().routeNames(),
                 (QStringList{Routes::microtomyHome, Routes::microtomy, Routes::microtomyCassettePicker}));
        // Below the panel the case screen's blue bar shows through the veil.
        QWidget* panel = shown<QWidget>("microtomyPickerPanel");
        const QPoint below = panel->mapTo(&m_app->window(), QPoint(20, panel->height() + 30));
        const QColor seen = m_app->window().grab().toImage().pixelColor(below);
        QVERIFY2(seen.blue() > seen.red() + 20, qPrintable(seen.name()));
        m_app->saveScreenshot("microtomy_picker");
        // The search box has the size of the other pickers' fields.
        QCOMPARE(shown<QLineEdit>("microtomyPickerSearch")->size(), QSize(350, 43));
        // Its magnifier is drawn at a size one can see and hit: white across 18 pixels or more.
        const QImage magnifier = shown<QToolButton>("microtomyPickerSearchIcon")->grab().toImage();
        int left = magnifier.width(), right = -1;
        for (int y = 0; y < magnifier.height(); ++y)
            for (int x = 0; x < magnifier.width(); ++x)
                if (QColor(magnifier.pixel(x, y)).lightness() > 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(right - left + 1 >= 18, qPrintable(QString::number(right - left + 1)));
        shown<QLineEdit>("microtomyPickerSearch")->clearFocus();
        m_app->window().setFocus();
        scanner("A1");
        QTRY_COMPARE(text("microtomyPickerTitle"), QString("Select a Cassette (1)"));
        QCOMPARE(shown<QLineEdit>("microtomyPickerSearch")->text(), QString("A1"));
        QCOMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        tap(waitShown<QLineEdit>("microtomyPickerSearch"));
        QTest::keyClicks(shown<QLineEdit>("microtomyPickerSearch"), "Z");
        QTRY_VERIFY(messageShown(MicrotomyCassetteDetailsPopUp::kNoCassette));
        QCOMPARE(text("microtomyPickerTitle"), QString("Select a Cassette (0)"));
        tap(waitShown<QToolButton>("microtomyPickerSearchIcon"));
        QTRY_COMPARE(allShown<QPushButton>("microtomyPickerCassette").size(), 2);

        // Choosing: the open cassette's case saves with "finish" first, then A1 replaces A2.
        tap(allShown<QPushButton>("microtomyPickerCassette").first());
        QTRY_COMPARE(text("microtomyCassetteName"), QString("A1"));
        QCOMPARE(nav().routeNames(), (QStringList{Routes::microtomyHome, Routes::microtomy}));
        QTRY_COMPARE(saves().size(), 2);
        QCOMPARE(saves().last().value("CassetteLabelId").toString(), QString("S24-101;A2"));
    }

    void pickerRefusesWhatIsOpenInExactCase()
    {
        openCase();
        verifyAll();
        scanOnScreen("S24-101");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTRY_COMPARE(allShown<QPushButton>("microtomyPickerCassette").size(), 2);
        tap(allShown<QPushButton>("microtomyPickerCassette").first()); // A1, open now
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        QTRY_VERIFY(messageShown(MicrotomyAreaBloc::kAlreadyOpened));
        QCOMPARE(saves().size(), 0);
        // Esc closes the picker and leaves the screen as it was.
        scanOnScreen("S24-101");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTest::keyClick(shown<QWidget>("microtomyCassettePicker"), Qt::Key_Escape);
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        QCOMPARE(text("microtomyCassetteName"), QString("A1"));
    }

    // A cassette of another case while this one is unfinished: the warning, a second's pause,
    // then the move. The screen takes no press or scan during the pause, so the move lands on
    // the screen it left from, once.
    void theMovesPauseTakesNoPressOrScan_data()
    {
        QTest::addColumn<bool>("home"); // else the same cassette scanned again
        QTest::newRow("home icon") << true;
        QTest::newRow("scanned again") << false;
    }
    void theMovesPauseTakesNoPressOrScan()
    {
        QFETCH(bool, home);
        QJsonObject all = backend().store().value("microtomy/cassettes").toObject();
        QJsonObject other = all.value("S24-103;C1").toArray().first().toObject();
        other.insert("isPreviousStateValidated", true);
        all.insert("S24-103;C1", QJsonArray{other});
        backend().store().insert("microtomy/cassettes", all);
        // The slides need not all be scanned before another cassette opens.
        result(SessionManager::instance().setOrganizationAttributesData(
            QStringLiteral("101_MicrotomyModule_QuorvexPlus.DisableMandatoryVerification"),
            QStringLiteral("true")));
        openCase();
        const qsizetype loads = backend().requestsTo(kDetailsPath).size();
        scanOnScreen("S24-103;C1");
        QTRY_VERIFY(messageShown(MicrotomyAreaBloc::kNotCompleted));
        // As a user's press and a scanner's keys arrive: through the window, at whatever lies on
        // top there, and to whatever holds the focus.
        if (home) {
            QWidget* icon = waitShown<QToolButton>("microtomyHomeIcon");
            QTest::mouseClick(m_app->window().windowHandle(), Qt::LeftButton, {},
                              icon->mapTo(&m_app->window(), icon->rect().center()));
        } else {
            scanner("S24-103;C1", QApplication::focusWidget());
        }
        QTRY_COMPARE(text("microtomyCassetteName"), QString("C1"));
        idle();
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().routeNames(), (QStringList{Routes::microtomyHome, Routes::microtomy}));
        QCOMPARE(backend().requestsTo(kDetailsPath).size(), loads + 1); // one move
        QCOMPARE(saves().size(), 1);                                    // the cassette left, finished once
        QCOMPARE(saves().first().value("CassetteLabelId").toString(), QString("S24-101;A1"));
    }

    void pickerRefusesAnOpenStageOrOverridesIt()
    {
        // One scan finds a cassette whose previous stage is open, and another.
        QJsonObject all = backend().store().value("microtomy/cassettes").toObject();
        all.insert("S24-777", QJsonArray{all.value("S24-103;C1").toArray().first(),
                                         all.value("S24-101;A1").toArray().first()});
        backend().store().insert("microtomy/cassettes", all);
        const QString flag = MasterDataRepo::previousStateKey(101, ModuleName::microtomy);
        result(SessionManager::instance().setOrganizationAttributesData(flag, "false"));
        openHome();
        scanner("S24-777");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTRY_COMPARE(allShown<QPushButton>("microtomyPickerCassette").size(), 2);
        tap(allShown<QPushButton>("microtomyPickerCassette").first());
        QTRY_COMPARE(text("microtomyPickerMessage"), MicrotomyAreaBloc::kPreviousStage);
        QCOMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTest::keyClick(shown<QWidget>("microtomyCassettePicker"), Qt::Key_Escape);
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        idle();

        // Allowed to override: the question, then the reason dialog, then the cassette opens. The
        // dialog shows once the workstation's configuration is loaded, as after sign-in.
        result(SessionManager::instance().setOrganizationAttributesData(flag, "true"));
        result(SessionManager::instance().setDeviceSettingConfig("{\"microtomy\":[]}"));
        auto& login = m_app->composition().get<LoginBloc>();
        login.add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(std::holds_alternative<LoginLoadedState>(login.state()));
        shown<QLineEdit>("microtomyScanField")->clearFocus();
        m_app->window().setFocus();
        scanner("S24-777");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTRY_COMPARE(allShown<QPushButton>("microtomyPickerCassette").size(), 2);
        tap(allShown<QPushButton>("microtomyPickerCassette").first());
        answer("Yes (Override)");
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()) &&
                    OverlayDialog::topRoute(&m_app->window())->objectName() ==
                        "overridePreviousStateValidationCmtPopup");
        QWidget* dialog = OverlayDialog::topRoute(&m_app->window());
        auto* reason = dialog->findChild<QPlainTextEdit*>("reasonField");
        reason->setFocus();
        QTest::keyClicks(reason, "Recut approved");
        auto* done = dialog->findChild<QPushButton*>("reasonDone");
        QTRY_VERIFY(done->isVisible());
        tap(done);
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        QTRY_COMPARE(text("microtomyCassetteName"), QString("C1"));
        QCOMPARE(nav().routeNames(), (QStringList{Routes::microtomyHome, Routes::microtomy}));
    }

    // One override, one audit row: the reason dialog records it, and the save that the move to
    // the overridden cassette makes first does not record it again.
    void anOverrideIsAuditedOnce()
    {
        QJsonObject all = backend().store().value("microtomy/cassettes").toObject();
        all.insert("S24-777", QJsonArray{all.value("S24-103;C1").toArray().first(),
                                         all.value("S24-101;A2").toArray().first()});
        backend().store().insert("microtomy/cassettes", all);
        result(SessionManager::instance().setOrganizationAttributesData(
            MasterDataRepo::previousStateKey(101, ModuleName::microtomy), "true"));
        result(SessionManager::instance().setDeviceSettingConfig("{\"microtomy\":[]}"));
        auto& login = m_app->composition().get<LoginBloc>();
        login.add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(std::holds_alternative<LoginLoadedState>(login.state()));
        openCase();
        // Every slide verified: the cassette may be left, and its edits make the move save first.
        verifyAll();
        QVERIFY(area().loaded()->isMicrotomyAreaEdited);
        backend().clearLog();

        scanOnScreen("S24-777");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTRY_COMPARE(allShown<QPushButton>("microtomyPickerCassette").size(), 2);
        tap(allShown<QPushButton>("microtomyPickerCassette").first());
        answer("Yes (Override)");
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()) &&
                    OverlayDialog::topRoute(&m_app->window())->objectName() ==
                        "overridePreviousStateValidationCmtPopup");
        QWidget* dialog = OverlayDialog::topRoute(&m_app->window());
        auto* reason = dialog->findChild<QPlainTextEdit*>("reasonField");
        reason->setFocus();
        QTest::keyClicks(reason, "Recut approved");
        auto* done = dialog->findChild<QPushButton*>("reasonDone");
        QTRY_VERIFY(done->isVisible());
        tap(done);
        QTRY_COMPARE(text("microtomyCassetteName"), QString("C1"));
        QTRY_COMPARE(backend().requestsTo(kSavePath).size(), 1);
        QTRY_COMPARE(backend().requestsTo(kAuditPath).size(), 1);
        idle();
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kAuditPath).size(), 1);
        QCOMPARE(backend().lastRequestTo(kAuditPath)->json().value("materialType").toString(),
                 QString("Cassette"));
    }

    void leavingAsksAndSavesEverythingFirst()
    {
        openCase();
        // Nothing changed: the home icon leaves at once.
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);

        openCase();
        scanOnScreen("S24-101;A1;3");
        QTRY_VERIFY(area().loaded()->isMicrotomyAreaEdited);
        // A back request runs the same flow; a failed save keeps the screen.
        backend().setFault(kSavePath, fake::Fault{.status = 500, .remaining = 1});
        QTest::keyClick(shown<QWidget>("microtomyView"), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(popupMessage(), MicrotomyViewService::kSaveQuestion);
        answer("Yes");
        QTRY_VERIFY(messageShown(MicrotomyAreaBloc::kSaveFailed));
        QCOMPARE(nav().currentRoute(), Routes::microtomy);
        idle();
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        answer("Yes");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QCOMPARE(saves().size(), 2);
        // Saved as the finish button would name it: slides 1 and 4 are still open.
        QCOMPARE(saves().last().value("from").toString(), QString("Done"));
        idle();

        // "No" drops the edits and leaves.
        openCase();
        scanOnScreen("S24-101;A1;3");
        QTRY_VERIFY(area().loaded()->isMicrotomyAreaEdited);
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        answer("No");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QVERIFY(!area().loaded()->isMicrotomyAreaEdited);
        QCOMPARE(saves().size(), 2);
        idle();

        // Every slide verified: "Yes" reports the cassette finished.
        openCase();
        verifyAll();
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        answer("Yes");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QCOMPARE(saves().size(), 3);
        QCOMPARE(saves().last().value("from").toString(), QString("Finish"));
    }

    void leavingSavesQuestionsAndSlidesTogether()
    {
        openCase();
        scanOnScreen("S24-101;A1;3");
        QTRY_VERIFY(area().loaded()->isMicrotomyAreaEdited);
        // Moving to the QA page with "No" drops the slide edit; a tick there is unsaved QA work.
        tap(waitShown<QToolButton>("microtomyNav4"));
        answer("No");
        auto& qa = m_app->composition().get<QABloc>();
        QTRY_VERIFY(waitShown<QWidget>("qaTile"));
        idle();
        tap(waitShown<QWidget>("qaTile"));
        QTRY_VERIFY(qa.isQAEdited());
        // A slide edit made meanwhile (as a print or a late scan would): both are saved on "Yes".
        area().add(SlideVerificationEvent{"S24-101;A1;4"});
        QTRY_VERIFY(area().loaded()->isMicrotomyAreaEdited);
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        QTRY_COMPARE(popupMessage(), MicrotomyViewService::kSaveQuestion);
        answer("Yes");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QCOMPARE(backend().requestsTo("/api/v2/savecasequalityattributes").size(), 1);
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().value("from").toString(), QString("Done"));
    }

    void aPendingFileIsDiscardedOnlyOnYes()
    {
        auto write = [](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        };
        openCase();
        // A capture in the private folder: "No" keeps the screen and the file, "Yes" deletes it.
        const QString capture = QDir(Utils::tempFolder()).filePath("capture.jpg");
        write(capture);
        PendingSupplementFile::instance().setPending(capture, true);
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        QTRY_COMPARE(popupMessage(), MicrotomyViewService::kDiscardQuestion);
        answer("No");
        QTRY_VERIFY(!popup());
        QCOMPARE(nav().currentRoute(), Routes::microtomy);
        QVERIFY(PendingSupplementFile::instance().isPending());
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        answer("Yes");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QVERIFY(!PendingSupplementFile::instance().isPending());
        QVERIFY(!QFile::exists(capture));

        // A path outside it is forgotten, never deleted.
        openCase();
        const QString outside = m_temp.filePath("picked.jpg");
        write(outside);
        PendingSupplementFile::instance().setPending(outside, true);
        tap(waitShown<QToolButton>("microtomyHomeIcon"));
        answer("Yes");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        QVERIFY(!PendingSupplementFile::instance().isPending());
        QVERIFY(QFile::exists(outside));
    }

    void bottomBarAsksBeforeLeavingUnsavedWork()
    {
        openCase();
        auto& pages = m_app->composition().get<MicrotomyBloc>();
        // The open page does nothing.
        tap(waitShown<QToolButton>("microtomyNav0"));
        QVERIFY(!popup());
        scanOnScreen("S24-101;A1;3");
        QTRY_VERIFY(area().loaded()->isMicrotomyAreaEdited);
        // "Yes" with a failed save stays on page 0; the question is closed either way.
        backend().setFault(kSavePath, fake::Fault{.status = 500, .remaining = 1});
        tap(waitShown<QToolButton>("microtomyNav7"));
        QTRY_COMPARE(popupMessage(), MicrotomyViewService::kPageSaveQuestion);
        answer("Yes");
        QTRY_VERIFY(!popup());
        QTRY_VERIFY(messageShown(MicrotomyAreaBloc::kSaveFailed));
        QCOMPARE(pages.loaded()->navBarIndex, 0);
        idle();
        // "Yes" saves with the screen's save kind, then the page changes once.
        tap(waitShown<QToolButton>("microtomyNav7"));
        answer("Yes");
        QTRY_COMPARE(pages.loaded()->navBarIndex, 7);
        QCOMPARE(saves().size(), 2);
        QCOMPARE(saves().last().value("from").toString(), QString("Done"));
        QVERIFY(!shown<QToolButton>("microtomyPrintIcon")); // page 0 only
        idle();
        // "No" drops the edit and changes page.
        tap(waitShown<QToolButton>("microtomyNav0"));
        QTRY_VERIFY(shown<QAbstractButton>("microtomySlidesTab"));
        idle();
        scanOnScreen("S24-101;A1;4");
        QTRY_VERIFY(area().loaded()->isMicrotomyAreaEdited);
        tap(waitShown<QToolButton>("microtomyNav2"));
        answer("No");
        QTRY_COMPARE(pages.loaded()->navBarIndex, 2);
        QVERIFY(!area().loaded()->isMicrotomyAreaEdited);
        QCOMPARE(saves().size(), 2);
        // Without the notes row (pages other than 0) the scanner is not heard.
        const auto verified = area().loaded()->newlyVerifiedSlides.size();
        scanOnScreen("S24-101;A1;3");
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(area().loaded()->newlyVerifiedSlides.size(), verified);
        // The bar hides and comes back through the toggle tab.
        tap(waitShown<QToolButton>("microtomyNavCollapse"));
        QTRY_VERIFY(shown<QToolButton>("microtomyNavToggle"));
        QVERIFY(!shown<QWidget>("microtomyBottomNav"));
        tap(waitShown<QToolButton>("microtomyNavToggle"));
        QTRY_VERIFY(shown<QWidget>("microtomyBottomNav"));
        // Back on the slides, the verification "No" dropped is gone: the next save cannot send it.
        tap(waitShown<QToolButton>("microtomyNav0"));
        QTRY_VERIFY(shown<QAbstractButton>("microtomySlidesTab"));
        idle();
        QVERIFY(m_app->waitUntilIdle());
        const QList<SlideModel> slides = area().loaded()->slides;
        const auto dropped = std::find_if(slides.cbegin(), slides.cend(), [](const SlideModel& s) {
            return s.slideLabelId == QString("S24-101;A1;4");
        });
        QVERIFY(dropped != slides.cend());
        QVERIFY(!dropped->isSlideVerified);
        QVERIFY(area().loaded()->newlyVerifiedSlides.isEmpty());
    }

    void jarArrowsTurnTheJarPages()
    {
        // Two jars for the open case, borrowed from the seeded jar cases.
        QJsonArray cases = backend().store().value("records/jarcases").toArray();
        const QJsonArray jars = cases.first()["jars"].toArray();
        QVERIFY(!jars.isEmpty());
        cases.append(QJsonObject{{"caseId", 61001},
                                 {"labOrgId", 101},
                                 {"labAccountId", 5101},
                                 {"jars", QJsonArray{jars.first(), jars.first()}}});
        backend().store().insert("records/jarcases", cases);
        openCase();
        tap(waitShown<QToolButton>("microtomyNav1"));
        auto& jar = m_app->composition().get<JarInformationBloc>();
        QTRY_VERIFY(std::holds_alternative<JarInformationLoadedState>(jar.state()));
        QTRY_VERIFY(shown<QToolButton>("microtomyJarNext"));
        QVERIFY(!shown<QToolButton>("microtomyJarPrevious")); // the first jar
        tap(shown<QToolButton>("microtomyJarNext"));
        QTRY_VERIFY(shown<QToolButton>("microtomyJarPrevious"));
        QTRY_VERIFY(!shown<QToolButton>("microtomyJarNext")); // the last jar
        QVERIFY(!shown<QToolButton>("microtomyPrintIcon"));
    }

    // The bar's badges carry the open case's counts (QA, flags, attachments; 99 at most) and
    // nothing on a page without any.
    void bottomBarBadgesShowTheCaseCounts()
    {
        QJsonArray counts = backend().store().value("setup/caseattributecounts").toArray();
        counts.append(
            QJsonObject{{"caseId", 61001}, {"qaCount", 2}, {"flagCount", 100}, {"attachmentCount", 0}});
        backend().store().insert("setup/caseattributecounts", counts);
        openCase();
        QTRY_COMPARE(text("microtomyNavBadge4"), QString("2"));
        QCOMPARE(text("microtomyNavBadge5"), QString("99+"));
        for (int page : {0, 1, 2, 3, 6, 7})
            QVERIFY2(!shown<QLabel>(QString("microtomyNavBadge%1").arg(page)),
                     qPrintable(QString::number(page)));
    }

    void headerCountersPrintAndClipboard()
    {
        openCase();
        QCOMPARE(text("microtomyPatientName"), QString("Quill, Avery"));
        // The cards come with the notes and tags, a turn after the page.
        QTRY_COMPARE(text("microtomyNotesCount"), QString("(1)"));
        QTRY_COMPARE(text("microtomyTagsCount"), QString("(1)"));
        tap(waitShown<QPushButton>("microtomyPatientName"));
        QTRY_VERIFY(messageShown(MicrotomyView::kNameCopied));
        QCOMPARE(QApplication::clipboard()->text(), QString("Quill, Avery"));
        tap(waitShown<QPushButton>("microtomyCassetteName"));
        QTRY_VERIFY(messageShown(MicrotomyView::kAccessionCopied));
        QCOMPARE(QApplication::clipboard()->text(), QString("S24-101"));
        // Without a printer the print icon says so and sends nothing.
        SharedPref::instance().setPrintConfiguration("");
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyHome);
        idle();
        nav().push(Routes::microtomy);
        QTRY_VERIFY(shown<QToolButton>("microtomyPrintIcon"));
        idle();
        tap(waitShown<QToolButton>("microtomyPrintIcon"));
        QTRY_VERIFY(messageShown("Printer Not Configured!"));
        QCOMPARE(printForms(), 0);
    }

    // A header tap copies the patient name; the sign-out takes it off the clipboard, so the next
    // user cannot paste it.
    void signOutClearsTheCopiedPatientName()
    {
        openCase();
        tap(waitShown<QPushButton>("microtomyPatientName"));
        QTRY_VERIFY(messageShown(MicrotomyView::kNameCopied));
        QCOMPARE(QApplication::clipboard()->text(), QString("Quill, Avery"));
        result(Utils::signOut());
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    // The work area is made ready while a case loads: the next case shows only its own slides,
    // stains and comments, and nothing before its details arrive.
    void twoCasesInARowShowOnlyTheirOwnData()
    {
        QJsonObject all = backend().store().value("microtomy/cassettes").toObject();
        QJsonObject other = all.value("S24-103;C1").toArray().first().toObject();
        other.insert("isPreviousStateValidated", true);
        all.insert("S24-103;C1", QJsonArray{other});
        backend().store().insert("microtomy/cassettes", all);
        QJsonObject details = backend().store().value("microtomy/details").toObject();
        QJsonObject first = details.value("710101").toObject();
        QJsonObject header = first.value("microtomyCaseData").toObject();
        header.insert("embeddingComments", "Trim deeper");
        first.insert("microtomyCaseData", header);
        details.insert("710101", first);
        backend().store().insert("microtomy/details", details);

        openCase();
        QCOMPARE(allShown<QWidget>("slideRow").size(), 3);
        QCOMPARE(shown<QPlainTextEdit>("microtomyEmbeddingComments")->toPlainText(), QString("Trim deeper"));
        QVERIFY(!allShown<QLabel>("stainName").isEmpty());

        backend().setFault(kDetailsPath, fake::Fault{.delayMs = 600, .remaining = 1});
        openHome();
        scanner("S24-103:C1");
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        // Loading: none of the last case's cards, and none of this one's yet.
        QVERIFY(allShown<QWidget>("slideRow").isEmpty());
        QVERIFY(allShown<QLabel>("stainName").isEmpty());
        QVERIFY(!shown<QAbstractButton>("microtomySlidesTab"));
        QTRY_VERIFY_WITH_TIMEOUT(shown<QAbstractButton>("microtomySlidesTab"), 5000);
        QCOMPARE(text("microtomyCassetteName"), QString("C1"));
        QCOMPARE(text("microtomySlidesTab"), QString("Slides (0/0)"));
        QVERIFY(allShown<QWidget>("slideRow").isEmpty());
        QVERIFY(allShown<QLabel>("stainName").isEmpty());
        QTRY_VERIFY(shown<QLabel>("noRecordsFound"));
        QCOMPARE(shown<QLabel>("noRecordsFound")->text(), SlideListWidget::kNoSlides);
        QCOMPARE(shown<QPlainTextEdit>("microtomyEmbeddingComments")->toPlainText(), QString());
        idle();
    }

    // A slide comment's tooltip shows it as written: "<" and ">" in it are no markup.
    void slideCommentTooltipIsTheComment()
    {
        const QString comment = QStringLiteral("Received < a day ago; fixed > 6 h");
        QJsonObject details = backend().store().value("microtomy/details").toObject();
        QJsonObject first = details.value("710101").toObject();
        QJsonArray slides = first.value("slides").toArray();
        for (qsizetype i = 0; i < slides.size(); ++i) {
            QJsonObject slide = slides.at(i).toObject();
            slide.insert("slideComments", comment);
            slides[i] = slide;
        }
        first.insert("slides", slides);
        details.insert("710101", first);
        backend().store().insert("microtomy/details", details);

        openCase();
        QLabel* line = shown<QLabel>("slideComments");
        QVERIFY(line);
        QCOMPARE(test::shownToolTip(line), QStringLiteral("Comments: ") + comment);
    }

    void errorViewRetriesAndTheScreenClosesMidLoad()
    {
        openCase();
        backend().setFault(kDetailsPath, fake::Fault{.status = 404, .remaining = 1});
        area().add(GetMicrotomyDetailsEvent{area().loaded()->currentJar, false});
        QTRY_VERIFY(shown<QLabel>("microtomyErrorMessage"));
        QCOMPARE(text("microtomyErrorMessage"), QString("Failed to load mictotomy details!"));
        idle();
        tap(waitShown<QPushButton>("microtomyErrorRetry"));
        QTRY_VERIFY(shown<QAbstractButton>("microtomySlidesTab"));
        idle();
        // Closed while its details load: the load ends without the screen, whose watch stopped.
        backend().setFault(kDetailsPath, fake::Fault{.delayMs = 800, .remaining = 1});
        QPointer<MicrotomyView> screen = shown<MicrotomyView>("microtomyView");
        area().add(GetMicrotomyDetailsEvent{area().loaded()->currentJar, false});
        nav().pop();
        QTRY_VERIFY(!screen);
        idle();
        QCOMPARE(nav().currentRoute(), Routes::microtomyHome);
    }

    void cancellingASlideNeedsAReason()
    {
        openCase();
        QCOMPARE(allShown<QToolButton>("slideCancel").size(), 3); // three stained slides
        tap(allShown<QToolButton>("slideCancel").first());
        QTRY_VERIFY(popup());
        QCOMPARE(popupMessage(), SlideListWidget::kCancelQuestion);
        // As wide as 60 % of the window, with room for the question, the reason and the buttons.
        QCOMPARE(popup()->findChild<QWidget*>("commonPopupPanel")->width(), m_app->window().width() * 6 / 10);
        QTest::keyClicks(popup()->findChild<QPlainTextEdit*>("popupReasonField"), "   ");
        answer("Yes");
        QTRY_VERIFY(messageShown(SlideListWidget::kReasonRequired));
        QCOMPARE(backend().requestsTo("/api/v1/microtomy/cancelslide").size(), 0);
        tap(allShown<QToolButton>("slideCancel").first());
        QTRY_VERIFY(popup());
        QTest::keyClicks(popup()->findChild<QPlainTextEdit*>("popupReasonField"), " torn ");
        answer("Yes");
        QTRY_COMPARE(backend().requestsTo("/api/v1/microtomy/cancelslide").size(), 1);
        QCOMPARE(backend()
                     .requestsTo("/api/v1/microtomy/cancelslide")
                     .first()
                     .json()
                     .value("cancelledReason")
                     .toString(),
                 QString(" torn "));
    }

    void aScannedSlideIsBroughtIntoViewAndHighlighted()
    {
        ManualScheduler clock;
        MicrotomyAreaView::setScheduler([&clock](int ms, QObject* context, std::function<void()> step) {
            clock.delays << ms;
            clock.pending.append({context, std::move(step)});
        });
        openCase();
        clock.delays.clear();
        clock.pending.clear();
        // The unstained slide's label while the Slides tab is shown: the Unstained tab, then the slide.
        scanOnScreen("S24-101;A1;1");
        QTRY_COMPARE(clock.pending.size(), 1);
        QTRY_VERIFY(area().loaded()->hilighteSlide);
        clock.runNext(); // next frame: the tab
        QVERIFY(shown<SlideListWidget>("slideList1"));
        clock.runNext(); // 500 ms: the scroll
        QCOMPARE(clock.delays, (QList<int>{0, 500, 1000}));
        auto* card = shown<QWidget>("slideCard");
        QVERIFY(card && card->property("highlighted").toBool());
        clock.runNext(); // the scroll ends: 3 s of highlight
        QCOMPARE(clock.delays.last(), 3000);
        clock.runNext();
        QTRY_VERIFY(!area().loaded()->hilighteSlide);
        QTRY_VERIFY(!shown<QWidget>("slideCard")->property("highlighted").toBool());
    }
};

QTEST_MAIN(TestMicrotomyCase)
#include "tst_microtomy_case.moc"
