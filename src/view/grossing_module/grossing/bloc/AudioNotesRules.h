#pragma once

// The audio notes' pure rules: time texts, the overlay's drag bounds, the player's slider and
// seek, the saved recording's name and the grossing screen's audio shortcuts.

#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>

namespace AudioNotesRules {

// Whole minutes, " : ", the remaining seconds, each with a leading zero below 10
// (65 → "01 : 05", 6000 → "100 : 00").
QString timeText(qint64 seconds);

// Where a new overlay opens: window width − 440 (recorder) or − 300 (saved file), 64 down.
QPoint startPosition(QSize window, PlayingFromWhichPage mode);
// One drag step: the moved corner, or back to (width − 440, 64) when it leaves the bounds.
QPoint dragTo(QPoint corner, QPoint movement, QSize window);

// p / d when 0 < p < d, else 0.
double sliderValue(qint64 positionMs, qint64 durationMs);
qint64 sliderSeekMs(double value, qint64 durationMs);
// Whole seconds of the position plus `seconds`, never below 0, in milliseconds; no upper bound.
qint64 seekTargetMs(qint64 positionMs, int seconds);

// "<accession>_SITE_<site up to its first '.'>_<yyyyMMddHHmmss>.<extension of the file>".
QString recordingAttachmentName(const QString& accession, const QString& siteName, const QDateTime& at,
                                const QString& audioFilePath);

// Whether the record button blinks: only while the recorder overlay is shown and recording (not
// paused, not showing the finished recording, no prompt pending).
bool recordButtonBlinks(bool overlayShown, const AudioRecorder::SharedState& shared, RecordState state);

enum class ShortcutAction {
    none,
    openRecorder,
    playPause, // the player's play/pause, or the recorder's record-or-pause toggle
    stopRecording,
    saveRecording,
    deleteRecording,
    close,
    seekBack,
    seekForward,
    redo,
};

struct ShortcutInput {
    bool control = false;
    QString label; // upper-cased
    bool overlayShown = false;
    bool savedAudioOpen = false;
    bool playerShown = false;
    bool actionPending = false;
    bool recorderMode = false;
};

ShortcutAction shortcutFor(const ShortcutInput& in);

} // namespace AudioNotesRules
