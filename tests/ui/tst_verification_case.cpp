// The verification case screen through its real widgets against the fake back end: the main road
// from the home's scan to Finish, scans on the screen, the header's actions, the bottom bar, the
// leave question and the screen's timers.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "app/services/SessionWatch.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/LabelPrintRequests.h"
#include "routes/VerificationRoutes.h"
#include "utils/Activity.h"
#include "utils/Clock.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/printing/PrintingPopUp.h"
#include "view/shell/Navigator.h"
#include "view/verification_module/VerificationBottomNavBar.h"
#include "view/verification_module/VerificationView.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationBloc.h"
#include "view/verification_module/bloc/VerificationPageFlow.h"
#include "view/verification_module/bloc/VerificationViewService.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
namespace vf = fake::verification;

namespace {

// Keeps the connectivity checks answered with yes, so no test depends on the network of the
// machine it runs on.
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The signed-in user. Its organizationId 1001 is also the start of the attribute key theMainRoad()
// stores, so the two have to stay the same.
QJsonObject userJson()
{
    return {{"firstName", "Sam"},
            {"lastName", "Setup"},
            {"formattedDisplayName", "Sam Setup"},
            {"organizationName", "North Lab Demo"},
            {"userId", 1010},
            {"organizationId", 1001},
            {"accountId", 2101},
            {"sessionTimeOut", 60},
            {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}}}},
            {"error", ""}};
}

} // namespace

