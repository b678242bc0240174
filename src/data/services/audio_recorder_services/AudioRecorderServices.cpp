/*
 * Drives the recorder through stop, record and pause, with all state in one shared Service. A
 * start asks for permission, checks for an input, picks an unused file name, starts the device and
 * then the ticker. Each tick adds a second while recording and refreshes the mounted overlay; a
 * stop ends the ticker and hands back what the device returns. Exceptions from the device's start,
 * pause, resume and stop are logged here and do not reach the caller.
 */
#include "data/services/audio_recorder_services/AudioRecorderServices.h"

#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/ScreenInterface.h"
#include "utils/TempFolder.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"

#include <QFileInfo>
#include <QTimer>
#include <memory>

namespace AudioRecorderServices {

namespace {

// Reports permission as given so that a start gets as far as the input check and leaves the "no
// microphone" message, instead of returning without one.
class NoInputDevice final : public AudioRecorderDevice {
public:
    bool hasPermission() override { return true; }
    bool hasAudioInput() override { return false; }
    void start(const RecordingSettings&, const QString&) override {}
    void pause() override {}
    void resume() override {}
    std::optional<QString> stop() override { return std::nullopt; }
};

// Qt 6.4 has no permission API: a desktop grants the microphone to every program.
class DesktopPermission final : public MicrophonePermissionService {
public:
    MicrophonePermission request() override { return MicrophonePermission::granted; }
    void openAppSettings() override {}
};

// The device and permission pointers are borrowed: whoever installs one keeps it alive until it is
// replaced. Nothing here locks, so calls belong on the one thread whose event loop runs the timer.
struct Service {
    AudioRecorderDevice* device = nullptr;
    MicrophonePermissionService* permission = nullptr;
    std::function<QDateTime()> now;
    std::function<void()> keyRefresh;
    bool keyMounted = false;
    RecordState state = RecordState::stop;
    int seconds = 0;
    std::unique_ptr<QTimer> timer;
    QString message;
    QString lastPath; // the file of the latest recording
};

Service& service()
{
    static Service s;
    return s;
}

AudioRecorderDevice& device()
{
    static NoInputDevice none;
    return service().device ? *service().device : none;
}

MicrophonePermissionService& permission()
{
    static DesktopPermission desktop;
    return service().permission ? *service().permission : desktop;
}

void refreshKey()
{
    Service& s = service();
    if (s.keyMounted && s.keyRefresh)
        s.keyRefresh();
}

void showAccessDenied()
{
    auto handle = std::make_shared<PopupHandle>();
    // The service is looked up when the button is pressed, not when the popup is built.
    handle->onPress = [](const QString&) { permission().openAppSettings(); };
    PopupRequest popup;
    popup.popupType = CommonPopupType::error;
    popup.title = kAccessDeniedTitle;
    popup.message = kAccessDeniedText;
    popup.showCloseIcon = true;
    popup.actions = {
        PopupButton{kOpenSettings, QStringLiteral("settings"), ThemeColor::brandBlue, false, true}};
    popup.handle = handle;
    // The popup goes in as a parameter, which the coroutine keeps in its own frame. A capture
    // would live in the temporary lambda, which is gone once this statement ends.
    detach(
        [](PopupRequest popup) -> QCoro::Task<> { co_await Utils::navigatorKey().showPopup(popup); }(popup),
        QStringLiteral("AudioRecorderServices: "));
}

} // namespace

void setDevice(AudioRecorderDevice* d)
{
    service().device = d;
}

void setPermissionService(MicrophonePermissionService* p)
{
    service().permission = p;
}

void setNow(std::function<QDateTime()> now)
{
    service().now = std::move(now);
}

// Replaces any earlier refresh. Mounted is a flag of its own, so seconds are counted even when the
// function given is empty.
void setKey(std::function<void()> refresh)
{
    service().keyRefresh = std::move(refresh);
    service().keyMounted = true;
}

void clearKey()
{
    service().keyRefresh = {};
    service().keyMounted = false;
}

bool keyMounted()
{
    return service().keyMounted;
}

void refresh()
{
    refreshKey();
}

RecordState recordState()
{
    return service().state;
}

int recordSeconds()
{
    return service().seconds;
}

bool isTickerRunning()
{
    return service().timer && service().timer->isActive();
}

QString message()
{
    return service().message;
}

QString recordingPath(const QString& folder, const QDateTime& at)
{
    return folder + QStringLiteral("/recording_") + at.toString(QStringLiteral("yyyyMMdd_HHmmsszzz")) +
           QStringLiteral(".wav");
}

void startRecording()
{
    Service& s = service();
    s.message.clear();
    const MicrophonePermission answer = permission().request();
    // The recorder's own view decides whether to go on; the service's answer only decides whether
    // a refusal opens the settings popup.
    if (!device().hasPermission()) {
        if (answer == MicrophonePermission::permanentlyDenied && s.keyMounted)
            showAccessDenied();
        return;
    }
    // Without an input the platform records silence and says nothing; a dictation into nothing
    // would be lost, so the overlay says so instead.
    if (!device().hasAudioInput()) {
        s.message = kNoMicrophone;
        refreshKey();
        return;
    }
    try {
        QDateTime at = s.now ? s.now() : QDateTime::currentDateTime();
        QString path = recordingPath(Utils::tempFolder(), at);
        // A file name is never used twice: a start within the millisecond of another (a quick
        // Redo, whose old file is deleted once the new one runs) takes the next free one.
        while (path == s.lastPath || QFileInfo::exists(path)) {
            // With "recording_…_101530250.wav" taken, the next try is "recording_…_101530251.wav".
            // The comparison with lastPath also covers a recorder that has not created its file
            // yet.
            at = at.addMSecs(1);
            path = recordingPath(Utils::tempFolder(), at);
        }
        device().start(RecordingSettings{}, path);
        // Remembered only once the device has started; a start that throws leaves the name, the
        // state and the ticker as they were.
        s.lastPath = path;
    } catch (...) {
        Console::line(QStringLiteral("AudioRecorderServices: start failed: "),
                      Console::describe(std::current_exception()));
        return;
    }
    s.state = RecordState::record;
    // Created on the first start and reused after that, so the timeout is connected once and one
    // second never counts twice.
    if (!s.timer) {
        s.timer = std::make_unique<QTimer>();
        s.timer->setInterval(1000);
        QObject::connect(s.timer.get(), &QTimer::timeout, [] { tick(); });
    }
    s.timer->start();
}

// A second stop returns nothing and does not touch the device. State, ticker and seconds are
// cleared before the device is asked, so they read as stopped even when it throws.
std::optional<QString> stopRecording()
{
    Service& s = service();
    if (s.state == RecordState::stop)
        return std::nullopt;
    s.state = RecordState::stop;
    if (s.timer)
        s.timer->stop();
    s.seconds = 0;
    try {
        return device().stop();
    } catch (...) {
        Console::line(QStringLiteral("AudioRecorderServices: stop failed: "),
                      Console::describe(std::current_exception()));
    }
    return std::nullopt;
}

// The state changes only after the device has accepted the pause. The ticker keeps running, and
// tick ignores it until the state is record again.
void pauseRecording()
{
    try {
        device().pause();
    } catch (...) {
        Console::line(QStringLiteral("AudioRecorderServices: pause failed: "),
                      Console::describe(std::current_exception()));
        return;
    }
    service().state = RecordState::pause;
    refreshKey();
}

void resumeRecording()
{
    try {
        device().resume();
    } catch (...) {
        Console::line(QStringLiteral("AudioRecorderServices: resume failed: "),
                      Console::describe(std::current_exception()));
        return;
    }
    service().state = RecordState::record;
    refreshKey();
}

// Seconds are counted ticks, not clock time: three ticks recording, five paused and two more
// recording give 5.
void tick()
{
    Service& s = service();
    if (s.state != RecordState::record || !s.keyMounted)
        return;
    ++s.seconds;
    refreshKey();
}

// Does not call the device, and keeps the installed services, the clock and the last path, so the
// next file name still differs from the last one.
void reset()
{
    Service& s = service();
    if (s.timer)
        s.timer->stop();
    s.state = RecordState::stop;
    s.seconds = 0;
    s.message.clear();
    clearKey();
}

} // namespace AudioRecorderServices
