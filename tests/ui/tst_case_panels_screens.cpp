// The case panels as a user meets them: the notes and tags dialogs opened over the window as the
// stations will open them, and the case information, patient and audit panels in a plain screen.
#include "AlwaysOnline.h"
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "RecordFixtures.h"
#include "RecordingBrowser.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/repository/MasterDataRepo.h"
#include "data/services/oauth_login/SystemBrowser.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/DesktopPlatformFiles.h"
#include "utils/widgets/SafeRichTextView.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/CaseInformationView.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_notes/CaseNotesCommonPopup.h"
#include "view/case_notes/bloc/CaseNotesRules.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/CaseTagsView.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/shell/Navigator.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// These paths key both the faults a test installs and the lookup of the requests the back end
// recorded. They have to equal the paths the application calls, or a fault would not fire and the
// request checks would look in the wrong place.
const QString kNotesPath = u"/api/v2/savecasenotes"_s;
const QString kTagsPath = u"/api/v2/savecasetags"_s;
const QString kAuditPath = u"/api/v2/getcaseauditdetails"_s;
const QString kPackageAuditPath = u"/api/v1/receiving/fetchpackageauditdetails"_s;
// The notes and tags events and their dialogs share this case id, so the state a test emits
// belongs to the case the dialog opens for.
constexpr qint64 kCase = 88120;
constexpr qint64 kUserId = 5012;

// Varies just the text and the author, the two things the list search is tested on. The case, the
// second number and the time stay fixed so that they cannot influence a result.
CaseNoteModel note(const QString& text, const QString& author)
{
    return CaseNoteModel{kCase, 42, text, author, u"2024-05-02 08:01:00"_s};
}

// Tells whether the first character of the first match of the text is bold. Text that is not found
// also gives false, so a negated check proves something only after the plain text has been
// checked, as the callers do.
bool isBoldAt(QTextDocument* document, const QString& text)
{
    const QTextCursor found = document->find(text);
    if (found.isNull())
        return false;
    QTextCursor at(document);
    // QTextCursor::charFormat() describes the character before the cursor, hence the plus one.
    // With "Hx of pain" the match starts at 0, and position 1 reads the format of the "H"; the
    // match start itself would not describe the matched text.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat().fontWeight() >= QFont::Bold;
}

// The widget screenshots of a look at the screens (under Xvfb), when asked for.
void shot(QWidget* widget, const QString& name)
{
    saveArtefact(widget, name);
}

QString valueOf(QWidget* within, const QString& fieldName)
{
    auto* block = within->findChild<QWidget*>(u"field:"_s + fieldName);
    return block ? block->findChild<QLabel*>(u"fieldValue"_s)->text() : u"<none>"_s;
}

// A file picker that answers when the test says so, as a user who comes back to it later.
class WaitingFiles final : public QObject, public PlatformFiles {
    Q_OBJECT
public:
    // What the pick resolves to. It is read after the wait has ended, so the value held when
    // answered() is emitted counts, and an unset value means that no file was picked.
    std::optional<QString> answer;
    int asked = 0;
    // Counts the call first and then suspends until answered() is emitted. A test can therefore
    // wait for asked to become 1 and know that a pick is pending, do something else such as
    // signing out, and let the pick finish afterwards.
    QCoro::Task<std::optional<QString>> pickFile(FilePickType, QStringList) override
    {
        ++asked;
        co_await qCoro(this, &WaitingFiles::answered);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override { co_return std::nullopt; }
    bool openFile(const QString&) override { return true; }
    bool showInFolder(const QString&) override { return true; }
signals:
    // Emitted by the test to resume a pending pickFile().
    void answered();
};

} // namespace

// Drives the real application window against a fake back end. init() builds a new AppHarness for
// each test; a test then puts data into the back end's store or adds events to a bloc, opens a
// dialog or hosts a panel, acts through keys and clicks, and checks widgets, bloc state and
// recorded requests. Replies and repaints arrive through the event loop, so results that take time
// are polled with the QTRY macros, while plain QVERIFY and QCOMPARE are for what must already
// hold.
class TestCasePanelsScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Storage and connectivity are handed to the application as plain pointers, so they live in
    // the test object and outlast each harness. Members are destroyed in reverse order, these
    // before m_app, which is why cleanup() resets the harness itself.
    MemoryStorage m_storage;
    AlwaysOnline m_online;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    // Resolves an object from the running application's own composition, so an event added here
    // reaches the bloc that the dialogs and panels follow. Valid only between init() and the reset
    // in cleanup().
    template <class T> T& get() { return m_app->composition().get<T>(); }

    // A plain screen that hosts one panel, as a station's bottom-bar page would.
    template <class Panel> Panel* host(Panel* panel)
    {
        // The panel becomes a child of the screen, and the screen is handed to the navigator, so
        // the returned pointer does not own anything. It dangles once the route is replaced; a
        // test that navigates away must hold it in a QPointer.
        auto* screen = new QWidget;
        auto* layout = new QVBoxLayout(screen);
        layout->setContentsMargins(0, 0, 0, 0);
        panel->setParent(screen);
        layout->addWidget(panel);
        m_app->window().navigator().pushWidget(u"panelHost"_s, screen);
        return panel;
    }

    // Returns null when the window is not exposed in time. QVERIFY expands to a bare return and
    // cannot be used in a function that returns a value, so each caller has to check the pointer
    // itself.
    CaseNotesCommonPopup* openNotes(bool listMode)
    {
        auto* dialog = CaseNotesCommonPopup::open(&m_app->window(), kCase, listMode);
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        return dialog;
    }
    // Searches the whole widget tree below the dialog and gives null when nothing has that name
    // and type. Some tests rely on the null to prove that a control is absent.
    template <class T> T* in(QWidget* dialog, const QString& name) { return dialog->findChild<T*>(name); }
    // Types a note into the open dialog as keys and presses Save; the input for what follows.
    QPlainTextEdit* typeAndSave(QWidget* dialog, const QString& text)
    {
        auto* input = in<QPlainTextEdit>(dialog, u"caseNoteInput"_s);
        input->setFocus();
        QTest::keyClicks(input, text);
        // Save is hidden while the input has no text, so the click has to come after the typing.
        QTest::mouseClick(in<QPushButton>(dialog, u"caseNotesSave"_s), Qt::LeftButton);
        return input;
    }

    // Puts the bloc into its loaded state without a request. An empty list counts as loaded too,
    // which is different from emitting nothing: then the dialog shows its failure text.
    void emitNotes(QList<CaseNoteModel> notes)
    {
        get<CasenotesBloc>().add(EmitCaseNoteEvent{kCase, std::move(notes)});
    }

    // What a station sends when it loads a case: the case's tags and the organisation's list.
    void emitTags(QList<CaseTagModel> tags)
    {
        // The organisation's tags are fetched through the repository from the fake back end, not
        // built here. The value buttons the tests address, such as 0|0|1, therefore depend on the
        // back end's records and their order.
        const QJsonArray orgTags = result(get<MasterDataRepo>().getOrganizationTagsDetails(
            u"Surgical"_s, 2101, 1001, u"grossing"_s, u"Active"_s));
        // A failure here marks the test as failed but returns from this helper only; the calling
        // test runs on.
        QVERIFY(!orgTags.isEmpty());
        get<CasetagsBloc>().add(EmitCasetagsEvent{kCase, std::move(tags), orgTags});
    }

    // A save's reply as a row names it, for one request: held back, lost once sent, or refused.
    static fake::Fault replyFault(const QString& reply)
    {
        // Translates the word in a data row into a fault. For "lost" this gives hold false,
        // closeWithoutReply true and an untouched status; for "refused" both flags stay false and
        // the status becomes 500. With remaining at 1, a second request to the same path is
        // answered normally.
        fake::Fault fault;
        fault.remaining = 1;
        fault.hold = reply == "held";
        fault.closeWithoutReply = reply == "lost";
        if (reply == "refused")
            fault.status = 500;
        return fault;
    }

    // Reads the labels of the snack bar on screen at this moment and gives an empty list when
    // there is none. A message that has already gone is not found, so tests that must rule a
    // message out over a stretch of time use test::ShownTexts instead.
    QStringList snackBars() const
    {
        QStringList out;
        if (auto* bar = m_app->screen().currentSnackBar())
            for (QLabel* l : bar->findChildren<QLabel*>())
                out << l->text();
        return out;
    }

