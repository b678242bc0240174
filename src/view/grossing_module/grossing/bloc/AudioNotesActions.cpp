#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"

#include "data/AppConfig.h"
#include "data/services/audio_recorder_services/AudioPlayback.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "utils/Connectivity.h"
#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "utils/ScreenInterface.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/AudioNotesRules.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"

namespace AudioNotes {

namespace {

qint64& positionMs()
{
    static qint64 p = 0;
    return p;
}

std::function<QDateTime()>& nowFn()
{
    static std::function<QDateTime()> f;
    return f;
}

// The name a recording was first saved under on its case and jar. Saved again (after a failed or
// unconfirmed upload) it keeps that name: the upload reads back by name whether the server already
// holds it, and a name taken from a later clock would store the dictation twice.
struct SavedName {
    QString filePath;
    qint64 caseId = 0;
    qint64 sequence = 0;
    QString attachmentName;
};

SavedName& savedName()
{
    static SavedName s;
    return s;
}

AudioRecorder::SharedState& shared()
{
    return AudioRecorder::shared();
}

// "Yes"/"No" with "No" focused, no close icon; Esc answers as "No".
QCoro::Task<bool> confirm(QString question)
{
    PopupRequest prompt;
    prompt.message = question;
    prompt.popupType = CommonPopupType::confirm;
    prompt.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue},
                      PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey, true}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(prompt);
    co_return answer.is(QStringLiteral("yes"));
}

void callHeaderRefresh()
{
    if (shared().caseHeaderRefresh)
        shared().caseHeaderRefresh([] {});
}

void removeOverlay()
{
    if (AudioRecorder::isOverlayShown() && shared().removeOverlay)
        shared().removeOverlay();
}

// The player's file goes: playback stops, the file is deleted and its path forgotten, so that no
// later check reads it as a dictation the recorder still holds.
void discardPlayerFile()
{
    if (AudioPlayback::device().isPlaying())
        AudioPlayback::device().stop();
    Utils::deleteFileWithPath(shared().audioFilePath);
    shared().audioFilePath.clear();
}

} // namespace

void refresh()
{
    AudioRecorderServices::refresh();
}

void recorderToggle()
{
    if (shared().isAudioActionPending)
        return;
    switch (AudioRecorderServices::recordState()) {
    case RecordState::pause:
        AudioRecorderServices::resumeRecording();
        break;
    case RecordState::record:
        AudioRecorderServices::pauseRecording();
        break;
    case RecordState::stop:
        AudioRecorderServices::startRecording();
        if (AudioRecorderServices::recordState() == RecordState::record && !shared().isAudioOverlayActive) {
            shared().isAudioOverlayActive = true;
            callHeaderRefresh();
        }
        refresh();
        break;
    }
}

void onStop()
{
    if (AudioRecorderServices::recordState() == RecordState::stop || shared().isAudioActionPending)
        return;
    if (AudioRecorderServices::recordState() == RecordState::pause)
        AudioRecorderServices::resumeRecording();
    shared().audioFilePath = AudioRecorderServices::stopRecording().value_or(QString());
    savedName() = {}; // a new recording, not saved yet
    shared().isPlayerShown = true;
    refresh();
    if (shared().voiceSectionRefresh)
        shared().voiceSectionRefresh([] {});
    callHeaderRefresh();
}

QCoro::Task<> onCloseRecord()
{
    if (shared().isAudioActionPending)
        co_return;
    shared().isAudioActionPending = true;
    if (AudioRecorderServices::recordState() == RecordState::record)
        AudioRecorderServices::pauseRecording();
    refresh();
    // Nothing recorded (no microphone): nothing to lose, nothing to ask.
    bool yes = true;
    if (AudioRecorder::holdsDictation())
        yes = co_await confirm(kLoseRecording);
    shared().isAudioActionPending = false;
    if (!yes) {
        if (AudioRecorderServices::recordState() == RecordState::pause)
            AudioRecorderServices::resumeRecording();
        refresh();
        co_return;
    }
    // A recording already stopped is the one in the player; the player stops before its file goes.
    const QString recording = AudioRecorderServices::stopRecording().value_or(shared().audioFilePath);
    AudioRecorder::closeOverlay();
    if (!recording.isEmpty())
        Utils::deleteFileWithPath(recording);
    shared().audioFilePath.clear();
    shared().isPlayerShown = false;
    callHeaderRefresh();
}

qint64 position()
{
    return positionMs();
}

void setPosition(qint64 ms)
{
    positionMs() = ms;
}

bool play()
{
    if (AudioPlayback::device().play(shared().audioFilePath))
        return true;
    Utils::showSnackBar(kFailedToPlay);
    return false;
}

void handlePlayPause()
{
    if (shared().isAudioActionPending)
        return;
    AudioPlaybackDevice& player = AudioPlayback::device();
    if (player.isPlaying())
        player.pause();
    else
        play();
    refresh();
}

void seek(int seconds)
{
    if (shared().isAudioActionPending)
        return;
    AudioPlayback::device().seek(AudioNotesRules::seekTargetMs(positionMs(), seconds));
}