// Each test gets its own app from init(), and most start with openCase(), which scans at the home
// and waits for the work page. From there the tests act through keys and taps, and read the result
// from the widgets, from the area bloc's state and from the requests the fake server logged.
class TestVerificationCase : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // SecureStorage holds a pointer to this between init() and cleanup(). It outlasts the app of a
    // single test, so init() empties it.
    MemoryStorage m_storage;
    AlwaysOnline m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    // The composition owns this bloc, not the case screen, so its state can still be read after
    // the screen has closed, as leaveAnswers() does.
    VerificationAreaBloc& area() { return m_app->composition().get<VerificationAreaBloc>(); }
    // Null unless a case is loaded. It points into the bloc's present state, so ask again after
    // each event instead of keeping it.
    const VerificationAreaLoaded* loaded() { return std::get_if<VerificationAreaLoaded>(&area().state()); }
    QLineEdit* field() { return find<QLineEdit>("verificationCaseScanField"); }
    // Cards are numbered from 0 in jar order: jar A is 0, B is 1, C is 2.
    QFrame* card(int i) { return find<QFrame>(QString("verificationJarCard_%1").arg(i)); }
    // Refused saves are in this list too, as the server logs the request whatever it answers.
    QList<fake::Request> saves() { return backend().requestsTo(vf::kSavePath); }

    // A scanner types into whatever has the focus: fast keys ended by Enter.
    void scan(const QString& text)
    {
        // The target is chosen once, so the whole code goes to one widget even if the focus moves
        // while it is typed. With no focus widget the window gets the keys, where the screen's
        // scan listener hears them.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        for (QChar c : text)
            QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
    }

    // Compares whole texts: a trailing blank makes a difference, as with the page-change question
    // in bottomBarSwitchesPagesAndCollapses(). Hidden labels do not count, since a page that is
    // not shown can stay in the window.
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    QPushButton* visibleButton(const QString& text)
    {
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    }
    // The loader going away need not be the end of the work; one more round of events lets what
    // was queued with it run.
    void waitIdle()
    {
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QCoreApplication::processEvents();
    }

    // Ends with the focus on the window, not in a text field, so a following scan() reaches the
    // window's listener.
    void openHome()
    {
        nav().replaceAll(Routes::verificationHome, {});
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        QTRY_VERIFY(find<QLabel>("verificationHomeUserName") &&
                    find<QLabel>("verificationHomeUserName")->isVisible());
        m_app->window().setFocus();
    }
    // Scans at the home and waits for the case screen on its work page.
    void openCase(const QString& code)
    {
        openHome();
        scan(code);
        // Waits in turn for the route, the cards, the scan field and the loader's end. A scan sent
        // earlier could meet a page that is not listening yet.
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        QTRY_VERIFY(card(0) && card(0)->isVisible());
        QTRY_VERIFY(field() && field()->isVisible());
        waitIdle();
        // Takes the focus away from the scan field in case opening put it there; scan() types into
        // whatever has it.
        m_app->window().setFocus();
    }

    // The header's print icon and a jar's each say so, and their dialog closes.
    void bothPrintIconsSayNoPrinter()
    {
        for (const char* icon : {"verificationPrint", "verificationJarPrint_1"}) {
            tap(find<QToolButton>(icon));
            QTRY_VERIFY(showsText("Printer Not Configured!"));
            tap(visibleButton("Close"));
            // The dialog must be off the window before the next icon is tapped, as it would take
            // that tap.
            QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        }
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        // The store has just been emptied, so the session's cache has to go as well; otherwise it
        // could go on answering with the previous test's user.
        SessionManager::instance().resetCache();
        SessionWatch::instance().reset();
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::verification,
                                                                 .workstation = "WS-VER-3",
                                                                 .user = UserModel::fromMap(userJson())});
        result(SessionManager::instance().setAutoSaveInSeconds("15"));
        // No printer unless a test sets one; a value left by an earlier test would change what the
        // print icons do.
        SharedPref::instance().setPrintConfiguration("");
    }

    void cleanup()
    {
        // The app goes first, because it may still use the two services taken away after it.
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // The main road with the site-not-submitted box shown: scan the accession number, verify the
    // jars, mark a site, save, finish.
    void theMainRoad()
    {
        // The fake's organisation hides the site-not-submitted control at verification; shown here.
        result(SessionManager::instance().setOrganizationAttributesData(
            "1001_SiteInformation.Show.SiteNotUsed", "true"));
        // The attribute above is stored before the case opens, so the page is built with the
        // control shown.
        openCase("S24-1");
        // One jar counts as done at opening; the scans of B and C bring it to 3/3.
        QCOMPARE(find<QLabel>("verificationJarsHeader")->text(), QString("Jar(s) 1/3"));
        QVERIFY(card(0)->property("current").toBool()); // the first jar
        QCOMPARE(find<QPushButton>("verificationAccession")->text(), QString("S24-1 (Surgical Pathology)"));
        QCOMPARE(find<QPushButton>("verificationNotesCount")->text(), QString("Case Notes (1)"));
        QCOMPARE(find<QPushButton>("verificationTagsCount")->text(), QString("Case Tags (1)"));
        // Nothing is edited yet, so there is nothing to save, and jar B still keeps Finish hidden.
        QVERIFY(!find<QToolButton>("verificationSave")->isEnabled());
        QVERIFY(!find<QWidget>("verificationFinish")->isVisible());

        scan("S24-1;B"); // the scanner, the field not focused
        QTRY_VERIFY(showsText(VerificationAreaBloc::kJarVerified));
        QTRY_COMPARE(card(1)->property("jarColour").toString(), QString("green"));
        QVERIFY(find<QToolButton>("verificationSave")->isEnabled());

        m_app->window().activateWindow(); // typed into the focused field: handled once, by Enter
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        tap(field());
        QTRY_VERIFY(field()->hasFocus());
        QTest::keyClicks(field(), "S24-1;C");
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_COMPARE(find<QLabel>("verificationJarsHeader")->text(), QString("Jar(s) 3/3"));
        QCOMPARE(field()->text(), QString());
        // A second handling of the same code would need time to show, so everything must have run
        // out before its absence is checked.
        QVERIFY(m_app->waitUntilIdle());
        // The listener stayed out: no second verification of the same jar.
        QVERIFY(!showsText(VerificationAreaBloc::kAlreadyVerified));
        QCOMPARE(card(2)->property("jarColour").toString(), QString("grey")); // not submitted, verified
        QTRY_VERIFY(card(2)->property("current").toBool());

        tap(find<QPushButton>("verificationJarLabel_0"));
        QTRY_VERIFY(card(0)->property("current").toBool());
        QCOMPARE(find<QLabel>("verificationHeadingText_sitename")->text(), QString("Skin, left forearm"));
        QCheckBox* notSubmitted = find<QCheckBox>("verificationCheck_site not submitted");
        QVERIFY(notSubmitted && notSubmitted->isVisible() && !notSubmitted->isChecked());
        tap(notSubmitted);
        // Ticked turns the jar grey, unticked green. The box and the two taps on the heading make
        // three changes, so the box ends ticked; the finish request is checked for that below.
        QTRY_COMPARE(card(0)->property("jarColour").toString(), QString("grey"));
        QVERIFY(notSubmitted->isChecked());
        // The heading toggles it as well.
        QPushButton* heading = find<QPushButton>("verificationCheckHeading_site not submitted");
        tap(heading);
        QTRY_COMPARE(card(0)->property("jarColour").toString(), QString("green"));
        tap(heading);
        QTRY_COMPARE(card(0)->property("jarColour").toString(), QString("grey"));
        m_app->saveScreenshot("verification_case");

        tap(find<QToolButton>("verificationSave"));
        QTRY_VERIFY(showsText(VerificationAreaBloc::kDataSaved));
        QTRY_VERIFY(!find<QToolButton>("verificationSave")->isEnabled());
        waitIdle();

        QWidget* finish = find<QWidget>("verificationFinish");
        QTRY_VERIFY(finish->isVisible());
        tap(finish->findChild<QPushButton*>("finishButton"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        QTRY_VERIFY(showsText(VerificationAreaBloc::kVerificationCompletedFor + "S24-1"));
        // One request from the save button and one from Finish, told apart by `from`.
        QCOMPARE(saves().size(), 2);
        QCOMPARE(saves().first().json().value("from").toString(), QString("save"));
        const QJsonObject finished = saves().last().json();
        QCOMPARE(finished.value("from").toString(), QString("finish"));
        const QJsonArray jars = finished.value("jarsInfo").toArray();
        // The types count as well: siteNotSubmitted is the number 1, isJarVerified the boolean
        // true, and QJsonValue does not treat 1 and true as equal.
        QCOMPARE(jars.at(0)["siteNotSubmitted"], QJsonValue(1));
        QCOMPARE(jars.at(1)["isJarVerified"], QJsonValue(true));
        QCOMPARE(jars.at(2)["isJarVerified"], QJsonValue(true));
    }

    // The README's walk as written, with the fake organisation as it is (the box hidden).
    void theReadmeWalk()
    {
        openCase("S24-1");
        scan("S24-1;B");
        QTRY_VERIFY(showsText(VerificationAreaBloc::kJarVerified));
        QTRY_COMPARE(card(1)->property("jarColour").toString(), QString("green"));
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        tap(field());
        QTRY_VERIFY(field()->hasFocus());
        QTest::keyClicks(field(), "S24-1;C");
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_COMPARE(find<QLabel>("verificationJarsHeader")->text(), QString("Jar(s) 3/3"));
        QCOMPARE(card(2)->property("jarColour").toString(), QString("grey"));
        tap(find<QPushButton>("verificationJarLabel_0"));
        QTRY_VERIFY(card(0)->property("current").toBool());
        QVERIFY(!find<QCheckBox>("verificationCheck_site not submitted")->isVisible());

        tap(find<QToolButton>("verificationSave"));
        QTRY_VERIFY(showsText(VerificationAreaBloc::kDataSaved));
        // Pins the wording itself. The check before it compares the screen with the constant and
        // would pass whatever the constant says.
        QCOMPARE(VerificationAreaBloc::kDataSaved, QString("Data Saved"));
        waitIdle();
        QWidget* finish = find<QWidget>("verificationFinish");
        QTRY_VERIFY(finish->isVisible());
        tap(finish->findChild<QPushButton*>("finishButton"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        QTRY_VERIFY(showsText("Verification completed for S24-1"));
    }

    void openingByAJarLabelVerifiesIt()
    {
        // A jar's code is the accession number, a semicolon and the jar letter. Here one scan both
        // opens the case and verifies jar B.
        openCase("S24-10;B");
        QTRY_COMPARE(card(1)->property("jarColour").toString(), QString("green"));
        QVERIFY(card(1)->property("current").toBool());
        QVERIFY(showsText(VerificationAreaBloc::kJarVerified));
        // Verifying at opening counts as an edit, but nothing has been sent to the server for it.
        QVERIFY(find<QToolButton>("verificationSave")->isEnabled());
        QVERIFY(saves().isEmpty());
        // The organisation hides the site-not-submitted control here: its place stays, empty.
        QWidget* place = find<QWidget>("verificationCheckField_site not submitted");
        QVERIFY(place && place->isVisible());
        QVERIFY(!find<QCheckBox>("verificationCheck_site not submitted")->isVisible());
        QVERIFY(find<QCheckBox>("verificationCheck_margins")->isVisible());
    }

    // The margins box is filled only while ticked: an empty filled box read as ticked.
    void marginsBoxFilledOnlyWhenTicked()
    {
        openCase("S24-10"); // jar A with margins, jar B without
        auto* margins = find<QCheckBox>("verificationCheck_margins");
        QTRY_VERIFY(margins && margins->isVisible());
        // Reads one pixel of the box. The style is asked where it draws the indicator, and 2
        // pixels in from the corner lies past the border, on the fill.
        const auto inside = [margins] {
            QStyleOptionButton option;
            option.initFrom(margins);
            const QRect box =
                margins->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, margins);
            return margins->grab().toImage().pixelColor(box.topLeft() + QPoint(2, 2));
        };
        QVERIFY(margins->isChecked());
        QCOMPARE(inside(), Theme::marginsGrey);
        tap(find<QPushButton>("verificationJarLabel_1"));
        QTRY_VERIFY(card(1)->property("current").toBool());
        // One checkbox serves both jars, so the pointer stays good and only its state follows the
        // current jar.
        QTRY_VERIFY(!margins->isChecked());
        QCOMPARE(inside(), QColor(Qt::white));
    }

    void anotherCaseFinishesTheOpenOneFirst()
    {
        openCase("S24-1");
        scan("S24-1;B"); // every jar done now
        // Finish shows although C was not scanned: a jar that was not submitted does not hold the
        // case up.
        QTRY_VERIFY(find<QWidget>("verificationFinish")->isVisible());
        waitIdle();
        // From here the log holds only what the change of case causes: one save marked finish for
        // the old case, one scan for the new.
        backend().clearLog();
        scan("S24-10");
        QTRY_COMPARE(find<QPushButton>("verificationAccession")->text(),
                     QString("S24-10 (Surgical Pathology)"));
        waitIdle();
        QCOMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().json().value("from").toString(), QString("finish"));
        QCOMPARE(backend().requestsTo(vf::kScanPath).size(), 1);
        QTRY_COMPARE(m_app->window().findChildren<VerificationView*>().size(), 1); // the old one goes later
    }

    void scansTheScreenRefuses()
    {
        openCase("S24-1");
        backend().clearLog();
        // Lower case still matches the open case S24-1, so this is answered as a repeat and not as
        // another case.
        scan("s24-1");
        QTRY_VERIFY(showsText(VerificationViewService::kAlreadyOpened));
        tap(field());
        // Enter in the empty field: there is nothing to look up, so the screen asks for a scan.
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_VERIFY(showsText(VerificationViewService::kScanAnyMaterial));
        // Under a dialog the listener drops codes; afterwards it takes them again.
        m_app->window().setFocus();
        Utils::setPopupOpen(true);
        scan("S24-1;B");
        Utils::setPopupOpen(false);
        // Nothing may be left to run before the check that the code was dropped. The same code is
        // then scanned again with the flag off and taken, so the flag alone made the difference.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!loaded()->isVerificationAreaEdited);
        scan("S24-1;B");
        QTRY_VERIFY(loaded()->isVerificationAreaEdited);
        // A jar of the open case is verified from the data already loaded, without asking the
        // server.
        QVERIFY(backend().requestsTo(vf::kScanPath).isEmpty());
    }

    void countersShowNinetyNinePlus()
    {
        openCase("S24-1");
        // The count changes over after 100: 100 notes show as 100, 101 as 99+. The badges of the
        // bottom bar change one earlier, at 100.
        QList<CaseNoteModel> notes(100);
        m_app->composition().get<CasenotesBloc>().add(EmitCaseNoteEvent{5101, notes});
        QTRY_COMPARE(find<QPushButton>("verificationNotesCount")->text(), QString("Case Notes (100)"));
        notes.append(CaseNoteModel{});
        m_app->composition().get<CasenotesBloc>().add(EmitCaseNoteEvent{5101, notes});
        QTRY_COMPARE(find<QPushButton>("verificationNotesCount")->text(), QString("Case Notes (99+)"));
        m_app->composition().get<CasenotesBloc>().add(EmitCaseNoteEvent{5101, {}});
        QTRY_COMPARE(find<QPushButton>("verificationNotesCount")->text(), QString("Case Notes (0)"));
    }

    // A stored printer the preferences cannot read as a text (a hand-edited file, a comma left
    // unquoted) is no printer: the case screen stays and says so, instead of ending the application.
    void anUnreadablePrinterSettingIsNoPrinter()
    {
        // Writes straight to the place behind the preferences, so the two names have to be those
        // SharedPref stores under.
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "com.example", "CorvaLog");
        // Runs on a failed check too; otherwise the unreadable value would stay in the settings
        // for later tests.
        auto restore = qScopeGuard([&] {
            raw.remove(SharedPref::kPrintConfigurationKey);
            raw.sync();
            SharedPref::instance().reload();
        });
        // Two items, as an INI reader splits a value at an unquoted comma. QVariant does not turn
        // a list of more than one item into a string.
        raw.setValue(SharedPref::kPrintConfigurationKey, QStringList{"10.0.0.5 (Zebra", " Bench 2)"});
        raw.sync();
        SharedPref::instance().reload();
        openCase("S24-1");
        QVERIFY(m_app->waitUntilIdle());
        bothPrintIconsSayNoPrinter();
    }

    void printingNeedsAPrinterAndOpensThePopupForTwoJars()
    {
        openCase("S24-1");
        bothPrintIconsSayNoPrinter();

        SharedPref::instance().setPrintConfiguration("print.north.example (Jar Printer)");
        // The case is closed and opened again, so the screen that prints was made with the printer
        // already set.
        nav().pop();
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        m_app->window().setFocus();
        scan("S24-1");
        QTRY_VERIFY(find<QToolButton>("verificationPrint") &&
                    find<QToolButton>("verificationPrint")->isVisible());
        waitIdle();
        tap(find<QToolButton>("verificationPrint"));
        // S24-1 has three jars, so the icon opens the print dialog; a case with a single jar
        // prints at once, see aOneJarCasePrintsAtOnce().
        QTRY_VERIFY(qobject_cast<PrintingPopUp*>(OverlayDialog::topRoute(&m_app->window())));
        // The listener hears nothing while the print dialog is open.
        scan("S24-1;B");
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!loaded()->isVerificationAreaEdited);
    }

    // A jar's findings are text from the order: angle brackets in them are shown, not read as markup.
    void jarTextsAreShownAsText()
    {
        const QString findings = "Margins <B> and <H2> involved";
        // JSON values are copies, so the change is written back level by level: jar, jar list,
        // case, case list, store. It comes before openCase(), since a case already loaded would
        // not show it.
        QJsonArray cases = backend().store().value(vf::kCases).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases.at(i).toObject();
            if (c["caseInformation"].toObject()["accessionNumber"].toString() == "S24-1") {
                QJsonArray jars = c["jarInformation"].toArray();
                QJsonObject first = jars.first().toObject();
                first["findings"] = findings;
                jars[0] = first;
                c["jarInformation"] = jars;
                cases[i] = c;
            }
        }
        backend().store()[vf::kCases] = cases;
        openCase("S24-1");
        QLabel* value = nullptr;
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->objectName().compare("verificationValue_findings", Qt::CaseInsensitive) == 0 &&
                label->isVisible())
                value = label;
        QVERIFY(value);
        // Compares what is shown, not text(): text() would give the brackets back even if the
        // label had read them as markup.
        QCOMPARE(test::shownText(value), findings);
    }

    void aOneJarCasePrintsAtOnce()
    {
        // The fake's S24-10 with its first jar only.
        QJsonArray cases = backend().store().value(vf::kCases).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases.at(i).toObject();
            if (c["caseInformation"].toObject()["accessionNumber"].toString() == "S24-10") {
                c["jarInformation"] = QJsonArray{c["jarInformation"].toArray().first()};
                cases[i] = c;
            }
        }
        backend().store()[vf::kCases] = cases;
        SharedPref::instance().setPrintingAgentId("");
        // The printer's address is the fake server's own, so the print request stays inside the
        // test.
        SharedPref::instance().setPrintConfiguration(backend().baseUrl() +
                                                     "printservice/bench (Bench label printer)");
        openCase("S24-10");
        const test::ShownTexts shown; // the save's message may replace it at once
        tap(find<QToolButton>("verificationPrint"));
        QVERIFY(!qobject_cast<PrintingPopUp*>(OverlayDialog::topRoute(&m_app->window()))); // no dialog
        QTRY_VERIFY(shown.seen(LabelPrint::kPrintInitiated));
        // The printed jar comes back marked and is saved with its print flag.
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(saves().first().json().value("jarsInfo").toArray().at(0)["isJarPrinted"], QJsonValue(true));
        QTRY_VERIFY(find<QToolButton>("verificationJarPrint_0")->property("printed").toBool());
    }

    // Leaves the case in four ways: unedited, which asks nothing; edited with No; with Yes while
    // the server refuses; and with Yes once it accepts.
    void leaveAnswers()
    {
        openCase("S24-1");
        tap(find<QToolButton>("verificationCaseHome")); // nothing edited: closes at once
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});

        m_app->window().setFocus();
        scan("S24-1");
        QTRY_VERIFY(field() && field()->isVisible());
        waitIdle();
        scan("S24-1;B");
        QTRY_VERIFY(loaded()->isVerificationAreaEdited);
        // A back request runs the same question.
        QTest::keyClick(find<QWidget>("verificationView"), Qt::Key_Back);
        QTRY_VERIFY(showsText(VerificationPageFlow::kSaveQuestion));
        tap(visibleButton("No"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        // The bloc outlives the screen, so No has to clear the edit there as well.
        QVERIFY(!loaded()->isVerificationAreaEdited);
        QVERIFY(saves().isEmpty());

        m_app->window().setFocus();
        // Counts as a new edit, because after No the verification of B was not saved.
        scan("S24-1;B");
        QTRY_VERIFY(loaded() && loaded()->isVerificationAreaEdited && field() && field()->isVisible());
        waitIdle();
        fake::Fault refused;
        refused.status = 500;
        backend().setFault(vf::kSavePath, refused);
        tap(find<QToolButton>("verificationCaseHome"));
        QTRY_VERIFY(visibleButton("Yes"));
        tap(visibleButton("Yes"));
        QTRY_VERIFY(showsText(VerificationAreaBloc::kFailedToSave));
        // A refused save keeps the screen and its edits: the question comes again on the next try.
        QCOMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        backend().clearFaults();
        waitIdle();
        tap(find<QToolButton>("verificationCaseHome"));
        QTRY_VERIFY(visibleButton("Yes"));
        tap(visibleButton("Yes"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        QCOMPARE(saves().size(), 2);
    }

    void bottomBarSwitchesPagesAndCollapses()
    {
        openCase("S24-1");
        QToolButton* work = find<QToolButton>("verificationNav_0");
        QVERIFY(work->property("selectedPage").toBool());
        tap(work); // the open page is inert
        QVERIFY(m_app->waitUntilIdle());
        // Only the request that opened the case; tapping the open page does not load it again.
        QVERIFY(backend().requestsTo(vf::kScanPath).size() == 1);

        tap(find<QToolButton>("verificationNav_1"));
        QTRY_VERIFY(find<QToolButton>("verificationNav_1")->property("selectedPage").toBool());
        QVERIFY(!field()->isVisible());
        QVERIFY(!find<QToolButton>("verificationSave")->isVisible());
        scan("S24-1;B"); // no scans on another page
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!loaded()->isVerificationAreaEdited);

        tap(find<QToolButton>("verificationNavCollapse"));
        QTRY_VERIFY(find<QToolButton>("verificationNavToggleTab")->isVisible());
        QVERIFY(!find<QWidget>("verificationBottomNavBar")->isVisible());
        QCOMPARE(
            std::get<VerificationLoaded>(m_app->composition().get<VerificationBloc>().state()).navBarIndex,
            1);
        tap(find<QToolButton>("verificationNavToggleTab"));
        QTRY_VERIFY(find<QWidget>("verificationBottomNavBar")->isVisible());

        // Leaving the work page with a verified jar asks first; "No" drops the edit.
        tap(find<QToolButton>("verificationNav_0"));
        QTRY_VERIFY(field()->isVisible());
        // Going back to the work page loads the case again, so the scan waits until that is done.
        waitIdle();
        scan("S24-1;B");
        QTRY_VERIFY(loaded()->isVerificationAreaEdited);
        tap(find<QToolButton>("verificationNav_2"));
        QTRY_VERIFY(showsText(VerificationPageFlow::kSaveQuestion + " "));
        tap(visibleButton("No"));
        // No does not cancel: the tap on page 2 is still carried out, without the edit.
        QTRY_VERIFY(find<QToolButton>("verificationNav_2")->property("selectedPage").toBool());
        QVERIFY(!loaded()->isVerificationAreaEdited);
    }

    // The work page reloads the case; when that fails there is no case to show, so the screen
    // closes to the home, which takes the next scan.
    void aFailedReloadGoesBackHome_data()
    {
        QTest::addColumn<bool>("layoutMissing");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << false << VerificationAreaBloc::kInvalidMaterial;
        QTest::newRow("no layout for the case type")
            << true << VerificationAreaBloc::notEnabledMessage("Surgical Pathology");
    }
    // Both rows open the case normally, move to another page and only then spoil the server's
    // answer, so it is the reload on coming back that fails and not the first opening.
    void aFailedReloadGoesBackHome()
    {
        QFETCH(bool, layoutMissing);
        QFETCH(QString, message);
        openCase("S24-1");
        tap(find<QToolButton>("verificationNav_1"));
        QTRY_VERIFY(find<QToolButton>("verificationNav_1")->property("selectedPage").toBool());
        waitIdle();
        // Kept to put the store back for the last part, where the case has to open again.
        const QJsonArray before = backend().store().value(vf::kCases).toArray();
        if (layoutMissing) {
            // S24-1 becomes a case type that has no verification layout.
            QJsonArray cases = before;
            QJsonObject c = cases.at(0).toObject();
            QJsonObject info = c["caseInformation"].toObject();
            QCOMPARE(info["accessionNumber"].toString(), QString("S24-1"));
            info["caseType"] = "Non-Gyn Cytology";
            c["caseInformation"] = info;
            cases[0] = c;
            backend().store()[vf::kCases] = cases;
        } else {
            backend().setFault(vf::kScanPath, fake::Fault{500});
        }
        tap(find<QToolButton>("verificationNav_0"));
        QTRY_VERIFY(showsText(message));
        QTRY_COMPARE(nav().count(), 1);
        QCOMPARE(nav().currentWidget()->property("routeName").toString(), Routes::verificationHome);
        // The closed view is deleted later, from the event loop, so this has to wait.
        QTRY_COMPARE(m_app->window().findChildren<VerificationView*>().size(), 0);
        waitIdle();
        if (layoutMissing) {
            // The popup stands over the home, not over a closed screen.
            OverlayDialog* popup = OverlayDialog::topRoute(&m_app->window());
            QVERIFY(popup);
            // The popup would stand in the way of the scan below, so it is closed before the home
            // is tried.
            QTest::keyClick(popup, Qt::Key_Escape);
            QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        }
        QCOMPARE(nav().routeNames(), QStringList{Routes::verificationHome});

        backend().clearFaults();
        backend().store()[vf::kCases] = before;
        m_app->window().setFocus();
        scan("S24-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome, Routes::verification}));
        QTRY_VERIFY(card(0) && card(0)->isVisible());
    }

    // A list that fits shows no scroll bar: an empty track reads as a broken or greyed part.
    void noScrollBarWhereNothingScrolls()
    {
        openCase("S24-1");
        waitIdle();
        // Counts the scroll areas looked at; without it the test would pass on a screen that shows
        // none.
        int shown = 0;
        for (QAbstractScrollArea* area : m_app->window().findChildren<QAbstractScrollArea*>()) {
            if (!area->isVisible())
                continue;
            ++shown;
            const QScrollBar* bar = area->verticalScrollBar();
            QVERIFY2(bar->maximum() > 0 || !bar->isVisible(), qPrintable(area->objectName()));
        }
        QVERIFY(shown > 0);
    }

    void badgesShowOnTheirPagesOnly()
    {
        // The bar stands alone here. isHidden() tells whether a badge itself was hidden, while
        // isVisible() would also need its parents on the screen.
        VerificationBottomNavBar bar;
        bar.resize(1000, VerificationBottomNavBar::kHeight);
        // The three counts go to badges 3, 4 and 5 in that order; the other pages show none. 99 is
        // shown as it is, 100 becomes 99+.
        bar.render(true, true, 0, NavbarLoaded{99, 100, 0});
        auto badge = [&](int i) { return bar.findChild<QLabel*>(QString("verificationNavBadge_%1").arg(i)); };
        QCOMPARE(badge(3)->text(), QString("99"));
        QVERIFY(!badge(3)->isHidden());
        QCOMPARE(badge(4)->text(), QString("99+"));
        // "99+" sits whole on its circle, and the circle whole on its icon.
        QCOMPARE(badge(4)->width(), badge(4)->height());
        QVERIFY(badge(4)->width() >= badge(4)->fontMetrics().horizontalAdvance("99+") + 4);
        QVERIFY(badge(4)->parentWidget()->rect().contains(badge(4)->geometry()));
        QVERIFY(badge(5)->isHidden()); // 0: no badge
        QVERIFY(badge(0)->isHidden() && badge(1)->isHidden() && badge(2)->isHidden() && badge(6)->isHidden());
        bar.render(true, true, 0, NavbarInitial{}); // no counts yet: no badges
        QVERIFY(badge(3)->isHidden() && badge(4)->isHidden());
        bar.render(false, true, 0, NavbarInitial{});
        QVERIFY(bar.isHidden());
    }

    void aPointerPressCountsAsActivity()
    {
        openCase("S24-1");
        ManualClock clock;
        Utils::setClock(&clock);
        // Runs before `clock` goes, as it is declared after it, so Utils is not left with a
        // pointer to a dead clock.
        const auto restore = qScopeGuard([] { Utils::setClock(nullptr); });
        Utils::updateLastUpdatedTime(); // stamped on the manual clock, not the real one
        clock.advance(60'000);
        // Makes sure the stamp is a minute old; if it were already current, the press would prove
        // nothing.
        QVERIFY(Utils::lastUpdatedTime() < clock.nowMs());
        // The press alone must count, before any release, and it must move both the general stamp
        // and the one for inactivity.
        QTest::mousePress(find<QLabel>("verificationJarsHeader"), Qt::LeftButton);
        QCOMPARE(Utils::lastUpdatedTime(), clock.nowMs());
        QCOMPARE(Utils::lastUpdatedTimeForInactivity(), clock.nowMs());
        QTest::mouseRelease(find<QLabel>("verificationJarsHeader"), Qt::LeftButton);
    }

    void timersStopWhenTheScreenCloses()
    {
        openCase("S24-1");
        auto* view = find<VerificationView>("verificationView");
        // QPointer turns null when the object is deleted, which is how the end of the timer is
        // seen after the view has gone.
        QPointer<QTimer> watch = view->connectivityWatch();
        QVERIFY(watch && watch->isActive());
        QTRY_VERIFY(view->autoSave().isRunning());
        QPointer<VerificationAutoSave> check = &view->autoSave();
        tap(find<QToolButton>("verificationCaseHome"));
        QTRY_VERIFY(!watch);
        QVERIFY(!check);
    }

    void closingWhileASaveIsOut()
    {
        openCase("S24-1");
        scan("S24-1;B");
        QTRY_VERIFY(loaded()->isVerificationAreaEdited);
        waitIdle();
        fake::Fault slow;
        // Leaves time for the screen to be closed while the save has no answer yet.
        slow.delayMs = 800;
        backend().setFault(vf::kSavePath, slow);
        tap(find<QWidget>("verificationFinish")->findChild<QPushButton*>("finishButton"));
        nav().pop(); // the save is still out
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_COMPARE(saves().size(), 1);
        // The late answer has to be handled before the last check: had it closed a screen again,
        // the home would be the one to go.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().routeNames(), QStringList{Routes::verificationHome}); // the home stays
    }
};

QTEST_MAIN(TestVerificationCase)
#include "tst_verification_case.moc"
