// The jar details panel and its cassette comments dialog against the fake back end, hosted like a
// station's jar page with previous and next arrows; and the package and address pickers, opened
// with a fake case-assembly side.
#include "AlwaysOnline.h"
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding_jar_information/EmbeddingCassetteCommentsDialogue.h"
#include "view/embedding_module/embedding_jar_information/JarDetailsView.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/widgets/RadioSelectionDialog.h"
#include "view/widgets/SearchableSelectionPopup.h"
#include "view/widgets/bloc/SearchableSelection.h"

#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace test;

namespace {

// The tests look up requests and inject a delay by this path, so it has to be the one the panel
// asks for. With another path lastSequence() would give -1 even after a jar has loaded.
const QString kJarPath = QStringLiteral("/api/v1/embedding/getjardetails");

// A station's jar page: the panel between a previous and a next arrow that follow the loaded jar.
class JarPage : public QWidget {
public:
    // The state holder is kept by reference in the follow lambda, so it must outlive the page. The
    // two buttons and the panel are children of the page, which deletes them.
    JarPage(JarDetailsView::Options options, JarInformationBloc& bloc)
    {
        auto* row = new QHBoxLayout(this);
        previous = new QPushButton(QStringLiteral("<"), this);
        previous->setObjectName("jarPrevious");
        next = new QPushButton(QStringLiteral(">"), this);
        next->setObjectName("jarNext");
        panel = new JarDetailsView(std::move(options), this);
        row->addWidget(previous);
        row->addWidget(panel, 1);
        row->addWidget(next);
        // The arrows turn pages through the shared page controller and not through the panel
        // pointer, which is also how the tests turn pages without a click.
        connect(previous, &QPushButton::clicked, [] { JarDetailsView::pageController().previousPage(); });
        connect(next, &QPushButton::clicked, [] { JarDetailsView::pageController().nextPage(); });
        auto follow = [this, &bloc] {
            previous->setVisible(JarPaging::showPrevious(bloc.state()));
            next->setVisible(JarPaging::showNext(bloc.state()));
        };
        // The page is the connection's context, so the connection ends with the page and a later
        // state change cannot run the lambda on deleted buttons.
        connect(&bloc, &BlocBase::stateChanged, this, follow);
        // The signal reports changes only. This first call fits the arrows to the state the holder
        // already has; without it both would show until the next change.
        follow();
    }
    QPushButton* previous;
    QPushButton* next;
    JarDetailsView* panel;
};

// Case assembly's side as the pickers see it.
class FakeCaseAssembly final : public CaseAssemblySelectionLink {
public:
    // Events are kept in order of arrival. The fake lives as long as the test object, so init()
    // has to clear this list, or the counts would include events of an earlier test.
    QList<ShowPathAssignmentDialogEvent> events;
    PackageDetailsSnapshot snapshot;
    void showPathAssignmentDialog(const ShowPathAssignmentDialogEvent& event) override
    {
        events.append(event);
    }
    PackageDetailsSnapshot packageDetailsState() const override { return snapshot; }
    // The snapshot is stored before the signal goes out, so a listener that calls
    // packageDetailsState() from its slot reads the new value and not the previous one.
    void publish(PackageDetailsSnapshot next)
    {
        snapshot = std::move(next);
        emit packageDetailsChanged();
    }
    // The signal carries no data and reaches every connected listener, so a picker has to decide
    // by itself whether a success still concerns it. Several tests send it twice for that reason.
    void succeed() { emit editPackageSuccess(); }
};

// A receiver id of 0 stands for a package without a receiver and leaves the account id at 0 too.
// Otherwise the account is derived from the receiver: id 7 gives 3100 + 7 = 3107, the value
// packageChoiceStartsAssignment() expects.
CaseAssemblyPackageModel package(qint64 id, const QString& number, const QString& receiver, qint64 receiverId,
                                 const QString& destination)
{
    CaseAssemblyPackageModel p;
    p.packageId = id;
    p.packageNumber = number;
    p.receiverUserName = receiver;
    p.receiverUserId = receiverId;
    p.destinationAcctId = receiverId ? 3100 + receiverId : 0;
    p.destinationLocationName = destination;
    return p;
}

// City and state are the same for each address, so the tests tell addresses apart by id, label and
// first line. The zip may be empty, as it is for the annex.
AddressModel address(qint64 id, const QString& label, const QString& line1, const QString& zip)
{
    AddressModel a;
    a.addressId = id;
    a.addressLabel = label;
    a.address1 = line1;
    a.city = "Austin";
    a.state = "TX";
    a.zip = zip;
    return a;
}

} // namespace

