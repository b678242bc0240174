// The cassette comment dialog over a fake grossing form, and the override and re-embedding reason
// dialogs against the fake back end, driven offscreen through their real widgets.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Async.h"
#include "utils/BarcodeBuffer.h"
#include "utils/Clock.h"
#include "utils/Connectivity.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaForm.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/widgets/CaseCommentDialogue.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"
#include "view/widgets/RedoEmbeddingCmtsPopup.h"
#include "view/widgets/bloc/ReasonTemplates.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace test;
using OptText = std::optional<QString>;
// QTest keeps the cells of a data table by meta type, and both OptText and ModuleName serve as
// columns in the data-driven tests below.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(ModuleName)

namespace {

// Used to prove that nothing was posted: the tests look for an empty request list at this path. A
// test that expects an audit reads the record from the back end's store instead.
const QString kAuditPath = QStringLiteral("/api/v1/microtomy/recordaudit");
// Grossing follows receiving, embedding follows grossing; microtomy has no previous state.
const QString kModules = QStringLiteral(
    R"({"modules":{"row":{"key":"modules","children":[{"key":"grossing","previousState":"receiving"},)"
    R"({"key":"embedding","previousState":"grossing"},{"key":"microtomy"}]}}})");

// Answers yes at once to both questions, so no test depends on the network of the machine it runs
// on. init() installs it and cleanup() takes it out again.
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Sets just the fields these tests look at; the rest of the model keeps its default values.
OrganizationCommentsModel tmpl(qint64 id, const QString& name, const QString& description,
                               bool isDefault = false)
{
    OrganizationCommentsModel t;
    t.id = id;
    t.templateName = name;
    t.description = description;
    t.isDefault = isDefault;
    return t;
}

// The grossing form as the cassette dialog sees it: one detail per cassette, written in place.
class FakeGrossingForm : public GrossingAreaForm {
public:
    // Cleared by a single test, to see what the dialog does over a form that has no data yet.
    bool loaded = true;
    // The position in this list is the cassette index the dialog is opened with.
    QList<MaterialDetailModel> details;
    // No value and an empty list are different answers here. init() puts three templates in before
    // each test.
    std::optional<QList<OrganizationCommentsModel>> templates;
    // Fills {{PiecesInJar}}: with a cassette of 2 pieces the default template reads "2 of 5 pieces
    // submitted".
    QString pieces = "5";

