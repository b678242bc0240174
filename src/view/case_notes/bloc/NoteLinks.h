#pragma once

#include <QString>
#include <QUrl>

// Links in note bodies. Only the web, mail, telephone and text-message schemes are handed to the
// desktop (through the system-browser seam); a note's author must not be able to make every
// workstation open files or custom protocol handlers.
namespace NoteLinks {

bool isAllowedScheme(const QUrl& url);

// Opens the link when its scheme is allowed; otherwise, or when the desktop refuses, writes
// "Could not launch: " and the link's scheme and host. An empty or invalid link does nothing. True when
// opened.
bool launch(const QString& link);

} // namespace NoteLinks
