/*
 * Keeps a borrowed pointer to the installed player, with a refusing one behind it, so callers need
 * no null check.
 */
#include "data/services/audio_recorder_services/AudioPlayback.h"

namespace AudioPlayback {

namespace {

class NoPlayer final : public AudioPlaybackDevice {
public:
    bool play(const QString&) override { return false; }
    void pause() override {}
    void stop() override {}
    void seek(qint64) override {}
    bool isPlaying() const override { return false; }
};

AudioPlaybackDevice*& installed()
{
    static AudioPlaybackDevice* d = nullptr;
    return d;
}

} // namespace

// Chosen anew on each call: a reference kept across setDevice still names the earlier player.
AudioPlaybackDevice& device()
{
    static NoPlayer none;
    return installed() ? *installed() : none;
}

void setDevice(AudioPlaybackDevice* d)
{
    installed() = d;
}

} // namespace AudioPlayback

#include "moc_AudioPlayback.cpp"
