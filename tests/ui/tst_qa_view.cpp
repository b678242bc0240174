// The QA and flags checklist view and its action bar against the fake back end, hosted in a plain
// screen as a station's case page would host them; the test sends what the bottom bar would.
#include "AlwaysOnline.h"
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/qa_flags/QAActionBar.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/QAWidgets.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

// Tests use this path in two ways: to read the last save request the back end received, and to
// make that request fail with a fault. It must match the path the app posts to, or the fault would
// never fire and the lookups would find nothing.
const QString kSavePath = QStringLiteral("/api/v2/savecasequalityattributes");
const QString kCountsPath = QStringLiteral("/api/v2/getcaseattributecounts");

// init() turns this map into the signed-in user with UserModel::fromMap, so the tests start past
// the login screen. The time-out test relies on it: getUserDetails() must still find this user
// after a failed save and find none after a successful one.
QJsonObject storedUser()
{
    return {{"userId", 5012},
            {"commonKey", "CK-5012"},
            {"firstName", "Ines"},
            {"lastName", "Moreau"},
            {"email", "ines.moreau@example.org"},
            {"organizationId", 1001},
            {"error", ""}};
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each starts
// with a new harness. A test then calls open() before it touches m_view or m_bar, which are null
// until then. The storage and the connectivity stub belong to the test object, because the harness
// and the global setters get plain pointers to them and they have to outlive it.
class TestQAView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    // These two are borrowed: the widgets live in the page that open() pushes onto the navigator.
    // cleanup() nulls them before it destroys the harness, so no stale pointer is left between
    // tests.
    QAView* m_view = nullptr;
    QAActionBar* m_bar = nullptr;

    // Looked up on each call instead of being kept, because the harness is rebuilt for each test
    // and a stored reference would point into the old one.
    QABloc& bloc() { return m_app->composition().get<QABloc>(); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }

    // The case page of a station: the checklist scrolls, the action bar stays under it. With a
    // width the checklist is that wide and does not scroll (for measuring its grid).
    bool open(qint64 caseId, const QString& panel, int width = 0)
    {
        // The module is set before the view exists. The save test later expects records with the
        // page type "Grossing", and the time-out test passes the same module to the save function.
        SharedPref::instance().setModuleName(ModuleName::grossing);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        m_view = new QAView(caseId, panel);
        // The fixed width and the left-top alignment stop the layout from stretching the view, so
        // the grid test can calculate tile widths from exactly this number. Without a width the
        // scroll area resizes the view to its own viewport.
        if (width > 0) {
            m_view->setFixedWidth(width);
            column->addWidget(m_view, 1, Qt::AlignLeft | Qt::AlignTop);
        } else {
            auto* scroll = new QScrollArea(page);
            scroll->setWidgetResizable(true);
            scroll->setWidget(m_view);
            column->addWidget(scroll, 1);
        }
        // The bar comes from the same builder the view state offers for the bottom of a page. The
        // cast is not checked at run time, so the builder has to keep returning a QAActionBar.
        m_bar = static_cast<QAActionBar*>(QAViewState::buildActionButtons(page));
        column->addWidget(m_bar);
        m_app->window().navigator().pushWidget("caseQa", page);
        if (!QTest::qWaitForWindowExposed(&m_app->window()))
            return false;
        // The reset is added ahead of the fetch, so it cannot undo what the fetch loads. Both are
        // sent by hand because the view is hosted here without the bottom bar that would send
        // them.
        bloc().add(ResetPageEvent{});
        bloc().add(FetchData{caseId, panel});
        // Both conditions are needed: loaded() gives null until the data is there, and the loader
        // may still cover the tiles after that, in which case taps would not reach them.
        if (!QTest::qWaitFor([&] { return bloc().loaded() && !m_app->screen().isLoaderVisible(); }))
            return false;
        // The loading overlay was a window of its own: the main window takes the keys again.
        m_app->window().activateWindow();
        // A widget reports hasFocus() only while its window is active, so the tests that type or
        // check focus depend on this wait. A false result makes the caller's QVERIFY(open(...))
        // stop the test.
        return QTest::qWaitForWindowActive(&m_app->window());
    }

    // Searches the view's current tiles on every call, so a test sees the present tile even if the
    // view has replaced its tiles after a state change. Gives null when the attribute is not
    // shown. Most callers dereference the result at once, so the id must be on the open page and
    // not filtered out.
    QATile* tile(qint64 id)
    {
        for (QATile* t : m_view->tiles())
            if (t->item().attributeId == id)
                return t;
        return nullptr;
    }

    // Compares the whole text of visible labels anywhere in the main window, not just in the view,
    // so it also finds messages such as "Changes Discarded". A label that merely contains the text
    // does not count.
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

    // Keeps the order in which the child widgets are found, and the tests compare that order too.
    // Hidden headers are skipped, so the list reflects what a filter or a search leaves on screen.
    QStringList categoryNames()
    {
        QStringList out;
        for (QLabel* label : m_view->findChildren<QLabel*>("qaCategoryName"))
            if (label->isVisible())
                out << label->text();
        return out;
    }

    // Gives the popup only once it is exposed and its field has the focus; otherwise null. Escape
    // and typed keys are sent to that field straight afterwards, so returning earlier would make
    // those steps depend on timing. The tile must exist and show its comment button, which tile
    // 704 does not.
    QACommentPopup* openPopup(qint64 id)
    {
        tap(tile(id)->commentButton());
        QACommentPopup* popup = m_view->commentPopup();
        if (!popup || !QTest::qWaitForWindowExposed(popup) ||
            !QTest::qWaitFor([&] { return popup->field()->hasFocus(); }))
            return nullptr;
        return popup;
    }

    // Looks for the colour code in the style sheet, not at painted pixels. If the grey of the
    // disabled button changes in the bar, this text has to change with it.
    bool saveLooksGrey() { return m_bar->saveButton()->styleSheet().contains("#616161"); }

private slots:
    void init()
    {
        // The stub goes in before the harness is built, so the app never asks a real network for
        // its state while it starts.
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(
            AppHarness::Options{.user = UserModel::fromMap(storedUser()), .storage = &m_storage});
    }

    void cleanup()
    {
        // A badge refresh a save started still runs: it ends while its state holder lives.
        QVERIFY(m_app->waitUntilIdle());
        // The order matters: the borrowed pointers go first, then the app, and only then the
        // process-wide hooks, connectivity and storage. The app can still use those while it is
        // being destroyed, and clearing them keeps one test's state out of the next.
        m_view = nullptr;
        m_bar = nullptr;
        m_app.reset();
        SessionHooks::clear();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tilesPerRow");
        QTest::addColumn<int>("othersPerRow");
        // The two rows sit on either side of the break point: one pixel less than 1010 costs a
        // column in both grids, 4 to 3 for tiles and 3 to 2 for the free-text fields.
        QTest::newRow("1010 wide") << 1010 << 4 << 3;
        QTest::newRow("1009 wide") << 1009 << 3 << 2;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, tilesPerRow);
        QFETCH(int, othersPerRow);
        QVERIFY(open(5002, "qa", width));
        QCOMPARE(categoryNames(), QStringList({"Gross QA", "NA", "Others"}));
        // Counts the cells that share the y of the first one. The list must not be empty, and the
        // cells need a common parent, because y() is relative to the parent. With five tiles in
        // four columns the fifth has a larger y, so the answer is 4.
        auto perFirstRow = [](QList<QWidget*> cells) {
            int n = 0;
            for (QWidget* c : cells)
                n += c->y() == cells.first()->y() ? 1 : 0;
            return n;
        };
        // The columns share what is left after gaps of 15 pixels, in whole pixels. At 1010 that is
        // (1010 - 45) / 4 = 241, at 1009 it is (1009 - 30) / 3 = 326. The check retries because
        // the layout may settle after the data has loaded.
        QTRY_COMPARE(tile(701)->width(), (width - 15 * (tilesPerRow - 1)) / tilesPerRow);
        QList<QWidget*> grossTiles;
        for (qint64 id : {701, 703, 704, 705, 706})
            grossTiles << tile(id);
        QCOMPARE(perFirstRow(grossTiles), tilesPerRow);
        // Tiles keep a 5 to 1 shape: 241 wide gives 48 high, 326 wide gives 65. Dividing by 5.0
        // keeps the fraction for qRound.
        QCOMPARE(tile(701)->height(), qRound(tile(701)->width() / 5.0));
        QList<QWidget*> others;
        for (QAOthersField* f : m_view->othersFields())
            others << f;
        QCOMPARE(others.size(), 3);
        QCOMPARE(perFirstRow(others), othersPerRow);
        // The free-text fields keep a 25 to 9 shape, so a field 250 wide would be 90 high.
        QCOMPARE(others.first()->height(), qRound(others.first()->width() * 9 / 25.0));
        // The search box sits in the first category's header only.
        QVERIFY(m_view->searchBox()->isVisible());
        QCOMPARE(m_view->searchBox()->parentWidget(), m_view->findChild<QWidget*>("qaCategory"));
    }

    void tilesShowAndTick()
    {
        QVERIFY(open(5001, "qa"));
        QATile* saved = tile(701);
        // The name on one line, cut to the tile; the tooltip holds all of it.
        QTRY_VERIFY(saved->nameLabel()->text().startsWith("Specimen rec"));
        // The cut-off point depends on the font, so the test removes the ellipsis and checks that
        // the rest is a prefix of the full name.
        QVERIFY(QString("Specimen received in formalin")
                    .startsWith(saved->nameLabel()->text().remove(QChar(0x2026))));
        QVERIFY(saved->commentLabel()->isVisible());
        QCOMPARE(saved->commentLabel()->text(), QString("Labelled twice"));
        QVERIFY(saved->commentButton()->isVisible());
        QVERIFY(saved->commentButton()->property("withComment").toBool());
        QCOMPARE(saved->toolTip(), QString("Specimen received in formalin"));
        QVERIFY(!tile(704)->commentButton()->isVisible()); // no comments allowed there
        QVERIFY(!tile(704)->commentLabel()->isVisible());

        // Nothing changed yet: Save is grey and does nothing.
        QVERIFY(!m_bar->saveButton()->isEnabled());
        QVERIFY(saveLooksGrey());
        QCOMPARE(m_bar->filterButton()->text(), QString("View Selected"));

        // The spy is attached before the tap so that it catches the report. One tick must give
        // exactly one report, with true for "modified".
        QSignalSpy reported(&bloc(), &QABloc::modifiedReported);
        tap(tile(704));
        QTRY_VERIFY(tile(704)->item().isSelected);
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.first().first().toBool());
        QVERIFY(m_bar->saveButton()->isEnabled());
        QVERIFY(!saveLooksGrey());
        m_app->saveScreenshot("qa_checklist");

        // The selected-only view, then back.
        tap(m_bar->filterButton());
        // Only "NA" drops out, since nothing in it is selected.
        QTRY_COMPARE(categoryNames(), QStringList({"Gross QA", "Others"}));
        QVERIFY(!m_view->searchBox()->isVisible());
        QCOMPARE(m_bar->filterButton()->text(), QString("View All"));
        tap(m_bar->filterButton());
        QTRY_COMPARE(categoryNames(), QStringList({"Gross QA", "NA", "Others"}));
    }

    void noFilterButtonWithoutTicks()
    {
        QVERIFY(open(5002, "flags"));
        QCOMPARE(categoryNames(), QStringList({"Priority", "Others"}));
        QVERIFY(!m_bar->filterButton()->isVisible());
        QVERIFY(m_bar->isVisible());
    }

    void commentPopup()
    {
        QVERIFY(open(5001, "qa"));
        // No comment yet: no button until something is typed; leading blanks never count.
        QACommentPopup* popup = openPopup(705);
        QVERIFY(popup);
        QVERIFY(!popup->submitButton()->isVisible());
        // The blanks are swallowed as they are typed, so the field stays empty and the button
        // stays hidden.
        QTest::keyClicks(popup->field(), "   ");
        QCOMPARE(popup->field()->toPlainText(), QString());
        QVERIFY(!popup->submitButton()->isVisible());
        QTest::keyClicks(popup->field(), "Torn");
        QVERIFY(popup->submitButton()->isVisible());
        QCOMPARE(popup->submitButton()->text(), QString("Add"));
        // Pasted characters outside the set are dropped; the text stops at 2000.
        popup->field()->insertPlainText(QString::fromUtf8(" lid\u00e9~ok\t"));
        // The accented letter, the tilde and the tab are dropped. The blank before "lid" stays,
        // because it is no longer a leading one.
        QCOMPARE(popup->field()->toPlainText(), QString("Torn lidok"));
        popup->field()->insertPlainText(QString(1995, 'x'));
        // The field holds 10 characters, so adding 1995 would make 2005; the limit cuts that to
        // 2000.
        QCOMPARE(popup->field()->toPlainText().size(), 2000);
        QTest::keyClick(popup->field(), Qt::Key_Escape);
        QTRY_VERIFY(!m_view->commentPopup());
        QTRY_VERIFY(showsText("Changes Discarded"));
        QVERIFY(!tile(705)->item().isSelected);

        // Esc without a change closes silently.
        m_app->screen().showSnackBar({"other"});
        // The "other" message has just replaced the earlier one. Without it, a leftover "Changes
        // Discarded" would fail the check below even if the popup closed silently.
        popup = openPopup(705);
        QTest::keyClick(popup->field(), Qt::Key_Escape);
        QTRY_VERIFY(!m_view->commentPopup());
        QVERIFY(!showsText("Changes Discarded"));

        // Adding a comment to an unticked attribute ticks it and shows the comment.
        popup = openPopup(705);
        QTest::keyClicks(popup->field(), "Torn lid ");
        tap(popup->submitButton());
        QTRY_VERIFY(tile(705)->item().isSelected);
        // The trailing blank was typed into the field but is trimmed before the comment is stored.
        QCOMPARE(tile(705)->item().attrComments, QString("Torn lid"));
        QTRY_VERIFY(tile(705)->commentLabel()->isVisible());
        QVERIFY(bloc().isQAEdited());

        // An existing comment: "Update" only after a change; clearing it sends the empty comment
        // and the attribute stays ticked.
        popup = openPopup(701);
        QCOMPARE(popup->field()->toPlainText(), QString("Labelled twice"));
        QVERIFY(!popup->submitButton()->isVisible());
        // Select all and delete leaves an empty field. That still differs from the stored comment,
        // so the button must appear, unlike for an attribute that never had a comment.
        QTest::keyClick(popup->field(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(popup->field(), Qt::Key_Backspace);
        QVERIFY(popup->submitButton()->isVisible());
        QCOMPARE(popup->submitButton()->text(), QString("Update"));
        tap(popup->submitButton());
        QTRY_COMPARE(tile(701)->item().attrComments, QString());
        QVERIFY(tile(701)->item().isSelected);
        QCOMPARE(tile(701)->item().attrFinalValue, QString("checked"));
        QVERIFY(!tile(701)->commentLabel()->isVisible());
    }

    // The comment popup blocks scans while it is open, however it closes.
    void commentPopupBlocksScans_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close icon") << "close";
        QTest::newRow("Add") << "submit";
    }
    void commentPopupBlocksScans()
    {
        QFETCH(QString, closing);
        QVERIFY(open(5001, "qa"));
        QVERIFY(!m_app->screen().isPopupOpen());
        QACommentPopup* popup = openPopup(705);
        QVERIFY(popup);
        QVERIFY(m_app->screen().isPopupOpen());
        if (closing == "escape") {
            QTest::keyClick(popup->field(), Qt::Key_Escape);
        } else if (closing == "close") {
            tap(popup->closeButton());
        } else {
            QTest::keyClicks(popup->field(), "Torn");
            tap(popup->submitButton());
        }
        QTRY_VERIFY(!m_view->commentPopup());
        QVERIFY(!m_app->screen().isPopupOpen());
    }

    // Back-end category names, attribute names and comments are text, never markup.
    void backEndTextShowsAsText()
    {
        // QJson values are copies, so each changed object is put back into its array, the array
        // into the definitions and those into the store. All of this has to happen before open(),
        // whose fetch reads the store.
        QJsonObject definitions = backend().store().value("qa/definitions").toObject();
        QJsonArray attributes = definitions.value("qualityattributes").toArray();
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            QJsonObject a = attributes.at(i).toObject();
            if (a.value("Category").toString() == "Gross QA")
                a.insert("Category", "<u>Gross</u> QA");
            if (a.value("AttributeId").toInt() == 701)
                a.insert("AttributeName", "<i>Specimen</i> in formalin");
            attributes.replace(i, a);
        }
        definitions.insert("qualityattributes", attributes);
        backend().store().insert("qa/definitions", definitions);
        QJsonArray saved = backend().store().value("qa/saved").toArray();
        for (qsizetype i = 0; i < saved.size(); ++i) {
            QJsonObject r = saved.at(i).toObject();
            if (r.value("caseId").toInt() == 5001 && r.value("attributeId").toInt() == 701)
                r.insert("attrComments", "<b>Labelled</b> twice");
            saved.replace(i, r);
        }
        backend().store().insert("qa/saved", saved);

        QVERIFY(open(5001, "qa"));
        QTRY_VERIFY(tile(701));
        QTRY_VERIFY(tile(701)->commentLabel()->text().contains("<b>"));
        // text() returns the tags whether or not the label interprets them, so the format is
        // checked as well. A QLabel left on its default would detect the tags and render them as
        // rich text.
        QCOMPARE(tile(701)->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(tile(701)->commentLabel()->textFormat(), Qt::PlainText);
        QStringList categories;
        for (QLabel* name : m_view->findChildren<QLabel*>("qaCategoryName")) {
            categories << name->text();
            QCOMPARE(name->textFormat(), Qt::PlainText);
        }
        QVERIFY(categories.contains("<u>Gross</u> QA"));
    }

    void othersField()
    {
        QVERIFY(open(5003, "qa"));
        QList<QAOthersField*> fields = m_view->othersFields();
        QCOMPARE(fields.size(), 3);
        for (QAOthersField* f : fields)
            QCOMPARE(f->edit()->toPlainText(), QString("Fixed in NBF"));
        QPlainTextEdit* edit = fields.first()->edit();
        edit->setFocus();
        // Moves the cursor behind the saved text, so that the typed keys are appended to it.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, " too");
        QTRY_COMPARE(bloc().loaded()->othersText, QString("Fixed in NBF too"));
        // The new state comes back to the field that caused it; the text must not be doubled or
        // changed by that. The third field, checked next, shows that the fields share one text.
        QCOMPARE(edit->toPlainText(), QString("Fixed in NBF too"));
        QTRY_COMPARE(fields.at(2)->edit()->toPlainText(), QString("Fixed in NBF too"));
        QVERIFY(bloc().isQAEdited());
        edit->insertPlainText(QString(200, 'y'));
        // The 16 characters of "Fixed in NBF too" and 200 more would make 216; the field stops at
        // 100.
        QCOMPARE(edit->toPlainText().size(), 100);
    }

    void searchMatchingNothing()
    {
        QVERIFY(open(5002, "qa"));
        QLineEdit* field = m_view->searchBox()->field();
        field->setFocus();
        QTest::keyClicks(field, "zzz~");
        // The tilde is filtered out while typing, so the search runs for "zzz".
        QCOMPARE(field->text(), QString("zzz"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(showsText("There are no attributes defined for this stage"));
        QVERIFY(categoryNames().isEmpty());
        // With no category left there is no header to hold the search box, so the filter button is
        // the way back. The field pointer is used again after that, so the view has to hide the
        // box and not rebuild it.
        QVERIFY(!m_view->searchBox()->isVisible());
        QCOMPARE(m_bar->filterButton()->text(), QString("View All"));
        QVERIFY(m_bar->filterButton()->isVisible());
        tap(m_bar->filterButton());
        QTRY_COMPARE(categoryNames(), QStringList({"Gross QA", "NA", "Others"}));
        QVERIFY(m_view->searchBox()->isVisible());
        QCOMPARE(field->text(), QString());

        // A search that matches shows only the matching tiles, and typing goes on in the box.
        field->setFocus();
        QTest::keyClicks(field, "container");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(categoryNames(), QStringList({"NA"}));
        QTRY_VERIFY(field->hasFocus());
        // The button searches too.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // The selection made just before lets the new word replace "container" instead of
        // extending it.
        QTest::keyClicks(field, "label");
        tap(m_view->searchBox()->button());
        QTRY_COMPARE(categoryNames(), QStringList({"Gross QA", "NA"}));
        QCOMPARE(m_view->tiles().size(), 2);
        QCOMPARE(field->text(), QString("label"));
    }

    // ---- end to end -------------------------------------------------------------------------

    void tickSaveStoresAndReloadsBadges()
    {
        QVERIFY(open(5002, "qa"));
        // The case is open on a station screen: its badges show it.
        m_app->composition().get<NavbarBloc>().add(GetCaseAttributeCount{5002});
        // Waits for the first counts to arrive, which keeps their answer apart from the refresh
        // that the save triggers later.
        QTRY_VERIFY(std::holds_alternative<NavbarLoaded>(m_app->composition().get<NavbarBloc>().state()));
        tap(tile(704));
        QTRY_VERIFY(m_bar->saveButton()->isEnabled());
        // Created after the tick, so the report of true from the tick is not in it. The single
        // entry expected below is the false that follows a successful save.
        QSignalSpy reported(&bloc(), &QABloc::modifiedReported);
        tap(m_bar->saveButton());
        QTRY_VERIFY(backend().lastRequestTo(kSavePath));
        QTRY_VERIFY(!m_bar->saveButton()->isEnabled());
        QVERIFY(saveLooksGrey());
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().first().toBool(), false);
        QVERIFY(!bloc().isQAEdited());

        bool stored = false;
        for (const QJsonValue& r : backend().store().value("qa/saved").toArray())
            stored = stored || (r["caseId"].toInteger() == 5002 && r["attributeId"].toInteger() == 704 &&
                                r["attrFinalValue"] == "checked" && r["pageType"] == "Grossing");
        QVERIFY(stored);
        // The save has to refresh the badges by itself: the test sends no second count event. The
        // first count is now 1 for the one ticked attribute.
        QTRY_COMPARE(m_app->composition().get<NavbarBloc>().state(), NavbarState(NavbarLoaded{1, 0, 0}));
        QCOMPARE(backend().lastRequestTo(kCountsPath)->json().value("caseId"), QJsonValue(5002));
        QTRY_VERIFY(tile(704)->item().isSelected);
    }

    // The flags save sends flag records only: an "Others" entry on the flags page is a flag to
    // tick, not a free text that the save would leave out and still call saved.
    void flagsOthersIsAFlagThatSaveStores()
    {
        QVERIFY(open(5002, "flags"));
        QVERIFY(m_view->othersFields().isEmpty());
        QTRY_VERIFY(tile(805));
        tap(tile(805));
        QTRY_VERIFY(m_bar->saveButton()->isEnabled());
        tap(m_bar->saveButton());
        QTRY_VERIFY(!m_bar->saveButton()->isEnabled());
        bool stored = false;
        // The type is checked along with the value, so a record stored as a quality attribute
        // would not pass for a flag.
        for (const QJsonValue& r : backend().store().value("qa/saved").toArray())
            stored = stored || (r["caseId"].toInteger() == 5002 && r["attributeId"].toInteger() == 805 &&
                                r["attributeType"] == "flags" && r["attrFinalValue"] == "checked");
        QVERIFY(stored);
    }

    // The session ends over unsaved ticks: they are saved first. When that succeeds the user is
    // signed out; when it fails the ticks stay, still unsaved, and the user stays signed in.
    void sessionTimeOutSavesUnsavedTicksFirst_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void sessionTimeOutSavesUnsavedTicksFirst()
    {
        QFETCH(bool, fails);
        QVERIFY(open(5002, "flags"));
        tap(tile(802));
        QTRY_VERIFY(bloc().isQAEdited());
        // The fault covers one request only and is set just before the save, so nothing earlier
        // uses it up. The failed branch then expects exactly one request, meaning the save is not
        // retried.
        if (fails)
            backend().setFault(kSavePath, {.status = 500, .remaining = 1});
        // result() waits for the asynchronous work to finish, so the checks below can read the
        // store and the session without retrying.
        result(SessionWatch::instance().sessionTimeoutSaveFun(true, ModuleName::grossing));
        if (fails) {
            QCOMPARE(backend().requestsTo(kSavePath).size(), 1);
            QVERIFY(bloc().isQAEdited());
            QVERIFY(tile(802)->item().isSelected);
            QVERIFY(!SessionWatch::instance().isEndingSession());
            QVERIFY(result(SessionManager::instance().getUserDetails()));
            QVERIFY(m_app->window().navigator().currentRoute() != Routes::login);
            return;
        }
        bool stored = false;
        for (const QJsonValue& r : backend().store().value("qa/saved").toArray())
            stored = stored || (r["caseId"].toInteger() == 5002 && r["attributeId"].toInteger() == 802 &&
                                r["attributeType"] == "flags");
        QVERIFY(stored);
        // Then the session ended.
        SessionManager::instance().resetCache();
        // The cache was reset just before, so a user still held in memory cannot hide whether the
        // stored one is gone.
        QCOMPARE(result(SessionManager::instance().getUserDetails()), std::nullopt);
        QTRY_COMPARE(m_app->window().navigator().currentRoute(), Routes::login);
    }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestQAView)
#include "tst_qa_view.moc"
