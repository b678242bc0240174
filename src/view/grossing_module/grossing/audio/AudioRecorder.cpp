#include "view/grossing_module/grossing/audio/AudioRecorder.h"

#include "app/CorvaLog.h"
#include "data/services/audio_recorder_services/AudioPlayback.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "utils/Async.h"
#include "utils/FileUtils.h"
#include "utils/ScreenInterface.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/TintedIcon.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesRules.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPointer<AudioRecorderOverlay>& overlay()
{
    static QPointer<AudioRecorderOverlay> o;
    return o;
}

AudioRecorder::SharedState& shared()
{
    return AudioRecorder::shared();
}

} // namespace

void AudioRecorderOverlay::install(QWidget* anchor)
{
    const QPointer<QWidget> guard(anchor);
    AudioRecorder::SharedState& s = shared();
    s.overlayMounted = [] { return !overlay().isNull(); };
    s.insertOverlay = [guard] {
        QWidget* window = guard ? OverlayDialog::hostWindow(guard) : nullptr;
        if (!window || overlay())
            return;
        // Over an open route (the audio files dialog) the overlay must live in that route, or the
        // route's modality would block it.
        QWidget* route = OverlayDialog::topRoute(window);
        auto* shown = new AudioRecorderOverlay(route ? static_cast<QWidget*>(route) : window, window);
        overlay() = shown;
        // The overlay goes with the screen that opened it: no dictation outlives its jar's screen.
        QObject::connect(guard.data(), &QObject::destroyed, shown, [] { AudioNotes::closeWithScreen(); });
    };
    s.removeOverlay = [] {
        if (AudioRecorderOverlay* o = overlay()) {
            overlay().clear();
            o->hide();
            o->deleteLater();
        }
    };
}

AudioRecorderOverlay* AudioRecorderOverlay::current()
{
    return overlay();
}

