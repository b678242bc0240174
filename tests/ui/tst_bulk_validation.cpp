// Settling failed bulk slides through the real widgets against the fake back end: the failed chip
// and its category list, each card's validation popup and what its actions do (remove, re-scan,
// override, isolate with unassignment, assign, ignore), then the one save.
#include "AppHarness.h"
#include "TestSupport.h"
#include "app/StartUp.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/services/local_box/LocalBoxService.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentView.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedDropdown.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeListView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeValidationPopUp.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeTable.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkPackageBar.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Navigator.h"

#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

// Answers yes to both connectivity questions, so no test depends on the network of the machine it
// runs on. init() installs it before the harness is built and cleanup() takes it out after the
// harness is gone.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    // Ignores which host is asked about and finishes without suspending, so no caller waits on a
    // real lookup.
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Both "isolate" and "assign" read the case through this path. The tests check the scanData sent
// to it and plant their faults on it.
const QString kCaseInfo = QStringLiteral("/api/v1/caseassembly/getcaseinfo");

// The signed-in technician. Organisation 101 is the one openBulk() grants the override to, and 101
// with 5101 is also the laboratory init() passes, so the ids have to be changed together.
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

// Builds one finding of a verdict: its type, its name, then the text shown. For example,
// ("ActionButton", "remove", "Remove it") gives a button named bulkValidationAction_remove whose
// actionValue is "Remove it". The literals are read as Latin-1, so keep them plain ASCII.
ValidationRuleResult rule(const char* type, const char* name, const char* value)
{
    return {QString::fromLatin1(type), QString::fromLatin1(name), QString::fromLatin1(value)};
}

} // namespace

