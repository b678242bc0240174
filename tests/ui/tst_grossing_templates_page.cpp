// The gross-description templates page through its real widgets against the fake back end: case
// type choice, filters, the results' empty texts, delete and re-order questions.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/GrossingTemplateRepo.h"
#include "utils/Connectivity.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/settings/AddOrEditTemplate.h"
#include "view/settings/GrossingTemplates.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// Request paths on the fake back end. The tests look up recorded requests by them, and kSites is
// also where two tests plant a fault.
const QString kSites = u"/api/v2/masterdata/gettemplatesites"_s;
const QString kDelete = u"/api/v2/deletegrosstemplate"_s;
const QString kSwap = u"/api/v2/swapdisplayorder"_s;

// Reports a working connection whatever network the test machine has. Both answers are fixed, and
// lookUp awaits nothing before it returns.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Builds a user with a single location, so the account passed in is the one the page works with.
// Account 2101 leaves the case type to be chosen, while 2102 has it chosen on opening. The
// organization 1001 set here comes back in the body of the swap request.
UserModel demoUser(qint64 account)
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    UserLocationModel location;
    location.organizationId = 1001;
    location.accountId = account;
    user.locations.append(location);
    return user;
}

} // namespace

// QtTest runs init and cleanup around each test function and each data row, so a test starts with
// a new back end, screen and bloc. The storage, connectivity and repository members live as long
// as the test object and are shared by all tests.
class TestGrossingTemplatesPage : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    MemoryStorage m_storage;
    Online m_online;
    GrossingTemplateRepo m_repo;
    GrossingAreaRepo m_areaRepo;
    // The page is built on a reference to this bloc, so the bloc has to outlive m_window.
    std::unique_ptr<GrossingTemplateBloc> m_bloc;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through the Qt parent link. QPointer turns null when the window is
    // destroyed, so it never dangles between tests.
    QPointer<GrossingTemplates> m_page;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    // Searches all descendants of the window by object name and gives null when there is none.
    // Widgets may be rebuilt when the list reloads, so the tests look them up again rather than
    // keep pointers across a reload.
    template <class T> T* find(const QString& name) { return m_window->findChild<T*>(name); }
    QString message()
    {
        auto* l = find<QLabel>(u"templatesMessage"_s);
        return l ? l->text() : QString();
    }
    // Counts rows by probing names from templatesRow0 upwards until one is absent: with rows 0, 1
    // and 2 present, the probe for templatesRow3 fails and the result is 3. This relies on the
    // names being consecutive, and a hidden row would still count.
    int rows()
    {
        int n = 0;
        while (find<QWidget>(u"templatesRow%1"_s.arg(n)))
            ++n;
        return n;
    }
    // Reads the ids from the page's view state, in display order, and not from the widgets. It
    // needs an open page, since m_page is dereferenced.
    QStringList shownIds()
    {
        QStringList out;
        for (const GrossTemplatesModel& t : m_page->viewState().displayed)
            out << t.tempID;
        return out;
    }

    // Stores the user before the page is built, then returns once the bloc has loaded and the
    // loader is gone. Anything that should affect loading, such as faults or changed store
    // contents, must be set up before this call.
    void openPage(qint64 account)
    {
        result(SessionManager::instance().setUserDetails(demoUser(account)));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 700);
        m_page = new GrossingTemplates(*m_bloc, m_window.get());
        m_page->resize(1200, 700);
        m_window->show();
        m_window->activateWindow();
        // Focus and key handling depend on an active window, so the tests that type or check the
        // focus widget need this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY(m_bloc->loaded());
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // Hands out a reference to one static pointer and clears it at each call, so a list found by
    // an earlier test cannot be mistaken for the present one. The caller assigns through the
    // reference while it polls.
    SuggestionsList*& listOf(QLineEdit*)
    {
        static SuggestionsList* list = nullptr;
        list = nullptr;
        return list;
    }

    // Picks the first suggestion for "surg" and waits for its templates. It expects openPage to
    // have run with an account that offers this case type and a store that holds three templates
    // for it.
    void chooseSurgical()
    {
        QLineEdit* field = find<QLineEdit>(u"templatesCaseTypeField"_s);
        QVERIFY(field);
        QTRY_VERIFY(field->isEnabled());
        field->setFocus();
        QTest::keyClicks(field, u"surg"_s);
        // The first suggestion.
        SuggestionsList*& list = listOf(field);
        // QTRY_VERIFY evaluates its expression again until it holds, so the assignment inside
        // picks up the list as soon as it exists. The && keeps view() from being called on null,
        // and the rows view must be showing before rows().first() is valid.
        QTRY_VERIFY((list = m_window->findChild<CustomDropdown*>()->suggestionsBox().list()) &&
                    list->view() == SuggestionsList::View::rows);
        // Emits the suggestion's signal directly, which Qt allows because signals are public
        // functions, so the choice does not depend on where the popup is placed.
        list->rows().first()->chosen();
        QTRY_COMPARE(rows(), 3);
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

private slots:
    // Puts the fakes in place before the bloc is created, so that nothing the bloc does can reach
    // the real connectivity service or storage.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        // The storage object survives from test to test, so its entries and the session cache are
        // emptied first. The application id is set after both, so neither clearing can remove it.
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        clearPreferences();
        m_bloc = std::make_unique<GrossingTemplateBloc>(m_repo, m_areaRepo);
    }

    // Lets the loader and open requests finish before anything is destroyed. The window goes
    // before the bloc its page refers to, the static pointers are reset to null, and the back end
    // goes last because the other objects may still talk to it until then.
    void cleanup()
    {
        QTRY_VERIFY(!screen().isLoaderVisible());
        QVERIFY(waitUntilNoRequests());
        m_window.reset();
        m_bloc.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // Follows one page from no case type, when the name filter is disabled, through filtering to
    // deletion. The row count goes 3, 0, 3 and finally 2.
    void chooseFilterAndDelete()
    {
        openPage(2101);
        QCOMPARE(message(), GrossingTemplatesState::kChooseCaseType);
        QVERIFY(!find<QLineEdit>(u"templatesNameFilter"_s)->isEnabled());
        chooseSurgical();
        QVERIFY(find<QLineEdit>(u"templatesNameFilter"_s)->isEnabled());

        // A filter that keeps nothing leaves the header and says so.
        QTest::keyClicks(find<QLineEdit>(u"templatesNameFilter"_s), u"zzz"_s);
        QTRY_COMPARE(rows(), 0);
        QCOMPARE(message(), GrossingTemplatesState::kNoRecords);
        QVERIFY(find<QWidget>(u"templatesActiveSwitch"_s));
        find<QLineEdit>(u"templatesNameFilter"_s)->clear();
        QTRY_COMPARE(rows(), 3);

        // "No" keeps the template; "Yes" deletes it and the list reloads.
        screen().popupAnswers = {PopupAnswer{u"No"_s, {}}};
        QTest::mouseClick(find<QToolButton>(u"templatesDelete2"_s), Qt::LeftButton);
        QTRY_COMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message, GrossingTemplatesState::kDeleteQuestion);
        QCOMPARE(screen().popups.first().actions.last().autofocus, true);
        // The list of delete requests would also be empty if one were merely still on its way, so
        // the test waits for quiet before it checks that "No" sent nothing.
        QVERIFY(waitUntilNoRequests());
        QVERIFY(backend().requestsTo(kDelete).isEmpty());
        screen().popupAnswers = {PopupAnswer{u"Yes"_s, {}}};
        QTest::mouseClick(find<QToolButton>(u"templatesDelete2"_s), Qt::LeftButton);
        QTRY_COMPARE(backend().requestsTo(kDelete).size(), 1);
        const QJsonObject body = backend().lastRequestTo(kDelete)->json();
        // Row names count from zero, so templatesDelete2 belongs to the third row, template 33.
        // The id is a JSON number here, while the update request carries it as a string.
        QCOMPARE(body.value("orgGrossTempID").toInteger(), 33);
        QCOMPARE(body.value("caseType").toString(), u"Surgical"_s);
        QTRY_COMPARE(rows(), 2);
        QTRY_VERIFY(screen().snackBarMessages().contains(GrossingTemplateBloc::kDeleted));
    }

    // The two filters keep only the characters their rule allows, as typed: an accented letter
    // is dropped and the templates it would have hidden stay listed.
    void filtersDropWhatTheRuleDoes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("template name") << u"templatesNameFilter"_s << u"Col"_s;
        QTest::newRow("summary") << u"templatesSummaryFilter"_s << u"formalin"_s;
    }
    // Types text that matches at least one template and then an accented letter. For "Col" the
    // field must still read "Col"; had the letter been kept, the filter would look for a longer
    // text and could hide the rows.
    void filtersDropWhatTheRuleDoes()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        openPage(2101);
        chooseSurgical();
        auto* edit = find<QLineEdit>(field);
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        // Sends U+00E9 as the text of an event without a known key code. A line edit inserts the
        // event's text, so this is what the filter rule has to reject.
        QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key_unknown, QString(QChar(0xE9)), {});
        QCOMPARE(edit->text(), typed);
        QTRY_VERIFY(rows() > 0);
    }

    // The tooltips of a row's site, name and summary are their whole text, whatever characters it
    // holds.
    void summaryTooltipIsTheText_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::newRow("quotes and ampersand")
            << u"Received in formalin labelled \"{{BodySiteDispName}}\" & inked"_s;
        QTest::newRow("greater than") << u"Largest piece >2 cm"_s;
        QTest::newRow("less than on a later line") << u"Margins\n<1 mm"_s;
        QTest::newRow("tag-like text") << u"<div>A</div>"_s;
    }
    void summaryTooltipIsTheText()
    {
        QFETCH(QString, summary);
        // QJsonArray and QJsonObject are values, so each changed object is written back into the
        // array and the array back into the store. This must happen before openPage, which loads
        // the templates.
        QJsonArray templates = backend().store().value(u"grossing/templates"_s).toArray();
        for (qsizetype i = 0; i < templates.size(); ++i) {
            QJsonObject t = templates.at(i).toObject();
            t["PreferenceValue"] = summary;
            t["PreferenceName"] = summary;
            t["SiteName"] = summary;
            templates[i] = t;
        }
        backend().store().insert(u"grossing/templates"_s, templates);
        openPage(2101);
        chooseSurgical();
        QWidget* row = find<QWidget>(u"templatesRow0"_s);
        QVERIFY(row);
        // The same text stands in site, name and summary, so three labels must match. Without this
        // count the loop would pass even if no label showed the text.
        int shown = 0;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() != summary)
                continue;
            ++shown;
            // Text taken from a rich text document can hold U+2029 or U+2028 where the source had
            // a line feed. Both are turned back into "\n" so that "Margins\n<1 mm" compares equal.
            QCOMPARE(
                test::shownToolTip(label).replace(QChar(0x2029), u'\n').replace(QChar::LineSeparator, u'\n'),
                summary);
        }
        QCOMPARE(shown, 3);
    }

    // The second argument of reorder is a gap in the list as it stood before the move: 3 lies
    // after the last of three rows. So reorder(1, 3) drops row 1 behind row 2, and the order 0, 1,
    // 2 becomes 0, 2, 1.
    void reorderNoRestoresYesSwaps()
    {
        openPage(2101);
        chooseSurgical();
        const QStringList before = shownIds();
        screen().popupAnswers = {PopupAnswer{u"No"_s, {}}};
        // The coroutine is started without being awaited, so the test checks its effects by
        // polling.
        detach(m_page->reorder(1, 3), u"test"_s);
        QTRY_COMPARE(screen().popups.size(), 1);
        QTRY_COMPARE(shownIds(), before);
        screen().popupAnswers = {PopupAnswer{u"Yes"_s, {}}};
        detach(m_page->reorder(1, 3), u"test"_s);
        // The count covers both calls so far, so exactly one request also shows that the "No"
        // before it sent none.
        QTRY_COMPARE(backend().requestsTo(kSwap).size(), 1);
        const QJsonObject body = backend().lastRequestTo(kSwap)->json();
        QCOMPARE(body.value("draggedTempID").toString(), before[1]);
        QCOMPARE(body.value("swappedTempID").toString(), before[2]);
        QCOMPARE(body.value("organizationID").toString(), u"1001"_s);
        QTRY_COMPARE(shownIds(), (QStringList{before[0], before[2], before[1]}));
        // Rows of different sites refuse with a snack bar and no question.
        screen().popups.clear();
        detach(m_page->reorder(1, 0), u"test"_s);
        QTRY_VERIFY(screen().snackBarMessages().contains(GrossingTemplatesState::kOtherGroup));
        QVERIFY(screen().popups.isEmpty());
    }

    // Dragging a row onto another asks the re-order question; a click without a drag edits.
    void dragRowOntoAnother()
    {
        openPage(2101);
        chooseSurgical();
        const QStringList before = shownIds();
        screen().popupAnswers = {PopupAnswer{u"Yes"_s, {}}};
        // The rows are laid out in their final places before the drag.
        QTRY_VERIFY(find<QWidget>(u"templatesRow1"_s) && find<QWidget>(u"templatesRow2"_s) &&
                    find<QWidget>(u"templatesRow1"_s)->isVisible() &&
                    find<QWidget>(u"templatesRow2"_s)->mapToGlobal(QPoint()).y() >=
                        find<QWidget>(u"templatesRow1"_s)->mapToGlobal(QPoint()).y() +
                            find<QWidget>(u"templatesRow1"_s)->height());
        QVERIFY(QTest::qWaitForWindowExposed(find<QWidget>(u"templatesRow1"_s)->window()));
        QCoreApplication::processEvents();
        // The rows are looked up after the pending events have run, so the pointers are those of
        // the rows now in place.
        QWidget* from = find<QWidget>(u"templatesRow1"_s);
        QWidget* onto = find<QWidget>(u"templatesRow2"_s);
        QTest::mousePress(from, Qt::LeftButton, {}, QPoint(10, 5));
        // The pressed row receives the whole gesture, so the target point is converted into its
        // coordinates. If row 2 starts 40 pixels below row 1 at the same x, its point (10, 5)
        // becomes (10, 45) here.
        QTest::mouseMove(from, from->mapFromGlobal(onto->mapToGlobal(QPoint(10, 5))));
        QTest::mouseRelease(from, Qt::LeftButton, {}, from->mapFromGlobal(onto->mapToGlobal(QPoint(10, 5))));
        QTRY_COMPARE(screen().popups.size(), 1);
        QTRY_COMPARE(backend().requestsTo(kSwap).size(), 1);
        QCOMPARE(backend().lastRequestTo(kSwap)->json().value("draggedTempID").toString(), before[1]);
        QCOMPARE(backend().lastRequestTo(kSwap)->json().value("swappedTempID").toString(), before[2]);
        QVERIFY(!OverlayDialog::topRoute(m_window.get())); // no edit dialog after a drag
    }

    // A key while the focus rests on nothing brings the focus back to the case-type field.
    void keyWithoutFocusReturnsToCaseType()
    {
        openPage(2101);
        chooseSurgical();
        QWidget* field = find<QLineEdit>(u"templatesNameFilter"_s);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->hide(); // the focused control goes away
        // Hiding a focused widget can pass the focus on to another one, so whatever holds it now
        // is cleared to reach the state with no focus at all.
        if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        // Shift enters no text, so the key does nothing but trigger the return of the focus.
        QTest::keyClick(m_window.get(), Qt::Key_Shift);
        auto* caseType = m_page->findChild<CustomDropdown*>();
        // The focus rests on a widget inside the dropdown, not on the dropdown itself, hence the
        // ancestor check.
        QTRY_VERIFY(caseType->isAncestorOf(QApplication::focusWidget()));
    }

    // Starts with no case type chosen on the page, so the dialog has to supply it. The sequence
    // covers a saved template, a refused duplicate and a discard, and ends with 3 + 1 = 4
    // templates on the page.
    void addWithSaveAndAddMoreThenSave()
    {
        openPage(2101);
        QTest::mouseClick(find<QPushButton>(u"templatesAddButton"_s), Qt::LeftButton);
        QTRY_VERIFY(OverlayDialog::topRoute(m_window.get()));
        auto* dialog = qobject_cast<AddOrEditTemplate*>(OverlayDialog::topRoute(m_window.get()));
        QVERIFY(dialog);
        auto* save = dialog->findChild<QPushButton*>(u"addOrEditTemplateSave"_s);
        auto* more = dialog->findChild<QPushButton*>(u"addOrEditTemplateSaveMore"_s);
        // With nothing entered there is nothing to save, and the site field stays disabled until a
        // case type is known.
        QVERIFY(save->isHidden() && more->isHidden());
        QVERIFY(!dialog->findChild<QLineEdit*>(u"addOrEditTemplateSite"_s)->isEnabled());

        // Case type through its dropdown (every suggestion shows on focus).
        auto* caseField = dialog->findChild<QLineEdit*>(u"addOrEditTemplateCaseType"_s);
        caseField->setFocus();
        QTest::keyClicks(caseField, u"surg"_s);
        SuggestionsList* list = nullptr;
        QTRY_VERIFY((list = dialog->findChild<CustomDropdown*>()->suggestionsBox().list()) &&
                    list->view() == SuggestionsList::View::rows);
        emit list->rows().first()->chosen();
        QTRY_VERIFY(dialog->findChild<QLineEdit*>(u"addOrEditTemplateSite"_s)->isEnabled());
        QTRY_COMPARE(dialog->viewState().sites.size(), 3);

        // Blanks are emptied as typed; both buttons show once name and summary hold text.
        auto* name = dialog->findChild<QLineEdit*>(u"addOrEditTemplateName"_s);
        QTest::keyClicks(name, u"   "_s);
        QCOMPARE(name->text(), QString());
        QTest::keyClicks(name, u"Skin punch"_s);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"addOrEditTemplateSummary"_s),
                         u"Tan {{Color}}"_s);
        QVERIFY(save->isVisible() && more->isVisible());

        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_COMPARE(backend().requestsTo(u"/api/v2/updategrossingtemplates"_s).size(), 1);
        const QJsonObject body = backend().lastRequestTo(u"/api/v2/updategrossingtemplates"_s)->json();
        // No site was picked, and the request then carries site id 0.
        QCOMPARE(body.value("siteId").toInteger(), 0);
        QCOMPARE(body.value("templateName").toString(), u"Skin punch"_s);
        QCOMPARE(body.value("modeOfOperation").toString(), u"new"_s);
        QTRY_COMPARE(dialog->findChild<QLabel*>(u"addOrEditTemplateMessage"_s)->text(),
                     GrossingTemplateBloc::kAdded);
        // After "save more" the dialog stays open with an empty name, ready for the next template.
        QTRY_VERIFY(name->text().isEmpty());
        QVERIFY(OverlayDialog::topRoute(m_window.get()) == dialog);
        // The page follows the dialog's case type.
        QTRY_COMPARE(find<QLineEdit>(u"templatesCaseTypeField"_s)->text(), u"Surgical Pathology"_s);

        // The same name again: told inside the dialog, which keeps its input.
        QTest::keyClicks(name, u"skin PUNCH"_s);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"addOrEditTemplateSummary"_s), u"x"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(dialog->findChild<QLabel*>(u"addOrEditTemplateMessage"_s)->text(),
                     GrossingTemplateBloc::kNameExists);
        QCOMPARE(name->text(), u"skin PUNCH"_s);

        // Esc discards with the snack bar.
        QTRY_VERIFY(!screen().isLoaderVisible());
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape);
        QTRY_VERIFY(!OverlayDialog::topRoute(m_window.get()));
        QVERIFY(screen().snackBarMessages().contains(AddOrEditTemplateState::kDiscarded));
        QTRY_VERIFY(m_page->viewState().displayed.size() == 4);
    }

    // The data rows and the check are shared helpers. Taking the limit from kSummaryMax keeps the
    // test in step with the dialog if the limit changes.
    void summaryKeepsItsLimit_data() { limitedTextRows(AddOrEditTemplateState::kSummaryMax); }
    void summaryKeepsItsLimit()
    {
        openPage(2101);
        QTest::mouseClick(find<QPushButton>(u"templatesAddButton"_s), Qt::LeftButton);
        QTRY_VERIFY(OverlayDialog::topRoute(m_window.get()));
        checkLimitedText(OverlayDialog::topRoute(m_window.get())
                             ->findChild<QPlainTextEdit*>(u"addOrEditTemplateSummary"_s));
    }

    // An add refused in another case type still moves the page there: its rows are that case
    // type's, so a row edited afterwards goes out with its own case type.
    void refusedAddInAnotherCaseTypeShowsItsTemplates()
    {
        QJsonArray stored = backend().store().value(u"grossing/templates"_s).toArray();
        stored.append(QJsonObject{{"organizationId", "1001"},
                                  {"caseType", "Prostate Biopsy"},
                                  {"tempID", "61"},
                                  {"PreferenceName", "Cores"},
                                  {"PreferenceValue", "Six cores."},
                                  {"isDefault", false},
                                  {"IsActive", true},
                                  {"SiteName", "All"},
                                  {"SiteID", "0"}});
        backend().store().insert(u"grossing/templates"_s, stored);
        openPage(2101);
        chooseSurgical();

        QTest::mouseClick(find<QPushButton>(u"templatesAddButton"_s), Qt::LeftButton);
        QTRY_VERIFY(OverlayDialog::topRoute(m_window.get()));
        auto* dialog = qobject_cast<AddOrEditTemplate*>(OverlayDialog::topRoute(m_window.get()));
        QVERIFY(dialog);
        auto* caseField = dialog->findChild<QLineEdit*>(u"addOrEditTemplateCaseType"_s);
        caseField->setFocus();
        QTest::keyClicks(caseField, u"prost"_s);
        SuggestionsList* list = nullptr;
        // Also waits for the list to narrow to one suggestion; before that, the first row could be
        // a different case type.
        QTRY_VERIFY((list = dialog->findChild<CustomDropdown*>()->suggestionsBox().list()) &&
                    list->view() == SuggestionsList::View::rows && list->rows().size() == 1);
        emit list->rows().first()->chosen();
        QTRY_COMPARE(dialog->viewState().caseType->caseType, u"Prostate Biopsy"_s);
        QTRY_VERIFY(!screen().isLoaderVisible());
        auto* name = dialog->findChild<QLineEdit*>(u"addOrEditTemplateName"_s);
        QTest::keyClicks(name, u"cores"_s);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"addOrEditTemplateSummary"_s), u"Two cores."_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"addOrEditTemplateSave"_s), Qt::LeftButton);
        QTRY_COMPARE(dialog->findChild<QLabel*>(u"addOrEditTemplateMessage"_s)->text(),
                     GrossingTemplateBloc::kNameExists);
        // Compared without polling: by the time the dialog reports the refusal, the page must
        // already show the other case type.
        QCOMPARE(find<QLineEdit>(u"templatesCaseTypeField"_s)->text(), u"Prostate Biopsy"_s);
        QTRY_COMPARE(shownIds(), QStringList{u"61"_s});

        QTRY_VERIFY(!screen().isLoaderVisible());
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape);
        QTRY_VERIFY(!OverlayDialog::topRoute(m_window.get()));
        QTest::mouseClick(find<QWidget>(u"templatesRow0"_s), Qt::LeftButton);
        QTRY_VERIFY(OverlayDialog::topRoute(m_window.get()));
        // The first dialog has closed, so the pointer is taken anew from the dialog that the row
        // click opened.
        dialog = qobject_cast<AddOrEditTemplate*>(OverlayDialog::topRoute(m_window.get()));
        QVERIFY(dialog);
        // Typing appends to the existing name and gives "Cores 2", a change that no longer
        // collides and can be saved.
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"addOrEditTemplateName"_s), u" 2"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"addOrEditTemplateSave"_s), Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topRoute(m_window.get()));
        const QJsonObject body = backend().lastRequestTo(u"/api/v2/updategrossingtemplates"_s)->json();
        QCOMPARE(body.value("orgGrossTempID").toString(), u"61"_s);
        QCOMPARE(body.value("caseType").toString(), u"Prostate Biopsy"_s);
        QTRY_VERIFY(screen().snackBarMessages().contains(GrossingTemplateBloc::kUpdated));
    }

    // The save button stays hidden while the fields equal the stored template. Adding "er" to
    // "Short" makes it appear, and the renamed template must keep its last place in the list.
    void editSavesOnlyAChange()
    {
        openPage(2101);
        chooseSurgical();
        QTest::mouseClick(find<QWidget>(u"templatesRow2"_s), Qt::LeftButton);
        QTRY_VERIFY(OverlayDialog::topRoute(m_window.get()));
        auto* dialog = qobject_cast<AddOrEditTemplate*>(OverlayDialog::topRoute(m_window.get()));
        QVERIFY(dialog);
        auto* save = dialog->findChild<QPushButton*>(u"addOrEditTemplateSave"_s);
        // The button for adding further templates is not created at all when editing, so a null
        // result is expected.
        QVERIFY(!dialog->findChild<QPushButton*>(u"addOrEditTemplateSaveMore"_s));
        auto* name = dialog->findChild<QLineEdit*>(u"addOrEditTemplateName"_s);
        QCOMPARE(name->text(), u"Short"_s);
        QVERIFY(save->isHidden());
        QTest::keyClicks(name, u"er"_s);
        QVERIFY(save->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topRoute(m_window.get()));
        const QJsonObject body = backend().lastRequestTo(u"/api/v2/updategrossingtemplates"_s)->json();
        QCOMPARE(body.value("orgGrossTempID").toString(), u"33"_s);
        QCOMPARE(body.value("modeOfOperation").toString(), u"update"_s);
        QTRY_VERIFY(screen().snackBarMessages().contains(GrossingTemplateBloc::kUpdated));
        QTRY_COMPARE(m_page->viewState().displayed.last().preferenceName, u"Shorter"_s);
    }

    // Without the site list, a renamed template keeps the site its field shows.
    void editWithoutSitesKeepsTheSite()
    {
        // Set before the page opens, so that the site list fails from its first request.
        backend().setFault(kSites, fake::Fault{.status = 500});
        openPage(2101);
        chooseSurgical();
        QTRY_VERIFY(screen().snackBarMessages().contains(GrossingTemplateBloc::kNoSites));
        QTest::mouseClick(find<QWidget>(u"templatesRow0"_s), Qt::LeftButton);
        QTRY_VERIFY(OverlayDialog::topRoute(m_window.get()));
        auto* dialog = qobject_cast<AddOrEditTemplate*>(OverlayDialog::topRoute(m_window.get()));
        QVERIFY(dialog);
        // With no site list to look in, the text has to come from the template itself, and the
        // save must send the matching id 141 rather than fall back to 0.
        QCOMPARE(dialog->findChild<QLineEdit*>(u"addOrEditTemplateSite"_s)->text(), u"Colon, right"_s);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"addOrEditTemplateName"_s), u" right"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"addOrEditTemplateSave"_s), Qt::LeftButton);
        QTRY_VERIFY(!OverlayDialog::topRoute(m_window.get()));
        const QJsonObject body = backend().lastRequestTo(u"/api/v2/updategrossingtemplates"_s)->json();
        QCOMPARE(body.value("orgGrossTempID").toString(), u"31"_s);
        QCOMPARE(body.value("siteId").toInteger(), 141);
    }

    // Account 2102 gets its case type without any typing. The site list must be requested exactly
    // once, and the message changes from asking for a case type to reporting no records.
    void oneCaseTypeIsChosenForTheUser()
    {
        openPage(2102);
        QTRY_COMPARE(find<QLineEdit>(u"templatesCaseTypeField"_s)->text(), u"Dermatopathology"_s);
        QTRY_COMPARE(backend().requestsTo(kSites).size(), 1);
        QTRY_COMPARE(message(), GrossingTemplatesState::kNoRecords);
    }

    // Destroys the page while its bloc lives on, so a delayed site reply meets a bloc without a
    // page. Nothing is compared at the end; the check is that the remaining requests finish
    // without a crash.
    void closedWhileLoading()
    {
        backend().setFault(kSites, fake::Fault{.delayMs = 300});
        openPage(2102);
        m_window.reset();
        QVERIFY(waitUntilNoRequests());
    }
};

// Supplies a main() that creates the QApplication the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGrossingTemplatesPage)
#include "tst_grossing_templates_page.moc"
