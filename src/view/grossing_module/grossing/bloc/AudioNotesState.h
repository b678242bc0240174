#pragma once

// The process-wide state of the grossing audio notes: the overlay's mode and flags that the
// grossing screen, its state holder and repository, the session watch and the overlay read and
// write. The overlay itself installs how it is shown and removed; until then it never shows.

#include "data/models/JarDetailsModel.h"

#include <QSize>
#include <QString>
#include <functional>

enum class PlayingFromWhichPage { audioFiles, audioRecorder };

namespace AudioRecorder {

struct SharedState {
    PlayingFromWhichPage playingFromWhichPage = PlayingFromWhichPage::audioFiles;
    QSize screenSize;
    JarDetailsModel jarDetails; // the jar of the open grossing screen
    bool isAudioOverlayActive = false;
    bool isSavedAudioOpen = false;
    bool isPlayerShown = false;
    bool isAudioActionPending = false; // a question or an upload is out: the controls rest
    bool isUploading = false;          // the recording is on its way up (its upload deletes it)
    QString audioFilePath;
    QString audioFileName;
    std::function<void(std::function<void()>)> voiceSectionRefresh;
    std::function<void(std::function<void()>)> caseHeaderRefresh;

    // Installed by the overlay: whether it is inserted and mounted, insert, remove.
    std::function<bool()> overlayMounted;
    std::function<void()> insertOverlay;
    std::function<void()> removeOverlay;
};

SharedState& shared();
// Back to the start values (tests, sign-out).
void resetShared();

// Whether the overlay is shown.
bool isOverlayShown();
// Whether the overlay is shown as the recorder (not as a saved note's player).
bool isRecorderShown();
// Whether the recorder holds a dictation: one running or paused, or stopped and not yet saved.
// A recorder that never started (no microphone, no permission) holds nothing.
bool holdsDictation();
// showOverLay: keeps the refresh and the size and inserts the overlay; nothing while it is
// already shown.
void showOverLay(QSize screenSize, std::function<void(std::function<void()>)> refresh = {});
// Stops the player, removes a shown overlay and clears isSavedAudioOpen and isAudioOverlayActive;
// the mode returns to audioFiles, as after every close.
void closeOverlay();

} // namespace AudioRecorder