AudioRecorderOverlay::AudioRecorderOverlay(QWidget* host, QWidget* window) : QFrame(host), m_window(window)
{
    setObjectName(QStringLiteral("audioOverlay"));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("#audioOverlay { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(ThemeColor::borderBlue));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);

    // Recorder controls.
    m_recorder = new QWidget(this);
    auto* row = new QHBoxLayout(m_recorder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_stop = roundButton(QStringLiteral("audioStopButton"), 56, m_recorder);
    m_toggle = roundButton(QStringLiteral("audioRecordToggle"), 56, m_recorder);
    m_elapsed = new QLabel(m_recorder);
    m_elapsed->setObjectName(QStringLiteral("audioElapsed"));
    m_elapsed->setMinimumWidth(74);
    m_elapsed->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(ThemeColor::brandBlue));
    auto* close = roundButton(QStringLiteral("audioCloseButton"), 56, m_recorder);
    close->setIcon(Utils::tintedIcon(QStringLiteral("audio_close"), QColor(ThemeColor::brandBlue), 30));
    row->addWidget(m_stop);
    row->addWidget(m_toggle);
    row->addWidget(m_elapsed);
    row->addWidget(close);
    column->addWidget(m_recorder);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("audioMessage"));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::mandatoryRed));
    column->addWidget(m_message);
    connect(m_stop, &QToolButton::clicked, this, [] { AudioNotes::onStop(); });
    connect(m_toggle, &QToolButton::clicked, this, [] { AudioNotes::recorderToggle(); });
    connect(close, &QToolButton::clicked, this,
            [] { detach(AudioNotes::onCloseRecord(), QStringLiteral("AudioRecorder: ")); });

    // Player.
    m_player = new QWidget(this);
    m_player->setMaximumWidth(260);
    auto* playerColumn = new QVBoxLayout(m_player);
    playerColumn->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(m_player);
    m_title->setObjectName(QStringLiteral("audioPlayerTitle"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_title->setWordWrap(true);
    m_playerClose = roundButton(QStringLiteral("audioPlayerClose"), 28, m_player);
    m_playerClose->setIcon(
        Utils::tintedIcon(QStringLiteral("audio_close"), QColor(ThemeColor::brandBlue), 18));
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_playerClose, 0, Qt::AlignTop);
    playerColumn->addLayout(titleRow);
    auto* sliderRow = new QHBoxLayout;
    m_positionText = new QLabel(m_player);
    m_positionText->setObjectName(QStringLiteral("audioPosition"));
    m_slider = new QSlider(Qt::Horizontal, m_player);
    m_slider->setObjectName(QStringLiteral("audioSlider"));
    m_slider->setRange(0, 1000);
    m_slider->setMinimumWidth(110);
    m_durationText = new QLabel(m_player);
    m_durationText->setObjectName(QStringLiteral("audioDuration"));
    sliderRow->addWidget(m_positionText);
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_durationText);
    playerColumn->addLayout(sliderRow);
    auto* controls = new QHBoxLayout;
    m_back = roundButton(QStringLiteral("audioBack"), 40, m_player);
    m_back->setIcon(Utils::tintedIcon(QStringLiteral("audio_replay10"), QColor(ThemeColor::brandBlue), 24));
    m_playPause = roundButton(QStringLiteral("audioPlayPause"), 40, m_player);
    m_forward = roundButton(QStringLiteral("audioForward"), 40, m_player);
    m_forward->setIcon(
        Utils::tintedIcon(QStringLiteral("audio_forward10"), QColor(ThemeColor::brandBlue), 24));
    controls->addStretch(1);
    controls->addWidget(m_back);
    controls->addWidget(m_playPause);
    controls->addWidget(m_forward);
    controls->addStretch(1);
    playerColumn->addLayout(controls);
    m_recordingActions = new QWidget(m_player);
    auto* actions = new QHBoxLayout(m_recordingActions);
    actions->setContentsMargins(0, 4, 0, 0);
    m_save = roundButton(QStringLiteral("audioSave"), 40, m_recordingActions);
    m_save->setIcon(Utils::tintedIcon(QStringLiteral("save"), QColor(ThemeColor::brandBlue), 24));
    m_redo = roundButton(QStringLiteral("audioRedo"), 40, m_recordingActions);
    m_redo->setIcon(Utils::tintedIcon(QStringLiteral("audio_undo"), QColor(ThemeColor::brandBlue), 24));
    m_delete = roundButton(QStringLiteral("audioDelete"), 40, m_recordingActions);
    m_delete->setIcon(Utils::tintedIcon(QStringLiteral("delete"), QColor(ThemeColor::mandatoryRed), 24));
    actions->addStretch(1);
    actions->addWidget(m_save);
    actions->addWidget(m_redo);
    actions->addWidget(m_delete);
    actions->addStretch(1);
    playerColumn->addWidget(m_recordingActions);
    column->addWidget(m_player);

    connect(m_back, &QToolButton::clicked, this, [] { AudioNotes::seek(-10); });
    connect(m_forward, &QToolButton::clicked, this, [] { AudioNotes::seek(10); });
    connect(m_playPause, &QToolButton::clicked, this, [] { AudioNotes::handlePlayPause(); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (!shared().isAudioActionPending)
            AudioPlayback::device().seek(
                AudioNotesRules::sliderSeekMs(m_slider->value() / 1000.0, m_duration));
    });
    connect(m_save, &QToolButton::clicked, this, [] {
        detach(AudioNotes::saveAudio(CorvaLog::current().get<GrossingBloc>()),
               QStringLiteral("AudioPlayer: "));
    });
    connect(m_redo, &QToolButton::clicked, this,
            [] { detach(AudioNotes::redoAudio(), QStringLiteral("AudioPlayer: ")); });
    connect(m_delete, &QToolButton::clicked, this,
            [] { detach(AudioNotes::deleteAudio(), QStringLiteral("AudioPlayer: ")); });
    connect(m_playerClose, &QToolButton::clicked, this, [] {
        CorvaLog::current().get<GrossingBloc>().add(ClearAudioFilePathEvent{});
        AudioNotes::closeAudio();
    });

    const QSize screen = shared().screenSize.isValid() ? shared().screenSize : window->size();
    m_position = AudioNotesRules::startPosition(screen, shared().playingFromWhichPage);
    host->installEventFilter(this);
    AudioRecorderServices::setKey([self = QPointer<AudioRecorderOverlay>(this)] {
        if (self)
            self->render();
    });
    render();
    show();
    raise();
    if (shared().playingFromWhichPage == PlayingFromWhichPage::audioRecorder)
        startRecorderMode();
}

