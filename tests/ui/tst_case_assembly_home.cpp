// Case assembly through its real widgets against the fake back end: the home's scan landing and
// mode switch, the case screen opened by a case-mode scan, slide scans, a digital mark, Finish
// and its save, findings on the tiles, the bottom bar, and closing while a request is out.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/StartUp.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/MasterDataRepo.h"
#include "data/services/local_box/LocalBoxService.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly/CaseAssemblyView.h"
#include "view/case_assembly_module/case_assembly/CaseValidationsView.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly/ValidationCard.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyBloc.h"
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaView.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentView.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyScaningPage.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

// Answers each connectivity question with yes, so no test depends on the network of the machine it
// runs on. init() hands it to Utils by pointer and cleanup() takes it out again, so the object has
// to outlive the harness; that is why it is a member of the test class and not a local.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Request paths exactly as the fake back end logs them. The tests pass them to requestsTo() and
// lastRequestTo() to count requests and read their bodies, and to setFault() to delay an answer.
const QString kCaseInfo = QStringLiteral("/api/v1/caseassembly/getcaseinfo");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savescannedslides");
const QString kBulkSlides = QStringLiteral("/api/v1/caseassembly/getallslidesforbulkscan");

// The signed-in user that init() gives to the harness. Organization 101 and account 5101 come back
// in init()'s laboratory, in the override attribute and in the borrowed jar case, so a change of
// either number has to be made in all of these places.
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
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

} // namespace

// Each test, and each row of a data-driven test, gets its own harness with its own fake back end,
// so faults and store entries set in one do not reach the next. Three things outlive the harness
// and are shared: the box folder, the preferences behind SharedPref::instance(), and the static
// isolate opener of CaseValidationsView. A test that changes the opener, or damages the
// preferences, has to put them back itself.
class TestCaseAssemblyHome : public QObject {
    Q_OBJECT

