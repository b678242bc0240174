// The print popups offscreen through their real widgets: the plain popup per station and the
// cassette popup with magazines, with fake station print paths.
#include "AlwaysOnline.h"
#include "TestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "ui/UiTestSupport.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/PrintingPopUp.h"
#include "view/shell/MainWindow.h"
#include "view/shell/WidgetScreen.h"
#include "view/widgets/CommonPopup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using test::FakeBackendFixture;
using test::result;

namespace {

// A bare signal that a coroutine can wait on, so a test decides when the payload is ready by
// emitting opened(). An emission is not remembered: Print has to be clicked, and the wait begun,
// before the gate is opened.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Keeps each batch of jars it is handed as one entry. An empty list therefore means that no print
// was passed on as confirmed, which the reprint and sign-out tests rely on.
class FakeVerification final : public VerificationPrintPath {
public:
    QList<QList<VerificationJarInformation>> printedEvents;
    // The same id is used in jarScope(4711) further down. The two have to agree, or the label put
    // on record there would not belong to this case.
    std::optional<qint64> loadedCaseId() const override { return 4711; }
    void emitPrintJarEvent(QList<VerificationJarInformation> jars) override { printedEvents.append(jars); }
};

// Keeps the slide list together with the singleSlide flag, so a test can tell a print of the whole
// list from a print of one slide.
class FakeMicrotomy final : public MicrotomyPrintPath {
public:
    QList<std::pair<QList<SlideModel>, bool>> printed;
    void printSlides(QList<SlideModel> slides, bool singleSlide) override
    {
        printed.append({slides, singleSlide});
    }
};

// Stands in for the open case at grossing: it offers a jar, builds an empty payload on request and
// keeps what would have gone to the printer.
class FakeGrossing final : public GrossingPrintPath {
public:
    // The popups take their jar data from here: "Left breast" comes back as the magazine popup's
    // site name and "B" as the request's sequenceLabel. The ";" is the same character that
    // separates the parts of the test cassettes' labels.
    std::optional<Jar> jar = Jar{";", "Left breast", "B"};
    QList<CassettePrintRequest> sent;
    // Not owned. The test that sets it keeps the Gate on its own stack, and init() replaces the
    // whole fake before the next test.
    Gate* gate = nullptr; // while set, the payload waits for it
    std::optional<Jar> openJar() const override { return jar; }
    QList<CaseMaterialInfoModel> formCassettes() const override { return {}; }
    // Without a gate this runs to co_return without suspending. With one it stops in the middle of
    // a print, which leaves time to click again or to close the popup. The result is a present but
    // default-built model, not nullopt.
    QCoro::Task<std::optional<GrossingDetailsSaveModel>> saveGrossingDataPayload() override
    {
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        co_return GrossingDetailsSaveModel{};
    }
    void sendPrintDataForCassette(CassettePrintRequest request) override { sent.append(std::move(request)); }
};

VerificationJarInformation jar(qint64 id, const QString& label, const QString& site, bool printed)
{
    VerificationJarInformation j;
    j.materialId = id;
    j.sequenceLabel = label;
    j.siteName = site;
    j.isJarPrinted = printed;
    return j;
}

// The print state travels as text in the single material detail, not as a flag on the cassette. It
// decides the first ticks: "printed" opens unticked, "not printed" opens ticked.
CaseMaterialInfoModel cassette(const QString& label, bool printed = false)
{
    CaseMaterialInfoModel c;
    c.labelId = label;
    MaterialDetailModel detail;
    detail.printStatus = printed ? QStringLiteral("printed") : QStringLiteral("not printed");
    c.materialDetails = {detail};
    return c;
}

SlideModel slide(qint64 sequence, const QString& procedure, bool printed)
{
    SlideModel s;
    s.sequence = sequence;
    s.procedureDisplayName = procedure;
    s.isSlidePrinted = printed;
    return s;
}

// Searches the whole tree under the popup by object name and gives null when nothing matches. The
// loops below end on that null, and other checks use it to prove that a widget was not built.
template <class T> T* child(QWidget* popup, const QString& name)
{
    return popup->findChild<T*>(name);
}

// Null counts as not shown, so a check for a missing Print button holds whether the popup hides
// the button or has none.
bool shown(QWidget* w)
{
    return w && w->isVisible();
}

} // namespace

