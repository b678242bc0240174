#pragma once

// What the checklist view and its action bar show, decided without widgets.

#include "view/qa_flags/bloc/QABlocStates.h"

#include <QString>
#include <optional>

namespace qaview {

inline const QString kNoAttributes = QStringLiteral("There are no attributes defined for this stage");
inline const QString kChangesDiscarded = QStringLiteral("Changes Discarded");
inline const int kCommentMaxLength = 2000;
inline const int kOthersMaxLength = 100;
inline const int kOthersMaxLines = 100;
inline const int kGridSpacing = 15;

// Tiles per row: 4 from 1010 wide, else 3; an "others" category has one fewer.
int columnsFor(int width, bool others);
// Width to height of one cell.
double cellAspect(bool others);

// The comment field's text after an edit: allowed characters only, no leading blanks, cut to
// the limit.
QString editedComment(const QString& typed);
// The others field and the search box: allowed characters only, cut to the limit (none: -1).
QString allowedText(const QString& typed, int maxLength = -1, int maxLines = -1);

// The popup's Add/Update button shows only when the text differs from the comment it opened
// with; it reads "Update" when there was one.
bool commentButtonShown(const QString& startComment, const QString& text);
QString commentButtonLabel(const QString& startComment);

struct ActionBar {
    bool shown = false;
    std::optional<QString> filterLabel; // no filter button without one
    FillterChanged filterEvent;
    bool saveEnabled = false;
    bool saveHighlighted = false; // blue; grey otherwise
};
ActionBar actionBarFor(const QAState& state);

} // namespace qaview
