// The README's case-assembly walks, driven with the README's own labels against the fake back
// end: case mode, the pathologist assignment, General Settings, the Packages tab and a package's
// details, bulk mode and its failure popups. Change the README and its function together.
#include "ReadmeRoad.h"
#include "app/CorvaLog.h"
#include "app/StartUp.h"
#include "data/services/local_box/LocalBoxService.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaView.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentDialogs.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeListView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeTableHeader.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeValidationPopUp.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CurrentBulkScanOverlay.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

} // namespace

class TestReadmeRoadsCaseAssembly : public QObject, public ReadmeRoad {
    Q_OBJECT

    Online m_online;
    QTemporaryDir m_appData;

    QWidget* top() { return OverlayDialog::topRoute(&app->window()); }
    QWidget* tile(const QString& label)
    {
        auto* pane = shown<CaseAssemblyAreaView>(u"caseAssemblyAreaView"_s);
        return pane ? pane->tileOf(label) : nullptr;
    }
    // The home in case mode: the switch under the scan field flipped to "Case".
    void caseModeHome()
    {
        reachHome(u"Case Assembly"_s, u"North Main Lab"_s);
        // The application registers the assignment dialogs at start; so does this walk.
        QWidget* window = &app->window();
        app->composition().registerFactory<PathAssignmentOpener>(
            [window](CorvaLog& c) -> std::unique_ptr<PathAssignmentOpener> {
                return std::make_unique<PathAssignmentDialogs>(c.get<PathAssignmentBloc>(), window);
            });
        ToggleButton* toggle = nullptr;
        QTRY_VERIFY((toggle = shown<ToggleButton>(u"caseAssemblyModeToggle"_s)) != nullptr);
        QVERIFY(readmeText().contains(
            u"the home opens in Bulk mode; flip the switch under the scan field to \"Case\""_s));
        QVERIFY(!toggle->isRightSelected());
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() * 3 / 4, toggle->height() / 2));
        QTRY_VERIFY(toggle->isRightSelected());
        idle();
    }
    void openCase(const QString& accession)
    {
        scan(said(accession));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssembly);
        QTRY_VERIFY(field(u"Start Scanning"_s));
        idle();
    }
    void scanSlide(const QString& label)
    {
        scan(label);
        idle();
    }
    // A selection dialog's card by the name it shows.
    QPushButton* card(const QString& label)
    {
        if (top())
            for (QPushButton* b : top()->findChildren<QPushButton*>(u"selectionItem"_s))
                if (b->isVisibleTo(top()) && b->toolTip() == label)
                    return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // The bulk box is a local store in the application's data folder, made at start.
        QVERIFY(m_appData.isValid());
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        LocalBoxService::reset();
        result(StartUp::prepareStores());
    }
    void init()
    {
        Utils::setConnectivityService(&m_online);
        // The "Current Scans" panel waits for "Next" here, however slow the machine.
        CurrentBulkScanOverlayOpener::tickMs = 1000 * 1000;
        start();
    }
    void cleanup()
    {
        if (app)
            while (OverlayDialog* route = OverlayDialog::topRoute(&app->window()))
                route->closeRoute();
        finish();
        CurrentBulkScanOverlayOpener::tickMs = 1000;
        Utils::setConnectivityService(nullptr);
    }

    // "At the case-assembly station ...": C24-501's slides verified, refused and marked digital,
    // then Finish; C24-503 comes back with findings.
    void caseModeRoad()
    {
        caseModeHome();
        openCase(u"C24-501"_s);
        checkCaseHeader(u"caseAssemblyHeader"_s);

        // Any letter case: violet and green.
        scanSlide(said(u"C24-501;A1;1"_s).toLower());
        QTRY_VERIFY(tile(u"C24-501;A1;1"_s));
        QTRY_COMPARE(tile(u"C24-501;A1;1"_s)->property("tileColor").toString(),
                     ThemeColor::tileNewlyVerified);
        QCOMPARE(tile(u"C24-501;A1;1"_s)->property("blockColor").toString(), ThemeColor::tileVerifiedBlock);
        scanSlide(u"C24-501;A1;1"_s);
        QTRY_VERIFY(saw(said(u"Slide is already verified."_s)));
        scanSlide(said(u"C24-501;B1;1"_s));
        QTRY_VERIFY(saw(u"Previous state is not validated"_s));
        QVERIFY(tile(u"C24-501;B1;1"_s)->property("tileColor").toString() != ThemeColor::tileNewlyVerified);
        scanSlide(said(u"C24-501;A2;2"_s));
        QVERIFY(readmeText().contains(u"`C24-501;A2;2` verifies the two slides that share that label"_s));
        auto newlyVerified = [&] {
            int n = 0;
            for (QWidget* t :
                 shown<CaseAssemblyAreaView>(u"caseAssemblyAreaView"_s)->findChildren<QWidget*>())
                n += t->isVisible() && t->property("tileColor").toString() == ThemeColor::tileNewlyVerified
                         ? 1
                         : 0;
            return n;
        };
        QTRY_COMPARE(newlyVerified(), 3);

        // The Digital box of a verified slide.
        auto* digital = tile(u"C24-501;A1;1"_s)->findChild<QCheckBox*>(u"digitalCheck"_s);
        QVERIFY(digital);
        const bool was = digital->isChecked();
        digital->click();
        QTRY_COMPARE(tile(u"C24-501;A1;1"_s)->findChild<QCheckBox*>(u"digitalCheck"_s)->isChecked(), !was);

        press(said(u"Finish"_s));
        QTRY_VERIFY(saw(said(u"Data saved for C24-501"_s)));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        idle();

        // Findings instead of a save: pale red tiles, counted in the header.
        openCase(u"C24-503"_s);
        scanSlide(u"C24-503;A1;1"_s);
        press(u"Finish"_s);
        QTRY_VERIFY(tile(u"C24-503;A1;1"_s) &&
                    tile(u"C24-503;A1;1"_s)->property("tileColor").toString() == ThemeColor::tileFindings);
        QTRY_VERIFY(shown<QLabel>(u"caseAssemblyValidationsBadge"_s));
        QCOMPARE(nav().currentRoute(), Routes::caseAssembly);
    }

    // "To assign a pathologist, open C24-502 and press the assign icon in the case header ...".
    void assignmentRoad()
    {
        caseModeHome();
        openCase(u"C24-502"_s);
        QTRY_VERIFY(shown<QToolButton>(u"caseAssemblyAssign"_s));
        tap(shown<QToolButton>(u"caseAssemblyAssign"_s));
        QLineEdit* pathologist = nullptr;
        QTRY_VERIFY((pathologist = shown<QLineEdit>(u"pathologistField"_s)) != nullptr);
        tap(pathologist);
        QTRY_VERIFY(card(said(u"Dr. Eva Moss"_s)));
        // Listed once for two accounts.
        int evas = 0;
        for (QPushButton* b : top()->findChildren<QPushButton*>(u"selectionItem"_s))
            evas += b->isVisibleTo(top()) && b->toolTip() == u"Dr. Eva Moss"_s ? 1 : 0;
        QCOMPARE(evas, 1);
        tap(card(u"Dr. Eva Moss"_s));
        QTRY_COMPARE(textOf(u"pathologistField"_s), u"Dr. Eva Moss"_s);
        tap(shown<QLineEdit>(u"readingLocationField"_s));
        QTRY_VERIFY(card(said(u"Moss West"_s)));
        tap(card(u"Moss West"_s));
        QTRY_COMPARE(textOf(u"readingLocationField"_s), u"Moss West"_s);
        press(said(u"Assign"_s));
        QTRY_VERIFY(saw(said(u"Case assigned successfully."_s)));
    }

    // "General Settings (the home's settings menu) lists ..."
    void generalSettingsRoad()
    {
        reachHome(u"Case Assembly"_s, u"North Main Lab"_s);
        tap(shown<QWidget>(u"caseAssemblyHomeSettings"_s));
        QPushButton* entry = nullptr;
        QTRY_VERIFY([&] {
            for (QPushButton* item : app->window().findChildren<QPushButton*>(u"settingsMenuItem"_s))
                if (item->isVisible() && item->text() == u"General Settings"_s)
                    entry = item;
            return entry != nullptr;
        }());
        tap(entry);

        QTRY_VERIFY(shows(said(u"Dr. Cleo Park"_s)));
        for (const QString& text : {u"Dr. Ada Lind"_s, u"North Lab"_s})
            QVERIFY2(shows(said(text)), qPrintable(text));
        QVERIFY(readmeText().contains(u"(\"Dr. Ada Lind\" In-house, \"Dr. Cleo Park\" External)"_s));
        QVERIFY(shows(u"In-house"_s) && shows(u"External"_s));
        QVERIFY(button(said(u"Back"_s)));

        typeAndPick(u"Search Location"_s, said(u"lin"_s), said(u"Lind Pathology"_s));
        // A pause in typing, then a look-up: slow on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(shows(u"Lind Pathology"_s), 20000);
        press(said(u"Save"_s));
        QTRY_VERIFY(button(u"Back"_s));
        // The saved settings are fetched again after "Back" shows: the list comes back with them.
        QTRY_VERIFY(shows(u"Lind Pathology"_s));

        typeAndPick(u"Search Pathologist"_s, said(u"eva"_s), u"Dr. Eva Moss"_s);
        press(u"Add"_s); // the colour dialog
        QTRY_VERIFY(shows(u"Dr. Eva Moss"_s));
        press(u"Save"_s);
        QTRY_VERIFY(button(u"Back"_s));

        // The README points at where the saved settings live.
        QVERIFY(readmeText().contains(u"`tools/fake-backend/data/caseassembly/settings.json`"_s));
        QVERIFY(!sourceFile(u"tools/fake-backend/data/caseassembly/settings.json"_s).isEmpty());
    }

    // "The Packages tab ..." and "Tap the row of PKG-7012 to open its details ...".
    void packagesRoad()
    {
        reachHome(u"Case Assembly"_s, u"North Main Lab"_s);
        tap(shown<QWidget>(u"tab_Packages"_s));
        auto rows = [&] {
            int n = 0;
            for (QWidget* w : app->window().findChildren<QWidget*>())
                n += w->isVisible() && w->objectName().startsWith(u"packageRow"_s) ? 1 : 0;
            return n;
        };
        QTRY_COMPARE(rows(), 10);
        idle();
        // The "New" pill's list counts them all.
        press(said(u"New"_s));
        QTRY_VERIFY(button(said(u"New (23)"_s)));
        tap(button(u"New (23)"_s));
        QTRY_VERIFY(!button(u"New (23)"_s));
        idle();
        QTRY_COMPARE(rows(), 10);
        auto* scroll = shown<QScrollArea>(u"packageListScroll"_s)->verticalScrollBar();
        for (int expected : {20, 23}) {
            QTRY_VERIFY(scroll->maximum() > 0);
            scroll->setValue(scroll->maximum());
            QTRY_COMPARE(rows(), expected);
            idle();
        }

        // "Filter by", the number under Package#, then "Done": one row, one chip.
        press(said(u"Filter by"_s));
        QTRY_VERIFY(shown<QWidget>(u"filterRow_%1"_s.arg(int(packagefilters::PanelRow::packageNumber))));
        tap(shown<QWidget>(u"filterRow_%1"_s.arg(int(packagefilters::PanelRow::packageNumber))));
        QLineEdit* number = nullptr;
        QTRY_VERIFY((number = shown<QLineEdit>(u"packageNumberField"_s)) != nullptr);
        tap(number);
        QTest::keyClicks(number, said(u"PKG-7012"_s));
        press(said(u"Done"_s));
        QTRY_COMPARE(rows(), 1);
        idle();
        QVERIFY(shown<QWidget>(u"chip_packageNumber"_s) || shows(u"PKG-7012"_s));

        // Its details: six slides; "Mark as Sent" refuses an empty zip, then closes the page.
        tap(shown<QWidget>(u"packageRow0"_s));
        QTRY_COMPARE(textOf(u"packageDetailsNumber"_s), u"PKG-7012"_s);
        QTRY_COMPARE(app->window().findChildren<QWidget*>(u"packageSlideRow"_s).size(), 6);
        idle();
        QTRY_VERIFY(button(said(u"Select Address"_s)));
        QVERIFY(button(said(u"Save"_s)));
        auto* zip = shown<QLineEdit>(u"packageZip"_s);
        QVERIFY(zip);
        zip->clear();
        press(said(u"Mark as Sent"_s));
        QTRY_VERIFY(zip->property("missing").toBool());
        QCOMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        tap(zip);
        QTest::keyClicks(zip, u"73309"_s);
        const auto sent = [&] { return backend().requestsTo(u"/api/v1/caseassembly/markassent"_s).size(); };
        QCOMPARE(sent(), 0);
        // Pressed at once: the couriers that load beside the details are waited for.
        press(u"Mark as Sent"_s);
        QTRY_COMPARE(sent(), 1);
        QTRY_VERIFY2(nav().currentRoute() == Routes::caseAssemblyHome, qPrintable(onScreen()));
    }

    // "To scan in bulk, leave the home in Bulk mode and scan a slide label of four parts ...".
    void bulkRoad()
    {
        reachHome(u"Case Assembly"_s, u"North Main Lab"_s);
        QTRY_VERIFY(shown<ToggleButton>(u"caseAssemblyModeToggle"_s));
        QVERIFY(!shown<ToggleButton>(u"caseAssemblyModeToggle"_s)->isRightSelected());
        idle();
        scan(said(u"B24-1;A;1;1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        QTRY_VERIFY(shows(said(u"Current Scans"_s)));
        QPushButton* next = nullptr;
        QTRY_VERIFY((next = shown<QPushButton>(u"bulkOverlayNext"_s)) != nullptr);
        QVERIFY(readmeText().contains(u"which counts down from 5"_s));
        // "Next", the drawn clock and the seconds are labels inside the button.
        QStringList nextParts;
        for (const QLabel* part : next->findChildren<QLabel*>())
            if (!part->text().isEmpty())
                nextParts << part->text();
        QCOMPARE(nextParts, (QStringList{said(u"Next"_s), u"5"_s}));
        for (const QString& label : {said(u"B24-1;A;1;2"_s), said(u"B24-1;A;1;3"_s), said(u"B24-2;A;1;1"_s)})
            wedgeScan(QApplication::focusWidget() ? QApplication::focusWidget() : &app->window(), label,
                      WedgeStyle::plain);
        QTRY_VERIFY((next = shown<QPushButton>(u"bulkOverlayNext"_s)) != nullptr);
        tap(next);
        QTRY_VERIFY(!shown<QPushButton>(u"bulkOverlayNext"_s));
        idle();

        // The table's columns, then "Group By" "Case".
        auto* header = shown<BulkModeTableHeader>(u"bulkTableHeader"_s);
        QVERIFY(header);
        QStringList columns;
        for (const QString& c : {u"Digital"_s, u"Scan ID"_s, u"Pathologist"_s, u"Facility"_s, u"Stain"_s,
                                 u"Jars"_s, u"Blocks"_s, u"Slides"_s})
            columns << c;
        QVERIFY(readmeText().contains(u"(%1)"_s.arg(columns.join(u", "_s))));
        QTRY_COMPARE(header->titles(), columns);
        tap(shown<QWidget>(u"bulkGroupBy"_s)->findChild<QPushButton*>(u"packageGroupByButton"_s));
        QPushButton* byCase = nullptr;
        QTRY_VERIFY((byCase = shown<QPushButton>(u"packageGroupByOption_Case"_s)) != nullptr);
        QVERIFY(readmeText().contains(u"\"Group By\" groups the table by \"Pathologist\" or \"Case\""_s));
        tap(byCase);
        QTRY_VERIFY(!header->titles().contains(u"Scan ID"_s));

        // The cards shimmer while their cases are validated; Finish waits for that.
        QTRY_VERIFY_WITH_TIMEOUT(!app->composition().get<CaseAssemblyBulkBloc>().isBusy(), 10000);
        press(said(u"Finish"_s));
        QTRY_VERIFY2(saw(said(u"Saved!"_s)), qPrintable(onScreen()));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
    }

    // "In bulk mode the failed chip beside "Scanned" counts the failed slides ...": each failed
    // card's popup and what its action does, then the one save.
    void bulkFailurePopups()
    {
        // Previous-state overrides allowed, as the README tells how to switch them on.
        fake::masterdata::setExtAttribute(backend(), 1001, u"2"_s,
                                          u"QuorvexPlus.OverridePreviousStateValidation"_s, u"true"_s, u""_s);
        reachHome(u"Case Assembly"_s, u"North Main Lab"_s);
        QWidget* window = &app->window();
        app->composition().registerFactory<PathAssignmentOpener>(
            [window](CorvaLog& c) -> std::unique_ptr<PathAssignmentOpener> {
                return std::make_unique<PathAssignmentDialogs>(c.get<PathAssignmentBloc>(), window);
            });
        idle();
        scan(said(u"B24-12;A;1;1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        // The home's label is the screen's first scan: its panel opens before the next scan.
        QTRY_VERIFY(shown<QPushButton>(u"bulkOverlayNext"_s));
        for (const QString& label : {u"B24-14;A;1;1"_s, u"B24-13;A;1;1"_s, u"B24-10;A;1;1"_s,
                                     u"B24-3;A;1;1"_s, u"B24-3;A;1;1"_s, u"Q24-1;A;1;X"_s}) {
            QTRY_VERIFY(shown<QPushButton>(u"bulkOverlayNext"_s) || shown<QLineEdit>(u"bulkScanField"_s));
            // A scan follows the last one after a moment, as a hand does, not in the same instant.
            settle(200);
            wedgeScan(QApplication::focusWidget() ? QApplication::focusWidget() : &app->window(), said(label),
                      WedgeStyle::plain);
            QTRY_VERIFY(shown<QPushButton>(u"bulkOverlayNext"_s));
            tap(shown<QPushButton>(u"bulkOverlayNext"_s));
            QTRY_VERIFY(!shown<QPushButton>(u"bulkOverlayNext"_s));
            idle();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!app->composition().get<CaseAssemblyBulkBloc>().isBusy(), 10000);
        // The failed chip counts the seven slides the walk settles (the duplicate twice).
        QTRY_COMPARE(textOf(u"bulkFailedCount"_s), u"7"_s);

        // The mismatch: the right label typed into "Start Re-Scanning" and Enter.
        openFailed(u"Q24-1;A;1;X"_s);
        typeInto(field(said(u"Start Re-Scanning"_s)), said(u"B24-3;A;1;2"_s));
        QTRY_VERIFY(!failedPopup());
        // The duplicate: "Remove" one.
        act(u"B24-3;A;1;1"_s, said(u"Remove"_s));
        // The previous step open: "Override" asks for a reason.
        act(u"B24-10;A;1;1"_s, said(u"Override"_s));
        QPlainTextEdit* reason = nullptr;
        QTRY_VERIFY((reason = shown<QPlainTextEdit>(u"reasonField"_s)) != nullptr);
        tap(reason);
        QTest::keyClicks(reason, u"Processed at the sister lab"_s);
        press(u"Done"_s);
        // "Isolate Case": "Unassign and Isolate" unassigns the pathologist and isolates.
        act(u"B24-12;A;1;1"_s, said(u"Isolate Case"_s));
        QPlainTextEdit* why = nullptr;
        QTRY_VERIFY((why = shown<QPlainTextEdit>(u"isolateReason"_s)) != nullptr);
        tap(why);
        QTest::keyClicks(why, u"Held for a consult"_s);
        press(said(u"Unassign and Isolate"_s));
        idle();
        // "Assign Pathologist" opens the assignment.
        act(u"B24-14;A;1;1"_s, said(u"Assign Pathologist"_s));
        QTRY_VERIFY(shown<QLineEdit>(u"pathologistField"_s));
        tap(shown<QLineEdit>(u"pathologistField"_s));
        QTRY_VERIFY(card(u"Dr. Ada Lind"_s));
        tap(card(u"Dr. Ada Lind"_s));
        press(u"Assign"_s);
        QTRY_VERIFY(saw(u"Case assigned successfully."_s));
        idle();
        act(u"B24-13;A;1;1"_s, said(u"Ignore"_s));
        QTRY_COMPARE(textOf(u"bulkFailedCount"_s), u"0"_s);

        press(u"Finish"_s);
        QTRY_VERIFY(saw(u"Saved!"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
    }

private:
    BulkModeValidationPopUp* failedPopup() { return qobject_cast<BulkModeValidationPopUp*>(top()); }
    // Taps the "Failed : n" button the list paints on the card of a label.
    void openFailed(const QString& label)
    {
        idle();
        // The card shimmers, with no button, while its case is validated again.
        QTRY_VERIFY_WITH_TIMEOUT(!app->composition().get<CaseAssemblyBulkBloc>().isBusy(), 10000);
        auto* list = shown<BulkModeListView>(u"bulkList"_s);
        QVERIFY(list);
        QTRY_VERIFY(list->listModel()->rowOfLabel(label) >= 0);
        const int row = list->listModel()->rowOfLabel(label);
        list->scrollTo(list->listModel()->index(row));
        const QRect rect = list->failedButtonRect(row);
        QVERIFY2(rect.isValid(), qPrintable(label));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(failedPopup());
    }
    // A failed card's popup, then its action of that name.
    void act(const QString& label, const QString& action)
    {
        openFailed(label);
        if (QTest::currentTestFailed())
            return;
        QToolButton* button = nullptr;
        for (QToolButton* b : failedPopup()->findChildren<QToolButton*>())
            if (b->property("actionValue").toString() == action)
                button = b;
        QVERIFY2(button, qPrintable(action));
        tap(button);
    }
    // Types into the search field with that hint, as a user does, and picks the row with that text.
    void typeAndPick(const QString& hint, const QString& typed, const QString& item)
    {
        DynamicSearchField* search = nullptr;
        QTRY_VERIFY([&] {
            for (auto* f : app->window().findChildren<DynamicSearchField*>())
                if (f->isVisible() && f->lineEdit()->placeholderText() == hint)
                    search = f;
            return search != nullptr;
        }());
        idle();
        tap(search->lineEdit());
        QTest::keyClicks(search->lineEdit(), typed);
        QPushButton* row = nullptr;
        QTRY_VERIFY([&] {
            if (search->overlay())
                for (auto* b : search->overlay()->findChildren<QPushButton*>())
                    if (b->text() == item)
                        row = b;
            return row != nullptr;
        }());
        tap(row);
    }
};

QTEST_MAIN(TestReadmeRoadsCaseAssembly)
#include "tst_readme_roads_case_assembly.moc"
