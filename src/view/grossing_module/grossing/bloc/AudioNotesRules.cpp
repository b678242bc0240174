#include "view/grossing_module/grossing/bloc/AudioNotesRules.h"

#include <cmath>

namespace AudioNotesRules {

QString timeText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1 : %2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QPoint startPosition(QSize window, PlayingFromWhichPage mode)
{
    return {window.width() - (mode == PlayingFromWhichPage::audioRecorder ? 440 : 300), 64};
}

QPoint dragTo(QPoint corner, QPoint movement, QSize window)
{
    const QPoint next = corner + movement;
    if (next.x() + 50 >= window.width() || next.y() + 50 >= window.height() || next.x() + 180 < 0 ||
        next.y() + 50 < 0)
        return {window.width() - 440, 64};
    return next;
}

double sliderValue(qint64 positionMs, qint64 durationMs)
{
    if (positionMs > 0 && positionMs < durationMs)
        return double(positionMs) / double(durationMs);
    return 0;
}

qint64 sliderSeekMs(double value, qint64 durationMs)
{
    return qint64(std::llround(value * double(durationMs)));
}

qint64 seekTargetMs(qint64 positionMs, int seconds)
{
    const qint64 target = positionMs / 1000 + seconds;
    return std::max<qint64>(target, 0) * 1000;
}

QString recordingAttachmentName(const QString& accession, const QString& siteName, const QDateTime& at,
                                const QString& audioFilePath)
{
    const QString site = siteName.section(QLatin1Char('.'), 0, 0);
    const QString file = audioFilePath.section(QLatin1Char('\\'), -1);
    const QString extension = file.section(QLatin1Char('.'), -1);
    return accession + QStringLiteral("_SITE_") + site + QLatin1Char('_') +
           at.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') + extension;
}

ShortcutAction shortcutFor(const ShortcutInput& in)
{
    if (!in.control)
        return ShortcutAction::none;
    if (in.label == QLatin1String("R"))
        return !in.savedAudioOpen && !in.overlayShown ? ShortcutAction::openRecorder : ShortcutAction::none;
    if (!in.overlayShown)
        return ShortcutAction::none;
    const bool finishedRecording = in.recorderMode && !in.actionPending && in.playerShown;
    if (in.label == QLatin1String("P"))
        return ShortcutAction::playPause;
    if (in.label == QLatin1String("S") && in.recorderMode)
        return in.playerShown ? ShortcutAction::saveRecording : ShortcutAction::stopRecording;
    if (in.label == QLatin1String("D") && finishedRecording)
        return ShortcutAction::deleteRecording;
    if (in.label == QLatin1String("Q"))
        return ShortcutAction::close;
    if (in.label == QLatin1String("B"))
        return ShortcutAction::seekBack;
    if (in.label == QLatin1String("F"))
        return ShortcutAction::seekForward;
    if (in.label == QLatin1String("Y") && finishedRecording)
        return ShortcutAction::redo;
    return ShortcutAction::none;
}

bool recordButtonBlinks(bool overlayShown, const AudioRecorder::SharedState& shared, RecordState state)
{
    return overlayShown && !shared.isAudioActionPending && !shared.isPlayerShown &&
           shared.playingFromWhichPage == PlayingFromWhichPage::audioRecorder && state == RecordState::record;
}

} // namespace AudioNotesRules
