// The grossing audio notes, headless: the recording service with a fake recorder and clock, the
// overlay's and player's rules and operations, the recording upload against the fake back end,
// and the grossing screen's audio shortcuts as a key table.
#include "AudioFakes.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Connectivity.h"
#include "utils/TempFolder.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesRules.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"

#include <QCoroTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;
using AudioNotesRules::ShortcutAction;

namespace {

// Carries a signal and nothing else, so a coroutine can wait on it: a test keeps a look-up
// suspended for as long as it likes and lets it go with one emit. No timing is involved, which
// makes the order of events in such a test exact.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

class Network final : public ConnectivityService {
public:
    // Read twice over: hasConnection() returns it at once, while lookUp() reads it after its
    // waits, so a change made during a look-up still shows in that look-up's answer.
    bool online = true;
    int lookUpMs = 0;     // how long the look-up of the back end's host takes
    Gate* gate = nullptr; // while set, the look-up answers once it opens
    bool hasConnection() override { return online; }
    // The gate is tested on entry. A look-up already waiting on it is released by the signal, not
    // by setting the pointer to null; clearing the pointer just spares later look-ups the wait.
    // With both set, the delay starts after the gate has opened.
    QCoro::Task<bool> lookUp(QString) override
    {
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        if (lookUpMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(lookUpMs));
        co_return online;
    }
};

// The signed-in user for each test. The organization 1001 and account 2101 are the same numbers
// jarA() carries as labOrgId and labAccountId, so keep the two functions in step.
UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    UserLocationModel location;
    location.organizationId = 1001;
    location.accountId = 2101;
    user.locations.append(location);
    return user;
}

// The jar the bloc tests load from the fake back end. Those tests wait for case 52001 and expect
// the accession number S26-2001 at the front of the uploaded file's name, so a change of either
// value here has to be carried into them.
JarDetailsModel jarA()
{
    JarDetailsModel j;
    j.caseId = 52001;
    j.labAccountId = 2101;
    j.labOrgId = 1001;
    j.jars = 3;
    j.caseType = u"Surgical"_s;
    j.accessionNumber = u"S26-2001"_s;
    j.sequence = 1;
    j.sequenceLabel = u"A"_s;
    j.caseStatus = u"Grossing"_s;
    j.isPreviousStateValidated = true;
    return j;
}

} // namespace

// Drives the audio code through its static entry points: AudioRecorderServices records, AudioNotes
// handles the controls and prompts, and AudioRecorder::shared() holds what they have in common.
// Fakes stand in for the recorder, player, permission, network and screen, and keep what was asked
// of them. As that state is static and outlives a test, init() resets it and installs the fakes,
// and cleanup() takes them out again. Bloc tests also load a jar first and then watch the requests
// reaching the fake back end.
class TestGrossingAudio : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    // Held by pointer so that each test gets a new one: popups, snack bars and indicators recorded
    // by one test are gone before the next counts its own.
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    Network m_network;
    MemoryStorage m_storage;
    // One folder serves the whole run, because Qt Test calls the test functions on a single
    // object. Files left by an earlier test are still there, so a test must look for its own path
    // or compare listings, not expect an empty folder.
    QTemporaryDir m_temp;
    FakeRecorder m_recorder;
    FakePermission m_permission;
    FakePlayer m_player;
    bool m_overlay = false;
    int m_refreshes = 0;

    RecordingScreen& screen() { return **m_screen; }
    // Usable between init() and cleanup(), while the composition exists. The reference must not be
    // kept beyond the test, since cleanup() destroys the composition first.
    template <class T> T& get() { return m_composition->get<T>(); }

    // The overlay as the service and the operations see it: a flag, and the key while shown.
    void installOverlay()
    {
        // The hooks capture this and live in the shared state, so they have to be installed after
        // resetShared() in init(), and cleanup() resets that state again.
        AudioRecorder::SharedState& s = AudioRecorder::shared();
        s.overlayMounted = [this] { return m_overlay; };
        s.insertOverlay = [this] {
            m_overlay = true;
            // The key is what the service calls to refresh the overlay. Counting the calls shows
            // that a refresh was asked for without any widget to repaint.
            AudioRecorderServices::setKey([this] { ++m_refreshes; });
        };
        s.removeOverlay = [this] {
            m_overlay = false;
            AudioRecorderServices::clearKey();
        };
    }

    // A recording made in the overlay and stopped: the player shows it.
    QString finishedRecording()
    {
        // The page is set before the overlay is shown, as in the tests that open the recorder by
        // hand. The path returned is the one onStop() put in the shared state, and its file exists
        // on disk because the fake recorder creates it on start; callers use it to check whether
        // the file was kept or deleted.
        AudioRecorder::SharedState& s = AudioRecorder::shared();
        s.playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        AudioRecorder::showOverLay({1280, 800});
        AudioRecorderServices::startRecording();
        AudioNotes::onStop();
        return s.audioFilePath;
    }

