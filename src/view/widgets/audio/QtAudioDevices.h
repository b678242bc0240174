#pragma once

// The audio notes' recorder and player on Qt Multimedia, through the media library (loaded on
// first use). Both create their platform objects on first use.

#include "data/services/audio_recorder_services/AudioPlayback.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"

#include <memory>

namespace media {
class Player;
class Recorder;
} // namespace media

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
    std::unique_ptr<media::Recorder> m_recorder;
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
    bool ensure();
    std::unique_ptr<media::Player> m_player;
};