    std::optional<QString> fragmentCount() const override { return std::nullopt; }
    void grossAreaDataCores(const QString&) override {}
    bool isLoaded() const override { return loaded; }
    // Hands out a copy, so a caller cannot change the form through it; a change has to go through
    // replaceCassettePieces(). With two details, indexes 0 and 1 give a value, while -1 and 2 give
    // nullopt.
    std::optional<MaterialDetailModel> cassetteDetail(int index) const override
    {
        if (index < 0 || index >= details.size())
            return std::nullopt;
        return details.at(index);
    }
    std::optional<QList<OrganizationCommentsModel>> caseCommentsTemplates() const override
    {
        return templates;
    }
    QString jarPieces() const override { return pieces; }
    // Changes the pieces of one cassette in place and returns what was there before: for a
    // cassette of "2", writing "4" stores "4" and returns "2". An index outside the list changes
    // nothing and gives nullopt, which keeps it apart from an old value that was empty.
    std::optional<QString> replaceCassettePieces(int index, const QString& value) override
    {
        if (index < 0 || index >= details.size())
            return std::nullopt;
        // Has to be read before the next line overwrites the entry.
        const QString old = details.at(index).pieces;
        details[index] = details.at(index).copyWith({.pieces = value});
        return old;
    }
};

// The tests tell which dialog is in front by casting this or comparing it with a known dialog.
QWidget* topRoute()
{
    return OverlayDialog::topRoute();
}

// Keys go to whichever widget has the focus, with no fallback, so a test must first wait for or
// set the focus.
void type(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// Unlike type(), falls back to the front dialog when nothing has the focus, so that Escape still
// has a receiver.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : topRoute(), key, modifiers);
}

// QVERIFY leaves only this helper when the widget is null. The failure is recorded, but the
// calling test runs on to its next check.
void click(QWidget* widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Each test gets a fresh application from init(), opens a dialog through openCassette(),
// openOverride() or a coroutine of its own, and works it with real key and mouse events. What a
// dialog returns lands in a shared holder that is empty until it closes, so waiting for a value
// means waiting for the close. The tests then compare that result with the fake form, the popup
// flag, the snack bar and the audits in the fake back end.
class TestCommentDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // This and the next two members are handed out by address. Members are destroyed in reverse
    // order, so m_app would outlive them if it were left to the destructor; cleanup() therefore
    // drops the application while they still exist.
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    FakeGrossingForm m_form;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    LoginBloc& loginBloc() { return m_app->composition().get<LoginBloc>(); }
    QWidget* window() { return &m_app->window(); }

    // Gives an empty string when no bar is showing, so comparing with QString() checks that the
    // user was told nothing.
    QString snackBar() const
    {
        QWidget* bar = m_app->screen().currentSnackBar();
        return bar ? bar->findChild<QLabel*>("snackBarMessage")->text() : QString();
    }

    // The window with the dialogs over it, as the user sees it, saved as a test artefact.
    void saveScreenshot(const QString& name)
    {
        // Without this variable, or when the folder cannot be made, the test simply goes on
        // without a picture.
        const QString folder = qEnvironmentVariable("QUORVEX_TEST_ARTIFACTS");
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        // Lets pending layout and paint events run first, or the picture could show an earlier
        // state.
        QCoreApplication::processEvents();
        // The routes are children of the window: its grab holds them in their stacking order.
        const QPixmap shot = window()->grab();
        shot.save(QDir(folder).filePath(name + ".png"));
        // With a real X display, a second picture takes in the whole screen, including anything
        // outside the window.
        if (QGuiApplication::platformName() == "xcb")
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + "-screen.png"));
    }

    // Looks up a descendant by object name and type, a push button unless told otherwise. A null
    // root gives null, so a QPointer whose dialog is gone can be passed straight in.
    template <class T = QPushButton> static T* in(QWidget* root, const QString& name)
    {
        return root ? root->findChild<T*>(name) : nullptr;
    }

    // ---- cassette dialog ---------------------------------------------------------------------

    struct Opened {
        // The dialog may be deleted after it closes, and the pointer then turns null by itself.
        // The result is shared with the signal handler, so it can still be read afterwards.
        QPointer<CaseCommentDialogue> dialog;
        std::shared_ptr<std::optional<CassetteCommentEditor::Result>> result;
    };
    // Opens the dialog on cassette 1 of two; cassette 0 is a blank entry, so reading or writing
    // the wrong index would show. The ids are the saved template ids separated by commas, such as
    // "12,11".
    Opened openCassette(const QString& comments, const QString& ids, const QString& pieces)
    {
        MaterialDetailModel detail;
        detail.comments = comments;
        detail.cassetteCommentId = ids;
        detail.pieces = pieces;
        m_form.details = {MaterialDetailModel(), detail};
        Opened opened;
        opened.result = std::make_shared<std::optional<CassetteCommentEditor::Result>>();
        auto* dialog = new CaseCommentDialogue(window(), comments, "A2", 1, &m_form);
        opened.dialog = dialog;
        // The value is taken while the dialog is finishing and surely still exists. Naming the
        // dialog as context also ends the connection together with it.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, out = opened.result] {
            *out = CaseCommentDialogue::resultOf(dialog->value());
        });
        dialog->showRoute();
        // The QTRY macros contain a bare return, which does not compile in a function that returns
        // a value, hence the lambda called on the spot. The wait matters because type() writes to
        // whatever has the focus.
        [&] { QTRY_COMPARE(QApplication::focusWidget(), in<QWidget>(dialog, "caseCommentField")); }();
        return opened;
    }
    static QString comment(const Opened& o)
    {
        return in<QPlainTextEdit>(o.dialog, "caseCommentField")->toPlainText();
    }
    // Chips are numbered by their place in the template list, not by template id: chip 0 is
    // template 11 and chip 2 is template 13.
    static bool chipSelected(const Opened& o, int i)
    {
        return in(o.dialog, QString("templateChip_%1").arg(i))->property("selected").toBool();
    }
    // One button under two labels: "Done" for a cassette without a saved comment, "Update" for one
    // that has a comment.
    static QPushButton* button(const Opened& o) { return in(o.dialog, "caseCommentButton"); }

    // ---- reason dialogs ----------------------------------------------------------------------

    struct Override {
        // Both pointers turn null when their dialog is deleted, which is how the tests see that
        // the question has gone. In the result, the flag tells whether a reason was given and the
        // string is the reason.
        QPointer<OverridePreviousStateValidationCmtPopup> dialog;
        QPointer<CommonPopup> question;
        std::shared_ptr<std::optional<std::pair<bool, QString>>> result;
    };
    // As a station opens it: the question first, its "Yes (Override)" opens the dialog over it with
    // the question's handle, and the station closes the question once the reason is given.
    Override openOverride(OverrideReasonArgs args)
    {
        Override o;
        o.result = std::make_shared<std::optional<std::pair<bool, QString>>>();
        QWidget* host = window();
        Utils::showPreviousStateValidation(
            [host, args, out = o.result](std::shared_ptr<PopupHandle> question) {
                // The coroutine takes everything as parameters and captures nothing. The closure
                // is a temporary that dies at the end of this statement, while parameters are
                // copied into the coroutine frame and last across the co_await.
                detach(
                    [](QWidget* host, OverrideReasonArgs args, std::shared_ptr<PopupHandle> question,
                       std::shared_ptr<std::optional<std::pair<bool, QString>>> out) -> QCoro::Task<> {
                        *out = co_await OverridePreviousStateValidationCmtPopup::open(host, args, question);
                        // Only a given reason closes the question here. After Escape the flag is
                        // false, and whether the question goes too is decided by the closeOnlySelf
                        // argument.
                        if ((*out)->first)
                            question->close();
                    }(host, args, question, out),
                    "override");
            });
        [&] { QTRY_VERIFY(qobject_cast<CommonPopup*>(topRoute())); }();
        o.question = qobject_cast<CommonPopup*>(topRoute());
        click(o.question->actionButtons().at(0));
        [&] { QTRY_VERIFY(qobject_cast<OverridePreviousStateValidationCmtPopup*>(topRoute())); }();
        o.dialog = qobject_cast<OverridePreviousStateValidationCmtPopup*>(topRoute());
        // The chips appear some time after the dialog does. Waiting for the third means chips 0 to
        // 2 can be clicked straight away.
        [&] { QTRY_VERIFY(in(o.dialog, "templateChip_2")); }();
        return o;
    }
    // The same case seen from different stations. Grossing handles a jar, whose name comes in two
    // parts, "S26-101" and "A"; the other stations get the whole cassette name, "S26-101 A1", and
    // an empty second part. The numbers and the status come back in the audit as caseId 88120,
    // materialId 7000 and caseStatus "Grossed".
    static OverrideReasonArgs args(ModuleName station, bool recordAudit, bool closeOnlySelf = false)
    {
        const bool grossing = station == ModuleName::grossing;
        return {"101",
                88120,
                "Grossed",
                7000,
                grossing ? "S26-101" : "S26-101 A1",
                grossing ? "A" : "",
                station,
                recordAudit,
                closeOnlySelf};
    }
    static QPlainTextEdit* reasonField(QWidget* dialog) { return in<QPlainTextEdit>(dialog, "reasonField"); }
    // Leaves "  Supervisor\nsaid so " in the field. The blanks at both ends are deliberate: the
    // tests expect them back, which shows that the reason is not trimmed.
    void typeReason(QWidget* dialog)
    {
        reasonField(dialog)->setFocus();
        type("  Supervisor");
        press(Qt::Key_Return); // a new line, not a submit
        type("said so ");
    }

