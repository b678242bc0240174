// The embedding home as a technician meets it: the day's count, the scan field and the scanner,
// the app bar, the blocks of the day and the road to the embedding screen, against the fake.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "app/services/SessionHooks.h"
#include "app/services/WorkstationConfig.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/embedding_module/embedding_home/BlockScanned.h"
#include "view/embedding_module/embedding_home/EmbeddingHomeView.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// Path of the label look-up on the fake back end. lastScan() reads the latest request to it, and
// the tests count its requests to tell a code that was taken from one that was dropped.
const QString kScan = u"/api/v1/embedding/scanacassette"_s;

// Answers both connectivity questions with yes, so the outcome of a scan hangs on the fake back
// end and not on the network of the machine running the tests. It is installed by pointer in
// init() and taken out in cleanup().
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Answers without opening a window: both reason questions come back at once with true and a set
// text, and a picker request is merely recorded. A test can therefore read "Block cracked" back
// from the home's state, and count `pickers` to see whether a scan asked for the picker.
class ClosedDialogs final : public EmbeddingDialogs {
public:
    QList<CassettePickerRequest> pickers;
    QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString) override
    {
        co_return std::pair<bool, QString>{true, u"Block cracked"_s};
    }
    QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest) override
    {
        co_return std::pair<bool, QString>{true, u"Supervisor approved"_s};
    }
    void openCassettePicker(CassettePickerRequest request) override { pickers.append(request); }
};

// The sign-in state's station configuration, as many stations as asked.
class FixedConfig final : public WorkstationConfigSource {
public:
    // Keeps a reference to the caller's number instead of a copy, so the int must outlive this
    // object. That holds in init(), where it is a member of the test class.
    explicit FixedConfig(const int& count) : stations(count) {}
    const int& stations;
    std::optional<WorkstationConfiguration> loadedConfiguration() const override
    {
        // The count is carried by the children of a single row, not by the number of rows: for 2
        // stations numOfModulesConfigured holds one row with two empty children, for 0 one row
        // with none.
        WorkstationConfiguration config;
        DeviceAndModuleSettingField row;
        for (int i = 0; i < stations; ++i)
            row.children.append(DeviceAndModuleSettingField{});
        config.numOfModulesConfigured = {row};
        return config;
    }
    void reloadPrintingServices() override {}
};

// The two parameters let userBlockNames() feed in names of other lengths, an empty name or the
// text "NULL". First and last name stay "Setup" and "Demo" whatever is passed, which is what the
// row without a display name expects to see.
UserModel demoUser(const QString& displayName = u"Demo, Setup"_s, const QString& organization = u"Demo Lab"_s)
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = displayName;
    user.organizationName = organization;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

} // namespace

