// The embedding screen as a technician meets it, through the real widgets and the fake back end:
// scan a cassette at the home, read its header and counters, write the comment (typed and from
// the templates), save, finish and leave; a session ending with edits saves them first.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "utils/BarcodeBuffer.h"
#include "utils/Connectivity.h"
#include "utils/DateTimeUtils.h"
#include "utils/FileUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "view/embedding_module/embedding/EmbeddingView.h"
#include "view/embedding_module/embedding/bloc/EmbeddingAutoSave.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"
#include "view/embedding_module/embedding/bloc/EmbeddingTabFlow.h"
#include "view/embedding_module/embedding_area/EmbeddingComments.h"
#include "view/embedding_module/embedding_area/ReembeddingSection.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/embedding_module/embedding_home/EmbeddingCassetteDetailsPopUp.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

using test::tap;

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// Paths on the fake back end, used to count requests and to set faults: kSave takes both a save
// and a finish, kDetails delivers the form's data of a cassette, and kScan looks up a label.
const QString kSave = u"/api/v1/embedding/saveembeddingdetails"_s;
const QString kDetails = u"/api/v1/embedding/getembeddingdetails"_s;
const QString kScan = u"/api/v1/embedding/scanacassette"_s;

// Keeps the connection check out of these tests. Where a test needs a failure, it sets a fault on
// one path of the fake back end or makes the repository throw.
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// A file chooser without a window: pickFile() hands back `next` at once, whatever type or
// extensions are asked for, and nothing while `next` is unset. Opening a file or its folder
// reports success and does nothing.
class FakeFiles final : public PlatformFiles {
public:
    std::optional<QString> next;
    QCoro::Task<std::optional<QString>> pickFile(FilePickType, QStringList) override { co_return next; }
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override { co_return std::nullopt; }
    bool openFile(const QString&) override { return true; }
    bool showInFolder(const QString&) override { return true; }
};

// One row with one empty child, which makes one station. The number does not change in these
// tests, so it is written out here and not passed in.
class OneStation final : public WorkstationConfigSource {
public:
    std::optional<WorkstationConfiguration> loadedConfiguration() const override
    {
        WorkstationConfiguration config;
        DeviceAndModuleSettingField row;
        row.children.append(DeviceAndModuleSettingField{});
        config.numOfModulesConfigured = {row};
        return config;
    }
    void reloadPrintingServices() override {}
};

// The signed-in user. The display name "Demo, Setup" is also the one that
// reembeddingHistoryWithoutRedo() expects above the earlier re-embedding of A2.
UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    user.organizationName = u"Demo Lab"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

// The reason dialogs answered by the test (each nothing unless set); the real cassette picker.
// Installed for its own lifetime: a test that stops early must not leave the home calling into
// its dead frame.
class ScriptedDialogs final : public EmbeddingDialogs {
public:
    explicit ScriptedDialogs(QWidget* window) : m_window(window) { EmbeddingDialogs::setCurrent(this); }
    ~ScriptedDialogs() override
    {
        // Takes itself out only if it is still the installed object, so dialogs that were
        // installed after it are left in place.
        if (&EmbeddingDialogs::current() == this)
            EmbeddingDialogs::setCurrent(nullptr);
    }
    // An unset text plays the user who gives no reason: the redo question then yields no value,
    // the override question false with an empty text. Once set, both yield true with the text. The
    // "override cancelled" row of pickerFromTheHome() depends on the unset case.
    std::optional<QString> redoReason;
    std::optional<QString> overrideReasonText;
    // Holds each override question as it was asked. Tests read recordsAudit and displayName from
    // it, and an empty list proves that the question was not put at all.
    QList<OverrideReasonRequest> overrides;

    QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString) override
    {
        if (!redoReason)
            co_return std::nullopt;
        co_return std::pair<bool, QString>{true, *redoReason};
    }
    QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest request) override
    {
        overrides.append(request);
        co_return overrideReasonText ? std::pair<bool, QString>{true, *overrideReasonText}
                                     : std::pair<bool, QString>{false, QString()};
    }
    void openCassettePicker(CassettePickerRequest request) override
    {
        // The request is moved on to the real picker, which opens over the window given to the
        // constructor. Tests can then work its tiles and its search box as a user would.
        EmbeddingCassetteDetailsPopUp::open(m_window, std::move(request));
    }

private:
    QWidget* m_window;
};

// The back end's cassette look-up, whose coroutine throws while `breaks` is set (a reply it cannot
// read, a lost connection).
class BreakingHomeRepo final : public EmbeddingHomeRepo {
public:
    // Holds references to the test's flag and counter. The test can so switch the failure on long
    // after the repository was made, and read from the counter that the look-up was really
    // reached.
    BreakingHomeRepo(const bool& breaks, int& broken) : m_breaks(breaks), m_broken(broken) {}
    QCoro::Task<std::optional<QList<CassetteDetailsModel>>> getCassetteDetails(QString scanData) override
    {
        if (m_breaks) {
            ++m_broken;
            // Thrown inside a coroutine, the exception does not leave the call itself; it comes
            // out where the returned task is awaited. That is the place whose handling the test is
            // after.
            throw std::runtime_error("connection reset by peer");
        }
        // With the flag off the look-up is the ordinary one against the fake back end, so the
        // screen can be opened in the usual way first.
        co_return co_await EmbeddingHomeRepo::getCassetteDetails(scanData);
    }

private:
    const bool& m_breaks;
    int& m_broken;
};

// A cassette with just the label, the tile's name, the jar and the site, which is what the picker
// tests group and search by. It goes into a hand-made picker request, so those tests choose their
// own set of tiles.
CassetteDetailsModel cassette(const QString& label, const QString& name, const QString& jar,
                              const QString& site)
{
    CassetteDetailsModel c;
    c.cassetteLableId = label;
    c.cassetteDisplayName = name;
    c.sequenceLabel = jar;
    c.siteDisplayName = site;
    return c;
}

} // namespace

