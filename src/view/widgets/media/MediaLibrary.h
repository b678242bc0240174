#pragma once

// What the application asks of Qt Multimedia: scan sounds, the audio notes' recorder and player,
// and the cameras. It lives in a library of its own (quorvex_media), loaded the first time a
// sound plays, a recording or playback starts, or a camera is listed: Qt Multimedia brings the
// platform's whole audio stack with it, which the login screen and a station home should not
// carry. Plain interfaces only: the library links Qt alone, never the application's libraries,
// so nothing of the host's (no signal, no static) is needed to load it.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace media {

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual bool hasAudioInput() = 0;
    // Throws std::runtime_error when the platform refuses.
    virtual void start(int sampleRate, int channels, int bitRate, const QString& path) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Gives the file written, or nothing when no recording was started.
    virtual std::optional<QString> stop() = 0;
};

// Reports come on the user-interface thread, through the callbacks the host sets.
class Player {
public:
    virtual ~Player() = default;
    std::function<void(qint64 ms)> onPosition;
    std::function<void(qint64 ms)> onDuration;
    std::function<void()> onPlayingChanged;
    std::function<void()> onFinished;
    // False when the player refuses the file.
    virtual bool play(const QString& path) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual bool isPlaying() const = 0;
};

class Camera {
public:
    virtual ~Camera() = default;
    std::function<void(bool active)> onActiveChanged;
    std::function<void(const QString& error)> onError;
    std::function<void(int request, const QString& fileName)> onImageSaved;
    // request is -1 when the failure is not tied to one picture.
    std::function<void(int request, const QString& error)> onCaptureError;
    virtual bool isActive() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setVideoOutput(QObject* output) = 0;
    virtual bool isReadyForCapture() const = 0;
    // Gives the request id the reports carry.
    virtual int captureToFile(const QString& path) = 0;
};

class Library {
public:
    virtual ~Library() = default;
    // One player per sound, owned by `owner`, gone once the sound has played or failed.
    virtual void playSound(QObject* owner, const QString& source) = 0;
    // Takes down the pipelines of the sounds `owner` still plays (before `owner` goes).
    virtual void stopSounds(QObject* owner) = 0;
    virtual std::unique_ptr<Recorder> recorder() = 0;
    virtual std::unique_ptr<Player> player() = 0;
    // "<description> <<id>>" of every attached camera.
    virtual QStringList cameraNames() = 0;
    // Null when no camera of that name is attached.
    virtual std::unique_ptr<Camera> camera(const QString& name, int fps) = 0;
    // The widget a camera shows its picture in.
    virtual QWidget* videoOutput(QWidget* parent) = 0;
};

// The exported entry of the library.
inline constexpr const char* kEntrySymbol = "quorvex_media_library";
using Entry = Library* (*)();

// In the application: the library, loaded on the first call; null (and one console line, once)
// when it cannot be loaded.
Library* library();
// The library when something has loaded it already, else null (without loading it).
Library* loadedLibrary();

} // namespace media
