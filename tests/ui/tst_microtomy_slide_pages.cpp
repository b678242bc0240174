// The microtomy slide page, slide comments dialog and stains editor through their real widgets,
// over a cassette loaded from the fake back end: what the user sees, and what reaches the back end.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/microtomy_module/bloc/AddOrEditSlidesViewState.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/StainsRules.h"
#include "view/microtomy_module/slides/AddOrEditSlidesView.h"
#include "view/microtomy_module/slides/SlideCommentDialogue.h"
#include "view/microtomy_module/stains/AddOrEditStains.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

// Answers both connectivity questions with a fixed yes, so no test depends on the network of the
// machine it runs on. `lookUp` awaits nothing and returns its value at once. `init` installs it
// and `cleanup` takes it out again.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The tests tell an edit, a swap and an add apart purely by the path that received a request, so
// these strings have to equal the paths the application posts to. A wrong one would make the
// "nothing was sent" checks pass without proving anything.
const QString kEdit = QStringLiteral("/api/v1/microtomy/editslide");
const QString kSwap = QStringLiteral("/api/v1/microtomy/swapunstainedslide");
const QString kAdd = QStringLiteral("/api/v1/microtomy/addslide");
const QString kStains = QStringLiteral("/api/v1/microtomy/addoreditstains");
// Key of the cassette inside the `microtomy/details` store entry. The same number is the
// `parentMaterialId` in `slideJson` and the `cassetteMaterialId` expected in the saved stains
// body, so the three change together.
const QString kCassette = QStringLiteral("710101");

// The ids here recur elsewhere: 1001 is the `userId` expected in the stains request, and 101 with
// 5101 are the numbers in the catalogue key `101_5101_Surgical` that `loadCassette` extends.
// Changing them here alone breaks those tests.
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

// Builds one slide row as the back end would send it. The parameters vary, but `sequence` and
// `labelSequence` stay 5 and `unstainedSequence` stays 2, which suits the label `S24-101;A1;5`; a
// second slide made with this helper would share those numbers.
QJsonObject slideJson(qint64 id, const QString& label, qint64 caseProcedureId, bool unstained,
                      const QString& unstainedLabel)
{
    return QJsonObject{{"caseId", 61001},
                       {"slideMaterialId", id},
                       {"slideLabelId", label},
                       {"sequence", 5},
                       {"parentMaterialId", 710101},
                       {"caseProcedureId", caseProcedureId},
                       {"procedureDisplayName", ""},
                       {"printedBy", 0},
                       {"printedDate", ""},
                       {"levelInfo", ""},
                       {"slideLocation", ""},
                       {"slideComments", ""},
                       {"commentId", ""},
                       {"materialData", ""},
                       {"isSlideVerified", false},
                       {"testName", ""},
                       {"isUnstained", unstained},
                       {"unstainedSequence", 2},
                       {"unstainedLabel", unstainedLabel},
                       {"labelSequence", 5},
                       {"procedureName", ""},
                       {"unstainedSlideVerified", false}};
}

} // namespace