class TestEmbeddingScreenUi : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The application gets pointers to this storage and to the connectivity object, so both have
    // to outlive it. cleanup() sees to that by resetting m_app while the test object still stands.
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    // BreakingHomeRepo sees both through references, so setting the flag in mid-test changes the
    // next look-up. One test object serves the whole run, which is why cleanup() puts both back.
    bool m_lookUpBreaks = false;
    int m_brokenLookUps = 0;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    template <class T> T& get() { return m_app->composition().get<T>(); }
    // What the latest save calls itself: "Save" for a save that leaves the cassette unfinished,
    // "Finish" for a finish, "ReEmbedding" for the finish of a re-embedding. Empty when nothing
    // has been saved yet.
    QString lastFrom()
    {
        const auto r = backend().lastRequestTo(kSave);
        return r ? r->json().value("from").toString() : QString();
    }
    // Looks once, for a visible label with exactly this text. Dialogs and passing messages are
    // found too, as long as their labels are children of the window.
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // The count in a card's title, "Case Notes (2)".
    QString count(const QString& card)
    {
        // Takes what follows the last "(" and drops the closing bracket: "Case Notes (2)" gives
        // "2)" and then "2". A title that has no bracket yet gives its own text less the last
        // letter, which fails the comparison and leads QTRY_COMPARE to another try.
        return find<QPushButton>(card + u"Title"_s)->text().section(u'(', -1).chopped(1);
    }
    void scanWithScanner(const QString& code)
    {
        // The keys go where the focus is. With the comment focused the code is typed into the
        // comment, as scansOnTheScreen() expects, so a test that wants a scan has to take the
        // focus away first.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    // A scanner's burst into the window, keys 5 ms apart by their own times, however slowly the
    // test machine handles them.
    void scannerTypes(const QString& code)
    {
        // The clock is static, so a second burst goes on from the first and key times do not run
        // backwards. With 5 ms a key, the 12 characters of S26-1001-B-1 and the Enter after them
        // span 60 ms.
        static ulong typedAt = 1'000'000;
        auto key = [&](int k, const QString& label) {
            typedAt += 5;
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, label);
            press.setTimestamp(typedAt);
            QApplication::sendEvent(&m_app->window(), &press);
            QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, label);
            up.setTimestamp(typedAt);
            QApplication::sendEvent(&m_app->window(), &up);
        };
        for (const QChar ch : code)
            key(ch.toUpper().unicode(), QString(ch));
        key(Qt::Key_Return, u"\r"_s);
    }
    // The home, then a scanned cassette's screen, loaded.
    void openScreen(const QString& label)
    {
        // Replacing every route makes the helper usable twice in one test: the second call drops
        // the first cassette's screen without a question, which aPendingFileBelongsToItsCase()
        // makes use of.
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip"));
        // The chip can be there while the loading overlay is still up, and a code that arrives
        // under the overlay is dropped. The scan has to wait for both.
        QTRY_VERIFY(!Utils::isLoaderVisible());
        scanWithScanner(label);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        // The route changes before the form exists. Only the comment field together with a
        // vanished loader shows that the details have arrived. An embedded cassette puts the redo
        // question in between, so those are opened with openEmbeddedCassette().
        QTRY_VERIFY(find<QPlainTextEdit>("embeddingCommentsField") && !Utils::isLoaderVisible());
    }
    QPlainTextEdit* comment() { return find<QPlainTextEdit>("embeddingCommentsField"); }
    // The index of the open tab as the bloc has it, or -1 while the bloc is not in its loaded
    // state, so that no tab matches. In these tests 0 is the form, 4 QA, 5 flags, 6 attachments
    // and 7 audit.
    int openTab()
    {
        const auto* loaded = std::get_if<EmbeddingLoaded>(&get<EmbeddingBloc>().state());
        return loaded ? loaded->navBarIndex : -1;
    }
    // Null until the form's data is loaded. The pointer leads into the bloc's present state, so
    // ask for it again after anything that may change the state instead of keeping it.
    const EmbeddingAreaLoaded* area()
    {
        return std::get_if<EmbeddingAreaLoaded>(&get<EmbeddingAreaBloc>().state());
    }
    QToolButton* tab(int i) { return find<QToolButton>(u"embeddingNav_%1"_s.arg(i)); }
    // Looks at the topmost dialog alone: a message in a dialog underneath does not count, and
    // without a dialog the answer is false.
    bool popupShows(const QString& message)
    {
        QWidget* top = OverlayDialog::topRoute(&m_app->window());
        auto* label = top ? top->findChild<QLabel*>("popupMessage") : nullptr;
        return label && label->text() == message;
    }
    // The same button reads "Finish" or "Done": "Done" stands on an embedded cassette that was
    // opened without a redo. It is looked up at each call, since a new screen brings a new button.
    QPushButton* finishButton()
    {
        return find<QWidget>("embeddingFinish")->findChild<QPushButton*>("finishButton");
    }

    // A2 of S26-1001 is embedded, with one earlier re-embedding ("Block cracked").
    void openEmbeddedCassette(bool redo)
    {
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip") && !Utils::isLoaderVisible());
        // A2 is embedded, so this scan ends in the redo question and not on the screen. "Yes" goes
        // on to ask the installed dialogs for a reason, which is why callers that pass true set up
        // ScriptedDialogs with a redoReason first.
        scanWithScanner(u"S26-1001-A-2"_s);
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        tap(find<QPushButton>(redo ? "popupAction_0" : "popupAction_1"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(find<QWidget>("reembeddingSection") && !Utils::isLoaderVisible());
        QTRY_VERIFY(find<QWidget>("reembeddingSection")->isVisible());
    }
    // A check mark drawn inside its disk: light check pixels among the disk's own.
    static bool checkShowsInItsDisk(const QPixmap& mark)
    {
        // Counts fully opaque pixels: those lighter than 240 belong to the check, the rest to the
        // disk. Half-transparent pixels of the smoothed edges are left out. An empty pixmap or a
        // disk without its check falls short of 10 light pixels and gives false.
        const QImage drawn = mark.toImage();
        int light = 0, disk = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.alpha() == 255)
                    ++(c.lightness() > 240 ? light : disk);
            }
        return light >= 10 && disk >= 50;
    }
    // Searches the topmost dialog and not the whole window, so a button of the same name on the
    // page or in a dialog below is not taken by mistake. Null when no dialog is open.
    template <class T> T* inTop(const char* name)
    {
        QWidget* top = OverlayDialog::topRoute(&m_app->window());
        return top ? top->findChild<T*>(name) : nullptr;
    }
    // The entry on show (a replaced one may linger until it is deleted).
    QWidget* entry(int i)
    {
        for (QWidget* w : m_app->window().findChildren<QWidget*>(u"reembeddingEntry_%1"_s.arg(i)))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Empty while no such entry is visible, so a comparison under QTRY can pass over the moment in
    // which one entry has gone and the next is not shown yet.
    QString entryText(int i)
    {
        QWidget* e = entry(i);
        return e ? test::shownText(e->findChild<QLabel*>("reembeddingReasonText")) : QString();
    }

    // Null when no dialog is open, and also when the picker lies under another dialog, because it
    // looks at the top route alone. tileNames() is then empty and tileFor() null, the same answers
    // as for a search without a match.
    EmbeddingCassetteDetailsPopUp* picker()
    {
        return qobject_cast<EmbeddingCassetteDetailsPopUp*>(OverlayDialog::topRoute(&m_app->window()));
    }
    QStringList tileNames()
    {
        QStringList names;
        if (picker())
            for (QPushButton* tile : picker()->tiles())
                names.append(tile->text());
        return names;
    }
    QPushButton* tileFor(const QString& name)
    {
        if (picker())
            for (QPushButton* tile : picker()->tiles())
                if (tile->text() == name)
                    return tile;
        return nullptr;
    }
    // The label of the cassette that the home's bloc holds as current, or empty while there is
    // none. Tests use the empty answer to show that nothing has been opened.
    QString currentLabel()
    {
        const auto* home = get<EmbeddingHomeBloc>().loaded();
        return home ? home->currentCassette.cassetteLableId : QString();
    }
    void openHome()
    {
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip") && !Utils::isLoaderVisible());
    }
    // The whole case scanned on the screen opens the picker from the screen.
    void scanTheCaseOnTheScreen()
    {
        auto* field = find<QLineEdit>("embeddingViewScanField");
        tap(field);
        // Typed into the screen's own field, so it works whatever state the scanner listener is
        // in. S26-1001 has five cassettes, A1 to A4 and B1, hence the five tiles waited for below.
        // With edits or a comment on the screen nothing is saved yet; that comes with the pick.
        QTest::keyClicks(field, u"S26-1001"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(picker());
        QTRY_COMPARE(tileNames().size(), 5);
    }
    // The first comment template picked and saved in its dialog; its id. Empty when the dialog
    // did not behave (the caller's checks then fail on it).
    QString pickFirstCommentTemplate()
    {
        tap(find<QToolButton>("embeddingCommentsTemplateButton"));
        // QVERIFY leaves a function with a bare return and so cannot be used in one that returns a
        // QString. The waits are therefore done with qWaitFor, and an empty id reports the failure
        // to the caller.
        if (!QTest::qWaitFor([this] { return OverlayDialog::topRoute(&m_app->window()) != nullptr; }))
            return {};
        OverlayDialog* dialog = OverlayDialog::topRoute(&m_app->window());
        QPushButton* first =
            dialog->findChildren<QPushButton*>(QRegularExpression(u"^embeddingCommentTemplate_"_s)).first();
        // The id is the part of the object name after the underscore: embeddingCommentTemplate_51
        // gives "51".
        const QString id = first->objectName().section(u'_', 1);
        tap(first);
        // The Save button exists from the start but is hidden; it shows once a template has been
        // chosen. Hence the wait for its visibility before the tap.
        auto* save = dialog->findChild<QPushButton*>("embeddingCommentsSave");
        if (!QTest::qWaitFor([save] { return save->isVisible(); }))
            return {};
        tap(save);
        if (!QTest::qWaitFor([this] { return OverlayDialog::topRoute(&m_app->window()) == nullptr; }))
            return {};
        return id;
    }

private slots:
    void init()
    {
        // Unlike the connectivity object, the reason dialogs are not set here. A test that needs
        // their answers makes a ScriptedDialogs before the step that asks, and that object
        // installs itself.
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::embedding,
                                                                 .user = demoUser(),
                                                                 .storage = &m_storage,
                                                                 .loginType = u"qr"_s});
        Utils::setConnectivityService(&m_online);
        m_app->composition().registerFactory<WorkstationConfigSource>(
            [](CorvaLog&) { return std::make_unique<OneStation>(); });
    }
    void cleanup()
    {
        m_lookUpBreaks = false;
        m_brokenLookUps = 0;
        // Work under the loader and sounds still playing have to end before the application is
        // destroyed. The 15 seconds are an upper limit for each wait, not a delay: an idle
        // application passes at once.
        QTRY_VERIFY_WITH_TIMEOUT(!Utils::isLoaderVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 15000);
        // The screens are torn down while the hooks they use are still in place. Only then are the
        // session hooks, the connectivity object and the storage cleared for the next test.
        m_app.reset();
        SessionHooks::clear();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    void scanEditSaveAndFinish()
    {
        openScreen(u"S26-1001-A-1"_s);
        // The header, the counters and the form of the scanned cassette.
        QCOMPARE(find<QLabel>("embeddingHeaderCassette")->text(), u"A1 (Surgical Pathology)"_s);
        QVERIFY(find<QLabel>("embeddingHeaderPatient")->text().startsWith(u"DOE, JANE - "_s));
        // The counts of the cards are awaited one by one, so the test does not rely on their
        // having arrived along with the form.
        QTRY_COMPARE(count(u"embeddingNotes"_s), u"2"_s);
        QTRY_COMPARE(count(u"embeddingTags"_s), u"1"_s);
        QTRY_COMPARE(count(u"embeddingImages"_s), u"3"_s);
        QCOMPARE(finishButton()->text(), u"Finish"_s);
        // Nothing has been edited, so there is nothing to save and the icon is off. It goes on
        // with the first typed text and off again once the save has succeeded; both are checked
        // further down.
        QVERIFY(!find<QToolButton>("embeddingSaveButton")->isEnabled());
        QTRY_VERIFY(find<QWidget>("cassetteDetailsCard")->isVisible());
        QCOMPARE(find<QLabel>("cassetteDetailsTitle")->text(), u"Cassette - A1"_s);
        QVERIFY(!find<QWidget>("embeddingCompletedBanner")->isVisible()); // not embedded yet
        QCOMPARE(
            find<QWidget>("embeddingKeyValue_grossedby")->findChild<QLabel*>("embeddingKeyValueText")->text(),
            u"N/A"_s);
        m_app->saveScreenshot("embedding_screen");

        // The label copies to the clipboard.
        QTest::mouseClick(find<QLabel>("embeddingHeaderCassette"), Qt::LeftButton);
        // The header shows "A1 (Surgical Pathology)", but the click copies the full label of the
        // cassette and not the text on display.
        QCOMPARE(QApplication::clipboard()->text(), u"S26-1001-A-1"_s);
        QTRY_VERIFY(showsText(EmbeddingView::kAccessionCopied));

        // Finish with the mandatory comment empty: highlighted, nothing sent.
        tap(finishButton());
        QTRY_VERIFY(showsText(u"Please fill in all mandatory fields"_s));
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        QTRY_VERIFY(find<QWidget>("embeddingCommentsCard")->property("highlighted").toBool());

        // Typing clears the highlight and marks the form edited; the Save icon saves.
        tap(comment());
        QTest::keyClicks(comment(), u"Embedded flat"_s);
        QTRY_VERIFY(!find<QWidget>("embeddingCommentsCard")->property("highlighted").toBool());
        QTRY_VERIFY(find<QToolButton>("embeddingSaveButton")->isEnabled());
        tap(find<QToolButton>("embeddingSaveButton"));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(lastFrom(), u"Save"_s);
        QTRY_VERIFY(showsText(u"Data Saved"_s));
        QTRY_VERIFY(!find<QToolButton>("embeddingSaveButton")->isEnabled());

        // More text, then Finish: sent as "Finish" with the comment; back at the home.
        QTest::keyClicks(comment(), u", two pieces"_s);
        tap(finishButton());
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 2);
        QCOMPARE(lastFrom(), u"Finish"_s);
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["materialData"].toObject()["embeddingComments"].toString(),
                 u"Embedded flat, two pieces"_s);
        // Finishing leaves the screen, so the message that names the cassette has to be found on
        // the home.
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QTRY_VERIFY(showsText(u"Data saved and Embedding Completed for A1"_s));
        m_app->saveScreenshot("embedding_finished");
    }

    void commentFromTheTemplates()
    {
        openScreen(u"S26-1001-B-1"_s);
        tap(find<QToolButton>("embeddingCommentsTemplateButton"));
        QTRY_VERIFY(qobject_cast<OverlayDialog*>(OverlayDialog::topRoute(&m_app->window())));
        OverlayDialog* dialog = OverlayDialog::topRoute(&m_app->window());
        QCOMPARE(dialog->objectName(), u"embeddingCommentsDialog"_s);
        const QList<QPushButton*> tiles =
            dialog->findChildren<QPushButton*>(QRegularExpression(u"^embeddingCommentTemplate_"_s));
        // The template tests take the first tile of this list, so the fake has to offer at least
        // one template for the comment.
        QVERIFY(tiles.size() >= 1);
        QPushButton* save = dialog->findChild<QPushButton*>("embeddingCommentsSave");
        QVERIFY(!save->isVisible());
        m_app->saveScreenshot("embedding_comment_templates");
        // Esc with nothing chosen leaves without a change.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QVERIFY(comment()->toPlainText().isEmpty());

        const QString id = pickFirstCommentTemplate();
        // A reference into the bloc's state. It is good only until the state changes, so the
        // checks on it come before the comment is edited again.
        const auto& area = std::get<EmbeddingAreaLoaded>(get<EmbeddingAreaBloc>().state());
        QVERIFY(area.embeddingCommentsSelectedId.contains(id));
        QVERIFY(area.isEmbeddingAreaEdited);
        QVERIFY(!comment()->toPlainText().isEmpty());
        // The text put together from the template has no blanks at either end. It lives in two
        // places, the field and EmbeddingCommentsText, and the two have to agree.
        QCOMPARE(comment()->toPlainText(), comment()->toPlainText().trimmed());
        QCOMPARE(get<EmbeddingCommentsText>().text(), comment()->toPlainText());

        // Emptying the comment clears the chosen templates.
        tap(comment());
        comment()->selectAll();
        // Emptied through the keyboard, as a user does it. The chosen ids live in the state of the
        // form and not in the field, so they have to follow the text by themselves.
        QTest::keyClick(comment(), Qt::Key_Delete);
        QTRY_VERIFY(std::get<EmbeddingAreaLoaded>(get<EmbeddingAreaBloc>().state())
                        .embeddingCommentsSelectedId.isEmpty());
        // Leaving with edits asks; "No" leaves without saving.
        tap(find<QToolButton>("embeddingHomeButton"));
        QTRY_VERIFY(showsText(EmbeddingService::kLeaveQuestion));
        tap(find<QPushButton>("popupAction_1"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    // The whole comment selected and written over: the templates it held are gone, and the save
    // names none. Text added to it keeps them.
    void commentWrittenOverDropsItsTemplates_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("typed over") << "type" << false;
        QTest::newRow("pasted over") << "paste" << false;
        QTest::newRow("added at the end") << "add" << true;
    }
    void commentWrittenOverDropsItsTemplates()
    {
        QFETCH(QString, edit);
        QFETCH(bool, keeps);
        openScreen(u"S26-1001-B-1"_s);
        const QString id = pickFirstCommentTemplate();
        // Reads the state anew at each call and returns a copy. QTRY_COMPARE can so watch the
        // selection change, and `ids` below keeps its value when it does.
        const auto selected = [this] {
            return std::get<EmbeddingAreaLoaded>(get<EmbeddingAreaBloc>().state())
                .embeddingCommentsSelectedId;
        };
        QTRY_VERIFY(selected().contains(id));
        const QStringList ids = selected();
        const QString picked = comment()->toPlainText();

        tap(comment());
        if (edit == u"add"_s) {
            comment()->moveCursor(QTextCursor::End);
            QTest::keyClicks(comment(), u" x"_s);
        } else {
            // With everything selected, the next input replaces the whole text in one step and
            // there is no moment with an empty field. Typing and pasting reach the field by
            // different roads, hence a row for each.
            comment()->selectAll();
            if (edit == u"paste"_s) {
                QApplication::clipboard()->setText(u"x"_s);
                QTest::keyClick(comment(), Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(comment(), u"x"_s);
            }
        }
        // What the field must hold: the template's text with " x" behind it when the templates are
        // kept, otherwise the lone "x".
        const QString text = keeps ? picked + u" x"_s : u"x"_s;
        QCOMPARE(comment()->toPlainText(), text);
        QTRY_COMPARE(selected(), keeps ? ids : QStringList());
        tap(find<QToolButton>("embeddingSaveButton"));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        const QJsonObject material = backend().lastRequestTo(kSave)->json()["materialData"].toObject();
        QCOMPARE(material["embeddingComments"].toString(), text);
        // The ids go out as one string joined with commas. After the comment was written over it
        // must be empty, or the record would name templates whose text is no longer there.
        QCOMPARE(material["embeddingCommentId"].toString(), keeps ? ids.join(u',') : QString());
        QTRY_VERIFY(showsText(u"Data Saved"_s));
    }

    void scansOnTheScreen()
    {
        openScreen(u"S26-1001-A-1"_s);
        // The open cassette's own label, in another case, through the scanner.
        QWidget* focus = QApplication::focusWidget();
        // With the focus in the comment the code would be typed there as text. Without it the keys
        // go to the window and count as a scan.
        if (focus == comment())
            comment()->clearFocus();
        // The lower-case s26-1001-a-1 is known as the open cassette S26-1001-A-1, so the
        // comparison with the open label ignores case, and a message answers instead of a reload.
        scanWithScanner(u"s26-1001-a-1"_s);
        QTRY_VERIFY(showsText(EmbeddingService::kAlreadyOpenedField));
        // Typed into the comment, a code is text, not a scan.
        m_app->window().activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == &m_app->window());
        comment()->setFocus();
        QTRY_VERIFY(comment()->hasFocus());
        scanWithScanner(u"S26-1001-B-1"_s);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(comment()->toPlainText().contains(u"S26-1001-B-1"_s));
        QCOMPARE(nav().currentRoute(), Routes::embedding);
        // The scan field: the next cassette, after saving this one.
        tap(find<QLineEdit>("embeddingViewScanField"));
        QTest::keyClicks(find<QLineEdit>("embeddingViewScanField"), u"S26-1001-B-1"_s);
        QTest::keyClick(find<QLineEdit>("embeddingViewScanField"), Qt::Key_Return);
        // The code typed into the comment a moment ago has filled the mandatory field, so this
        // scan may finish A1. One save goes out, a "Finish", and then B1 is opened in its place.
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(lastFrom(), u"Finish"_s);
        QTRY_VERIFY(get<EmbeddingHomeBloc>().loaded()->currentCassette.cassetteLableId == u"S26-1001-B-1"_s);
        QTRY_VERIFY(find<QLabel>("embeddingHeaderCassette") &&
                    find<QLabel>("embeddingHeaderCassette")->text().startsWith(u"B1 ("_s));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // The finished one counts in this session.
        QTRY_COMPARE(find<QPushButton>("embeddingSessionChip")->findChild<QLabel*>("customChipCount")->text(),
                     u"1"_s);
    }

    // Only the patient's name is cut to fit the header: the date of birth that tells two patients
    // apart stays whole, and the name's tooltip holds all of it.
    void aLongPatientNameLeavesTheBirthDate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << u"DOE, JANE"_s;
        QTest::newRow("26 characters") << u"Montgomery-Wells, Christa"_s;
        QTest::newRow("34 characters") << u"Montgomery-Wellington, Christopher"_s;
        QTest::newRow("angle brackets") << u"Doe, Twin <B>"_s;
    }
    void aLongPatientNameLeavesTheBirthDate()
    {
        QFETCH(QString, name);
        // The store has to be changed before the screen is opened, since that is when the name is
        // read. JSON arrays and objects are values in Qt, so the changed case is put back into the
        // array and the array back into the store.
        QJsonArray cases = backend().store().value(u"embedding/cases"_s).toArray();
        QJsonObject first = cases.first().toObject();
        first[u"patientName"_s] = name;
        cases[0] = first;
        backend().store().insert(u"embedding/cases"_s, cases);
        openScreen(u"S26-1001-A-1"_s);
        auto* patient = find<QLabel>("embeddingHeaderPatient");
        QTRY_VERIFY(patient->text().endsWith(u" - 05/06/1970"_s));
        QCOMPARE(shownToolTip(patient), name);
        // Only the names below 20 characters, "DOE, JANE" with 9 and "Doe, Twin <B>" with 13, must
        // be shown whole. For the longer ones the test asks for the birth date and the tooltip
        // alone, since where the name is cut is left open.
        if (name.size() < 20) {
            QCOMPARE(patient->text(), name + u" - 05/06/1970"_s);
            QCOMPARE(shownText(patient), name + u" - 05/06/1970"_s);
        }
    }

    // A tap beside the comment takes the focus from it (the header's icons and links take none):
    // the next scan opens its cassette instead of being typed into the comment and saved there.
    void aTapBesideTheCommentFreesTheScanner_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Save icon") << u"embeddingSaveButton"_s;
        QTest::newRow("patient link") << u"embeddingHeaderPatient"_s;
        QTest::newRow("cassette link") << u"embeddingHeaderCassette"_s;
        QTest::newRow("the form beside it") << u"embeddingContentInner"_s;
    }
    void aTapBesideTheCommentFreesTheScanner()
    {
        QFETCH(QString, control);
        openScreen(u"S26-1001-A-1"_s);
        tap(comment());
        QTRY_VERIFY(comment()->hasFocus());
        QTest::keyClicks(comment(), u"Embedded flat"_s);
        // The pause is longer than the gap the barcode buffer allows between keys, so the typed
        // letters are not taken for the start of the code scanned below.
        QTest::qWait(BarcodeBuffer::kGapMs + 50); // the hand goes from the keys to the mouse
        QWidget* target = find<QWidget>(control);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() - 4));
        if (control == u"embeddingSaveButton"_s)
            QTRY_VERIFY(showsText(u"Data Saved"_s));
        QTRY_VERIFY(!comment()->hasFocus());
        scanWithScanner(u"S26-1001-B-1"_s);
        QTRY_VERIFY(find<QLabel>("embeddingHeaderCassette") &&
                    find<QLabel>("embeddingHeaderCassette")->text().startsWith(u"B1 ("_s));
        const auto saves = backend().requestsTo(kSave);
        QVERIFY(!saves.isEmpty());
        // The scan finishes A1, and in the first row the Save icon has saved once before. Each of
        // these requests must hold the typed words alone: a label behind them would mean that the
        // scan went into the comment.
        for (const auto& save : saves)
            QCOMPARE(save.json()["materialData"].toObject()["embeddingComments"].toString(),
                     u"Embedded flat"_s);
    }

    // A scan on the screen whose look-up breaks (an error, not an answer) says nothing was found,
    // as a failed look-up does; the cassette stays open and the field takes the next scan.
    void aScanWhoseLookUpBreaksIsAnswered()
    {
        QVERIFY(!m_app->composition().isCreated<EmbeddingHomeRepo>());
        // The factory has to be exchanged before the repository is first created, which the check
        // in front makes sure of. An object that already existed would stay in use, and no look-up
        // would break.
        m_app->composition().registerFactory<EmbeddingHomeRepo>([this](CorvaLog&) {
            return std::make_unique<BreakingHomeRepo>(m_lookUpBreaks, m_brokenLookUps);
        });
        openScreen(u"S26-1001-A-1"_s);
        // The comments are mandatory: without them the scan would stop before its look-up.
        tap(comment());
        QTest::keyClicks(comment(), u"Oriented"_s);
        // Switched on only now, because the scan that opens A1 needs a look-up that works.
        m_lookUpBreaks = true;
        auto* field = find<QLineEdit>("embeddingViewScanField");
        // The second round is the point of the loop: it shows that the first broken look-up left
        // neither a loader nor a lock behind that would keep the next scan out.
        for (int scan = 1; scan <= 2; ++scan) {
            // Made anew in each round and before the scan, so that the message it reports belongs
            // to this scan and not to the one before.
            ShownTexts texts;
            tap(field);
            QTest::keyClicks(field, u"S26-1001-B-1"_s);
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_COMPARE(m_brokenLookUps, scan);
            QTRY_VERIFY(texts.seen(EmbeddingService::kNoRecords));
            QTRY_VERIFY(!Utils::isLoaderVisible());
            QCOMPARE(nav().currentRoute(), Routes::embedding);
            QCOMPARE(currentLabel(), u"S26-1001-A-1"_s);
            QCOMPARE(field->text(), QString());
        }
    }

    // The session ends over an edited comment: the save goes out first. When it succeeds the user
    // is signed out; when it fails the comment stays on screen, still edited.
    void aSessionEndingWithEditsSavesFirst_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    // Both rows run the same way up to the save and part after it. In the failed one the sign-out
    // has to be called off, because going on would lose the comment.
    void aSessionEndingWithEditsSavesFirst()
    {
        QFETCH(bool, fails);
        openScreen(u"S26-1001-A-1"_s);
        tap(comment());
        QTest::keyClicks(comment(), u"Left half done"_s);
        QTRY_VERIFY(std::get<EmbeddingAreaLoaded>(get<EmbeddingAreaBloc>().state()).isEmbeddingAreaEdited);
        if (fails)
            backend().setFault(kSave, {.status = 500, .remaining = 1});
        // Started without waiting for its end, so the test can look at the save while the session
        // is still ending.
        detach(SessionWatch::instance().sessionExpiredLogOut(true), u"test"_s);
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(lastFrom(), u"Save"_s);
        QCOMPARE(
            backend().lastRequestTo(kSave)->json()["materialData"].toObject()["embeddingComments"].toString(),
            u"Left half done"_s);
        if (fails) {
            // The failed save has called the sign-out off. The route, the edit mark, the text and
            // the stored user must all be as before, so that the technician can try again.
            QTRY_VERIFY_WITH_TIMEOUT(!SessionWatch::instance().isEndingSession(), 10000);
            QCOMPARE(nav().currentRoute(), Routes::embedding);
            QVERIFY(std::get<EmbeddingAreaLoaded>(get<EmbeddingAreaBloc>().state()).isEmbeddingAreaEdited);
            QCOMPARE(comment()->toPlainText(), u"Left half done"_s);
            QVERIFY(result(SessionManager::instance().getUserDetails()));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute(), Routes::login, 10000);
    }

    void closedWhileItsDetailsLoad()
    {
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip") && !Utils::isLoaderVisible());
        // The reply to the details is held back by 600 ms, once, which leaves time to go home
        // before it lands. openScreen() cannot be used here, since it waits for the loaded form.
        backend().setFault(kDetails, {.delayMs = 600, .remaining = 1});
        scanWithScanner(u"S26-1001-A-1"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(find<QToolButton>("embeddingHomeButton"));
        // A QPointer turns null when its object is deleted. That is how the test knows that the
        // view is really gone, and not just covered, before the reply comes in.
        QPointer<EmbeddingView> view = find<EmbeddingView>("embeddingView");
        QVERIFY(view && view->autoSave());
        tap(find<QToolButton>("embeddingHomeButton"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QTRY_VERIFY(!view);
        // The reply lands with the screen gone; the home goes on.
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<EmbeddingLoaded>(get<EmbeddingBloc>().state()), 5000);
        // The bloc outlives the view: it has turned to its loaded state with the screen gone, and
        // it must still take the loader away, or the home would go on dropping scans.
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QVERIFY(find<QPushButton>("embeddingBlocksChip")->isVisible());
    }

    void anEmbeddedCassetteIsDone()
    {
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip") && !Utils::isLoaderVisible());
        scanWithScanner(u"S26-1001-A-2"_s);
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        tap(find<QPushButton>("popupAction_1")); // "No": no redo
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(showsText(EmbeddingView::kCompleted));
        QTRY_VERIFY(find<QWidget>("embeddingFinish") && !Utils::isLoaderVisible());
        // Opened without a redo, an embedded cassette has nothing left to finish, so the button
        // reads "Done". After a redo it reads "Finish" again, as reembeddingReasonEditedAndSent()
        // shows.
        QTRY_COMPARE(finishButton()->text(), u"Done"_s);
        QTRY_VERIFY(find<QWidget>("embeddingCompletedBanner")->isVisible());
        QVERIFY(find<QLabel>("embeddingCompletedText")->text().startsWith(u"Embedding Completed by "_s));
        QVERIFY(
            checkShowsInItsDisk(find<QWidget>("embeddingCompletedBanner")->findChild<QLabel*>()->pixmap()));
        // The comment it was saved with; Done without edits goes home without a save.
        QCOMPARE(comment()->toPlainText(), u"Embedded flat"_s);
        QCOMPARE(
            find<QWidget>("embeddingKeyValue_comments")->findChild<QLabel*>("embeddingKeyValueText")->text(),
            u"Grossed whole"_s);
        // The form is unedited, so the tap goes home without a question and without a request to
        // save.
        tap(finishButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    // Finish and Done go to a fresh home in place of every route, so a shift of cassettes never
    // piles up hidden homes, each with its timers and scanner listener; the message of the save
    // is still read on the home.
    void finishingTwoCassettesLeavesOneHome()
    {
        openScreen(u"S26-1001-A-1"_s);
        tap(comment());
        QTest::keyClicks(comment(), u"Embedded flat"_s);
        tap(finishButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QTRY_VERIFY(showsText(u"Data saved and Embedding Completed for A1"_s));
        // routeNames() lists the whole stack. A single entry proves that the embedding screen and
        // the first home were removed and not covered by the new one.
        QCOMPARE(nav().routeNames(), QStringList{Routes::embeddingHome});

        // An embedded cassette, opened without a redo: Done goes home without a save.
        QTRY_VERIFY(nav().currentWidget()->findChild<QPushButton*>("embeddingBlocksChip"));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        m_app->window().activateWindow();
        scanWithScanner(u"S26-1001-A-2"_s);
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        tap(find<QPushButton>("popupAction_1"));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(nav().currentWidget()->findChild<QWidget*>("embeddingFinish"));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // Searched from the current page and not from the window, so that a button of the same
        // name on a page on its way out cannot be the one that is found.
        auto* done = nav()
                         .currentWidget()
                         ->findChild<QWidget*>("embeddingFinish")
                         ->findChild<QPushButton*>("finishButton");
        QTRY_COMPARE(done->text(), u"Done"_s);
        tap(done);
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QCOMPARE(nav().routeNames(), QStringList{Routes::embeddingHome});
    }

    void otherTabsHideTheFormsControls()
    {
        openScreen(u"S26-1001-A-1"_s);
        QVERIFY(find<QToolButton>("embeddingSaveButton")->isVisible());
        // The tab is changed by an event to the bloc and not by a tap, so the test is about how
        // the view follows the state and not about the rules for leaving a tab.
        get<EmbeddingBloc>().add(ChangeNavBarPageEvent{2});
        QTRY_VERIFY(!find<QToolButton>("embeddingSaveButton")->isVisible());
        QVERIFY(!find<QWidget>("embeddingFinish")->isVisible());
        QVERIFY(!find<QWidget>("embeddingNotesRow")->isVisible());
        QVERIFY(!find<QWidget>("embeddingCountChips")->isVisible());
        // The comment field has to be gone, not merely hidden, while the Save icon and the rows
        // above still exist and are hidden. Coming back to tab 0 therefore builds the field again,
        // and a pointer kept from before would be stale.
        QTRY_VERIFY(!find<QPlainTextEdit>("embeddingCommentsField"));
        get<EmbeddingBloc>().add(ChangeNavBarPageEvent{0});
        QTRY_VERIFY(find<QToolButton>("embeddingSaveButton")->isVisible());
        QTRY_VERIFY(find<QPlainTextEdit>("embeddingCommentsField"));
        QVERIFY(find<QWidget>("embeddingCountChips")->isVisible());
    }

    void failedLoadShowsTheErrorPageAndRetries()
    {
        nav().replaceAll(Routes::embeddingHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QPushButton>("embeddingBlocksChip") && !Utils::isLoaderVisible());
        // `remaining = 1` spends the fault on a single request. The first load fails with status
        // 500, and the one from the Retry button is answered normally.
        backend().setFault(kDetails, {.status = 500, .remaining = 1});
        scanWithScanner(u"S26-1001-A-1"_s);
        QTRY_VERIFY(find<QWidget>("embeddingErrorPage") && find<QWidget>("embeddingErrorPage")->isVisible());
        QVERIFY(showsText(EmbeddingBloc::kLoadFailed));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        tap(find<QPushButton>("embeddingErrorRetry"));
        QTRY_VERIFY(find<QPlainTextEdit>("embeddingCommentsField"));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // Two loads, the failed one and the one from Retry. A third would mean that the screen had
        // also tried again by itself.
        QCOMPARE(backend().requestsTo(kDetails).size(), 2);
    }

    // A form that cannot be read asks for none of the previous cassette's mandatory fields: the
    // next cassette, whose comment is empty and whose form shows the error panel, still finishes.
    void anUnreadableFormAsksForNoEarlierField_data()
    {
        QTest::addColumn<QString>("configArg");
        // A configuration with one field of the type "slider", nested as desktop, embedding,
        // column, field. The form description is JSON text inside `jsonConfig`, and the object
        // around it is turned into JSON once more to serve as the route's argument.
        AccountCaseTypeConfig slider;
        slider.jsonConfig = QString::fromUtf8(
            QJsonDocument(
                QJsonObject{
                    {"desktop",
                     QJsonArray{QJsonObject{
                         {"embedding", QJsonArray{QJsonObject{
                                           {"column", QJsonArray{QJsonObject{
                                                          {"key", "x"}, {"formFieldType", "slider"}}}}}}}}}}})
                .toJson());
        // The rows fail at different depths: in the first the configuration can be read but holds
        // a field type the form does not know, in the second the text is no JSON at all. Both must
        // end with a cassette that can be finished.
        QTest::newRow("unknown field type") << slider.toJson();
        QTest::newRow("configuration not read") << u"not a configuration"_s;
    }
    void anUnreadableFormAsksForNoEarlierField()
    {
        QFETCH(QString, configArg);
        openScreen(u"S26-1001-A-1"_s); // its form has a mandatory comment
        const auto found = result(get<EmbeddingHomeRepo>().getCassetteDetails(u"S26-1001-B-1"_s));
        QVERIFY(found && !found->isEmpty());
        // Goes to B1 without a scan: the cassette is set as current in the home's bloc, and the
        // route is replaced with the row's text as its configuration. This lets the test choose
        // the configuration of the screen.
        get<EmbeddingHomeBloc>().add(embedding::CurrentCassetteEvent{found->first(), false, QString()});
        nav().replace(Routes::embedding, {{Routes::accountCaseTypeConfigArg, configArg}});
        QTRY_VERIFY(nav().currentWidget()->findChild<QWidget*>("embeddingAreaForm"));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // No comment field was built for B1. What is at stake is whether the mandatory comment of
        // A1, opened just before, is still asked for.
        QVERIFY(!nav().currentWidget()->findChild<QPlainTextEdit*>("embeddingCommentsField"));
        // Clears what was logged up to here, so the single save counted below is the one from the
        // Finish button.
        backend().clearLog();
        tap(finishButton());
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(lastFrom(), u"Finish"_s);
        QVERIFY(!showsText(EmbeddingService::kFillMandatory));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
    }

    // A failed reload of a re-embedding keeps the reason the technician last gave: Retry loads
    // with the edited reason, not the one the screen was opened with.
    void retryKeepsTheEditedReason()
    {
        // Has to stand before the cassette is opened, because the "Yes" to the redo question asks
        // for the reason straight away.
        ScriptedDialogs dialogs(&m_app->window());
        dialogs.redoReason = u"Knife mark"_s;
        openEmbeddedCassette(true);
        QCOMPARE(entryText(0), u"Knife mark"_s);
        tap(entry(0)->findChild<QToolButton*>("reembeddingEdit"));
        QTRY_VERIFY(qobject_cast<ReembeddingReasonDialog*>(OverlayDialog::topRoute(&m_app->window())));
        inTop<QPlainTextEdit>("reembeddingReasonField")->setPlainText(u"Chipped edge"_s);
        tap(inTop<QPushButton>("reembeddingReasonDone"));
        QTRY_COMPARE(entryText(0), u"Chipped edge"_s);

        // Coming back to the form's tab loads the details again, and the fault is set to hit that
        // load. The edited reason alone raises no question on leaving the form, so tab 2 opens at
        // once.
        tap(tab(2));
        QTRY_COMPARE(openTab(), 2);
        backend().setFault(kDetails, {.status = 500, .remaining = 1});
        tap(tab(0));
        QTRY_VERIFY(find<QWidget>("embeddingErrorPage") && find<QWidget>("embeddingErrorPage")->isVisible());
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // The reason now has to come from the screen's own memory: the fresh details hold the
        // earlier re-embedding, but "Chipped edge" has not been sent to the back end yet.
        tap(find<QPushButton>("embeddingErrorRetry"));
        QTRY_VERIFY(find<QWidget>("reembeddingSection") && find<QWidget>("reembeddingSection")->isVisible());
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QTRY_COMPARE(entryText(0), u"Chipped edge"_s);
    }

    // The scan field's icon sends what Enter sends: the text trimmed.
    void theScanIconTrimsAsEnterDoes_data()
    {
        QTest::addColumn<bool>("icon");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Enter, trailing blank") << false << u"S26-1001-B-1 "_s;
        QTest::newRow("icon, trailing blank") << true << u"S26-1001-B-1 "_s;
        QTest::newRow("icon, leading blank") << true << u" S26-1001-B-1"_s;
    }
    void theScanIconTrimsAsEnterDoes()
    {
        QFETCH(bool, icon);
        QFETCH(QString, typed);
        openScreen(u"S26-1001-A-1"_s);
        // The open cassette's comment is mandatory: written, the scan may move on.
        tap(comment());
        QTRY_VERIFY(comment()->hasFocus());
        QTest::keyClicks(comment(), u"Embedded flat"_s);
        auto* field = find<QLineEdit>("embeddingViewScanField");
        tap(field);
        QTest::keyClicks(field, typed);
        if (icon)
            tap(find<QToolButton>("embeddingViewScanAction"));
        else
            QTest::keyClick(field, Qt::Key_Return);
        // The label that opens is S26-1001-B-1 without its blank, whichever side the blank was on
        // and whether Enter or the icon sent it.
        QTRY_COMPARE(currentLabel(), u"S26-1001-B-1"_s);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QVERIFY(!showsText(u"No Records Found."_s));
    }

    // The scanner symbol of an empty field, like Enter, looks nothing up and asks for nothing.
    void theScanIconOnAnEmptyFieldDoesNothing_data()
    {
        QTest::addColumn<bool>("commentWritten");
        QTest::newRow("mandatory comment empty") << false;
        QTest::newRow("comment written") << true;
    }
    void theScanIconOnAnEmptyFieldDoesNothing()
    {
        QFETCH(bool, commentWritten);
        openScreen(u"S26-1001-A-1"_s);
        if (commentWritten) {
            tap(comment());
            QTest::keyClicks(comment(), u"Embedded flat"_s);
        }
        auto* field = find<QLineEdit>("embeddingViewScanField");
        tap(field);
        // Two blanks count as an empty field, since the text is trimmed before it is used.
        QTest::keyClicks(field, u"  "_s);
        // Opening the screen made a scan request of its own. It has to leave the log, or the check
        // for no scan would fail on it.
        backend().clearLog();
        tap(find<QToolButton>("embeddingViewScanAction"));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(backend().requestsTo(kScan).isEmpty());
        QVERIFY(!showsText(EmbeddingService::kFillMandatory));
        QVERIFY(!showsText(u"No Records Found."_s));
        // The row with the empty comment is the telling one: a scan with a label would stop at the
        // mandatory field and mark its card. An empty scan must end before that check.
        QVERIFY(!find<QWidget>("embeddingCommentsCard")->property("highlighted").toBool());
        QCOMPARE(currentLabel(), u"S26-1001-A-1"_s);
    }

    // The Enter that ends a scanner code only narrows the picker's list, whatever tile has the
    // focus; Enter typed on a tile still picks it.
    void aScanNeverPicksTheFocusedTile()
    {
        openHome();
        // The picker is opened directly with two cassettes, so the test needs no scan of a whole
        // case and knows its tiles exactly.
        CassettePickerRequest request;
        request.title = EmbeddingHomeBloc::kPickerTitle;
        request.cassettes = {cassette(u"S26-1001-A-1"_s, u"A1"_s, u"A"_s, u"Colon, right"_s),
                             cassette(u"S26-1001-B-1"_s, u"B1"_s, u"B"_s, u"Colon, left"_s)};
        EmbeddingCassetteDetailsPopUp::open(&m_app->window(), request);
        QTRY_VERIFY(picker() && picker()->isVisible());
        QTRY_COMPARE(tileNames().size(), 2);
        // Focus by Tab is how a keyboard user gets to a tile, and on a focused tile Enter means
        // "pick". The scan below ends with that very key.
        tileFor(u"A1"_s)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tileFor(u"A1"_s));
        // The code is normalised to "B-1", which S26-1001-B-1 contains and S26-1001-A-1 does not,
        // so one tile is left. The Enter has to be spent on the search, although A1 had the focus
        // when the scan began.
        scanWithScanner(u"B_1"_s);
        QTRY_COMPARE(tileNames(), QStringList({u"B1"_s}));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(picker());
        QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
        // No current cassette at all: the Enter picked neither the tile that had the focus nor the
        // one that was left.
        QCOMPARE(currentLabel(), QString());
        // Typed by hand, past the scanner's pace, Enter on the focused tile picks it.
        tileFor(u"B1"_s)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tileFor(u"B1"_s));
        QTest::keyClick(tileFor(u"B1"_s), Qt::Key_Return);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_COMPARE(currentLabel(), u"S26-1001-B-1"_s);
        QTRY_VERIFY(!Utils::isLoaderVisible());
    }

    // The text keeps the field's 16 px from the first typed letter on, also once the form has
    // taken the edit and redrawn the field's card.
    void commentKeepsItsSizeAsItIsTyped()
    {
        openScreen(u"S26-1001-A-1"_s);
        QPlainTextEdit* field = comment();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QCoreApplication::processEvents();
        // The height of the text cursor in the empty field is the measure. If the typed text took
        // on another font size the line would change its height, and the comparison below would
        // notice.
        const int emptyLine = field->cursorRect().height();
        QTest::keyClicks(field, u"Fixed"_s);
        QTRY_VERIFY(area() && area()->isEmbeddingAreaEdited);
        QCoreApplication::processEvents();
        const auto shownSize = [&] {
            // charFormat() gives the format of the character before the cursor, so position 2
            // reads the "i" of "Fixed". QFontInfo reports the size of the font really used and not
            // the one asked for.
            QTextCursor at(field->document());
            at.setPosition(2);
            return QFontInfo(at.charFormat().font()).pixelSize();
        };
        QCOMPARE(shownSize(), 16);
        QCOMPARE(field->cursorRect().height(), emptyLine);
        // The same for text the template picker adds.
        get<EmbeddingCommentsText>().setText(u"Fixed. Embedded flat"_s);
        // The text was written to the shared holder, and the field follows it by itself. It
        // replaces the content as a whole, so the size has to survive that too.
        QTRY_COMPARE(field->toPlainText(), u"Fixed. Embedded flat"_s);
        QCOMPARE(shownSize(), 16);
        QCOMPARE(field->cursorRect().height(), emptyLine);
    }

    // 1,000 typed characters are taken and the next is not; a longer comment composed from the
    // templates can still be shortened, but not lengthened.
    void commentLengthLimit()
    {
        openScreen(u"S26-1001-A-1"_s);
        QPlainTextEdit* field = comment();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->toPlainText(), QString());
        // Typed key by key and not set by code, because the limit is about input. The 1,001st
        // character has to be refused without disturbing the field or the shared text.
        QTest::keyClicks(field, QString(1000, u'x'));
        QCOMPARE(field->toPlainText().size(), 1000);
        QTest::keyClicks(field, u"y"_s);
        QCOMPARE(field->toPlainText(), QString(1000, u'x'));
        QCOMPARE(get<EmbeddingCommentsText>().text(), QString(1000, u'x'));

        get<EmbeddingCommentsText>().setText(QString(1200, u't')); // as the template picker writes it
        QTRY_COMPARE(field->toPlainText().size(), 1200);
        field->moveCursor(QTextCursor::End);
        // At 1,200 characters the comment is over the limit, and so is the 1,199 this leaves, but
        // an edit that makes it shorter is let through.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->toPlainText().size(), 1199);
        QCOMPARE(field->textCursor().position(), 1199);
        QCOMPARE(get<EmbeddingCommentsText>().text().size(), 1199);
        // In the middle too; the cursor stays where the edit was.
        QTextCursor cursor = field->textCursor();
        // From position 600 in 1,199 characters Backspace removes the one before the cursor, so
        // 1,198 are left and the cursor stands at 599.
        cursor.setPosition(600);
        field->setTextCursor(cursor);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->toPlainText().size(), 1198);
        QCOMPARE(field->textCursor().position(), 599);
        // Typing into it is refused, and the cursor does not jump.
        QTest::keyClicks(field, u"z"_s);
        QCOMPARE(field->toPlainText().size(), 1198);
        QVERIFY(!field->toPlainText().contains(u'z'));
        QCOMPARE(field->textCursor().position(), 599);
    }

    // A template named with "&", "<" and ">" shows its name as written, on its tile and in its
    // tooltip.
    void templateNameShownAsWritten()
    {
        const QString name = u"Flat < a mm & level >"_s;
        // Renamed before the screen is opened, so the list of templates is read with the new name.
        // The 51 is the id that also ends the tile's object name.
        renameCommentTemplate(backend(), u"Embedding Comments"_s, 51, name);
        openScreen(u"S26-1001-A-1"_s);
        tap(find<QToolButton>("embeddingCommentsTemplateButton"));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window()));
        auto* tile =
            OverlayDialog::topRoute(&m_app->window())->findChild<QPushButton*>("embeddingCommentTemplate_51");
        QVERIFY(tile);
        // Compared through shownText() and not text(): in a button's text a single "&" marks a
        // shortcut key, so the raw text may differ from what the user reads.
        QCOMPARE(shownText(tile), name);
        QCOMPARE(shownToolTip(tile), name);
    }

    // The rows and the check come from shared helpers. The 1000 is the comment's limit, the same
    // that commentLengthLimit() walks through by hand.
    void commentKeepsItsLimit_data() { limitedTextRows(1000); }
    void commentKeepsItsLimit()
    {
        openScreen(u"S26-1001-A-1"_s);
        checkLimitedText(comment());
    }

    // The README's leave road: the home icon leaves at once without edits; after one it asks,
    // "Yes" saves and goes home, "No" goes home without a save.
    void theReadmesLeaveRoad_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("nothing changed") << "";
        QTest::newRow("Yes") << "Yes";
        QTest::newRow("No") << "No";
    }
    void theReadmesLeaveRoad()
    {
        QFETCH(QString, answer);
        openScreen(u"S26-1001-A-1"_s);
        // The empty answer stands for no edit: nothing is typed, no question may come, and the
        // home must open straight from the tap.
        if (!answer.isEmpty()) {
            comment()->setFocus();
            QTest::keyClicks(comment(), u"Flat"_s);
            QTRY_VERIFY(area() && area()->isEmbeddingAreaEdited);
        }
        tap(find<QToolButton>("embeddingHomeButton"));
        if (!answer.isEmpty()) {
            QTRY_VERIFY(
                popupShows(u"You have modified the data on this page. Do you wish to save these changes?"_s));
            tap(find<QPushButton>(answer == "Yes" ? "popupAction_0" : "popupAction_1"));
        }
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // Only "Yes" sends a save, and exactly one. It goes out as "Save" and not as "Finish", so
        // leaving by the home icon does not complete the cassette.
        QCOMPARE(backend().requestsTo(kSave).size(), answer == "Yes" ? 1 : 0);
        if (answer == "Yes") {
            QCOMPARE(lastFrom(), u"Save"_s);
            QTRY_VERIFY(showsText(u"Data Saved"_s));
        }
    }

    void bottomBarBadgesAndTabs()
    {
        openScreen(u"S26-1001-A-1"_s);
        // Case 41001 counts: QA 99, flags 100, attachments 0.
        QTRY_COMPARE(find<QLabel>("embeddingNavBadge_4")->text(), u"99"_s);
        QVERIFY(find<QLabel>("embeddingNavBadge_4")->isVisible());
        // From 100 on the badge reads "99+", while 99 is still shown as it is. A count of 0, as on
        // the attachments tab, hides the badge.
        QCOMPARE(find<QLabel>("embeddingNavBadge_5")->text(), u"99+"_s);
        QVERIFY(find<QLabel>("embeddingNavBadge_5")->isVisible());
        for (int i : {0, 1, 2, 3, 6, 7})
            QVERIFY2(!find<QLabel>(u"embeddingNavBadge_%1"_s.arg(i))->isVisible(),
                     qPrintable(QString::number(i)));
        QVERIFY(tab(0)->property("selectedPage").toBool());

        QList<int> seen;
        // Each state change adds the open tab to the list, so a tab opened for just a moment is
        // noticed too. The lambda holds a local by reference while `this` lives on after the test,
        // hence the disconnect at the end.
        connect(&get<EmbeddingBloc>(), &BlocBase::stateChanged, this, [&] { seen.append(openTab()); });
        const qsizetype loads = backend().requestsTo(kDetails).size();
        tap(tab(0)); // the open tab is inert
        tap(tab(2));
        QTRY_COMPARE(openTab(), 2);
        QTRY_VERIFY(tab(2)->property("selectedPage").toBool());
        // The tap on the open tab must not start a move: 0 may be missing from the list, or it may
        // come after the first 2, but not before it.
        QVERIFY(!seen.contains(0) || seen.indexOf(0) > seen.indexOf(2));
        // Neither the tap on the open tab nor the move to tab 2 loads the embedding details. Going
        // back to the form does, which the next step counts.
        QCOMPARE(backend().requestsTo(kDetails).size(), loads);
        QTRY_VERIFY(!comment());
        // The form tab reloads the embedding details.
        tap(tab(0));
        QTRY_COMPARE(backend().requestsTo(kDetails).size(), loads + 1);
        QTRY_VERIFY(comment() && !Utils::isLoaderVisible());
        QCOMPARE(openTab(), 0);
        disconnect(&get<EmbeddingBloc>(), nullptr, this, nullptr);
    }

    void hiddenBarTakesNoTaps()
    {
        openScreen(u"S26-1001-A-1"_s);
        auto* bar = find<QWidget>("embeddingBottomNavBar");
        QVERIFY(bar->isVisible());
        QVERIFY(!find<QToolButton>("embeddingNavShowTab")->isVisible());
        tap(find<QToolButton>("embeddingNavCollapse"));
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(find<QToolButton>("embeddingNavShowTab")->isVisible());
        // Records the tabs passed through, and not just the last one: had the tap on the hidden
        // bar opened tab 2, the later move to tab 3 would cover it up.
        QList<int> seen;
        connect(&get<EmbeddingBloc>(), &BlocBase::stateChanged, this, [&] { seen.append(openTab()); });
        tap(tab(2));
        tap(find<QToolButton>("embeddingNavShowTab"));
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!find<QToolButton>("embeddingNavShowTab")->isVisible());
        tap(tab(3));
        QTRY_COMPARE(openTab(), 3);
        QVERIFY(!seen.contains(2));
        disconnect(&get<EmbeddingBloc>(), nullptr, this, nullptr);
    }

    // Three ways out of an edited form. After "No" the edits are dropped and nothing is sent;
    // after "Yes" one save goes first; if that save fails, the form stays open on tab 0 and still
    // counts as edited.
    void leavingTheEditedFormAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("editedAfter");
        QTest::newRow("no discards the edits") << false << false << 2 << 0 << false;
        QTest::newRow("yes saves, then moves") << true << false << 2 << 1 << false;
        QTest::newRow("a failed save stays") << true << true << 0 << 1 << true;
    }
    void leavingTheEditedFormAsks()
    {
        QFETCH(bool, yes);
        QFETCH(bool, saveFails);
        QFETCH(int, tabAfter);
        QFETCH(int, saves);
        QFETCH(bool, editedAfter);
        openScreen(u"S26-1001-A-1"_s);
        comment()->setFocus();
        QTest::keyClicks(comment(), u"Flat"_s);
        QTRY_VERIFY(area() && area()->isEmbeddingAreaEdited);
        // A copy taken before the tab is left. Neither the save nor the discard may change
        // `currectSessinCassettes`, since no cassette is finished on this road.
        const auto session = area()->currectSessinCassettes;
        if (saveFails)
            backend().setFault(kSave, {.status = 500, .remaining = 1});
        tap(tab(2));
        QTRY_VERIFY(popupShows(EmbeddingTabFlow::question(0)));
        // The question ends with a blank behind its question mark, and popupShows() compares whole
        // texts, so the blank is part of what has to match.
        QVERIFY(EmbeddingTabFlow::question(0).endsWith(u"changes? "_s));
        tap(find<QPushButton>(yes ? "popupAction_0" : "popupAction_1"));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), saves);
        QTRY_COMPARE(openTab(), tabAfter);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QTRY_COMPARE(area()->isEmbeddingAreaEdited, editedAfter);
        QCOMPARE(area()->currectSessinCassettes, session);
        if (saves)
            QCOMPARE(lastFrom(), u"Save"_s);
    }

    void aPendingFileOnTheAttachmentsTab()
    {
        openScreen(u"S26-1001-A-1"_s);
        tap(tab(6));
        QTRY_COMPARE(openTab(), 6);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"picked.pdf"_s);
        QFile file(path);
        // A real, empty file, so the test can look at the end whether it is still on the disk.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Marked as waiting directly, without the file chooser. What is tested is the question on
        // leaving the tab, not the choosing.
        PendingSupplementFile::instance().setPending(path, false);
        tap(tab(2));
        QTRY_VERIFY(popupShows(EmbeddingService::kDiscardQuestion));
        // This question is about discarding, so its buttons work the other way round from those of
        // the form: "Yes" gives the file up and moves on, "No" stays.
        tap(find<QPushButton>("popupAction_1")); // "No": the tab and its file stay
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QCOMPARE(openTab(), 6);
        QVERIFY(PendingSupplementFile::instance().isPending());
        tap(tab(2));
        QTRY_VERIFY(popupShows(EmbeddingService::kDiscardQuestion));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(openTab(), 2);
        QVERIFY(!PendingSupplementFile::instance().isPending());
        QVERIFY(QFile::exists(path)); // a picked file is never deleted
    }

    void theQAHolderIsResetByTheTabRules()
    {
        openScreen(u"S26-1001-A-1"_s);
        QABloc& qa = get<QABloc>();
        tap(tab(4));
        // One bloc serves both the QA and the flags tab, and panelType tells whose data it holds.
        // Moving between the two has to reset it, or one tab would show the other's data.
        QTRY_VERIFY(qa.loaded() && qa.loaded()->panelType == u"qa"_s);
        tap(tab(7)); // QA to audit keeps the QA holder
        QTRY_COMPARE(openTab(), 7);
        QVERIFY(qa.loaded() && qa.loaded()->panelType == u"qa"_s);
        tap(tab(5)); // to flags: reset, then the flags load
        QTRY_VERIFY(qa.loaded() && qa.loaded()->panelType == u"flags"_s);
        tap(tab(7)); // flags to audit resets
        QTRY_COMPARE(openTab(), 7);
        QTRY_VERIFY(std::holds_alternative<QAInitial>(qa.state()));
        QTRY_VERIFY(!Utils::isLoaderVisible());
    }

    void reembeddingHistoryWithoutRedo()
    {
        openEmbeddedCassette(false);
        // The one earlier re-embedding from the fake's data. Without a redo there is no new reason
        // in front of it, so it is entry 0; after a redo it moves to entry 1.
        QCOMPARE(entryText(0), u"Block cracked"_s);
        QWidget* first = entry(0);
        QCOMPARE(first->findChild<QLabel*>("reembeddingUser")->text(), u"Demo, Setup"_s);
        // The expected time runs through the same conversion as the view, so the test holds no
        // display format of its own.
        QCOMPARE(first->findChild<QLabel*>("reembeddingTime")->text(),
                 Utils::getConvertedDateTime(u"2026-12-14 09:30:00"_s));
        // Past reasons are for reading: without a redo there is no edit button at all, and no
        // second entry.
        QVERIFY(!find<QToolButton>("reembeddingEdit"));
        QVERIFY(!entry(1));
    }

    // The two count chips float over the content's bottom right corner: the content stops above
    // them, so no box's edge or text lies under a chip.
    void countChipsLeaveTheContentClear()
    {
        openEmbeddedCassette(false);
        QWidget* window = &m_app->window();
        QWidget* chips = find<QWidget>("embeddingCountChips");
        QVERIFY(chips->isVisible());
        // Both rectangles are brought into the window's coordinates first. The chips and the
        // section may have different parents, so their own positions could not be compared.
        const QRect chipArea(chips->mapTo(window, QPoint(0, 0)), chips->size());
        QWidget* section = find<QWidget>("reembeddingSection");
        QTRY_VERIFY(!QRect(section->mapTo(window, QPoint(0, 0)), section->size()).intersects(chipArea));
    }

    void reembeddingReasonEditedAndSent()
    {
        ScriptedDialogs dialogs(&m_app->window());
        dialogs.redoReason = u"Knife mark"_s;
        openEmbeddedCassette(true);
        // The reason of this re-embedding comes first, editable and without a header.
        QCOMPARE(entryText(0), u"Knife mark"_s);
        QVERIFY(!entry(0)->findChild<QLabel*>("reembeddingUser"));
        QCOMPARE(entryText(1), u"Block cracked"_s);
        QVERIFY(entry(1)->findChild<QLabel*>("reembeddingUser"));

        // Waits until the reason dialog is on top, because the pointers taken from it right
        // afterwards need it to exist.
        const auto openEditor = [this] {
            tap(entry(0)->findChild<QToolButton*>("reembeddingEdit"));
            QTRY_VERIFY(qobject_cast<ReembeddingReasonDialog*>(OverlayDialog::topRoute(&m_app->window())));
        };
        openEditor();
        auto* field = inTop<QPlainTextEdit>("reembeddingReasonField");
        auto* done = inTop<QPushButton>("reembeddingReasonDone");
        QCOMPARE(field->toPlainText(), u"Knife mark"_s);
        QVERIFY(done->isEnabled());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QVERIFY(!done->isEnabled()); // empty: no Done
        // 499 characters are set by code and two are typed: "b" is the 500th and is taken, "c"
        // would be the 501st and is refused.
        field->setPlainText(QString(499, u'a'));
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, u"bc"_s); // the 501st character is not taken
        QCOMPARE(field->toPlainText().size(), 500);
        // The close icon changes nothing; the typed text is there at the next opening.
        tap(inTop<QPushButton>("reembeddingReasonClose"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QCOMPARE(entryText(0), u"Knife mark"_s);
        QVERIFY(!area()->isReembeddingReasonEdited);
        openEditor();
        // Each opening makes a new dialog with a new field, so the pointer from the first one must
        // not be used again.
        field = inTop<QPlainTextEdit>("reembeddingReasonField");
        QCOMPARE(field->toPlainText().size(), 500);
        field->setPlainText(u"Chipped <B> edge"_s); // text, though shaped like a tag
        tap(inTop<QPushButton>("reembeddingReasonDone"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QTRY_COMPARE(entryText(0), u"Chipped <B> edge"_s);
        QVERIFY(area()->isReembeddingReasonEdited);

        // Another tab and back: the form reloads as a re-embedding with the edited reason.
        const qsizetype loads = backend().requestsTo(kDetails).size();
        tap(tab(2));
        QTRY_COMPARE(openTab(), 2);
        tap(tab(0));
        QTRY_COMPARE(backend().requestsTo(kDetails).size(), loads + 1);
        QTRY_VERIFY(comment() && !Utils::isLoaderVisible());
        QTRY_COMPARE(entryText(0), u"Chipped <B> edge"_s);
        QVERIFY(entry(0)->findChild<QToolButton*>("reembeddingEdit"));
        QCOMPARE(entryText(1), u"Block cracked"_s);

        // The finish sends the edited reason.
        QCOMPARE(finishButton()->text(), u"Finish"_s);
        tap(finishButton());
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        const auto sent = backend().lastRequestTo(kSave)->json();
        // The button reads "Finish", but a re-embedding goes out under its own name and carries
        // the reason in auditReason. That must be the text as last edited, with its angle brackets
        // unchanged.
        QCOMPARE(sent.value("from").toString(), u"ReEmbedding"_s);
        QCOMPARE(sent.value("auditReason").toString(), u"Chipped <B> edge"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
    }

    // A cassette named with "&" shows it on its tile.
    void pickerTileShowsAnAmpersand()
    {
        openHome();
        CassettePickerRequest request;
        request.title = EmbeddingHomeBloc::kPickerTitle;
        request.cassettes = {cassette(u"S26-1001-A-1"_s, u"A1 R&D"_s, u"A"_s, u"Colon, right"_s)};
        EmbeddingCassetteDetailsPopUp::open(&m_app->window(), request);
        QTRY_VERIFY(picker() && picker()->isVisible());
        QCOMPARE(picker()->tiles().size(), 1);
        // Read as the user sees it: a lone "&" in a button's text would be swallowed as the mark
        // of a shortcut key.
        QCOMPARE(shownText(picker()->tiles().first()), u"A1 R&D"_s);
        QTest::keyClick(picker(), Qt::Key_Escape);
        QTRY_VERIFY(!picker());
    }

    void pickerGroupsSearchesAndTakesScans()
    {
        openHome();
        CassettePickerRequest request;
        request.title = EmbeddingHomeBloc::kPickerTitle;
        // Given in the order A1, B1, A2 on purpose: the picker has to bring A2 up beside A1, since
        // both come from jar A.
        request.cassettes = {cassette(u"S26-1001-A-1"_s, u"A1"_s, u"A"_s, u"Colon, right"_s),
                             cassette(u"S26-1001-B-1"_s, u"B1"_s, u"B"_s, u"Colon, left"_s),
                             cassette(u"S26-1001-A-2"_s, u"A2"_s, u"A"_s, u"Colon, right"_s)};
        // Marks A2 as embedded. Its tile must carry the check mark, and A1's must not.
        request.cassettes[2].embeddingStatus = true;
        EmbeddingCassetteDetailsPopUp::open(&m_app->window(), request);
        QTRY_VERIFY(picker() && picker()->isVisible());
        auto* title = picker()->findChild<QLabel*>("cassettePickerTitle");
        auto* search = picker()->findChild<QLineEdit*>("cassettePickerSearch");
        // Jar A (A1, A2) first, then jar B, each headed by its site.
        QCOMPARE(tileNames(), QStringList({u"A1"_s, u"A2"_s, u"B1"_s}));
        QStringList groups;
        for (QLabel* label : picker()->findChildren<QLabel*>("cassettePickerGroup"))
            if (label->isVisible())
                groups.append(label->text());
        QCOMPARE(groups, QStringList({u"Colon, right"_s, u"Colon, left"_s}));
        QCOMPARE(title->text(), u"Select a Cassette (3)"_s);
        for (QPushButton* tile : picker()->tiles())
            QTRY_VERIFY(tile->isVisible());
        QVERIFY(tileFor(u"A2"_s)->findChild<QLabel*>("cassettePickerEmbedded"));
        QVERIFY(
            checkShowsInItsDisk(tileFor(u"A2"_s)->findChild<QLabel*>("cassettePickerEmbedded")->pixmap()));
        QVERIFY(!tileFor(u"A1"_s)->findChild<QLabel*>("cassettePickerEmbedded"));
        QCOMPARE(tileFor(u"A1"_s)->width(), 250);

        // Typing filters on name or label; the button clears and gives the focus back.
        QTRY_VERIFY(search->hasFocus());
        // "-2" occurs in none of the three names, but it does in the label S26-1001-A-2, so a
        // match proves that the label is searched as well.
        QTest::keyClicks(search, u"-2"_s); // on the label
        QTRY_COMPARE(tileNames(), QStringList({u"A2"_s}));
        QCOMPARE(title->text(), u"Select a Cassette (1)"_s);
        search->clear();
        QTest::keyClicks(search, u"  b-1"_s); // leading blanks do not count
        QTRY_COMPARE(tileNames(), QStringList({u"B1"_s}));
        tap(picker()->findChild<QToolButton*>("cassettePickerSearchButton"));
        QTRY_COMPARE(tileNames().size(), 3);
        QVERIFY(search->text().isEmpty() && search->hasFocus());
        // Set by code and confirmed with Enter. "zz" is in no name and no label, so the empty
        // message has to show.
        search->setText(u"zz"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(picker()->findChild<QLabel*>("cassettePickerEmpty")->isVisible());
        QVERIFY(showsText(EmbeddingCassetteDetailsPopUp::kNoCassette));
        search->clear();
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(tileNames().size(), 3);

        // A scan fills the search box (normalised) and never picks.
        scanWithScanner(u"B_1"_s);
        QTRY_COMPARE(search->text(), u"B-1"_s);
        QCOMPARE(tileNames(), QStringList({u"B1"_s}));
        QVERIFY(picker());
        QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
        // Not while another dialog lies over the picker.
        auto* over = new ReembeddingReasonDialog(&m_app->window(), QString());
        over->showRoute();
        QTRY_COMPARE(OverlayDialog::topRoute(&m_app->window()), over);
        over->findChild<QPlainTextEdit*>("reembeddingReasonField")->setFocus();
        QTRY_VERIFY(over->findChild<QPlainTextEdit*>("reembeddingReasonField")->hasFocus());
        // The focus is in the reason field, so the code is typed there. The search box of the
        // picker underneath must keep its "B-1".
        scanWithScanner(u"A_2"_s);
        QCOMPARE(search->text(), u"B-1"_s);
        over->closeWith();
        // The picker is the top route again, in the active application window.
        QTRY_VERIFY(picker() && OverlayDialog::topRoute(&m_app->window()) != over);
        QTRY_VERIFY(QApplication::activeWindow() == &m_app->window());
        tap(picker()->findChild<QToolButton*>("cassettePickerSearchButton"));
        QTRY_COMPARE(tileNames().size(), 3);

        // Tab goes through the tiles in order, then the close button; the focused tile glows.
        QTest::keyClick(search, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), tileFor(u"A1"_s));
        QVERIFY(tileFor(u"A1"_s)->property("highlighted").toBool());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), tileFor(u"A2"_s));
        QVERIFY(!tileFor(u"A1"_s)->property("highlighted").toBool());
        // Two steps at once, from A2 to B1 and from B1 to the close button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), picker()->findChild<QPushButton*>("cassettePickerClose"));
        QVERIFY(!tileFor(u"B1"_s)->property("highlighted").toBool());
        // From nothing focused, Tab goes to the first cassette.
        picker()->panel()->setFocus();
        QTest::keyClick(picker()->panel(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), tileFor(u"A1"_s));
        QVERIFY(tileFor(u"A1"_s)->property("highlighted").toBool());

        // Enter on a focused tile picks it: A1 opens.
        QTest::keyClick(tileFor(u"A1"_s), Qt::Key_Return);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_COMPARE(currentLabel(), u"S26-1001-A-1"_s);
        QTRY_VERIFY(!Utils::isLoaderVisible());
    }

    // B1 opens without a question, A2 is embedded and asks about a redo, and A3 has its previous
    // stage open and asks about an override. An empty `reason` plays a user who gives none.
    void pickerFromTheHome_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("answer"); // the question's button, or "" for none
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("redo");
        QTest::newRow("not embedded opens") << "b"
                                            << "B1"
                                            << ""
                                            << "" << true << false;
        QTest::newRow("redo: no opens without redo") << "A2"
                                                     << "A2"
                                                     << "popupAction_1"
                                                     << "" << true << false;
        QTest::newRow("redo: yes with the reason") << "A2"
                                                   << "A2"
                                                   << "popupAction_0"
                                                   << "Knife mark" << true << true;
        QTest::newRow("redo: closed opens nothing") << "A2"
                                                    << "A2"
                                                    << "popupCloseIcon"
                                                    << "" << false << false;
        QTest::newRow("previous stage overridden") << "3"
                                                   << "A3"
                                                   << "popupAction_0"
                                                   << "Checked" << true << false;
        QTest::newRow("override cancelled") << "3"
                                            << "A3"
                                            << "popupAction_0"
                                            << "" << false << false;
    }
    void pickerFromTheHome()
    {
        QFETCH(QString, filter);
        QFETCH(QString, tile);
        QFETCH(QString, answer);
        QFETCH(QString, reason);
        QFETCH(bool, opens);
        QFETCH(bool, redo);
        ScriptedDialogs dialogs(&m_app->window());
        // With no reason in the row both answers stay unset, so a reason dialog that is asked
        // answers as if it had been cancelled. That is what the last row needs.
        if (!reason.isEmpty()) {
            dialogs.redoReason = reason;
            dialogs.overrideReasonText = reason;
        }
        openHome();
        scanWithScanner(u"S26-1001"_s);
        QTRY_VERIFY(picker());
        QCOMPARE(tileNames().size(), 5);
        auto* search = picker()->findChild<QLineEdit*>("cassettePickerSearch");
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClicks(search, filter);
        QTRY_VERIFY(tileFor(tile));
        tap(tileFor(tile));
        if (!answer.isEmpty()) {
            // The picker closes before the question comes up, so the question is searched in the
            // top route and only after the picker is gone.
            QTRY_VERIFY(!picker() && OverlayDialog::topRoute(&m_app->window()));
            QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window())->findChild<QAbstractButton*>(answer));
            tap(OverlayDialog::topRoute(&m_app->window())->findChild<QAbstractButton*>(answer));
        }
        if (opens) {
            QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
            // The label is put together from the tile's name: "A2" gives "S26-1001-", "A", "-" and
            // "2", so S26-1001-A-2.
            QTRY_COMPARE(currentLabel(), u"S26-1001-"_s + tile.left(1) + u"-"_s + tile.mid(1));
            QCOMPARE(get<EmbeddingHomeBloc>().loaded()->redoEmbedding, redo);
            QCOMPARE(get<EmbeddingHomeBloc>().loaded()->redoEmbeddingReason, redo ? reason : QString());
            QTRY_VERIFY(find<QPlainTextEdit>("embeddingCommentsField") && !Utils::isLoaderVisible());
        } else {
            QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
            QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
        }
        // From the home the override request asks the dialog to record the audit. On the embedding
        // screen recordsAudit is false, as aViewedEmbeddedCassetteIsLeftWithoutASave() shows.
        if (tile == u"A3"_s) {
            QCOMPARE(dialogs.overrides.size(), 1);
            QVERIFY(dialogs.overrides.first().recordsAudit);
            QCOMPARE(dialogs.overrides.first().displayName, u"A3"_s);
        }
    }

    void pickerFromTheScreen()
    {
        openScreen(u"S26-1001-A-1"_s);
        comment()->setFocus();
        // The mandatory comment of A1. Without it the pick of another cassette could not finish A1
        // on the way.
        QTest::keyClicks(comment(), u"Flat"_s);
        scanTheCaseOnTheScreen();
        // The open cassette: a message inside the picker, which stays; nothing saved.
        tap(tileFor(u"A1"_s));
        QTRY_VERIFY(showsText(EmbeddingCassetteDetailsPopUp::kAlreadyOpened));
        QVERIFY(picker());
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // A failed save of the open cassette keeps it open.
        backend().setFault(kSave, {.status = 500, .remaining = 1});
        tap(tileFor(u"B1"_s));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // The pick had already closed the picker when the save failed. A1 stays open without it,
        // so the case has to be scanned again for the next try.
        QVERIFY(!picker());
        QCOMPARE(currentLabel(), u"S26-1001-A-1"_s);
        QCOMPARE(nav().currentRoute(), Routes::embedding);
        // Saved (finished with the comment), then the picked cassette replaces it.
        scanTheCaseOnTheScreen();
        tap(tileFor(u"B1"_s));
        QTRY_COMPARE(currentLabel(), u"S26-1001-B-1"_s);
        // The failed save and the one that worked. The fault was set for one request, so the
        // second pick got through.
        QCOMPARE(backend().requestsTo(kSave).size(), 2);
        const auto sent = backend().lastRequestTo(kSave)->json();
        QCOMPARE(sent.value("from").toString(), u"Finish"_s);
        QTRY_VERIFY(find<QLabel>("embeddingHeaderCassette") &&
                    find<QLabel>("embeddingHeaderCassette")->text().startsWith(u"B1 ("_s));
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QCOMPARE(nav().currentRoute(), Routes::embedding);
    }

    void aViewedEmbeddedCassetteIsLeftWithoutASave()
    {
        ScriptedDialogs dialogs(&m_app->window());
        dialogs.overrideReasonText = u"Checked"_s;
        openEmbeddedCassette(false);
        scanTheCaseOnTheScreen();
        // A3's previous stage is open; the override is allowed and its reason given.
        tap(tileFor(u"A3"_s));
        QTRY_VERIFY(!picker() && OverlayDialog::topRoute(&m_app->window()));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window())->findChild<QPushButton*>("popupAction_0"));
        tap(OverlayDialog::topRoute(&m_app->window())->findChild<QPushButton*>("popupAction_0"));
        QTRY_COMPARE(currentLabel(), u"S26-1001-A-3"_s);
        QCOMPARE(dialogs.overrides.size(), 1);
        QVERIFY(!dialogs.overrides.first().recordsAudit); // the screen records it itself
        // Exactly one record of the override, sent by the embedding screen. Had the dialog been
        // told to record it as well, the override would be written down twice.
        QTRY_COMPARE(backend().requestsTo(u"/api/v1/microtomy/recordaudit"_s).size(), 1);
        // A2 was opened without a redo and not edited, so moving on from it has nothing to save.
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        QTRY_VERIFY(find<QPlainTextEdit>("embeddingCommentsField") && !Utils::isLoaderVisible());
    }

    // A pick from the screen tells "completed" on the next screen only when the cassette left
    // was embedded and unedited and the picked one is embedded (A4: previous stage open, embedded).
    void completedMessageAfterAPick_data()
    {
        QTest::addColumn<bool>("editLeftCassette");
        QTest::newRow("left unedited: told") << false;
        QTest::newRow("left edited: saved, not told") << true;
    }
    void completedMessageAfterAPick()
    {
        QFETCH(bool, editLeftCassette);
        ScriptedDialogs dialogs(&m_app->window());
        dialogs.overrideReasonText = u"Checked"_s;
        openEmbeddedCassette(false);
        // The edit is the only difference between the rows: it makes the pick save A2 first, and
        // that takes the place of the message that the cassette is completed.
        if (editLeftCassette) {
            comment()->setFocus();
            QTest::keyClicks(comment(), u" flat"_s);
            QTRY_VERIFY(area() && area()->isEmbeddingAreaEdited);
        }
        scanTheCaseOnTheScreen();
        tap(tileFor(u"A4"_s));
        // The previous-stage question, then the redo question: "No" opens A4 as it is.
        QTRY_VERIFY(!picker() && inTop<QPushButton>("popupAction_0"));
        // A4 needs two answers in turn. The override question comes first, its reason is given by
        // ScriptedDialogs, and then the redo question for the embedded cassette follows.
        tap(inTop<QPushButton>("popupAction_0"));
        QTRY_VERIFY(popupShows(EmbeddingHomeBloc::kRedoQuestion));
        tap(inTop<QPushButton>("popupAction_1"));
        QTRY_COMPARE(currentLabel(), u"S26-1001-A-4"_s);
        QTRY_VERIFY(find<QPlainTextEdit>("embeddingCommentsField") && !Utils::isLoaderVisible());
        QCOMPARE(backend().requestsTo(kSave).size(), editLeftCassette ? 1 : 0);
        // The notice is given as the screen first shows, which has happened by now.
        QCOMPARE(showsText(EmbeddingView::kCompleted), !editLeftCassette);
    }

    void leavingEditedQAAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes saves the answers, then loads the flags once") << true;
        QTest::newRow("no drops them") << false;
    }
    void leavingEditedQAAsks()
    {
        QFETCH(bool, yes);
        const QString saveQA = u"/api/v2/savecasequalityattributes"_s;
        const QString loadQA = u"/api/v2/getcasequalityattributes"_s;
        openScreen(u"S26-1001-A-1"_s);
        QABloc& qa = get<QABloc>();
        tap(tab(4));
        QTRY_VERIFY(qa.loaded() && qa.loaded()->panelType == u"qa"_s);
        QTRY_VERIFY(find<QWidget>("qaTile"));
        // Tapping the tile answers a QA question, which marks the QA as edited without touching
        // the form.
        tap(find<QWidget>("qaTile"));
        QTRY_VERIFY(qa.isQAEdited());
        const qsizetype loads = backend().requestsTo(loadQA).size();
        tap(tab(5));
        QTRY_VERIFY(popupShows(EmbeddingTabFlow::question(4)));
        tap(find<QPushButton>(yes ? "popupAction_0" : "popupAction_1"));
        QTRY_COMPARE(openTab(), 5);
        QTRY_VERIFY(qa.loaded() && qa.loaded()->panelType == u"flags"_s);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QCOMPARE(backend().requestsTo(saveQA).size(), yes ? 1 : 0);
        // The flags are read from the same path as the QA, so exactly one more request is right
        // with either answer. A second one would mean that the QA was loaded again after its save.
        QCOMPARE(backend().requestsTo(loadQA).size(), loads + 1);
        QVERIFY(!qa.isQAEdited());
    }

    // A QA edit left over on a tab with nothing of its own to save: the question is the save
    // question, "Yes" saves the edit, "No" drops it, and the chosen tab opens either way.
    void leftoverEditsAskOnEveryTab_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("yes");
        // Eight rows, each of the four tabs with both answers. addRow() builds the name from its
        // format, for example "tab 2, yes".
        for (int shown : {1, 2, 3, 7})
            for (bool yes : {true, false})
                QTest::addRow("tab %d, %s", shown, yes ? "yes" : "no") << shown << yes;
    }
    void leftoverEditsAskOnEveryTab()
    {
        QFETCH(int, shown);
        QFETCH(bool, yes);
        const QString saveQA = u"/api/v2/savecasequalityattributes"_s;
        openScreen(u"S26-1001-A-1"_s);
        QABloc& qa = get<QABloc>();
        tap(tab(4));
        QTRY_VERIFY(qa.loaded() && qa.loaded()->panelType == u"qa"_s);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        tap(tab(shown)); // nothing edited yet: no question; the QA holder stays loaded
        QTRY_COMPARE(openTab(), shown);
        QVERIFY(qa.loaded());
        // A copy of the whole state, because the event below leads to a new one and the pointer
        // from loaded() would no longer be good to use.
        const QALoadedState loaded = *qa.loaded();
        QVERIFY(!loaded.fillteredQualityAttribute.isEmpty() &&
                !loaded.fillteredQualityAttribute.first().items.isEmpty());
        const QualityAttributeItem item = loaded.fillteredQualityAttribute.first().items.first();
        // The edit is sent to the bloc as an event, since the open tab shows no QA tiles to tap.
        // It picks the first answer of the first group.
        qa.add(MultiSelection{0, 0, item.attributeId, loaded.caseId, loaded.panelType});
        QTRY_VERIFY(qa.isQAEdited());

        // A tab other than the open one: 3 when 2 is open, otherwise 2. A tap on the open tab
        // would do nothing and bring no question.
        const int target = shown == 2 ? 3 : 2;
        tap(tab(target));
        QTRY_VERIFY(popupShows(EmbeddingTabFlow::question(shown)));
        QCOMPARE(EmbeddingTabFlow::question(shown), EmbeddingService::kLeaveQuestion + u" "_s);
        tap(find<QPushButton>(yes ? "popupAction_0" : "popupAction_1"));
        QTRY_COMPARE(openTab(), target);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QTRY_VERIFY(!qa.isQAEdited());
        // "Yes" sends the QA answers alone. The form was not edited, so the path for the embedding
        // details must stay silent with either answer.
        QCOMPARE(backend().requestsTo(saveQA).size(), yes ? 1 : 0);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    // Without the override permission a cassette whose previous stage is open is refused inside
    // the picker, which stays; nothing opens and nothing is saved.
    void previousStageRefusedInThePicker_data()
    {
        QTest::addColumn<bool>("fromScreen");
        QTest::newRow("from the home") << false;
        QTest::newRow("from the screen") << true;
    }
    void previousStageRefusedInThePicker()
    {
        QFETCH(bool, fromScreen);
        ScriptedDialogs dialogs(&m_app->window());
        dialogs.overrideReasonText = u"Checked"_s;
        // The permission's look-up fails once: the scan at the home reads "not allowed".
        backend().setFault(u"/api/v2/masterdata/getmxextattr"_s, {.status = 500, .remaining = 1});
        if (fromScreen) {
            openScreen(u"S26-1001-A-1"_s);
            comment()->setFocus();
            QTest::keyClicks(comment(), u"Flat"_s); // the mandatory comment
            scanTheCaseOnTheScreen();
        } else {
            openHome();
            scanWithScanner(u"S26-1001"_s);
            QTRY_VERIFY(picker());
            QTRY_COMPARE(tileNames().size(), 5);
        }
        // Makes sure of the starting point: the permission must really read as missing, or the
        // refusal below would not be what is tested.
        QVERIFY(!get<EmbeddingHomeBloc>().loaded()->overridePreviousStateValidation);
        const QString before = currentLabel();
        tap(tileFor(u"A3"_s));
        QTRY_VERIFY(showsText(EmbeddingHomeBloc::kCompletePreviousStage));
        QVERIFY(picker());
        // The refusal comes before any reason is asked for, although ScriptedDialogs had one
        // ready.
        QVERIFY(dialogs.overrides.isEmpty());
        QCOMPARE(currentLabel(), before);
        QCOMPARE(nav().currentRoute(), fromScreen ? Routes::embedding : Routes::embeddingHome);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // The refusal leaves the picker open and cleanup() closes no dialogs here, so the test
        // does it.
        picker()->closeWith();
        QTRY_VERIFY(!picker());
    }

    // The screen closes while the save before a pick is in flight: the picked cassette never opens.
    void pickedWhileTheScreenCloses()
    {
        openScreen(u"S26-1001-A-1"_s);
        comment()->setFocus();
        QTest::keyClicks(comment(), u"Flat"_s);
        scanTheCaseOnTheScreen();
        // Holds the reply to the save back by 600 ms, so the route can be replaced between the
        // request and its answer.
        backend().setFault(kSave, {.delayMs = 600, .remaining = 1});
        QPointer<EmbeddingView> view = find<EmbeddingView>("embeddingView");
        QVERIFY(view);
        tap(tileFor(u"B1"_s));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        nav().replaceAll(Routes::embeddingHome);
        QTRY_VERIFY(!view);
        // The save's loader stays until its reply has landed.
        QVERIFY(Utils::isLoaderVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!Utils::isLoaderVisible(), 5000);
        QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
        QCOMPARE(currentLabel(), u"S26-1001-A-1"_s);
        // One load of details, that of A1. A second would mean that B1 had been opened after the
        // screen was gone.
        QCOMPARE(backend().requestsTo(kDetails).size(), 1);
        QVERIFY(find<QPushButton>("embeddingBlocksChip")->isVisible());
    }

    // A scanner code is taken only on the form's tab: on the QA, flags or attachments tab it
    // neither finishes the cassette nor leaves the tab's unsaved work behind.
    void aScanOnAnotherTabIsIgnored_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("QA") << 4;
        QTest::newRow("flags") << 5;
        QTest::newRow("attachments") << 6;
    }
    void aScanOnAnotherTabIsIgnored()
    {
        QFETCH(int, tab);
        openScreen(u"S26-1001-A-1"_s);
        // A comment saved, so the scan would find the form complete and unedited.
        comment()->setFocus();
        QTest::keyClicks(comment(), u"Flat"_s);
        QTRY_VERIFY(find<QToolButton>("embeddingSaveButton")->isEnabled());
        tap(find<QToolButton>("embeddingSaveButton"));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QTRY_VERIFY(area() && !area()->isEmbeddingAreaEdited && !Utils::isLoaderVisible());
        comment()->clearFocus();
        // The parameter of the row hides the helper of the same name, hence `this->`.
        tap(this->tab(tab));
        QTRY_COMPARE(openTab(), tab);
        QTRY_VERIFY(!Utils::isLoaderVisible());
        // A focused field could take the code as text. With nothing focused the scanner listener
        // is the only one to judge it, and it has to refuse because of the open tab.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        // Sent with key times of its own, so the burst keeps a scanner's pace on a slow machine.
        // If it were too slow to count as a code, the test would pass without having tested
        // anything.
        scannerTypes(u"S26-1001-B-1"_s);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), Routes::embedding);
        QCOMPARE(currentLabel(), u"S26-1001-A-1"_s);
        QCOMPARE(openTab(), tab);
        // Still the one save from before the tab was changed: the scan did not finish A1, although
        // its form was complete.
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
    }

    // A file waiting to be added belongs to the case it was chosen on: another case's
    // attachments tab neither offers nor uploads it.
    void aPendingFileBelongsToItsCase()
    {
        // A second case like the first, S26-1009.
        QJsonArray cases = backend().store().value(u"embedding/cases"_s).toArray();
        QString text = QString::fromUtf8(QJsonDocument(cases.first().toObject()).toJson());
        // Changes the case label and the ids together, so that the copy is a case of its own and
        // the two can be told apart: S26-1001 becomes S26-1009, 41001 becomes 41009.
        text.replace(u"S26-1001"_s, u"S26-1009"_s)
            .replace(u"41001"_s, u"41009"_s)
            .replace(u"8100"_s, u"8900"_s);
        cases.append(QJsonDocument::fromJson(text.toUtf8()).object());
        backend().store().insert(u"embedding/cases"_s, cases);
        FakeFiles files;
        Utils::setPlatformFiles(&files);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"picked.pdf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF") == 4);
        file.close();
        // The chooser will hand back this file at the tap on the attach button, which is the road
        // a user takes to a waiting file.
        files.next = path;
        openScreen(u"S26-1001-A-1"_s);
        tap(tab(6));
        QTRY_COMPARE(openTab(), 6);
        QTRY_VERIFY(find<QToolButton>("attachButton"));
        tap(find<QToolButton>("attachButton"));
        QTRY_COMPARE(find<QLabel>("pendingFileName")->text(), u"picked.pdf"_s);
        // The session goes on with another case, by a road that asks nothing.
        openScreen(u"S26-1009-A-1"_s);
        tap(tab(6));
        QTRY_COMPARE(openTab(), 6);
        QTRY_VERIFY(find<QLabel>("pendingFileName"));
        // The field shows its prompt again and the save button is off, so the first case's file is
        // neither offered nor ready to be uploaded here.
        QCOMPARE(find<QLabel>("pendingFileName")->text(), u"Choose File"_s);
        QVERIFY(!find<QPushButton>("saveButton")->isEnabled());
        QVERIFY(QFile::exists(path)); // a picked file is never deleted
        // The chooser is a local of this test, so the pointer to it has to be taken back before
        // the test returns.
        Utils::setPlatformFiles(nullptr);
    }

    void newcomerPicksMovesBetweenTabsAndReembeds()
    {
        ScriptedDialogs dialogs(&m_app->window());
        dialogs.redoReason = u"Knife mark"_s;
        // The whole case at the home: the picker; B1 opens.
        openHome();
        scanWithScanner(u"S26-1001"_s);
        QTRY_VERIFY(picker());
        QTRY_VERIFY(tileFor(u"B1"_s));
        tap(tileFor(u"B1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_COMPARE(currentLabel(), u"S26-1001-B-1"_s);
        QTRY_VERIFY(comment() && !Utils::isLoaderVisible());
        // An edit, then another tab: saved first.
        comment()->setFocus();
        QTest::keyClicks(comment(), u"Flat"_s);
        tap(tab(3));
        QTRY_VERIFY(popupShows(EmbeddingTabFlow::question(0)));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(openTab(), 3);
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(lastFrom(), u"Save"_s);
        tap(tab(0));
        QTRY_VERIFY(comment() && !Utils::isLoaderVisible());
        // The reload may bring the comment back empty. It is then typed again, because the pick of
        // A2 has to finish B1, and that needs the mandatory comment.
        if (comment()->toPlainText().trimmed().isEmpty()) {
            comment()->setFocus();
            QTest::keyClicks(comment(), u"Flat"_s);
        }
        // The case again on the screen; A2 is embedded: re-embed it with a reason.
        scanTheCaseOnTheScreen();
        tap(tileFor(u"A2"_s));
        QTRY_VERIFY(!picker() && OverlayDialog::topRoute(&m_app->window()));
        QTRY_VERIFY(OverlayDialog::topRoute(&m_app->window())->findChild<QPushButton*>("popupAction_0"));
        tap(OverlayDialog::topRoute(&m_app->window())->findChild<QPushButton*>("popupAction_0"));
        QTRY_COMPARE(currentLabel(), u"S26-1001-A-2"_s);
        // The "Save" on leaving the tab and the "Finish" of B1 that the pick brought about. The
        // finish of A2 below makes the third.
        QCOMPARE(backend().requestsTo(kSave).size(), 2); // B1 finished on the way
        QCOMPARE(lastFrom(), u"Finish"_s);
        QTRY_VERIFY(find<QWidget>("reembeddingSection") && find<QWidget>("reembeddingSection")->isVisible());
        QTRY_VERIFY(!Utils::isLoaderVisible());
        QTRY_COMPARE(entryText(0), u"Knife mark"_s);
        QTRY_COMPARE(finishButton()->text(), u"Finish"_s);
        tap(finishButton());
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 3);
        QCOMPARE(lastFrom(), u"ReEmbedding"_s);
        QCOMPARE(backend().lastRequestTo(kSave)->json().value("auditReason").toString(), u"Knife mark"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
    }
};

// Brings its own main() with a QApplication, so this file is a program of its own, apart from the
// test of the home.
QTEST_MAIN(TestEmbeddingScreenUi)
#include "tst_embedding_screen_ui.moc"
