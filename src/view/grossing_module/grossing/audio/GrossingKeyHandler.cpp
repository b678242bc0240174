#include "view/grossing_module/grossing/audio/GrossingKeyHandler.h"

#include "app/CorvaLog.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesRules.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

using AudioNotesRules::ShortcutAction;

GrossingKeyHandler::GrossingKeyHandler(QObject* parent, std::function<void()> openRecorder)
    : QObject(parent), m_openRecorder(std::move(openRecorder))
{
    qApp->installEventFilter(this);
}

GrossingKeyHandler::~GrossingKeyHandler()
{
    qApp->removeEventFilter(this);
}

bool GrossingKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // A key counts once, where it starts: at the focused widget, or at the window while nothing
    // has the focus. From there it travels up to the window, and the description's web page
    // hands every key it does not use back to the view's parent as a copy: neither is a new key.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget == focus : widget->isWindow())
        handle(static_cast<QKeyEvent*>(event));
    return false;
}

void GrossingKeyHandler::handle(QKeyEvent* key)
{
    GrossingBloc& bloc = CorvaLog::current().get<GrossingBloc>();
    if (!bloc.loaded())
        return;
    const AudioRecorder::SharedState& s = AudioRecorder::shared();
    AudioNotesRules::ShortcutInput in;
    in.control = key->modifiers().testFlag(Qt::ControlModifier);
    const int code = key->key();
    in.label = code >= Qt::Key_A && code <= Qt::Key_Z ? QString(QChar(code)) : key->text().toUpper();
    in.overlayShown = AudioRecorder::isOverlayShown();
    in.savedAudioOpen = s.isSavedAudioOpen;
    in.playerShown = s.isPlayerShown;
    in.actionPending = s.isAudioActionPending;
    in.recorderMode = s.playingFromWhichPage == PlayingFromWhichPage::audioRecorder;
    const ShortcutAction action = AudioNotesRules::shortcutFor(in);
    const QString prefix = QStringLiteral("Grossing shortcuts: ");
    switch (action) {
    case ShortcutAction::none:
        break;
    case ShortcutAction::openRecorder: {
        AudioRecorder::SharedState& audio = AudioRecorder::shared();
        audio.isPlayerShown = false;
        audio.playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        QTimer::singleShot(0, this, [this] {
            if (m_openRecorder)
                m_openRecorder();
        });
        break;
    }
    case ShortcutAction::playPause:
        QTimer::singleShot(0, this, [] {
            if (AudioRecorder::shared().isPlayerShown)
                AudioNotes::handlePlayPause();
            else
                AudioNotes::recorderToggle();
        });
        break;
    case ShortcutAction::stopRecording:
        QTimer::singleShot(0, this, [] { AudioNotes::onStop(); });
        break;
    case ShortcutAction::saveRecording:
        QTimer::singleShot(0, this, [prefix] {
            detach(AudioNotes::saveAudio(CorvaLog::current().get<GrossingBloc>()), prefix);
        });
        break;
    case ShortcutAction::deleteRecording:
        QTimer::singleShot(0, this, [prefix] { detach(AudioNotes::deleteAudio(), prefix); });
        break;
    case ShortcutAction::close:
        QTimer::singleShot(0, this, [prefix, recorder = in.recorderMode] {
            if (recorder)
                detach(AudioNotes::onCloseRecord(), prefix);
            else
                AudioNotes::closeAudio();
            CorvaLog::current().get<GrossingBloc>().add(ClearAudioFilePathEvent{});
        });
        break;
    case ShortcutAction::seekBack:
        QTimer::singleShot(0, this, [] { AudioNotes::seek(-10); });
        break;
    case ShortcutAction::seekForward:
        QTimer::singleShot(0, this, [] { AudioNotes::seek(10); });
        break;
    case ShortcutAction::redo:
        QTimer::singleShot(0, this, [prefix] { detach(AudioNotes::redoAudio(), prefix); });
        break;
    }
    Utils::updateLastUpdatedTime();
}

#include "moc_GrossingKeyHandler.cpp"