private slots:
    void init()
    {
        // In place before the harness is built, so the application has the test's connectivity
        // service from its first moment.
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .user =
                UserModel::fromMap({{"userId", kUserId}, {"organizationId", 1001}, {"firstName", "Ines"}}),
            .storage = &m_storage});
        // Focus and visibility checks need a window that is really on screen, so no test starts
        // before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
    }

    // Runs after a failed test as well, so it cannot assume that a test closed its dialogs or
    // reset what it set. The order matters: dialogs first, then the application that owns them,
    // then the process-wide settings that would otherwise carry over into the next test.
    void cleanup()
    {
        // The harness may not exist if init() failed early. findChildren() returns a list of its
        // own, so closing dialogs does not disturb the loop.
        if (m_app)
            for (OverlayDialog* d : m_app->window().findChildren<OverlayDialog*>())
                d->closeRoute();
        m_app.reset();
        // This object is shared by the whole process and outlives the harness. A file still
        // pending in it would show up in the next test.
        PendingSupplementFile::instance().discard();
        // The file picker and browser a test installs are local variables of that test, so these
        // pointers must not be left for the next one.
        Utils::setPlatformFiles(nullptr);
        Utils::setPopupOpen(false);
        Utils::setSystemBrowser(nullptr);
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // ---- notes --------------------------------------------------------------------------

    void notesBeforeAnyCaseFailToLoad()
    {
        // No notes have been emitted, so the bloc holds no case. The dialog must then offer no
        // input either, or a note could be typed for a case that was never loaded.
        auto* dialog = openNotes(true);
        QVERIFY(dialog);
        QVERIFY(in<QLabel>(dialog, u"caseNotesFailed"_s)->isVisible());
        QCOMPARE(in<QLabel>(dialog, u"caseNotesFailed"_s)->text(), u"Failed to Load Case Notes"_s);
        QVERIFY(!in<QPlainTextEdit>(dialog, u"caseNoteInput"_s)->isVisible());
    }

    void notesListRendersAndSearches()
    {
        // Each note covers one point: markup that must be rendered, a "<" followed by a blank that
        // must stay text, and a note that can be found by its author but not by its words.
        emitNotes({note(u"<p>Call <b>Dr. Roe</b> on completion</p>"_s, u"Pat Tech"_s),
                   note(u"PSA < 4, recheck"_s, u"Sam Lee"_s), note(u"Second note"_s, u"Ana Ruiz"_s)});
        auto* dialog = openNotes(true);
        QVERIFY(dialog);
        QCOMPARE(in<QLabel>(dialog, u"caseNotesTitle"_s)->text(), u"Case Notes"_s);
        auto* search = in<QLineEdit>(dialog, u"caseNotesSearch"_s);
        QTRY_VERIFY(search->hasFocus());
        // Collects the texts of the notes not filtered out. isVisibleTo(dialog) asks whether a
        // widget is hidden within the dialog, so a note that is merely scrolled out of view still
        // counts.
        auto bodies = [&] {
            QStringList out;
            for (auto* b : dialog->findChildren<SafeRichTextView*>(u"caseNoteBody"_s))
                if (b->isVisibleTo(dialog))
                    out << b->toPlainText();
            return out;
        };
        QTRY_COMPARE(bodies(),
                     QStringList({"Call Dr. Roe on completion", "PSA < 4, recheck", "Second note"}));
        // Bold must come from the note's own markup: "Dr. Roe" sits in a bold tag, while the plain
        // note about the PSA value must not turn bold.
        for (auto* b : dialog->findChildren<SafeRichTextView*>(u"caseNoteBody"_s)) {
            if (b->toPlainText().startsWith(u"Call"))
                QVERIFY(isBoldAt(b->document(), u"Dr. Roe"_s));
            if (b->toPlainText().startsWith(u"PSA"))
                QVERIFY(!isBoldAt(b->document(), u"PSA"_s));
        }
        shot(dialog, u"case_notes_list"_s);

        // "ana" occurs in none of the note texts, only in the author "Ana Ruiz", so the single hit
        // proves that the author is searched and that case is ignored.
        QTest::keyClicks(search, u"  ana"_s);
        QCOMPARE(search->text(), u"ana"_s); // leading blanks dropped
        QTRY_COMPARE(bodies(), QStringList{"Second note"});
        search->clear();
        // The same in the other direction: upper-case input finds lower-case text inside a note.
        QTest::keyClicks(search, u"RECHECK"_s);
        QTRY_COMPARE(bodies(), QStringList{"PSA < 4, recheck"});
        // With text in the field the button clears it, and the complete list of three must come
        // back.
        QTest::mouseClick(in<QToolButton>(dialog, u"caseNotesSearchButton"_s), Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        QTRY_COMPARE(bodies().size(), 3);
        QTest::keyClicks(search, u"zzz"_s);
        // The label may not exist until the filter has run, so each attempt looks it up again and
        // tests the pointer before reading its text.
        QTRY_VERIFY(in<QLabel>(dialog, u"caseNotesEmpty"_s) &&
                    in<QLabel>(dialog, u"caseNotesEmpty"_s)->text() == u"No case notes found.");
    }

    void angleBracketsThatStartNoTagAreText_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("shown");
        // A tag name has to start with a letter, so "<1mm" opens no tag. Read as markup it would
        // swallow everything up to the next ">", and "Margin <1mm, depth >2mm" would lose its
        // measurement.
        QTest::newRow("plain") << u"Margin <1mm, depth >2mm"_s << u"Margin <1mm, depth >2mm"_s;
        QTest::newRow("with markup") << u"<b>Hx</b> of <5 mm"_s << u"Hx of <5 mm"_s;
    }
    void angleBracketsThatStartNoTagAreText()
    {
        QFETCH(QString, note);
        QFETCH(QString, shown);
        // The fetched column is also called note and hides the helper function; the leading colons
        // reach the function.
        emitNotes({::note(note, u"Pat Tech"_s)});
        auto* dialog = openNotes(true);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->findChild<SafeRichTextView*>(u"caseNoteBody"_s));
        auto* body = dialog->findChild<SafeRichTextView*>(u"caseNoteBody"_s);
        QCOMPARE(body->toPlainText(), shown);
        if (note.startsWith(u"<b>"))
            QVERIFY(isBoldAt(body->document(), u"Hx"_s));
    }

    // Follows one note from typing to storage in list mode, where the dialog stays open after a
    // save. Blank input must not offer Save, and the text sent must be trimmed even though the
    // input itself keeps a trailing blank.
    void noteInputGrowsAndSaves()
    {
        emitNotes({note(u"First"_s, u"Pat Tech"_s)});
        auto* dialog = openNotes(true);
        QVERIFY(dialog);
        QVERIFY(Utils::isPopupOpen());
        auto* input = in<QPlainTextEdit>(dialog, u"caseNoteInput"_s);
        auto* save = in<QPushButton>(dialog, u"caseNotesSave"_s);
        // In list mode the input starts as a low strip of 50 and grows to 150 once it has the
        // focus, leaving room for the list until then.
        QCOMPARE(input->height(), 50);
        input->setFocus();
        QTRY_COMPARE(input->height(), 150);
        // Blanks at the start are dropped as they are typed, so three of them leave the input
        // empty and Save hidden.
        QTest::keyClicks(input, u"   "_s);
        QCOMPARE(input->toPlainText(), QString());
        QVERIFY(!save->isVisible());
        // Typing " Margins inked " leaves "Margins inked ": the leading blank goes, the trailing
        // one stays, since another word might follow. The trailing blank is removed for the
        // request, as the comparison with the stored note shows.
        QTest::keyClicks(input, u" Margins inked "_s);
        QCOMPARE(input->toPlainText(), u"Margins inked "_s);
        QVERIFY(save->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        // The list becomes the case's notes as the back end now holds them, the new one last.
        QTRY_COMPARE(std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes.last().notes,
                     u"Margins inked"_s);
        // The number of notes is taken from the bloc because the reply brings the back end's own
        // list, whose length this test does not fix. The dialog must then show exactly that many
        // bodies.
        const int held = int(std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes.size());
        QVERIFY(held > 1);
        QTRY_COMPARE(dialog->findChildren<SafeRichTextView*>(u"caseNoteBody"_s).size(), held);
        // The input must be empty again after a save; otherwise closing below would report the
        // stored text as discarded.
        QTRY_COMPARE(input->toPlainText(), QString());
        QCOMPARE(backend().lastRequestTo(kNotesPath)->json().value("notes"), QJsonValue(u"Margins inked"_s));
        QVERIFY(Utils::isPopupOpen()); // still blocking scans after a save in list mode
        QTest::mouseClick(in<QToolButton>(dialog, u"caseNotesClose"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!Utils::isPopupOpen());
        QVERIFY(!snackBars().contains(u"Changes Discarded"_s));
    }

    // The rows are built from the limit in CaseNotesRules, so they follow when that limit changes.
    void noteKeepsItsLimit_data() { test::limitedTextRows(CaseNotesRules::kMaxNoteLength); }
    void noteKeepsItsLimit()
    {
        emitNotes({});
        auto* dialog = openNotes(false);
        QVERIFY(dialog);
        test::checkLimitedText(in<QPlainTextEdit>(dialog, u"caseNoteInput"_s));
    }

    // Add mode has no list and no search field, gives the input its full height of 180 at once,
    // and closes itself when the save succeeds.
    void addModeClosesOnSuccess()
    {
        emitNotes({});
        auto* dialog = openNotes(false);
        QVERIFY(dialog);
        QCOMPARE(in<QLabel>(dialog, u"caseNotesTitle"_s)->text(), u"Add Case Notes"_s);
        QVERIFY(!in<QLineEdit>(dialog, u"caseNotesSearch"_s));
        auto* input = in<QPlainTextEdit>(dialog, u"caseNoteInput"_s);
        QTRY_VERIFY(input->hasFocus());
        QCOMPARE(input->height(), 180);
        // A tap on the dialog beside the input gives the focus back to it.
        in<QToolButton>(dialog, u"caseNotesClose"_s)->setFocus();
        QWidget* panel = dialog->findChild<QWidget*>(u"caseNotesPanel"_s);
        // Six pixels in from the lower left corner aims at the panel's own edge and not at a
        // control. The focus was moved to the close button just before, so finding it in the input
        // afterwards proves that this click brought it back.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(6, panel->height() - 6));
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, u"Added"_s);
        shot(dialog, u"case_notes_add"_s);
        // The dialog may be deleted once it closes. The QPointer then turns null, so gone and
        // hidden are both accepted without touching a deleted object.
        const QPointer<CaseNotesCommonPopup> guard(dialog);
        QTest::mouseClick(in<QPushButton>(dialog, u"caseNotesSave"_s), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes.last().notes, u"Added"_s);
        QVERIFY(!Utils::isPopupOpen());
    }

    void failedSaveKeepsTheNote_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::newRow("list mode") << true;
        QTest::newRow("add mode") << false;
    }
    void failedSaveKeepsTheNote()
    {
        QFETCH(bool, listMode);
        // Installed before the dialog opens and left in place until clearFaults(), so the first
        // save fails and the retry succeeds.
        backend().setFault(kNotesPath, fake::Fault{500});
        emitNotes({note(u"First"_s, u"Pat Tech"_s)});
        auto* dialog = openNotes(listMode);
        QVERIFY(dialog);
        auto* input = typeAndSave(dialog, u"Do not lose me"_s);
        QTRY_VERIFY(snackBars().contains(u"Failed to Save Data."_s));
        // Shown above the dialog that stays open, not hidden under it.
        QVERIFY(test::shownOnTop(m_app->screen().currentSnackBar()));
        // Polled, since the message may be on screen before the dialog has finished returning to
        // its editing state. After that the text and the Save button must be there for another
        // attempt.
        QTRY_VERIFY(input->isVisible());
        QVERIFY(dialog->isVisible());
        QCOMPARE(input->toPlainText(), u"Do not lose me"_s);
        QVERIFY(in<QPushButton>(dialog, u"caseNotesSave"_s)->isVisible());
        // The back end is back: the same note goes through.
        backend().clearFaults();
        const QPointer<CaseNotesCommonPopup> guard(dialog);
        QTest::mouseClick(in<QPushButton>(dialog, u"caseNotesSave"_s), Qt::LeftButton);
        QTRY_COMPARE(std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes.last().notes,
                     u"Do not lose me"_s);
        // List mode stays open after a successful save, so only add mode is expected to close.
        if (!listMode)
            QTRY_VERIFY(!guard || !guard->isVisible());
    }

    // A note whose save runs, or whose reply was lost, may be stored: closing the dialog then never
    // calls it discarded (the user would add it a second time).
    void closingWhileTheNoteMayBeStoredSaysNothing_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("saving, Esc") << "held" << true;
        QTest::newRow("saving, close icon") << "held" << false;
        QTest::newRow("reply lost, Esc") << "lost" << true;
    }
    void closingWhileTheNoteMayBeStoredSaysNothing()
    {
        QFETCH(QString, reply);
        QFETCH(bool, byEscape);
        // Created before the save so that it covers the whole test. The checks at the end need to
        // know whether a text appeared at any time, not what is on screen then.
        test::ShownTexts shown;
        backend().setFault(kNotesPath, replyFault(reply));
        emitNotes({});
        auto* dialog = openNotes(false);
        QVERIFY(dialog);
        auto* input = in<QPlainTextEdit>(dialog, u"caseNoteInput"_s);
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, u"Stored once"_s);
        QTest::mouseClick(in<QPushButton>(dialog, u"caseNotesSave"_s), Qt::LeftButton);
        // Closing has to meet a known state. In the held case the request must have reached the
        // back end, so that the save is really running; in the lost case the user must already
        // have been told that the save is unconfirmed.
        if (reply == "held")
            QTRY_COMPARE(backend().heldCount(kNotesPath), 1);
        else
            QTRY_VERIFY(shown.seen(u"The server did not confirm the save. Check before trying again."_s));
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(in<QToolButton>(dialog, u"caseNotesClose"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!Utils::isPopupOpen());
        if (reply == "held") {
            // The reply is let go only after the dialog has closed, which shows that the save
            // finishes without it. The count must be exactly 1: 0 would mean the note was lost, 2
            // that it was stored or added twice.
            backend().releaseHeld(kNotesPath);
            // The case's list as the server keeps it, with the note in it once.
            const auto storedOnce = [this] {
                const auto& notes = std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes;
                return std::count_if(notes.cbegin(), notes.cend(),
                                     [](const auto& n) { return n.notes == u"Stored once"_s; });
            };
            QTRY_COMPARE(storedOnce(), 1);
        }
        // That a message did not appear can be judged only once nothing is running any more; an
        // earlier check would miss a late one.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!shown.seen(u"Changes Discarded"_s));
        // Exactly one request also rules out a silent second attempt after the lost reply.
        QCOMPARE(backend().requestsTo(kNotesPath).size(), 1);
    }

    // A note the back end refused is not stored: closing with it still typed discards it.
    void closingAfterARefusedSaveSaysDiscarded_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("server error, list mode") << true << "server error";
        QTest::newRow("server error, add mode") << false << "server error";
        QTest::newRow("Failure envelope, add mode") << false << "Failure envelope";
    }
    void closingAfterARefusedSaveSaysDiscarded()
    {
        QFETCH(bool, listMode);
        QFETCH(QString, refusal);
        // Two ways to refuse: an HTTP 500, and a handler that answers with a failure envelope.
        // Both must lead to the same "Failed to Save Data." and leave the note unstored.
        if (refusal == "server error")
            backend().setFault(kNotesPath, fake::Fault{500});
        else
            backend().route("POST", kNotesPath,
                            [](const fake::Request&) { return fake::failure(u"Note not accepted"_s); });
        emitNotes({});
        auto* dialog = openNotes(listMode);
        QVERIFY(dialog);
        auto* input = typeAndSave(dialog, u"Refused note"_s);
        QTRY_VERIFY(snackBars().contains(u"Failed to Save Data."_s));
        // Wait until the dialog is editable again before pressing Esc. Pressed while the save
        // still runs, Esc would test the other case, in which the note may be stored and nothing
        // is reported.
        QTRY_VERIFY(in<QPushButton>(dialog, u"caseNotesSave"_s)->isVisible());
        QCOMPARE(input->toPlainText(), u"Refused note"_s);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!Utils::isPopupOpen());
        QTRY_VERIFY(snackBars().contains(u"Changes Discarded"_s));
        // The list was emitted empty and must still be empty: a refused note must not remain in
        // the state as if it were saved.
        QVERIFY(std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes.isEmpty());
    }

    void closingReportsDiscardedTextOnly_data()
    {
        QTest::addColumn<bool>("deleteAgain");
        QTest::newRow("typed") << false;
        QTest::newRow("typed and deleted") << true;
    }
    void closingReportsDiscardedTextOnly()
    {
        QFETCH(bool, deleteAgain);
        emitNotes({});
        auto* dialog = openNotes(false);
        QVERIFY(dialog);
        auto* input = in<QPlainTextEdit>(dialog, u"caseNoteInput"_s);
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, u"abc"_s);
        // Three backspaces remove "abc" again. What counts is the text present on closing, not
        // whether anything was ever typed.
        if (deleteAgain)
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(input, Qt::Key_Backspace);
        // Sent to the input and not to the dialog, so the key has to get from the focused editor
        // to the dialog's close handling.
        QTest::keyClick(input, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!Utils::isPopupOpen());
        QCOMPARE(snackBars().contains(u"Changes Discarded"_s), !deleteAgain);
    }

    void noteLinksOpenOnlyAllowedSchemes()
    {
        // Stands in for the system browser and records addresses instead of opening them, so the
        // test can compare the exact list that would have been launched.
        RecordingBrowser browser;
        Utils::setSystemBrowser(&browser);
        emitNotes({note(
            u"<a href=\"https://lab.example.org/c\">web</a> <a href=\"mailto:pat@example.org\">mail</a> "
            "<a href=\"file:///etc/passwd\">file</a> <a href=\"labtool://wipe\">tool</a> "
            "<a href=\"https://lab.example.org/Gross%20Report.pdf\">report</a> "
            "<a href=\"mailto:pat@example.org?subject=Recut%20S24-1\">ask</a>"
            "<img src=\"file:///etc/hostname\">"_s,
            u"Pat Tech"_s)});
        auto* dialog = openNotes(true);
        QVERIFY(dialog);
        auto* body = dialog->findChild<SafeRichTextView*>(u"caseNoteBody"_s);
        QVERIFY(body);
        QTRY_VERIFY(body->isVisible());
        // The image pointing at a local file is never read.
        QVERIFY(!body->document()
                     ->resource(QTextDocument::ImageResource, QUrl(u"file:///etc/hostname"_s))
                     .isValid());
        // Clicks inside a link by looking up its visible word. One character past the start lies
        // within the link, not on its border. cursorRect() is in viewport coordinates, so the
        // click goes to the viewport. The words must be unique in the shown text, because find()
        // stops at the first match.
        auto click = [&](const QString& word) {
            QTextCursor c = body->document()->find(word);
            QVERIFY(!c.isNull());
            c.setPosition(c.selectionStart() + 1);
            QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(c).center());
        };
        QTest::ignoreMessage(QtWarningMsg, "Could not launch: file://");
        QTest::ignoreMessage(QtWarningMsg, "Could not launch: labtool://wipe");
        click(u"web"_s);
        click(u"mail"_s);
        click(u"file"_s);
        click(u"tool"_s);
        // An encoded blank is part of a valid address.
        click(u"report"_s);
        click(u"ask"_s);
        // Six clicks, four addresses, in click order. The %20 sequences have to arrive still
        // encoded, in the path as well as in the mail subject.
        QTRY_COMPARE(browser.opened,
                     (QList<QUrl>{QUrl(u"https://lab.example.org/c"_s), QUrl(u"mailto:pat@example.org"_s),
                                  QUrl(u"https://lab.example.org/Gross%20Report.pdf"_s),
                                  QUrl(u"mailto:pat@example.org?subject=Recut%20S24-1"_s)}));
    }

    // ---- tags ---------------------------------------------------------------------------

    void tagsDialogShowsAndSwitchesValues()
    {
        // The case starts with tag 9001 active, which the dialog has to match to its first value
        // button. Clicking the neighbour then selects organisation tag 9002.
        CaseTagModel stat;
        stat.caseTagId = 501;
        stat.caseId = kCase;
        stat.organizationTagId = 9001;
        stat.tagValue = u"STAT"_s;
        stat.isActive = true;
        emitTags({stat});
        auto* dialog = CaseTagsView::open(&m_app->window(), kCase);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(Utils::isPopupOpen());
        // The object name ends in the value's position in the tag tree. 0|0|0 and 0|0|1 share
        // their first two numbers and differ in the last, so they are neighbouring values in one
        // group.
        auto* first = in<QPushButton>(dialog, u"caseTagValue_0|0|0"_s);
        auto* rush = in<QPushButton>(dialog, u"caseTagValue_0|0|1"_s);
        QVERIFY(first && rush);
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(dialog->highlightPath(), u"0|0|0"_s);
        QVERIFY(first->property("active").toBool());
        // Colours are written alpha first: in #ffff0000 the first ff is full opacity and ff0000 is
        // red. A value that is not active is white, #ffffffff, whatever colour it takes on when
        // chosen.
        QVERIFY(first->styleSheet().contains(u"#ffff0000"_s)); // "red"
        QVERIFY(!rush->property("active").toBool());
        QVERIFY(rush->styleSheet().contains(u"#ffffffff"_s));
        // Nothing has been changed yet, so there is nothing to save; the button appears after the
        // click on the second value.
        QVERIFY(!in<QPushButton>(dialog, u"caseTagsSave"_s)->isVisible());
        shot(dialog, u"case_tags"_s);

        QTest::mouseClick(rush, Qt::LeftButton);
        QTRY_VERIFY(rush->property("active").toBool());
        QVERIFY(rush->styleSheet().contains(u"#ffffa500"_s)); // "orange"
        auto* save = in<QPushButton>(dialog, u"caseTagsSave"_s);
        QVERIFY(save->isVisible());
        const QPointer<CaseTagsView> guard(dialog);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        const auto sent = backend().lastRequestTo(kTagsPath)->json().value("caseTagList").toArray();
        // Only the change is sent, not the tag the case already had.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].toObject().value("OrganizationTagId"), QJsonValue(9002));
        // QJsonValue::isNull() is false for a key that is absent, so this demands that CaseTagId
        // is sent and is null, as fits a tag that has no id of its own yet.
        QVERIFY(sent[0].toObject().value("CaseTagId").isNull());
        QVERIFY(!Utils::isPopupOpen());
        // After the save the pending edits must be gone and the new tag must be among the case's
        // tags. Edits left in newCaseTags would count as unsaved.
        const auto& state = std::get<CaseTagsLoaded>(get<CasetagsBloc>().state());
        QVERIFY(state.newCaseTags.isEmpty());
        QVERIFY(std::any_of(state.caseTags.begin(), state.caseTags.end(),
                            [](const CaseTagModel& t) { return t.organizationTagId == 9002 && t.isActive; }));
    }

    // The bloc outlives the dialog, so edits dropped on closing must also be cleared from its
    // state. Otherwise the next dialog would open with the value still chosen and Save showing.
    void reopeningDropsEarlierEdits()
    {
        emitTags({});
        auto* dialog = CaseTagsView::open(&m_app->window(), kCase);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(in<QPushButton>(dialog, u"caseTagValue_1|0|0"_s), Qt::LeftButton);
        QTRY_VERIFY(in<QPushButton>(dialog, u"caseTagsSave"_s)->isVisible());
        QTest::mouseClick(in<QToolButton>(dialog, u"caseTagsClose"_s), Qt::LeftButton);
        QTRY_VERIFY(snackBars().contains(u"Changes Discarded"_s));
        QVERIFY(!Utils::isPopupOpen());
        auto* again = CaseTagsView::open(&m_app->window(), kCase);
        QVERIFY(QTest::qWaitForWindowExposed(again));
        QVERIFY(!in<QPushButton>(again, u"caseTagsSave"_s)->isVisible());
        QVERIFY(!in<QPushButton>(again, u"caseTagValue_1|0|0"_s)->property("active").toBool());
        QVERIFY(std::get<CaseTagsLoaded>(get<CasetagsBloc>().state()).newCaseTags.isEmpty());
        // Discarding is purely local; nothing may have been sent to the back end.
        QVERIFY(backend().requestsTo(kTagsPath).isEmpty());
    }

    // The highlight follows the keyboard focus. When no value has the focus, Tab must not carry on
    // from the old position but begin again at the first value.
    void tabFromNothingVisibleReturnsToTheFirstValue()
    {
        emitTags({});
        auto* dialog = CaseTagsView::open(&m_app->window(), kCase);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* first = in<QPushButton>(dialog, u"caseTagValue_0|0|0"_s);
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_COMPARE(dialog->highlightPath(), u"0|0|1"_s);
        // The focus is on 0|0|1 here. Taking it away must empty the highlight path, which sets up
        // the Tab below: it has to lead to 0|0|0 and not to the value after 0|0|1.
        QApplication::focusWidget()->clearFocus();
        QTRY_COMPARE(dialog->highlightPath(), QString());
        QTest::keyClick(dialog, Qt::Key_Tab);
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(dialog->highlightPath(), u"0|0|0"_s);
    }

    void failedTagSaveKeepsTheDialogOpen()
    {
        backend().setFault(kTagsPath, fake::Fault{500});
        emitTags({});
        auto* dialog = CaseTagsView::open(&m_app->window(), kCase);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(in<QPushButton>(dialog, u"caseTagValue_0|0|1"_s), Qt::LeftButton);
        QTRY_VERIFY(in<QPushButton>(dialog, u"caseTagsSave"_s)->isVisible());
        QTest::mouseClick(in<QPushButton>(dialog, u"caseTagsSave"_s), Qt::LeftButton);
        QTRY_VERIFY(snackBars().contains(u"Failed to Save Data."_s));
        QVERIFY(test::shownOnTop(m_app->screen().currentSnackBar()));
        // The loader has to be gone before the dialog is judged. Then the choice is still marked,
        // Save can be pressed again, and scans remain blocked because the dialog is still open.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(dialog->isVisible());
        QVERIFY(in<QPushButton>(dialog, u"caseTagValue_0|0|1"_s)->property("active").toBool());
        QVERIFY(in<QPushButton>(dialog, u"caseTagsSave"_s)->isEnabled());
        QVERIFY(Utils::isPopupOpen());
    }

    // A save that went out and got no reply may have stored the tags: closing then does not call
    // them discarded (the user would add them a second time). A refused save's edits are.
    void closingAfterAnUnconfirmedTagSave_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("discarded");
        QTest::newRow("reply lost") << "lost" << false;
        QTest::newRow("refused") << "refused" << true;
    }
    void closingAfterAnUnconfirmedTagSave()
    {
        QFETCH(QString, reply);
        QFETCH(bool, discarded);
        test::ShownTexts shown;
        backend().setFault(kTagsPath, replyFault(reply));
        emitTags({});
        auto* dialog = CaseTagsView::open(&m_app->window(), kCase);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(in<QPushButton>(dialog, u"caseTagValue_0|0|1"_s), Qt::LeftButton);
        QTRY_VERIFY(in<QPushButton>(dialog, u"caseTagsSave"_s)->isVisible());
        QTest::mouseClick(in<QPushButton>(dialog, u"caseTagsSave"_s), Qt::LeftButton);
        QTRY_VERIFY(shown.seen(reply == "lost"
                                   ? u"The server did not confirm the save. Check before trying again."_s
                                   : u"Failed to Save Data."_s));
        // The save must be over before Esc, so that closing is judged by its outcome and not by a
        // save still in progress.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!Utils::isPopupOpen());
        if (discarded) {
            QTRY_VERIFY(shown.seen(u"Changes Discarded"_s));
        } else {
            // There is no event to wait for when a message must not come, so a late one is given
            // 100 ms to appear before it is ruled out.
            QTest::qWait(100);
            QVERIFY(!shown.seen(u"Changes Discarded"_s));
        }
    }

    // A sign-out or session time-out replaces every screen: the dialog goes with the screen it was
    // opened from, and the next session's station homes take scans again.
    void signOutClosesTheDialogAndLetsScansThrough_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("notes list") << "notes list";
        QTest::newRow("notes add") << "notes add";
        QTest::newRow("tags") << "tags";
    }
    void signOutClosesTheDialogAndLetsScansThrough()
    {
        QFETCH(QString, dialog);
        // Both states are emitted for each row, so the rows differ only in the dialog that is
        // opened.
        emitNotes({});
        emitTags({});
        // Opened from a case screen, as the stations do.
        auto* screen = new QWidget;
        m_app->window().navigator().pushWidget(u"caseScreen"_s, screen);
        // The sign-out may destroy the dialog together with the screen it was opened from; a plain
        // pointer would then dangle in the checks below.
        QPointer<OverlayDialog> open;
        if (dialog == "tags")
            open = CaseTagsView::open(screen, kCase);
        else
            open = CaseNotesCommonPopup::open(screen, kCase, dialog == "notes list");
        QVERIFY(QTest::qWaitForWindowExposed(open));
        QVERIFY(Utils::isPopupOpen());
        // replaceAll removes every screen on the stack, as an expired session does, and the
        // argument tells the sign-in screen the reason.
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, true}}});
        QTRY_VERIFY(!open || !open->isVisible());
        QCOMPARE(m_app->window().navigator().currentRoute(), Routes::login);
        // The popup flag belongs to the process and not to the dialog. If closing through the
        // navigator left it set, scans would stay blocked in the next session.
        QVERIFY(!Utils::isPopupOpen());
        // The sign-in screen holds the focus, so a badge scan reaches it.
        QTRY_VERIFY(m_app->window().navigator().currentWidget()->isAncestorOf(QApplication::focusWidget()));
    }

    // The file picker of the attachments panel is open when the session times out: the pick ends
    // with the screen, no dialog stays over the sign-in screen with the last user's folder, and a
    // file chosen afterwards is not taken for the next session.
    void signOutEndsTheFilePicker_data()
    {
        QTest::addColumn<bool>("desktop"); // the window's own file dialog, else a picker answered late
        QTest::newRow("file dialog") << true;
        QTest::newRow("answered after the sign-out") << false;
    }
    void signOutEndsTheFilePicker()
    {
        QFETCH(bool, desktop);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"scan.pdf"_s);
        // Opening for writing creates the file, and the temporary QFile closes it at the end of
        // the statement. The path offered to the picker therefore names an existing, empty file.
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        // Both pickers are built for each row and one of them is installed. They are locals
        // declared before the panel is opened, so they are still alive when the pending pick ends
        // after the sign-out.
        WaitingFiles waiting;
        waiting.answer = path;
        DesktopPlatformFiles files(&m_app->window());
        Utils::setPlatformFiles(desktop ? static_cast<PlatformFiles*>(&files) : &waiting);
        // Finds a file dialog that is on screen below the main window. Hidden ones are skipped, so
        // a dialog that has closed but is not yet deleted counts as gone.
        const auto fileDialog = [&]() -> QFileDialog* {
            for (auto* d : m_app->window().findChildren<QFileDialog*>())
                if (d->isVisible())
                    return d;
            return nullptr;
        };

        auto* panel = host(new InternalDocAndAttachmentsView(kCase, u"Processing"_s));
        const QPointer<QWidget> hosted = panel;
        QTRY_VERIFY(get<InternalDocAndAttachmentsBloc>().loaded() && !m_app->screen().isLoaderVisible());
        auto* attach = panel->findChild<QToolButton*>(u"attachButton"_s);
        QTRY_VERIFY(attach->isVisible());
        QTest::mouseClick(attach, Qt::LeftButton);
        // The sign-out must interrupt a pick that is really open, so wait for the visible dialog
        // in one row and for the counted call in the other.
        if (desktop)
            QTRY_VERIFY(fileDialog());
        else
            QTRY_COMPARE(waiting.asked, 1);

        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, true}}});
        QTRY_COMPARE(m_app->window().navigator().currentRoute(), Routes::login);
        // The panel that started the pick must be destroyed before the late answer is given; that
        // is the situation the second row is about.
        QTRY_VERIFY(!hosted);
        // The window's own dialog has to vanish by itself. The other picker now answers with a
        // valid path although the screen that asked is gone, and that file must not become pending
        // for the next session.
        if (desktop)
            QTRY_VERIFY(!fileDialog());
        else
            emit waiting.answered();
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(!PendingSupplementFile::instance().isPending());
    }

    // ---- case information ---------------------------------------------------------------

    void caseInformationPanel_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("methodHeading");
        QTest::addColumn<QString>("clinicalHeading");
        QTest::addColumn<bool>("prostateRows");
        // The first row also has blanks around the case type and mixed case, so the type must be
        // recognised regardless of both. The part of the priority after the bar names the colour.
        QTest::newRow("prostate, red priority") << "  PROSTATE Histology "
                                                << "Stat|Red"
                                                << "Collection Method"
                                                << "Clinical Information" << true;
        QTest::newRow("breast biopsy, white priority") << "BREAST BIOPSY"
                                                       << "Routine|White"
                                                       << "Extraction Procedure"
                                                       << "Clinical Information" << false;
        QTest::newRow("case assembly") << "Dermatology"
                                       << ""
                                       << "Collection Method"
                                       << "Clinical Information" << false;
        QTest::newRow("GI") << "gastrointestinal"
                            << "Routine"
                            << "Collection Method"
                            << "Clinical History" << false;
    }
    void caseInformationPanel()
    {
        QFETCH(QString, caseType);
        QFETCH(QString, priority);
        QFETCH(QString, methodHeading);
        QFETCH(QString, clinicalHeading);
        QFETCH(bool, prostateRows);
        // Starts from a stored record and changes a few fields. Zero jars and a false copyReport
        // are real values and must appear as "0" and "No", not as the "N/A" used for missing ones.
        QJsonObject order = content(u"records/case_information.json"_s).toObject();
        order.insert("jars", 0);
        order.insert("copyReport", false);
        order.insert("priority", priority);
        order.insert("clinicalInfo", u"<b>Hx</b> of pain</br>  </br> "_s);
        order.insert("psa", u"4.2"_s);
        // Adds the order to those already in the store, so the other cases' records stay as they
        // were.
        QJsonObject orders = backend().store().value(u"casepanels/orders"_s).toObject();
        orders.insert(u"58213"_s, order);
        backend().store().insert(u"casepanels/orders"_s, orders);

        auto* panel = host(new CaseInformationView(caseType));
        get<CaseInformationBloc>().add(InitCaseInformation{58213});
        // The fields do not exist until the case has loaded, so wait for one of them first and
        // read the values once the loader has gone as well.
        QTRY_VERIFY(panel->findChild<QWidget*>(u"field:Jars"_s));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QCOMPARE(valueOf(panel, u"Jars"_s), u"0"_s);
        QCOMPARE(valueOf(panel, u"Send Reports"_s), u"No"_s);
        QCOMPARE(valueOf(panel, u"Referring Physician"_s), u"N/A"_s);
        QCOMPARE(valueOf(panel, u"Fax"_s), u"N/A"_s);
        QCOMPARE(valueOf(panel, methodHeading), u"Endoscopy"_s);
        QCOMPARE(panel->findChild<QLabel*>(u"clinicalHeading"_s)->text(), clinicalHeading);
        auto* clinical = panel->findChild<SafeRichTextView*>(u"clinicalInfo"_s);
        QCOMPARE(clinical->toPlainText().trimmed(), u"Hx of pain"_s);
        QVERIFY(isBoldAt(clinical->document(), u"Hx"_s));
        QVERIFY(!isBoldAt(clinical->document(), u"pain"_s));
        // The pointers are turned into bool so that one line checks presence for the prostate row
        // and absence for the others.
        QCOMPARE(bool(panel->findChild<QWidget*>(u"field:Clinical Stage"_s)), prostateRows);
        QCOMPARE(bool(panel->findChild<QWidget*>(u"field:PSA Value (ng/mL)"_s)), prostateRows);
        auto* priorityBlock = panel->findChild<QWidget*>(u"field:Case Priority"_s);
        QCOMPARE(bool(priorityBlock), !priority.isEmpty());
        if (priorityBlock) {
            // "Stat|Red" must show "Stat"; a priority without a bar, such as "Routine", is shown
            // whole.
            QCOMPARE(valueOf(panel, u"Case Priority"_s), priority.section(u'|', 0, 0));
            auto* circle = priorityBlock->findChild<QLabel*>(u"priorityCircle"_s);
            // A circle is expected for red only: "Routine|White" has a colour but no circle, and
            // an empty priority has no block at all.
            QCOMPARE(bool(circle), priority.endsWith(u"Red"));
            if (circle)
                QCOMPARE(circle->property("circleColour").value<QColor>(), QColor(Qt::red));
        }
        shot(&m_app->window(), u"case_information_"_s + QTest::currentDataTag());
    }

    // A "<" that starts no tag is text, as a browser reads it: the rest of the line stays.
    void caseInformationPlainClinicalInfoIsBold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << u"Epigastric pain"_s;
        QTest::newRow("a value below") << u"PSA <4 ng/mL, r/o pain"_s;
    }
    // Clinical information without markup is shown bold as a whole, unlike the mixed text in
    // caseInformationPanel(), where the markup decides. Checking "pain" at the end of the line
    // shows that the bold and the text both continue past "<4".
    void caseInformationPlainClinicalInfoIsBold()
    {
        QFETCH(QString, text);
        QJsonObject order = content(u"records/case_information.json"_s).toObject();
        order.insert("clinicalInfo", text);
        // Replaces the whole set of orders with this single one, so that id 8 is sure to be
        // unknown later in the test.
        QJsonObject orders;
        orders.insert(u"7"_s, order);
        backend().store().insert(u"casepanels/orders"_s, orders);
        auto* panel = host(new CaseInformationView(u"Dermatology"_s));
        get<CaseInformationBloc>().add(InitCaseInformation{7});
        QTRY_VERIFY(panel->findChild<SafeRichTextView*>(u"clinicalInfo"_s));
        auto* clinical = panel->findChild<SafeRichTextView*>(u"clinicalInfo"_s);
        QCOMPARE(clinical->toPlainText(), text);
        QVERIFY(isBoldAt(clinical->document(), u"pain"_s));
        // An unknown case: only the failure text.
        get<CaseInformationBloc>().add(InitCaseInformation{8});
        QTRY_VERIFY(panel->findChild<QLabel*>(u"caseInformationError"_s));
        QCOMPARE(panel->findChild<QLabel*>(u"caseInformationError"_s)->text(),
                 u"Failed To Load Case Information"_s);
        // The fields of the case shown before must be gone, or the failure text would stand beside
        // another case's data.
        QVERIFY(!panel->findChild<QWidget*>(u"field:Jars"_s));
    }

    // ---- patient ------------------------------------------------------------------------

    void patientPanel()
    {
        QJsonObject patient = content(u"records/patient_info.json"_s).toObject();
        // The suffix has no field of its own: it is appended to the middle name, which gives "J
        // Jr".
        patient.insert("suffix", u"Jr"_s);
        // The word "null" as a string has to be treated like a missing value and shown as "N/A".
        patient.insert("ssn", u"null"_s);
        QJsonObject patients{{u"330912"_s, patient}};
        backend().store().insert(u"casepanels/patients"_s, patients);
        auto* panel = host(new PatientInformationView);
        get<PatientInformationBloc>().add(GetPatientInfo{330912, 58213});
        QTRY_VERIFY(panel->tabBar());
        // Maps each heading to its shown value within one card or tab page. Fields without a
        // heading are left out, since they would all share the empty key.
        auto fields = [](QWidget* within) {
            QMap<QString, QString> out;
            for (QWidget* f : within->findChildren<QWidget*>(u"patientField"_s))
                if (!f->property("heading").toString().isEmpty())
                    out.insert(f->property("heading").toString(),
                               f->findChild<QLabel*>(u"fieldValue"_s)->text());
            return out;
        };
        // The first card is the demographic one. value(0) gives null for an empty list where
        // indexing would go out of range.
        QWidget* demographics = panel->findChildren<QFrame*>(u"patientCard"_s).value(0);
        const auto shown = fields(demographics);
        QCOMPARE(shown.value(u"Middle Name"_s), u"J Jr"_s);
        QCOMPARE(shown.value(u"SSN #"_s), u"N/A"_s);
        QCOMPARE(shown.value(u"PMS/PWS #"_s), u"N/A"_s);
        QCOMPARE(shown.value(u"Email"_s), u"tmarlow@example.org"_s);
        QCOMPARE(shown.value(u"Address"_s), u"88 Birchwood Ln, Dublin, OH 43017"_s);
        QCOMPARE(panel->tabBar()->count(), 4);
        QCOMPARE(panel->tabBar()->tabText(3), u"Guarantor"_s);
        QWidget* pages = panel->tabPages();
        // The insurance type code belongs to the Secondary and Tertiary pages only, so for Primary
        // the heading itself must be missing, not just its value.
        QVERIFY(!fields(pages->findChild<QWidget*>(u"patientTabPage_Primary"_s))
                     .contains(u"Insurance Type Code"_s));
        QCOMPARE(
            fields(pages->findChild<QWidget*>(u"patientTabPage_Secondary"_s)).value(u"Insurance Type Code"_s),
            content(u"records/patient_info.json"_s)["insurance"]["SecondaryInsurance"]["insuranceTypeCode"]
                .toString());
        QVERIFY(fields(pages->findChild<QWidget*>(u"patientTabPage_Tertiary"_s))
                    .contains(u"Insurance Type Code"_s));
        // Every page shares the Primary page's content height plus 38.
        auto* primary = pages->findChild<QScrollArea*>(u"patientTabPage_Primary"_s);
        // Polled because the height settles only after layout. The shared height depends on the
        // Primary page alone, so changing that page's content resizes the others too.
        QTRY_COMPARE(panel->tabPages()->height(), primary->widget()->sizeHint().height() + 38);
        QTest::mouseClick(panel->tabBar(), Qt::LeftButton, {}, panel->tabBar()->tabRect(3).center());
        QCOMPARE(panel->tabPages()->currentIndex(), 3);
        QCOMPARE(fields(panel->tabPages()->currentWidget()).value(u"Relationship"_s), u"Self"_s);
        // The Guarantor page is shorter than the shared height: it does not scroll.
        QTRY_VERIFY(!qobject_cast<QScrollArea*>(panel->tabPages()->currentWidget())
                         ->verticalScrollBar()
                         ->isVisible());
        shot(&m_app->window(), u"patient_information"_s);

        // The store was given one patient, so id 1 does not exist and the panel has to switch from
        // its data to the error text.
        get<PatientInformationBloc>().add(GetPatientInfo{1, 58213});
        QTRY_VERIFY(panel->findChild<QLabel*>(u"patientInformationError"_s));
        QCOMPARE(panel->findChild<QLabel*>(u"patientInformationError"_s)->text(),
                 u"Patient Information not found"_s);
    }

    // ---- audit trail --------------------------------------------------------------------

    void auditPanelGroupsRuns()
    {
        QJsonArray rows;
        int id = 1;
        // Four rows by A, A, B and A must give three cards, since only neighbouring rows of the
        // same person are joined. Entries in braces are evaluated from left to right, so id++
        // takes effect before the later uses: the first row has auditId 1 but reads "Step 2" at
        // 08:02.
        for (const char* who : {"A", "A", "B", "A"})
            rows.append(QJsonObject{{"caseId", 9},
                                    {"auditId", id++},
                                    {"auditDate", u"2024-05-02 08:0%1:00"_s.arg(id)},
                                    {"actionPerformed", u"Step %1"_s.arg(id)},
                                    {"performedBy", QString::fromLatin1(who)}});
        QJsonObject trails{{u"9"_s, rows}};
        backend().store().insert(u"casepanels/caseaudit"_s, trails);
        auto* panel = host(new CaseAuditDetailsView);
        get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{9});
        QTRY_COMPARE(panel->findChildren<QFrame*>(u"auditCard"_s).size(), 3);
        const auto cards = panel->findChildren<QFrame*>(u"auditCard"_s);
        QStringList names;
        for (QLabel* l : cards[0]->findChildren<QLabel*>(u"auditName"_s))
            names << l->text();
        // Both rows of the run are in the card, but the name is shown once; the second row leaves
        // it blank.
        QCOMPARE(names, QStringList({"A", ""}));
        // Neighbouring cards alternate between light grey and white so that the runs can be told
        // apart.
        QCOMPARE(cards[0]->property("cardColour").value<QColor>(), QColor(0xF5, 0xF5, 0xF5));
        QCOMPARE(cards[1]->property("cardColour").value<QColor>(), QColor(Qt::white));
        // The later run by A is a card of its own and shows the name again, although A already
        // appeared in the first card.
        QCOMPARE(cards[2]->findChild<QLabel*>(u"auditName"_s)->text(), u"A"_s);
        QStringList headers;
        for (QLabel* l : panel->findChildren<QLabel*>(u"auditColumn"_s))
            headers << l->text();
        QCOMPARE(headers, QStringList({"Name", "Action Performed", "Audit Date"}));
        shot(&m_app->window(), u"audit_details"_s);
    }

    void auditPanelMessages_data()
    {
        QTest::addColumn<QString>("request"); // "case:<id>" or "package:<id>"
        QTest::addColumn<bool>("noReply");
        QTest::addColumn<QString>("shows"); // "empty" (header + message) or "error"
        QTest::newRow("case without rows") << "case:4711" << false << "empty";
        QTest::newRow("case without reply") << "case:4711" << true << "error";
        // The back end would fail here, yet the panel must show the empty trail: a package with id
        // 0 has no history to load, so the result must not depend on a reply. With id 77 the same
        // fault has to show up as an error.
        QTest::newRow("unsaved package without reply") << "package:0" << true << "empty";
        QTest::newRow("package without reply") << "package:77" << true << "error";
    }
    void auditPanelMessages()
    {
        QFETCH(QString, request);
        QFETCH(bool, noReply);
        QFETCH(QString, shows);
        // The part before the colon selects the event and the path that gets the fault, the part
        // after it is the id. "package:77" gives the receiving event with "77" as text,
        // "case:4711" the case event with the number 4711.
        const bool package = request.startsWith(u"package:");
        const QString id = request.section(u':', 1);
        if (noReply)
            backend().setFault(package ? kPackageAuditPath : kAuditPath, fake::Fault{500});
        auto* panel = host(new CaseAuditDetailsView);
        if (package)
            get<CaseAuditDetailsBloc>().add(GetCaseAuditDetailsForReceiving{id});
        else
            get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{id.toLongLong()});
        // Waits for either outcome and decides afterwards, so a wrong one fails at once with a
        // clear check instead of running into a time-out.
        QTRY_VERIFY(panel->findChild<QLabel*>(u"auditEmpty"_s) || panel->findChild<QLabel*>(u"auditError"_s));
        if (shows == u"empty") {
            QVERIFY(panel->findChild<QFrame*>(u"auditHeader"_s));
            QCOMPARE(panel->findChild<QLabel*>(u"auditEmpty"_s)->text(), u"No Audit Details Found"_s);
            QVERIFY(!panel->findChild<QLabel*>(u"auditError"_s));
        } else {
            auto* error = panel->findChild<QLabel*>(u"auditError"_s);
            // The error uses the same words as the empty trail, so the text alone cannot tell them
            // apart. The red colour and the missing header do.
            QCOMPARE(error->text(), u"No Audit Details Found"_s);
            QVERIFY(error->styleSheet().contains(u"#f44336"_s));
            QVERIFY(!panel->findChild<QFrame*>(u"auditHeader"_s));
        }
        shot(&m_app->window(), u"audit_"_s + QTest::currentDataTag());
    }
};

// Creates the application object and runs the private slots. The classes with Q_OBJECT are defined
// in this source file, so the moc output has to be included after them for their meta-objects to
// be compiled.
QTEST_MAIN(TestCasePanelsScreens)
#include "tst_case_panels_screens.moc"
