#pragma once

// The notes dialog's rules, kept apart from its widgets.

#include "data/models/CaseNoteModel.h"

#include <QList>
#include <QString>

namespace CaseNotesRules {

inline constexpr int kMaxNoteLength = 2000;

// What the note input keeps of an edit: only allowed characters, no leading blanks, at most
// 2000 characters.
QString cleanNoteInput(const QString& text);
// What the search field keeps of an edit: only allowed characters, no leading blanks.
QString cleanSearchInput(const QString& text);

// The notes whose text or author, trimmed, contains the search text, ignoring letter case; in
// the order given.
QList<CaseNoteModel> matching(const QList<CaseNoteModel>& notes, const QString& searchText);

// Save is offered only for a note that is more than blanks.
inline bool canSave(const QString& noteText)
{
    return !noteText.trimmed().isEmpty();
}

} // namespace CaseNotesRules
