#include "view/widgets/audio/QtAudioDevices.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QUrl>
#include <stdexcept>

QtAudioRecorder::QtAudioRecorder() = default;
QtAudioRecorder::~QtAudioRecorder() = default;

bool QtAudioRecorder::hasAudioInput()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

void QtAudioRecorder::ensure()
{
    if (m_recorder)
        return;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_input = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
    m_recorder = std::make_unique<QMediaRecorder>();
    m_session->setAudioInput(m_input.get());
    m_session->setRecorder(m_recorder.get());
}

void QtAudioRecorder::start(const RecordingSettings& settings, const QString& path)
{
    ensure();
    m_input->setDevice(QMediaDevices::defaultAudioInput());
    QMediaFormat format(QMediaFormat::Wave);
    format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    m_recorder->setMediaFormat(format);
    // Qt has no switches for gain, echo or noise processing: none is applied by default.
    m_recorder->setAudioSampleRate(settings.sampleRate);
    m_recorder->setAudioChannelCount(settings.channels);
    m_recorder->setAudioBitRate(settings.bitRate);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_path = path;
    m_recorder->record();
    if (m_recorder->error() != QMediaRecorder::NoError)
        throw std::runtime_error(m_recorder->errorString().toStdString());
}

void QtAudioRecorder::pause()
{
    if (m_recorder)
        m_recorder->pause();
}

void QtAudioRecorder::resume()
{
    if (m_recorder)
        m_recorder->record();
}

std::optional<QString> QtAudioRecorder::stop()
{
    if (!m_recorder)
        return std::nullopt;
    m_recorder->stop();
    const QUrl actual = m_recorder->actualLocation();
    return actual.isLocalFile() ? actual.toLocalFile() : m_path;
}

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlaybackDevice(parent)
{
}

QtAudioPlayer::~QtAudioPlayer() = default;

void QtAudioPlayer::ensure()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::positionChanged, this, &AudioPlaybackDevice::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &AudioPlaybackDevice::durationChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &AudioPlaybackDevice::playingChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit finished();
    });
}

bool QtAudioPlayer::play(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    ensure();
    m_player->setSource(QUrl::fromLocalFile(path));
    if (m_player->error() != QMediaPlayer::NoError)
        return false;
    m_player->play();
    return m_player->error() == QMediaPlayer::NoError;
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
        m_player->setPosition(ms);
}

bool QtAudioPlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

#include "moc_QtAudioDevices.cpp"