AudioRecorderOverlay::~AudioRecorderOverlay()
{
    tearDownPlayer();
    // Removed by someone else (sign-out, leaving the screen) while recording: the recorder stops
    // and the unsaved file goes, rather than recording on with nobody to stop it.
    if (AudioRecorderServices::recordState() != RecordState::stop)
        if (const std::optional<QString> path = AudioRecorderServices::stopRecording())
            Utils::deleteFileWithPath(*path);
    if (overlay() == this || overlay().isNull())
        AudioRecorderServices::clearKey();
}

QToolButton* AudioRecorderOverlay::roundButton(const QString& name, int size, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setFixedSize(size, size);
    b->setIconSize(QSize(size * 30 / 56, size * 30 / 56));
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }"
                                    "QToolButton:disabled { background: %3; }")
                         .arg(ThemeColor::lightBlue)
                         .arg(size / 2)
                         .arg(ThemeColor::dividerGrey));
    return b;
}

void AudioRecorderOverlay::startRecorderMode()
{
    // After the first frame: the loading overlay, the start, then the loading overlay closes even
    // when the start opened "Access Denied" (that dialog stays).
    QTimer::singleShot(0, this, [self = QPointer<AudioRecorderOverlay>(this)] {
        if (!self)
            return;
        ScreenInterface& screen = Utils::navigatorKey();
        screen.showLoader();
        AudioRecorderServices::startRecording();
        // Only a recorder that records holds the screen (no microphone: it only says so).
        shared().isAudioOverlayActive = AudioRecorderServices::recordState() == RecordState::record;
        if (shared().caseHeaderRefresh)
            shared().caseHeaderRefresh([] {});
        if (self)
            self->render();
        QTimer::singleShot(0, [] { Utils::navigatorKey().closeLoader(); });
    });
}

void AudioRecorderOverlay::render()
{
    const AudioRecorder::SharedState& s = shared();
    const bool playerShown = s.isPlayerShown;
    m_recorder->setVisible(!playerShown);
    m_message->setVisible(!playerShown && !AudioRecorderServices::message().isEmpty());
    m_player->setVisible(playerShown);
    if (playerShown) {
        if (!m_playerSetUp)
            setUpPlayer();
        renderPlayer();
    } else {
        if (m_playerSetUp)
            tearDownPlayer();
        const RecordState state = AudioRecorderServices::recordState();
        const bool stopped = state == RecordState::stop;
        m_stop->setIcon(Utils::tintedIcon(QStringLiteral("audio_stop"),
                                          QColor(stopped ? ThemeColor::grey : ThemeColor::brandBlue), 30));
        m_stop->setStyleSheet(
            m_stop->styleSheet().replace(stopped ? ThemeColor::lightBlue : ThemeColor::dividerGrey,
                                         stopped ? ThemeColor::dividerGrey : ThemeColor::lightBlue));
        m_toggle->setIcon(Utils::tintedIcon(state == RecordState::record ? QStringLiteral("audio_pause")
                                                                         : QStringLiteral("audio_play"),
                                            QColor(ThemeColor::brandBlue), 30));
        m_toggle->setProperty("recording", state == RecordState::record);
        m_toggle->setEnabled(!s.isAudioActionPending);
        m_elapsed->setText(AudioNotesRules::timeText(AudioRecorderServices::recordSeconds()));
        m_message->setText(AudioRecorderServices::message());
    }
    adjustSize();
    move(m_position);
    raise();
}

