// "General Settings" of the case-assembly station through its real widgets against the fake
// back end: In-house/External groups, searches (none under three characters), adding a
// location and a pathologist with the colour dialog, deletes with and without the question
// (an edited saved pathologist is asked about too), Save/Back and the card icon colour.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/Constants.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_settings/AddPathologistDialog.h"
#include "view/case_assembly_module/case_assembly_settings/CaseAssemblySettingsView.h"
#include "view/case_assembly_module/case_assembly_settings/ColorPickerDialog.h"
#include "view/case_assembly_module/case_assembly_settings/PathologistColourParts.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QtTest>
#include <algorithm>

using test::tap;

using namespace test;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

// Every height a widget is given while it is shown.
// The grid's heights as it resizes, and the header arrow's turn at each of them.
class HeightLog final : public QObject {
public:
    HeightLog(QWidget* widget, QList<int>* heights, QWidget* arrow = nullptr, QList<qreal>* turns = nullptr)
        : m_heights(heights), m_arrow(arrow), m_turns(turns)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && static_cast<QWidget*>(watched)->isVisible()) {
            m_heights->append(static_cast<QResizeEvent*>(event)->size().height());
            if (m_arrow && m_turns)
                m_turns->append(m_arrow->property("turn").toReal());
        }
        return false;
    }

private:
    QList<int>* m_heights;
    QWidget* m_arrow;
    QList<qreal>* m_turns;
};

const QString kPaths = QStringLiteral("/api/v2/masterdata/getpathologistsandaccounts");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savesettings");

} // namespace

