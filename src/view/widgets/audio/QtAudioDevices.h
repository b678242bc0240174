#pragma once

// The audio notes' recorder and player on Qt Multimedia (its default GStreamer backend: the
// ffmpeg one crashes without an audio device). Both create their platform objects on first use.

#include "data/services/audio_recorder_services/AudioPlayback.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"

#include <memory>

class QAudioInput;
class QAudioOutput;
class QMediaCaptureSession;
class QMediaPlayer;
class QMediaRecorder;

class QtAudioRecorder final : public AudioRecorderDevice {
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;
    bool hasPermission() override { return true; }
    bool hasAudioInput() override;
    void start(const RecordingSettings& settings, const QString& path) override;
    void pause() override;
    void resume() override;
    std::optional<QString> stop() override;

private:
    void ensure();
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    QString m_path;
};

class QtAudioPlayer final : public AudioPlaybackDevice {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;
    bool play(const QString& path) override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    bool isPlaying() const override;

private:
    void ensure();
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
};
