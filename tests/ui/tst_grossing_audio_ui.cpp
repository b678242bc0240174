// The grossing audio notes through the real widgets against the fake back end, with a fake
// microphone and player: the recorder overlay, its player, the audio files dialog and the
// grossing screen's audio shortcuts.
#include "AppHarness.h"
#include "AudioFakes.h"
#include "MemoryStorage.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/FileUtils.h"
#include "utils/Routes.h"
#include "utils/TempFolder.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/grossing/audio/AudioPopup.h"
#include "view/grossing_module/grossing/audio/AudioRecorder.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/shell/Navigator.h"
#include "view/widgets/audio/QtAudioDevices.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// The request paths the tests use on the fake back end: uploads and saves are counted by path, and
// kUpload and kLoad also get faults set on them.
const QString kUpload = u"/api/v2/savecaseattachments"_s;
const QString kSave = u"/api/v2/savegrossingdetails"_s;
const QString kLoad = u"/api/v2/loadgrossingdetails"_s;

// A form whose mandatory fields the jar fills by itself (fixative, description).
const QString kSimpleLayout = uR"({"desktop": [{"column": [
    {"heading": "Fixative", "key": "fixative", "formFieldType": "radioPopUp", "mandatory": true,
     "radioPopUpOptions": [{"key": "Formalin", "value": "Formalin"}]},
    {"heading": "Gross Description", "key": "grossdescription", "formFieldType": "textFieldPopUp",
     "mandatory": true}]}]})"_s;

// Answers both connectivity questions at once, without touching the network, so the result of a
// test does not depend on the machine it runs on.
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Stands in for the system's file dialogs. A test puts the path to be picked in `next` before it
// taps the chooser; an empty `next` is a cancelled pick.
class FakeFiles final : public PlatformFiles {
public:
    std::optional<QString> next;
    QStringList askedExtensions;
    // The pick does not use up `next`, so a second tap on the chooser picks the same file again.
    // The Esc part of audioFilesDialog() relies on that.
    QCoro::Task<std::optional<QString>> pickFile(FilePickType, QStringList extensions) override
    {
        // Kept so that a test can check which file types the dialog offers.
        askedExtensions = extensions;
        co_return next;
    }
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override { co_return std::nullopt; }
    bool openFile(const QString&) override { return true; }
    bool showInFolder(const QString&) override { return true; }
};

UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    user.organizationName = u"Demo Lab"_s;
    // Two locations in one organization. 2101 is also the lab account whose case type
    // configuration useLayout() rewrites.
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

} // namespace