class TestCaseAssemblySettingsUi : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    static QWidget* dot(QWidget* dialog, const QString& selector, const QString& name)
    {
        auto* panel = dialog->findChild<ColorSelector*>(selector);
        return panel ? panel->findChild<QWidget*>(name) : nullptr;
    }
    // A colour dialog straight over the window, its result kept.
    AddPathologistDialog* colourDialog(bool isEdit, const QString& background, const QString& font,
                                       std::optional<QVariantMap>* result)
    {
        auto* dialog = new AddPathologistDialog(&m_app->window(), "Dr. Ada Lind", isEdit, background, font,
                                                [result](QVariantMap r) { *result = r; });
        dialog->showRoute();
        return dialog;
    }
    // A panel's header tapped; the panel's height animation is waited out.
    static void toggle(QWidget* dialog, const QString& selector)
    {
        auto* panel = dialog->findChild<ColorSelector*>(selector);
        QVERIFY(panel);
        tap(panel->findChild<QWidget*>("colorSelectorHeader"));
        QTRY_VERIFY(!panel->isAnimating());
    }
    QString header(QWidget* dialog, const QString& selector)
    {
        return dialog->findChild<ColorSelector*>(selector)->findChild<QLabel*>("colorSelectorText")->text();
    }
    CaseAssemblySettingsView* view()
    {
        return m_app->find<CaseAssemblySettingsView>("caseAssemblySettingsView");
    }
    QPushButton* button() { return view()->findChild<QPushButton*>("settingsSaveButton"); }
    QJsonArray saves() { return backend().store().value("caseassembly/settingsSaves").toArray(); }
    // The visible card labels under a group's grid.
    QStringList cards(const QString& grid)
    {
        QStringList out;
        QWidget* g = view()->findChild<QWidget*>(grid);
        if (!g)
            return out;
        for (auto* card : g->findChildren<CaseAssemblySettingsCard*>())
            out << card->findChild<QLabel*>("settingsCardLabel")->text();
        return out;
    }
    CaseAssemblySettingsCard* card(const QString& grid, const QString& label)
    {
        QWidget* g = view()->findChild<QWidget*>(grid);
        for (auto* c : g ? g->findChildren<CaseAssemblySettingsCard*>() : QList<CaseAssemblySettingsCard*>{})
            if (c->findChild<QLabel*>("settingsCardLabel")->text() == label)
                return c;
        return nullptr;
    }
    // Over the station home, as its settings menu opens it.
    void open()
    {
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        // The menu is used once the home has loaded.
        QTRY_VERIFY(m_app->find<QLineEdit>("caseAssemblyScanField") &&
                    m_app->find<QLineEdit>("caseAssemblyScanField")->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        m_app->window().navigator().push(Routes::caseAssemblySettings);
        QTRY_VERIFY(view());
        QTRY_COMPARE(cards("externalGroupGrid"), QStringList{"Dr. Cleo Park"});
    }
    // Types into a search field and picks the result with that text.
    void pick(const QString& field, const QString& typed, const QString& item)
    {
        auto* search = view()->findChild<DynamicSearchField*>(field);
        QLineEdit* edit = search->lineEdit();
        // Nobody types under the loading overlay: it takes the focus, and gives it back to
        // whatever held it when it opened.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(edit);
        QTest::keyClicks(edit, typed);
        QPushButton* row = nullptr;
        QTRY_VERIFY([&] {
            if (!search->overlay())
                return false;
            for (auto* b : search->overlay()->findChildren<QPushButton*>())
                if (b->objectName().startsWith("searchResult") && b->text() == item)
                    row = b;
            return row != nullptr;
        }());
        tap(row);
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}})});
    }
    void cleanup()
    {
        while (OverlayDialog* route = top())
            route->closeRoute();
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    void groupsAndBackButton()
    {
        open();
        QCOMPARE(cards("inHouseGroupGrid"), QStringList{"Dr. Ada Lind"});
        QCOMPARE(cards("locationGrid"), QStringList{"North Lab"});
        QCOMPARE(button()->text(), QStringLiteral("Back"));
        // Light and dark backgrounds get a dark and a light remove icon.
        QVERIFY(CaseAssemblySettingsCard::darkIconOn("#FFD09C"));
        QVERIFY(!CaseAssemblySettingsCard::darkIconOn("#2962FF"));
        QVERIFY(CaseAssemblySettingsCard::darkIconOn("#D7EBFB"));
        QVERIFY(!CaseAssemblySettingsCard::darkIconOn("#000000"));
    }

    void twoCharactersSearchNothing()
    {
        open();
        auto* edit = view()->findChild<DynamicSearchField*>("locationSearch")->lineEdit();
        tap(edit);
        QTest::keyClicks(edit, "Li");
        // Nothing to observe: past the search's 500 ms debounce a search would have gone out.
        settle(800);
        QVERIFY(backend().requestsTo(kPaths).isEmpty());
        QTest::keyClicks(edit, "n");
        QTRY_COMPARE(backend().requestsTo(kPaths).size(), 1);
        QCOMPARE(backend().lastRequestTo(kPaths)->json().value("searchString").toString(),
                 QStringLiteral("Lin"));
    }

    void addLocationSaveThenBack()
    {
        open();
        pick("locationSearch", "lin", "Lind Pathology");
        QTRY_COMPARE(cards("locationGrid"), (QStringList{"North Lab", "Lind Pathology"}));
        QCOMPARE(view()->findChild<DynamicSearchField*>("locationSearch")->text(), QString());
        QCOMPARE(button()->text(), QStringLiteral("Save"));
        tap(button());
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(backend().lastRequestTo(kSave)->bodyKeys(),
                 (QStringList{"modifiedBy", "labOrgId", "readingLocationList"}));
        QTRY_COMPARE(button()->text(), QStringLiteral("Back"));
        QCOMPARE(cards("locationGrid"), (QStringList{"North Lab", "Lind Pathology"}));
        tap(button());
        QTRY_COMPARE(m_app->window().navigator().currentRoute(), Routes::caseAssemblyHome);
    }

    void addPathologistWithColours()
    {
        open();
        pick("pathologistSearch", "EVA", "Dr. Eva Moss");
        QTRY_VERIFY(qobject_cast<AddPathologistDialog*>(top()));
        auto* dialog = qobject_cast<AddPathologistDialog*>(top());
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#FFFFFF"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#000000"));
        tap(dot(dialog, "backgroundSelector", "colorDotFFD09C"));
        toggle(dialog, "fontSelector");
        tap(dot(dialog, "fontSelector", "colorDot2962FF"));
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_VERIFY(!top());
        // Dr. Eva Moss's organisation is not given by the look-up: External.
        QTRY_COMPARE(cards("externalGroupGrid"), (QStringList{"Dr. Cleo Park", "Dr. Eva Moss"}));
        // Deleting the unsaved entry asks nothing and sends nothing.
        tap(card("externalGroupGrid", "Dr. Eva Moss")->removeButton());
        QTRY_COMPARE(cards("externalGroupGrid"), QStringList{"Dr. Cleo Park"});
        QVERIFY(!top());
        QCOMPARE(button()->text(), QStringLiteral("Back"));
        QVERIFY(saves().isEmpty());
    }

    // One typed query loads the list a bounded number of times: the load's own loading flag
    // ending must not start the load again.
    void searchSettlesAfterItsAnswer()
    {
        open();
        auto* search = view()->findChild<DynamicSearchField*>("pathologistSearch");
        tap(search->lineEdit());
        QTest::keyClicks(search->lineEdit(), "EVA");
        QTRY_VERIFY(search->overlay() && search->overlay()->findChild<QPushButton*>("searchResult0") &&
                    search->overlay()->findChild<QPushButton*>("searchResult0")->text() == "Dr. Eva Moss");
        // Nothing to observe: past the debounce of the last key every search has gone out.
        settle(2000);
        const qsizetype sent = backend().requestsTo(kPaths).size();
        QVERIFY2(sent <= 2, qPrintable(QString::number(sent)));
        // Nothing to observe: no further search may follow within a second.
        settle(1000);
        QCOMPARE(backend().requestsTo(kPaths).size(), sent);
        QVERIFY(!search->controller().anyLoading());
        QCOMPARE(search->overlay()->findChild<QPushButton*>("searchResult0")->text(),
                 QStringLiteral("Dr. Eva Moss"));
    }

    void colourDialogStartsWhiteOnBlack()
    {
        m_app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        std::optional<QVariantMap> result;
        QPointer<AddPathologistDialog> dialog = colourDialog(false, {}, {}, &result);
        QCOMPARE(dialog->findChild<QLabel*>("addPathologistTitle")->text(),
                 QStringLiteral("Add Pathologist"));
        QVERIFY(dialog->findChild<QLabel*>("previewChip")->styleSheet().contains("border: 1px solid black"));
        QVERIFY(dialog->findChild<ColorSelector*>("backgroundSelector")->isOpen());
        QVERIFY(!dialog->findChild<ColorSelector*>("fontSelector")->isOpen());
        QCOMPARE(dialog->findChild<QPushButton*>("dialogSaveButton")->text(), QStringLiteral("Add"));
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_VERIFY(!dialog);
        QVERIFY(result);
        QCOMPARE(result->value("backgroundColor").toString(), QStringLiteral("#FFFFFF"));
        QCOMPARE(result->value("fontColor").toString(), QStringLiteral("#000000"));
        QCOMPARE(result->value("name").toString(), QStringLiteral("Dr. Ada Lind"));

        // Closed by its close button: nothing comes back.
        result.reset();
        dialog = colourDialog(false, {}, {}, &result);
        tap(dialog->findChild<QWidget*>("addPathologistClose"));
        QTRY_VERIFY(!dialog);
        QVERIFY(!result);
    }

    void colourDialogNeverSharesAColour()
    {
        m_app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        std::optional<QVariantMap> result;
        auto* dialog = colourDialog(true, "#000000", "#FFFFFF", &result);
        toggle(dialog, "fontSelector");
        QVERIFY(dialog->findChild<ColorSelector*>("fontSelector")->isOpen());
        // The no-colour cell is black for the font: the background's colour, so nothing changes.
        tap(dot(dialog, "fontSelector", "colorDotNone"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#FFFFFF"));
        // The no-colour cell for the background is white: the font's colour.
        tap(dot(dialog, "backgroundSelector", "colorDotNone"));
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#000000"));
        tap(dot(dialog, "fontSelector", "colorDotFF1744"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#FF1744"));
        tap(dot(dialog, "backgroundSelector", "colorDotNone"));
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#FFFFFF"));
        QCOMPARE(header(dialog, "backgroundSelector"), QStringLiteral("Background Colour :  FFFFFF"));
        dialog->closeRoute();
    }

    // A panel opens and closes by growing and shrinking its grid's height; open, its colours
    // work; a tap while it moves turns it back from the height it shows.
    void colourPanelOpensAndClosesAnimated()
    {
        m_app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        std::optional<QVariantMap> result;
        auto* dialog = colourDialog(false, {}, {}, &result);
        auto* panel = dialog->findChild<ColorSelector*>("fontSelector");
        auto* grid = panel->findChild<QWidget*>("colorSelectorGrid");
        auto* head = panel->findChild<QWidget*>("colorSelectorHeader");
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(!grid->isVisible());
        auto* arrow = panel->findChild<QWidget*>("colorSelectorArrow");
        QVERIFY(arrow);
        const auto turn = [arrow] { return arrow->property("turn").toReal(); };
        QCOMPARE(turn(), 0.0);
        QList<int> heights;
        QList<qreal> turns;
        HeightLog log(grid, &heights, arrow, &turns);
        // The arrow turns with the panel: part-way while it moves, never back, half a turn open.
        const auto turnedPartWay = [&turns](bool opening) {
            const bool between =
                std::any_of(turns.begin(), turns.end(), [](qreal t) { return t > 0 && t < 180; });
            return between && (opening ? std::is_sorted(turns.begin(), turns.end())
                                       : std::is_sorted(turns.rbegin(), turns.rend()));
        };

        tap(head);
        QVERIFY(panel->isOpen());
        QVERIFY(grid->isVisible());
        QTRY_VERIFY(!panel->isAnimating());
        // The grid takes its last height in the layout pass after the animation's end, not at it:
        // on a slow run the height read at the end is still the previous step's.
        QTRY_COMPARE(grid->height(), grid->sizeHint().height());
        const int full = grid->height();
        QVERIFY(full >= 3 * 45);
        QVERIFY2(std::any_of(heights.begin(), heights.end(), [full](int h) { return h > 0 && h < full; }),
                 qPrintable(QString::number(heights.size())));
        QCOMPARE(turn(), 180.0);
        QVERIFY(turnedPartWay(true));
        tap(dot(dialog, "fontSelector", "colorDot2962FF"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#2962FF"));

        heights.clear();
        turns.clear();
        tap(head);
        QVERIFY(!panel->isOpen());
        QVERIFY(grid->isVisible()); // still shrinking
        QTRY_VERIFY(!grid->isVisible());
        QVERIFY(std::any_of(heights.begin(), heights.end(), [full](int h) { return h > 0 && h < full; }));
        QCOMPARE(turn(), 0.0);
        QVERIFY(turnedPartWay(false));

        // Opened and closed again half-way: it goes back from where it is, and ends closed.
        tap(head);
        QTRY_VERIFY(grid->height() > 0);
        tap(head);
        QTRY_VERIFY(!panel->isAnimating());
        QVERIFY(!grid->isVisible());
        toggle(dialog, "fontSelector");
        QTRY_COMPARE(grid->height(), full);
        dialog->closeRoute();
    }

    void colourDialogEditsAndFreePicker()
    {
        m_app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        std::optional<QVariantMap> result;
        QPointer<AddPathologistDialog> dialog = colourDialog(true, "#FFD09C", "#2962FF", &result);
        QCOMPARE(header(dialog, "backgroundSelector"), QStringLiteral("Background Colour :  FFD09C"));
        QCOMPARE(header(dialog, "fontSelector"), QStringLiteral("Font Colour :  2962FF"));
        QVERIFY(dialog->findChild<QLabel*>("previewChip")->styleSheet().contains("#ffd09c"));

        // The free picker cancelled leaves the colour; selected, its colour is taken.
        tap(dot(dialog, "backgroundSelector", "colorDotCustom"));
        QTRY_VERIFY(qobject_cast<ColorPickerDialog*>(top()));
        auto* picker = qobject_cast<ColorPickerDialog*>(top());
        QCOMPARE(picker->current(), QColor("#FFD09C"));
        auto* area = picker->findChild<QWidget*>("colorPickerArea");
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() - 1, 0));
        QVERIFY(picker->current() != QColor("#FFD09C"));
        tap(picker->findChild<QPushButton*>("colorPickerCancel"));
        QTRY_COMPARE(top(), static_cast<OverlayDialog*>(dialog.data()));
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#FFD09C"));

        tap(dot(dialog, "backgroundSelector", "colorDotCustom"));
        QTRY_VERIFY(qobject_cast<ColorPickerDialog*>(top()));
        picker = qobject_cast<ColorPickerDialog*>(top());
        area = picker->findChild<QWidget*>("colorPickerArea");
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(0, area->height() - 1)); // black
        QCOMPARE(picker->current(), QColor(Qt::black));
        tap(picker->findChild<QPushButton*>("colorPickerSelect"));
        QTRY_COMPARE(top(), static_cast<OverlayDialog*>(dialog.data()));
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#000000"));

        // Updated unchanged otherwise: the same six digits come back.
        tap(dot(dialog, "backgroundSelector", "colorDotFFD09C"));
        QCOMPARE(dialog->findChild<QPushButton*>("dialogSaveButton")->text(), QStringLiteral("Update"));
        saveArtefact(&m_app->window(), "pathologist_colours");
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_VERIFY(!dialog);
        QCOMPARE(result->value("backgroundColor").toString(), QStringLiteral("#FFD09C"));
        QCOMPARE(result->value("fontColor").toString(), QStringLiteral("#2962FF"));
    }

    void chosenTwiceEditsTheEntry()
    {
        open();
        pick("pathologistSearch", "cle", "Dr. Cleo Park");
        QTRY_VERIFY(qobject_cast<AddPathologistDialog*>(top()));
        auto* dialog = qobject_cast<AddPathologistDialog*>(top());
        QCOMPARE(dialog->findChild<QLabel*>("addPathologistTitle")->text(),
                 QStringLiteral("Edit Pathologist"));
        QCOMPARE(dialog->backgroundColor(), QStringLiteral("#FFD09C"));
        QCOMPARE(dialog->fontColor(), QStringLiteral("#000000"));
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_COMPARE(button()->text(), QStringLiteral("Save"));
        QCOMPARE(cards("externalGroupGrid"), QStringList{"Dr. Cleo Park"});
    }

    void savedDeleteAsksFirst()
    {
        open();
        tap(card("locationGrid", "North Lab")->removeButton());
        QTRY_VERIFY(qobject_cast<CommonPopup*>(top()));
        auto* popup = qobject_cast<CommonPopup*>(top());
        QVERIFY(popup->findChildren<QLabel*>().size() > 0);
        // "No" keeps it.
        tap(popup->actionButtons().at(1));
        QTRY_VERIFY(!top());
        QCOMPARE(cards("locationGrid"), QStringList{"North Lab"});
        tap(card("locationGrid", "North Lab")->removeButton());
        QTRY_VERIFY(qobject_cast<CommonPopup*>(top()));
        tap(qobject_cast<CommonPopup*>(top())->actionButtons().at(0));
        QTRY_COMPARE(saves().size(), 1);
        const QJsonArray sent = saves().at(0).toObject().value("readingLocationList").toArray();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).toObject().value("isDeleted").toBool());
        QTRY_VERIFY(cards("locationGrid").isEmpty());
    }

    // A saved entry leaves the screen as its deletion goes out: nothing is left to delete twice
    // (or to edit) while the server answers.
    void savedDeleteLeavesAtOnce_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("name");
        QTest::newRow("location") << "locationGrid"
                                  << "North Lab";
        QTest::newRow("pathologist") << "externalGroupGrid"
                                     << "Dr. Cleo Park";
    }
    void savedDeleteLeavesAtOnce()
    {
        QFETCH(QString, grid);
        QFETCH(QString, name);
        open();
        QTRY_VERIFY(cards(grid).contains(name));
        backend().setFault(kSave, {.remaining = 1, .hold = true});
        tap(card(grid, name)->removeButton());
        QTRY_VERIFY(qobject_cast<CommonPopup*>(top()));
        tap(qobject_cast<CommonPopup*>(top())->actionButtons().at(0));
        QTRY_COMPARE(backend().heldCount(kSave), 1);
        QTRY_VERIFY(!top());
        QVERIFY(!cards(grid).contains(name));
        backend().releaseHeld(kSave);
        QTRY_COMPARE(saves().size(), 1);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!cards(grid).contains(name));
    }

    // A saved pathologist whose colours were edited is still asked about and deleted.
    void editedSavedPathologistDeleteAsks()
    {
        open();
        pick("pathologistSearch", "cle", "Dr. Cleo Park");
        QTRY_VERIFY(qobject_cast<AddPathologistDialog*>(top()));
        auto* dialog = qobject_cast<AddPathologistDialog*>(top());
        tap(dialog->findChild<QPushButton*>("dialogSaveButton"));
        QTRY_COMPARE(button()->text(), QStringLiteral("Save"));
        // The cards of the saved entry are gone (Dr. Ada Lind, Dr. Cleo Park, North Lab).
        QTRY_COMPARE(view()->findChildren<CaseAssemblySettingsCard*>().size(), 3);
        tap(card("externalGroupGrid", "Dr. Cleo Park")->removeButton());
        QTRY_VERIFY(qobject_cast<CommonPopup*>(top()));
        tap(qobject_cast<CommonPopup*>(top())->actionButtons().at(0));
        QTRY_COMPARE(saves().size(), 1);
        const QJsonArray sent = saves().at(0).toObject().value("pathologistList").toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).toObject().value("userId").toInteger(), 9003);
        QVERIFY(sent.at(0).toObject().value("isDeleted").toBool());
        QTRY_VERIFY(cards("externalGroupGrid").isEmpty());
        QCOMPARE(button()->text(), QStringLiteral("Back"));
    }

    void closedWhileLoading()
    {
        fake::Fault slow;
        slow.delayMs = 400;
        backend().setFault("/api/v1/caseassembly/fetchsettings", slow);
        m_app->window().navigator().replaceAll(Routes::caseAssemblySettings);
        QTRY_VERIFY(view());
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        QTRY_VERIFY(!view());
        QVERIFY(m_app->waitUntilIdle());
        backend().clearFaults();
    }
};

QTEST_MAIN(TestCaseAssemblySettingsUi)
#include "tst_case_assembly_settings_ui.moc"
