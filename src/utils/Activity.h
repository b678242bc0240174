#pragma once

#include <QtGlobal>

class QObject;

// When the user last did something, on the monotonic clock (Utils::clock()). Both stamps start
// at the moment they are first read.
namespace Utils {

// Stamps activity: the inactivity time always, the last-edit time unless onlyInactivity.
// Pointer moves, key presses and badge scans pass true; edits and submits pass nothing.
void updateLastUpdatedTime(bool onlyInactivity = false);

// Last edit or submit (read by the stations' auto-save checks).
qint64 lastUpdatedTime();
// Last activity of any kind (read by the session watch).
qint64 lastUpdatedTimeForInactivity();

qint64 msSinceLastUpdate();
qint64 msSinceLastActivity();

// Stamps inactivity on every pointer event (press, move, release, hover, wheel) anywhere in the
// application. Installed once, for the whole run.
void installPointerActivityListener();
// Stamps inactivity on every key press, repeat and release anywhere in the application.
void installKeyActivityListener();

} // namespace Utils