void AudioRecorderOverlay::setUpPlayer()
{
    m_playerSetUp = true;
    m_duration = 0;
    AudioPlaybackDevice& player = AudioPlayback::device();
    const QPointer<AudioRecorderOverlay> self(this);
    m_playerConnections << connect(&player, &AudioPlaybackDevice::positionChanged, this, [this](qint64 ms) {
        AudioNotes::setPosition(ms);
        renderPlayer();
    });
    m_playerConnections << connect(&player, &AudioPlaybackDevice::durationChanged, this, [this](qint64 ms) {
        m_duration = ms;
        renderPlayer();
    });
    m_playerConnections << connect(&player, &AudioPlaybackDevice::finished, this, [this] {
        AudioPlayback::device().stop();
        renderPlayer();
    });
    m_playerConnections << connect(&player, &AudioPlaybackDevice::playingChanged, this,
                                   [this] { renderPlayer(); });
    // A recording is loaded (its duration known) without playing on; a saved note plays.
    const bool recorderMode = shared().playingFromWhichPage == PlayingFromWhichPage::audioRecorder;
    if (AudioNotes::play() && recorderMode)
        AudioPlayback::device().pause();
}

void AudioRecorderOverlay::tearDownPlayer()
{
    for (const QMetaObject::Connection& c : std::as_const(m_playerConnections))
        disconnect(c);
    m_playerConnections.clear();
    m_playerSetUp = false;
}

void AudioRecorderOverlay::renderPlayer()
{
    const AudioRecorder::SharedState& s = shared();
    const bool files = s.playingFromWhichPage == PlayingFromWhichPage::audioFiles;
    const bool pending = s.isAudioActionPending;
    m_title->setVisible(files);
    m_playerClose->setVisible(files);
    m_title->setText(s.audioFileName);
    m_recordingActions->setVisible(!files);
    const qint64 position = AudioNotes::position();
    m_positionText->setText(AudioNotesRules::timeText(position / 1000));
    m_durationText->setText(AudioNotesRules::timeText(m_duration / 1000));
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(AudioNotesRules::sliderValue(position, m_duration) * 1000));
    const bool playing = AudioPlayback::device().isPlaying();
    m_playPause->setIcon(
        Utils::tintedIcon(playing ? QStringLiteral("audio_pause") : QStringLiteral("audio_play"),
                          QColor(ThemeColor::brandBlue), 24));
    m_playPause->setProperty("playing", playing);
    m_back->setEnabled(!pending);
    m_playPause->setEnabled(!pending);
    m_redo->setEnabled(!pending);
    m_delete->setEnabled(!pending);
    m_slider->setEnabled(!pending);
}

void AudioRecorderOverlay::mousePressEvent(QMouseEvent* event)
{
    m_dragStart = event->globalPosition().toPoint();
    event->accept();
}

void AudioRecorderOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint now = event->globalPosition().toPoint();
    const QSize screen =
        shared().screenSize.isValid() ? shared().screenSize : (m_window ? m_window->size() : size());
    m_position = AudioNotesRules::dragTo(m_position, now - m_dragStart, screen);
    m_dragStart = now;
    move(m_position);
    event->accept();
}

bool AudioRecorderOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The route that held the overlay closes: the overlay stays, on the application window.
    if (watched == parentWidget() && event->type() == QEvent::Hide && m_window &&
        parentWidget() != m_window) {
        parentWidget()->removeEventFilter(this);
        setParent(m_window);
        m_window->installEventFilter(this);
        show();
        move(m_position);
        raise();
        return false;
    }
    // Widgets added to the window later must not cover the overlay.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [self = QPointer<AudioRecorderOverlay>(this)] {
            if (self)
                self->raise();
        });
    return QFrame::eventFilter(watched, event);
}

#include "moc_AudioRecorder.cpp"
