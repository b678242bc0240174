#pragma once

// The notes dialog's rules, kept apart from its widgets.

#include "data/models/CaseNoteModel.h"
#include "utils/Utils.h"

#include <QList>
#include <QString>

namespace CaseNotesRules {

inline constexpr int kMaxNoteLength = 2000;

// What the note input keeps of an edit: only allowed characters, no leading blanks, at most
// 2000 characters.
QString cleanNoteInput(const QString& text);
// What the note input keeps of an edit that turned `before` into `after`, the cursor at `cursor`:
// only allowed characters and no leading blanks, the cursor after what stays of the text before
// it; an edit that would pass 2000 characters keeps only what fits of what it inserted.
Utils::EditedText keptNoteEdit(const QString& before, const QString& after, qsizetype cursor);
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