// A test loads a list into the bloc, opens a popup on it, clicks its widgets and then reads what
// the station fakes recorded. Popups are held in QPointers: a null pointer is the sign that the
// popup has closed and been deleted.
class TestPrintPopups : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fake;
    // The usual navigator key. The two tests that bring their own MainWindow replace it for their
    // duration and put it back at the end.
    std::unique_ptr<test::ScopedScreen> m_screen;
    std::unique_ptr<QWidget> m_window;
    // Registered by address in init() and taken out again in cleanup(), so it has to live as long
    // as the test object.
    test::AlwaysOnline m_online;
    JarOrSlidesPrintRepo m_repo;
    FakeVerification m_verification;
    FakeMicrotomy m_microtomy;
    FakeGrossing m_grossing;
    PrintStations m_stations;
    std::unique_ptr<PrintingBloc> m_bloc;

    // The three lists have the same shape, first entry printed and the other two not, so one set
    // of tick expectations fits each station. A name other than the first two loads slides.
    void loadStation(const QString& from)
    {
        if (from == "verification")
            m_bloc->add(
                EmitJarsOrCassettes{.jars = sharedList<VerificationJarInformation>(
                                        {jar(1, "1", "Left breast", true), jar(2, "2", "Right breast", false),
                                         jar(3, "3", "Skin", false)})});
        else if (from == "grossing")
            m_bloc->add(EmitJarsOrCassettes{
                .cassettes = sharedList<CaseMaterialInfoModel>(
                    {cassette("S24-00017;B;1", true), cassette("S24-00017;B;2"), cassette("S24;;B")})});
        else
            m_bloc->add(EmitJarsOrCassettes{
                .slides = sharedList<SlideModel>(
                    {slide(1, "H&E", true), slide(2, "PAS", false), slide(3, "", false)})});
    }
    // The popup is a child of m_window, which deletes it if a test ends with it still open. Load
    // the station first, since the rows come from the bloc.
    QPointer<PrintingPopUp> openPlain(const QString& from)
    {
        auto* popup = new PrintingPopUp(m_window.get(), from, *m_bloc, m_stations);
        popup->showRoute();
        return popup;
    }
    QPointer<PrintingHoopersPopUp> openMagazines(PrintingHoopersPopUp::Config config = {})
    {
        auto* popup = new PrintingHoopersPopUp(m_window.get(), std::move(config), *m_bloc, m_stations);
        popup->showRoute();
        return popup;
    }
    // Stops at the first index without a label, so comparing the result with a list also proves
    // the number of rows and that their numbering has no gap.
    QStringList rowTexts(QWidget* popup)
    {
        QStringList texts;
        for (int i = 0; auto* text = child<QLabel>(popup, QStringLiteral("rowText_%1").arg(i)); ++i)
            texts.append(text->text());
        return texts;
    }
    // The prefix chooses between the plain popup's rows and the magazine popup's cards, which are
    // numbered in the same way.
    QList<bool> rowChecks(QWidget* popup, const QString& prefix = "rowCheckBox_")
    {
        QList<bool> checks;
        for (int i = 0; auto* box = child<QCheckBox>(popup, prefix + QString::number(i)); ++i)
            checks.append(box->isChecked());
        return checks;
    }

