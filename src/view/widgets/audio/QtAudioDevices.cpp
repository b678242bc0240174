/*
 * Adapts the media library's recorder and player to the app's audio device interfaces. Each class
 * makes its backend object on first need and keeps it for later calls. Until then pause, resume,
 * stop and seek do nothing, and a library that cannot be loaded shows up as false or, when
 * starting a recording, as an exception.
 */
#include "view/widgets/audio/QtAudioDevices.h"

#include "view/widgets/media/MediaLibrary.h"

#include <QFileInfo>
#include <stdexcept>

QtAudioRecorder::QtAudioRecorder() = default;
// Defined here because the header only forward-declares media::Recorder, and unique_ptr needs the
// full type to delete it.
QtAudioRecorder::~QtAudioRecorder() = default;

// Asking creates the recorder, which a later start then reuses.
bool QtAudioRecorder::hasAudioInput()
{
    media::Library* library = media::library();
    if (!library)
        return false;
    if (!m_recorder)
        m_recorder = library->recorder();
    return m_recorder->hasAudioInput();
}

// There is no return value to report failure with, so a missing library throws; callers must be
// ready for it.
void QtAudioRecorder::start(const RecordingSettings& settings, const QString& path)
{
    if (!m_recorder) {
        media::Library* library = media::library();
        if (!library)
            throw std::runtime_error("the media library cannot be loaded");
        m_recorder = library->recorder();
    }
    m_recorder->start(settings.sampleRate, settings.channels, settings.bitRate, path);
}

void QtAudioRecorder::pause()
{
    if (m_recorder)
        m_recorder->pause();
}

void QtAudioRecorder::resume()
{
    if (m_recorder)
        m_recorder->resume();
}

// Gives no path when no recorder was ever created.
std::optional<QString> QtAudioRecorder::stop()
{
    return m_recorder ? m_recorder->stop() : std::nullopt;
}

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlaybackDevice(parent)
{
}

QtAudioPlayer::~QtAudioPlayer() = default;

// Makes the player once and wires its callbacks to this object's signals. Returns false if the
// library is missing, and the next call tries again.
bool QtAudioPlayer::ensure()
{
    if (m_player)
        return true;
    media::Library* library = media::library();
    if (!library)
        return false;
    m_player = library->player();
    m_player->onPosition = [this](qint64 ms) { emit positionChanged(ms); };
    m_player->onDuration = [this](qint64 ms) { emit durationChanged(ms); };
    m_player->onPlayingChanged = [this] { emit playingChanged(); };
    m_player->onFinished = [this] { emit finished(); };
    return true;
}

bool QtAudioPlayer::play(const QString& path)
{
    // The file is checked first, so a missing path fails without loading the library.
    if (!QFileInfo(path).isFile() || !ensure())
        return false;
    return m_player->play(path);
}

void QtAudioPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void QtAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void QtAudioPlayer::seek(qint64 ms)
{
    if (m_player)
        m_player->seek(ms);
}

bool QtAudioPlayer::isPlaying() const
{
    return m_player && m_player->isPlaying();
}

#include "moc_QtAudioDevices.cpp"