// Runs each test against its own application. `loadCassette` first edits the fake back end's store
// and lets the bloc load it, then a page is opened through its static open function, the real
// widgets are tapped and typed into, and the requests that arrived are compared. `openSlide` and
// the stains openers rely on the loaded state, so `loadCassette` has to come before them. Widgets
// are mostly looked up by object name or dynamic property, so renaming one in the views breaks
// these tests.
class TestMicrotomySlidePages : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // `Utils` is handed a pointer to this object while a test runs. As a member of the fixture it
    // lives across all the tests, so the pointer stays valid until `cleanup` clears it.
    Online m_online;

    // This accessor and those after it reach through `m_app`, which is empty outside the span from
    // `init` to `cleanup`, so they cannot be used in a constructor or a `_data` function.
    Navigator& nav() { return m_app->window().navigator(); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    MicrotomyAreaBloc& area() { return m_app->composition().get<MicrotomyAreaBloc>(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    // Sends the code and a closing Return to the main window itself, not to whichever field has
    // the focus. A scan that lands in a focused field is played with `wedgeScan` instead.
    void scanner(const QString& code)
    {
        QTest::keyClicks(&m_app->window(), code);
        QTest::keyClick(&m_app->window(), Qt::Key_Return);
    }
    // Compares the whole text of visible labels, so a label that merely contains the text, or is
    // hidden, does not count. It looks once; where a message takes time to appear, the caller
    // polls it.
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // Searches just the topmost dialog and gives null while there is none. That makes it a
    // condition to poll: wait until the button exists, then tap it, because `tap` needs a real
    // widget.
    QPushButton* popupButton(const QString& label)
    {
        OverlayDialog* top = OverlayDialog::topRoute(&m_app->window());
        if (!top)
            return nullptr;
        for (QPushButton* b : top->findChildren<QPushButton*>())
            if (b->text() == label && b->isVisible())
                return b;
        return nullptr;
    }
    // The asker resumes once the event loop turns after its popup closed.
    void popupClosed()
    {
        // A check that fails inside a helper returns from the helper alone, and the calling test
        // runs on. The first failure reported is therefore the one to read.
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        settle(50);
    }
    // Gives an empty string both when no dialog is open and when the top one has no message label,
    // so a test can poll it for the expected question without checking for a dialog first.
    QString popupMessage()
    {
        OverlayDialog* top = OverlayDialog::topRoute(&m_app->window());
        QLabel* message = top ? top->findChild<QLabel*>("popupMessage") : nullptr;
        return message ? message->text() : QString();
    }

    // The cassette S24-101;A1 with a second, free unstained slide, a default stain and two more
    // orderable tests; `cassettes` sets the site's cassette count.
    void loadCassette(int cassettes = 3)
    {
        // JSON objects and arrays are values here: each `value()` call gives a copy. Every level
        // that is changed has to be inserted back into its parent, from the slide list up to the
        // store, or the change is lost.
        QJsonObject details = backend().store().value("microtomy/details").toObject();
        QJsonObject content = details.value(kCassette).toObject();
        QJsonArray slides = content.value("slides").toArray();
        // The slide that the scan tests swap in. Its label ends in `;5`, it has no procedure (id
        // 0) and its unstained label is `U2`, so a successful scan is seen as the reconciled field
        // going from `U1` to `U2`.
        slides.append(slideJson(720005, "S24-101;A1;5", 0, true, "U2"));
        content.insert("slides", slides);
        QJsonArray stains = content.value("stains").toArray();
        // The default stain starts as a copy of the first stored one, so fields not overwritten
        // below keep valid values. It is appended last, which is why the add page, listing the
        // last first, shows 880009 at the top.
        QJsonObject standard = stains.at(0).toObject();
        standard.insert("caseProcedureId", 880009);
        standard.insert("procedureId", 3100);
        standard.insert("testName", "Routine");
        standard.insert("procedureDisplayName", "H&E default");
        standard.insert("isDefault", true);
        stains.append(standard);
        // Puts the second stain on cassettes 1 and 2. Its card then reads `A1,A2`, which gives the
        // tests a cassette to remove and, with three in the case, one to add.
        QJsonObject pas = stains.at(1).toObject();
        pas.insert("cassetteNumber", "1,2");
        stains.replace(1, pas);
        content.insert("stains", stains);
        QJsonObject header = content.value("microtomyCaseData").toObject();
        // With the default of 3 the editors offer boxes for cassettes 1 to 3.
        // `editModeOnOneCassette` passes 1 to reach the case where there is nothing to choose
        // between.
        header.insert("cassetteCount", cassettes);
        content.insert("microtomyCaseData", header);
        details.insert(kCassette, content);
        // The store has to be complete before the events further down are added, because the
        // bloc's load is answered from it.
        backend().store().insert("microtomy/details", details);

        QJsonObject tests = backend().store().value("microtomy/additional_tests").toObject();
        QJsonArray catalogue = tests.value("101_5101_Surgical").toArray();
        const QJsonObject base = catalogue.at(0).toObject().value("procedures").toArray().at(0).toObject();
        // Copies an existing procedure and overrides just its identity, so the new entries have
        // the full set of fields. `base` is captured by value, and each call works on its own
        // copy.
        auto procedure = [base](int id, const QString& name) {
            QJsonObject p = base;
            p.insert("ProcedureID", id);
            p.insert("ProcedureName", name);
            p.insert("TestID", 2301);
            p.insert("TestName", "Immuno");
            p.insert("procedureDisplayName", QString(name + " stain"));
            return p;
        };
        // Neither procedure has "Immuno" in its own name; only the test around them has. The
        // search check needs this to show that a match on the test name keeps all of its
        // procedures.
        QJsonObject immuno;
        immuno.insert("TestName", "Immuno");
        immuno.insert("TestID", 2301);
        immuno.insert("procedures", QJsonArray{procedure(3201, "Ki 67"), procedure(3202, "P53")});
        catalogue.append(immuno);
        tests.insert("101_5101_Surgical", catalogue);
        backend().store().insert("microtomy/additional_tests", tests);

        // Parses the cassette from the same store the back end answers from, so the event carries
        // what a real cassette list would have supplied. The key must exist with at least one row,
        // or the model is built from an empty object.
        const MicrotomyCassetteInfoModel cassette =
            MicrotomyCassetteInfoModel::fromJson(backend()
                                                     .store()
                                                     .value("microtomy/cassettes")
                                                     .toObject()
                                                     .value("S24-101;A1")
                                                     .toArray()
                                                     .at(0)
                                                     .toObject());
        // Adding the events does not hand back their results. The checks below poll the bloc's
        // state until the stains, the details and the comment templates are in.
        area().add(CurrentCassetteEvent{cassette});
        area().add(GetAdditionalStainsEvent{cassette.caseType, cassette.labAccountId});
        area().add(GetMicrotomyDetailsEvent{cassette, false});
        // `loaded()` is tested first because the later parts read through it. The templates count
        // as arrived once the list is not empty; a missing list is treated as empty and waited for
        // too. Otherwise the comments dialog could open without tiles.
        QTRY_VERIFY(area().loaded() && area().loaded()->microtomyCaseInfo &&
                    area().loaded()->additionalStains &&
                    !area().loaded()->slideComments.value_or(QList<OrganizationCommentsModel>{}).isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }
    // Needs a loaded state. An unknown id gives a default slide and no failure, so a mistyped id
    // shows up later as an empty page. The slide is returned by value and does not depend on the
    // state that held it.
    SlideModel slideOf(qint64 id)
    {
        for (const SlideModel& s : area().loaded()->slides)
            if (s.slideMaterialId == id)
                return s;
        return {};
    }
    // Waits for the route and then for a visible field, since the tests go on to type at once. The
    // lookup is checked for null first because the field does not exist until the page is built.
    void openSlide(qint64 id)
    {
        AddOrEditSlidesView::open(slideOf(id));
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyAddOrEditSlide);
        QTRY_VERIFY(find<QLineEdit>("slidePageLevelInfo") &&
                    find<QLineEdit>("slidePageLevelInfo")->isVisible());
    }
    QPushButton* save() { return find<QPushButton>("slidePageSave"); }
    QPlainTextEdit* comments() { return find<QPlainTextEdit>("slideCommentsText"); }
    // The cast gives null when the top dialog is of another kind, so `!commentDialog()` means that
    // the comments dialog is not on top, not that no dialog is open.
    SlideCommentDialogue* commentDialog()
    {
        return qobject_cast<SlideCommentDialogue*>(OverlayDialog::topRoute(&m_app->window()));
    }
    // Counts visible tiles alone, so its size is the number the search has left. Without an open
    // comments dialog the list is empty.
    QList<QPushButton*> tiles()
    {
        SlideCommentDialogue* dialog = commentDialog();
        QList<QPushButton*> out;
        if (dialog)
            for (QPushButton* t : dialog->findChildren<QPushButton*>("slideCommentTile"))
                if (t->isVisible())
                    out << t;
        return out;
    }
    // Matches the raw tooltip against the name. A name with markup characters may be stored in
    // another form there, which is why `templateNameShownAsWritten` looks its tile up by
    // `templateId`.
    QPushButton* tile(const QString& name)
    {
        for (QPushButton* t : tiles())
            if (t->toolTip() == name)
                return t;
        return nullptr;
    }

private slots:
    void init()
    {
        // Installed before the application is built, so that nothing during start-up can ask the
        // real network.
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::microtomy, .workstation = "WS-MICRO-01", .user = user()});
        // Makes the help page the sole page underneath. The tests recognise a closed page by the
        // route being `Routes::help` again.
        nav().replaceAll(Routes::help);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
    }
    // Lets sounds, loader and pending work finish before the application is destroyed, with 10
    // seconds for the slower two instead of the usual 5. The connectivity service goes last,
    // because the application may use it until it is gone.
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // Follows the comment text from typing to the request: `  Seen ` is trimmed, the chosen
    // template adds `Section folded` after one space, and the body carries both the joined text
    // and the template's id, 51.
    void commentsDialogBuildsTheComments()
    {
        loadCassette();
        openSlide(720002);
        // An unedited page has no Save button. Many tests here read the button's visibility as the
        // sign that the page holds a change.
        QVERIFY(!save()->isVisible());
        QVERIFY(!find<QWidget>("slidePageReconciledRow")->isVisible());
        QTest::keyClicks(comments(), "  Seen ");
        tap(find<QToolButton>("slideCommentsTemplates"));
        QTRY_VERIFY(commentDialog());
        QTRY_COMPARE(tiles().size(), 5);
        // Four columns belong to the default window width; the test with a 1000 pixel wide window
        // expects three for the same five tiles.
        QTRY_COMPARE(commentDialog()->columnCount(), 4);
        saveArtefact(commentDialog(), "microtomy_slide_comments");
        QVERIFY(!find<QPushButton>("slideCommentSave")->isVisible());
        // Search narrows; a shorter text keeps the narrower list until emptied.
        auto* search = commentDialog()->findChild<QLineEdit*>("slideCommentSearch");
        QTest::keyClicks(search, "ch");
        QTRY_COMPARE(tiles().size(), 1);
        QTest::keyClick(search, Qt::Key_Backspace);
        QCOMPARE(tiles().size(), 1);
        // Tapping the icon empties the search, which brings all five tiles back.
        tap(commentDialog()->findChild<QToolButton*>("slideCommentSearchIcon"));
        QTRY_COMPARE(tiles().size(), 5);
        // `Chatter` is tapped twice to show that a second tap takes the choice back. If it did
        // not, its text and id would turn up beside those of `Folded section` in the checks below.
        tap(tile("Folded section"));
        tap(tile("Chatter"));
        tap(tile("Chatter"));
        QTRY_VERIFY(tile("Folded section")->property("chosen").toBool());
        QVERIFY(!tile("Chatter")->property("chosen").toBool());
        tap(find<QPushButton>("slideCommentSave"));
        QTRY_VERIFY(!commentDialog());
        QTRY_COMPARE(comments()->toPlainText(), QString("Seen Section folded"));
        QVERIFY(save()->isVisible());
        tap(save());
        QTRY_COMPARE(backend().requestsTo(kEdit).size(), 1);
        const QJsonObject body = backend().requestsTo(kEdit).at(0).json();
        QCOMPARE(body.value("slideComments").toString(), QString("Seen Section folded"));
        QCOMPARE(body.value("commentId").toString(), QString("51"));
        QCOMPARE(body.value("caseProcedureId").toInteger(), 880001);
        QTRY_COMPARE(nav().currentRoute(), Routes::help); // the state holder closed the page
    }

    // A template named with "&", "<" and ">" shows its name as written, on its tile and in its
    // tooltip.
    void templateNameShownAsWritten()
    {
        // On a Qt button a single `&` marks a shortcut and is not drawn, and a tooltip may be read
        // as rich text when it looks like markup. This name would lose characters if it were
        // passed on unescaped.
        const QString name = QStringLiteral("Folds < a mm & tears >");
        // The rename has to precede `loadCassette`, because that is when the templates are
        // fetched.
        renameCommentTemplate(backend(), "Microtomy Comments", 53, name);
        loadCassette();
        openSlide(720002);
        tap(find<QToolButton>("slideCommentsTemplates"));
        QTRY_VERIFY(commentDialog());
        QTRY_COMPARE(commentDialog()->columnCount(), 4); // laid out
        QPushButton* named = nullptr;
        for (QPushButton* t : tiles())
            if (t->property("templateId").toString() == "53")
                named = t;
        QVERIFY(named);
        QCOMPARE(shownText(named), name);
        QCOMPARE(shownToolTip(named), name);
    }

    // Leaving with Escape drops the tile chosen in the dialog but keeps what was typed before it
    // opened, trimmed: ` typed ` comes back as `typed`.
    void escapeGivesBackTheOpeningAndNarrowWindowsShowThreeColumns()
    {
        m_app->window().resize(1000, 800);
        loadCassette();
        openSlide(720002);
        QTest::keyClicks(comments(), " typed ");
        tap(find<QToolButton>("slideCommentsTemplates"));
        QTRY_VERIFY(commentDialog());
        QTRY_COMPARE(commentDialog()->columnCount(), 3);
        // Collects the distinct x positions of the tiles, so the three columns are confirmed by
        // the actual layout and not just by what `columnCount()` reports.
        QList<int> columns;
        for (QPushButton* t : tiles())
            if (!columns.contains(t->x()))
                columns << t->x();
        QCOMPARE(columns.size(), 3);
        tap(tile("Chatter"));
        QTest::keyClick(commentDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!commentDialog());
        QTRY_COMPARE(comments()->toPlainText(), QString("typed"));
        // The comments hold at most 1000 characters: a longer paste is cut.
        comments()->clear();
        // A paste arrives as one insertion, unlike typing, so the limit has to cut it: of 1200
        // characters 1000 remain.
        QApplication::clipboard()->setText(QString(1200, 'x'));
        comments()->setFocus();
        QTest::keyClick(comments(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(comments()->toPlainText().size(), 1000);
    }

    // Comments the templates take past 1000 characters are cut before a whole character: an emoji
    // on the edge goes, not half of it.
    void templatesPastTheLimitCutWholeCharacters()
    {
        loadCassette();
        openSlide(720002);
        // The limit counts UTF-16 units, and this emoji takes two, so the text is 999 + 2 = 1001
        // units long. A cut at exactly 1000 would keep one half of the pair; stepping back to a
        // whole character leaves the 999 letters.
        comments()->setPlainText(QString(999, u'a') +
                                 QStringLiteral("\U0001F600")); // as a stored comment shows
        tap(find<QToolButton>("slideCommentsTemplates"));
        QTRY_VERIFY(commentDialog());
        tap(tile("Folded section"));
        tap(find<QPushButton>("slideCommentSave"));
        QTRY_VERIFY(!commentDialog());
        // Polls the short tail first and then compares the full text, so the wait ends on the
        // emoji being gone.
        QTRY_COMPARE(comments()->toPlainText().right(3), QString("aaa"));
        QCOMPARE(comments()->toPlainText(), QString(999, u'a'));
    }

    void fieldsAndTheirLimits()
    {
        loadCassette();
        openSlide(720002);
        auto* level = find<QLineEdit>("slidePageLevelInfo");
        level->selectAll();
        // Eleven digits are typed and ten are kept, so the eleventh is refused. The three spaces
        // typed next over the selected text leave the field empty, as blanks alone do not count as
        // content.
        QTest::keyClicks(level, "12345678901");
        QCOMPARE(level->text(), QString("1234567890"));
        level->selectAll();
        QTest::keyClicks(level, "   ");
        QCOMPARE(level->text(), QString());
        QVERIFY(save()->isVisible());
        // A tap beside the fields takes the focus away.
        m_app->window().activateWindow();
        // A widget reports focus only while its window is active, so without this wait the
        // `hasFocus()` checks could fail whatever the page does.
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        tap(level);
        QTRY_VERIFY(level->hasFocus());
        QWidget* body = find<QWidget>("slidePageBody");
        // The point 5 pixels in from the lower left corner of the body is meant to miss every
        // field, so the click lands on the background.
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(5, body->height() - 5));
        QTRY_VERIFY(!level->hasFocus());
        // Leaving by the back arrow, once the edits may go, sends nothing.
        tap(find<QToolButton>("slidePageBack"));
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
        QVERIFY(m_app->waitUntilIdle());
        // The wait for idle comes first, because a request sent late would otherwise escape the
        // count.
        QCOMPARE(backend().requestsTo(kEdit).size() + backend().requestsTo(kSwap).size(), 0);
    }

    // The page opens with `U1` in the reconciled field. Each row gives the code, the text expected
    // in the field afterwards and the message expected, where an empty message means that none may
    // appear.
    void scansOnTheReconciledRow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reconciled");
        QTest::addColumn<QString>("message");
        QTest::newRow("free unstained") << "S24-101;A1;5"
                                        << "U2" << QString();
        // The code is in lower case on purpose. Were it compared by exact case, no slide would
        // match and the "no material" message would appear, which this row rules out.
        QTest::newRow("already reconciled") << "s24-101;a1;1"
                                            << "U1" << QString();
        // A stained slide of the cassette is known but cannot be swapped in, so the field stays as
        // it was and no message is shown, unlike for an unknown code.
        QTest::newRow("stained") << "S24-101;A1;2"
                                 << "U1" << QString();
        QTest::newRow("unknown") << "S24-101;A1;99"
                                 << "U1" << AddOrEditSlidesViewState::kNoMaterial;
    }
    void scansOnTheReconciledRow()
    {
        QFETCH(QString, code);
        QFETCH(QString, reconciled);
        QFETCH(QString, message);
        loadCassette();
        openSlide(720004);
        auto* field = find<QLineEdit>("slidePageReconciled");
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QString("U1"));
        m_app->saveScreenshot("microtomy_slide_page");
        // Taken just before the scan, as earlier steps may have asked for sounds too. Only an
        // increase after this point belongs to the scan.
        const quint64 soundsBefore = m_app->screen().soundsAsked();
        scanner(code);
        // Three of the four rows expect the field to stay at `U1`, and that comparison would
        // succeed at once. The pause gives the scan time to be handled, so that a wrong change
        // would be seen.
        settle(100);
        QTRY_COMPARE(field->text(), reconciled);
        QCOMPARE(save()->isVisible(), reconciled != "U1");
        if (!message.isEmpty()) {
            QTRY_VERIFY(showsText(message));
            QVERIFY(m_app->screen().soundsAsked() > soundsBefore);
        } else {
            QVERIFY(!showsText(AddOrEditSlidesViewState::kNoMaterial));
        }
        if (reconciled == "U2") {
            tap(save());
            QTRY_COMPARE(backend().requestsTo(kSwap).size(), 1);
            // The id sent is that of the slide swapped in, 720005, and not that of the slide the
            // page was opened for, 720004.
            QCOMPARE(backend().requestsTo(kSwap).at(0).json().value("swappedSlideMaterialId").toInteger(),
                     720005);
            QTRY_COMPARE(nav().currentRoute(), Routes::help);
        }
    }

    // A code scanned while the user types in a field is that field's text, as everywhere: it
    // swaps nothing in behind the user's back. The read-only reconciled field takes no text: a
    // scan with the focus there is a scan.
    void aScanIntoAFocusedFieldIsItsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("level info") << "slidePageLevelInfo";
        QTest::newRow("storage location") << "slidePageLocation";
        QTest::newRow("comments") << "slideCommentsText";
        QTest::newRow("reconciled") << "slidePageReconciled";
    }
    void aScanIntoAFocusedFieldIsItsText()
    {
        QFETCH(QString, name);
        // The reconciled field is read-only, so this row expects the opposite of the others: the
        // scan swaps the slide and a swap is sent, where the other fields take the text and send
        // an edit.
        const bool scans = name == "slidePageReconciled";
        loadCassette();
        openSlide(720004);
        auto* field = find<QWidget>(name);
        QVERIFY(field && field->isVisible());
        auto* comments = qobject_cast<QPlainTextEdit*>(field);
        // A plain text edit is a scroll area whose viewport receives the mouse, so the tap has to
        // go there to give it the focus.
        tap(comments ? comments->viewport() : field);
        QTRY_VERIFY(field->hasFocus());
        if (!scans)
            QTest::keyClicks(field, "R2");
        // The time passed lies a second after now, clear of the `R2` typed just before, so the two
        // are not close together in time.
        test::wedgeScan(field, "S24-101;A1;5", test::WedgeStyle::plain,
                        QDateTime::currentMSecsSinceEpoch() + 1000);
        QVERIFY(m_app->waitUntilIdle());
        settle(100);
        QCOMPARE(find<QLineEdit>("slidePageReconciled")->text(), QString(scans ? "U2" : "U1"));
        if (!scans) {
            const QString text = comments ? comments->toPlainText() : qobject_cast<QLineEdit*>(field)->text();
            // Looks for `R2S` and not the whole code, since a field may be too short: the level
            // info holds ten characters, so `R2S24-101;A1;5` would end there as `R2S24-101;`.
            QVERIFY2(text.contains("R2S"),
                     qPrintable(text)); // the typed text, then the code as far as it fits
        }
        tap(save());
        QTRY_COMPARE(backend().requestsTo(scans ? kSwap : kEdit).size(), 1);
        QCOMPARE(backend().requestsTo(scans ? kEdit : kSwap).size(), 0);
    }

    // Emptying the field after a swap was scanned cancels that swap. What is left is a slide
    // without a reconciled one, which is saved as an edit, so the earlier scan must not decide the
    // endpoint.
    void emptiedReconciledSendsAnEdit()
    {
        loadCassette();
        openSlide(720004);
        scanner("S24-101;A1;5");
        QTRY_COMPARE(find<QLineEdit>("slidePageReconciled")->text(), QString("U2"));
        tap(find<QToolButton>("slidePageReconciledEdit"));
        QCOMPARE(find<QLineEdit>("slidePageReconciled")->text(), QString());
        // With nothing left to empty, the button is disabled.
        QVERIFY(!find<QToolButton>("slidePageReconciledEdit")->isEnabled());
        tap(save());
        QTRY_COMPARE(backend().requestsTo(kEdit).size(), 1);
        QCOMPARE(backend().requestsTo(kSwap).size(), 0);
    }

    // The page takes scans only while its reconciled row is shown.
    void noReconciledRowNoScans()
    {
        loadCassette();
        openSlide(720002);
        scanner("S24-101;A1;5");
        // The test expects nothing to happen, so it first waits until all work is done; checking
        // at once would pass even if the scan were still under way.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!save()->isVisible());
        QCOMPARE(find<QLineEdit>("slidePageReconciled")->text(), QString());
    }

    void placeholderQuestionAndScansUnderIt()
    {
        loadCassette();
        openSlide(720004);
        QTest::keyClicks(comments(), "Cut at ?? microns");
        tap(save());
        QTRY_VERIFY(popupButton("No"));
        // A scan under the question changes nothing.
        scanner("S24-101;A1;5");
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(find<QLineEdit>("slidePageReconciled")->text(), QString("U1"));
        tap(popupButton("No"));
        // The save resumes after the popup has closed. Without this wait the check for no requests
        // would run before the page had acted on the answer.
        popupClosed();
        QCOMPARE(nav().currentRoute(), Routes::microtomyAddOrEditSlide);
        QCOMPARE(backend().requestsTo(kEdit).size(), 0);
        // "Yes" goes on with the edit.
        tap(save());
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(backend().requestsTo(kEdit).size(), 1);
    }

    // The question depends on the page: `kReplace` while it is unedited and `kReplaceEdited` once
    // the location was typed, since replacing drops that edit. "Yes" closes the page and posts an
    // add that names the old slide and its procedure and carries no comments.
    void replaceClosesThePageAndReplaces()
    {
        loadCassette();
        openSlide(720004);
        tap(find<QToolButton>("slidePageReplace"));
        QTRY_COMPARE(popupMessage(), AddOrEditSlidesViewState::kReplace);
        tap(popupButton("No"));
        popupClosed();
        QTest::keyClicks(find<QLineEdit>("slidePageLocation"), "R2");
        tap(find<QToolButton>("slidePageReplace"));
        QTRY_COMPARE(popupMessage(), AddOrEditSlidesViewState::kReplaceEdited);
        scanner("S24-101;A1;5"); // under the question: ignored
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(find<QLineEdit>("slidePageReconciled")->text(), QString("U1"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
        QTRY_COMPARE(backend().requestsTo(kAdd).size(), 1);
        const QJsonObject body = backend().requestsTo(kAdd).at(0).json();
        QCOMPARE(body.value("slideMaterialId").toInteger(), 720004);
        QCOMPARE(body.value("caseProcedureId").toInteger(), 880003);
        QVERIFY(!body.contains("slideComments"));
    }

    // The page goes while its question is open: answering afterwards touches nothing.
    void pageClosedWhileAsking()
    {
        loadCassette();
        openSlide(720002);
        QTest::keyClicks(comments(), "??");
        tap(save());
        QTRY_VERIFY(popupButton("Yes"));
        // The dialog belongs to the window and not to the page, so it stays open after the pop and
        // its "Yes" can still be tapped. The waiting save must then notice that its page is gone
        // and send nothing.
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
        tap(popupButton("Yes"));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kEdit).size(), 0);
    }

    // Walks the add page from the saved cards through a refused duplicate, the search, two new
    // stains and a cassette change to the request. The steps build on each other: the cards and
    // the body checked at the end come from the choices made earlier.
    void stainsEditorAddMode()
    {
        loadCassette();
        AddOrEditStains::openAdd();
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyAddOrEditStains);
        QTRY_COMPARE(find<QLabel>("stainsPageTitle")->text(), QString("Add/Edit Stain"));
        // These lookups run afresh on each call, so no button pointer is kept across a search or a
        // choice that may rebuild the list.
        auto procedures = [&] { return m_app->window().findChildren<QPushButton*>("stainsProcedure"); };
        auto procedure = [&](const QString& name) -> QPushButton* {
            for (QPushButton* p : procedures())
                if (p->property("procedureName").toString() == name && p->isVisible())
                    return p;
            return nullptr;
        };
        QTRY_VERIFY(procedure("P53"));
        QVERIFY(!find<QLabel>("stainsNewHeading"));
        QVERIFY(!find<QPushButton>("stainsPageSave")->isVisible());
        // Saved cards last first.
        auto savedCards = [&] { return m_app->window().findChildren<QWidget*>("stainSavedCard"); };
        // Two stains come from the stored cassette and the third is the default one appended by
        // `loadCassette`.
        QTRY_COMPARE(savedCards().size(), 3);
        QCOMPARE(savedCards().first()->property("caseProcedureId").toLongLong(), 880009);

        // A procedure saved on the cassette: the duplicate question, "No" adds nothing.
        tap(procedure("CK7"));
        QTRY_COMPARE(popupMessage(), stainsrules::kDuplicate);
        tap(popupButton("No"));
        popupClosed();
        QVERIFY(!find<QLabel>("stainsNewHeading"));
        QVERIFY(area().loaded()->newlyAddedStainsList.value_or(QList<StainsModel>{}).isEmpty());

        // The search keeps the whole test when its name matches.
        auto* search = find<QLineEdit>("stainsSearch");
        // The blank inside the word is deliberate: `immu no` still finds the test `Immuno`. `CK7`
        // disappears, while `P53` and `Ki 67` stay because of the test they belong to.
        QTest::keyClicks(search, "immu no");
        QTRY_VERIFY(!procedure("CK7"));
        QVERIFY(procedure("P53") && procedure("Ki 67"));
        tap(procedure("Ki 67"));
        QTRY_VERIFY(procedure("Ki 67") && procedure("Ki 67")->property("chosen").toBool());
        // Empties the search. The choice made under the narrowed list has to survive the return to
        // the full one.
        tap(find<QToolButton>("stainsSearchButton"));
        QTRY_VERIFY(procedure("CK7"));
        QVERIFY(procedure("Ki 67")->property("chosen").toBool());
        tap(procedure("P53"));
        auto newCards = [&] { return m_app->window().findChildren<QWidget*>("stainNewCard"); };
        QTRY_COMPARE(newCards().size(), 2);
        QVERIFY(find<QLabel>("stainsNewHeading")->isVisible());
        // `Ki 67` was chosen first and `P53` second, so the first card is `P53` with number 2. The
        // request further down lists them the other way round, 3201 before 3202.
        QCOMPARE(newCards().at(0)->property("slNo").toLongLong(), 2); // newest first
        QCOMPARE(newCards().at(0)->findChild<QLabel*>("stainCardCassettes")->text(), QString("ALL"));
        QVERIFY(find<QPushButton>("stainsPageSave")->isVisible());
        m_app->saveScreenshot("microtomy_stains_editor");

        // A default stain's cassettes cannot be changed.
        QWidget* standard = savedCards().first();
        tap(standard->findChild<QToolButton*>("stainCardEdit"));
        QTRY_VERIFY(showsText(stainsrules::kDefaultNotEditable));

        // The dialog's result shows on the new stain's card.
        tap(newCards().at(0)->findChild<QToolButton*>("stainCardEdit"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        OverlayDialog* dialog = OverlayDialog::topRoute(&m_app->window());
        // A new stain starts on all cassettes, so the box for all is ticked. The dialog's Save
        // stays hidden until something differs from that.
        QVERIFY(dialog->findChild<QCheckBox*>("editStainAll")->isChecked());
        QVERIFY(!dialog->findChild<QPushButton*>("editStainSave")->isVisible());
        saveArtefact(dialog, "microtomy_edit_stain");
        // Ticked in the order 3, 1 to show that the result is sorted: the card reads `A1,A3` and
        // the request carries `1 & 3`. Ticking a single cassette also clears the box for all.
        tap(dialog->findChild<QCheckBox*>("editStainCassette_3"));
        tap(dialog->findChild<QCheckBox*>("editStainCassette_1"));
        QVERIFY(!dialog->findChild<QCheckBox*>("editStainAll")->isChecked());
        tap(dialog->findChild<QPushButton*>("editStainSave"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QTRY_COMPARE(newCards().at(0)->findChild<QLabel*>("stainCardCassettes")->text(), QString("A1,A3"));

        tap(find<QPushButton>("stainsPageSave"));
        QTRY_COMPARE(backend().requestsTo(kStains).size(), 1);
        const QJsonObject body = backend().requestsTo(kStains).at(0).json();
        QCOMPARE(body.value("caseId").toInteger(), 61001);
        QCOMPARE(body.value("userId").toInteger(), 1001);
        QCOMPARE(body.value("workstationId").toString(), QString("WS-MICRO-01"));
        QCOMPARE(body.value("accessionNumber").toString(), QString("S24-101"));
        QCOMPARE(body.value("cassetteMaterialId").toInteger(), 710101);
        const QJsonArray tests = body.value("testsInfo").toArray();
        QCOMPARE(tests.size(), 2);
        QCOMPARE(tests.at(0).toObject().value("procedureId").toInteger(), 3201);
        QCOMPARE(tests.at(1).toObject().value("procedureId").toInteger(), 3202);
        QCOMPARE(tests.at(1).toObject().value("cassetteNumber").toString(), QString("1 & 3"));
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
    }

    void savedStainCassettesAskBeforeRemoving()
    {
        loadCassette();
        AddOrEditStains::openAdd();
        // Finds the card by its procedure id each time, because it is read again after changes
        // that may replace the card widgets.
        auto pasCard = [&]() -> QWidget* {
            for (QWidget* card : m_app->window().findChildren<QWidget*>("stainSavedCard"))
                if (card->property("caseProcedureId").toLongLong() == 880002)
                    return card;
            return nullptr;
        };
        QTRY_VERIFY(pasCard());
        QCOMPARE(pasCard()->findChild<QLabel*>("stainCardCassettes")->text(), QString("A1,A2"));
        // The close button leaves the stain as it was.
        tap(pasCard()->findChild<QWidget*>("stainCardBox"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        OverlayDialog* dialog = OverlayDialog::topRoute(&m_app->window());
        QVERIFY(dialog->findChild<QCheckBox*>("editStainCassette_2")->isChecked());
        tap(dialog->findChild<QCheckBox*>("editStainCassette_2"));
        tap(dialog->findChild<QPushButton*>("editStainClose"));
        popupClosed();
        QCOMPARE(pasCard()->findChild<QLabel*>("stainCardCassettes")->text(), QString("A1,A2"));
        QVERIFY(!area().loaded()->isStainEdit);
        // Removing a cassette from a saved stain asks first.
        tap(pasCard()->findChild<QToolButton*>("stainCardEdit"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        dialog = OverlayDialog::topRoute(&m_app->window());
        tap(dialog->findChild<QCheckBox*>("editStainCassette_2"));
        tap(dialog->findChild<QPushButton*>("editStainSave"));
        // The change would take the saved stain from `1,2` to `1`. Since a cassette is lost, the
        // dialog's Save leads to a question before the card changes.
        QTRY_COMPARE(popupMessage(), stainsrules::kUpdateCassettes);
        tap(popupButton("Yes"));
        popupClosed();
        QTRY_COMPARE(pasCard()->findChild<QLabel*>("stainCardCassettes")->text(), QString("A1"));
        QVERIFY(find<QPushButton>("stainsPageSave")->isVisible());
        // Once accepted, a further change of the same stain no longer asks.
        tap(pasCard()->findChild<QToolButton*>("stainCardEdit"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        dialog = OverlayDialog::topRoute(&m_app->window());
        tap(dialog->findChild<QCheckBox*>("editStainCassette_3"));
        tap(dialog->findChild<QCheckBox*>("editStainCassette_1"));
        tap(dialog->findChild<QPushButton*>("editStainSave"));
        // This wait also proves that no question came up: a second popup would stay on top and the
        // check for no open dialog would time out. The change removes cassette 1 and adds 3, so it
        // would have asked the first time.
        popupClosed();
        QTRY_COMPARE(pasCard()->findChild<QLabel*>("stainCardCassettes")->text(), QString("A3"));
    }

    // The editor goes while its duplicate question is open; the comments dialog outlives its page.
    void pagesClosedUnderTheirDialogs()
    {
        loadCassette();
        AddOrEditStains::openAdd();
        QPushButton* ck7 = nullptr;
        // The lambda runs again on each poll and the assignment keeps the tile that made the
        // condition true, so `ck7` is set once the wait succeeds.
        QTRY_VERIFY((ck7 = [&]() -> QPushButton* {
            for (QPushButton* p : m_app->window().findChildren<QPushButton*>("stainsProcedure"))
                if (p->property("procedureName").toString() == "CK7")
                    return p;
            return nullptr;
        }()));
        tap(ck7);
        QTRY_VERIFY(popupButton("Yes"));
        // As with the slide page, the question outlives the page. Its late "Yes" must not add the
        // stain to the state, which the empty list below confirms.
        nav().pop();
        tap(popupButton("Yes"));
        popupClosed();
        QVERIFY(area().loaded()->newlyAddedStainsList.value_or(QList<StainsModel>{}).isEmpty());

        openSlide(720002);
        tap(find<QToolButton>("slideCommentsTemplates"));
        QTRY_VERIFY(commentDialog());
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
        // The dialog has no page left to give its text to, so closing it must work without
        // touching the page's fields.
        QTest::keyClick(commentDialog(), Qt::Key_Escape);
        popupClosed();
    }

    // The network came back: the reconnect save goes through, its reload gets nothing. The cassette
    // holds a verification not yet finished, so the page above the case screen keeps its body and
    // its Save still sends.
    void pagesKeepWorkingAfterAFailedReload_data()
    {
        QTest::addColumn<bool>("stains");
        QTest::newRow("slide page") << false;
        QTest::newRow("stains editor") << true;
    }
    void pagesKeepWorkingAfterAFailedReload()
    {
        QFETCH(bool, stains);
        loadCassette();
        // Marks a slide as verified without saving it, which leaves the case with unfinished work.
        // The failed reload must not throw that away, and the test checks at its end that the one
        // verification is still held.
        area().add(SlideVerificationEvent{"S24-101;A1;1"});
        QVERIFY(area().loaded()->isMicrotomyAreaEdited);
        QPushButton* p53 = nullptr;
        const auto findP53 = [&]() -> QPushButton* {
            for (QPushButton* p : m_app->window().findChildren<QPushButton*>("stainsProcedure"))
                if (p->property("procedureName").toString() == "P53" && p->isVisible())
                    return p;
            return nullptr;
        };
        if (stains) {
            AddOrEditStains::openAdd();
            QTRY_VERIFY((p53 = findP53()));
        } else {
            openSlide(720002);
        }
        const QString details = QStringLiteral("/api/v1/microtomy/getmicrotomydetails");
        // `loadCassette` has already fetched the details, so the reload is recognised by the count
        // growing past this number.
        const qsizetype loads = backend().requestsTo(details).size();
        // Set after the first load and limited to one answer, so it hits the reload and later
        // requests are served normally.
        backend().setFault(details, fake::Fault{.status = 500, .remaining = 1});
        // Starts watching before the save, so a message that is shown briefly and is gone by the
        // time of the check still counts.
        ShownTexts shown;
        result(area().saveBeforeSessionEnd(true));
        QTRY_VERIFY(backend().requestsTo(details).size() > loads);
        QVERIFY(m_app->waitUntilIdle());
        QTRY_VERIFY(shown.seen(MicrotomyError::kMessage));
        QVERIFY(area().loaded());
        QCOMPARE(area().loaded()->newlyVerifiedSlides.size(), 1);
        QVERIFY(find<QWidget>(stains ? "stainsPageBody" : "slidePageBody")->isVisible());
        if (stains) {
            // Looked up again because the tile found before the reload may have been replaced.
            QTRY_VERIFY((p53 = findP53()));
            tap(p53);
            QTRY_VERIFY(find<QPushButton>("stainsPageSave")->isVisible());
            tap(find<QPushButton>("stainsPageSave"));
            QTRY_COMPARE(backend().requestsTo(kStains).size(), 1);
        } else {
            QTest::keyClicks(find<QLineEdit>("slidePageLevelInfo"), "L2");
            QVERIFY(save()->isVisible());
            tap(save());
            QTRY_COMPARE(backend().requestsTo(kEdit).size(), 1);
        }
    }

    void backArrowResetsTheLists()
    {
        loadCassette();
        AddOrEditStains::openAdd();
        QTRY_VERIFY(find<QLineEdit>("stainsSearch"));
        QPushButton* p53 = nullptr;
        QTRY_VERIFY((p53 = [&]() -> QPushButton* {
            for (QPushButton* p : m_app->window().findChildren<QPushButton*>("stainsProcedure"))
                if (p->property("procedureName").toString() == "P53")
                    return p;
            return nullptr;
        }()));
        tap(p53);
        QTRY_VERIFY(area().loaded()->isStainEdit);
        tap(find<QToolButton>("stainsPageBack"));
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
        QVERIFY(!area().loaded()->isStainEdit);
        // The fallback list holds one element on purpose: if the state had no list at all, the
        // check would fail. Leaving the page has to put empty lists in the state, not merely
        // missing ones.
        QVERIFY(area().loaded()->newlyAddedStainsList.value_or(QList<StainsModel>{1}).isEmpty());
        QVERIFY(area().loaded()->currentStainsList.value_or(QList<StainsModel>{1}).isEmpty());
        QCOMPARE(backend().requestsTo(kStains).size(), 0);
    }

    // Edits typed on these pages are kept nowhere else: every way back asks before dropping them,
    // "No" keeps the page as it was, "Yes" leaves without saving. A page without edits closes at once.
    void backWithTypedEditsAsksFirst_data()
    {
        // A row combines the page, the way back and whether something was edited. The last one
        // goes back from an unedited page, where no question may appear.
        QTest::addColumn<bool>("stains");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("edited");
        QTest::newRow("back arrow") << false << "arrow" << true;
        QTest::newRow("mouse back button") << false << "mouse" << true;
        QTest::newRow("Alt+Left") << false << "alt+left" << true;
        QTest::newRow("stains, Alt+Left") << true << "alt+left" << true;
        QTest::newRow("no edits, mouse back button") << false << "mouse" << false;
    }
    void backWithTypedEditsAsksFirst()
    {
        QFETCH(bool, stains);
        QFETCH(QString, gesture);
        QFETCH(bool, edited);
        loadCassette();
        const QString route = stains ? Routes::microtomyAddOrEditStains : Routes::microtomyAddOrEditSlide;
        const QString prefix = stains ? QStringLiteral("stainsPage") : QStringLiteral("slidePage");
        // Opens the slide page as a side effect and yields its level field. On the stains rows it
        // is null, so `level` may be used only where `stains` is false.
        auto* level = [&]() -> QLineEdit* {
            if (stains)
                return nullptr;
            openSlide(720002);
            return find<QLineEdit>("slidePageLevelInfo");
        }();
        auto newCards = [&] { return m_app->window().findChildren<QWidget*>("stainNewCard").size(); };
        if (stains) {
            AddOrEditStains::openAdd();
            QPushButton* p53 = nullptr;
            QTRY_VERIFY((p53 = [&]() -> QPushButton* {
                for (QPushButton* p : m_app->window().findChildren<QPushButton*>("stainsProcedure"))
                    if (p->property("procedureName").toString() == "P53" && p->isVisible())
                        return p;
                return nullptr;
            }()));
            tap(p53);
            QTRY_COMPARE(newCards(), 1);
        } else if (edited) {
            // The focus goes to the field first, so that in the Alt+Left row the keystroke starts
            // from the field being edited.
            tap(level);
            QTRY_VERIFY(level->hasFocus());
            level->selectAll();
            QTest::keyClicks(level, "L2");
        }
        auto goBack = [&] {
            QWidget* page = nav().currentWidget();
            if (gesture == "arrow") {
                tap(find<QToolButton>(prefix + "Back"));
            } else if (gesture == "mouse") {
                QTest::mouseClick(find<QWidget>(prefix + "Body"), Qt::BackButton);
            } else {
                QWidget* focused = m_app->window().focusWidget();
                // The key goes to the focused widget if it lies within the page, as from a real
                // keyboard, since a text field sees it before the page does. With the focus
                // elsewhere the page gets it directly.
                QTest::keyClick(focused && page->isAncestorOf(focused) ? focused : page, Qt::Key_Left,
                                Qt::AltModifier);
            }
        };
        goBack();
        if (!edited) {
            QTRY_COMPARE(nav().currentRoute(), Routes::help);
            QVERIFY(!OverlayDialog::topRoute(&m_app->window()));
            return;
        }
        QTRY_COMPARE(popupMessage(), QString("Your changes will be discarded. Do you wish to continue?"));
        tap(popupButton("No"));
        popupClosed();
        QCOMPARE(nav().currentRoute(), route);
        QVERIFY(find<QPushButton>(prefix + "Save")->isVisible());
        // "No" has to leave the edit itself in place, not just the page: the new stain's card, or
        // the text `L2`.
        if (stains)
            QCOMPARE(newCards(), 1);
        else
            QCOMPARE(level->text(), QString("L2"));

        goBack();
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::help);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!area().loaded()->isStainEdit);
        // Discarding is not saving, so neither page's endpoint may have been called, whichever
        // page the row opened.
        QCOMPARE(backend().requestsTo(kEdit).size() + backend().requestsTo(kStains).size(), 0);
    }

    // The stain is stored on cassettes `1,2` while the case has just one. The page then shows it
    // as being on all, and ticking cassette 1 means the same as all, so the box does not stay
    // ticked and nothing counts as edited.
    void editModeOnOneCassette()
    {
        loadCassette(1);
        const StainsModel stain = area().loaded()->stains->at(1); // PAS on cassettes 1 and 2
        AddOrEditStains::openEdit(stain);
        QTRY_COMPARE(find<QLabel>("stainsPageTitle")->text(), QString("Edit Additional Stain"));
        QTRY_VERIFY(find<QCheckBox>("stainEditAll"));
        QVERIFY(find<QCheckBox>("stainEditAll")->isChecked());
        QCheckBox* only = find<QCheckBox>("stainEditCassette_1");
        QVERIFY(!only->isChecked());
        tap(only);
        QTRY_VERIFY(!find<QCheckBox>("stainEditCassette_1")->isChecked());
        QVERIFY(!area().loaded()->isStainEdit);
        QVERIFY(!find<QPushButton>("stainsPageSave")->isVisible());
        // One cassette: no card offers a cassette change.
        tap(find<QToolButton>("stainsPageBack"));
        AddOrEditStains::openAdd();
        QTRY_VERIFY(!m_app->window().findChildren<QWidget*>("stainSavedCard").isEmpty());
        QVERIFY(!find<QToolButton>("stainCardEdit"));
    }

    // From "all" a tap on box 2 means cassette 2 alone and not all but 2, so the stain becomes
    // `2`. That takes it off the other cassettes of a saved stain, so Save asks before it sends.
    void editModeAsksBeforeRemoving()
    {
        loadCassette();
        const StainsModel stain = area().loaded()->stains->at(0); // "all"
        AddOrEditStains::openEdit(stain);
        QTRY_VERIFY(find<QCheckBox>("stainEditCassette_2"));
        tap(find<QCheckBox>("stainEditCassette_2"));
        QTRY_COMPARE(area().loaded()->currentStainForEdit->cassetteNumber, QString("2"));
        QTRY_VERIFY(find<QPushButton>("stainsPageSave")->isVisible());
        m_app->saveScreenshot("microtomy_stain_edit_mode");
        tap(find<QPushButton>("stainsPageSave"));
        QTRY_COMPARE(popupMessage(), stainsrules::kUpdateCassettes);
        tap(popupButton("No"));
        // After "No" the test waits for all work to end, then checks that nothing was sent. The
        // edit is still there, so the same Save can be tapped again.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kStains).size(), 0);
        tap(find<QPushButton>("stainsPageSave"));
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(backend().requestsTo(kStains).size(), 1);
        const QJsonArray tests = backend().requestsTo(kStains).at(0).json().value("testsInfo").toArray();
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests.at(0).toObject().value("cassetteNumber").toString(), QString("2"));
    }
};

// Creates the application object and runs the private slots as tests. The class is declared in
// this source file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestMicrotomySlidePages)
#include "tst_microtomy_slide_pages.moc"