// Qt Test runs the private slots as test functions, with init() before and cleanup() after each
// run. The harness and its back end are built anew each time, while the storage, the connectivity
// stub and the case-assembly fake live for the whole run and are reset by hand. A panel test calls
// open() first and then reads labels by object name; a picker test goes through openPackages() or
// openRadio(), or builds its dialog directly.
class TestJarPanelDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    // Set by open() and used without a null check by inPanel() and cards(), so a test must open a
    // jar before it reads the panel. It is set to null before the harness that shows the page goes
    // away.
    JarPage* m_page = nullptr;
    FakeCaseAssembly m_caseAssembly;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    // Looked up on each call and not kept, because the harness and its composition are replaced
    // between tests, and once in the middle of commentsCutAtThreeLines().
    JarInformationBloc& bloc() { return m_app->composition().get<JarInformationBloc>(); }
    QWidget& window() { return m_app->window(); }

    // Takes the first case type config of the fixture record, so the order of that array matters
    // to the panel tests.
    static AccountCaseTypeConfig jarConfig()
    {
        const QJsonArray configs =
            fake::FakeBackend::fixture("records/jar_details.json")["caseTypeConfigs"].toArray();
        return AccountCaseTypeConfig::fromMap(configs.at(0).toObject());
    }

    // The jar number counts from 1 while the panel's pages count from 0, so jar 2 opens on page 1.
    // A failed check in here returns from this helper only: the failure is recorded, but the
    // calling test goes on with its next line.
    void open(qint64 caseId, qint64 jar, std::optional<AccountCaseTypeConfig> config = jarConfig())
    {
        JarDetailsView::Options options;
        options.config = std::move(config);
        options.caseId = caseId;
        options.labAccountId = 2101;
        options.labOrgId = 1001;
        options.jarSequence = jar;
        options.caseType = "GI Histology_PLUS";
        m_page = new JarPage(options, bloc());
        m_app->window().navigator().pushWidget("jarPage", m_page);
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // Any state other than loading ends this wait, a failure included, which lets
        // failedFetch() use the same helper. It is therefore no proof that the wanted jar has
        // arrived.
        QTRY_VERIFY(!std::holds_alternative<JarInformationLoading>(bloc().state()));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    // The search stays below the panel, so a widget of the same name elsewhere in the window is
    // not found. A missing widget gives null, and several tests use that to show that something
    // was left out.
    template <class T> T* inPanel(const QString& name) const { return m_page->panel->findChild<T*>(name); }
    // A missing label gives a marker text in place of a crash, so a failed comparison tells a row
    // that was never built from a row with an empty value. The heading is passed in lower case, as
    // the object names have it.
    QString value(const QString& heading) const
    {
        auto* label = inPanel<QLabel>("jarValue:" + heading);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Unlike value(), a missing label and an empty one both give an empty string here, which is
    // enough because the tests compare with a site name that has text.
    QString siteName() const
    {
        auto* label = inPanel<QLabel>("jarSiteName");
        return label ? label->text() : QString();
    }
    // Searched afresh on each call, so the list fits the jar now on the panel. The order counts:
    // index 0 is cassette A1 and index 1 is A2 in jar 1 of case 7301.
    QList<QWidget*> cards() const { return m_page->panel->findChildren<QWidget*>("cassetteCard"); }
    // A dialog is a window of its own: its panel is saved beside the main window's screenshots.
    static void saveDialog(OverlayDialog* dialog, const QString& name)
    {
        saveArtefact(dialog->panel(), name);
    }
    // Finds a dialog by type among the window's descendants, not by its place in the stack. It
    // works for dialogs although they are windows of their own, because they have the main window
    // as parent. The result is null when none is open.
    template <class T> T* topDialog() { return window().template findChild<T*>(); }
    // A null widget is recorded as a failure and skipped, so the result of a findChild or of
    // cardTitled() can be passed in directly.
    void click(QWidget* w)
    {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Gives -1 when no request was made, and 0 when the last request has no sequence number.
    // Neither can be mistaken for a jar, since jars count from 1.
    qint64 lastSequence()
    {
        const auto last = backend().lastRequestTo(kJarPath);
        return last ? last->json().value("sequence").toInteger() : -1;
    }

private slots:
    // The connectivity, storage, session and preference holders are global and outlast a test, so
    // each is set again here. Emptying the storage alone would not do, as the session manager
    // keeps a cache of its own. The module name matters because cardRatio() changes it.
    void init()
    {
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        SharedPref::instance().setModuleName(ModuleName::embedding);
        m_app = std::make_unique<AppHarness>();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        m_caseAssembly.events.clear();
        m_caseAssembly.snapshot = {};
    }
    // The harness goes first, while the connectivity service and the storage are still registered,
    // so code that runs as it closes can still reach them. Only then are the global pointers to
    // this object's members taken back.
    void cleanup()
    {
        m_page = nullptr;
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // ---- the panel --------------------------------------------------------------------------

    void showsAJar()
    {
        open(7301, 1);
        QCOMPARE(siteName(), "Prostate, left apex");
        QCOMPARE(value("fixative"), "Formalin");
        QCOMPARE(value("dimensions (cm)"), "1.1,0.9,0.4"); // slots 2, 5 and 7; 3 and 6 are empty
        QCOMPARE(value("total cassettes"), "2");
        QCOMPARE(value("margins"), "Yes");
        QVERIFY(!inPanel<QWidget>("siteNotSubmitted")); // the jar is used
        QCOMPARE(m_page->panel->findChildren<QLabel*>("fragmentRow").size(),
                 3); // the short-to-long switch is off
        m_app->saveScreenshot("jar-details-panel");
    }

    // The two raw strings join into one JSON text with two columns: the first is valid, the second
    // has an unknown field type. The valid column still has to show its value beside the error
    // label, so one bad field does not empty the panel.
    void configThatFails()
    {
        AccountCaseTypeConfig config = jarConfig();
        config.jsonConfig =
            R"({"desktop":[{"jardetails":[{"column":[{"heading":"Fixative","key":"fixative","formFieldType":"keyValue"}]},)"
            R"({"column":[{"heading":"X","key":"x","formFieldType":"noSuchType"}]}]}]})";
        open(7301, 1, config);
        QCOMPARE(value("fixative"), "Formalin");
        QTRY_VERIFY(inPanel<QLabel>("jarConfigFailed") && inPanel<QLabel>("jarConfigFailed")->isVisible());
        QCOMPARE(inPanel<QLabel>("jarConfigFailed")->text(), "Failed to load json config");
    }

    // No jar can be fetched for this case number, so the error text shows and there is no page to
    // turn to in either direction.
    void failedFetch()
    {
        open(9999, 1);
        // The state holder may still hold the previous test's jar when open() returns.
        QTRY_VERIFY(inPanel<QLabel>("jarDetailsError") && inPanel<QLabel>("jarDetailsError")->isVisible());
        auto* error = inPanel<QLabel>("jarDetailsError");
        QCOMPARE(error->text(), "Unable to Load data");
        QVERIFY(!m_page->previous->isVisible() && !m_page->next->isVisible());
    }

    // A jar with no cassettes keeps its cassette block and a total of 0. It is not the same as a
    // site that was not submitted, whose label appears for jar 2 in opensOnTheStationsJar().
    void jarWithoutCassettes()
    {
        open(7301, 3);
        QCOMPARE(siteName(), "Prostate, left base");
        QVERIFY(inPanel<QWidget>("cassetteBlock"));
        QCOMPARE(cards().size(), 0);
        QCOMPARE(value("total cassettes"), "0");
        QVERIFY(inPanel<QWidget>("siteNotSubmitted") == nullptr);
    }

    void commentsCutAtThreeLines()
    {
        open(7301, 1);
        const QList<QWidget*> all = cards();
        QCOMPARE(all.size(), 2);
        // The cut depends on the width the card gets from the layout, so the text is read only
        // after the card has one.
        QTRY_VERIFY(all.at(0)->width() > 0);
        auto* comment = all.at(0)->findChild<QLabel*>("cardGrossingComments");
        QVERIFY(comment);
        // The character is the ellipsis, the sign that text was cut. Two line feeds make three
        // lines; the check allows fewer because in a narrow card a long line can wrap and use up
        // the room.
        QTRY_VERIFY(comment->text().endsWith(QChar(0x2026)));
        QVERIFY(comment->text().count(QLatin1Char(0x0A)) <= 2);
        QVERIFY(comment->text().startsWith("Line one"));
        // The second cassette has no comments.
        QCOMPARE(all.at(1)->findChild<QLabel*>("cardGrossingComments")->text(), "N/A");
        QCOMPARE(all.at(1)->findChild<QLabel*>("cardEmbeddingComments")->text(), "N/A");
        QCOMPARE(all.at(0)->findChild<QLabel*>("cardPieces")->text(), "Pieces : 3");

        // With room for them, three lines show.
        m_page = nullptr;
        // The old harness must be gone before the next one is built. Assigning the new one
        // straight away would construct it first and destroy the old one after, and that would
        // clear what the new one had just set.
        m_app.reset(); // its end clears the composition and the navigator it set
        m_app = std::make_unique<AppHarness>(QSize(1800, 1000));
        open(7301, 1);
        QTRY_VERIFY(!cards().isEmpty() && cards().first()->height() > 0);
        comment = cards().first()->findChild<QLabel*>("cardGrossingComments");
        // In the wide window the count is exact: two line feeds for three lines. The ellipsis
        // stays, because the full comment has five lines, as the dialog test shows.
        QTRY_COMPARE(comment->text().count(QLatin1Char(0x0A)), 2);
        QVERIFY(comment->text().endsWith(QChar(0x2026)));
    }

    // Back-end text on the panel is text, never markup.
    void backEndTextShowsAsText()
    {
        // Qt's JSON objects and arrays are values, so each step down makes a separate copy. The
        // changed detail has to be put back level by level, from the innermost outwards; leaving
        // out one level would lose the change and the panel would show the fixture's text.
        QJsonArray cases = backend().store().value("records/jarcases").toArray();
        QJsonObject c = cases.at(0).toObject();
        QJsonArray jars = c.value("jars").toArray();
        QJsonObject jar = jars.at(0).toObject();
        QJsonObject specimen = jar.value("specimenInfo").toObject();
        specimen.insert("siteName", "<b>Prostate</b>, left apex");
        specimen.insert("fixative", "<i>Formalin</i>");
        jar.insert("specimenInfo", specimen);
        QJsonArray materials = jar.value("materialInfo").toArray();
        QJsonObject cassette = materials.at(0).toObject();
        QJsonArray details = cassette.value("MaterialDetails").toArray();
        QJsonObject detail = details.at(0).toObject();
        detail.insert("embeddingComments", "<u>Embedded</u> on edge");
        details.replace(0, detail);
        cassette.insert("MaterialDetails", details);
        materials.replace(0, cassette);
        jar.insert("materialInfo", materials);
        jars.replace(0, jar);
        c.insert("jars", jars);
        cases.replace(0, c);
        // The store has to be changed before open(), which is what makes the panel fetch the jar.
        backend().store().insert("records/jarcases", cases);

        open(7301, 1);
        QTRY_COMPARE(siteName(), "<b>Prostate</b>, left apex");
        // The text alone proves little, since a label returns its source string even when it draws
        // it as rich text. By default a label guesses the format and would take these tags for
        // markup, so the plain format is checked as well.
        QCOMPARE(inPanel<QLabel>("jarSiteName")->textFormat(), Qt::PlainText);
        QCOMPARE(value("fixative"), "<i>Formalin</i>");
        QCOMPARE(inPanel<QLabel>("jarValue:fixative")->textFormat(), Qt::PlainText);
        QTRY_VERIFY(!cards().isEmpty());
        auto* comment = cards().first()->findChild<QLabel*>("cardEmbeddingComments");
        QVERIFY(comment && comment->text().contains("<u>"));
        QCOMPARE(comment->textFormat(), Qt::PlainText);
    }

    // The ratio is the card's width divided by its height. A card 240 wide is thus 100 high at
    // 2.4, while at 1.8 a card 180 wide has that height.
    void cardRatio_data()
    {
        QTest::addColumn<int>("station");
        QTest::addColumn<double>("ratio");
        QTest::newRow("microtomy") << int(ModuleName::microtomy) << 1.8;
        QTest::newRow("embedding") << int(ModuleName::embedding) << 2.4;
        QTest::newRow("case assembly") << int(ModuleName::caseassembly) << 2.4;
    }
    void cardRatio()
    {
        QFETCH(int, station);
        QFETCH(double, ratio);
        // Replaces the embedding station that init() set, and does so before the panel is built.
        SharedPref::instance().setModuleName(ModuleName(station));
        open(7301, 1);
        QTRY_VERIFY(!cards().isEmpty() && cards().first()->height() > 0);
        QWidget* c = cards().first();
        // Sizes are whole pixels, so the ratio is met only nearly: 240 by 101 gives about 2.38,
        // which is still within 0.05 of 2.4. The check repeats until the layout has settled.
        QTRY_VERIFY(std::abs(double(c->width()) / c->height() - ratio) < 0.05);
    }

    void cardOpensTheCommentsDialog()
    {
        open(7301, 1);
        QTRY_VERIFY(cards().first()->height() > 0);
        click(cards().first());
        auto* dialog = topDialog<EmbeddingCassetteCommentsDialogue>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(Utils::isPopupOpen());
        QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), "Cassette Details for A1");
        QCOMPARE(dialog->findChild<QLineEdit*>("cassettePiecesBox")->text(), "3");
        QCOMPARE(dialog->findChild<QLabel*>("cassettePiecesLabel")->text(), "Pieces");
        QCOMPARE(dialog->findChild<QLabel*>("grossingCommentsBoxLabel")->text(), "Grossing Comments");
        QCOMPARE(dialog->findChild<QLabel*>("embeddingCommentsBoxLabel")->text(), "Embedding Comments");
        // The dialog shows every line the card cut.
        QTRY_COMPARE(dialog->findChild<QPlainTextEdit*>("grossingCommentsBox")->toPlainText().count('\n'), 4);
        QCOMPARE(dialog->findChild<QPlainTextEdit*>("embeddingCommentsBox")->toPlainText(),
                 "Embedded on edge");
        // With both boxes the panel may take up to two thirds of the window's height, so 600 of
        // 900, and one pixel more for rounding. With a single box the limit is half, as
        // commentsDialogWithOneBox() checks.
        QVERIFY(dialog->panel()->height() <= window().height() / 1.5 + 1);
        saveDialog(dialog, "cassette-comments");
        // The guarded pointer turns null when the dialog is deleted, so the wait below proves that
        // it is gone and not merely hidden. The plain pointer must not be used after that.
        QPointer<QDialog> guard(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
        QVERIFY(!Utils::isPopupOpen());

        // Empty pieces: no pieces box.
        click(cards().at(1));
        QTRY_VERIFY(topDialog<EmbeddingCassetteCommentsDialogue>());
        dialog = topDialog<EmbeddingCassetteCommentsDialogue>();
        QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), "Cassette Details for A2");
        QVERIFY(!dialog->findChild<QLineEdit*>("cassettePiecesBox"));
        guard = dialog;
        click(dialog->findChild<QToolButton*>("cassetteCommentsClose"));
        QTRY_VERIFY(!guard);
    }

    // The dialog is built directly, with the field setting for grossing comments only. The
    // settings decide what is shown: the pieces value "2" has no field and gets no box, and the
    // one box takes its label from the setting's heading.
    void commentsDialogWithOneBox()
    {
        open(7301, 1);
        FormFieldSetting grossing;
        grossing.heading = "Gross Notes";
        grossing.key = "grossingcomments";
        EmbeddingCassetteCommentsDialogue::Options options;
        options.cassetteName = "B1";
        options.pieces = "2";
        options.grossingComments = "Entirely submitted";
        options.grossingCommentsField = grossing;
        auto* dialog = new EmbeddingCassetteCommentsDialogue(&window(), options);
        dialog->showRoute();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->panel()->height() <= window().height() / 2);
        QCOMPARE(dialog->findChildren<QPlainTextEdit*>().size(), 1);
        QVERIFY(!dialog->findChild<QLineEdit*>("cassettePiecesBox")); // no pieces field given
        QCOMPARE(dialog->findChild<QLabel*>("grossingCommentsBoxLabel")->text(), "Gross Notes");

        // Esc while another dialog lies on top leaves this one open.
        auto* cover = new OverlayDialog(&window(), Theme::veil, false);
        cover->showRoute();
        QVERIFY(QTest::qWaitForWindowExposed(cover));
        QPointer<QDialog> guard(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Lets queued events run first, so that a close that was only scheduled would show in the
        // next check.
        QCoreApplication::processEvents();
        QVERIFY(guard && guard->isVisible());
        cover->closeRoute();
        // The second Esc counts only once the cover has left the stack, so the test waits until
        // this dialog is the top one.
        QTRY_VERIFY(dialog->isTopRoute());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    // ---- paging -----------------------------------------------------------------------------

    void opensOnTheStationsJar()
    {
        // The sequence number sent is the page plus 1: jar 2 is page 1, and the next arrow leads
        // to page 2 and sequence 3. That is the last jar, so the next arrow disappears while the
        // previous one stays.
        open(7301, 2);
        QCOMPARE(lastSequence(), 2);
        QCOMPARE(m_page->panel->currentPage(), 1);
        QCOMPARE(siteName(), "Prostate, right base");
        QVERIFY(m_page->previous->isVisible() && m_page->next->isVisible());
        QVERIFY(inPanel<QWidget>("siteNotSubmitted"));
        click(m_page->next);
        QTRY_COMPARE(siteName(), "Prostate, left base");
        QCOMPARE(lastSequence(), 3);
        QCOMPARE(bloc().loaded()->page, 2);
        QVERIFY(m_page->previous->isVisible() && !m_page->next->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        click(m_page->previous);
        QTRY_COMPARE(siteName(), "Prostate, right base");
        QCOMPARE(lastSequence(), 2);
    }

    void quickTurnsEndOnTheLastJar()
    {
        open(7301, 1);
        QCOMPARE(JarDetailsView::pageController().page(), 0);
        // Only the next request is slowed, by 700 ms. That is the one for jar 2, and the second
        // turn comes while it is still waiting.
        backend().setFault(kJarPath, fake::Fault{.delayMs = 700, .remaining = 1});
        JarDetailsView::pageController().nextPage();
        JarDetailsView::pageController().nextPage();
        QTRY_COMPARE(siteName(), "Prostate, left base");
        // One request comes from open() and one from each of the two turns.
        QTRY_COMPARE(backend().requestsTo(kJarPath).size(), 3);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // Checked again once nothing is loading, because a late answer for jar 2 could have
        // replaced jar 3 after the first check passed.
        QCOMPARE(siteName(), "Prostate, left base");
        QCOMPARE(bloc().loaded()->page, 2);
        QCOMPARE(m_page->panel->currentPage(), 2);
    }

    void oneJarNoArrows()
    {
        open(7302, 1);
        QCOMPARE(siteName(), "Skin, left forearm");
        QVERIFY(!m_page->previous->isVisible() && !m_page->next->isVisible());
        // With a single jar there is no page to turn to, so the controller sends nothing and the
        // request from open() stays the only one.
        JarDetailsView::pageController().nextPage();
        QCOMPARE(backend().requestsTo(kJarPath).size(), 1);
    }

    // ---- package picker ---------------------------------------------------------------------

    void packageSearchAndGrid()
    {
        auto* popup = openPackages();
        auto* search = popup->findChild<QLineEdit*>("selectionSearch");
        // Of the four packages from openPackages(), number 40 is the one the slide is in and is
        // not offered. The three others get cards, and five empty cells fill the grid up to 8.
        QCOMPARE(popup->cells(), 8);
        QCOMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 3);
        QCOMPARE(popup->findChildren<QWidget*>("emptyCell").size(), 5);
        // The column count is worked out from the visible width less 10 pixels, so the same sum is
        // made here and does not depend on the window's size.
        const int width = popup->findChild<QScrollArea*>("selectionGrid")->viewport()->width() - 10;
        QCOMPARE(popup->columns(), SearchableSelection::columnCount(width));
        auto* done = popup->findChild<QPushButton*>("selectionAction:Done");
        QVERIFY(!done->isEnabled());
        saveDialog(popup, "package-picker");

        // Blanks in front are dropped and case is ignored, so the query finds both "North Lab" and
        // "North annex".
        QTest::keyClicks(search, "  north");
        QCOMPARE(popup->query(), "north");
        QCOMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 2);
        search->clear();
        QTest::keyClicks(search, "PKG-003");
        QCOMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 1);
        QTest::keyClicks(search, " ");
        QCOMPARE(popup->query(), "PKG-003 "); // a trailing blank counts
        QCOMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 0);
        search->clear();
        QCOMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 3);

        click(popup->findChildren<QWidget*>("selectionCard").at(0));
        QVERIFY(done->isEnabled());
        // No card matches now, but the choice made before the search is kept, so the button stays
        // enabled although the chosen card is out of sight.
        QTest::keyClicks(search, "zzz");
        auto* none = popup->findChild<QLabel*>("selectionNoRecords");
        QVERIFY(none->isVisible());
        QCOMPARE(none->text(), "No records found");
        QVERIFY(done->isEnabled());
    }

    // The receiver decides the action: none gives "Assign" with empty ids, receiver 7 gives
    // "Reassign" with user 7 and account 3107. The case number comes from the slide and the state
    // from the current package. The popup stays open after Done, so a second choice can follow and
    // sends a second event.
    void packageChoiceStartsAssignment()
    {
        auto* popup = openPackages();
        QPointer<QDialog> guard(popup);
        auto* done = popup->findChild<QPushButton*>("selectionAction:Done");
        click(cardTitled(popup, "PKG-002")); // no pathologist receives it
        click(done);
        QCOMPARE(m_caseAssembly.events.size(), 1);
        const ShowPathAssignmentDialogEvent& e = m_caseAssembly.events.first();
        QCOMPARE(e.action, "Assign");
        QCOMPARE(e.pathAccountId, QString());
        QCOMPARE(e.pathUserId, QString());
        QCOMPARE(e.caseId, "501");
        QCOMPARE(e.newPackageId, 42);
        QCOMPARE(e.facilityState, "TX");
        QVERIFY(e.lockSelection);
        QVERIFY(guard && guard->isVisible()); // it waits for the package edit

        click(cardTitled(popup, "PKG-003"));
        click(done);
        QCOMPARE(m_caseAssembly.events.size(), 2);
        QCOMPARE(m_caseAssembly.events.last().action, "Reassign");
        QCOMPARE(m_caseAssembly.events.last().pathUserId, "7");
        QCOMPARE(m_caseAssembly.events.last().pathAccountId, "3107");

        // The first successful edit closes it once; a later one closes nothing else.
        m_caseAssembly.succeed();
        QTRY_VERIFY(!guard);
        QVERIFY(!Utils::isPopupOpen());
        auto* other = openPackages();
        QPointer<QDialog> otherGuard(other);
        // This popup hears its own first success only.
        m_caseAssembly.succeed();
        QTRY_VERIFY(!otherGuard);
        // The popup is already deleted here, so this success must reach nothing of it; running the
        // events gives a late reaction the chance to show.
        m_caseAssembly.succeed();
        QCoreApplication::processEvents();
    }

    // The picker has to remove itself from the stack by its own identity. Closing whatever lies on
    // top would take the cover away and leave the picker open.
    void editSuccessClosesThePickerUnderTheAssignment()
    {
        auto* popup = openPackages();
        QPointer<QDialog> guard(popup);
        click(cardTitled(popup, "PKG-002"));
        click(popup->findChild<QPushButton*>("selectionAction:Done"));
        // The assignment dialog still lies on top when the edit succeeds: the picker closes
        // beneath it, and only the picker.
        auto* cover = new OverlayDialog(&window(), Theme::veil, false);
        QPointer<QDialog> coverGuard(cover);
        cover->showRoute();
        QVERIFY(QTest::qWaitForWindowExposed(cover));
        m_caseAssembly.succeed();
        QTRY_VERIFY(!guard);
        QVERIFY(coverGuard && coverGuard->isVisible());
        QCOMPARE(OverlayDialog::topRoute(&window()), cover);
        m_caseAssembly.succeed(); // a later success closes nothing else
        QCoreApplication::processEvents();
        QVERIFY(coverGuard && coverGuard->isVisible());
        cover->closeRoute();
        QTRY_VERIFY(!coverGuard);
    }

    void closeButtonGivesNothing()
    {
        // The outer optional tells whether the callback ran, the inner one whether it brought a
        // choice. An empty inner value in a filled outer one therefore means closed without a
        // choice, even though a card had been selected before.
        std::optional<std::optional<QVariant>> result;
        auto* popup = openPackages([&](std::optional<QVariant> r) { result = r; });
        QPointer<QDialog> guard(popup);
        click(cardTitled(popup, "PKG-002"));
        click(popup->findChild<QToolButton*>("selectionClose"));
        QTRY_VERIFY(!guard);
        QVERIFY(result && !*result);
        QVERIFY(m_caseAssembly.events.isEmpty());
    }

    // Plain strings have no package edit to wait for, so Done closes the popup at once and hands
    // over the chosen item.
    void otherItemsCloseWithTheChoice()
    {
        std::optional<std::optional<QVariant>> result;
        SearchableSelectionPopup::Options options;
        options.title = "Pick";
        options.items = {QString("Alpha"), QString("Beta")};
        options.onResult = [&](std::optional<QVariant> r) { result = r; };
        auto* popup = new SearchableSelectionPopup(&window(), options);
        popup->showRoute();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QPointer<QDialog> guard(popup);
        click(cardTitled(popup, "Beta"));
        click(popup->findChild<QPushButton*>("selectionAction:Done"));
        QTRY_VERIFY(!guard);
        QVERIFY(result && *result);
        QCOMPARE((*result)->toString(), "Beta");
    }

    // ---- address picker ---------------------------------------------------------------------

    void addressInitialChoiceAndClick()
    {
        std::optional<std::optional<QVariant>> result;
        const QList<AddressModel> addresses{address(5, "Main lab", "1 Main St", "78701"),
                                            address(6, "Annex", "9 Side Rd", "")};
        // The second argument is the id of the address to select at the start. Here 6 matches the
        // annex, so the second radio button is checked.
        auto options = RadioSelectionDialog::addressChoice(addresses, 6, &m_caseAssembly);
        options.onResult = [&](std::optional<QVariant> r) { result = r; };
        auto* dialog = openRadio(options);
        QPointer<QDialog> guard(dialog);
        const QList<QRadioButton*> radios = dialog->findChildren<QRadioButton*>("radioCardButton");
        QCOMPARE(radios.size(), 2);
        QVERIFY(!radios.at(0)->isChecked());
        QVERIFY(radios.at(1)->isChecked());
        QVERIFY(Utils::isPopupOpen());
        saveDialog(dialog, "address-picker");
        // A click on the first card's text selects it.
        click(dialog->findChildren<QLabel*>("radioCardTitle").at(0));
        QVERIFY(radios.at(0)->isChecked() && !radios.at(1)->isChecked());
        click(dialog->findChild<QPushButton*>("radioDone"));
        QTRY_VERIFY(!guard);
        QVERIFY(result && *result);
        QCOMPARE((*result)->value<AddressModel>().addressId, 5);
        QVERIFY(!Utils::isPopupOpen());
    }

    // Id 0 matches no address, so nothing is selected at the start. Done works all the same and
    // reports an empty choice. The picker also accepts having no case-assembly side.
    void addressDoneWithoutChoice()
    {
        std::optional<std::optional<QVariant>> result;
        auto options =
            RadioSelectionDialog::addressChoice({address(5, "Main lab", "1 Main St", "78701")}, 0, nullptr);
        options.onResult = [&](std::optional<QVariant> r) { result = r; };
        auto* dialog = openRadio(options);
        QPointer<QDialog> guard(dialog);
        QVERIFY(!dialog->findChild<QRadioButton*>("radioCardButton")->isChecked());
        click(dialog->findChild<QPushButton*>("radioDone"));
        QTRY_VERIFY(!guard);
        QVERIFY(result && !*result);
    }

    void addressLoading()
    {
        // The flag in the snapshot says that the package details are loading. With no addresses
        // the "no items" text wins over the loading sign; with an address the loading sign takes
        // the place of the radio buttons until a snapshot without the flag is published.
        m_caseAssembly.snapshot = {currentPackage(), true};
        auto* empty = openRadio(RadioSelectionDialog::addressChoice({}, 0, &m_caseAssembly));
        QVERIFY(empty->findChild<QLabel*>("radioNoItems"));
        QCOMPARE(empty->findChild<QLabel*>("radioNoItems")->text(), "No items available");
        QVERIFY(!empty->findChild<QWidget*>("radioLoading"));
        empty->closeRoute();

        auto* dialog = openRadio(RadioSelectionDialog::addressChoice(
            {address(5, "Main lab", "1 Main St", "78701")}, 0, &m_caseAssembly));
        QVERIFY(dialog->findChild<QWidget*>("radioLoading"));
        QVERIFY(!dialog->findChild<QRadioButton*>("radioCardButton"));
        m_caseAssembly.publish({currentPackage(), false});
        QTRY_VERIFY(dialog->findChild<QRadioButton*>("radioCardButton"));
    }

