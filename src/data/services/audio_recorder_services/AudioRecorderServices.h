#pragma once

// The one audio recorder of the process: microphone permission, a new WAV file per recording in
// the private temporary folder, pause, resume, stop, and the one-second ticker of recorded
// seconds. The platform recorder and permission service are interfaces: the widget layer installs
// the Qt Multimedia ones; tests install fakes (no audio device exists on a test machine).

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

enum class RecordState { pause, record, stop };

enum class MicrophonePermission { granted, denied, restricted, limited, permanentlyDenied, provisional };

// Passed to the recorder on every start.
struct RecordingSettings {
    QString encoding = QStringLiteral("wav");
    int sampleRate = 8000;
    int channels = 1;
    int bitRate = 128000;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
    bool operator==(const RecordingSettings&) const = default;
};

class AudioRecorderDevice {
public:
    virtual ~AudioRecorderDevice() = default;
    // Whether the recorder may record at all (its own permission view; no answer is no).
    virtual bool hasPermission() = 0;
    // Whether the system lists an audio input; without one the platform records silence.
    virtual bool hasAudioInput() = 0;
    // Each may throw when the platform refuses.
    virtual void start(const RecordingSettings& settings, const QString& path) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The recorded file's path, or nothing.
    virtual std::optional<QString> stop() = 0;
};

class MicrophonePermissionService {
public:
    virtual ~MicrophonePermissionService() = default;
    virtual MicrophonePermission request() = 0;
    // The system's settings page of the application.
    virtual void openAppSettings() = 0;
};

namespace AudioRecorderServices {

inline const QString kAccessDeniedTitle = QStringLiteral("Access Denied");
inline const QString kAccessDeniedText =
    QStringLiteral("Microphone access permission denied, Please allow permission in application settings.");
inline const QString kOpenSettings = QStringLiteral("  Open Settings  ");
inline const QString kNoMicrophone = QStringLiteral("No microphone available.");

// nullptr restores the stand-ins: a recorder without input, a permission that is granted.
void setDevice(AudioRecorderDevice* device);
void setPermissionService(MicrophonePermissionService* service);
// The wall clock that names recording files; an empty function restores the system's.
void setNow(std::function<QDateTime()> now);

// The overlay's content ("key"): whether it is mounted, and its refresh. Cleared on unmount.
void setKey(std::function<void()> refresh);
void clearKey();
bool keyMounted();
// Refreshes the overlay's content when it is mounted.
void refresh();

RecordState recordState();
int recordSeconds();
bool isTickerRunning();
// Why the last start did not record, for the overlay; empty when it did or nobody said.
QString message();

// "<temp folder>/recording_<yyyyMMdd_HHmmsszzz>.wav", always joined with "/".
QString recordingPath(const QString& folder, const QDateTime& at);

void startRecording();
std::optional<QString> stopRecording();
void pauseRecording();
void resumeRecording();

// One ticker step (the ticker's timer calls it every second).
void tick();

// Back to the start values, ticker stopped (tests, sign-out).
void reset();

} // namespace AudioRecorderServices
