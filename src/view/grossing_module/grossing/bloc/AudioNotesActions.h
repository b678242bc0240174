#pragma once

// What the audio overlay's controls, its player and the grossing screen's shortcuts do: the
// recorder's toggle, stop and close, and the player's play, seek, save, redo, delete and close.
// Headless: dialogs go through the screen interface, the devices through their interfaces.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>

class GrossingBloc;

namespace AudioNotes {

inline const QString kLoseRecording = QStringLiteral("You'll lose your recording. Do you wish to continue?");
inline const QString kRedoQuestion =
    QStringLiteral("Recording will be deleted, are you sure you want continue?");
inline const QString kFailedToPlay = QStringLiteral("Failed to play the audio");
inline const QString kNoInternet = QStringLiteral("No internet connection!");
inline const QString kSubCategory = QStringLiteral("Grossing transcription");

// Refreshes the overlay's content (recorder controls or player).
void refresh();

// Recorder controls.
void recorderToggle();
void onStop();
QCoro::Task<> onCloseRecord();

// Player. The last position the player reported (kept across files).
qint64 position();
void setPosition(qint64 ms);
bool play();
void handlePlayPause();
void seek(int seconds);
// The wall clock that names saved recordings; empty restores the system's.
void setNow(std::function<QDateTime()> now);
QCoro::Task<> saveAudio(GrossingBloc& bloc);
QCoro::Task<> deleteAudio();
QCoro::Task<> redoAudio();
void closeAudio();
// Whether leaving the jar (Finish, the site marked not submitted, the load-error page's Close) must
// wait for the dictation the recorder holds, which would go with the screen; says so when it must.
bool refuseLeavingJar();
// The screen that opened the overlay is gone, and the overlay goes with it: a recording under way
// stops, and a recording never saved is deleted.
void closeWithScreen();
// The session ends: the overlay closes with the screen, and the notes forget the jar and the name
// of its last recording (an upload still on its way keeps them until it ends).
void forgetSession();

} // namespace AudioNotes