private slots:
    void init()
    {
        // The back end comes up before anything that could call it, and QVERIFY ends the setup at
        // once if it did not start.
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        m_network.online = true;
        m_network.lookUpMs = 0;
        // A gate is a local of the test that sets it. If that test ends early on a failed check,
        // the pointer would still refer to the destroyed object, so it is cleared before the next
        // look-up can read it.
        m_network.gate = nullptr;
        Utils::setConnectivityService(&m_network);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        // The cache goes after the storage entries, so that the session starts from empty storage
        // and then takes the application id and user set below.
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(demoUser()));
        // The settings on disk are cleared before SharedPref reloads, and the workstation is set
        // after that. In another order, values of an earlier run would come back or the
        // workstation would be lost.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"com.example"_s, u"CorvaLog"_s).clear();
        SharedPref::instance().reload();
        SharedPref::instance().setWorkStationId(u"WS-GROSS-01"_s);
        // Cleared ahead of the rest of the setup, because the sign-out test needs the hook that
        // closes the audio overlay, and that hook has to be registered after this point.
        SessionHooks::clear();
        AudioRecorder::resetShared();
        AudioRecorderServices::reset();
        m_recorder = {};
        m_permission.answer = MicrophonePermission::granted;
        m_permission.settingsOpened = 0;
        // The player fake is a member that lives through the whole run, so what it recorded is
        // emptied here; otherwise the lists of played files and seeks would include those of
        // earlier tests.
        m_player.refuse = false;
        m_player.playing = false;
        m_player.played.clear();
        m_player.seeks.clear();
        m_player.stops = 0;
        AudioRecorderServices::setDevice(&m_recorder);
        AudioRecorderServices::setPermissionService(&m_permission);
        AudioPlayback::setDevice(&m_player);
        // The position is static too. A value left by the seek test would shift the targets worked
        // out in a later one.
        AudioNotes::setPosition(0);
        m_overlay = false;
        m_refreshes = 0;
        installOverlay();
        Utils::setTempFolder(m_temp.path());
        // Built last, when the connectivity service, storage, session, devices and temp folder are
        // in place, so anything it reads while being built comes from the fakes and not from the
        // machine.
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }

    void cleanup()
    {
        // The composition goes first, while the fakes and the back end it may still use are alive.
        // After that the static pointers to members of this object are set back to null, and the
        // screen and the back end go at the end.
        m_composition.reset();
        AudioRecorderServices::reset();
        AudioRecorderServices::setDevice(nullptr);
        AudioRecorderServices::setPermissionService(nullptr);
        // An empty function takes the fixed clock away, so a time set by one test does not name
        // the files of the next.
        AudioRecorderServices::setNow({});
        AudioNotes::setNow({});
        AudioPlayback::setDevice(nullptr);
        AudioRecorder::resetShared();
        SessionHooks::clear();
        Utils::setTempFolder(QString());
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- the recording service ------------------------------------------------------------

    void aRecordingIsNamedByItsStartTimeWithTheSettingsGiven()
    {
        // The time is fixed down to the millisecond, since the name includes it: 14:25:01.250 on
        // 31 January 2024 becomes 20240131_142501250.
        AudioRecorderServices::setNow([] { return QDateTime({2024, 1, 31}, {14, 25, 1, 250}); });
        AudioRecorderServices::startRecording();
        QCOMPARE(m_recorder.path, m_temp.path() + u"/recording_20240131_142501250.wav"_s);
        QCOMPARE(m_recorder.settings, RecordingSettings{});
        // The comparison with a default RecordingSettings would still pass if the defaults
        // themselves changed. These three values pin them.
        QCOMPARE(m_recorder.settings.sampleRate, 8000);
        QCOMPARE(m_recorder.settings.channels, 1);
        QCOMPARE(m_recorder.settings.bitRate, 128000);
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::record);
        QVERIFY(AudioRecorderServices::isTickerRunning());
        // An overlay already shown is left as it is, with its refresh and size.
        int firstRefresh = 0;
        AudioRecorder::showOverLay({1280, 800}, [&](std::function<void()>) { ++firstRefresh; });
        AudioRecorder::showOverLay({800, 600}, [](std::function<void()>) {});
        AudioRecorder::shared().voiceSectionRefresh({});
        QCOMPARE(firstRefresh, 1);
        QCOMPARE(AudioRecorder::shared().screenSize, QSize(1280, 800));
        // A Windows folder still gets a forward slash before the name.
        QCOMPARE(AudioRecorderServices::recordingPath(u"C:\\Temp"_s, QDateTime({2024, 1, 31}, {14, 25, 1})),
                 u"C:\\Temp/recording_20240131_142501000.wav"_s);
    }

    void theTickerCountsOnlyRecordedSecondsWithTheOverlayShown()
    {
        // Ticks are made by hand, so the count can be worked out: one without the overlay is
        // ignored, three while recording give 3, five while paused add nothing, and one after
        // resuming gives 4.
        AudioRecorderServices::startRecording();
        AudioRecorderServices::tick(); // overlay not shown: not counted
        QCOMPARE(AudioRecorderServices::recordSeconds(), 0);
        AudioRecorder::showOverLay({1280, 800});
        for (int i = 0; i < 3; ++i)
            AudioRecorderServices::tick();
        QCOMPARE(AudioRecorderServices::recordSeconds(), 3);
        AudioRecorderServices::pauseRecording();
        for (int i = 0; i < 5; ++i)
            AudioRecorderServices::tick();
        QCOMPARE(AudioRecorderServices::recordSeconds(), 3);
        AudioRecorderServices::resumeRecording();
        AudioRecorderServices::tick();
        QCOMPARE(AudioRecorderServices::recordSeconds(), 4);
        // Stopping hands back the file's path and also sets the seconds to 0 and ends the ticker,
        // so a caller that wants the length has to read it before the stop.
        QCOMPARE(AudioRecorderServices::stopRecording(), std::optional<QString>(m_recorder.path));
        QCOMPARE(AudioRecorderServices::recordSeconds(), 0);
        QVERIFY(!AudioRecorderServices::isTickerRunning());
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        // A copy of the call list taken between the two stops. The second stop has nothing to end,
        // returns nullopt and must leave the list unchanged.
        const QStringList calls = m_recorder.calls;
        QCOMPARE(AudioRecorderServices::stopRecording(), std::nullopt);
        QCOMPARE(m_recorder.calls, calls); // the recorder is not touched again
    }

    void refusedMicrophone_data()
    {
        // The test makes two attempts per row, so 2 dialogs means one for each attempt. A plain
        // denial or a restriction shows none, and neither does a permanent denial while the
        // overlay is closed.
        QTest::addColumn<MicrophonePermission>("answer");
        QTest::addColumn<bool>("overlayShown");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("permanently denied") << MicrophonePermission::permanentlyDenied << true << 2;
        QTest::newRow("permanently denied, no overlay")
            << MicrophonePermission::permanentlyDenied << false << 0;
        QTest::newRow("denied") << MicrophonePermission::denied << true << 0;
        QTest::newRow("restricted") << MicrophonePermission::restricted << true << 0;
    }

    void refusedMicrophone()
    {
        QFETCH(MicrophonePermission, answer);
        QFETCH(bool, overlayShown);
        QFETCH(int, dialogs);
        m_permission.answer = answer;
        // The recorder reports that it has no permission, and the permission service tells which
        // kind of refusal it is. Both have to be set, as m_permission.answer alone is reset to
        // granted in init().
        m_recorder.permission = false;
        if (overlayShown)
            AudioRecorder::showOverLay({1280, 800});
        AudioRecorderServices::startRecording(); // two attempts, one dialog each
        AudioRecorderServices::startRecording();
        // The dialogs may open after startRecording() has returned, so the check waits for them.
        // In rows with 0 it passes at once, and the checks that follow show that nothing was
        // started.
        QTRY_COMPARE(screen().popups.size(), dialogs);
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QVERIFY(!AudioRecorderServices::isTickerRunning());
        QVERIFY(!m_recorder.calls.contains(u"start"_s));
        if (dialogs == 0)
            return;
        const PopupRequest& p = screen().popups.first();
        QCOMPARE(p.title, std::optional<QString>(u"Access Denied"_s));
        QCOMPARE(p.message,
                 u"Microphone access permission denied, Please allow permission in application settings."_s);
        QCOMPARE(p.popupType, CommonPopupType::error);
        QVERIFY(p.showCloseIcon);
        QCOMPARE(p.actions.size(), 1);
        QCOMPARE(p.actions.first().label, u"  Open Settings  "_s);
        QVERIFY(p.actions.first().keepOpen); // the dialog stays for the return from the settings
        QVERIFY(p.handle);
        // The press goes through the popup's own handle with the value the action carries, as a
        // click would. Opening the settings is counted by the permission fake.
        p.handle->press(p.actions.first().value);
        QCOMPARE(m_permission.settingsOpened, 1);
    }

    void withoutAMicrophoneNothingRecordsAndTheOverlaySaysSo()
    {
        // A missing microphone is a different case from a refused one: the permission is still
        // granted, the recorder is not called at all, and the message in the overlay takes the
        // place of a dialog.
        m_recorder.input = false;
        AudioRecorder::showOverLay({1280, 800});
        AudioRecorderServices::startRecording();
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QCOMPARE(AudioRecorderServices::message(), u"No microphone available."_s);
        QVERIFY(m_recorder.calls.isEmpty());
        QVERIFY(m_refreshes > 0);
        // A failing start leaves the recorder stopped without a ticker.
        m_recorder.input = true;
        m_recorder.failStart = true;
        AudioRecorderServices::startRecording();
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QVERIFY(!AudioRecorderServices::isTickerRunning());
        // The message of the first attempt must not survive into this one, where a microphone is
        // present and the start itself fails.
        QCOMPARE(AudioRecorderServices::message(), QString());
    }

    // ---- rules ----------------------------------------------------------------------------

    void timeTexts_data()
    {
        // Minutes are not turned into hours: 6000 seconds are 100 minutes and read "100 : 00".
        // Each part is filled up to two digits, so 65 seconds, 1 minute and 5 seconds, read "01 :
        // 05".
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"00 : 00"_s;
        QTest::newRow("65") << qint64(65) << u"01 : 05"_s;
        QTest::newRow("6000") << qint64(6000) << u"100 : 00"_s;
    }

    void timeTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(AudioNotesRules::timeText(seconds), text);
    }

    void dragBounds_data()
    {
        // Positions are those of the overlay's top left corner in a 1280 by 800 window. The right
        // and bottom limits are strict: 1229 + 50 = 1279 is still inside, while 1230 + 50 = 1280
        // and 750 + 50 = 800 are out. The left and top limits include their own value, -180 and
        // -50.
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("stays");
        QTest::newRow("left edge at -180") << QPoint(-180, 100) << true;
        QTest::newRow("left edge at -181") << QPoint(-181, 100) << false;
        QTest::newRow("right: x + 50 = width") << QPoint(1230, 100) << false;
        QTest::newRow("right: x + 50 < width") << QPoint(1229, 100) << true;
        QTest::newRow("bottom: y + 50 = height") << QPoint(100, 750) << false;
        QTest::newRow("top: y = -50") << QPoint(100, -50) << true;
        QTest::newRow("top: y = -51") << QPoint(100, -51) << false;
    }

    void dragBounds()
    {
        QFETCH(QPoint, to);
        QFETCH(bool, stays);
        const QPoint from(840, 64);
        // The rule takes a step and not a target, so the target is turned into one: from (840, 64)
        // to (1230, 100) is (390, 36). A step that leaves the bounds is dropped whole, on both
        // axes; the position is not moved to the nearest edge.
        const QPoint got = AudioNotesRules::dragTo(from, to - from, {1280, 800});
        QCOMPARE(got, stays ? to : QPoint(840, 64));
        // For a saved file in a 1280 wide window the overlay starts at x = 980, which is 300 from
        // the right edge, and 64 from the top.
        QCOMPARE(AudioNotesRules::startPosition({1280, 800}, PlayingFromWhichPage::audioFiles),
                 QPoint(980, 64));
    }

    void sliderAndSeek()
    {
        QCOMPARE(AudioNotesRules::sliderValue(0, 120000), 0.0);
        // At the end of the audio, and past it, the slider goes back to 0 instead of 1, so a
        // reported position beyond the duration cannot give a value above the slider's range.
        // Before the end it is the plain quotient: 30000 / 120000 = 0.25.
        QCOMPARE(AudioNotesRules::sliderValue(120000, 120000), 0.0);
        QCOMPARE(AudioNotesRules::sliderValue(130000, 120000), 0.0);
        QCOMPARE(AudioNotesRules::sliderValue(30000, 120000), 0.25);
        QCOMPARE(AudioNotesRules::sliderSeekMs(0.3333333, 1000), qint64(333));
        // The step is in seconds and the position in milliseconds. Here 4 - 10 would be -6
        // seconds, and the result is held at 0.
        QCOMPARE(AudioNotesRules::seekTargetMs(4000, -10), qint64(0));
        // The position is cut to whole seconds before the step is added: 115900 ms counts as 115
        // s, plus 10 makes 125000 and not 125900.
        QCOMPARE(AudioNotesRules::seekTargetMs(115900, 10), qint64(125000)); // whole seconds, no bound
    }

    void savedRecordingNames_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The site is cut at its first dot, so "Left breast. Core" gives "Left breast". The time
        // in the name is the one passed in, 09:05:07, and not the 09:05:00 in the recording's own
        // file name.
        QTest::newRow("site with a dot") << u"Left breast. Core"_s << u"/tmp/recording_20240302_090500.wav"_s
                                         << u"S24-123_SITE_Left breast_20240302090507.wav"_s;
        QTest::newRow("site without a dot") << u"Left breast"_s << u"C:\\Temp/recording_1.wav"_s
                                            << u"S24-123_SITE_Left breast_20240302090507.wav"_s;
    }

    void savedRecordingNames()
    {
        QFETCH(QString, site);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(AudioNotesRules::recordingAttachmentName(u"S24-123"_s, site,
                                                          QDateTime({2024, 3, 2}, {9, 5, 7}), path),
                 name);
    }

    void shortcutTable_data()
    {
        // The same key means different things as a recording goes on: Ctrl+S stops while the
        // recorder's controls are shown, saves once the player shows the finished recording, and
        // does nothing for a file already saved. Each row names a situation that shortcutTable()
        // turns into the flags of the rule's input.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<ShortcutAction>("action");
        // Situations: none (nothing open), saved (a saved file open), rec (recorder controls),
        // recPlayer (a finished recording), recPending (finished, prompt open), files (a saved
        // file in the overlay).
        QTest::newRow("Ctrl+R, nothing open") << "R" << true << "none" << ShortcutAction::openRecorder;
        QTest::newRow("R alone") << "R" << false << "none" << ShortcutAction::none;
        QTest::newRow("Ctrl+R, saved file open") << "R" << true << "saved" << ShortcutAction::none;
        QTest::newRow("Ctrl+R, recorder open") << "R" << true << "rec" << ShortcutAction::none;
        QTest::newRow("Ctrl+P, nothing open") << "P" << true << "none" << ShortcutAction::none;
        QTest::newRow("Ctrl+P, recorder") << "P" << true << "rec" << ShortcutAction::playPause;
        QTest::newRow("P alone, recorder") << "P" << false << "rec" << ShortcutAction::none;
        QTest::newRow("Ctrl+S, recorder") << "S" << true << "rec" << ShortcutAction::stopRecording;
        QTest::newRow("Ctrl+S, finished") << "S" << true << "recPlayer" << ShortcutAction::saveRecording;
        QTest::newRow("Ctrl+S, saved file") << "S" << true << "files" << ShortcutAction::none;
        QTest::newRow("Ctrl+D, still recording") << "D" << true << "rec" << ShortcutAction::none;
        QTest::newRow("Ctrl+D, finished") << "D" << true << "recPlayer" << ShortcutAction::deleteRecording;
        QTest::newRow("Ctrl+D, pending") << "D" << true << "recPending" << ShortcutAction::none;
        QTest::newRow("Ctrl+D, saved file") << "D" << true << "files" << ShortcutAction::none;
        QTest::newRow("Ctrl+Q, recorder") << "Q" << true << "rec" << ShortcutAction::close;
        QTest::newRow("Ctrl+Q, saved file") << "Q" << true << "files" << ShortcutAction::close;
        QTest::newRow("Ctrl+B") << "B" << true << "files" << ShortcutAction::seekBack;
        // Seeking is still the answer while a prompt is open, unlike delete and redo. The block
        // comes one step later: AudioNotes::seek() itself does nothing while an action is pending.
        QTest::newRow("Ctrl+F") << "F" << true << "recPending" << ShortcutAction::seekForward;
        QTest::newRow("Ctrl+Y, finished") << "Y" << true << "recPlayer" << ShortcutAction::redo;
        QTest::newRow("Ctrl+Y, recorder") << "Y" << true << "rec" << ShortcutAction::none;
        QTest::newRow("Ctrl+Y, pending") << "Y" << true << "recPending" << ShortcutAction::none;
        QTest::newRow("Ctrl+X") << "X" << true << "rec" << ShortcutAction::none;
    }

    void shortcutTable()
    {
        QFETCH(QString, key);
        QFETCH(bool, control);
        QFETCH(QString, situation);
        QFETCH(ShortcutAction, action);
        AudioNotesRules::ShortcutInput in;
        in.control = control;
        in.label = key;
        // The situations overlap on purpose of the flags: "saved" has a saved file open without
        // the overlay, "files" has both, and the three names that begin with "rec" share the
        // recorder mode and differ in the player and the pending flag.
        in.overlayShown = situation != u"none" && situation != u"saved";
        in.savedAudioOpen = situation == u"saved" || situation == u"files";
        in.recorderMode = situation.startsWith(u"rec");
        in.playerShown = situation == u"recPlayer" || situation == u"recPending" || situation == u"files";
        in.actionPending = situation == u"recPending";
        // One call gets the whole situation as plain values, so the table needs no overlay,
        // recorder or player to run.
        QCOMPARE(AudioNotesRules::shortcutFor(in), action);
    }

    // ---- recorder controls and player -----------------------------------------------------

    void stopWhilePausedResumesThenStopsAndShowsThePlayer()
    {
        AudioRecorder::shared().playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        AudioRecorder::showOverLay({1280, 800});
        AudioNotes::recorderToggle(); // stopped → record
        AudioNotes::recorderToggle(); // record → pause
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::pause);
        AudioNotes::onStop();
        // The order matters as much as the calls: a paused recorder is resumed before it is
        // stopped, so the stop is made from the recording state.
        QCOMPARE(m_recorder.calls, (QStringList{u"start"_s, u"pause"_s, u"resume"_s, u"stop"_s}));
        QVERIFY(AudioRecorder::shared().isPlayerShown);
        QCOMPARE(AudioRecorder::shared().audioFilePath, m_recorder.path);
        // The player is already shown and the recorder is stopped, so a further stop must add
        // nothing to the four calls above.
        AudioNotes::onStop(); // stopped: nothing
        QCOMPARE(m_recorder.calls.size(), 4);
    }

    // The record button blinks only while sound is being recorded.
    void theRecordButtonBlinksOnlyWhileRecording()
    {
        // Reads the overlay, the shared state and the record state again on each call, so the same
        // lambda can be asked after every step.
        auto blinks = [] {
            return AudioNotesRules::recordButtonBlinks(AudioRecorder::isOverlayShown(),
                                                       AudioRecorder::shared(),
                                                       AudioRecorderServices::recordState());
        };
        AudioRecorder::shared().playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        AudioRecorder::showOverLay({1280, 800});
        QVERIFY(!blinks());
        AudioNotes::recorderToggle(); // record
        QVERIFY(blinks());
        AudioNotes::recorderToggle(); // pause
        QVERIFY(!blinks());
        AudioNotes::recorderToggle(); // record again
        QVERIFY(blinks());
        AudioNotes::onStop(); // the finished recording in the player
        QVERIFY(!blinks());
    }

    // A saved note opened from the list is a downloaded copy; closing its player by a scan of
    // another jar, by leaving the screen or by signing out stops it and deletes the copy like the
    // close button does.
    void aDownloadedCopyGoesWhicheverWayThePlayerCloses_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("scan or leaving") << false;
        QTest::newRow("sign-out") << true;
    }

    void aDownloadedCopyGoesWhicheverWayThePlayerCloses()
    {
        QFETCH(bool, signOut);
        const QString copy = m_temp.filePath(u"note_20240131143000.wav"_s);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        AudioRecorder::SharedState& s = AudioRecorder::shared();
        // The flags of an open saved note are set by hand, without a download. They have to be in
        // place before the overlay is shown, and the file's path with them, because closing takes
        // from it what to delete.
        s.isSavedAudioOpen = true;
        s.isAudioOverlayActive = true;
        s.isPlayerShown = true;
        s.audioFilePath = copy;
        s.playingFromWhichPage = PlayingFromWhichPage::audioFiles;
        AudioRecorder::showOverLay({1280, 800});
        QVERIFY(m_overlay);
        // Playback is started so that the check below means something: a player that had not been
        // playing would pass it without having been stopped.
        QVERIFY(AudioNotes::play());
        if (signOut)
            SessionHooks::resetWorkState();
        else
            AudioRecorder::closeOverlay();
        QVERIFY(!m_overlay);
        QVERIFY(!m_player.playing);
        QVERIFY(!QFile::exists(copy));
        QVERIFY(s.audioFilePath.isEmpty());
    }

    // Once a saved note's player is closed, or a recording deleted, nothing is held: a recorder
    // opened afterwards on a machine without a microphone records nothing and so keeps nobody from
    // finishing the jar or scanning the next one.
    void aClosedPlayerLeavesNothingForTheNextRecorderToHold_data()
    {
        // Two ways of ending up with a closed player: closeAudio() for a note from the list, and
        // deleteAudio() with its prompt answered by "yes" for a recording just made.
        QTest::addColumn<bool>("savedNote");
        QTest::newRow("saved note closed") << true;
        QTest::newRow("recording deleted") << false;
    }

    void aClosedPlayerLeavesNothingForTheNextRecorderToHold()
    {
        QFETCH(bool, savedNote);
        AudioRecorder::SharedState& s = AudioRecorder::shared();
        QString file;
        if (savedNote) {
            file = m_temp.filePath(u"note_20240131143000.wav"_s);
            QFile copy(file);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write("RIFF");
            copy.close();
            s.isSavedAudioOpen = true;
            s.isAudioOverlayActive = true;
            s.isPlayerShown = true;
            s.audioFilePath = file;
            s.playingFromWhichPage = PlayingFromWhichPage::audioFiles;
            AudioRecorder::showOverLay({1280, 800});
            AudioNotes::closeAudio();
        } else {
            file = finishedRecording();
            // The answer is queued before the call that opens the prompt, since the fake screen
            // takes it from this list.
            screen().popupAnswers = {PopupAnswer{u"yes"_s, {}}};
            AudioNotes::deleteAudio();
            QTRY_VERIFY(!m_overlay);
        }
        QVERIFY(!m_overlay);
        QVERIFY(!QFile::exists(file));

        // From here on the second half begins: a new recorder in the same shared state, with no
        // microphone. If a path or a flag of the closed player were still set, it would be taken
        // for a recording to look after, and the jar could not be left.
        m_recorder.input = false;
        s.isPlayerShown = false;
        s.playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        AudioRecorder::showOverLay({1280, 800});
        AudioRecorderServices::startRecording();
        QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
        QVERIFY(!AudioRecorder::holdsDictation());
        QVERIFY(!AudioNotes::refuseLeavingJar());
    }

    // Closing the recorder asks first, whether it still records or holds a finished recording
    // (playing in the player); "Yes" deletes the recording either way.
    void closePrompt_data()
    {
        // The empty answer stands for closing the prompt with Esc, which must have the same effect
        // as "no". The second column chooses between a recording still running and one finished
        // and playing.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("finished");
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("esc") << "" << false;
        QTest::newRow("finished, yes") << "yes" << true;
        QTest::newRow("finished, no") << "no" << true;
    }

    void closePrompt()
    {
        QFETCH(QString, answer);
        QFETCH(bool, finished);
        AudioRecorder::shared().playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        AudioRecorder::showOverLay({1280, 800});
        AudioNotes::recorderToggle();
        // Taken from the fake recorder, because the shared state gets its path when the recording
        // is stopped, and half of the rows do not stop it.
        const QString path = m_recorder.path;
        QVERIFY(QFile::exists(path));
        if (finished) {
            AudioNotes::onStop();
            AudioNotes::handlePlayPause();
            QVERIFY(m_player.playing);
        }
        auto gate = std::make_shared<PopupHandle>();
        screen().popupAnswers = {answer.isEmpty() ? PopupAnswer{} : PopupAnswer{answer, {}}};
        bool done = false;
        // A small coroutine awaits the operation and then sets the flag, which lets the test wait
        // for the end of the whole operation, prompt included. The flag is passed by reference and
        // not captured, since a lambda's captures would be gone once the temporary lambda is.
        [](bool& done) -> QCoro::Task<> {
            co_await AudioNotes::onCloseRecord();
            done = true;
        }(done);
        QTRY_VERIFY(done);
        const PopupRequest& p = screen().popups.first();
        QCOMPARE(p.message, u"You'll lose your recording. Do you wish to continue?"_s);
        QVERIFY(!p.showCloseIcon);
        // "No" has the focus, so pressing Enter straight away keeps the recording.
        QVERIFY(p.actions.at(1).autofocus && p.actions.at(1).label == u"No"_s);
        // Whatever the answer, the pending flag must be down again. Left up, it would block the
        // next prompt and the player's controls.
        QVERIFY(!AudioRecorder::shared().isAudioActionPending);
        if (answer == u"yes") {
            QVERIFY(!QFile::exists(path));
            QVERIFY(!m_overlay);
            QVERIFY(!m_player.playing);
            QVERIFY(AudioRecorder::shared().audioFilePath.isEmpty());
            QVERIFY(!AudioRecorder::shared().isPlayerShown);
            QCOMPARE(AudioRecorderServices::recordState(), RecordState::stop);
            QCOMPARE(AudioRecorder::shared().playingFromWhichPage, PlayingFromWhichPage::audioFiles);
        } else {
            QVERIFY(QFile::exists(path));
            QVERIFY(m_overlay);
            QCOMPARE(AudioRecorderServices::recordState(),
                     finished ? RecordState::stop : RecordState::record); // resumed
            QCOMPARE(AudioRecorder::shared().isPlayerShown, finished);
        }
    }

    void aPendingPromptBlocksASecondPromptAndTheControls()
    {
        finishedRecording();
        // Set by hand to stand for an open prompt or a running upload. The tasks started below are
        // not awaited: a QCoro task runs at once up to its first wait, so a popup or a call to the
        // player made right away would already be visible in the checks.
        AudioRecorder::shared().isAudioActionPending = true;
        AudioNotes::onCloseRecord();
        AudioNotes::deleteAudio();
        AudioNotes::redoAudio();
        AudioNotes::handlePlayPause();
        AudioNotes::seek(10);
        QCOMPARE(screen().popups.size(), 0);
        QVERIFY(m_player.played.isEmpty() && m_player.seeks.isEmpty());
    }

    void playerSeekAndPlay()
    {
        const QString path = finishedRecording();
        AudioNotes::setPosition(4000);
        // 4 s less 10 s is held at 0, and 115 s plus 10 s gives 125000 ms. The player fake keeps
        // both targets in order.
        AudioNotes::seek(-10);
        AudioNotes::setPosition(115000);
        AudioNotes::seek(10);
        QCOMPARE(m_player.seeks, (QList<qint64>{0, 125000}));
        AudioNotes::handlePlayPause();
        QCOMPARE(m_player.played, QStringList{path});
        AudioNotes::handlePlayPause();
        QVERIFY(!m_player.playing);
        // The third press would start playback again, but the player now refuses, and the user is
        // told so in a snack bar.
        m_player.refuse = true;
        AudioNotes::handlePlayPause();
        QCOMPARE(screen().snackBarMessages(), QStringList{u"Failed to play the audio"_s});
    }

    void deleteAndRedo()
    {
        const QString first = finishedRecording();
        screen().popupAnswers = {PopupAnswer{u"yes"_s, {}}};
        AudioNotes::setNow({});
        // The clock is moved to 14:30:00 before the redo, so the second recording gets its name
        // from this time and can be told from the first.
        AudioRecorderServices::setNow([] { return QDateTime({2024, 1, 31}, {14, 30, 0}); });
        AudioNotes::redoAudio();
        // The redo asks first and then records, so reaching the record state means that the prompt
        // was answered and the old recording dealt with.
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        QCOMPARE(screen().popups.first().message,
                 u"Recording will be deleted, are you sure you want continue?"_s);
        QVERIFY(!QFile::exists(first));
        // Here redo and delete part ways: a redo closes the player but keeps the overlay for the
        // new recording, while the delete further down closes the overlay as well.
        QVERIFY(!AudioRecorder::shared().isPlayerShown && m_overlay);
        AudioNotes::onStop();
        const QString second = AudioRecorder::shared().audioFilePath;
        QVERIFY(QFile::exists(second));
        screen().popupAnswers = {PopupAnswer{u"yes"_s, {}}};
        AudioNotes::deleteAudio();
        QTRY_VERIFY(!m_overlay);
        QVERIFY(!QFile::exists(second));
        QCOMPARE(AudioRecorder::shared().playingFromWhichPage, PlayingFromWhichPage::audioFiles);
    }

    // Recording files are never reused: a Redo started at the same instant as the recording it
    // replaces keeps its own file, and only the old one goes.
    void aRedoAtTheSameInstantKeepsTheNewRecording()
    {
        // Both recordings start at 14:25:01.250, so a name made from the time alone would be the
        // same for both. Deleting the replaced file would then take the new recording with it.
        AudioRecorderServices::setNow([] { return QDateTime({2024, 1, 31}, {14, 25, 1, 250}); });
        const QString first = finishedRecording();
        screen().popupAnswers = {PopupAnswer{u"yes"_s, {}}};
        AudioNotes::redoAudio();
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        AudioNotes::onStop();
        const QString second = AudioRecorder::shared().audioFilePath;
        QVERIFY(second != first);
        QVERIFY(QFile::exists(second));
        QVERIFY(!QFile::exists(first));
    }

    // ---- the recording upload -------------------------------------------------------------

    void savingUploadsTheRecordingAndClosesTheOverlay()
    {
        GrossingBloc& bloc = get<GrossingBloc>();
        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(bloc.loaded() && bloc.loaded()->caseInformation.caseId == 52001);
        // The jar the recording belongs to is read from the shared state, so it is set here next
        // to loading the same jar in the bloc.
        AudioRecorder::shared().jarDetails = jarA();
        const int before = int(bloc.loaded()->audioFiles.size());
        const QString path = finishedRecording();
        // This clock names the attachment and is separate from the recorder's clock, which names
        // the temporary file: 2 March 2024, 09:05:07 becomes 20240302090507.
        AudioNotes::setNow([] { return QDateTime({2024, 3, 2}, {9, 5, 7}); });
        bool done = false;
        [](GrossingBloc& bloc, bool& done) -> QCoro::Task<> {
            co_await AudioNotes::saveAudio(bloc);
            done = true;
        }(bloc, done);
        QTRY_VERIFY(done);
        // Awaiting saveAudio() ends when the upload has been handed on, not when it is answered.
        // The pending flag therefore stays up after it and comes down with the reply, when the
        // overlay closes too.
        QVERIFY(AudioRecorder::shared().isAudioActionPending);
        AudioNotes::saveAudio(bloc); // pending: a second upload does not start
        QTRY_VERIFY(!m_overlay);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!AudioRecorder::shared().isAudioActionPending);
        // The list of notes is loaded again after the upload, so the new note can be looked for
        // once this flag is down.
        QTRY_VERIFY(!bloc.loaded()->isCaseSupplementLoading);
        const QList<CaseSupplementalsModel> notes = bloc.loaded()->audioFiles;
        QVERIFY(!notes.isEmpty());
        // The parts are the accession number, the site of the loaded case, "Colon, right", and the
        // time. The site has a comma but no dot, so it is used whole.
        QCOMPARE(notes.last().attachmentName, u"S26-2001_SITE_Colon, right_20240302090507.wav"_s);
        QCOMPARE(notes.last().subCategory, u"Grossing transcription"_s);
        QCOMPARE(screen().linearIndicators, QStringList{u"Uploading Recording"_s});
        // One request proves that the second press, made while the first was pending, sent
        // nothing.
        QCOMPARE(m_fixture->backend().requestsTo(u"/api/v2/savecaseattachments"_s).size(), 1);
        Q_UNUSED(before);
    }

    // A saved note that arrives while the recorder is open (its play pressed just before the
    // recorder came up) is not opened over the recording: the recorder keeps its panel and its
    // recording, and the note's copy is not left behind. With nothing open, the note plays.
    void aNoteDownloadedUnderTheRecorderLeavesItAlone_data()
    {
        QTest::addColumn<bool>("recorderOpen");
        QTest::newRow("recorder recording") << true;
        QTest::newRow("nothing open") << false;
    }

    void aNoteDownloadedUnderTheRecorderLeavesItAlone()
    {
        QFETCH(bool, recorderOpen);
        GrossingBloc& bloc = get<GrossingBloc>();
        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(bloc.loaded() && !bloc.loaded()->audioFiles.isEmpty());
        AudioRecorder::SharedState& s = AudioRecorder::shared();
        if (recorderOpen) {
            s.playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
            AudioRecorder::showOverLay({1280, 800});
            AudioRecorderServices::startRecording();
            QCOMPARE(AudioRecorderServices::recordState(), RecordState::record);
        }
        // Taken after the recording has started, so its file is in the list. The same list
        // afterwards shows two things at once: the recording is still there and the note's copy is
        // gone.
        const QStringList before = QDir(m_temp.path()).entryList(QDir::Files);
        const CaseSupplementalsModel note = bloc.loaded()->audioFiles.first();
        bloc.add(grossing::ViewAttachmentEvent{note.attachmentName, note.fileId, note.filePath, note.basePath,
                                               true});
        // The end of the download is seen by its indicator closing. With the recorder open nothing
        // else may change, so there is no other event to wait for.
        QTRY_COMPARE(screen().linearIndicatorsClosed, 1);
        QVERIFY(screen().snackBarMessages().isEmpty()); // the download itself worked
        if (recorderOpen) {
            QVERIFY(m_overlay);
            QCOMPARE(s.playingFromWhichPage, PlayingFromWhichPage::audioRecorder);
            QVERIFY(!s.isPlayerShown && !s.isSavedAudioOpen);
            QVERIFY(s.audioFilePath.isEmpty());
            QCOMPARE(AudioRecorderServices::recordState(), RecordState::record);
            QCOMPARE(QDir(m_temp.path()).entryList(QDir::Files), before);
            QVERIFY(bloc.loaded()->currentAudioFilePath.isEmpty());
        } else {
            QVERIFY(m_overlay);
            QCOMPARE(s.playingFromWhichPage, PlayingFromWhichPage::audioFiles);
            QVERIFY(s.isPlayerShown && s.isSavedAudioOpen);
            QVERIFY(QFile::exists(s.audioFilePath));
            // The bloc remembers the note by the note's own filePath, and the overlay holds the
            // path of a file that exists on this machine.
            QCOMPARE(bloc.loaded()->currentAudioFilePath, note.filePath);
        }
    }

    // Save sends the dictation for the case and jar it was pressed on, however long the
    // connectivity check takes and whatever opens meanwhile; the reply leaves the jar now open
    // alone.
    void aRecordingIsUploadedUnderTheJarItWasSavedOn()
    {
        const QString upload = u"/api/v2/savecaseattachments"_s;
        GrossingBloc& bloc = get<GrossingBloc>();
        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(bloc.loaded() && bloc.loaded()->caseInformation.caseId == 52001);
        AudioRecorder::shared().jarDetails = jarA();
        const QString path = finishedRecording();
        // The delay of 300 ms keeps the first save in its connectivity check while the test
        // switches to another case.
        m_network.lookUpMs = 300;
        AudioNotes::saveAudio(bloc);
        AudioNotes::saveAudio(bloc); // a second press while the first is out sends nothing
        // Just the case and the accession number differ; the sequence is 1 in both. The case id
        // and the start of the attachment name are therefore what shows which jar the upload was
        // filed under.
        JarDetailsModel other = jarA();
        other.caseId = 52002;
        other.accessionNumber = u"S26-2002"_s;
        bloc.add(GetGrossingDetails::forJar(other, false));
        QTRY_VERIFY(bloc.loaded() && bloc.loaded()->caseInformation.caseId == 52002);
        // The notes of the second case as loaded, kept to show later that the reply to the first
        // case's upload did not change them.
        const QList<CaseSupplementalsModel> otherNotes = bloc.loaded()->audioFiles;
        QTRY_COMPARE(m_fixture->backend().requestsTo(upload).size(), 1);
        // The body is a JSON array of attachments, and the recording is its first element.
        const QJsonObject sent = QJsonDocument::fromJson(m_fixture->backend().requestsTo(upload).first().body)
                                     .array()
                                     .first()
                                     .toObject();
        QCOMPARE(sent["CaseId"].toInteger(), 52001);
        QCOMPARE(sent["Sequence"].toInteger(), 1);
        // The beginning alone is compared, as no clock is set for AudioNotes in this test and the
        // time at the end of the name is the current one.
        QVERIFY(sent["AttachmentName"].toString().startsWith(u"S26-2001_SITE_"_s));
        // Uploaded: the recording goes; the case open now keeps its own notes.
        QTRY_VERIFY(!QFile::exists(path));
        QTRY_VERIFY(!AudioRecorder::shared().isAudioActionPending);
        QCOMPARE(bloc.loaded()->caseInformation.caseId, 52002);
        QCOMPARE(bloc.loaded()->audioFiles, otherNotes);
        // Counted again at the end, when the upload is over and the flag is down: a request from
        // the second press would be in the list by now.
        QCOMPARE(m_fixture->backend().requestsTo(upload).size(), 1);
    }

    // The jar fails to load again while Save's connectivity check runs: the recording was not
    // sent, so the recorder takes its controls back with the recording kept and says so; once
    // the jar is back, one Save uploads it once.
    void aSaveLandingOnAFailedReloadKeepsTheRecordingAndTheControls()
    {
        const QString upload = u"/api/v2/savecaseattachments"_s;
        GrossingBloc& bloc = get<GrossingBloc>();
        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(bloc.loaded() && bloc.loaded()->caseInformation.caseId == 52001);
        AudioRecorder::SharedState& s = AudioRecorder::shared();
        s.jarDetails = jarA();
        const QString path = finishedRecording();
        Gate check;
        // With the gate set, the save stops inside its connectivity check and stays there until
        // the signal, so the reload can fail in between without any race.
        m_network.gate = &check;
        AudioNotes::saveAudio(bloc);
        // Both flags are up as soon as the call returns, before the check has answered. This is
        // what turns a second press away.
        QVERIFY(s.isAudioActionPending && s.isUploading);
        // The fault is spent after one request: the next load of the jar fails with status 500,
        // and the one made further down succeeds.
        m_fixture->backend().setFault(u"/api/v2/loadgrossingdetails"_s,
                                      fake::Fault{.status = 500, .remaining = 1});
        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(std::holds_alternative<GrossingError>(bloc.state()));
        // The pointer is cleared before the signal is sent, so the waiting look-up goes on and
        // those that follow, including the one of the second save, do not wait.
        m_network.gate = nullptr;
        emit check.opened();
        QTRY_COMPARE(screen().snackBarMessages(), QStringList{u"Failed to upload audio file."_s});
        QVERIFY(!s.isAudioActionPending && !s.isUploading);
        QVERIFY(m_overlay);
        QCOMPARE(s.audioFilePath, path);
        QVERIFY(QFile::exists(path));
        // The upload was given up before any request, so the second save cannot leave the note
        // twice on the case; the count of 1 at the end confirms it.
        QCOMPARE(m_fixture->backend().requestsTo(upload).size(), 0);

        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(bloc.loaded());
        AudioNotes::saveAudio(bloc);
        QTRY_VERIFY(!m_overlay);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!s.isAudioActionPending);
        QCOMPARE(m_fixture->backend().requestsTo(upload).size(), 1);
    }

    void aFailedOrOfflineSaveKeepsTheRecording_data()
    {
        // Two ways to fail: online, the back end answers the upload with an error after one
        // request; offline, the connectivity check ends the save before any request is made.
        QTest::addColumn<bool>("online");
        QTest::newRow("refused") << true;
        QTest::newRow("offline") << false;
    }

    void aFailedOrOfflineSaveKeepsTheRecording()
    {
        QFETCH(bool, online);
        GrossingBloc& bloc = get<GrossingBloc>();
        bloc.add(GetGrossingDetails::forJar(jarA(), false));
        QTRY_VERIFY(bloc.loaded() && bloc.loaded()->caseInformation.caseId == 52001);
        const QString path = finishedRecording();
        m_network.online = online;
        // Set for both rows. Offline it has no effect, as no request gets as far as the back end.
        m_fixture->backend().setFault(u"/api/v2/savecaseattachments"_s, fake::Fault{500});
        AudioNotes::saveAudio(bloc);
        if (online)
            QTRY_VERIFY(!screen().snackBars.isEmpty());
        else
            QTRY_COMPARE(screen().snackBarMessages(), QStringList{u"No internet connection!"_s});
        // Waits until the bloc is no longer busy, because the checks below are about the state it
        // settles in after the failure.
        QTRY_VERIFY(!bloc.loaded()->isCaseSupplementLoading);
        QVERIFY(m_overlay);
        QVERIFY(QFile::exists(path));
        QVERIFY(!AudioRecorder::shared().isAudioActionPending);
        // Still the recorder's page, with the overlay and the file kept and the pending flag down,
        // so the user can press Save again.
        QCOMPARE(AudioRecorder::shared().playingFromWhichPage, PlayingFromWhichPage::audioRecorder);
        QCOMPARE(m_fixture->backend().requestsTo(u"/api/v2/savecaseattachments"_s).size(), online ? 1 : 0);
    }
};

// Runs with a core application and no GUI, which is why the overlay, popups and devices are all
// fakes here. Its event loop still serves the coroutines and the QTRY checks. The moc include
// after it is needed because classes with Q_OBJECT are declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestGrossingAudio)
#include "tst_grossing_audio.moc"