// Each test starts with a fresh application from init(), while the fakes are members that live for
// the whole run and are reset by hand. Most tests go through openJar() and openRecorder(), then
// check three places: the widgets, the static recorder state (AudioRecorder,
// AudioRecorderServices) and the requests the fake back end received. Widgets are looked up again
// by object name at each use, because dialogs, the overlay and parts of the screen come and go.
class TestGrossingAudioUi : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    FakeRecorder m_recorder;
    FakePermission m_permission;
    FakePlayer m_player;
    FakeFiles m_files;
    QTemporaryDir m_temp;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    // Matches the whole text of a visible label anywhere under the main window, so the same check
    // serves for dialogs, messages and the overlay. Part of a text does not match.
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // Asks for the current overlay at each call: it is null before the recorder or player opens
    // and again after it closes, which is what the waits on !overlay() use.
    QWidget* overlay() { return AudioRecorderOverlay::current(); }
    // Gives null while there is no overlay, so a QTRY condition can poll for a control before the
    // overlay exists.
    template <class T> T* inOverlay(const QString& name)
    {
        return overlay() ? overlay()->findChild<T*>(name) : nullptr;
    }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    GrossingBloc& bloc() { return m_app->composition().get<GrossingBloc>(); }
    // Waits for the question to open, then taps one of its buttons by index. In the delete, redo
    // and close questions 0 is "Yes" and 1 is "No"; in the access dialog 0 opens the settings.
    void answer(int button)
    {
        QTRY_VERIFY(top() && top()->findChild<QPushButton*>(u"popupAction_%1"_s.arg(button)));
        tap(top()->findChild<QPushButton*>(u"popupAction_%1"_s.arg(button)));
    }
    // Control is the default modifier because the audio shortcuts need it; a test passes
    // Qt::NoModifier to show that the bare key does nothing.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // Keys go to the widget with the focus, as from a real keyboard, so a shortcut is also
        // tried from inside an open dialog. The window gets them when nothing is focused.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClick(target, Qt::Key(code), modifiers);
    }

    // Goes from the home screen to jar A of case S26-2001 by typing its code like a scanner, and
    // returns when the grossing screen is there and has finished loading.
    void openJar()
    {
        nav().replaceAll(Routes::home);
        // The window has to be shown and activated before typing, or there may be no focus widget
        // to receive the code.
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QLabel>("grossingHomeUserName") &&
                    find<QLabel>("grossingHomeUserName")->isVisible());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(target, u"S26-2001:A"_s);
        // Return ends the code; after it the route changes from home to grossing.
        QTest::keyClick(target, Qt::Key_Return);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<QToolButton>("grossingRecordButton"));
        // The record button can exist while the jar is still loading, so the loader is waited for
        // last, before the caller taps anything.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    // Replaces the form layout for surgical cases in the grossing state at lab account 2101. Call
    // it before openJar(), so that the jar loads with the new layout.
    void useLayout(const QString& text)
    {
        // This array is a copy of the stored value, and the object taken out of it below is a copy
        // too. Both have to be written back, the object into the array and the array into the
        // store, or the change is lost.
        QJsonArray configs = backend().store().value(fake::masterdata::kCaseTypeConfigs).toArray();
        for (qsizetype i = 0; i < configs.size(); ++i) {
            QJsonObject c = configs[i].toObject();
            if (c["caseType"] == u"Surgical"_s && c["status"] == u"Grossing"_s && c["labAccountId"] == 2101) {
                c["jsonConfig"] = text;
                configs[i] = c;
            }
        }
        backend().store().insert(fake::masterdata::kCaseTypeConfigs, configs);
    }
    // A scanner's keystrokes while nothing on the screen holds the focus.
    void wedgeScan(const QString& code)
    {
        // With the focus cleared, the code cannot end up in a text field or on a button; the
        // window itself receives the keys.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClicks(&m_app->window(), code);
        QTest::keyClick(&m_app->window(), Qt::Key_Return);
    }
    // Null while the Finish area or its button is missing, so callers can poll it. It is looked up
    // afresh each time instead of being kept over a change of the screen.
    QPushButton* finishButton()
    {
        auto* box = find<QWidget>("grossingFinish");
        return box ? box->findChild<QPushButton*>("finishButton") : nullptr;
    }
    // Jar A with its one open cassette verified by a scan: Finish shows.
    void verifyTheJar()
    {
        // A cassette code joins its parts with hyphens (S26-2001-A-1), where a jar code has a
        // colon (S26-2001:A). The scan opens the comment dialog, which has to be closed before
        // Finish can be tapped.
        wedgeScan(u"S26-2001-A-1"_s);
        QTRY_VERIFY(top() && top()->objectName() == u"caseCommentDialogue"_s);
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QTRY_VERIFY(finishButton() && finishButton()->isVisible());
    }

    // Taps the record button and waits for the outcome the fakes are set to: with permission and a
    // microphone, the active flag; with permission alone, the message about the missing
    // microphone; without permission, just for the loader to go, leaving the dialog to the caller.
    void openRecorder()
    {
        tap(find<QToolButton>("grossingRecordButton"));
        QTRY_VERIFY(overlay() && overlay()->isVisible());
        // The start runs after the overlay's first frame, under the loading overlay.
        if (m_recorder.permission && m_recorder.input)
            QTRY_VERIFY(AudioRecorder::shared().isAudioOverlayActive);
        else if (m_recorder.permission)
            QTRY_VERIFY(!AudioRecorderServices::message().isEmpty());
        // Needed in all three cases: the start runs under the loader, and the next tap should come
        // after it.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }
    // Stop: the player comes with the finished recording.
    void stopRecording()
    {
        // The Save button belongs to the player panel, so its being visible shows that the
        // recording was finished and handed over to the player.
        tap(inOverlay<QToolButton>("audioStopButton"));
        QTRY_VERIFY(inOverlay<QToolButton>("audioSave") && inOverlay<QToolButton>("audioSave")->isVisible());
    }

private slots:
    // Runs before each test and each data row. The services and fakes are static or shared, so
    // whatever a test changes has to be put back here or in cleanup().
    void init()
    {
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::grossing,
                                                                 .workstation = u"WS-GROSS-01"_s,
                                                                 .user = demoUser(),
                                                                 .storage = &m_storage,
                                                                 .loginType = u"qr"_s});
        Utils::setConnectivityService(&m_online);
        // The recorder's shared state is static and outlives the application object, so it is
        // cleared before the fakes are installed.
        AudioRecorder::resetShared();
        AudioRecorderServices::reset();
        // Back to a recorder with permission, a microphone and an empty call list. A test that
        // needs a refusal changes the flags before it opens the recorder.
        m_recorder = {};
        m_permission.answer = MicrophonePermission::granted;
        // The player is reset field by field. `stops` and `seeks` are compared with exact values,
        // so a count left from an earlier test would break those checks.
        m_player.playing = false;
        m_player.played.clear();
        m_player.seeks.clear();
        m_player.stops = 0;
        AudioRecorderServices::setDevice(&m_recorder);
        AudioRecorderServices::setPermissionService(&m_permission);
        AudioPlayback::setDevice(&m_player);
        m_files.next.reset();
        Utils::setPlatformFiles(&m_files);
        // One folder serves the whole run, so files written by earlier tests may still be in it.
        // Tests therefore check a given path, or compare listings from before and after, and do
        // not expect an empty folder.
        Utils::setTempFolder(m_temp.path());
    }

    void cleanup()
    {
        // The wait comes before the teardown so that no loader or request is still running when
        // the application is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        // Destroyed by hand while the fakes are still installed. As the first member, m_app would
        // otherwise be destroyed after the fakes it was given.
        m_app.reset();
        AudioRecorderServices::reset();
        AudioRecorderServices::setDevice(nullptr);
        AudioRecorderServices::setPermissionService(nullptr);
        AudioPlayback::setDevice(nullptr);
        AudioRecorder::resetShared();
        Utils::setPlatformFiles(nullptr);
        Utils::setTempFolder(QString());
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // Walks one recording through its whole life, then a second one made by Redo, and follows the
    // file on disk at each step: "No" must keep it, "Yes" must remove it.
    void recordPauseStopListenRedoAndClose()
    {
        openJar();
        openRecorder();
        QVERIFY(m_recorder.calls.contains(u"start"_s));
        // The starting place is x = 1280 - 440 = 840 and y = 64. theOverlayDragsWithinTheWindow()
        // expects the same point after a drag that goes too far.
        QCOMPARE(overlay()->pos(), QPoint(1280 - 440, 64));
        QTRY_VERIFY(!find<QToolButton>("grossingHomeButton")->isEnabled()); // recording: home is off
        QCOMPARE(inOverlay<QLabel>("audioElapsed")->text(), u"00 : 00"_s);
        // The clock is driven by hand instead of waiting: 65 ticks are 1 minute and 5 seconds,
        // shown as "01 : 05".
        for (int i = 0; i < 65; ++i)
            AudioRecorderServices::tick();
        QCOMPARE(inOverlay<QLabel>("audioElapsed")->text(), u"01 : 05"_s);
        tap(inOverlay<QToolButton>("audioRecordToggle"));
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::pause);
        // A tick during a pause must not count, so the label stays at 01 : 05.
        AudioRecorderServices::tick();
        QCOMPARE(inOverlay<QLabel>("audioElapsed")->text(), u"01 : 05"_s);
        m_app->saveScreenshot("audio_recorder");

        // Stop while paused: resumed, stopped, and the player loads the file without playing on.
        const QString first = m_recorder.path;
        stopRecording();
        // mid(1) skips the first call, "start". "pause" comes from the toggle above; the stop then
        // adds "resume" before "stop", since the recorder was paused.
        QCOMPARE(m_recorder.calls.mid(1), (QStringList{u"pause"_s, u"resume"_s, u"stop"_s}));
        QCOMPARE(m_player.played, QStringList{first});
        QVERIFY(!m_player.playing);
        // The title is for saved notes, which have a name; a recording not yet uploaded shows
        // none.
        QVERIFY(!inOverlay<QLabel>("audioPlayerTitle")->isVisible());
        m_app->saveScreenshot("audio_player");

        // Delete, "No": the recording stays.
        tap(inOverlay<QToolButton>("audioDelete"));
        QTRY_VERIFY(showsText(AudioNotes::kLoseRecording));
        QVERIFY(!inOverlay<QToolButton>("audioRedo")->isEnabled()); // pending: the controls rest
        answer(1);
        QTRY_VERIFY(!top());
        QVERIFY(overlay() && QFile::exists(first));
        // Polled, because the controls come back once the answer has been handled, which can be
        // after the dialog has gone.
        QTRY_VERIFY(inOverlay<QToolButton>("audioRedo")->isEnabled());

        // Redo, "Yes": a new recording, the old file gone.
        tap(inOverlay<QToolButton>("audioRedo"));
        QTRY_VERIFY(showsText(AudioNotes::kRedoQuestion));
        answer(0);
        // The stop button in view again means that the overlay has gone back from the player to
        // the recorder panel.
        QTRY_VERIFY(inOverlay<QToolButton>("audioStopButton") &&
                    inOverlay<QToolButton>("audioStopButton")->isVisible());
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::record);
        // The old file may be removed a little after the new recording starts, so this check
        // polls.
        QTRY_VERIFY(!QFile::exists(first));

        // Close, "No": recording resumes; close, "Yes": the file and the overlay go.
        tap(inOverlay<QToolButton>("audioCloseButton"));
        QTRY_VERIFY(showsText(AudioNotes::kLoseRecording));
        // Asking pauses the recording, so nothing is dictated while the question is open; "No"
        // sets it going again below.
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::pause);
        tap(inOverlay<QToolButton>("audioCloseButton")); // pending: no second prompt
        answer(1);
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        // Read after the redo, so this is the path of the new recording and not of `first`.
        const QString second = m_recorder.path;
        tap(inOverlay<QToolButton>("audioCloseButton"));
        answer(0);
        QTRY_VERIFY(!overlay());
        QVERIFY(!QFile::exists(second));
        // Home was off while recording and has to come back once the recording is gone, or the
        // user could not leave the screen.
        QTRY_VERIFY(find<QToolButton>("grossingHomeButton")->isEnabled());
    }

    // The two rows fail at different points: the first has no permission, the second has
    // permission but no input device.
    void refusedOrMissingMicrophone_data()
    {
        QTest::addColumn<bool>("permanentlyDenied");
        QTest::newRow("permanently denied") << true;
        QTest::newRow("no microphone") << false;
    }

    void refusedOrMissingMicrophone()
    {
        QFETCH(bool, permanentlyDenied);
        if (permanentlyDenied) {
            m_recorder.permission = false;
            // The permission service is what tells a final refusal apart; this answer leads to the
            // dialog that offers the system settings.
            m_permission.answer = MicrophonePermission::permanentlyDenied;
        } else {
            m_recorder.input = false;
        }
        openJar();
        openRecorder();
        if (permanentlyDenied) {
            QTRY_VERIFY(showsText(u"Access Denied"_s));
            QPushButton* settings = top()->findChild<QPushButton*>(u"popupAction_0"_s);
            // The spaces around the words are part of the button's text and are compared too.
            QCOMPARE(settings->text(), u"  Open Settings  "_s);
            tap(settings);
            // init() does not reset this count; 1 holds because this row is the one place where
            // the button is tapped, once.
            QCOMPARE(m_permission.settingsOpened, 1);
            QVERIFY(top()); // the dialog stays; the loading overlay has closed
            QTRY_VERIFY(!m_app->screen().isLoaderVisible());
            QTest::keyClick(top(), Qt::Key_Escape);
        } else {
            QTRY_VERIFY(inOverlay<QLabel>("audioMessage")->isVisible());
            QCOMPARE(inOverlay<QLabel>("audioMessage")->text(), u"No microphone available."_s);
        }
        // Both rows end alike: no "start" reached the device, the state is stop, and the overlay
        // is still open.
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QVERIFY(!m_recorder.calls.contains(u"start"_s));
        QVERIFY(overlay());
    }

    // Without a microphone nothing records: the screen stays free, scans of another jar go
    // through, and closing the recorder asks nothing.
    void noMicrophoneHoldsNothingBack()
    {
        // Scanning another jar saves the current one first. This layout's mandatory fields fill
        // themselves, so the save is not held back by the form.
        useLayout(kSimpleLayout);
        m_recorder.input = false;
        openJar();
        openRecorder();
        QTRY_COMPARE(inOverlay<QLabel>("audioMessage")->text(), u"No microphone available."_s);
        // The overlay is open here and the flag still false: the flag stands for a recording held
        // by the overlay, not for the overlay being visible.
        QVERIFY(!AudioRecorder::shared().isAudioOverlayActive);
        QTRY_VERIFY(find<QToolButton>("grossingHomeButton")->isEnabled());
        tap(inOverlay<QToolButton>("audioCloseButton"));
        QTRY_VERIFY(!overlay());
        QVERIFY(!showsText(u"You'll lose your recording. Do you wish to continue?"_s));
        QVERIFY(!top());

        // Opened a second time so that the scan happens with the recorder in view, which is the
        // case that must not block it.
        openRecorder();
        wedgeScan(u"S26-2001:C"_s);
        // A save and a load in a row: under the sanitizers they take about five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(bloc().loaded() && bloc().loaded()->jarDetails.sequenceLabel == u"C"_s,
                                 15000);
        QVERIFY(!showsText(u"Recording is in progress. Please save or stop to continue."_s));
        QVERIFY(!m_recorder.calls.contains(u"start"_s));
    }

    // Drags by sending mouse events straight to the overlay, which gives exact coordinates without
    // moving a real pointer.
    void theOverlayDragsWithinTheWindow()
    {
        openJar();
        openRecorder();
        QWidget* o = overlay();
        auto drag = [&](QPoint to) {
            const QPoint from = o->pos();
            // The global point is arbitrary; what counts is how far the move goes from it. The
            // local point stays at (5, 5) in both events.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(100, 100),
                              Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(o, &press);
            // For the first drag, from (840, 64) to (-180, 100), the difference is (-1020, 36), so
            // the move reports the global point (-920, 136).
            const QPointF global = QPointF(100, 100) + QPointF(to - from);
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), global, Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(o, &move);
        };
        // The left limit: x = -180 is still accepted, while -181 below sends the overlay back to
        // its starting place. No release is sent, so the jump back already happens on the move.
        drag({-180, 100});
        QCOMPARE(o->pos(), QPoint(-180, 100));
        drag({-181, 100});
        QCOMPARE(o->pos(), QPoint(1280 - 440, 64));
    }

    // Takes the recorder from opening to upload with the keyboard alone. The same key can mean
    // different things by state: Ctrl+S first stops the recording, then uploads it once the player
    // is shown.
    void shortcutsDriveTheOverlay()
    {
        openJar();
        key(Qt::Key_P); // nothing open: nothing happens
        // A key that should do nothing leaves no change to wait for, so the test waits for idle
        // first; a late effect would then be seen by the check.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!overlay());
        key(Qt::Key_R);
        QTRY_VERIFY(overlay());
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        key(Qt::Key_R); // already open
        // The pause after the second Ctrl+R shows that the first recording is still the one in the
        // overlay.
        key(Qt::Key_P);
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::pause);
        key(Qt::Key_P);
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        key(Qt::Key_D);                 // not stopped yet: nothing
        key(Qt::Key_P, Qt::NoModifier); // without Control: nothing
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!top());
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::record);
        key(Qt::Key_S);
        QTRY_VERIFY(AudioRecorder::shared().isPlayerShown);
        // Sets the position without playing anything. One step back from 4000 has to seek to
        // exactly 0.
        AudioNotes::setPosition(4000);
        key(Qt::Key_B);
        QTRY_COMPARE(m_player.seeks, QList<qint64>{0});
        // Held Ctrl+F: each repeat seeks.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyPress(target, Qt::Key_F, Qt::ControlModifier);
        // A second press without a release between is how a held key is imitated.
        QTest::keyEvent(QTest::Press, target, Qt::Key_F, Qt::ControlModifier); // a repeat
        QTest::keyRelease(target, Qt::Key_F, Qt::ControlModifier);
        // One seek from Ctrl+B and two from the two presses of Ctrl+F make 3; the release adds
        // none.
        QTRY_COMPARE(m_player.seeks.size(), 3);
        key(Qt::Key_S); // upload
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(backend().requestsTo(kUpload).size(), 1);
        // Jar A starts with two saved notes, so the upload makes three.
        QTRY_COMPARE(bloc().loaded()->audioFiles.size(), 3);
        // Every key counted as activity, none consumed: the screen is still usable.
        QCOMPARE(nav().currentRoute(), Routes::grossing);
    }

    // Keeps one dialog open through play, delete and upload, so the `popup` pointer is used until
    // Esc closes it at the end.
    void audioFilesDialog()
    {
        openJar();
        tap(find<QPushButton>("grossingAudioFilesTitle"));
        QTRY_VERIFY(top() && top()->objectName() == u"audioPopup"_s);
        // The object name was checked just before, which is what the cast relies on.
        AudioPopup* popup = static_cast<AudioPopup*>(top());
        QVERIFY(showsText(u"Audio Files"_s));
        QCOMPARE(popup->findChild<QLabel*>("audioItemName0")->text(), u"S26-2001_A_note1.wav"_s);
        QVERIFY(popup->findChild<QToolButton*>("audioPlay1"));
        QTRY_COMPARE(QApplication::focusWidget(), popup->findChild<QWidget*>("audioPopupChooseFile"));
        m_app->saveScreenshot("audio_files");

        // Tab order: items in order, then the chooser, then close.
        popup->findChild<QWidget*>("audioPlay0")->setFocus();
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{u"audioDelete0"_s, u"audioPlay1"_s, u"audioDelete1"_s,
                                     u"audioPopupChooseFile"_s, u"audioPopupClose"_s}));

        // Play: the note opens in the player over the dialog, and shows the equalizer mark.
        tap(popup->findChild<QToolButton*>("audioPlay0"));
        QTRY_VERIFY(overlay() && inOverlay<QLabel>("audioPlayerTitle") &&
                    inOverlay<QLabel>("audioPlayerTitle")->isVisible());
        QCOMPARE(inOverlay<QLabel>("audioPlayerTitle")->text(), u"S26-2001_A_note1.wav"_s);
        QTRY_VERIFY(popup->findChild<QLabel*>("audioPlaying0"));
        // The playing mark takes the place of the delete button, so a note cannot be deleted while
        // it plays.
        QVERIFY(!popup->findChild<QToolButton*>("audioDelete0"));
        QCOMPARE(m_player.played.size(), 1);
        const QString copy = m_player.played.first();
        // A saved note is played from a local copy in the temp folder. The test keeps the path to
        // see that the copy is removed later.
        QVERIFY(copy.startsWith(m_temp.path()));
        // A second note: the first stops and its copy goes.
        QVERIFY(m_player.playing);
        tap(popup->findChild<QToolButton*>("audioPlay1"));
        // Checked without waiting: the first note stops with the tap itself, before the second one
        // has been fetched.
        QCOMPARE(m_player.stops, 1);
        QTRY_COMPARE(m_player.played.size(), 2);
        QVERIFY(!QFile::exists(copy));
        QTRY_VERIFY(popup->findChild<QLabel*>("audioPlaying1"));
        // Close the player: the mark goes and delete returns.
        tap(inOverlay<QToolButton>("audioPlayerClose"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(popup->findChild<QToolButton*>("audioDelete1"));

        // Delete asks first.
        tap(popup->findChild<QToolButton*>("audioDelete0"));
        QTRY_VERIFY(showsText(AudioPopup::kDeleteQuestion));
        answer(0);
        // Two notes less the deleted one leave 1; the upload below brings the list back to 2.
        QTRY_COMPARE(bloc().loaded()->audioFiles.size(), 1);

        // Choose a file: its name shows; upload; the list grows and the dialog stays.
        QFile file(m_temp.path() + u"/dictation.mp3"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID3data");
        file.close();
        m_files.next = file.fileName();
        // The question has to be gone and the audio dialog on top again before its chooser is
        // tapped.
        QTRY_VERIFY(top() == popup);
        tap(popup->findChild<QPushButton*>("audioPopupChooseFile"));
        // The button shows the full path the picker returned, while the uploaded note is named by
        // the file name alone, as checked below.
        QTRY_COMPARE(popup->findChild<QPushButton*>("audioPopupChooseFile")->text(), file.fileName());
        QCOMPARE(m_files.askedExtensions, (QStringList{u"m4a"_s, u"wav"_s, u"mp3"_s, u"mp4"_s}));
        tap(popup->findChild<QPushButton*>("audioPopupSave"));
        QTRY_COMPARE(bloc().loaded()->audioFiles.size(), 2);
        QCOMPARE(bloc().loaded()->audioFiles.last().attachmentName, u"dictation.mp3"_s);
        QVERIFY(top() == popup);

        // Esc after choosing: "Changes Discarded", closed, nothing sent, the flag clear.
        const qsizetype uploads = backend().requestsTo(kUpload).size();
        // `next` still holds dictation.mp3, so the same file is chosen again and there is a change
        // to discard.
        tap(popup->findChild<QPushButton*>("audioPopupChooseFile"));
        QTRY_VERIFY(popup->findChild<QPushButton*>("audioPopupSave")->isVisible());
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QTRY_VERIFY(showsText(u"Changes Discarded"_s));
        QCOMPARE(backend().requestsTo(kUpload).size(), uploads);
        QVERIFY(!Utils::navigatorKey().isPopupOpen());
    }

    // A saved note's player that goes with the screen or the jar stops playing, and its copy goes:
    // nothing plays on over the home screen and the sign-in.
    void aPlayingNoteStopsWhenItsPlayerGoes_data()
    {
        QTest::addColumn<QString>("exit");
        QTest::newRow("home") << u"home"_s;
        QTest::newRow("another jar's scan") << u"scan"_s;
    }

    void aPlayingNoteStopsWhenItsPlayerGoes()
    {
        QFETCH(QString, exit);
        useLayout(kSimpleLayout);
        openJar();
        tap(find<QPushButton>("grossingAudioFilesTitle"));
        QTRY_VERIFY(top() && top()->objectName() == u"audioPopup"_s);
        tap(top()->findChild<QToolButton*>("audioPlay0"));
        QTRY_COMPARE(m_player.played.size(), 1);
        QVERIFY(m_player.playing);
        const QString copy = m_player.played.first();
        // Closes the dialog the note was started from. The player must survive that, as the next
        // checks show, so that it is still open when the jar is left.
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QVERIFY(overlay());
        if (exit == u"home") {
            tap(find<QToolButton>("grossingHomeButton"));
            QTRY_COMPARE(nav().currentRoute(), Routes::home);
        } else {
            wedgeScan(u"S26-2001:C"_s);
            QTRY_VERIFY_WITH_TIMEOUT(bloc().loaded() && bloc().loaded()->jarDetails.sequenceLabel == u"C"_s,
                                     10000);
        }
        // Once the overlay is gone, the stop and the removal of the copy must already have
        // happened; the two checks after this do not wait.
        QTRY_VERIFY(!overlay());
        QVERIFY(!m_player.playing);
        QVERIFY(!QFile::exists(copy));
    }

    // The dialog is opened twice with a recording running: first from its title, with the list,
    // then from the add button, with just the chooser.
    void addModeClosesAfterUploadAndPlayIsOffWhileRecording()
    {
        openJar();
        openRecorder();
        tap(find<QPushButton>("grossingAudioFilesTitle"));
        QTRY_VERIFY(top() && top()->objectName() == u"audioPopup"_s);
        // Playing a note would need the overlay that holds the recording, so the play buttons are
        // off.
        QVERIFY(!top()->findChild<QToolButton*>("audioPlay0")->isEnabled());
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QVERIFY(overlay());                 // the recorder is left alone
        m_files.next = u"/nowhere/x.wav"_s; // a cancelled pick after this one clears the choice
        QFile file(m_temp.path() + u"/note.wav"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFFdata");
        file.close();
        m_files.next = file.fileName();
        tap(find<QPushButton>("grossingAudioFilesAdd"));
        QTRY_VERIFY(top() && top()->objectName() == u"audioPopup"_s);
        QVERIFY(showsText(u"Add Audio File"_s));
        // Add mode has no list of notes, and its dialog closes by itself after the upload, unlike
        // the list mode in audioFilesDialog(), which stays open.
        QVERIFY(!top()->findChild<QWidget*>("audioPopupList"));
        tap(top()->findChild<QPushButton*>("audioPopupChooseFile"));
        QTRY_VERIFY(top()->findChild<QPushButton*>("audioPopupSave")->isVisible());
        tap(top()->findChild<QPushButton*>("audioPopupSave"));
        QTRY_VERIFY(!top());
        QCOMPARE(bloc().loaded()->audioFiles.size(), 3);
        QVERIFY(overlay()); // keepOverlay
    }

    // Ctrl+R over the audio files dialog starts the recorder: from then on the dialog's notes
    // cannot be played, and the recording stays in the recorder, its panel unchanged.
    void aNoteCannotBePlayedOverTheRecorderOpenedFromTheDialog()
    {
        openJar();
        tap(find<QPushButton>("grossingAudioFilesTitle"));
        QTRY_VERIFY(top() && top()->objectName() == u"audioPopup"_s);
        QWidget* popup = top();
        QVERIFY(popup->findChild<QToolButton*>("audioPlay0")->isEnabled());
        key(Qt::Key_R);
        QTRY_VERIFY(overlay() && overlay()->isVisible());
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        // Taken with the recording already in the folder. The same listing at the end shows that
        // no copy of a note was fetched.
        const QStringList files = QDir(m_temp.path()).entryList(QDir::Files);
        QVERIFY(files.contains(QFileInfo(m_recorder.path).fileName()));
        QTRY_VERIFY(!popup->findChild<QToolButton*>("audioPlay0")->isEnabled());
        // The button is disabled, so the tap must have no effect; the wait for idle gives a wrong
        // download time to show up.
        tap(popup->findChild<QToolButton*>("audioPlay0"));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(m_player.played.isEmpty());
        // A reference to the live shared state, so the checks below read its values of that
        // moment.
        const AudioRecorder::SharedState& audio = AudioRecorder::shared();
        QCOMPARE(audio.playingFromWhichPage, PlayingFromWhichPage::audioRecorder);
        QVERIFY(!audio.isPlayerShown && !audio.isSavedAudioOpen);
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::record);
        QVERIFY(!popup->findChild<QLabel*>("audioPlaying0"));
        // Nothing was downloaded next to the recording.
        QCOMPARE(QDir(m_temp.path()).entryList(QDir::Files), files);
        // The recorder closed, the notes play again.
        tap(inOverlay<QToolButton>("audioCloseButton"));
        // Closing a running recorder asks first. The question opens over the audio dialog, so
        // answer() finds it as the top route.
        answer(0);
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(popup->findChild<QToolButton*>("audioPlay0")->isEnabled());
    }

    // Uses the Qt Multimedia devices instead of the fakes. The recorder half needs a machine
    // without a microphone, so the test is skipped where one is found.
    void theQtMultimediaDevicesWithoutAMicrophone()
    {
        if (!QMediaDevices::audioInputs().isEmpty())
            QSKIP("this machine has a microphone");
        QtAudioRecorder recorder;
        AudioRecorderServices::setDevice(&recorder);
        AudioRecorderServices::setKey([] {});
        AudioRecorderServices::startRecording();
        QCOMPARE(AudioRecorderServices::message(), u"No microphone available."_s);
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QCOMPARE(recorder.stop(), std::nullopt); // never created, nothing to stop

        // A short WAV plays to its end.
        QFile wav(m_temp.path() + u"/short.wav"_s);
        QVERIFY(wav.open(QIODevice::WriteOnly));
        const quint32 dataBytes = 1600; // 0.1 s of 8 kHz mono 16-bit silence
        QByteArray bytes("RIFF");
        // WAV numbers are little-endian, lowest byte first: 1600 is 0x640 and is written as 40 06
        // 00 00.
        auto u32 = [&](quint32 v) {
            for (int i = 0; i < 4; ++i)
                bytes.append(char((v >> (8 * i)) & 0xFF));
        };
        auto u16 = [&](quint16 v) {
            bytes.append(char(v & 0xFF));
            bytes.append(char(v >> 8));
        };
        // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format
        // chunk, 8 for the data chunk's header, then the samples. 36 + 1600 gives 1636.
        u32(36 + dataBytes);
        bytes.append("WAVEfmt ");
        // The format chunk is 16 bytes long: PCM, one channel, 8000 samples a second, 16000 bytes
        // a second (8000 times 2), 2 bytes a frame and 16 bits a sample.
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        bytes.append("data");
        u32(dataBytes);
        bytes.append(QByteArray(int(dataBytes), '\0'));
        wav.write(bytes);
        wav.close();
        QtAudioPlayer player;
        // Both spies are set up before play(), so a signal sent during the call is not missed.
        QSignalSpy finished(&player, &AudioPlaybackDevice::finished);
        QSignalSpy duration(&player, &AudioPlaybackDevice::durationChanged);
        // A missing file is reported by the return value, and the same player can still play the
        // next file.
        QVERIFY(!player.play(m_temp.path() + u"/missing.wav"_s));
        QVERIFY(player.play(wav.fileName()));
        // The duration and the end arrive by signals from the media back end, which may be slow to
        // start, hence the long timeouts.
        QTRY_VERIFY_WITH_TIMEOUT(!duration.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
        player.stop();
    }

    // Finish waits for the dictation: refused while it records and while it waits to be saved,
    // and done once it is saved.
    void finishWaitsForTheRecording()
    {
        useLayout(kSimpleLayout);
        openJar();
        // Finish is not shown until the open cassette is verified, so this comes first.
        verifyTheJar();
        openRecorder();
        tap(finishButton());
        // The two refusals have different texts: this one while the recording runs, the next once
        // it is stopped but not saved.
        QTRY_VERIFY(showsText(u"Stop the recording first."_s));
        stopRecording();
        tap(finishButton());
        QTRY_VERIFY(showsText(u"Recording is in progress. Please save or stop to continue."_s));
        QVERIFY(m_app->waitUntilIdle());
        // Checked after the wait for idle, so a save sent late by a refused Finish would be found.
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        QCOMPARE(nav().currentRoute(), Routes::grossing);
        QVERIFY(overlay());
        tap(inOverlay<QToolButton>("audioSave"));
        QTRY_VERIFY(!overlay());
        QCOMPARE(backend().requestsTo(kUpload).size(), 1);
        QTRY_VERIFY(finishButton() && finishButton()->isEnabled());
        tap(finishButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        // One save in all: the two refused taps sent nothing, and the last one sent a single
        // request.
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
    }

    // Marking the site not submitted, or closing the load-error page, would delete the dictation
    // with the screen: both are refused like Finish, and nothing is asked or left.
    void leavingTheJarOtherwiseWaitsForTheRecording_data()
    {
        QTest::addColumn<QString>("exit");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("site box, recording") << u"site"_s << false;
        QTest::newRow("site box, stopped") << u"site"_s << true;
        QTest::newRow("error page, stopped") << u"error"_s << true;
    }

    void leavingTheJarOtherwiseWaitsForTheRecording()
    {
        QFETCH(QString, exit);
        QFETCH(bool, stopped);
        // The form has nothing but the box, so it is the one control of the layout the test can
        // tap.
        useLayout(uR"({"desktop": [{"column": [
            {"heading": "Site Not Submitted", "key": "siteNotSubmitted", "formFieldType": "checkBox"}]}]})"_s);
        openJar();
        openRecorder();
        const QString recording = m_recorder.path;
        if (stopped) {
            stopRecording();
        }
        if (exit == u"site") {
            auto* field = find<QWidget>("checkBox_siteNotSubmitted");
            QVERIFY(field);
            tap(field->findChild<QToolButton*>("checkBoxBox"));
        } else {
            // Leaving the grossing area and coming back makes the jar load again. The fault is set
            // in between, so the first load in openJar() succeeds and this one fails, which opens
            // the error page.
            tap(find<QToolButton>("verificationNav_1"));
            QTRY_VERIFY(!find<QWidget>("grossingAreaWidget"));
            backend().setFault(kLoad, {.status = 500});
            tap(find<QToolButton>("verificationNav_0"));
            QTRY_VERIFY(find<QLabel>("grossingErrorMessage") &&
                        find<QLabel>("grossingErrorMessage")->isVisible());
            tap(find<QPushButton>("grossingErrorClose"));
        }
        // The same two texts as for Finish, chosen by whether the recording is still running.
        QTRY_VERIFY(showsText(stopped ? u"Recording is in progress. Please save or stop to continue."_s
                                      : u"Stop the recording first."_s));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!top()); // no question about the site
        QCOMPARE(nav().currentRoute(), Routes::grossing);
        QVERIFY(overlay());
        QVERIFY(QFile::exists(recording));
        QCOMPARE(AudioRecorderServices::recordState(), stopped ? RecordState::stop : RecordState::record);
        // Removes the failing load before cleanup(); the rows without a fault are not affected.
        backend().clearFaults();
    }

    // The recorder opened over the jar picker goes with its screen when the chosen jar replaces
    // it: nothing records on, and nothing is uploaded under the next jar.
    void theOverlayGoesWithItsScreen()
    {
        useLayout(kSimpleLayout);
        openJar();
        // A case number without a jar letter opens the jar picker instead of a jar.
        wedgeScan(u"S26-2001"_s);
        QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == u"jarPopUp"_s, 15000);
        key(Qt::Key_R);
        QTRY_VERIFY(overlay() && overlay()->isVisible());
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        const QString recording = m_recorder.path;
        QVERIFY(QFile::exists(recording));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(top() && top()->objectName() == u"jarPopUp"_s);
        QList<QPushButton*> tiles = top()->findChildren<QPushButton*>("jarPopUpTile");
        QCOMPARE(tiles.size(), 3);
        // The tiles follow the order of the jars, so index 2 of the three is jar C, as the loaded
        // sequence label confirms.
        tap(tiles.at(2));
        QTRY_VERIFY_WITH_TIMEOUT(bloc().loaded() && bloc().loaded()->jarDetails.sequenceLabel == u"C"_s,
                                 10000);
        QTRY_VERIFY(!overlay());
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QVERIFY(!QFile::exists(recording));
        QVERIFY(!AudioRecorder::shared().isAudioOverlayActive);
        QTRY_VERIFY(find<QToolButton>("grossingHomeButton") &&
                    find<QToolButton>("grossingHomeButton")->isEnabled());
        // An upload at this point would have put jar A's dictation under jar C.
        QVERIFY(backend().requestsTo(kUpload).isEmpty());
    }

    // The session ends (the window closed with "Yes", a sign-out) while the recorder asks whether
    // to lose its recording: the recording goes with the session.
    void aQuestionOpenAtSessionEndLeavesNoRecording_data()
    {
        // The control is the object name of the button that opens the question. Delete and Redo
        // are in the player, so their rows stop the recording first; Close is tried while it runs.
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("stopped"); // the player shows the finished recording
        QTest::newRow("delete") << u"audioDelete"_s << true;
        QTest::newRow("redo") << u"audioRedo"_s << true;
        QTest::newRow("close while recording") << u"audioCloseButton"_s << false;
    }
    void aQuestionOpenAtSessionEndLeavesNoRecording()
    {
        QFETCH(QString, control);
        QFETCH(bool, stopped);
        openJar();
        openRecorder();
        const QString recording = m_recorder.path;
        if (stopped) {
            stopRecording();
        }
        QVERIFY(QFile::exists(recording));
        tap(inOverlay<QToolButton>(control));
        QTRY_VERIFY(top() && showsText(control == u"audioRedo"_s ? AudioNotes::kRedoQuestion
                                                                 : AudioNotes::kLoseRecording));
        // The session's reset is called directly, with the question still open. The checks after
        // it do not wait: the overlay and the file must be gone when the call returns.
        SessionHooks::resetWorkState();
        QVERIFY(!overlay());
        QVERIFY(!QFile::exists(recording));
        if (top())
            top()->closeRoute(); // as the sign-out's change of screen does
        QTRY_VERIFY(!top());
        QVERIFY(m_app->waitUntilIdle());
        // Checked a second time because closing the question lets the code that was waiting for
        // its answer run on, and that must not bring the recording back.
        QVERIFY(!QFile::exists(recording));
        QVERIFY(backend().requestsTo(kUpload).isEmpty());
    }

    // Leaves first the dialog and then the screen before the upload's reply arrives, so the reply
    // finds neither of them.
    void closingTheScreenWhileAnUploadIsInFlight()
    {
        openJar();
        tap(find<QPushButton>("grossingAudioFilesTitle"));
        QTRY_VERIFY(top() && top()->objectName() == u"audioPopup"_s);
        QFile file(m_temp.path() + u"/late.wav"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFFdata");
        file.close();
        m_files.next = file.fileName();
        tap(top()->findChild<QPushButton*>("audioPopupChooseFile"));
        QTRY_VERIFY(top()->findChild<QPushButton*>("audioPopupSave")->isVisible());
        // The fault is a delay alone: 400 ms keep the upload in flight while Esc closes the dialog
        // and the route changes.
        backend().setFault(kUpload, {.delayMs = 400});
        tap(top()->findChild<QPushButton*>("audioPopupSave"));
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        nav().replaceAll(Routes::home);
        QTRY_COMPARE(backend().requestsTo(kUpload).size(), 1);
        // Waits for the delayed reply, so that it is handled within this test with the screen
        // already replaced.
        QVERIFY(m_app->waitUntilIdle());
    }
};

// The test class is declared in this .cpp, so the code moc generates for it has to be included
// after it, or its slots and meta-object would be missing at link time.
QTEST_MAIN(TestGrossingAudioUi)
#include "tst_grossing_audio_ui.moc"
