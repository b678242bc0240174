#pragma once

#include <QString>

// The one folder for every file the application makes for itself: camera captures, copies of
// picked files, recordings and audio notes being played. It is private to the user (owner-only)
// and emptied at every start, so nothing from an earlier run lingers.
namespace Utils {

// The folder's path, created owner-only when missing. Throws FileError when it cannot be made
// private (an existing entry that is a link, or not ours).
QString tempFolder();

// Creates the folder and deletes whatever it holds; run once at start, after the single-instance
// check, so a second start never empties the folder of the running instance.
void prepareTempFolder();

// Tests point the folder elsewhere; an empty text restores the default under the user's cache.
void setTempFolder(const QString& folder);

// Deletes a file the application made for itself, only while it lies in the private folder: a
// path that leads elsewhere (a link, a wrong value) is left alone. Never throws; true when a file
// was deleted.
bool deleteOwnFile(const QString& path);

} // namespace Utils