private slots:
    // The order counts: connectivity is replaced before the application is built, and the settings
    // are stored before the login bloc is told to load them. Only when it reports the loaded state
    // can a test rely on the previous states given in kModules.
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .workstation = "WS-7",
            .user = UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}}),
            .storage = &m_storage});
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        result(SessionManager::instance().setDeviceSettingConfig("{\"grossing\":[]}"));
        result(SessionManager::instance().setModuleSettingsConfig(kModules));
        loginBloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(std::holds_alternative<LoginLoadedState>(loginBloc().state()));

        // The form is a member shared by all the tests, so changed details or a cleared loaded
        // flag would otherwise carry over.
        m_form = FakeGrossingForm();
        m_form.templates = QList<OrganizationCommentsModel>{
            tmpl(11, "Pieces", "{{PiecesInCassette}} of {{PiecesInJar}} pieces submitted", true),
            tmpl(12, "Inked", "Inked blue"), tmpl(13, "Tip", "Tip ?? mm")};
    }
    void cleanup()
    {
        // A test that fails half way leaves its dialogs open. They are closed, and the events this
        // causes are handled, while the application they belong to still exists.
        for (OverlayDialog* d : window()->findChildren<OverlayDialog*>())
            d->closeRoute();
        QCoreApplication::processEvents();
        m_app.reset();
        // These settings are global to the process, so they are reset after the application is
        // gone and before another test installs its own.
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // ---- cassette comment dialog -------------------------------------------------------------

    void cassetteWithoutCommentOpensOnTheDefault()
    {
        const Opened o = openCassette("", "", "2");
        QCOMPARE(in<QLabel>(o.dialog, "caseCommentTitle")->text(), QString("Cassette Details for A2"));
        QCOMPARE(comment(o), QString("2 of 5 pieces submitted"));
        QVERIFY(chipSelected(o, 0));
        QVERIFY(!chipSelected(o, 1));
        QCOMPARE(in<QLineEdit>(o.dialog, "caseCommentPieces")->placeholderText(), QString("2"));
        QVERIFY(button(o)->isVisible());
        QCOMPARE(button(o)->text(), QString("Done"));
        QVERIFY(Utils::isPopupOpen());
        saveScreenshot("cassette-comment-dialog");
        click(button(o));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, (CassetteCommentEditor::Result{"2 of 5 pieces submitted", "11", "2"}));
        QVERIFY(!Utils::isPopupOpen());
    }

    // The saved ids, "12,11", are in another order than the chips, and both chips must still be
    // found. The button stays hidden as long as the trimmed text equals the saved one.
    void savedTemplatesOpenSelectedAndUpdateWaitsForAChange()
    {
        const Opened o = openCassette("Inked blue 2 of 5 pieces submitted", "12,11", "2");
        QVERIFY(chipSelected(o, 0));
        QVERIFY(chipSelected(o, 1));
        QCOMPARE(button(o)->text(), QString("Update"));
        QVERIFY(!button(o)->isVisible());
        type(" ");
        QVERIFY(!button(o)->isVisible()); // the same text once trimmed
        type("x");
        QVERIFY(button(o)->isVisible());
    }

    // Follows a new piece count from the number pad into the comment and, only on Update, into the
    // form.
    void changingOnlyThePiecesRewritesTheComment()
    {
        const Opened o = openCassette("2 of 5 pieces submitted", "11", "2");
        QVERIFY(!button(o)->isVisible());
        click(in<QLineEdit>(o.dialog, "caseCommentPieces"));
        QTRY_VERIFY(in<QLineEdit>(topRoute(), "numPadField"));
        // The pad opens with the old count. Typing 4 must give 4 and not 24, as the rewritten
        // comment shows further down.
        QCOMPARE(in<QLineEdit>(topRoute(), "numPadField")->text(), QString("2"));
        QTRY_COMPARE(QApplication::focusWidget(), in<QWidget>(topRoute(), "numPadField"));
        QVERIFY(Utils::isPopupOpen());
        ManualClock clock; // a person's Enter comes later after the digit than a scanner's
        Utils::setClock(&clock);
        // The clock is a local variable and a failing check returns early, so a guard has to
        // remove it from Utils on every way out.
        const auto restore = qScopeGuard([] { Utils::setClock(nullptr); });
        type("4");
        clock.advance(BarcodeBuffer::kGapMs + 100);
        press(Qt::Key_Return);
        QTRY_COMPARE(topRoute(), o.dialog.data());
        QVERIFY(Utils::isPopupOpen()); // the cassette dialog is still open under the pad
        // The text is rebuilt with a leading blank, which stays visible in the field; the result
        // below has it trimmed off.
        QCOMPARE(comment(o), QString(" 4 of 5 pieces submitted"));
        QVERIFY(button(o)->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), button(o));
        QCOMPARE(m_form.details.at(1).pieces, QString("2")); // nothing written before the press
        click(button(o));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, (CassetteCommentEditor::Result{"4 of 5 pieces submitted", "11", "2"}));
        QCOMPARE(m_form.details.at(1).pieces, QString("4"));
        QCOMPARE(m_form.details.at(1).comments, QString("2 of 5 pieces submitted")); // the caller's to store
    }

    // The second chip adds its text after the default's. Replacing everything with "x" leaves
    // nothing of either template, so both chips go off and the ids become "0", the value for a
    // comment without templates.
    void selectingAllAndTypingDeselectsEveryChip()
    {
        const Opened o = openCassette("", "", "2");
        click(in(o.dialog, "templateChip_1"));
        QCOMPARE(comment(o), QString(" 2 of 5 pieces submitted Inked blue"));
        in<QWidget>(o.dialog, "caseCommentField")->setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        type("x");
        QCOMPARE(comment(o), QString("x"));
        QVERIFY(!chipSelected(o, 0));
        QVERIFY(!chipSelected(o, 1));
        click(button(o));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, (CassetteCommentEditor::Result{"x", "0", "2"}));
    }

    void missingValueQuestionNoKeepsEverything()
    {
        const Opened o = openCassette("", "", "2");
        click(in(o.dialog, "templateChip_2"));
        const QString withMark = comment(o);
        QVERIFY(withMark.contains("??"));
        click(button(o));
        QTRY_VERIFY(qobject_cast<CommonPopup*>(topRoute()));
        auto* question = qobject_cast<CommonPopup*>(topRoute());
        QCOMPARE(in<QLabel>(question, "popupMessage")->text(),
                 QString("Missing value for ?? placeholders. Do you wish to proceed?"));
        QCOMPARE(question->actionButtons().at(0)->text(), QString("Yes"));
        QCOMPARE(question->actionButtons().at(1)->text(), QString("No"));
        saveScreenshot("cassette-comment-missing-value");
        click(question->actionButtons().at(1));
        QTRY_COMPARE(topRoute(), o.dialog.data());
        QVERIFY(Utils::isPopupOpen()); // the dialog beneath still blocks scans
        QCOMPARE(comment(o), withMark);
        QVERIFY(chipSelected(o, 2));
        QCOMPARE(m_form.details.at(1).pieces, QString("2"));
        QVERIFY(!o.result->has_value());

        // The question can leave the front before the dialog has taken its answer, so the test
        // waits for the dialog itself before pressing the button again.
        QTRY_VERIFY(!o.dialog->isAsking());
        click(button(o));
        QTRY_VERIFY(qobject_cast<CommonPopup*>(topRoute()));
        click(qobject_cast<CommonPopup*>(topRoute())->actionButtons().at(0));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE((*o.result)->comment, withMark.trimmed());
        // The default template, 11, was selected on opening, and the clicked chip adds 13.
        QCOMPARE((*o.result)->templateIds, QString("11,13"));
        QVERIFY(!Utils::isPopupOpen());
    }

    // Escape must not close the dialog while Enter is down. The key is pressed and released in two
    // steps so that Escape can fall in between; the same Escape after the release closes it with
    // the saved comment.
    void escapeWithEnterHeldDoesNothing()
    {
        const Opened o = openCassette("old note", "0", "3");
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        press(Qt::Key_Escape);
        QVERIFY(o.dialog && o.dialog->isVisible());
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        press(Qt::Key_Escape);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, (CassetteCommentEditor::Result{"old note", "0", "3"}));
        QCOMPARE(snackBar(), QString()); // the new line alone is no edit once trimmed
        QVERIFY(!Utils::isPopupOpen());
    }

    // A dialog built ahead hears its window's keys before it opens: the scan's Enter, pressed on
    // the screen below and released where the dialog does not hear it, must not hold its Escape.
    void dialogBuiltAheadIgnoresKeysBeforeItOpens()
    {
        m_form.details = {MaterialDetailModel()};
        CaseCommentDialogue* prepared = CaseCommentDialogue::prepare(window(), &m_form);
        // The key is never released. If the dialog had counted it as held, the Escape below would
        // be ignored and the wait for a result would run out.
        QTest::keyPress(window(), Qt::Key_Return);
        auto result = std::make_shared<std::optional<CassetteCommentEditor::Result>>();
        detach(
            [](CaseCommentDialogue* dialog,
               std::shared_ptr<std::optional<CassetteCommentEditor::Result>> out) -> QCoro::Task<> {
                *out = co_await CaseCommentDialogue::open(dialog, "kept", "A1", 0);
            }(prepared, result),
            "open: ");
        QTRY_COMPARE(QApplication::focusWidget(), in<QWidget>(prepared, "caseCommentField"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(result->has_value());
        QCOMPARE((*result)->comment, QString("kept"));
    }

    // Both kinds of edit, typing and a chip, are dropped: the result repeats the values the dialog
    // was opened with, and the user is told so.
    void closingAfterAnEditSaysChangesDiscarded()
    {
        const Opened o = openCassette("old note", "0", "3");
        type(" more");
        click(in(o.dialog, "templateChip_1"));
        click(in(o.dialog, "caseCommentClose"));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, (CassetteCommentEditor::Result{"old note", "0", "3"}));
        QCOMPARE(snackBar(), QString("Changes Discarded"));
        QCOMPARE(m_form.details.at(1).pieces, QString("3"));
        QVERIFY(!Utils::isPopupOpen());
    }

    // Built by hand because openCassette() waits for the comment field to take the focus, and here
    // the panel stays hidden. Escape still has to end the dialog, or its caller would wait
    // forever.
    void formNotLoadedShowsNothing()
    {
        m_form.loaded = false;
        MaterialDetailModel detail;
        detail.pieces = "3";
        m_form.details = {detail};
        auto* dialog = new CaseCommentDialogue(window(), "kept", "A1", 0, &m_form);
        auto result = std::make_shared<std::optional<CassetteCommentEditor::Result>>();
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, result] { *result = CaseCommentDialogue::resultOf(dialog->value()); });
        dialog->showRoute();
        QVERIFY(!dialog->panel()->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(result->has_value());
        // The comment comes from the constructor argument, the pieces from the cassette's detail,
        // and the ids are empty because that detail has none.
        QCOMPARE(**result, (CassetteCommentEditor::Result{"kept", "", "3"}));
    }

    // ---- override reason dialog --------------------------------------------------------------

    void overrideDoneRecordsTheAudit_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<bool>("recordAudit");
        QTest::addColumn<OptText>("workStation");
        QTest::addColumn<QString>("performed"); // "" when nothing is posted
        QTest::addColumn<QString>("materialType");
        QTest::addColumn<QString>("previousState");

        QTest::newRow("grossing") << ModuleName::grossing << true << OptText("WS-7")
                                  << "Skipped Previous State Validation at Grossing (Jar S26-101 A)"
                                  << "Jar"
                                  << "receiving";
        QTest::newRow("embedding") << ModuleName::embedding << true << OptText("WS-7")
                                   << "Skipped Previous State Validation at Embedding (Cassette S26-101 A1)"
                                   << "Cassette"
                                   << "grossing";
        // kModules gives microtomy no previous state, so an empty one is expected, and the missing
        // workstation id makes the test clear the preferences. The expected text has a blank
        // before the closing bracket, "A1 )", which the embedding row does not.
        QTest::newRow("microtomy, no workstation id, no previous state")
            << ModuleName::microtomy << true << OptText()
            << "Skipped Previous State Validation at Microtomy (Cassette S26-101 A1 )"
            << "Cassette"
            << "";
        // This row and the next post nothing for different reasons: here the caller did not ask
        // for a record, there the station is not one that records although it was asked to.
        QTest::newRow("not asked to record") << ModuleName::embedding << false << OptText("WS-7") << ""
                                             << ""
                                             << "";
        QTest::newRow("another station") << ModuleName::caseassembly << true << OptText("WS-7") << ""
                                         << ""
                                         << "";
    }
    void overrideDoneRecordsTheAudit()
    {
        QFETCH(ModuleName, station);
        QFETCH(bool, recordAudit);
        QFETCH(OptText, workStation);
        QFETCH(QString, performed);
        // Set before the dialog opens, because the id ends up in the audit text.
        if (workStation)
            SharedPref::instance().setWorkStationId(*workStation);
        else
            test::clearPreferences();
        Override o = openOverride(args(station, recordAudit));
        QCOMPARE(in<QLabel>(o.dialog, "reasonTitle")->text(), QString("Skip Previous State Validation"));
        QVERIFY(!in(o.dialog, "reasonDone")->isVisible());
        typeReason(o.dialog);
        if (station == ModuleName::grossing)
            saveScreenshot("override-reason-dialog");
        click(in(o.dialog, "reasonDone"));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, std::make_pair(true, QString("  Supervisor\nsaid so ")));
        QTRY_VERIFY(!o.question); // the station closes the question once it has the reason
        QVERIFY(!Utils::isPopupOpen());

        if (performed.isEmpty()) {
            // An empty request list proves nothing while work is still under way, so the test
            // waits for the application to settle first.
            QVERIFY(m_app->waitUntilIdle());
            QVERIFY(backend().requestsTo(kAuditPath).isEmpty());
            return;
        }
        // The dialog may return before the audit has reached the back end, so this waits for the
        // record. A size of exactly 1 also rules out a second post.
        QTRY_COMPARE(backend().store().value("signin.audits").toArray().size(), 1);
        const QJsonObject audit = backend().store().value("signin.audits").toArray().at(0).toObject();
        QCOMPARE(audit.value("actionPerformed").toString(), performed);
        // The reason keeps its trailing blank before the comma. With no workstation id the text
        // simply ends after "WorkStationId: ".
        QCOMPARE(audit.value("actionDetails").toString(),
                 "  Supervisor\nsaid so , WorkStationId: " + workStation.value_or(""));
        QCOMPARE(audit.value("reason").toString(), QString("  Supervisor\nsaid so "));
        QTEST(audit.value("materialType").toString(), "materialType");
        QTEST(audit.value("previousState").toString(), "previousState");
        QCOMPARE(audit.value("caseId").toInteger(), 88120);
        QCOMPARE(audit.value("materialId").toInteger(), 7000);
        QCOMPARE(audit.value("caseStatus").toString(), QString("Grossed"));
        QCOMPARE(audit.value("userId").toInteger(), 1001);
    }

    void overrideEscape_data()
    {
        QTest::addColumn<bool>("closeOnlySelf");
        QTest::newRow("closes the question too") << false;
        QTest::newRow("closes only itself") << true;
    }
    // Escape drops the typed reason and records nothing. With closeOnlySelf false the question
    // underneath goes as well; with true it stays open, and so does the popup flag, until the test
    // presses its second button.
    void overrideEscape()
    {
        QFETCH(bool, closeOnlySelf);
        Override o = openOverride(args(ModuleName::embedding, true, closeOnlySelf));
        typeReason(o.dialog);
        press(Qt::Key_Escape);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(**o.result, std::make_pair(false, QString()));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(bool(o.question), closeOnlySelf);
        QCOMPARE(Utils::isPopupOpen(), closeOnlySelf); // still set while the question is open
        QVERIFY(backend().requestsTo(kAuditPath).isEmpty());
        if (o.question)
            click(o.question->actionButtons().at(1));
        QTRY_VERIFY(!Utils::isPopupOpen());
    }

    // Three layers are open: the question, the reason dialog and another question on top. Each
    // Escape may close only what is in front, even when the key is delivered to a covered dialog.
    // The last one closes the reason dialog and, as closeOnlySelf is false, the first question
    // with it.
    void coveredOverrideIgnoresEscape()
    {
        Override o = openOverride(args(ModuleName::microtomy, false));
        PopupRequest over;
        over.message = "Another question";
        over.actions = {PopupButton{"OK", "ok"}};
        over.clearPopupOpenOnClose = false;
        detach([](PopupRequest r) -> QCoro::Task<> { co_await Utils::navigatorKey().showPopup(r); }(over),
               "over");
        QTRY_VERIFY(topRoute() != o.dialog.data());
        QTest::keyClick(reasonField(o.dialog), Qt::Key_Escape); // a key that reaches the covered dialog
        QVERIFY(o.dialog && o.dialog->isVisible());
        QVERIFY(topRoute() != o.dialog.data());
        QTest::keyClick(topRoute(), Qt::Key_Escape); // closes the question on top only
        QVERIFY(o.dialog && o.dialog->isVisible());
        QTRY_COMPARE(topRoute(), o.dialog.data());
        QVERIFY(!o.result->has_value());
        QVERIFY(o.question);
        press(Qt::Key_Escape);
        QTRY_VERIFY(o.result->has_value());
        QTRY_VERIFY(!o.question);
    }

    // Works through the 500-character limit and the link between chips and text. Chip 2 fills 475
    // characters; adding chip 1 would make 507, so it is refused whole rather than cut, and stays
    // unselected.
    void reasonChipsOnScreen()
    {
        Override o = openOverride(args(ModuleName::grossing, false));
        QPlainTextEdit* field = reasonField(o.dialog);
        // The templates arrive in sequence order; the long one alone fits.
        QCOMPARE(in(o.dialog, "templateChip_0")->text(), QString("Rework"));
        click(in(o.dialog, "templateChip_2"));
        QCOMPARE(field->toPlainText().size(), 475);
        QVERIFY(in(o.dialog, "templateChip_2")->property("selected").toBool());
        click(in(o.dialog, "templateChip_1")); // 475 + 1 + 31 would reach 500
        QCOMPARE(snackBar(), QString("Maximum character limit exceeded."));
        QVERIFY(!in(o.dialog, "templateChip_1")->property("selected").toBool());
        QCOMPARE(field->toPlainText().size(), 475);

        // Clicking a selected chip again takes its text out, which leaves the field empty and
        // hides Done.
        click(in(o.dialog, "templateChip_2"));
        QCOMPARE(field->toPlainText(), QString());
        QVERIFY(!in(o.dialog, "reasonDone")->isVisible());
        click(in(o.dialog, "templateChip_0"));
        click(in(o.dialog, "templateChip_1"));
        QCOMPARE(field->toPlainText(),
                 QString("Material reworked at this station Override approved by supervisor"));
        QVERIFY(in(o.dialog, "reasonDone")->isVisible());
        // Editing down to blanks deselects every chip.
        field->setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        type("   ");
        QVERIFY(!in(o.dialog, "templateChip_0")->property("selected").toBool());
        QVERIFY(!in(o.dialog, "templateChip_1")->property("selected").toBool());
        QVERIFY(!in(o.dialog, "reasonDone")->isVisible());
        // Typing past 500 is cut.
        press(Qt::Key_A, Qt::ControlModifier);
        // The typed text replaces the selected blanks, so all 500 characters kept are from these
        // 510.
        type(QString(510, 'r'));
        QCOMPARE(field->toPlainText().size(), 500);
    }

    // The rows are built around the dialog's own limit, so they follow if that constant changes.
    void reasonKeepsItsLimit_data() { limitedTextRows(reasontemplates::kMaxLength); }
    void reasonKeepsItsLimit()
    {
        Override o = openOverride(args(ModuleName::grossing, false));
        checkLimitedText(reasonField(o.dialog));
    }

    // A station closes its question from the coroutine that awaited the reason dialog over it; the
    // question's own awaiter still gets its answer.
    void questionClosedFromACoroutineStillAnswers()
    {
        // The handle is shared by the request and the coroutine that closes it, so both act on the
        // same question.
        auto handle = std::make_shared<PopupHandle>();
        auto answered = std::make_shared<bool>(false);
        PopupRequest question;
        question.message = "Question";
        question.actions = {PopupButton{"OK", "ok"}};
        question.handle = handle;
        detach(
            [](PopupRequest r, std::shared_ptr<bool> answered) -> QCoro::Task<> {
                // The flag is set only once this await returns, so an answer lost on closing would
                // leave it false and the last check would time out.
                co_await Utils::navigatorKey().showPopup(r);
                *answered = true;
            }(question, answered),
            "question");
        QTRY_VERIFY(qobject_cast<CommonPopup*>(topRoute()));
        detach(
            [](QWidget* host, std::shared_ptr<PopupHandle> handle) -> QCoro::Task<> {
                co_await RedoEmbeddingCmtsPopup::open(host, "101");
                handle->close();
            }(window(), handle),
            "reason");
        QTRY_VERIFY(qobject_cast<RedoEmbeddingCmtsPopup*>(topRoute()));
        // Closing the reason dialog resumes the second coroutine, and that one closes the
        // question.
        click(in(topRoute(), "reasonClose"));
        QTRY_VERIFY(!handle->isOpen());
        QTRY_VERIFY(*answered);
    }

    // ---- re-embedding reason dialog ----------------------------------------------------------

    void redoEmbeddingReason_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<OptText>("expected");
        QTest::newRow("Escape gives no value") << "escape" << OptText();
        QTest::newRow("close icon gives no value") << "icon" << OptText();
        QTest::newRow("Done gives the reason with its line breaks")
            << "done" << OptText("  Supervisor\nsaid so ");
    }
    void redoEmbeddingReason()
    {
        QFETCH(QString, how);
        // Two levels of optional: the outer one says whether the dialog has returned at all, the
        // inner one whether it gave a reason. A single level could not tell a cancelled dialog
        // from one that is still open.
        auto out = std::make_shared<std::optional<OptText>>();
        detach(
            [](QWidget* host, std::shared_ptr<std::optional<OptText>> out) -> QCoro::Task<> {
                *out = co_await RedoEmbeddingCmtsPopup::open(host, "101");
            }(window(), out),
            "redo");
        QTRY_VERIFY(qobject_cast<RedoEmbeddingCmtsPopup*>(topRoute()));
        QWidget* dialog = topRoute();
        QCOMPARE(in<QLabel>(dialog, "reasonTitle")->text(), QString("Re-embedding Reason"));
        QTRY_VERIFY(in(dialog, "templateChip_1"));
        QCOMPARE(in(dialog, "templateChip_0")->text(), QString("Tissue tilted"));
        QVERIFY(Utils::isPopupOpen());
        // The reason is typed in all three rows, so Escape and the close icon are shown to discard
        // text that was really there.
        typeReason(dialog);
        if (how == "done")
            saveScreenshot("redo-embedding-reason-dialog");
        if (how == "escape")
            press(Qt::Key_Escape);
        else
            click(in(dialog, how == "icon" ? "reasonClose" : "reasonDone"));
        QTRY_VERIFY(out->has_value());
        QTEST(**out, "expected");
        QVERIFY(!Utils::isPopupOpen());
    }
};

// Supplies a main() with a QApplication, which the widgets need. The class with Q_OBJECT is
// defined in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestCommentDialogs)
#include "tst_comment_dialogs.moc"