class TestEmbeddingHome : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The harness, the connectivity hook and the dialogs hook receive pointers to these objects,
    // so they are members and not locals of init(). As m_app is declared before them it would be
    // destroyed after them; cleanup() resets it while they are still alive.
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    ClosedDialogs m_dialogs;
    // FixedConfig reads this number at the moment it is asked, so a test may change it after the
    // home is open. init() puts it back to 2.
    int m_stations = 2;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    EmbeddingHomeBloc& home() { return m_app->composition().get<EmbeddingHomeBloc>(); }

    OverlayDialog* topRoute() { return OverlayDialog::topRoute(&m_app->window()); }
    // Compares the whole text of a label and skips hidden ones, so a message that has gone from
    // the screen no longer counts. It looks once and does not wait; a text that arrives later
    // needs QTRY_VERIFY around the call.
    bool showsText(const QString& text)
    {
        // The routes are children of the window too.
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // An empty string means that no scan has been sent yet, so inside QTRY_COMPARE it just leads
    // to another try.
    QString lastScan()
    {
        const auto r = backend().lastRequestTo(kScan);
        return r ? r->json().value("scanData").toString() : QString();
    }
    // Keys as a scanner types them: each character, then Enter, to whatever holds the focus.
    void scanWithScanner(const QString& code)
    {
        // The target is chosen once, before the first key, so a change of focus in the middle of a
        // code does not send the rest of it elsewhere. With nothing focused the keys go to the
        // window, where the scan listener gets them.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    void openHome()
    {
        // Puts the home in place of every route and waits until its chip exists. The window has to
        // be exposed and active before that, because keyboard focus, on which scanWithScanner()
        // and the focus tests depend, needs an active window.
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip"));
    }

private slots:
    void init()
    {
        // A new application for each test, signed in as demoUser() at the embedding station. The
        // hooks and the factory below are set before a test opens its first screen, so the home
        // finds them when it is built.
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::embedding,
                                                                 .user = demoUser(),
                                                                 .storage = &m_storage,
                                                                 .loginType = u"qr"_s});
        Utils::setConnectivityService(&m_online);
        // A fresh object empties `pickers`, so a request recorded by an earlier test does not
        // count in this one.
        m_dialogs = ClosedDialogs();
        EmbeddingDialogs::setCurrent(&m_dialogs);
        m_stations = 2;
        m_app->composition().registerFactory<WorkstationConfigSource>(
            [this](CorvaLog&) { return std::make_unique<FixedConfig>(m_stations); });
    }
    void cleanup()
    {
        // The embedding screen's loads end before the composition goes.
        QTRY_VERIFY_WITH_TIMEOUT(!Utils::isLoaderVisible(), 15000);
        // A sound still playing when the window goes would take its player down with it.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 15000);
        for (OverlayDialog* d : m_app->window().findChildren<OverlayDialog*>())
            d->closeRoute();
        // The application goes first and the hooks after it, so nothing that is being torn down
        // finds a hook already null. The objects behind the hooks are members and are still alive
        // at this point.
        m_app.reset();
        EmbeddingDialogs::setCurrent(nullptr);
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // A scanner on X with no field focused: the label reaches the back end as its keys typed it.
    void xScannerKeepsCapitals()
    {
        openHome();
        // With the focus on the window itself no field takes the keys, and the code has to come in
        // through the listener.
        m_app->window().setFocus();
        // The label holds neither "_" nor ":", the two characters the listener rewrites (see
        // scanFieldAndListener_data), so the comparison is about the case of the letters:
        // "Ab-12;Cd" must be sent as "Ab-12;Cd".
        test::wedgeScan(&m_app->window(), u"Ab-12;Cd"_s, test::WedgeStyle::shiftUpEarly);
        QTRY_COMPARE(lastScan(), u"Ab-12;Cd"_s);
        QTRY_VERIFY(!Utils::isLoaderVisible());
    }

    // The steps build on each other. After a scan that opened the embedding screen the test goes
    // back to the home before the next one, since the home's listener drops codes while another
    // screen is on top.
    void newcomerSeesTheDayAndScansThroughTheOutcomes()
    {
        openHome();
        // The fake's data holds two blocks for the day, the same two that blocksOfTheDay() lists
        // by name.
        QCOMPARE(find<QPushButton>("embeddingBlocksChip")->findChild<QLabel*>("customChipCount")->text(),
                 u"2"_s);
        QCOMPARE(find<QLabel>("embeddingHomeUserName")->text(), u"Demo, Setup"_s);
        QCOMPARE(find<QLabel>("embeddingHomeOrganization")->text(), u"Demo Lab"_s);
        m_app->saveScreenshot("embedding_home");

        // A fresh cassette opens the embedding screen, which names it.
        scanWithScanner(u"S26-1001-A-1"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        // The label does not exist until the screen has been built. QTRY_VERIFY evaluates its
        // whole expression again on each try, so the null check in front protects the early tries
        // and the label is looked up anew each time.
        QTRY_VERIFY(find<QLabel>("embeddingHeaderCassette") &&
                    find<QLabel>("embeddingHeaderCassette")->text().startsWith(u"A1 ("_s));
        tap(find<QToolButton>("embeddingHomeButton"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);

        // A label found nowhere.
        scanWithScanner(u"NOPE-1"_s);
        QTRY_VERIFY(showsText(u"Invalid Material"_s));

        // A case type without embedding: the error dialog with its display name.
        scanWithScanner(u"S26-1002-A-1"_s);
        QTRY_VERIFY(topRoute());
        QTRY_VERIFY(
            showsText(u"Embedding module is not enabled for \"Dermatopathology\". Please contact Meridane "
                      "support for more information."_s));
        m_app->saveScreenshot("embedding_not_enabled");
        QTest::keyClick(topRoute(), Qt::Key_Escape);
        QTRY_VERIFY(!topRoute());

        // A case that left processing.
        scanWithScanner(u"S26-1003-A-1"_s);
        QTRY_VERIFY(showsText(u"Case is not in Processing Stage."_s));

        // An embedded cassette: the redo question; "Yes" with a reason re-embeds.
        scanWithScanner(u"S26-1001-A-2"_s);
        // popupAction_0 is the "Yes" button of a question and popupAction_1 the "No", here and in
        // the other tests. The reason that "Yes" then asks for comes at once from ClosedDialogs,
        // so no second dialog has to be worked.
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        QVERIFY(showsText(EmbeddingHomeBloc::kRedoQuestion));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(find<QLabel>("embeddingHeaderCassette") &&
                    find<QLabel>("embeddingHeaderCassette")->text().startsWith(u"A2 ("_s));
        QCOMPARE(home().loaded()->redoEmbeddingReason, u"Block cracked"_s);
        // A re-embedding finishes, even of an embedded cassette.
        QCOMPARE(find<QWidget>("embeddingFinish")->findChild<QPushButton*>("finishButton")->text(),
                 u"Finish"_s);
        tap(find<QToolButton>("embeddingHomeButton"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);

        // Previous stage open, override allowed: the question, then the reason, then the screen.
        scanWithScanner(u"S26-1001-A-3"_s);
        QTRY_VERIFY(
            showsText(u"Previous state is not validated for this material. Do you wish to override this "
                      "rule and continue scanning this material at this state?"_s));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        // The screen has loaded (scans are not taken under the loading overlay).
        QTRY_VERIFY(find<QToolButton>("embeddingHomeButton") && !Utils::isLoaderVisible());
        tap(find<QToolButton>("embeddingHomeButton"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);

        // A whole case: the picker with its five cassettes.
        scanWithScanner(u"S26-1001"_s);
        // The request ends in ClosedDialogs, so no dialog opens. A size of exactly 1 also shows
        // that none of the scans before it asked for the picker.
        QTRY_COMPARE(m_dialogs.pickers.size(), 1);
        QCOMPARE(m_dialogs.pickers.first().cassettes.size(), 5);
    }

    // A focused field sends the text as typed, while the listener turns "_" into "-" and ":" into
    // ";": S26_1001:A goes out as S26-1001;A. In the last row 55 characters are typed into the
    // field and 50 are sent.
    void scanFieldAndListener_data()
    {
        QTest::addColumn<bool>("focusField");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("focused field: as typed") << true << "S26_1001:A"
                                                 << "S26_1001:A";
        QTest::newRow("listener: normalised") << false << "S26_1001:A"
                                              << "S26-1001;A";
        QTest::newRow("field keeps 50 characters") << true << QString(55, u'X') << QString(50, u'X');
    }
    void scanFieldAndListener()
    {
        QFETCH(bool, focusField);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        openHome();
        auto* field = find<QLineEdit>("embeddingScanField");
        if (focusField) {
            tap(field);
            QTRY_VERIFY(field->hasFocus());
        }
        scanWithScanner(typed);
        QTRY_COMPARE(lastScan(), sent);
        // Exactly one request: the keys of one scan must not be taken by both the field and the
        // listener. The field has to be empty afterwards on either road.
        QCOMPARE(backend().requestsTo(kScan).size(), 1);
        QCOMPARE(field->text(), QString());
        // The scan's road ends before the window goes.
        QTRY_VERIFY(showsText(u"Invalid Material"_s));
    }

    void tapOutsideTakesTheFocus()
    {
        openHome();
        auto* field = find<QLineEdit>("embeddingScanField");
        QVERIFY(!field->hasFocus()); // codes arrive through the listener until the user clicks in
        tap(field);
        QTRY_VERIFY(field->hasFocus());
        // A tap on a label, which takes no text itself, is enough to take the focus from the
        // field, so the next scan goes through the listener again.
        tap(find<QLabel>("embeddingHomeHeading"));
        QTRY_VERIFY(!field->hasFocus());
        // Typing shows the error line for blanks only.
        tap(field);
        QTest::keyClicks(field, u"A"_s);
        QCOMPARE(find<QLabel>("embeddingScanError")->text(), QString());
        QVERIFY(find<QToolButton>("embeddingScanSubmit")->isEnabled());
        // Taking the one letter away leaves an empty field, and now the error line shows and the
        // submit button goes off. With "A" in it the line was empty and the button on.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(find<QLabel>("embeddingScanError")->text(), u"Please enter accession number."_s);
        QVERIFY(!find<QToolButton>("embeddingScanSubmit")->isEnabled());
    }

    // Four states in which a code must go nowhere. The test sends the same valid label in each of
    // them, one that opens a cassette when the home is free to take it.
    void listenerDropsCodesItMustNotTake_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("loading overlay") << "loader";
        QTest::newRow("a dialog open") << "dialog";
        QTest::newRow("another page") << "page";
        QTest::newRow("another screen on top") << "screen";
    }
    void listenerDropsCodesItMustNotTake()
    {
        QFETCH(QString, when);
        openHome();
        if (when == "loader")
            m_app->screen().showLoader();
        else if (when == "dialog")
            Utils::setPopupOpen(true);
        else if (when == "page")
            tap(find<QToolButton>("embeddingHomeProfile"));
        else if (when == "screen")
            nav().push(Routes::help);
        QCoreApplication::processEvents();
        // The keys go straight to the window and not to whatever has the focus, so it is the
        // listener that has to refuse them.
        QTest::keyClicks(&m_app->window(), u"S26-1001-A-1"_s);
        QTest::keyClick(&m_app->window(), Qt::Key_Return);
        // That nothing was sent can be checked only after pending work has ended; without this
        // wait the test would pass before a request had its chance to go out.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(backend().requestsTo(kScan).isEmpty());
        // The test itself switched the loader and the popup flag on, so it has to take them back:
        // cleanup() waits for the loader to go, and the flag should not reach the next test.
        if (when == "loader")
            m_app->screen().closeLoader();
        if (when == "dialog")
            Utils::setPopupOpen(false);
    }

    // A name of 38 characters is shown whole; one of 39 is cut to 34 and "...", 37 in all. An
    // organisation that is empty or reads "NULL" hides its label, and an empty display name is
    // replaced by first and last name.
    void userBlockNames_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("organizationShown");
        const QString n38 = QString(38, u'a');
        const QString n39 = QString(39, u'b');
        QTest::newRow("38 characters whole") << n38 << "Lab" << n38 << true;
        QTest::newRow("39 characters cut") << n39 << "Lab" << QString(34, u'b') + u"..."_s << true;
        QTest::newRow("organisation NULL left out") << "Demo, Setup"
                                                    << "NULL"
                                                    << "Demo, Setup" << false;
        QTest::newRow("no display name: title and names") << ""
                                                          << ""
                                                          << "Setup Demo" << false;
    }
    void userBlockNames()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, organization);
        QFETCH(QString, shownName);
        QFETCH(bool, organizationShown);
        // Replaces the user that init() signed in. This has to come before openHome(), so that the
        // home is built with the names of the row.
        result(SessionManager::instance().setUserDetails(demoUser(displayName, organization)));
        openHome();
        QCOMPARE(find<QLabel>("embeddingHomeUserName")->text(), shownName);
        // The tooltip carries the uncut name, so a name shortened in the label can still be read
        // in full.
        QCOMPARE(find<QLabel>("embeddingHomeUserName")->toolTip(),
                 displayName.isEmpty() ? u"Setup Demo"_s : displayName);
        QCOMPARE(find<QLabel>("embeddingHomeOrganization")->isVisible(), organizationShown);
    }

    void settingsOpenDirectlyOrThroughTheMenu_data()
    {
        QTest::addColumn<int>("stations");
        QTest::newRow("one station: device settings at once") << 1;
        QTest::newRow("two stations: the menu") << 2;
    }
    void settingsOpenDirectlyOrThroughTheMenu()
    {
        QFETCH(int, stations);
        openHome();
        m_stations = stations;
        // The number of stations was changed with the home already open; the tap leads to a new
        // reading of the configuration, which decides between the menu and the settings page.
        tap(find<QToolButton>("embeddingHomeSettings"));
        if (stations == 2) {
            QTRY_VERIFY(find<QWidget>("settingsMenuOverlay"));
            QStringList entries;
            QPushButton* device = nullptr;
            // The entries of the menu share one object name, so they are told apart by their text.
            // Their order is part of the check as well.
            for (QPushButton* item : m_app->window().findChildren<QPushButton*>("settingsMenuItem")) {
                entries << item->text();
                if (item->text() == u"Device Settings"_s)
                    device = item;
            }
            QCOMPARE(entries, (QStringList{u"Device Settings"_s, u"Select Process"_s}));
            tap(device);
        }
        // Either widget proves that the settings have come up. They take the place of the scan
        // field within the home, which is why the title changes and the field is gone until the
        // home button brings it back.
        QTRY_VERIFY(find<QWidget>("deviceSetting_workstationid") ||
                    find<QLabel>("deviceSettingsPlaceholder"));
        QCOMPARE(find<QLabel>("embeddingHomeTitle")->text(), u"Device Settings"_s);
        QVERIFY(!find<QLineEdit>("embeddingScanField"));
        tap(find<QToolButton>("embeddingHomeHome"));
        QTRY_VERIFY(find<QLineEdit>("embeddingScanField"));
    }

    void powerStopsTheSessionWatchFirstAndSignsOut()
    {
        openHome();
        auto* view = qobject_cast<EmbeddingHomeView*>(nav().currentWidget());
        QVERIFY(view);
        // The watches are picked out by being active with an interval of 1000 ms and by nothing
        // else, so a further one-second timer on the home would upset the count of 2.
        QList<QTimer*> active;
        for (QTimer* t : view->findChildren<QTimer*>())
            if (t->isActive() && t->interval() == 1000)
                active << t;
        QCOMPARE(active.size(), 2);
        tap(find<QPushButton>("embeddingHomePower"));
        // Synchronously, before the sign-out finished: one watch (the session's) is stopped.
        int running = 0;
        for (QTimer* t : active)
            running += t->isActive() ? 1 : 0;
        QCOMPARE(running, 1);
        // Three signs that the sign-out has finished: the route, the stored user and the state of
        // the home's bloc. Each is awaited by itself, so the test does not depend on the order in
        // which they come.
        QTRY_COMPARE(nav().currentRoute(), Routes::login);
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));
        QTRY_VERIFY(std::holds_alternative<EmbeddingLogoutLoadedState>(home().state()));
    }

    void backAsksToExit()
    {
        openHome();
        // The Back key raises a question instead of leaving. The route must be the home's both
        // while the question is open and after Escape has closed it.
        QTest::keyClick(nav().currentWidget(), Qt::Key_Back);
        QTRY_VERIFY(showsText(u"Do you want to exit the app?"_s));
        QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
        QTest::keyClick(topRoute(), Qt::Key_Escape);
        QTRY_VERIFY(!topRoute());
        QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
    }

    void blocksOfTheDay()
    {
        openHome();
        tap(find<QPushButton>("embeddingBlocksChip"));
        QTRY_VERIFY(find<BlockScanned>("blockScanned"));
        QCOMPARE(find<QLabel>("embeddingHomeTitle")->text(), u"Blocks Scanned Today"_s);
        QTRY_COMPARE(find<QLabel>("blockScannedCount")->text(), u"Total Count: 2"_s);
        QStringList tiles;
        for (QPushButton* t : find<BlockScanned>("blockScanned")->findChildren<QPushButton*>("blockTile"))
            tiles << t->text();
        QCOMPARE(tiles, (QStringList{u"A2"_s, u"S26-1005-A-1"_s})); // a "null" name shows the label
        m_app->saveScreenshot("embedding_blocks");

        auto* search = find<QLineEdit>("blockScannedSearch");
        tap(search);
        // Leading blanks do not count: "  1005" finds the one block whose label holds 1005. The
        // "x" typed after it makes "1005x", which matches nothing, so the count drops to 0 and the
        // empty message shows.
        QTest::keyClicks(search, u"  1005"_s);
        QTRY_COMPARE(find<QLabel>("blockScannedCount")->text(), u"Total Count: 1"_s);
        QTest::keyClicks(search, u"x"_s);
        QTRY_VERIFY(find<QLabel>("blockScannedEmpty")->isVisible());
        QCOMPARE(find<QLabel>("blockScannedEmpty")->text(), u"No Cassettes Found."_s);
        QCOMPARE(find<QLabel>("blockScannedCount")->text(), u"Total Count: 0"_s);
        // With a text in the field the button clears it, and the list is whole again at 2.
        tap(find<QToolButton>("blockScannedSearchButton"));
        QTRY_COMPARE(find<QLabel>("blockScannedCount")->text(), u"Total Count: 2"_s);
        QCOMPARE(search->text(), QString());

        // The embedded tile asks the redo question; "No" opens it without redo.
        QPushButton* a2 = nullptr;
        for (QPushButton* t : find<BlockScanned>("blockScanned")->findChildren<QPushButton*>("blockTile"))
            if (t->text() == u"A2"_s)
                a2 = t;
        tap(a2);
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        tap(find<QPushButton>("popupAction_1"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QCOMPARE(home().loaded()->currentCassette.cassetteLableId, u"S26-1001-A-2"_s);
        QVERIFY(!home().loaded()->redoEmbedding);
    }

    void blocksOutsideTheHomeAreForReading()
    {
        openHome();
        CassetteDetailsModel block;
        block.cassetteLableId = u"S26-1001-A-1"_s;
        block.cassetteDisplayName = u"A1"_s;
        int backs = 0;
        // The same widget as in the home, here as a page of its own with false as its third
        // argument: a tapped tile opens nothing, and the back button runs the callback. The
        // callback holds `backs` by reference, so it must not run after this test has returned.
        auto* page = new BlockScanned({block}, u"Current Session Count"_s, false, [&backs] { ++backs; });
        nav().pushWidget(u"blocks"_s, page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->findChild<QLabel*>("blockScannedTitle")->text(), u"Current Session Count"_s);
        tap(page->findChild<QPushButton*>("blockTile"));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentWidget(), page);
        QVERIFY(!topRoute());
        tap(page->findChild<QPushButton*>("blockScannedBack"));
        QCOMPARE(backs, 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEmbeddingHome)
#include "tst_embedding_home.moc"