private slots:
    // Runs before each test and each data row. The old key and cached session go first, then the
    // application id and user are set, so nothing from an earlier row is carried over.
    void init()
    {
        m_fake = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fake->started());
        m_screen = std::make_unique<test::ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        result(SessionManager::instance().deleteLocalCacheKey());
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        UserModel user = UserModel::fromMap(QJsonObject{
            {"userId", 7}, {"organizationId", 7301}, {"deploymentKey", "dep-north"}, {"error", ""}});
        UserLocationModel location;
        location.accountGuid = "guid-1";
        location.userOrg = "org-guid-1";
        user.locations = {location};
        result(SessionManager::instance().setUserDetails(user));
        SharedPref::instance().setPrintingAgentId("AG-17");

        // Fresh recorders, so a count such as sent.size() == 1 speaks of this row alone. They come
        // before m_stations takes their addresses and before the bloc is built on the stations.
        m_verification = {};
        m_microtomy = {};
        m_grossing = {};
        m_stations = {&m_grossing, &m_verification, &m_microtomy};
        m_bloc = std::make_unique<PrintingBloc>(m_repo, m_stations);
        m_window = test::exposedWindow({1280, 800});
    }
    // The order matters: the window owns the open popups, and these were built on the bloc, so it
    // goes first. The connectivity pointer is cleared next, and the back end goes last.
    void cleanup()
    {
        m_window.reset(); // closes what is still open
        m_bloc.reset();
        Utils::setConnectivityService(nullptr);
        m_screen.reset();
        m_fake.reset();
    }

    // The third row of two stations covers a gap in the data. "S24;;B" has an empty middle part
    // and shows as "S24  B" with two blanks, and a slide without a procedure name shows as
    // "Unstained Slide".
    void plainPopupPerStation_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("verification")
            << "verification"
            << "Print Jar Labels" << QStringList{"Left breast", "Right breast", "Skin"};
        QTest::newRow("grossing") << "grossing"
                                  << "Print Cassette Labels"
                                  << QStringList{"S24-00017 B 1", "S24-00017 B 2", "S24  B"};
        QTest::newRow("microtomy") << "microtomy"
                                   << "Print Slide Labels"
                                   << QStringList{"1 - H&E", "2 - PAS", "3 - Unstained Slide"};
    }
    // Follows the ticks of three rows through each way of changing them, then prints two of the
    // three. The stations differ in what they are handed, so the last part checks them one by one.
    void plainPopupPerStation()
    {
        QFETCH(QString, from);
        QFETCH(QString, heading);
        QFETCH(QStringList, rows);
        loadStation(from);
        QPointer<PrintingPopUp> popup = openPlain(from);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(child<QLabel>(popup, "printHeading")->text(), heading);
        QCOMPARE(rowTexts(popup), rows);
        QCOMPARE(rowChecks(popup), QList<bool>({false, true, true})); // the first was printed
        auto* selectAllText = child<QLabel>(popup, "selectAllText");
        auto* selectAllBox = child<QCheckBox>(popup, "selectAllCheckBox");
        QCOMPARE(selectAllText->text(), QString("Select All"));
        QVERIFY(!selectAllBox->isChecked());
        QVERIFY(shown(child<QPushButton>(popup, "printButton")));

        // From a mixed selection the text ticks everything; it does not swap the ticks. Only when
        // all are ticked does the next click untick them all.
        QTest::mouseClick(selectAllText, Qt::LeftButton);
        QCOMPARE(rowChecks(popup), QList<bool>({true, true, true}));
        QCOMPARE(selectAllText->text(), QString("Unselect All"));
        QVERIFY(selectAllBox->isChecked());
        QTest::mouseClick(selectAllText, Qt::LeftButton); // everything unchosen: no Print
        QCOMPARE(rowChecks(popup), QList<bool>({false, false, false}));
        // Print is offered only while at least one row is ticked.
        QVERIFY(!shown(child<QPushButton>(popup, "printButton")));

        // A row by its box and another by its text; the whole list chosen again by the box.
        QTest::mouseClick(child<QCheckBox>(popup, "rowCheckBox_2"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(popup, "rowText_1"), Qt::LeftButton);
        QCOMPARE(rowChecks(popup), QList<bool>({false, true, true}));
        QTest::mouseClick(selectAllBox, Qt::LeftButton);
        QCOMPARE(rowChecks(popup), QList<bool>({true, true, true}));
        // Unticks the printed row again, so the popup goes to print with rows 1 and 2 of three.
        // The sizes 2 and 3 below come from this.
        QTest::mouseClick(child<QLabel>(popup, "rowText_0"), Qt::LeftButton);

        // Esc does not close it.
        QTest::keyClick(popup, Qt::Key_Escape);
        // The pointer is tested first because a popup that had closed would leave it null.
        QVERIFY(popup && popup->isVisible());

        auto* print = child<QPushButton>(popup, "printButton");
        QTest::mouseClick(print, Qt::LeftButton);
        QTRY_VERIFY(!popup);
        if (from == "verification") {
            // A jar print goes through the back end and its event can arrive after the popup has
            // gone, so this check waits. The other two stations have their data by the time the
            // popup is deleted.
            QTRY_COMPARE(m_verification.printedEvents.size(), 1);
            QCOMPARE(m_verification.printedEvents.first().size(), 2); // jars 2 and 3, not all
            // This jar was loaded as not printed, so the flag shows that the bloc's own list was
            // updated by the print.
            QCOMPARE(m_bloc->loaded()->jars->at(1).isJarPrinted, true);
        } else if (from == "grossing") {
            QCOMPARE(m_grossing.sent.size(), 1);
            const CassettePrintRequest& sent = m_grossing.sent.first();
            // The request carries both lists: the two ticked cassettes, and all three of the jar.
            QCOMPARE(sent.cassettesToPrint.size(), 2);
            QCOMPARE(sent.cassetteList.size(), 3);
            QVERIFY(sent.isfromPrintPopup);
            // The plain popup has no magazine fields, so the list stays unset, which is different
            // from a list of empty names.
            QVERIFY(!sent.hooperList);
            QCOMPARE(sent.sequenceLabel, QString("B"));
        } else {
            QCOMPARE(m_microtomy.printed.size(), 1);
            QCOMPARE(m_microtomy.printed.first().first.size(), 3); // the whole list, flags tell
            QCOMPARE(m_microtomy.printed.first().second, false);
            // The printed slide was left unticked, and inside the full list this flag is what
            // keeps it apart from the two to be printed.
            QVERIFY(!m_microtomy.printed.first().first.at(0).isSlideSelected);
        }
    }

    // With no rows nothing is unticked, so Select All counts as done and its text offers to
    // unselect. Print still needs a ticked row and stays away.
    void plainPopupWithoutRows()
    {
        m_bloc->add(EmitJarsOrCassettes{});
        QPointer<PrintingPopUp> popup = openPlain("verification");
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(child<QCheckBox>(popup, "selectAllCheckBox")->isChecked());
        QCOMPARE(child<QLabel>(popup, "selectAllText")->text(), QString("Unselect All"));
        QVERIFY(!child<QCheckBox>(popup, "rowCheckBox_0"));
        QVERIFY(!shown(child<QPushButton>(popup, "printButton")));

        // The close icon closes without printing.
        QTest::mouseClick(child<QToolButton>(popup, "printCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(!popup);
        QVERIFY(m_verification.printedEvents.isEmpty());
    }

    // The gate holds the payload back, so the popup stays open with its first print under way.
    // That is the moment in which a second click or a close could do harm.
    void printIsTakenOnce()
    {
        loadStation("grossing");
        Gate gate;
        m_grossing.gate = &gate;
        QPointer<PrintingPopUp> popup = openPlain("grossing");
        QTRY_VERIFY(popup->isVisible());
        auto* print = child<QPushButton>(popup, "printButton");
        QTest::mouseClick(print, Qt::LeftButton);
        // The button is disabled within the first click, before the payload exists. A disabled
        // button ignores the second click, so one request comes out of two clicks.
        QVERIFY(!print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        emit gate.opened();
        QTRY_VERIFY(!popup);
        QCOMPARE(m_grossing.sent.size(), 1);

        // Closed while the payload was built: nothing is sent.
        popup = openPlain("grossing");
        QTRY_VERIFY(popup->isVisible());
        QTest::mouseClick(child<QPushButton>(popup, "printButton"), Qt::LeftButton);
        // Closes the popup while its print still waits at the gate. The code after the wait then
        // has to notice that the popup is gone.
        QTest::mouseClick(child<QToolButton>(popup, "printCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(!popup);
        emit gate.opened();
        // Lets the resumed print run on before the count is read. It stays at 1, the request from
        // the first half.
        QCoreApplication::processEvents();
        QCOMPARE(m_grossing.sent.size(), 1);
    }

    // On the application window: a jar label whose print went unconfirmed is chosen again, and
    // Print asks "Did the label print?" before it sends it again; "No" sends it.
    void unconfirmedLabelIsAskedAboutBeforeReprint()
    {
        MainWindow window;
        window.setUpWindow(QSize(1280, 800));
        WidgetScreen widgets(window);
        Utils::setNavigatorKey(&widgets);
        // Declared after widgets, so it runs before widgets is destroyed, also when a failed check
        // leaves the function early. The global key is then never left on a dead screen.
        const auto restore = qScopeGuard([this] { Utils::setNavigatorKey(&**m_screen); });
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The print forms that the fake gateway has stored. Its size tells how many prints reached
        // the back end, whatever the popup was told about them.
        const auto forms = [this] {
            return m_fake->backend().store().value("printGateway").toObject().value("forms").toArray();
        };
        loadStation("verification");
        // Hits one request only: the back end stores the form but its reply is lost. The first
        // print thus ends with one form and no confirmation, and the second goes through normally.
        m_fake->backend().setFault("/printgateway/api/corvadesktop/grossingprocess",
                                   {.remaining = 1, .appliedReplyLost = true});

        // Built by hand because openPlain() would put it on m_window, while the question and
        // messages checked here belong to this window.
        QPointer<PrintingPopUp> popup = new PrintingPopUp(&window, "verification", *m_bloc, m_stations);
        popup->showRoute();
        QTRY_VERIFY(popup->isVisible());
        QTest::mouseClick(child<QPushButton>(popup, "printButton"), Qt::LeftButton);
        QTRY_VERIFY(!popup);
        // Gives false while there is no snack bar, so it can be polled until the message appears.
        // The whole label text has to match.
        const auto snackSays = [&widgets](const QString& text) {
            QWidget* bar = widgets.currentSnackBar();
            if (!bar)
                return false;
            for (const QLabel* label : bar->findChildren<QLabel*>())
                if (label->text() == text)
                    return true;
            return false;
        };
        QTRY_VERIFY(
            snackSays("The printer did not confirm the print. Check the label before printing it again."));
        QCOMPARE(forms().size(), 1);
        // The form arrived, but without a reply the jars are not reported to the station as
        // printed.
        QVERIFY(m_verification.printedEvents.isEmpty());

        popup = new PrintingPopUp(&window, "verification", *m_bloc, m_stations);
        popup->showRoute();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(rowChecks(popup), QList<bool>({false, true, true})); // not marked printed
        QTest::mouseClick(child<QPushButton>(popup, "printButton"), Qt::LeftButton);
        QPointer<CommonPopup> question;
        // The assignment is part of the condition, so each retry looks for the question anew until
        // it exists and is visible.
        QTRY_VERIFY((question = window.findChild<CommonPopup*>("commonPopup")) && question->isVisible());
        QCOMPARE(question->findChild<QLabel*>("popupMessage")->text(), QString("Did the label print?"));
        // Names the labels in doubt, which are the two jars ticked for the first print.
        QCOMPARE(question->findChild<QLabel*>("popupSubText")->text(), QString("2, 3"));
        QCOMPARE(forms().size(), 1); // nothing goes while the user is asked
        QPushButton* no = nullptr;
        for (QPushButton* button : question->actionButtons())
            if (button->text() == "No")
                no = button;
        // The buttons are told apart by caption alone, so this fails if the caption "No" changes.
        QVERIFY(no);
        QTest::mouseClick(no, Qt::LeftButton);
        QTRY_COMPARE(forms().size(), 2);
        // The second form holds the same two jars as the first, joined as "2,3" without the blank
        // used in the question.
        QCOMPARE(forms().last().toObject().value("SpecificSiteID").toString(), QString("2,3"));
        QTRY_COMPARE(m_verification.printedEvents.size(), 1);
        QTRY_VERIFY(snackSays("Print is initiated"));
    }

    // A sign-out closes "Did the label print?" unanswered: nothing is printed for the session that
    // ended, and its loader and messages stay off the sign-in screen.
    void aQuestionClosedBySignOutSendsNothing()
    {
        MainWindow window;
        window.setUpWindow(QSize(1280, 800));
        WidgetScreen widgets(window);
        Utils::setNavigatorKey(&widgets);
        const auto restore = qScopeGuard([this] { Utils::setNavigatorKey(&**m_screen); });
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto forms = [this] {
            return m_fake->backend().store().value("printGateway").toObject().value("forms").toArray();
        };
        loadStation("verification");
        // Puts label "2" on record directly, which spares the test a failed print. One such label
        // among the chosen jars is enough to bring up the question.
        m_stations.unconfirmed.add(UnconfirmedPrints::jarScope(4711), {"2"});
        QPointer<PrintingPopUp> popup = new PrintingPopUp(&window, "verification", *m_bloc, m_stations);
        popup->showRoute();
        QTRY_VERIFY(popup->isVisible());
        QTest::mouseClick(child<QPushButton>(popup, "printButton"), Qt::LeftButton);
        QPointer<CommonPopup> question;
        QTRY_VERIFY((question = window.findChild<CommonPopup*>("commonPopup")) && question->isVisible());
        int loaders = 0;
        QTimer watch;
        // Looks for the loader every millisecond while events run. A loader that came and went
        // would be missed by a single look at the end.
        connect(&watch, &QTimer::timeout, this, [&] { loaders += widgets.isLoaderVisible() ? 1 : 0; });
        watch.start(1);
        // What the sign-out does: the session's work forgotten, its routes closed.
        m_stations.unconfirmed.clear();
        widgets.forgetSession();
        // Closed only after the record was cleared, so the print that waits for the answer finds
        // its session over when it resumes and does not take the close for an answer.
        question->closeRoute();
        QTRY_VERIFY(!question);
        // Something that must not happen cannot be waited for, so the test gives a late print a
        // fixed time to show itself.
        QTest::qWait(300);
        QCOMPARE(forms().size(), 0);
        QCOMPARE(loaders, 0);
        QVERIFY(!widgets.currentSnackBar());
        QVERIFY(m_verification.printedEvents.isEmpty());

        // The question's own answer says so.
        m_stations.unconfirmed.add("scope", {"7"});
        // Asks without a popup, to see the answer itself. Only "7" is on record; "8" was never in
        // doubt. The task is kept and read after the question has been closed.
        auto asked = m_stations.unconfirmed.askBeforePrinting("scope", {"7", "8"});
        QTRY_VERIFY((question = window.findChild<CommonPopup*>("commonPopup")) && question->isVisible());
        m_stations.unconfirmed.clear();
        question->closeRoute();
        const UnconfirmedPrints::Answer answer = result(std::move(asked));
        QVERIFY(answer.sessionEnded);
        // Both lists are empty, so even "8", which needed no question, is not to be sent once the
        // session is over.
        QVERIFY(answer.toSend.isEmpty() && answer.printed.isEmpty());
    }

    // Follows three magazine fields: "4", empty, "4" after the shared field is typed in; then the
    // first becomes " M1 ", the second takes "4" when ticked and the third is changed to "M3".
    void magazineListMode()
    {
        m_bloc->add(EmitJarsOrCassettes{
            .cassettes = sharedList<CaseMaterialInfoModel>(
                {cassette("S24-00017;B;1"), cassette("S24-00017;B;2", true), cassette("S24-00017;B;3")})});
        QPointer<PrintingHoopersPopUp> popup = openMagazines();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(child<QLabel>(popup, "printHeading")->text(), QString("Print Cassette(s)"));
        QCOMPARE(child<QLabel>(popup, "magazineSiteName")->text(), QString("Left breast"));
        // The card shortens "S24-00017;B;3" to its last two parts, joined without a separator.
        QCOMPARE(child<QLabel>(popup, "cardText_2")->text(), QString("B3"));
        QCOMPARE(rowChecks(popup, "cardCheckBox_"), QList<bool>({true, false, true}));
        auto* common = child<QLineEdit>(popup, "commonMagazineField");
        auto* first = child<QLineEdit>(popup, "cardMagazine_0");
        auto* second = child<QLineEdit>(popup, "cardMagazine_1");
        auto* third = child<QLineEdit>(popup, "cardMagazine_2");
        // The printed cassette starts unticked, and an unticked card does not take a magazine.
        QVERIFY(second->isReadOnly());

        // Typing in the shared field fills the selected cassettes only.
        QTest::keyClicks(common, "4");
        QCOMPARE(first->text(), QString("4"));
        QCOMPARE(second->text(), QString());
        QCOMPARE(third->text(), QString("4"));

        // A magazine typed into a card survives a click into the shared field.
        first->selectAll();
        // The "4" is selected first so that typing replaces it. The blanks around M1 are
        // deliberate: the field keeps them, the request below does not.
        QTest::keyClicks(first, " M1 ");
        QTest::mouseClick(common, Qt::LeftButton);
        QCOMPARE(first->text(), QString(" M1 "));

        // Ticking a card takes the shared text; its field becomes editable.
        QTest::mouseClick(child<QCheckBox>(popup, "cardCheckBox_1"), Qt::LeftButton);
        // The tick copies the shared text as it stands at that moment. It is also the last missing
        // tick, so the Select All text turns round.
        QCOMPARE(second->text(), QString("4"));
        QVERIFY(!second->isReadOnly());
        QCOMPARE(child<QLabel>(popup, "selectAllText")->text(), QString("Unselect All"));
        third->clear();
        QTest::keyClicks(third, "M3");

        QTest::mouseClick(child<QPushButton>(popup, "printButton"), Qt::LeftButton);
        QTRY_VERIFY(!popup);
        QCOMPARE(m_grossing.sent.size(), 1);
        const CassettePrintRequest& sent = m_grossing.sent.first();
        QCOMPARE(sent.cassettesToPrint.size(), 3);
        // One name for each printed cassette, in card order and trimmed, so the position in this
        // list links a magazine to its cassette.
        QCOMPARE(sent.hooperList, std::optional<QStringList>(QStringList({"M1", "4", "M3"})));
    }

    // Opens the popup for one cassette of a list of two. The widgets keep the index from the list,
    // so the only card is number 1 and there is no card 0.
    void magazineSingleMode()
    {
        const SharedCassettes list =
            sharedList<CaseMaterialInfoModel>({cassette("S1;B;1"), cassette("S1;B;2", true)});
        m_bloc->add(EmitJarsOrCassettes{.cassettes = list});
        // The cassette and the last value, 1, describe the same entry of the list and have to
        // agree.
        QPointer<PrintingHoopersPopUp> popup = openMagazines({"grossing", list->at(1), true, 1});
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(!child<QLineEdit>(popup, "commonMagazineField"));
        QVERIFY(!child<QCheckBox>(popup, "selectAllCheckBox"));
        QVERIFY(!child<QWidget>(popup, "cassetteCard_0"));
        // This cassette is marked printed and would open unticked in list mode. In single mode it
        // is ticked all the same.
        QTRY_VERIFY(child<QCheckBox>(popup, "cardCheckBox_1")->isChecked()); // after the first frame
        QTest::keyClicks(child<QLineEdit>(popup, "cardMagazine_1"), "M9");
        QTest::mouseClick(child<QPushButton>(popup, "printButton"), Qt::LeftButton);
        QTRY_VERIFY(!popup);
        QCOMPARE(m_grossing.sent.last().labelId, QString("S1;B;2"));
        QCOMPARE(m_grossing.sent.last().hooperList, std::optional<QStringList>(QStringList({"M9"})));
    }

    // One width on each side of the point where the cards change from two columns to one.
    void magazineCardsAbreast_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("abreast");
        QTest::newRow("wide") << 1280 << true;
        QTest::newRow("narrow") << 560 << false;
    }
    void magazineCardsAbreast()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, abreast);
        // Resized before the popup opens, so the cards are laid out for this width from the start.
        m_window->resize(windowWidth, 800);
        m_bloc->add(EmitJarsOrCassettes{.cassettes = sharedList<CaseMaterialInfoModel>(
                                            {cassette("S1;B;1"), cassette("S1;B;2"), cassette("S1;B;3")})});
        QPointer<PrintingHoopersPopUp> popup = openMagazines();
        QTRY_VERIFY(popup->isVisible());
        QWidget* a = child<QWidget>(popup, "cassetteCard_0");
        QWidget* b = child<QWidget>(popup, "cassetteCard_1");
        QWidget* c = child<QWidget>(popup, "cassetteCard_2");
        const int area = child<QScrollArea>(popup, "cassetteCards")->viewport()->width();
        // Measures the room the cards really have, since the popup is narrower than the window. It
        // makes sure that each row tests the side of 560 it is meant for.
        QCOMPARE(area > 560, abreast);
        if (abreast) {
            QTRY_COMPARE(a->y(), b->y());
            QCOMPARE(b->x() - a->x() - a->width(), 24);
            // Two cards and the gap of 24 leave 16 over. With an area of 640, for example, each
            // card is 300 wide and 300 + 24 + 300 makes 624.
            QCOMPARE(a->width(), (area - 40) / 2);
            // The third card does not fit beside the first two and starts a new row, 8 below the
            // first.
            QCOMPARE(c->y() - a->y() - a->height(), 8);
        } else {
            QTRY_VERIFY(b->y() > a->y());
            QCOMPARE(a->x(), b->x());
        }
        test::saveArtefact(popup, QStringLiteral("print-magazines-%1").arg(windowWidth));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestPrintPopups)
#include "tst_print_popups.moc"