private:
    // Id 40 is also the first package in openPackages(), which is why the picker leaves that one
    // out. The state ends up as the facility state of the assignment event.
    static SlidePackageDetailsModel currentPackage()
    {
        SlidePackageDetailsModel d;
        d.packageId = 40;
        d.state = "TX";
        return d;
    }

    SearchableSelectionPopup* openPackages(std::function<void(std::optional<QVariant>)> onResult = {})
    {
        PackageSlideModel slide;
        slide.caseId = 501;
        slide.caseType = "Surgical";
        slide.labAccountId = 2101;
        slide.pathUserId = 9;
        const QList<CaseAssemblyPackageModel> packages{
            package(40, "PKG-000", "Dr. Current", 9, "Current Lab"),
            package(41, "PKG-001", "Dr. Adams", 3, "North Lab"), package(42, "PKG-002", "", 0, "South Lab"),
            package(43, "PKG-003", "Dr. Lee", 7, "North annex")};
        auto options =
            SearchableSelectionPopup::packageMove(currentPackage(), slide, packages, &m_caseAssembly);
        options.onResult = std::move(onResult);
        auto* popup = new SearchableSelectionPopup(&window(), options);
        popup->showRoute();
        // QVERIFY returns without a value when it fails, which does not compile in a function that
        // returns a pointer. The lambda takes that return, so a failure is recorded and the popup
        // is still handed back.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(popup)); }();
        QCoreApplication::processEvents();
        return popup;
    }

    // The dialog is shown and exposed before it is returned, so callers can click at once. The
    // exposure check sits in a lambda for the same reason as in openPackages().
    RadioSelectionDialog* openRadio(RadioSelectionDialog::Options options)
    {
        auto* dialog = new RadioSelectionDialog(&window(), std::move(options));
        dialog->showRoute();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        return dialog;
    }

    // Needs the exact title and gives null when no card has it, which click() then reports as a
    // failure.
    static QWidget* cardTitled(QWidget* popup, const QString& title)
    {
        for (QWidget* c : popup->findChildren<QWidget*>("selectionCard"))
            if (auto* label = c->findChild<QLabel*>("selectionCardTitle"); label && label->text() == title)
                return c;
        return nullptr;
    }
};

// Supplies main() with the application object that widgets need. The test class is declared in
// this source file, so its generated meta-object code has to be included below the class.
QTEST_MAIN(TestJarPanelDialogs)
#include "tst_jar_panel_dialogs.moc"