// Each test gets a harness of its own. Most start a run with openBulk(), add slides with scanIn(),
// open a card's popup with openPopup(), and then check the bloc's state and the fake back end's
// store. The helpers look widgets up again on each call, because dialogs come and go and the top
// route changes.
class TestBulkValidation : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Handed out by address, so it is a member that outlives each harness.
    Online m_online;
    // One folder for all tests of the run, deleted with the test object.
    QTemporaryDir m_appData;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    CaseAssemblyBulkBloc& bulk() { return m_app->composition().get<CaseAssemblyBulkBloc>(); }
    // Before the first save the store has no such value and toArray() gives an empty array, so the
    // size can be polled from 0.
    QJsonArray saves() { return backend().store().value("caseassembly/saved").toArray(); }
    // popup(), overlay() and inTop() all build on this, so they see the topmost route only.
    // !popup() therefore means "not on top": it also holds while the reason dialog covers
    // everything else.
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    // Null when no route is open or the top one has no such child, so wait for the widget with
    // QTRY_VERIFY before using it if the dialog may still be opening.
    template <class T> T* inTop(const QString& name) { return top() ? top()->findChild<T*>(name) : nullptr; }
    BulkModeValidationPopUp* popup() { return qobject_cast<BulkModeValidationPopUp*>(top()); }
    CurrentBulkScanOverlay* overlay() { return qobject_cast<CurrentBulkScanOverlay*>(top()); }
    QString snack()
    {
        QWidget* bar = m_app->screen().currentSnackBar();
        if (!bar)
            return QString();
        // All labels of the bar are joined with a space, so comparing with a single message works
        // only while the bar has one label; even an empty second one would add a trailing space.
        QStringList texts;
        for (QLabel* label : bar->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(' ');
    }
    BulkModeListView* list() { return find<BulkModeListView>("bulkList"); }
    QStringList cards()
    {
        QStringList out;
        // No list and a hidden list both read as no cards.
        BulkModeListView* l = list();
        if (!l || !l->isVisible())
            return out;
        for (int i = 0; i < l->listModel()->rowCount(); ++i)
            if (!l->listModel()->row(i).header)
                out << l->listModel()->row(i).entry.item.slideSequenceLabel;
        // Sorted, so a comparison does not depend on the order in which the list shows its cards.
        out.sort();
        return out;
    }
    // The count on the failed button of the first shown card of a label; 0 for none.
    int failedCount(const QString& label)
    {
        const int row = list() ? list()->listModel()->rowOfLabel(label) : -1;
        return row < 0 ? 0 : list()->listModel()->failedCount(row);
    }
    // A copy of the first entry with this label, so call it again to see a change. After a
    // duplicate scan two entries share a label and only the first is returned. It is empty for an
    // unknown label, so be sure the slide is in the run before using ->.
    std::optional<BulkScanItem> stored(const QString& label)
    {
        for (const BulkEntry& e : bulk().state().verifiedList)
            if (e.item.slideSequenceLabel == label)
                return e.item;
        return std::nullopt;
    }
    // True while at least one entry of the label fails. With a duplicate pair, a false result
    // therefore means that neither entry fails.
    bool fails(const QString& label)
    {
        for (const BulkEntry& e : CaseAssemblyBulkBloc::failedList(bulk().state()))
            if (e.item.slideSequenceLabel == label)
                return true;
        return false;
    }
    // Taps the failed button the list paints on the card of a label, as a finger would.
    bool tapFailedButton(const QString& label)
    {
        // Called over and over by QTRY_VERIFY in openPopup(), so once the popup is open it must
        // not click again. It then just reports true.
        if (!popup() && list()) {
            const int row = list()->listModel()->rowOfLabel(label);
            if (row < 0)
                return false;
            // The card is brought into view first, since a click only lands on what the viewport
            // shows.
            list()->scrollTo(list()->listModel()->index(row));
            // The button is painted by the list and is no widget of its own, so the click goes to
            // the viewport at the button's rectangle. While there is no valid rectangle nothing is
            // clicked and the next poll tries again.
            const QRect button = list()->failedButtonRect(row);
            if (button.isValid())
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, button.center());
        }
        return popup() != nullptr;
    }
    void openPopup(const QString& label)
    {
        // Waits for the bloc to settle before tapping, so the card shows the verdict of the last
        // change. The card must also be among those the list shows: a category filter that hides
        // it makes the second wait time out.
        QTRY_VERIFY(!bulk().isBusy());
        QTRY_VERIFY(tapFailedButton(label));
    }
    // Keys reach the focused field, as they do from a real scanner.
    void scanner(const QString& code, QWidget* target)
    {
        target->setFocus();
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    // A scan from the screen's field, handed over with "Next".
    void scanIn(const QString& label, qsizetype verified)
    {
        // `verified` is the size of the whole run after this scan, not the number added. A
        // duplicate is kept as an entry of its own, so scanning B24-3;A;1;1 a second time takes
        // the run from 5 to 6.
        scanner(label, find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(bulk().state().verifiedList.size(), verified);
        // The entry can be in the list while the bloc is still working on it, so the callers get
        // control back only when it is idle and verdicts can be read.
        QTRY_VERIFY(!bulk().isBusy());
    }
    void openBulk(const QString& first)
    {
        // The organisation allows previous-state overrides at every station.
        fake::masterdata::setExtAttribute(backend(), 101, "2", "QuorvexPlus.OverridePreviousStateValidation",
                                          "true", "");
        // The home screen comes first, because the bulk screen is opened from it. The override
        // attribute is already in the back end by now, so whatever the screens load includes it.
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        // Qt gives keyboard focus only inside the active window, and scanner() relies on
        // setFocus().
        m_app->window().activateWindow();
        QTRY_VERIFY(find<ToggleButton>("caseAssemblyModeToggle"));
        // The bulk route is pushed only after the box has slides, the loader is gone, the bloc has
        // stopped loading and the home bloc is in its loaded state. Otherwise the first scan could
        // meet a box that is still being read.
        QTRY_VERIFY(!bulk().state().originalBoxList.isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(!bulk().state().isLoading);
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyHomeLoadedState>(
            m_app->composition().get<CaseAssemblyHomeBloc>().state()));
        // The first label travels as a route argument instead of being typed, and the overlay
        // opens for it by itself. From there it is confirmed with "Next" like the scans in
        // scanIn().
        nav().push(Routes::caseAssemblyBulk, {{Routes::scanDataArg, first}});
        QTRY_VERIFY(overlay());
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(bulk().state().verifiedList.size(), 1);
        QTRY_VERIFY(!bulk().isBusy());
    }
    QStringList categoryRows()
    {
        // The rows come in child order and are not sorted, so the comparison in bulkRoad() checks
        // their order too. Rows hidden on purpose, such as categories without slides, are left
        // out.
        QStringList out;
        if (auto* list = find<BulkModeFailedDropdown>("bulkFailedChip")->list())
            for (QPushButton* b : list->findChildren<QPushButton*>())
                if (b->objectName().startsWith("bulkFailedCategory_") && !b->isHidden())
                    out << b->text();
        return out;
    }
    // `category` is the key in the object name, such as "barcodeMismatch" or "all", not the text
    // shown. The result is null while the list is closed or the row is hidden.
    QPushButton* categoryRow(const QString& category)
    {
        auto* list = find<BulkModeFailedDropdown>("bulkFailedChip")->list();
        if (!list)
            return nullptr;
        for (QPushButton* b : list->findChildren<QPushButton*>("bulkFailedCategory_" + category))
            if (!b->isHidden())
                return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_appData.isValid());
        // Set before the local box is reset and the stores are prepared, so that a path taken from
        // APPDATA leads into the temporary folder and not into the user's own data.
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        LocalBoxService::reset();
        result(StartUp::prepareStores());
    }
    void init()
    {
        Utils::setConnectivityService(&m_online);
        // One tick lasts 1,000,000 ms, over 16 minutes, so the overlay does not hand its scans
        // over by itself in the middle of a test. The value is static and must be set before an
        // overlay opens.
        CurrentBulkScanOverlayOpener::tickMs = 1000 * 1000; // the tests hand over with "Next"
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::caseassembly,
            .workstation = "WS-CA-01",
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}})});
    }
    // The order matters: let sounds and loader finish, close the dialogs, leave the bulk screen,
    // wait for what leaving it sets off, then destroy the harness. The connectivity service goes
    // last, since the harness may use it until its end.
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        // Closes stacked dialogs from the top down. The loop relies on closeRoute() taking the
        // route off the top before top() is asked again.
        while (OverlayDialog* route = top())
            route->closeRoute();
        if (nav().currentRoute() == Routes::caseAssemblyBulk)
            nav().pop();
        QVERIFY(m_app->waitUntilIdle());
        // Leaving the bulk screen reloads the box, so the loading flag and the loader are waited
        // for a second time before the harness goes.
        QTRY_VERIFY_WITH_TIMEOUT(!bulk().state().isLoading && !m_app->screen().isLoaderVisible(), 10000);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // What the popup draws of a verdict: messages counted in any letter case, a button per known
    // action name in any case, nothing for an unknown one.
    void popupDrawsTheVerdict()
    {
        ValidationResultModal v;
        v.slideLabelId = "B24-1;A;1;1";
        // Seven findings: three messages in three spellings of the type and four buttons, one of
        // them unknown. The popup is expected to number the messages 1 to 3 in this order and to
        // draw three buttons.
        v.rulesResults = {
            rule("Message", "Partial Scan", "First"),    rule("ActionButton", "remove", "Remove it"),
            rule("MESSAGE", "Missing Stain", "Second"),  rule("ActionButton", "Override", "Skip check"),
            rule("ActionButton", "Teleport", "Nowhere"), rule("message", "x", "Third"),
            rule("ActionButton", "iSoLaTe", "Hold")};
        // The callbacks only note their names, so the test sees which ran and how often without
        // the bloc taking part.
        QList<QString> ran;
        BulkValidationPopUpActions actions;
        actions.remove = [&] { ran << "remove"; };
        actions.override = [&] { ran << "override"; };
        actions.isolate = [&] { ran << "isolate"; };
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        auto* p = new BulkModeValidationPopUp(&m_app->window(), v, actions, nullptr);
        p->showRoute();
        QTRY_COMPARE(popup(), p);
        QCOMPARE(p->findChild<QLabel*>("bulkValidationTitle")->text(), QString("Validations (3)"));
        QStringList lines;
        for (QLabel* l : p->findChildren<QLabel*>("bulkValidationMessage"))
            lines << l->text();
        QCOMPARE(lines, (QStringList{"1. First", "2. Second", "3. Third"}));
        QStringList buttons;
        // mid(21) cuts off "bulkValidationAction_", which is 21 characters long, and leaves the
        // action's name. That name is lower case in the object name however the verdict spells it:
        // "iSoLaTe" gives "isolate".
        for (QToolButton* b : p->findChildren<QToolButton*>())
            if (b->objectName().startsWith("bulkValidationAction_"))
                buttons << b->objectName().mid(21) + "=" + b->property("actionValue").toString();
        QCOMPARE(buttons, (QStringList{"remove=Remove it", "override=Skip check", "isolate=Hold"}));
        QVERIFY(!p->rescanField()); // no mismatch: no re-scan field
        // The card counts only "Message" exactly; the popup counts all three.
        BulkScanItem item;
        item.slideSequenceLabel = v.slideLabelId;
        QCOMPARE(bulkvalidation::failedButtonCount(item, {{0, {v}}}), 1);
        item.isDuplicateSlide = true;
        // The verdict now holds two findings typed exactly "Message", Partial Scan and Duplicate
        // Slide, yet the count for a slide flagged as a duplicate stays at 1.
        v.rulesResults.prepend(rule("Message", "Duplicate Slide", "Again"));
        QCOMPARE(bulkvalidation::failedButtonCount(item, {{0, {v}}}), 1);
        // Isolation outweighs the findings: the verdict is unchanged and the slide still a
        // duplicate, but the count drops from 1 to 0.
        item.isIsolated = true;
        QCOMPARE(bulkvalidation::failedButtonCount(item, {{0, {v}}}), 0);

        // An action closes the popup first, then runs.
        tap(p->findChild<QToolButton*>("bulkValidationAction_isolate"));
        QTRY_VERIFY(!popup());
        // Compared without polling, so the action must have run by the time the popup is seen to
        // be gone. The list also shows that it ran once and that no other callback did.
        QCOMPARE(ran, QList<QString>{"isolate"});
    }

    // The bulk road: three kinds of failure from the scanner, settled card by card, then one save.
    void bulkRoad()
    {
        openBulk("B24-12;A;1;1");
        scanIn("B24-14;A;1;1", 2);
        scanIn("B24-13;A;1;1", 3);
        scanIn("B24-10;A;1;1", 4); // its previous state is open
        scanIn("B24-3;A;1;1", 5);
        scanIn("B24-3;A;1;1", 6); // a duplicate
        scanIn("Q24-1;A;1;X", 7); // matches no slide: a barcode mismatch
        // All seven entries fail, both halves of the duplicate pair included.
        QTRY_COMPARE(find<QLabel>("bulkFailedCount")->text(), QString("7"));

        // The arrow opens the categories that hold slides and keeps the search text.
        auto* search = find<QLineEdit>("bulkSearchField");
        QTest::keyClicks(search, "B24");
        tap(find<QToolButton>("bulkFailedArrow"));
        QTRY_COMPARE(bulk().state().currentTab, BulkModeTab::failed);
        QTRY_VERIFY(find<BulkModeFailedDropdown>("bulkFailedChip")->isListOpen());
        QCOMPARE(search->text(), QString("B24"));
        // The four categories add up to 2 + 2 + 1 + 1 = 6 while "All" says 7, so at least one
        // failed slide belongs to none of the categories listed. It can only be reached through
        // "All".
        QCOMPARE(categoryRows(), (QStringList{"All (7)", "Duplicate detected (2)", "Unassigned slide (2)",
                                              "Barcode mismatch (1)", "Previous state not validated (1)"}));
        m_app->saveScreenshot("bulk_failed_categories");
        // A category empties the search and shows its slides only.
        tap(categoryRow("barcodeMismatch"));
        QTRY_VERIFY(!find<BulkModeFailedDropdown>("bulkFailedChip")->isListOpen());
        QCOMPARE(search->text(), QString());
        QTRY_COMPARE(bulk().state().failedCategoryBy, FailedBulkCategory::barcodeMismatch);
        QTRY_COMPARE(cards(), QStringList{"Q24-1;A;1;X"});

        // The mismatch's popup: the re-scan field; an empty Enter does nothing.
        openPopup("Q24-1;A;1;X");
        m_app->saveScreenshot("bulk_validation_popup");
        QLineEdit* rescan = popup()->rescanField();
        QVERIFY(rescan);
        QCOMPARE(rescan->placeholderText(), bulkvalidation::kRescanHint);
        QTest::keyClicks(rescan, "  ");
        QTest::keyClick(rescan, Qt::Key_Return);
        // Gives a reaction to the blank input time to show before the popup is checked to be still
        // open.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(popup());
        // The two blanks are still in the field and would otherwise stand before the next code.
        rescan->clear();
        // The code is typed with a blank on each side and must be stored without them. It replaces
        // the mismatch, so the run still has 7 entries.
        scanner(" B24-3;A;1;2 ", rescan);
        QTRY_VERIFY(!popup());
        QTRY_VERIFY(stored("B24-3;A;1;2"));
        QTRY_VERIFY(!stored("Q24-1;A;1;X"));
        QVERIFY(!overlay()); // the re-scan takes the mismatch's place without the overlay

        // Back to every category; the duplicate is removed from its popup.
        tap(find<QToolButton>("bulkFailedArrow"));
        QTRY_VERIFY(categoryRow("all"));
        tap(categoryRow("all"));
        // The filter has to be back at "all" before going on: openPopup() finds only cards the
        // list shows, and the next slides are no barcode mismatches.
        QTRY_COMPARE(bulk().state().failedCategoryBy, FailedBulkCategory::all);
        openPopup("B24-3;A;1;1");
        QCOMPARE(failedCount("B24-3;A;1;1"), 1);
        tap(inTop<QToolButton>("bulkValidationAction_remove"));
        // One entry of the pair goes, 7 to 6, and the other stays in the run. That the label no
        // longer fails afterwards shows that the remaining entry was cleared as well.
        QTRY_COMPARE(bulk().state().verifiedList.size(), 6);
        QTRY_VERIFY(!bulk().isBusy());
        QTRY_VERIFY(!fails("B24-3;A;1;1"));

        // Override: nothing until Done, then the reason goes with the slide.
        openPopup("B24-10;A;1;1");
        tap(inTop<QToolButton>("bulkValidationAction_override"));
        QTRY_VERIFY(inTop<QPlainTextEdit>("reasonField"));
        QTest::keyClicks(inTop<QPlainTextEdit>("reasonField"), "Processed at the sister lab");
        tap(inTop<QPushButton>("reasonDone"));
        QTRY_COMPARE(stored("B24-10;A;1;1")->overrideReason, QString("Processed at the sister lab"));
        QTRY_VERIFY(!bulk().isBusy());
        QTRY_VERIFY(!fails("B24-10;A;1;1"));
        // Only the reason dialog closed; the bulk screen under it is still the current route.
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);

        // Isolate with "Unassign and Isolate": the case read by the slide's label, then the
        // unassignment, the isolation with the typed reason, and the message.
        openPopup("B24-12;A;1;1");
        // With the log emptied, the request checked below can only come from this tap.
        backend().clearLog();
        tap(inTop<QToolButton>("bulkValidationAction_isolate"));
        QTRY_VERIFY(qobject_cast<IsolateSlidesDialog*>(top()));
        QCOMPARE(backend().lastRequestTo(kCaseInfo)->json().value("scanData"), QJsonValue("B24-12;A;1;1"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QStringList listed;
        for (QLabel* g : top()->findChildren<QLabel*>("isolateGroup"))
            listed << g->text();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().count(QStringLiteral("✔")), 1); // the one verified slide of the case
        QTest::keyClicks(inTop<QPlainTextEdit>("isolateReason"), "Held for a consult");
        tap(inTop<QPushButton>("unassignIsolateButton"));
        QTRY_COMPARE(snack(), CaseAssemblyAreaBloc::kUnassignedIsolated);
        // last() needs a non-empty array. The message awaited just before shows that the
        // unassignment went through, so the record is there to read.
        const QJsonObject unassign =
            backend().store().value("caseassembly/assigned").toArray().last().toObject();
        QCOMPARE(unassign.value("action"), QJsonValue("Unassign"));
        QCOMPARE(unassign.value("caseId"), QJsonValue("80011"));
        QTRY_VERIFY(stored("B24-12;A;1;1")->isIsolated);
        QCOMPARE(stored("B24-12;A;1;1")->isolateReason, QString("Held for a consult"));
        // Isolation and unassignment are two changes to the slide, so each is awaited by itself.
        QTRY_COMPARE(stored("B24-12;A;1;1")->pathUserId, 0);
        QTRY_VERIFY(!fails("B24-12;A;1;1"));

        // Assign: the case read by its accession number, the assignment dialog, the slide re-read.
        QTRY_VERIFY(!bulk().isBusy());
        openPopup("B24-14;A;1;1");
        tap(inTop<QToolButton>("bulkValidationAction_assign"));
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        QCOMPARE(backend().lastRequestTo(kCaseInfo)->json().value("scanData"), QJsonValue("B24-14"));
        QCOMPARE(top()->findChild<QLabel*>("pathAssignmentTitle")->text(), QString("Assign"));
        tap(inTop<QLineEdit>("pathologistField"));
        QTRY_VERIFY(top() && top()->findChildren<QPushButton*>("selectionItem").size() > 0);
        QPushButton* lind = nullptr;
        // The list may hold rows that are hidden, so only one that shows is taken. The name is
        // matched against the tooltip, not the row's text.
        for (QPushButton* b : top()->findChildren<QPushButton*>("selectionItem"))
            if (b->toolTip() == "Dr. Ada Lind" && b->isVisibleTo(top()))
                lind = b;
        QVERIFY(lind);
        tap(lind);
        // inTop() looks only in the topmost route, so the assignment dialog has to be on top again
        // before its button can be found.
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        QTRY_VERIFY(inTop<QPushButton>("pathAssignmentAction")->isEnabled());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QString("Case assigned successfully."));
        QTRY_COMPARE(stored("B24-14;A;1;1")->pathologist, QString("Dr. Ada Lind"));
        QTRY_VERIFY(!bulk().isBusy());
        QTRY_VERIFY(!fails("B24-14;A;1;1"));

        // Ignore drops the finding.
        openPopup("B24-13;A;1;1");
        tap(inTop<QToolButton>("bulkValidationAction_ignore"));
        QTRY_VERIFY(!fails("B24-13;A;1;1"));
        QTRY_COMPARE(find<QLabel>("bulkFailedCount")->text(), QString("0"));
        QVERIFY(!find<QToolButton>("bulkFailedArrow")->isVisible());

        tap(find<QWidget>("bulkFinish")->findChild<QPushButton*>("finishButton"));
        QTRY_COMPARE(saves().size(), 1);
        QHash<QString, QJsonObject> sent;
        const QList<BulkEntry> before = bulk().state().verifiedList;
        // Keyed by slide id, so a slide sent twice would count once. A size of 6 thus means six
        // different slides: the seven scanned, less the duplicate removed. The isolated slide is
        // sent too.
        for (const QJsonValue& v : saves().first().toObject().value("scannedSlideDetails").toArray())
            sent.insert(QString::number(v.toObject().value("slideMaterialId").toInteger()), v.toObject());
        QCOMPARE(sent.size(), 6);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        // Checked again after the screen has gone home, so that a second save on the way out would
        // be noticed.
        QCOMPARE(saves().size(), 1);
        bool isolatedSent = false;
        bool reasonSent = false;
        // A QHash has no fixed order, so the test looks for the isolated slide and the overridden
        // one anywhere among those sent.
        for (const QJsonObject& s : sent) {
            isolatedSent = isolatedSent || (s.value("isIsolated").toBool() &&
                                            s.value("isolateReason").toString() == "Held for a consult");
            reasonSent = reasonSent || s.value("overrideReason").toString() == "Processed at the sister lab";
        }
        QVERIFY(isolatedSent);
        QVERIFY(reasonSent);
    }

    // A case that fails only because some of its slides were not scanned clears once they are; a
    // slide whose verdict holds messages only can be removed from the run, so nothing blocks
    // Finish for good.
    void messageOnlyFailuresHaveAWayOut()
    {
        openBulk("B24-5;A;1;1"); // "Not every slide of the case was scanned."
        QTRY_VERIFY(fails("B24-5;A;1;1"));
        openPopup("B24-5;A;1;1");
        // The verdict brings messages only, yet the popup must offer "Remove".
        QVERIFY(inTop<QToolButton>("bulkValidationAction_remove"));
        tap(inTop<QToolButton>("bulkValidationClose"));
        QTRY_VERIFY(!popup());

        // The case's other slides: validated again, with every slide now, and the failure is gone.
        scanner("B24-5;A;1;2", find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        // While the overlay is open the next codes go into its own field and join the same batch.
        for (const char* label : {"B24-5;A;1;3", "B24-5;A;1;4", "B24-5;A;1;5"})
            scanner(label, overlay()->findChild<QLineEdit*>("bulkOverlayScanField"));
        // The slide scanned on the screen plus these three make 4. "Next" hands them over
        // together, and with the first slide the run has 5.
        QTRY_COMPARE(bulk().currentScanList.size(), 4);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(bulk().state().verifiedList.size(), 5);
        QTRY_VERIFY(!bulk().isBusy());
        QVERIFY(!fails("B24-5;A;1;1"));

        // Messages only and nothing more to scan: "Remove" takes the slide out of the run.
        scanIn("B24-6;A;1;2", 6); // "An ordered stain has no slide."
        QVERIFY(fails("B24-6;A;1;2"));
        openPopup("B24-6;A;1;2");
        tap(inTop<QToolButton>("bulkValidationAction_remove"));
        QTRY_VERIFY(!stored("B24-6;A;1;2"));
        QTRY_COMPARE(bulk().failedCountForSave(), 0);
        tap(find<QWidget>("bulkFinish")->findChild<QPushButton*>("finishButton"));
        QTRY_COMPARE(saves().size(), 1);
        // Six slides were in the run and one was removed, so five are saved.
        QCOMPARE(saves().first().toObject().value("scannedSlideDetails").toArray().size(), 5);
    }

    // The package bar's assignment through the real dialog: the assignment's outcome reaches the
    // run, every verified slide takes the package's pathologist and "Add to Package" shows.
    void packageAssignmentReachesTheRun()
    {
        SlidePackageDetailsModel package;
        package.packageId = 7001;
        package.packageNumber = "PKG-7001";
        package.receiverName = "Dr. Ada Lind";
        package.state = "TX";
        package.services = "TC";
        // Pathologist 9001 is set here and nowhere else in the test; the run's slide must end up
        // with the same id.
        PackageSlideModel first;
        first.caseId = 70;
        first.pathUserId = 9001;
        first.pathAccountId = 6001;
        package.packageSlides = {first};
        // Used only to set up the back end and load the home screen. It cannot pass package
        // details, so the test leaves this run and opens the bulk screen again with its own
        // arguments.
        openBulk("B24-15;A;1;1");
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        // The closed screen ends its run (and reloads the box) once it is gone.
        QTRY_VERIFY(m_app->window().findChildren<CaseAssembleBulkScanView*>().isEmpty());
        QTRY_VERIFY(!bulk().state().isLoading && !m_app->screen().isLoaderVisible());
        nav().push(Routes::caseAssemblyBulk,
                   {{Routes::scanDataArg, QString()},
                    {Routes::packageDetailsArg, QString::fromUtf8(package.toJson().toBytes())},
                    {Routes::isAddToPackageArg, true}});
        QTRY_VERIFY(find<QLineEdit>("bulkScanField"));
        // With empty scan data no first slide came along, so this is the only one. A total of 1
        // also shows that B24-15 from the earlier run is gone.
        scanIn("B24-2;A;1;4", 1); // no pathologist
        QTRY_VERIFY(find<QToolButton>("bulkAssignIcon")->isVisible());
        tap(find<QToolButton>("bulkAssignIcon"));
        QTRY_VERIFY(qobject_cast<PathAssignmentView*>(top()));
        // Nobody picks a pathologist here, unlike in bulkRoad(), so the button has to become
        // enabled by itself.
        QTRY_VERIFY(inTop<QPushButton>("pathAssignmentAction") &&
                    inTop<QPushButton>("pathAssignmentAction")->isEnabled());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QString("Case assigned successfully."));
        const QJsonObject sent = backend().store().value("caseassembly/assigned").toArray().last().toObject();
        // The case assigned is that of the scanned slide, not case 70 from the package.
        QCOMPARE(sent.value("caseId"), QJsonValue("80001"));
        QTRY_COMPARE(stored("B24-2;A;1;4")->pathUserId, 9001);
        QCOMPARE(stored("B24-2;A;1;4")->pathologist, QString("Dr. Ada Lind"));
        QTRY_VERIFY(find<QPushButton>("bulkAddToPackage")->isVisible());
        QVERIFY(!find<QToolButton>("bulkAssignIcon")->isVisible());
        QTRY_VERIFY(!bulk().isBusy());
        QCOMPARE(bulk().failedCountForSave(), 0);
    }

    // The override dialog closed without Done sends nothing and leaves the screen; a plain
    // "Isolate" isolates with the reason.
    void overrideClosedAndPlainIsolate()
    {
        openBulk("B24-10;A;1;1");
        openPopup("B24-10;A;1;1");
        tap(inTop<QToolButton>("bulkValidationAction_override"));
        QTRY_VERIFY(inTop<QPlainTextEdit>("reasonField"));
        QTest::keyClicks(inTop<QPlainTextEdit>("reasonField"), "Never sent");
        tap(inTop<QPushButton>("reasonClose"));
        QTRY_VERIFY(!top());
        // Lets a late request finish first, so that the unchanged slide below really means nothing
        // was sent.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        QCOMPARE(stored("B24-10;A;1;1")->overrideReason, QString());
        QVERIFY(fails("B24-10;A;1;1"));

        scanIn("B24-12;A;1;1", 2);
        openPopup("B24-12;A;1;1");
        tap(inTop<QToolButton>("bulkValidationAction_isolate"));
        QTRY_VERIFY(qobject_cast<IsolateSlidesDialog*>(top()));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTest::keyClicks(inTop<QPlainTextEdit>("isolateReason"), "Broken coverslip");
        tap(inTop<QPushButton>("isolateButton"));
        QTRY_VERIFY(stored("B24-12;A;1;1")->isIsolated);
        QCOMPARE(stored("B24-12;A;1;1")->isolateReason, QString("Broken coverslip"));
        // Plain "Isolate" leaves the assignment alone: no record was written, whereas "Unassign
        // and Isolate" in bulkRoad() writes one.
        QCOMPARE(backend().store().value("caseassembly/assigned").toArray().size(), 0);
        QTRY_VERIFY(!fails("B24-12;A;1;1"));
    }

    // After a verified slide goes back (Remove) or a mismatch is re-scanned as a slide of the
    // case, the next slide of that case reads the case's verified slides on its card.
    void caseCountAfterARunChange_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("rescanAs"); // empty: the first slide is removed instead
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("slides");
        // Two slides of the case are verified, one is removed, and the next makes it 2 of the
        // case's 5.
        QTest::newRow("removed slide") << "B24-10;A;1;1"
                                       << "B24-10;A;1;2" << QString() << "B24-10;A;1;3"
                                       << "2/5";
        // The mismatch belongs to no case until it is re-scanned as the second slide. With the
        // first and the next that makes 3 of 5.
        QTest::newRow("mismatch re-scanned") << "B24-3;A;1;1"
                                             << "Q24-1;A;1;X"
                                             << "B24-3;A;1;2"
                                             << "B24-3;A;1;3"
                                             << "3/5";
    }
    void caseCountAfterARunChange()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, rescanAs);
        QFETCH(QString, next);
        openBulk(first);
        scanIn(second, 2);
        if (rescanAs.isEmpty()) {
            openPopup(first);
            tap(inTop<QToolButton>("bulkValidationAction_remove"));
            QTRY_VERIFY(!stored(first));
        } else {
            openPopup(second);
            scanner(rescanAs, popup()->rescanField());
            QTRY_VERIFY(stored(rescanAs) && !stored(second));
        }
        QTRY_VERIFY(!bulk().isBusy());
        // After two scans a removal leaves one entry, so the next makes 2. A re-scan swaps one
        // entry for another and leaves two, so the next makes 3.
        scanIn(next, 3 - (rescanAs.isEmpty() ? 1 : 0));
        const int row = list()->listModel()->rowOfLabel(next);
        QVERIFY(row >= 0);
        // Compares the text of the card's cell with the "slides" column of the current data row.
        QTEST(bulktable::cellText(list()->listModel()->row(row).entry.item, "verifiedSlides"), "slides");
    }

    // A case that cannot be read: "Failed!", nothing opens, the loading overlay closes. A screen
    // closed while the read is out opens nothing afterwards.
    void caseUnreadableAndClosedInFlight()
    {
        openBulk("B24-12;A;1;1");
        // The fault is used up after one request, so the second read further down is not refused.
        backend().setFault(kCaseInfo, fake::Fault{.status = 500, .remaining = 1});
        openPopup("B24-12;A;1;1");
        tap(inTop<QToolButton>("bulkValidationAction_isolate"));
        QTRY_COMPARE(snack(), bulkvalidation::kFailed);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        // No route at all is left: the popup closed when its action was tapped, and the isolate
        // dialog did not open.
        QVERIFY(!top());

        // This read succeeds but takes 800 ms, which leaves time to close the screen while it is
        // under way.
        backend().setFault(kCaseInfo, fake::Fault{.delayMs = 800, .remaining = 1});
        openPopup("B24-12;A;1;1");
        QVERIFY(!inTop<QToolButton>("bulkValidationAction_assign")); // offered by no verdict here
        tap(inTop<QToolButton>("bulkValidationAction_isolate"));
        // The first read failed and this is the second. Popping before the request has gone out
        // would not test an answer that arrives late.
        QTRY_COMPARE(backend().requestsTo(kCaseInfo).size(), 2);
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 5000);
        // The late answer has to arrive before the check, or the missing dialog would prove
        // nothing.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!qobject_cast<IsolateSlidesDialog*>(top()));
    }
};

QTEST_MAIN(TestBulkValidation)
#include "tst_bulk_validation.moc"
