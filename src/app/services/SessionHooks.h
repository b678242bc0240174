#pragma once

#include "data/models/ModuleName.h"
#include "utils/BrowserSignOut.h"

#include <QCoroTask>
#include <functional>

// How the watches reach the stations without knowing them: each station registers how it saves
// its edited work and how it signs out, keyed by its ModuleName. A station with no hook has
// nothing to save; a station with no sign-out hook signs out through Utils::signOut().
namespace SessionHooks {

enum class SaveReason {
    signOut,   // the session ends (time-out or "No, Sign me out"): a plain save
    reconnect, // the network came back: an auto-save
};

// Saves the station's edited work when there is any; completes once the save has finished.
using SaveFn = std::function<QCoro::Task<>(SaveReason reason)>;
// Signs the user out for the station; completes once signed out. It does not navigate: the
// caller shows the sign-in screen (or ends the process) afterwards.
using LogOutFn = std::function<QCoro::Task<>(bool expired)>;
// Empties the station's work state (the open case, jar or package and what its screens keep).
using ResetFn = std::function<void()>;

void setStationSave(ModuleName station, SaveFn save);
void setStationLogOut(ModuleName station, LogOutFn logOut);
// Runs before the station's own save when a session ends (the QA and flags panel).
void setPanelSave(SaveFn save);
// True while the grossing recording overlay is on screen; the session watch then waits.
void setRecordingOverlayCheck(std::function<bool()> check);
// Every sign-out runs every station's reset and the shared panels' reset, after the session's
// save: nothing of one session is shown or saved in the next.
void setStationReset(ModuleName station, ResetFn reset);
void setPanelReset(ResetFn reset);
// Runs every registered reset (Utils::signOut() does, once the session store is cleared).
void resetWorkState();

// True while the station holds work that its save could not take: the session's end then keeps
// the user signed in with it instead of dropping it. The same for the QA and flags panel.
void setStationUnsaved(ModuleName station, std::function<bool()> unsaved);
bool stationHoldsUnsaved(ModuleName station);
void setPanelUnsaved(std::function<bool()> unsaved);
bool panelHoldsUnsaved();

const SaveFn* stationSave(ModuleName station);
const LogOutFn* stationLogOut(ModuleName station);
const SaveFn* panelSave();
bool recordingOverlayShown();

// Forgets every hook (tests).
void clear();

} // namespace SessionHooks

namespace Utils {
// The station that is open: the one stored in the preferences, none when nothing (or an
// unknown name) is stored. Tests install their own source.
ModuleName openStation();
void setOpenStationSource(std::function<ModuleName()> source); // empty restores the preferences

// The common sign-out, in the safe order: every session-store entry is deleted and every station
// reset first, then the browser sign-out when the user signed in by login id, so a browser that
// never answers cannot leave a session stored. Browser failures are logged, never thrown.
// Preferences stay.
QCoro::Task<> signOut();
} // namespace Utils