void setNow(std::function<QDateTime()> now)
{
    nowFn() = std::move(now);
}

QCoro::Task<> saveAudio(GrossingBloc& bloc)
{
    if (shared().isAudioActionPending)
        co_return;
    const GrossingLoaded* state = bloc.loaded();
    if (!state)
        co_return;
    // Everything the upload carries is taken now, before the connectivity check: whatever opens
    // meanwhile, the dictation goes to the case and jar it was saved on.
    const QDateTime at = nowFn() ? nowFn()() : QDateTime::currentDateTime();
    grossing::SaveCaseSupplementEvent event;
    event.caseId = state->caseInformation.caseId;
    event.caseStatus = state->caseInformation.status;
    event.subCategory = kSubCategory;
    event.filePath = shared().audioFilePath;
    event.sequence = state->jarDetails.sequence;
    SavedName& named = savedName();
    if (named.filePath != event.filePath || named.caseId != event.caseId || named.sequence != event.sequence)
        named = {event.filePath, event.caseId, event.sequence,
                 AudioNotesRules::recordingAttachmentName(state->caseInformation.accessionNumber,
                                                          state->specimenInfo.siteName, at, event.filePath)};
    event.attachmentName = named.attachmentName;
    event.isAudio = true;
    event.isImage = false;
    event.showUploadIndicator = true;
    event.closeDialog = false;
    event.keepOverlay = false;
    // One press, one upload: the controls rest from now on.
    shared().isAudioActionPending = true;
    shared().isUploading = true;
    refresh();
    const QPointer<GrossingBloc> guard(&bloc);
    const bool online = co_await Utils::connectivity().lookUp(AppConfig::current().connectivityHost);
    if (!online || !guard) {
        // The recording stays in the overlay with its controls; the technician can save again.
        shared().isAudioActionPending = false;
        shared().isUploading = false;
        refresh();
        if (!online) {
            Console::line(QStringLiteral("No Internet"));
            Utils::showSnackBar(kNoInternet);
        }
        co_return;
    }
    AudioPlayback::device().stop();
    bloc.add(event);
}

bool refuseLeavingJar()
{
    if (!AudioRecorder::holdsDictation())
        return false;
    Utils::showSnackBar(AudioRecorderServices::recordState() == RecordState::stop
                            ? GrossingScreenRules::kRecording
                            : GrossingScreenRules::kStopRecording);
    return true;
}

void closeWithScreen()
{
    if (!AudioRecorder::isOverlayShown())
        return;
    AudioRecorder::SharedState& s = shared();
    // A recording on its way up is left to its upload, which deletes it once it is the server's.
    // (One whose question is open is not: the question closes with the screen.)
    const bool uploading = s.isUploading;
    if (AudioPlayback::device().isPlaying())
        AudioPlayback::device().stop();
    const std::optional<QString> recording = AudioRecorderServices::stopRecording();
    if (!uploading) {
        if (recording)
            Utils::deleteFileWithPath(*recording);
        if (!s.audioFilePath.isEmpty())
            Utils::deleteFileWithPath(s.audioFilePath);
        s.audioFilePath.clear();
    }
    s.isAudioActionPending = false;
    s.isPlayerShown = false;
    AudioRecorder::closeOverlay();
}

void forgetSession()
{
    closeWithScreen();
    AudioRecorder::SharedState& s = shared();
    if (s.isAudioActionPending)
        return;
    s.jarDetails = JarDetailsModel();
    s.audioFileName.clear();
    savedName() = {};
}

QCoro::Task<> deleteAudio()
{
    if (shared().isAudioActionPending)
        co_return;
    shared().isAudioActionPending = true;
    refresh();
    const bool yes = co_await confirm(kLoseRecording);
    shared().isAudioActionPending = false;
    if (!yes) {
        refresh();
        co_return;
    }
    shared().isAudioOverlayActive = false;
    discardPlayerFile();
    removeOverlay();
    AudioRecorderServices::stopRecording();
    callHeaderRefresh();
    shared().playingFromWhichPage = PlayingFromWhichPage::audioFiles;
}

QCoro::Task<> redoAudio()
{
    if (shared().isAudioActionPending)
        co_return;
    shared().isAudioActionPending = true;
    refresh();
    const bool yes = co_await confirm(kRedoQuestion);
    if (!yes) {
        shared().isAudioActionPending = false;
        refresh();
        co_return;
    }
    const QString previous = shared().audioFilePath;
    if (AudioPlayback::device().isPlaying())
        AudioPlayback::device().stop();
    // The recorder controls come back (the player's onDelete).
    shared().isPlayerShown = false;
    refresh();
    AudioRecorderServices::startRecording();
    shared().isAudioActionPending = false;
    refresh();
    Utils::deleteFileWithPath(previous);
}

void closeAudio()
{
    shared().isAudioOverlayActive = false;
    shared().isSavedAudioOpen = false;
    shared().isAudioActionPending = false;
    discardPlayerFile();
    removeOverlay();
    AudioRecorderServices::stopRecording();
    shared().playingFromWhichPage = PlayingFromWhichPage::audioFiles;
    callHeaderRefresh();
}

} // namespace AudioNotes
