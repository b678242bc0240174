// Qt Multimedia behind the plain interfaces of MediaLibrary.h (its default GStreamer backend: the
// ffmpeg one crashes without an audio device). Built as the library quorvex_media.

#include "view/widgets/media/MediaLibrary.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <stdexcept>

namespace {

// Records WAV audio through a capture session that is built on the first start and kept for later
// recordings. Until then pause() and resume() do nothing and stop() gives nothing.
class QtRecorder final : public media::Recorder {
public:
    bool hasAudioInput() override { return !QMediaDevices::audioInputs().isEmpty(); }

    void start(int sampleRate, int channels, int bitRate, const QString& path) override
    {
        ensure();
        // The default input is looked up for each recording, so a change of microphone since the
        // last one is taken into account.
        m_input->setDevice(QMediaDevices::defaultAudioInput());
        QMediaFormat format(QMediaFormat::Wave);
        format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
        m_recorder->setMediaFormat(format);
        // Qt has no switches for gain, echo or noise processing: none is applied by default.
        m_recorder->setAudioSampleRate(sampleRate);
        m_recorder->setAudioChannelCount(channels);
        m_recorder->setAudioBitRate(bitRate);
        m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
        // Kept as the answer of stop() for when the recorder reports no local file.
        m_path = path;
        m_recorder->record();
        // An error that is set by the time record() returns reaches the caller as the exception
        // the interface promises.
        if (m_recorder->error() != QMediaRecorder::NoError)
            throw std::runtime_error(m_recorder->errorString().toStdString());
    }

    void pause() override
    {
        if (m_recorder)
            m_recorder->pause();
    }

    void resume() override
    {
        // On a paused recorder record() continues the same recording instead of beginning a new
        // one.
        if (m_recorder)
            m_recorder->record();
    }

    std::optional<QString> stop() override
    {
        if (!m_recorder)
            return std::nullopt;
        m_recorder->stop();
        // Qt may alter the location it was given, for example by adding a file extension, so the
        // actual one goes before the requested one.
        const QUrl actual = m_recorder->actualLocation();
        return actual.isLocalFile() ? actual.toLocalFile() : m_path;
    }

private:
    // Builds the parts once and returns at once on later calls. The session only refers to the
    // input and the recorder, so this object has to own all three.
    void ensure()
    {
        if (m_recorder)
            return;
        m_session = std::make_unique<QMediaCaptureSession>();
        m_input = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
        m_recorder = std::make_unique<QMediaRecorder>();
        m_session->setAudioInput(m_input.get());
        m_session->setRecorder(m_recorder.get());
    }

    // Members are destroyed in reverse order: the recorder goes first, then the input, and last
    // the session that refers to both.
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    QString m_path;
};

// Plays local files through one media player, made on the first play() and reused afterwards;
// before that the other controls do nothing. Qt's signals are passed to the host's callbacks,
// which are looked up at each report, so the host may set or replace them after playback has
// begun.
class QtPlayer final : public media::Player {
public:
    bool play(const QString& path) override
    {
        ensure();
        m_player->setSource(QUrl::fromLocalFile(path));
        // The error is read twice: a file refused on being set is not started, and a refusal on
        // starting gives false as well.
        if (m_player->error() != QMediaPlayer::NoError)
            return false;
        m_player->play();
        return m_player->error() == QMediaPlayer::NoError;
    }

    void pause() override
    {
        if (m_player)
            m_player->pause();
    }

    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    void seek(qint64 ms) override
    {
        if (m_player)
            m_player->setPosition(ms);
    }

    bool isPlaying() const override
    {
        return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    }

private:
    void ensure()
    {
        if (m_player)
            return;
        m_player = std::make_unique<QMediaPlayer>();
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
        // With the player as context these connections end with it, and the lambdas cannot outlive
        // this object, which owns the player.
        QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, m_player.get(), [this](qint64 ms) {
            if (onPosition)
                onPosition(ms);
        });
        QObject::connect(m_player.get(), &QMediaPlayer::durationChanged, m_player.get(), [this](qint64 ms) {
            if (onDuration)
                onDuration(ms);
        });
        QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(), [this] {
            if (onPlayingChanged)
                onPlayingChanged();
        });
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                         [this](QMediaPlayer::MediaStatus status) {
                             // Reaching the end of the file counts as finished; a stop() halfway
                             // is reported through onPlayingChanged instead.
                             if (status == QMediaPlayer::EndOfMedia && onFinished)
                                 onFinished();
                         });
    }

    // The output outlives the player that uses it.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};

// The id tells two cameras of the same model apart. camera() compares against this very text, so a
// change here alters the names it accepts.
QString deviceName(const QCameraDevice& device)
{
    return device.description() + QStringLiteral(" <") + QString::fromUtf8(device.id()) + QStringLiteral(">");
}

// The largest picture the camera offers, preferring formats that can run at the asked rate.
QCameraFormat chooseFormat(const QCameraDevice& device, int fps)
{
    QCameraFormat best;
    auto area = [](const QCameraFormat& f) {
        // Widened to 64 bits before multiplying, so the product cannot overflow an int.
        return qint64(f.resolution().width()) * f.resolution().height();
    };
    for (const QCameraFormat& f : device.videoFormats()) {
        const bool rateFits = f.minFrameRate() <= fps && fps <= f.maxFrameRate();
        const bool bestFits = !best.isNull() && best.minFrameRate() <= fps && fps <= best.maxFrameRate();
        // The rate goes before the size. Asked for 30 fps, 1280x720 at 30 beats 1920x1080 at no
        // more than 15, whichever is listed first; when both fit or both do not, the larger area
        // wins, and on equal areas the earlier format stays.
        if (best.isNull() || (rateFits && !bestFits) || (rateFits == bestFits && area(f) > area(best)))
            best = f;
    }
    return best;
}