    QTemporaryDir m_appData;
    // Owned here and rebuilt per test; any widget, bloc or back end reference taken through it is
    // dead after cleanup(), so tests keep such pointers in locals.
    std::unique_ptr<AppHarness> m_app;
    Online m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    CaseAssemblyAreaBloc& area() { return m_app->composition().get<CaseAssemblyAreaBloc>(); }
    QLineEdit* homeField() { return find<QLineEdit>("caseAssemblyScanField"); }
    QLineEdit* slideField() { return find<QLineEdit>("caseAssemblySlideScanField"); }
    // The save bodies the back end has recorded in its store, in the order they are held there.
    // This is what tests read for the content of a save, while requestsTo(kSave) counts the
    // requests themselves.
    QJsonArray saves() { return backend().store().value("caseassembly/saved").toArray(); }
    // Joins the texts of all labels in the current bar with a blank, and gives an empty string
    // when no bar is up. Comparing it with one message therefore demands that the bar says that
    // and nothing else: a bar with the labels "Saved" and "Undo" would read "Saved Undo".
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
    // The screen rebuilds parts of itself: the widget on screen, not one waiting for deletion.
    template <class T> T* shown(const QString& name)
    {
        // Returns the first match that is visible, or null when there is none, so that
        // "!shown<T>(name)" reads as "not on the screen". A plain find() would not do for that: a
        // hidden widget still exists in the window.
        for (T* w : m_app->window().findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // std::get throws when the bloc is in another state, so call this only once a case screen is
    // open and loaded.
    int shownPage()
    {
        return std::get<CaseAssemblyLoaded>(m_app->composition().get<CaseAssemblyBloc>().state()).navBarIndex;
    }
    // Plays a scanner that types into a field: the characters of the label, then Return as its end
    // mark. The keys go straight to the target, so this does not exercise scans heard with no
    // field focused; those tests use test::wedgeScan on the window instead.
    void scanner(const QString& code, QWidget* target)
    {
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    // Null while the slide area is not there, and otherwise whatever tileOf() finds for the label.
    // Tiles are drawn anew when the case changes, so tests ask for the tile again after each
    // action and do not keep the pointer across one.
    QWidget* tile(const QString& label)
    {
        auto* pane = find<CaseAssemblyAreaView>("caseAssemblyAreaView");
        return pane ? pane->tileOf(label) : nullptr;
    }
    // What the tile draws: its own background at the right edge, its number block at the top.
    static QColor tileShown(QWidget* tile) { return tile->grab().toImage().pixelColor(tile->width() - 3, 8); }
    // Reads a pixel as it is really painted, halfway across the block and three pixels below its
    // upper edge; for a block 40 wide that is (20, 3). Tests compare it next to the "blockColor"
    // property, since a property can be set without the colour ever being drawn.
    static QColor blockShown(QWidget* tile)
    {
        auto* block = tile->findChild<QWidget*>("slideBlock");
        return block->grab().toImage().pixelColor(block->width() / 2, 3);
    }
    // Replaces the whole route stack, so it can also be called in the middle of a test to get from
    // an open case back to the home. A failing check in this or another helper returns from the
    // helper alone: the calling test goes on unless it looks at QTest::currentTestFailed().
    void openHome()
    {
        nav().replaceAll(Routes::caseAssemblyHome);
        // Focus and key handling in the tests rely on an active window, and a window can be
        // activated only once it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<ToggleButton>("caseAssemblyModeToggle"));
        QTRY_VERIFY(homeField() && homeField()->isVisible());
        m_app->saveScreenshot("case_assembly_home");
    }
    // Expects the home to be open. It switches to case mode if needed, scans the accession and
    // returns when the slide field is visible and the loader is gone, so the caller may scan a
    // slide straight away. It cannot be used where the case is expected not to open, because it
    // waits for the change of route.
    void openCase(const QString& accession)
    {
        // The toggle may already stand on the right, for instance when a test opens its second
        // case, so it is clicked only when needed. A click at x = 180 falls on the case side and
        // one at x = 20 on the Bulk side.
        if (!find<ToggleButton>("caseAssemblyModeToggle")->isRightSelected())
            QTest::mouseClick(find<ToggleButton>("caseAssemblyModeToggle"), Qt::LeftButton, {},
                              QPoint(180, 20));
        // A scan under the home's own loading overlay is not taken: as a user, wait for the list.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(homeField());
        scanner(accession, homeField());
        // Three stages are waited for in turn: the route, the field on the new page, and the end
        // of the loading overlay, under which a scan would be lost.
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssembly);
        QTRY_VERIFY(slideField() && slideField()->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    // Null when no dialog is open. qobject_cast passes null through, so "qobject_cast<X*>(top())"
    // asks in one step whether a dialog is open and whether it is an X.
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    // Scans the labels, presses Finish and opens the validations view from the first label's tile.
    void openValidations(const QStringList& labels)
    {
        // Needs an open case and at least one label. Each label has to be accepted as verified,
        // and the back end has to report a finding for the first one, because its tile is where
        // the icon is looked for; otherwise the waits below run out.
        for (const QString& label : labels) {
            tap(slideField());
            scanner(label, slideField());
            QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        }
        tap(find<QPushButton>("finishButton"));
        QTRY_VERIFY(tile(labels.first()) && tile(labels.first())->findChild<QToolButton*>("slideFindings"));
        tap(tile(labels.first())->findChild<QToolButton*>("slideFindings"));
        QTRY_VERIFY(qobject_cast<CaseValidationsView*>(top()));
    }
    // In the open assignment dialog: picks the pathologist and presses its action.
    void assignTo(const QString& pathologist)
    {
        // top() is asked again at each step, since the choice of a pathologist may put another
        // route above the assignment dialog for a while. A pointer taken at the start could then
        // be the wrong one to search in.
        QVERIFY(qobject_cast<PathAssignmentView*>(top()));
        tap(top()->findChild<QLineEdit*>("pathologistField"));
        QTRY_VERIFY(top() && !top()->findChildren<QPushButton*>("selectionItem").isEmpty());
        QPushButton* item = nullptr;
        // The name is matched against the tool tip, and items hidden inside the current route are
        // passed over. If several items match, the last one is taken.
        for (QPushButton* b : top()->findChildren<QPushButton*>("selectionItem"))
            if (b->toolTip() == pathologist && b->isVisibleTo(top()))
                item = b;
        QVERIFY(item);
        tap(item);
        // The action is pressed only when the assignment dialog is on top again and its button has
        // become enabled, which shows that the choice has arrived. A tap on a disabled button
        // would be swallowed without a trace.
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()) &&
                    top()->findChild<QPushButton*>("pathAssignmentAction")->isEnabled());
        tap(top()->findChild<QPushButton*>("pathAssignmentAction"));
    }

private slots:
    void initTestCase()
    {
        // The bulk box, as the application opens it at start-up: a reload empties it first.
        QVERIFY(m_appData.isValid());
        // The variable has to be set before the stores are prepared, so that a lookup of APPDATA
        // during the opening finds the temporary folder and not the user's own. The folder is a
        // member and so lasts for the whole run.
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        LocalBoxService::reset();
        result(StartUp::prepareStores());
    }
    // Runs before each test function and each data row. The connectivity service goes in before
    // the harness is built, so that a question asked while the application starts is already
    // answered by Online.
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::caseassembly,
            .workstation = "WS-CA-01",
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}})});
    }
    // Lets the test's work run out before anything is torn down: sounds first, then the loader,
    // then whatever else keeps the harness busy. It also runs after a failed test, which may have
    // stopped halfway through a request. The two waits get ten seconds each, more than the five
    // that QTRY_VERIFY allows by default.
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        // The harness goes before the service is unset, so the application never runs with a
        // connectivity service that has been taken away under it.
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // Follows the mode switch by counting requests for the bulk list. With n requests after
    // opening, closing the bulk screen makes n + 1, switching to case mode leaves it there, and
    // switching back to Bulk makes n + 2. The preference is expected to be unset at the start and
    // to hold a definite true or false after each click.
    void unsetModeReadsBulkAndTheToggleStores()
    {
        openHome();
        auto* toggle = find<ToggleButton>("caseAssemblyModeToggle");
        QVERIFY(!toggle->isRightSelected());
        QCOMPARE(homeField()->placeholderText(), CaseAssemblyScaningPage::kBulkHint);
        const auto reloads = [this] { return backend().requestsTo(kBulkSlides).size(); };
        QTRY_VERIFY(reloads() >= 2); // the home's and the page's
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // The count is taken once the loader has gone. A reload still to come would otherwise be
        // added later and be mistaken for one caused by the steps below.
        const qsizetype before = reloads();
        // Bulk: three or five parts are refused; four open the bulk screen.
        tap(homeField());
        // This label has three parts, S24-1, A and 1, and is refused; the field is emptied so that
        // the next scan does not run on from it. The label after it has a fourth part, H&E, and
        // opens the bulk screen.
        scanner("S24-1;A;1", homeField());
        QTRY_COMPARE(snack(), CaseAssemblyScaningPage::kInvalidBulkScan);
        QCOMPARE(homeField()->text(), QString());
        scanner("S24-1;A;1;H&E", homeField());
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        QTRY_VERIFY(find<QWidget>("caseAssemblyBulkScreen"));
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QTRY_COMPARE(reloads(), before + 1); // leaving the bulk screen loads the box again
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());

        // The click stores the mode at once. The hint text changes with it, which tells the user
        // what kind of label is expected now.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(180, 20));
        QCOMPARE(SharedPref::instance().getCaseAssemblyScanMode(), std::optional<bool>(true));
        QCOMPARE(homeField()->placeholderText(), CaseAssemblyScaningPage::kCaseHint);
        // That nothing is sent can be checked only after the application has come to rest; without
        // this wait the comparison would pass before a reload had the time to go out.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(reloads(), before + 1);
        // Going back stores an explicit false and does not clear the setting, and it reads the
        // bulk list again.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(SharedPref::instance().getCaseAssemblyScanMode(), std::optional<bool>(false));
        QTRY_COMPARE(reloads(), before + 2);
    }

    // A scanner on X with no field focused: the label reaches the back end as its keys typed it.
    void xScannerKeepsCapitals()
    {
        // The capitals stand beside small letters and a digit on purpose. A shift state that was
        // lost would send "ab-12;cd" and one that stuck "AB-12;CD", and the comparison with the
        // request body would catch either.
        openHome();
        QTest::mouseClick(find<ToggleButton>("caseAssemblyModeToggle"), Qt::LeftButton, {}, QPoint(180, 20));
        // With the field focused the keys would simply be typed into it. Taking the focus off it
        // and giving it to the window makes the scan go through the window's own listening.
        homeField()->clearFocus();
        m_app->window().setFocus();
        QTRY_VERIFY(!homeField()->hasFocus());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible()); // scans wait for the box's reload
        test::wedgeScan(&m_app->window(), "Ab-12;Cd", test::WedgeStyle::shiftUpEarly);
        QTRY_VERIFY(backend().lastRequestTo(kCaseInfo));
        QCOMPARE(backend().lastRequestTo(kCaseInfo)->json().value("scanData"), QJsonValue("Ab-12;Cd"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    // The plain way through a case: open it, scan slides with each kind of answer, change a
    // digital mark, finish. What is scanned here decides the numbers checked at the end: A1;1 and
    // A2;1 are accepted and make two scanned slides, the repeated A1;1 and the refused B1;1 add
    // nothing, and B1;2 makes the one digital entry.
    void caseModeRoadScanMarkAndFinish()
    {
        openHome();
        // The blanks around the accession are part of the test: the request has to carry "C24-501"
        // without them.
        openCase("  C24-501 ");
        QCOMPARE(backend().lastRequestTo(kCaseInfo)->json().value("scanData"), QJsonValue("C24-501"));
        QCOMPARE(find<QPushButton>("caseAssemblyAccession")->text(), QString("C24-501"));
        QCOMPARE(find<QLabel>("caseAssemblyPhysicianLocation")->text(), QString("N/A"));
        // Finish is absent as long as nothing has been changed in the case; the same widget is
        // waited for further down, after the scans.
        QVERIFY(!find<QWidget>("caseAssemblyFinish"));

        tap(slideField());
        scanner("c24-501;a1;1", slideField()); // letter case ignored
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        QTRY_VERIFY(tile("C24-501;A1;1"));
        // First the colours the tile was given, then the colours it shows. A2;1, not scanned yet,
        // is the counterpart: a white tile with the block of an open slide.
        QCOMPARE(tile("C24-501;A1;1")->property("tileColor").toString(), ThemeColor::tileNewlyVerified);
        QCOMPARE(tile("C24-501;A1;1")->property("blockColor").toString(), ThemeColor::tileVerifiedBlock);
        QCOMPARE(tileShown(tile("C24-501;A1;1")), QColor(ThemeColor::tileNewlyVerified));
        QCOMPARE(blockShown(tile("C24-501;A1;1")), QColor(ThemeColor::tileVerifiedBlock));
        QCOMPARE(tileShown(tile("C24-501;A2;1")), QColor(Qt::white));
        QCOMPARE(blockShown(tile("C24-501;A2;1")), QColor(ThemeColor::tileOpenBlock));
        scanner("C24-501;A1;1", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kAlreadyVerified);
        // A refused scan must leave the tile as it was, so the block colour is checked as well as
        // the message.
        scanner("C24-501;B1;1", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kPreviousNotValidated);
        QCOMPARE(tile("C24-501;B1;1")->property("blockColor").toString(), ThemeColor::tileOpenBlock);
        scanner("C24-501;A2;1", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        // Blanks alone send nothing; the field keeps the focus.
        scanner("   ", slideField());
        QCOMPARE(m_app->window().focusWidget(), slideField());

        // A Digital chip on a slide verified before.
        auto* check = tile("C24-501;B1;2")->findChild<QCheckBox*>("digitalCheck");
        QVERIFY(check && check->isChecked());
        check->click();
        QTRY_VERIFY(!tile("C24-501;B1;2")->findChild<QCheckBox*>("digitalCheck")->isChecked());
        // The word "Digital" sends the opposite of the current mark: on, then off again.
        tap(tile("C24-501;B1;2")->findChild<QLabel*>("digitalWord"));
        QTRY_VERIFY(tile("C24-501;B1;2")->findChild<QCheckBox*>("digitalCheck")->isChecked());
        tap(tile("C24-501;B1;2")->findChild<QLabel*>("digitalWord"));
        QTRY_VERIFY(!tile("C24-501;B1;2")->findChild<QCheckBox*>("digitalCheck")->isChecked());
        // Three of seven: the two slides accepted above and B1;2, which was verified before the
        // case was opened. The digital marks do not change the count.
        QCOMPARE(find<QLabel>("caseAssemblySlideCount")->text(), QString("3/7"));

        QTRY_VERIFY(find<QWidget>("caseAssemblyFinish"));
        QCoreApplication::processEvents();
        m_app->saveScreenshot("case_assembly_screen");
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(saves().size(), 1);
        // The mark on B1;2 went off, on and off again, yet the save holds a single digital entry
        // with the last value, 0. Marks are sent as a final state per slide and not as a list of
        // clicks.
        const QJsonObject body = saves().at(0).toObject();
        QCOMPARE(body.value("status"), QJsonValue(101));
        QCOMPARE(body.value("scannedSlideDetails").toArray().size(), 2);
        QCOMPARE(body.value("scannedDigitalSlides").toArray().size(), 1);
        QCOMPARE(body.value("scannedDigitalSlides")[0]["isDigitalSlide"], QJsonValue(0));
        QTRY_COMPARE(snack(), QString("Data saved for C24-501"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        // The count of saves is taken again once the application is idle, so a second save sent
        // late would be noticed.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
    }

    // The bar's badges carry the counts of the case shown, from its opening and after another
    // case's label opens that case in the same screen.
    void badgesFollowTheCaseShown_data()
    {
        // False goes back to the home and opens the second case from there; true scans its slide
        // label inside the first case, which exchanges the case in the same screen.
        QTest::addColumn<bool>("fromTheCase");
        QTest::newRow("opened from home") << false;
        QTest::newRow("a label of another case scanned") << true;
    }
    void badgesFollowTheCaseShown()
    {
        // The two cases have opposite counts, so a badge left over from the first one cannot pass
        // for the second's: C24-501 shows 2 on page 4 and 3 on page 6, C24-502 shows 5 on page 5.
        // A count of 0 shows no badge.
        QFETCH(bool, fromTheCase);
        // The seeded records are read, added to and written back, so the other cases keep their
        // counts. This has to be done before the case is opened, which is when its counts are
        // wanted.
        QJsonArray counts = backend().store().value("setup/caseattributecounts").toArray();
        counts.append(
            QJsonObject{{"caseId", 9501}, {"qaCount", 2}, {"flagCount", 0}, {"attachmentCount", 3}});
        counts.append(
            QJsonObject{{"caseId", 9502}, {"qaCount", 0}, {"flagCount", 5}, {"attachmentCount", 0}});
        backend().store().insert("setup/caseattributecounts", counts);
        // Looks for the visible badge only and gives an empty string for none, so a hidden badge
        // and a missing one read the same.
        auto badge = [this](int page) {
            auto* label = shown<QLabel>(QString("caseAssemblyNavBadge%1").arg(page));
            return label ? label->text() : QString();
        };
        openHome();
        openCase("C24-501");
        QTRY_COMPARE(badge(4), QString("2"));
        QCOMPARE(badge(6), QString("3"));
        QCOMPARE(badge(5), QString());
        if (fromTheCase) {
            tap(slideField());
            scanner("C24-502;A1;1", slideField());
        } else {
            openHome();
            openCase("C24-502");
        }
        // The accession tells that the new case is in, and badge 5 that its counts are in. After
        // these two waits the empty badges can be checked without waiting.
        QTRY_COMPARE(find<QPushButton>("caseAssemblyAccession")->text(), QString("C24-502"));
        QTRY_COMPARE(badge(5), QString("5"));
        QCOMPARE(badge(4), QString());
        QCOMPARE(badge(6), QString());
    }

    // A case loaded before the home has the laboratory's override flag opens once the flag is in,
    // with that flag: the user scanned once, and a second scan of the same case changes nothing.
    void aCaseLoadedBeforeTheHomeIsReadyOpensWhenItIs()
    {
        // The fault holds only those requests on this path whose body names the override flag.
        // Other attributes read through the same path are still answered, so the home opens
        // normally and lacks just this one value.
        const QString flagPath = "/" + MasterDataRepo::kExtAttrPath;
        backend().setFault(flagPath, fake::Fault{.hold = true, .bodyHas = "OverridePreviousStateValidation"});
        openHome();
        // The steps of openCase() are written out here because that helper waits for the case
        // screen, which must not appear yet.
        if (!find<ToggleButton>("caseAssemblyModeToggle")->isRightSelected())
            QTest::mouseClick(find<ToggleButton>("caseAssemblyModeToggle"), Qt::LeftButton, {},
                              QPoint(180, 20));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(homeField());
        scanner("C24-501", homeField());
        // The case has been loaded and the home is still the current route: this is the waiting
        // state the test is about.
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyAreaLoaded>(area().state()));
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyHome);

        // The fault is removed before the held request is let go, so that a further request for
        // the flag would not be caught by it again.
        backend().clearFaults();
        backend().releaseHeld(flagPath);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssembly);
        QTRY_COMPARE(find<QPushButton>("caseAssemblyAccession")->text(), QString("C24-501"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }
    // Preferences that cannot be written, or hold no flag where the mode is kept, leave the home
    // working: no flag reads as Bulk, and a mode that could not be stored holds for the session
    // with a word that the workstation will not keep it.
    void aFailingPreferenceStoreKeepsTheHome_data()
    {
        // With true the file behind the preferences cannot be written; with false it can, but
        // holds a text where a yes or no is kept.
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("the write fails") << true;
        QTest::newRow("the stored value is no flag") << false;
    }
    void aFailingPreferenceStoreKeepsTheHome()
    {
        QFETCH(bool, writeFails);
        // A second handle on the stored preferences, used to damage them from outside. The row
        // with the failing write needs native settings that live in a file, as on Linux, because
        // it puts a directory in the place of fileName().
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "com.example", "CorvaLog");
        const QString file = raw.fileName();
        // Runs on each way out of the test, the early return and a failed check included. rmdir()
        // takes away the directory that blocks the file and leaves an ordinary file alone. Then
        // the mode is removed and the shared preferences are read again, so the next test starts
        // without a stored mode.
        auto restore = qScopeGuard([&] {
            QDir().rmdir(file);
            raw.remove(SharedPref::kCaseAssemblyScanMode);
            raw.sync();
            SharedPref::instance().reload();
        });
        if (!writeFails) {
            // Writing through the raw handle does not change what SharedPref has already read, so
            // the value is flushed and then reloaded. "bulk" is a text, not a flag, and has to
            // count as no value at all.
            raw.setValue(SharedPref::kCaseAssemblyScanMode, "bulk");
            raw.sync();
            SharedPref::instance().reload();
        }
        openHome();
        auto* toggle = find<ToggleButton>("caseAssemblyModeToggle");
        QVERIFY(!toggle->isRightSelected());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible()); // the Bulk list, as a user waits for it
        if (writeFails) {
            // Pending changes are written out first. Then a directory takes the file's name, so
            // the store can no longer be written at that path, whatever rights the user of the
            // test has.
            raw.sync();
            QFile::remove(file);
            QVERIFY(QDir().mkpath(file));
            QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(180, 20));
            // The failed write is reported, but the switch itself is not undone: toggle and hint
            // both show case mode.
            QTRY_COMPARE(snack(), CaseAssemblyScaningPage::kModeNotStored);
            QVERIFY(toggle->isRightSelected());
            QCOMPARE(homeField()->placeholderText(), CaseAssemblyScaningPage::kCaseHint);
            return;
        }
        QCOMPARE(homeField()->placeholderText(), CaseAssemblyScaningPage::kBulkHint);
        tap(homeField());
        // A three-part label refused with the bulk message shows that the home really works in
        // Bulk mode, and does not merely display it.
        scanner("X;Y;Z", homeField());
        QTRY_COMPARE(snack(), CaseAssemblyScaningPage::kInvalidBulkScan);
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
    }

    // Finish asks for validation before it saves. Here the back end answers with one finding, so
    // the case stays open, nothing is saved, the tile changes colour and the badge reads 1. The
    // test then leaves the case to show that unsaved work is dropped on "No".
    void findingsShownInsteadOfSaving()
    {
        openHome();
        openCase("C24-503");
        tap(slideField());
        scanner("C24-503;A1;1", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        QTRY_VERIFY(find<QWidget>("caseAssemblyFinish"));
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        QTRY_VERIFY(tile("C24-503;A1;1") && tile("C24-503;A1;1")->findChild<QToolButton*>("slideFindings"));
        QCOMPARE(tile("C24-503;A1;1")->property("tileColor").toString(), ThemeColor::tileFindings);
        QCOMPARE(tileShown(tile("C24-503;A1;1")), QColor(ThemeColor::tileFindings));
        QCOMPARE(find<QLabel>("caseAssemblyValidationsBadge")->text(), QString("1"));
        // The findings icon's "!" stays open in its white disk (the icon is drawn in one colour).
        auto* findingsButton = find<QToolButton>("caseAssemblyValidations");
        // The icon is rendered at the size the button uses, and points are given in the units of
        // the drawing, so the check holds at any pixel density. On an image 96 pixels wide, at(34,
        // 31) reads pixel (68, 62). An alpha under 128 means the blue behind the icon can show
        // through there.
        const QImage findings = findingsButton->icon().pixmap(findingsButton->iconSize()).toImage();
        const auto at = [&findings](double x, double y) { // in the drawing's 48-unit square
            return findings.pixelColor(int(x * findings.width() / 48), int(y * findings.height() / 48));
        };
        QVERIFY(at(34, 31).alpha() < 128);       // the bar of the "!"
        QCOMPARE(at(28, 34), QColor(Qt::white)); // the disk beside it
        QCoreApplication::processEvents();
        m_app->saveScreenshot("case_assembly_findings");
        QCOMPARE(nav().currentRoute(), Routes::caseAssembly);
        QCOMPARE(saves().size(), 0);
        // Leaving with the work unsaved asks; "No" drops it and goes home.
        tap(find<QToolButton>("caseAssemblyHomeIcon"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        QPushButton* no = nullptr;
        // The button is found by its text, since it is the answer "No" that matters here and not
        // its place in the dialog.
        for (QPushButton* b : OverlayDialog::topRoute(&m_app->window())->findChildren<QPushButton*>())
            if (b->text() == "No")
                no = b;
        QVERIFY(no);
        tap(no);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        // The route alone would not show that the work is gone; the bloc has to be back in its
        // initial state, with no case held.
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyAreaInitial>(area().state()));
    }

    // The validations view from a tile: scrolled to that card, only it highlighted; ignore and
    // remove resolve findings at once; Back closes it.
    void validationsViewResolvesFindings()
    {
        // Three slides with three kinds of finding: A1;1 can be removed, A1;2 ignored, and A1;4
        // carries a message only. Two are settled, so the count goes 3, 2, 1, and the view is then
        // closed with one finding still open.
        openHome();
        openCase("C24-503");
        for (const QString label : {"C24-503;A1;1", "C24-503;A1;2", "C24-503;A1;4"}) {
            tap(slideField());
            scanner(label, slideField());
            QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        }
        QTRY_VERIFY(find<QWidget>("caseAssemblyFinish"));
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        // The tiles are drawn again with the findings, shown a turn after they are built.
        const auto findings = [this]() -> QToolButton* {
            QWidget* t = tile("C24-503;A1;2");
            auto* icon = t ? t->findChild<QToolButton*>("slideFindings") : nullptr;
            return icon && icon->isVisible() ? icon : nullptr;
        };
        QTRY_VERIFY(findings());
        tap(findings());
        QTRY_VERIFY(qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window())));
        auto* view = qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window()));
        // Looks the label up at each call, so it reads the present count even if the view has
        // rebuilt its heading. The captured view has to stay open as long as this is used.
        auto count = [view] { return view->findChild<QLabel*>("caseValidationsCount")->text(); };
        QCOMPARE(count(), QString("Validations (3)"));
        auto cards = [view] { return view->findChildren<ValidationCard*>(); };
        // All selected cards are collected, not just the wanted one looked at, so a second
        // highlighted card would make the comparison fail.
        QStringList selected;
        for (ValidationCard* card : cards())
            if (card->isSelected())
                selected << card->property("slideLabelId").toString();
        QCOMPARE(selected, QStringList{"C24-503;A1;2"});
        // Three ";" parts: the label is shown unchanged.
        QCOMPARE(cards().at(1)->findChild<QLabel*>("validationCardLabel")->text(), QString("C24-503;A1;2"));
        // The message-only finding offers no button, and no "Actions" heading over nothing.
        QVERIFY(cards().at(2)->findChildren<QToolButton*>().isEmpty());
        // Counts the headings in a card, because a card without buttons must have none and one
        // with buttons exactly one.
        const auto headings = [](QWidget* card) {
            int n = 0;
            for (QLabel* l : card->findChildren<QLabel*>())
                n += l->text() == QStringLiteral("Actions") ? 1 : 0;
            return n;
        };
        QCOMPARE(headings(cards().at(2)), 0);
        QCOMPARE(headings(cards().at(1)), 1);
        QCoreApplication::processEvents();
        m_app->saveScreenshot("case_validations_view");

        // Positions are those of the cards still left. Ignoring card 1 leaves A1;1 and A1;4, so
        // card 0 is still A1;1 in the next step, and removing it leaves the message-only card.
        tap(cards().at(1)->findChild<QToolButton*>("validationAction_ignore"));
        QTRY_COMPARE(count(), QString("Validations (2)"));
        tap(cards().at(0)->findChild<QToolButton*>("validationAction_remove"));
        QTRY_COMPARE(count(), QString("Validations (1)"));
        tap(view->findChild<QPushButton*>("caseValidationsBack"));
        QTRY_VERIFY(!qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window())));
        QCOMPARE(nav().currentRoute(), Routes::caseAssembly);
    }

    // Isolate from the view: the templates are asked for, the opener gets the case's groups,
    // and the isolation closes the view itself.
    void validationsViewIsolationClosesIt()
    {
        // The opener takes the place of the real isolate dialog, so the test sees what the view
        // would hand to it and answers at once. The lambda refers to this local and is kept in a
        // static, so it has to be unset before the test ends, which the last line does.
        isolation::SlideGroups seen;
        CaseValidationsView::setIsolateOpener(
            [&seen, this](const isolation::SlideGroups& groups, const CaseModel& c, QWidget*) {
                seen = groups;
                // Sends the bloc an isolation with "Cracked", as a finished dialog would. The view
                // must then close by itself: no Back button is pressed below.
                area().add(UpdateIsolatedStatusEvent{false, QString::number(c.pathAccountId),
                                                     QString::number(c.pathologistId), c.pathologistName,
                                                     c.caseStatus, "Cracked", std::nullopt, false});
            });
        openHome();
        openCase("C24-502");
        tap(slideField());
        scanner("C24-502;A1;2", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        QTRY_VERIFY(tile("C24-502;A1;2") && tile("C24-502;A1;2")->findChild<QToolButton*>("slideFindings"));
        tap(tile("C24-502;A1;2")->findChild<QToolButton*>("slideFindings"));
        QTRY_VERIFY(qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window())));
        auto* view = qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window()));
        tap(view->findChild<QToolButton*>("validationAction_isolate"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kIsolated);
        QTRY_VERIFY(!qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window())));
        QCOMPARE(nav().currentRoute(), Routes::caseAssembly);
        // Not empty means the groups had been fetched before the opener was called, and no
        // remaining result means the isolation settled the finding.
        QVERIFY(!seen.isEmpty());
        QVERIFY(area().loaded()->validationResults.isEmpty());
        CaseValidationsView::setIsolateOpener({});
    }

    // The view stays open while the back end still wants an assignment: a second Assign starts
    // from the pathologist just assigned, not from the case as the view opened with it.
    void validationsViewAssignsFromTheCurrentCase()
    {
        const QString assignCase = QStringLiteral("/api/v1/caseassembly/assigncase");
        // Pathologist 9001 is declared unsuited, so assigning the case to him leaves a finding and
        // the view stays open. Only the second assignment, to 9003, clears it and lets the case be
        // saved.
        backend().store().insert("caseassembly/unsuitedPathologists", QJsonArray{9001});
        openHome();
        openCase("C24-504");
        openValidations({"C24-504;A1;5"});
        auto* view = qobject_cast<CaseValidationsView*>(top());
        QVERIFY(view);
        tap(view->findChild<QToolButton*>("validationAction_assign"));
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        QCOMPARE(top()->findChild<QLabel*>("pathAssignmentTitle")->text(), QString("Assign"));
        assignTo("Dr. Ada Lind");
        // assignTo() returns early on a failed check without stopping this test, so the failure is
        // looked for here, before the steps that rely on the assignment.
        if (QTest::currentTestFailed())
            return;
        // Compared by address: the same view has to come back to the top after the dialog, not a
        // new one built from the changed case.
        QTRY_VERIFY(top() == view);
        // The new name, a fresh assign button and the end of loading are all waited for; a tap
        // made earlier could hit a button about to be replaced.
        QTRY_COMPARE(view->findChild<QLabel*>("caseValidationsPathologist")->text(), QString("Dr. Ada Lind"));
        QTRY_VERIFY(view->findChild<QToolButton*>("validationAction_assign"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());

        tap(view->findChild<QToolButton*>("validationAction_assign"));
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        // The title has changed from "Assign" to "Reassign", the first sign that the dialog was
        // opened with the case as it is now.
        QCOMPARE(top()->findChild<QLabel*>("pathAssignmentTitle")->text(), QString("Reassign"));
        assignTo("Dr. Cleo Park");
        QTRY_COMPARE(backend().requestsTo(assignCase).size(), 2);
        const QJsonObject body = backend().lastRequestTo(assignCase)->json();
        // The request has to name both sides of the change: 9003 as the new pathologist and 9001
        // as the one replaced. The new id is sent as a number and the old one as text, and the
        // comparison tells the two apart.
        QCOMPARE(body.value("action"), QJsonValue("Reassign"));
        QCOMPARE(body.value("pathUserId"), QJsonValue(9003));
        QCOMPARE(body.value("oldPathUserId"), QJsonValue("9001"));
        QTRY_COMPARE(saves().size(), 1);
    }

    // Isolate after a Remove in the view: the dialog lists the slides still newly verified.
    void validationsViewIsolatesWhatIsLeft()
    {
        // The opener here only writes down the slides it is offered and isolates nothing. It walks
        // from groups to cassettes to slides and keeps those still marked as newly verified.
        QStringList listed;
        CaseValidationsView::setIsolateOpener(
            [&listed](const isolation::SlideGroups& groups, const CaseModel&, QWidget*) {
                for (const auto& group : groups)
                    for (const CassetteInformation& cassette : group.second)
                        for (const SlideInformation& slide : cassette.slidesInformation)
                            if (slide.isNewlyVerified)
                                listed << slide.slideLabelId;
            });
        // The lambda given above refers to the local list, so the guard takes it out of the static
        // again on each way out, a failed check included.
        const auto unset = qScopeGuard([] { CaseValidationsView::setIsolateOpener({}); });
        openHome();
        openCase("C24-504");
        openValidations({"C24-504;A1;1", "C24-504;A1;3"});
        auto* view = qobject_cast<CaseValidationsView*>(top());
        QVERIFY(view);
        // The view has two cards, one per scanned slide. Removing A1;1 takes back its new
        // verification along with its finding, so of the two slides only A1;3 may reach the
        // dialog.
        tap(view->findChild<QToolButton*>("validationAction_remove"));
        QTRY_COMPARE(view->findChild<QLabel*>("caseValidationsCount")->text(), QString("Validations (1)"));
        tap(view->findChild<QToolButton*>("validationAction_isolate"));
        QTRY_VERIFY(!listed.isEmpty());
        QCOMPARE(listed, QStringList{"C24-504;A1;3"});
    }

    // The real isolate dialog: chips build the reason, blank reasons cannot be sent, Esc leaves
    // it open, and "Isolate" marks the newly verified slide with the reason.
    void isolateDialogThroughChips()
    {
        openHome();
        openCase("C24-502");
        tap(slideField());
        scanner("C24-502;A1;2", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        QTRY_VERIFY(tile("C24-502;A1;2") && tile("C24-502;A1;2")->findChild<QToolButton*>("slideFindings"));
        tap(tile("C24-502;A1;2")->findChild<QToolButton*>("slideFindings"));
        QTRY_VERIFY(qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window())));
        tap(OverlayDialog::topRoute(&m_app->window())->findChild<QToolButton*>("validationAction_isolate"));
        QTRY_VERIFY(qobject_cast<IsolateSlidesDialog*>(OverlayDialog::topRoute(&m_app->window())));
        auto* dialog = qobject_cast<IsolateSlidesDialog*>(OverlayDialog::topRoute(&m_app->window()));
        // No pathologist: only "Isolate", disabled while the reason is blank.
        QVERIFY(!dialog->findChild<QPushButton*>("unassignIsolateButton"));
        // Blanks alone do not count as a reason, so the button has to stay disabled both for the
        // empty field and for three spaces.
        auto* isolate = dialog->findChild<QPushButton*>("isolateButton");
        QVERIFY(!isolate->isEnabled());
        auto* reason = dialog->findChild<QPlainTextEdit*>("isolateReason");
        QTest::keyClicks(reason, "   ");
        QVERIFY(!isolate->isEnabled());
        reason->clear();
        // A chip replaced by a new one can linger among the children with "gone" set; it is passed
        // over so that taps and checks reach the current chip.
        auto chip = [dialog](const QString& name) -> QToolButton* {
            for (QToolButton* c : dialog->findChildren<QToolButton*>("isolateChip"))
                if (c->text() == name && !c->property("gone").toBool())
                    return c;
            return nullptr;
        };
        // The chips are built from templates, which may arrive after the dialog has opened, so
        // they are waited for and not just looked up.
        QTRY_VERIFY(chip("Damaged") && chip("Pattern"));
        tap(chip("Damaged"));
        QTRY_VERIFY(chip("Damaged") && chip("Damaged")->isChecked());
        tap(chip("Pattern"));
        // Each chip adds its template text, and the texts are joined with a comma. Tapping
        // "Damaged" a second time takes out its part and the comma: "Slide damaged, Re-cut (level
        // 2). See note*" becomes "Re-cut (level 2). See note*". Brackets, full stop and asterisk
        // have to survive as plain characters.
        QTRY_COMPARE(reason->toPlainText(), QString("Slide damaged, Re-cut (level 2). See note*"));
        QTRY_VERIFY(chip("Damaged") && chip("Damaged")->isChecked());
        tap(chip("Damaged"));
        QTRY_COMPARE(reason->toPlainText(), QString("Re-cut (level 2). See note*"));
        QVERIFY(isolate->isEnabled());
        QVERIFY(dialog->findChildren<QLabel*>("isolateGroup").size() == 1);
        QCoreApplication::processEvents();
        m_app->saveScreenshot("isolate_slides_dialog");
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(OverlayDialog::topRoute(&m_app->window()), dialog);

        tap(isolate);
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kIsolated);
        // The one action has to close both layers, the dialog and the validations view below it,
        // and leave the user on the case.
        QTRY_VERIFY(!qobject_cast<CaseValidationsView*>(OverlayDialog::topRoute(&m_app->window())));
        QTRY_VERIFY(!qobject_cast<IsolateSlidesDialog*>(OverlayDialog::topRoute(&m_app->window())));
        QCOMPARE(nav().currentRoute(), Routes::caseAssembly);
        // A reference into the bloc's present state. It is read at once, with no event processing
        // in between that could replace the state.
        const CaseModel& c = area().loaded()->caseModel;
        for (const Specimen& sp : c.specimens)
            for (const CassetteInformation& k : sp.cassetteInformation)
                for (const SlideInformation& slide : k.slidesInformation)
                    if (slide.slideLabelId == "C24-502;A1;2") {
                        QVERIFY(slide.isIsolated);
                        QCOMPARE(slide.isIsolatedReason, QString("Re-cut (level 2). See note*"));
                    }
    }

    // The case road end to end: a slide whose previous state is open blocks Finish until it is
    // overridden from the view; the server's findings are then settled from a tile's view
    // (ignore, remove, isolate with a template reason, assign), a slide is marked digital, and
    // Finish saves once.
    void caseModeRoadSettlesEveryFinding()
    {
        // The flag belongs to organization 101 and has to be set before the home opens, because
        // the home is what reads it. With it on, the open previous state of A1;4 can be overridden
        // from its card.
        fake::masterdata::setExtAttribute(backend(), 101, "2", "QuorvexPlus.OverridePreviousStateValidation",
                                          "true", "");
        openHome();
        openCase("C24-504");
        for (const QString label :
             {"C24-504;A1;1", "C24-504;A1;2", "C24-504;A1;3", "C24-504;A1;4", "C24-504;A1;5"}) {
            tap(slideField());
            scanner(label, slideField());
            // The colour of the tile is waited for and not the message, since A1;4 need not be
            // answered in the same words as the others.
            QTRY_VERIFY(tile(label) && tile(label)->property("tileColor").toString() != QString()); // drawn
        }
        auto top = [this] { return OverlayDialog::topRoute(&m_app->window()); };
        auto view = [top] { return qobject_cast<CaseValidationsView*>(top()); };
        // Null when the view is closed and also when it has no visible card for the label. A check
        // for a missing card therefore passes in both cases, which suits the override below: its
        // finding may be the last one.
        auto card = [view](const QString& label) -> ValidationCard* {
            if (!view())
                return nullptr;
            for (ValidationCard* c : view()->findChildren<ValidationCard*>())
                if (c->property("slideLabelId").toString() == label && c->isVisible())
                    return c;
            return nullptr;
        };
        // A tile may be redrawn between finding its icon and the tap: tap again until the view is up.
        auto openFrom = [&](const QString& label) {
            // Made to be called over and over by QTRY_VERIFY. It taps only while no view is up, so
            // a repeated call cannot open a second one, and it reports success only when the card
            // for the label can be seen.
            if (!view()) {
                QWidget* t = tile(label);
                auto* icon = t ? t->findChild<QToolButton*>("slideFindings") : nullptr;
                if (icon && icon->isVisible())
                    tap(icon);
            }
            return card(label) != nullptr;
        };
        // The open previous state blocks Finish.
        QTRY_VERIFY(find<QWidget>("caseAssemblyFinish"));
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        // The validation on the server must not be asked while a previous state is open. This is
        // checked after the application has come to rest, when a request sent late would already
        // be counted.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo("/api/v1/caseassembly/runvalidation").size(), 0);

        // Override from the view with a reason: one audit, the finding goes.
        auto audits = [this] {
            int n = 0;
            for (const auto& r : backend().requests())
                n += r.path.endsWith("/recordaudit");
            return n;
        };
        const int auditsBefore = audits();
        QTRY_VERIFY(openFrom("C24-504;A1;4"));
        // The header: names that are empty or "null" read "N/A"; the accession copies itself.
        QCOMPARE(view()->findChild<QLabel*>("caseValidationsPathologist")->text(), QString("N/A"));
        QCOMPARE(view()->findChild<QLabel*>("caseValidationsPhysicianLocation")->text(), QString("N/A"));
        QCOMPARE(view()->findChild<QLabel*>("caseValidationsPhysician")->text(),
                 QString("Dr. Hollis Brandt"));
        tap(view()->findChild<QPushButton*>("caseValidationsAccession"));
        QTRY_COMPARE(snack(), CaseAssemblyView::kCopied);
        QCOMPARE(QApplication::clipboard()->text(), QString("C24-504"));
        tap(card("C24-504;A1;4")->findChild<QToolButton*>("validationAction_override"));
        // The override asks for a reason first, in a dialog above the view; the audit is recorded
        // after that.
        QTRY_VERIFY(top() && top()->findChild<QPlainTextEdit*>("reasonField"));
        QTest::keyClicks(top()->findChild<QPlainTextEdit*>("reasonField"), "Embedded at the sister lab");
        tap(top()->findChild<QPushButton*>("reasonDone"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kOverrideDone);
        QTRY_COMPARE(audits(), auditsBefore + 1);
        QTRY_VERIFY(!card("C24-504;A1;4"));
        // After its last finding the view may have closed itself or still be open with nothing in
        // it. Both are accepted, and the test goes on from the closed state.
        if (view())
            tap(view()->findChild<QPushButton*>("caseValidationsBack"));
        QTRY_VERIFY(!view());

        // Finish now shows the server's four findings.
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        // One finding for each of A1;1, A1;2, A1;3 and A1;5; the overridden A1;4 no longer has
        // any. They are settled below by remove, ignore, isolate and assign.
        QTRY_COMPARE(area().loaded()->validationResults.size(), 4);
        QCOMPARE(saves().size(), 0);

        // From the ignore finding's tile: scrolled to it and highlighted; ignore, remove, isolate.
        QTRY_VERIFY(openFrom("C24-504;A1;2"));
        QVERIFY(card("C24-504;A1;2")->isSelected());
        QCOMPARE(view()->findChild<QLabel*>("caseValidationsCount")->text(), QString("Validations (4)"));
        tap(card("C24-504;A1;2")->findChild<QToolButton*>("validationAction_ignore"));
        QTRY_COMPARE(view()->findChild<QLabel*>("caseValidationsCount")->text(), QString("Validations (3)"));
        tap(card("C24-504;A1;1")->findChild<QToolButton*>("validationAction_remove"));
        QTRY_COMPARE(view()->findChild<QLabel*>("caseValidationsCount")->text(), QString("Validations (2)"));
        tap(card("C24-504;A1;3")->findChild<QToolButton*>("validationAction_isolate"));
        QTRY_VERIFY(qobject_cast<IsolateSlidesDialog*>(top()));
        auto* dialog = qobject_cast<IsolateSlidesDialog*>(top());
        auto chip = [dialog](const QString& name) -> QToolButton* {
            for (QToolButton* c : dialog->findChildren<QToolButton*>("isolateChip"))
                if (c->text() == name && !c->property("gone").toBool())
                    return c;
            return nullptr;
        };
        QTRY_VERIFY(chip("Damaged"));
        tap(chip("Damaged"));
        QTRY_VERIFY(!dialog->findChild<QPlainTextEdit*>("isolateReason")->toPlainText().isEmpty());
        // The text made by the chip is kept, to be compared with the reason that arrives in the
        // save.
        const QString reason = dialog->findChild<QPlainTextEdit*>("isolateReason")->toPlainText();
        tap(dialog->findChild<QPushButton*>("isolateButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kIsolated);
        QTRY_VERIFY(!view() && !qobject_cast<IsolateSlidesDialog*>(top()));

        // Assign from the case's header: nothing newly verified is left to validate.
        const qsizetype validations = backend().requestsTo("/api/v1/caseassembly/runvalidation").size();
        tap(find<QToolButton>("caseAssemblyAssign"));
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        tap(top()->findChild<QLineEdit*>("pathologistField"));
        QPushButton* lind = nullptr;
        QTRY_VERIFY(top() && !top()->findChildren<QPushButton*>("selectionItem").isEmpty());
        for (QPushButton* b : top()->findChildren<QPushButton*>("selectionItem"))
            if (b->toolTip() == "Dr. Ada Lind" && b->isVisibleTo(top()))
                lind = b;
        QVERIFY(lind);
        tap(lind);
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()) &&
                    top()->findChild<QPushButton*>("pathAssignmentAction")->isEnabled());
        tap(top()->findChild<QPushButton*>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QString("Case assigned successfully."));
        // The assignment settles the last finding by itself: the pathologist is set in the case
        // held by the bloc and the list of results becomes empty.
        QTRY_COMPARE(area().loaded()->caseModel.pathologistId, 9001);
        QTRY_VERIFY(area().loaded()->validationResults.isEmpty());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo("/api/v1/caseassembly/runvalidation").size(), validations);

        // A digital mark on the slide verified before, then one save.
        auto* check = tile("C24-504;B1;1")->findChild<QCheckBox*>("digitalCheck");
        // The mark has to be off before the click, because the click only turns it over and the
        // save is expected to send 1.
        QVERIFY(check && !check->isChecked());
        check->click();
        QTRY_VERIFY(tile("C24-504;B1;1")->findChild<QCheckBox*>("digitalCheck")->isChecked());
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(saves().size(), 1);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        const QJsonObject body = saves().first().toObject();
        // Sorted by slide id, so the comparison does not depend on the order in which the slides
        // were sent.
        QMap<qint64, QJsonObject> sent;
        for (const QJsonValue& v : body.value("scannedSlideDetails").toArray())
            sent.insert(v["slideMaterialId"].toInteger(), v.toObject());
        // Four ids for A1;2 to A1;5, as taking A1;1 out of the work also takes it out of the save.
        // Although the isolation was started from the card of A1;3, all four carry the mark and
        // the same reason: it applies to each slide that was newly verified at that time.
        QCOMPARE(sent.keys(), (QList<qint64>{710012, 710014, 710016, 710018})); // A1;1 was removed
        for (const QJsonObject& s : sent) {
            QCOMPARE(s.value("isIsolated"), QJsonValue(1));
            QCOMPARE(s.value("isolateReason").toString(), reason);
        }
        // The slide that only had its digital mark changed goes into its own list, and is not
        // among the scanned slides above.
        QCOMPARE(body.value("scannedDigitalSlides").toArray().size(), 1);
        QCOMPARE(body.value("scannedDigitalSlides")[0]["slideMaterialId"], QJsonValue(710110));
        QCOMPARE(body.value("scannedDigitalSlides")[0]["isDigitalSlide"], QJsonValue(1));
        QVERIFY(m_app->waitUntilIdle());
        // Counted once more at rest, to see that the settled findings and the mark together led to
        // one save and not to several.
        QCOMPARE(saves().size(), 1);
    }

    // An assignment with a newly verified slide left validates again and, clean now, saves.
    void assignmentValidatesAgain()
    {
        // The counterpart to the assignment in the test before: there the slides were isolated and
        // nothing was left to validate, here A1;1 is still newly verified. The assignment
        // therefore asks for validation again, and as that finds nothing the case is saved without
        // another press of Finish.
        openHome();
        openCase("C24-502");
        tap(slideField());
        scanner("C24-502;A1;1", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        tap(find<QPushButton>("finishButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kValidationErrors);
        QTRY_VERIFY(tile("C24-502;A1;1")->findChild<QToolButton*>("slideFindings"));
        tap(tile("C24-502;A1;1")->findChild<QToolButton*>("slideFindings"));
        auto top = [this] { return OverlayDialog::topRoute(&m_app->window()); };
        QTRY_VERIFY(qobject_cast<CaseValidationsView*>(top()));
        tap(top()->findChild<QToolButton*>("validationAction_assign"));
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        QCOMPARE(top()->findChild<QLabel*>("pathAssignmentTitle")->text(), QString("Assign"));
        tap(top()->findChild<QLineEdit*>("pathologistField"));
        QPushButton* lind = nullptr;
        QTRY_VERIFY(top() && !top()->findChildren<QPushButton*>("selectionItem").isEmpty());
        for (QPushButton* b : top()->findChildren<QPushButton*>("selectionItem"))
            if (b->toolTip() == "Dr. Ada Lind" && b->isVisibleTo(top()))
                lind = b;
        QVERIFY(lind);
        tap(lind);
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()) &&
                    top()->findChild<QPushButton*>("pathAssignmentAction")->isEnabled());
        // Taken after Finish has run its own validation, so the one request more that is expected
        // comes from the assignment.
        const qsizetype validations = backend().requestsTo("/api/v1/caseassembly/runvalidation").size();
        tap(top()->findChild<QPushButton*>("pathAssignmentAction"));
        QTRY_COMPARE(backend().requestsTo("/api/v1/caseassembly/runvalidation").size(), validations + 1);
        // The new validation has to be made for the pathologist just chosen; with the case as it
        // was before, the same finding would come back.
        QCOMPARE(backend().lastRequestTo("/api/v1/caseassembly/runvalidation")->json().value("pathUserId"),
                 QJsonValue(9001));
        QTRY_COMPARE(saves().size(), 1);
    }

    // Collapsing hides the bar and offers the expand button in its place, and expanding brings the
    // same bar back. The second half changes pages with nothing scanned;
    // bottomBarAndLeaveQuestionLook() does it with a scanned slide and is asked first.
    void bottomBarHidesAndPagesChange()
    {
        openHome();
        openCase("C24-502");
        auto* bar = find<QWidget>("caseAssemblyBottomNav");
        QTRY_VERIFY(bar->isVisible());
        tap(find<QToolButton>("caseAssemblyNavCollapse"));
        QTRY_VERIFY(!bar->isVisible());
        QTRY_VERIFY(find<QToolButton>("caseAssemblyNavExpand")->isVisible());
        tap(find<QToolButton>("caseAssemblyNavExpand"));
        QTRY_VERIFY(bar->isVisible());
        // Page 2 without unsaved work: no question, the page changes.
        tap(find<QToolButton>("caseAssemblyNav2"));
        QTRY_COMPARE(
            std::get<CaseAssemblyLoaded>(m_app->composition().get<CaseAssemblyBloc>().state()).navBarIndex,
            2);
        QVERIFY(!m_app->screen().isPopupOpen()); // no question without unsaved work
        QTRY_VERIFY(!slideField()->isVisible());
        tap(find<QToolButton>("caseAssemblyNav0"));
        QTRY_VERIFY(slideField()->isVisible());
    }

    // The QA and flags pages carry the panel's own Save and filter: a tick is saved where it was
    // made, without leaving the case, and the list narrows to the ticked items.
    void qaPagesSaveAndFilter_data()
    {
        // The page number is the one in the bar's button names. The other two columns are needed
        // separately because the panel and the saved request use different words for QA, "qa" and
        // "qualityattributes", while flags use one word for both.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("panelType");
        QTest::addColumn<QString>("attributeType");
        QTest::newRow("qa") << 4 << "qa"
                            << "qualityattributes";
        QTest::newRow("flags") << 5 << "flags"
                               << "flags";
    }
    // Goes through one page completely: tick, narrow the list, save, and back to the slides. The
    // case and page must stay where they are during the save, and leaving afterwards must raise no
    // question.
    void qaPagesSaveAndFilter()
    {
        QFETCH(int, page);
        QFETCH(QString, panelType);
        QFETCH(QString, attributeType);
        const QString saveQA = QStringLiteral("/api/v2/savecasequalityattributes");
        openHome();
        openCase("C24-501");
        QVERIFY(!shown<QPushButton>("qaSaveButton"));
        auto& qa = m_app->composition().get<QABloc>();
        // Counts visible tiles only, since the filter may hide a tile without removing it.
        const auto shownTiles = [this] {
            qsizetype count = 0;
            for (QWidget* w : m_app->window().findChildren<QWidget*>("qaTile"))
                count += w->isVisible();
            return count;
        };
        tap(find<QToolButton>(QStringLiteral("caseAssemblyNav%1").arg(page)));
        QTRY_COMPARE(shownPage(), page);
        QTRY_VERIFY(qa.loaded() && qa.loaded()->panelType == panelType);
        QTRY_VERIFY(shown<QPushButton>("qaSaveButton"));
        QTRY_VERIFY(shown<QWidget>("qaTile"));
        QVERIFY(m_app->waitUntilIdle());
        // More than one tile is needed to begin with; otherwise the drop to a single tile would
        // prove nothing about the filter.
        QVERIFY(shownTiles() > 1);

        tap(shown<QWidget>("qaTile"));
        QTRY_VERIFY(qa.isQAEdited());
        tap(shown<QPushButton>("qaFilterButton"));
        QTRY_COMPARE(qa.loaded()->fillterValue, QAFilterEnum::selectedOnly);
        // While the list is narrowed, the button offers the way back, so its text has to change
        // together with the filter.
        QTRY_COMPARE(shown<QPushButton>("qaFilterButton")->text(), QString("View All"));
        QTRY_COMPARE(shownTiles(), 1);

        tap(shown<QPushButton>("qaSaveButton"));
        QTRY_COMPARE(backend().requestsTo(saveQA).size(), 1);
        // Saving has to clear the edited state, or leaving the page would count as leaving unsaved
        // work.
        QTRY_VERIFY(!qa.isQAEdited());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(saveQA).size(), 1);
        // The body of this request is an array with a record per entry, so it is read with
        // jsonValue() and not as an object.
        const QJsonArray saved = backend().lastRequestTo(saveQA)->jsonValue().toArray();
        QVERIFY(!saved.isEmpty());
        QCOMPARE(saved.first()["caseId"].toInteger(), 9501);
        QCOMPARE(saved.first()["attributeType"].toString(), attributeType);
        // The back end took it: the case's ticks are kept.
        bool kept = false;
        // The request shows what was sent, the store what was kept. The records are searched by
        // case and type together, because other records may stand beside the one wanted.
        for (const QJsonValue& record : backend().store().value("qa/saved").toArray())
            kept = kept || (record["caseId"].toInteger() == 9501 && record["attributeType"] == attributeType);
        QVERIFY(kept);
        QCOMPARE(nav().currentRoute(), Routes::caseAssembly);
        QCOMPARE(shownPage(), page);
        QVERIFY(!m_app->screen().isPopupOpen());

        // The slides page has no QA actions.
        tap(find<QToolButton>("caseAssemblyNav0"));
        QTRY_VERIFY(slideField()->isVisible());
        QVERIFY(!shown<QPushButton>("qaSaveButton"));
    }

    // The jar details page turns through the case's jars: no back arrow on the first jar, no
    // forward arrow on the last.
    void jarArrowsTurnTheJarPages()
    {
        // Two jars for the open case, borrowed from the seeded jar cases.
        QJsonArray cases = backend().store().value("records/jarcases").toArray();
        // The same seeded jar is used twice: the arrows depend on how many jars there are and
        // which page is shown, not on what is in them. The record is stored before the case is
        // opened, so that the load finds it.
        const QJsonArray jars = cases.first()["jars"].toArray();
        QVERIFY(!jars.isEmpty());
        cases.append(QJsonObject{{"caseId", 9501},
                                 {"labAccountId", 5101},
                                 {"labOrgId", 101},
                                 {"caseType", "Dermatology"},
                                 {"jars", QJsonArray{jars.first(), jars.first()}}});
        backend().store().insert("records/jarcases", cases);
        openHome();
        openCase("C24-501");
        QVERIFY(!shown<QToolButton>("caseAssemblyJarNext"));
        tap(find<QToolButton>("caseAssemblyNav1"));
        QTRY_COMPARE(shownPage(), 1);
        auto& jar = m_app->composition().get<JarInformationBloc>();
        QTRY_VERIFY(std::holds_alternative<JarInformationLoadedState>(jar.state()));
        // Two jars make pages 0 and 1. Page 0 has only the forward arrow and page 1 only the back
        // arrow, which the steps below check in both directions.
        QCOMPARE(std::get<JarInformationLoadedState>(jar.state()).jarCount, 2);
        QTRY_VERIFY(shown<QToolButton>("caseAssemblyJarNext"));
        QVERIFY(!shown<QToolButton>("caseAssemblyJarPrevious")); // the first jar
        tap(shown<QToolButton>("caseAssemblyJarNext"));
        QTRY_VERIFY(shown<QToolButton>("caseAssemblyJarPrevious"));
        QTRY_VERIFY(!shown<QToolButton>("caseAssemblyJarNext")); // the last jar
        QCOMPARE(std::get<JarInformationLoadedState>(jar.state()).page, 1);
        tap(shown<QToolButton>("caseAssemblyJarPrevious"));
        QTRY_VERIFY(shown<QToolButton>("caseAssemblyJarNext"));
        QTRY_VERIFY(!shown<QToolButton>("caseAssemblyJarPrevious"));

        // Another page has no jar arrows.
        tap(find<QToolButton>("caseAssemblyNav2"));
        QTRY_COMPARE(shownPage(), 2);
        QTRY_VERIFY(!shown<QToolButton>("caseAssemblyJarNext"));
    }

    // A scanner heard on another page would open the next case under a page still built for
    // this one (its patient, QA or attachments): only the slides page takes it.
    void scanOnlyOnTheSlidesPage_data()
    {
        // The numbers are those of the bar's buttons; one row for each kind of page that shows
        // data of the open case.
        QTest::addColumn<int>("page");
        QTest::newRow("patient information") << 3;
        QTest::newRow("QA") << 4;
        QTest::newRow("attachments") << 6;
    }
    // Makes the same scan twice, first on the other page and then on the slides page. The second
    // scan shows that the label and the way of scanning are good, so the silence after the first
    // can only come from the page.
    void scanOnlyOnTheSlidesPage()
    {
        QFETCH(int, page);
        openHome();
        openCase("C24-502");
        const auto shownPage = [this] {
            return std::get<CaseAssemblyLoaded>(m_app->composition().get<CaseAssemblyBloc>().state())
                .navBarIndex;
        };
        // The scan goes to the window, so nothing else may hold the focus; a focused field would
        // take the keys for itself.
        const auto unfocused = [this] {
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
            m_app->window().setFocus();
        };
        tap(find<QToolButton>(QStringLiteral("caseAssemblyNav%1").arg(page)));
        QTRY_COMPARE(shownPage(), page);
        QTRY_VERIFY(!slideField()->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        unfocused();
        // The open case has already been requested once or more, so the count before the scan is
        // the measure: unchanged after the first scan, one higher after the second.
        const qsizetype loads = backend().requestsTo(kCaseInfo).size();
        test::wedgeScan(&m_app->window(), "C24-501;A1;1", test::WedgeStyle::plain);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kCaseInfo).size(), loads);
        QCOMPARE(find<QPushButton>("caseAssemblyAccession")->text(), QString("C24-502"));
        QCOMPARE(shownPage(), page);

        // Back on the slides page the same scan opens the other case.
        tap(find<QToolButton>("caseAssemblyNav0"));
        QTRY_VERIFY(slideField()->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        unfocused();
        test::wedgeScan(&m_app->window(), "C24-501;A1;1", test::WedgeStyle::plain);
        QTRY_COMPARE(backend().requestsTo(kCaseInfo).size(), loads + 1);
        QTRY_COMPARE(find<QPushButton>("caseAssemblyAccession")->text(), QString("C24-501"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    // The chosen page's icon sits raised on white, the others on the bar's blue; the raise
    // follows the page, also on the next case's screen, whose bar is built anew.
    void chosenPageIconIsRaised()
    {
        // Samples the painted bar three pixels inside the icon's upper left corner, where the fill
        // shows and not the drawing. The icon's geometry is relative to its parent, so this is
        // right only while the icon sits directly in the bar; an icon at (100, 5) is read at (103,
        // 8).
        openHome();
        const auto fill = [this](int page) {
            auto* bar = find<QWidget>("caseAssemblyBottomNav");
            auto* icon = find<QToolButton>(QStringLiteral("caseAssemblyNav%1").arg(page));
            return bar->grab().toImage().pixelColor(icon->geometry().topLeft() + QPoint(3, 3));
        };
        // The second round finds a new bar, and fill() looks up bar and icons at each call, so no
        // pointer from the first round is used. Nothing is scanned, which is why the home icon
        // leads straight home without a question.
        for (const QString accession : {"C24-502", "C24-501"}) {
            openCase(accession);
            QTRY_VERIFY(find<QWidget>("caseAssemblyBottomNav")->isVisible());
            QCOMPARE(fill(0), QColor(Qt::white));
            QCOMPARE(fill(2), QColor(ThemeColor::brandBlue));
            tap(find<QToolButton>("caseAssemblyNav2"));
            QTRY_COMPARE(fill(2), QColor(Qt::white));
            QCOMPARE(fill(0), QColor(ThemeColor::brandBlue));
            tap(find<QToolButton>("caseAssemblyNav0"));
            QTRY_COMPARE(fill(0), QColor(Qt::white));
            QCOMPARE(fill(2), QColor(ThemeColor::brandBlue));
            tap(find<QToolButton>("caseAssemblyHomeIcon"));
            QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        }
    }

    // As on the other stations' case screens: white icons on the brand blue, and the question
    // about unsaved work answers "Yes" on the blue and "No" on the grey.
    void bottomBarAndLeaveQuestionLook()
    {
        // Colours are read from the painted widgets, at points away from icons and text: near the
        // bar's lower left corner, and four pixels below the upper edge of a button.
        openHome();
        openCase("C24-502");
        auto* bar = find<QWidget>("caseAssemblyBottomNav");
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->grab().toImage().pixelColor(2, bar->height() - 2), QColor(ThemeColor::brandBlue));

        tap(slideField());
        // One newly verified slide is the unsaved work that makes the change of page ask.
        scanner("C24-502;A1;1", slideField());
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kVerified);
        tap(find<QToolButton>("caseAssemblyNav2"));
        QTRY_VERIFY(m_app->screen().isPopupOpen());
        OverlayDialog* question = OverlayDialog::topRoute(&m_app->window());
        QVERIFY(question);
        const auto fill = [question](const char* name) {
            auto* button = question->findChild<QPushButton*>(name);
            return button->grab().toImage().pixelColor(button->width() / 2, 4);
        };
        // The names number the answers in order, so this also fixes that "Yes" comes first and
        // "No" second.
        QCOMPARE(question->findChild<QPushButton*>("popupAction_0")->text(), QString("Yes"));
        QCOMPARE(fill("popupAction_0"), QColor(ThemeColor::brandBlue));
        QCOMPARE(fill("popupAction_1"), QColor(ThemeColor::grey));
        tap(question->findChild<QPushButton*>("popupAction_1"));
        QTRY_VERIFY(!m_app->screen().isPopupOpen());
    }

    // The notes and tags cards open their dialogs as every station does: scans are blocked while
    // one is open, and again free once it closes.
    void notesAndTagsBlockScans_data()
    {
        // Each row names the button that opens one of the four dialogs, an add and a list dialog
        // for notes and for tags.
        QTest::addColumn<QString>("button");
        QTest::newRow("notes: add") << "caseAssemblyNotesCardAdd";
        QTest::newRow("notes: list") << "caseAssemblyNotesCardLabel";
        QTest::newRow("tags: add") << "caseAssemblyTagsCardAdd";
        QTest::newRow("tags: list") << "caseAssemblyTagsCardLabel";
    }
    // The open popup is what the blocking of scans is read from, so it has to be set exactly as
    // long as the dialog is up: clear before the tap, set while the dialog is open, clear after it
    // closes.
    void notesAndTagsBlockScans()
    {
        QFETCH(QString, button);
        openHome();
        openCase("C24-501");
        QTRY_VERIFY(find<QPushButton>(button));
        QVERIFY(!m_app->screen().isPopupOpen());
        tap(find<QPushButton>(button));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        QVERIFY(m_app->screen().isPopupOpen());
        // Escape goes to the widget that has the focus, as a real key would, and to the dialog
        // itself if there is none. These dialogs close on it, unlike the isolate dialog, which
        // stays open.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : OverlayDialog::topRoute(&m_app->window()), Qt::Key_Escape);
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QVERIFY(!m_app->screen().isPopupOpen());
    }

    // The answer to a scan comes back after the user has left the home. It must then be dropped:
    // opening the case would pull the user out of the page chosen in the meantime.
    void closedWhileTheLoadIsOut()
    {
        openHome();
        QTest::mouseClick(find<ToggleButton>("caseAssemblyModeToggle"), Qt::LeftButton, {}, QPoint(180, 20));
        // The first request for the case is answered 800 ms late, which leaves time to go
        // elsewhere; the fault is used up by that one request.
        backend().setFault(kCaseInfo, fake::Fault{.delayMs = 800, .remaining = 1});
        tap(homeField());
        scanner("C24-502", homeField());
        // The home is left only once the request is really out. Leaving earlier might mean that it
        // was never sent, and the test would pass without a late answer.
        QTRY_COMPARE(backend().requestsTo(kCaseInfo).size(), 1);
        nav().replaceAll(Routes::selectModule);
        QTRY_VERIFY(!find<QWidget>("caseAssemblyHome"));
        // Waits until the delayed answer has arrived and been dealt with; only then does an
        // unchanged route mean anything.
        QVERIFY(m_app->waitUntilIdle());
        // The case loaded after the home was gone: no case screen was pushed.
        QCOMPARE(nav().currentRoute(), Routes::selectModule);
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file and not in a header, so its generated moc code has to be included after it.
QTEST_MAIN(TestCaseAssemblyHome)
#include "tst_case_assembly_home.moc"