// Joins one camera and a still-picture capture in a session and passes Qt's signals to the host's
// callbacks. The format is settled in the constructor, before start() can be called.
class QtCamera final : public media::Camera {
public:
    QtCamera(const QCameraDevice& device, int fps) : m_camera(device)
    {
        const QCameraFormat format = chooseFormat(device, fps);
        // The format is null when the camera lists none; camera and capture then keep Qt's own
        // defaults.
        if (!format.isNull())
            m_camera.setCameraFormat(format);
        m_capture.setFileFormat(QImageCapture::JPEG);
        if (!format.isNull())
            m_capture.setResolution(format.resolution());
        // Still pictures only: no audio input is attached.
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        QObject::connect(&m_camera, &QCamera::activeChanged, &m_camera, [this](bool active) {
            if (onActiveChanged)
                onActiveChanged(active);
        });
        QObject::connect(&m_camera, &QCamera::errorOccurred, &m_camera,
                         [this](QCamera::Error error, const QString& text) {
                             if (error != QCamera::NoError && onError)
                                 onError(text);
                         });
        QObject::connect(&m_capture, &QImageCapture::imageSaved, &m_capture,
                         [this](int id, const QString& fileName) {
                             if (onImageSaved)
                                 onImageSaved(id, fileName);
                         });
        QObject::connect(&m_capture, &QImageCapture::errorOccurred, &m_capture,
                         [this](int id, QImageCapture::Error, const QString& text) {
                             if (onCaptureError)
                                 onCaptureError(id, text);
                         });
    }

    bool isActive() const override { return m_camera.isActive(); }
    void start() override { m_camera.start(); }
    void stop() override { m_camera.stop(); }
    void setVideoOutput(QObject* output) override { m_session.setVideoOutput(output); }
    bool isReadyForCapture() const override { return m_capture.isReadyForCapture(); }
    int captureToFile(const QString& path) override { return m_capture.captureToFile(path); }

private:
    // Declared first so that it is destroyed last, after the capture and the camera it refers to.
    QMediaCaptureSession m_session;
    QCamera m_camera;
    QImageCapture m_capture;
};

// Hands out recorders, players and cameras, and plays sounds itself. It keeps no list of the
// sounds: their players are children of the owner, where stopSounds() finds them again.
class QtLibrary final : public media::Library {
public:
    void playSound(QObject* owner, const QString& source) override
    {
        // One player per sound, so sounds in quick succession overlap instead of cutting each
        // other off.
        auto* player = new QMediaPlayer(owner);
        // A child of the player, so it is deleted along with it.
        auto* output = new QAudioOutput(player);
        player->setAudioOutput(output);
        // The GStreamer backend of Qt 6.4 can crash when a player is destroyed with its pipeline
        // still set up: the pipeline is taken down first (empty source), then the player goes.
        auto release = [player] {
            player->stop();
            player->setSource(QUrl());
            player->deleteLater();
        };
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                         [player, release](QMediaPlayer::MediaStatus s) {
                             // Queued, so the player is not taken down inside its own signal. With
                             // the player as the timer's context, the call is dropped if the
                             // player has gone by then.
                             if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                                 QTimer::singleShot(0, player, release);
                         });
        // A bad source can raise both InvalidMedia and an error and so queue the release twice; a
        // repeated deleteLater() still deletes once.
        QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                         [player, release] { QTimer::singleShot(0, player, release); });
        // Set after the connections, so a failure reported straight away is not missed. The text
        // is read as a URL here, not as a file path as in QtPlayer.
        player->setSource(QUrl(source));
        player->play();
    }

    void stopSounds(QObject* owner) override
    {
        // The search covers the owner's whole subtree. The players are emptied but not deleted, as
        // they go with their parent.
        for (QMediaPlayer* player : owner->findChildren<QMediaPlayer*>()) {
            player->stop();
            player->setSource(QUrl());
        }
    }

    std::unique_ptr<media::Recorder> recorder() override { return std::make_unique<QtRecorder>(); }

    std::unique_ptr<media::Player> player() override { return std::make_unique<QtPlayer>(); }

    QStringList cameraNames() override
    {
        QStringList out;
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            out.append(deviceName(device));
        return out;
    }

    std::unique_ptr<media::Camera> camera(const QString& name, int fps) override
    {
        QCameraDevice chosen;
        // Devices are listed anew on each call, so a camera plugged in since then is found;
        // without a match the default-made device stays null.
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            if (deviceName(device) == name)
                chosen = device;
        if (chosen.isNull())
            return nullptr;
        return std::make_unique<QtCamera>(chosen, fps);
    }

    QWidget* videoOutput(QWidget* parent) override { return new QVideoWidget(parent); }
};

} // namespace

// C linkage keeps the name unmangled, so it can be found in the library under kEntrySymbol.
extern "C" Q_DECL_EXPORT media::Library* quorvex_media_library()
{
    // Built on the first call and shared by later ones; the caller gets a pointer it must not
    // delete.
    static QtLibrary library;
    return &library;
}
