/*
 * Decides, as plain values, what the checklist's grid, text fields, comment button and action bar
 * show. The functions keep no state, and actionBarFor derives the whole bar from one bloc state.
 * Both text functions filter characters before they measure length, so a rejected character uses
 * up none of the limit.
 */
#include "view/qa_flags/bloc/QAViewRules.h"

#include "data/Constants.h"
#include "view/qa_flags/bloc/QAChecklist.h"

namespace qaview {

int columnsFor(int width, bool others)
{
    const int columns = width >= 1010 ? 4 : 3;
    return others ? columns - 1 : columns;
}

double cellAspect(bool others)
{
    return others ? 25.0 / 9.0 : 5.0;
}

QString allowedText(const QString& typed, int maxLength, int maxLines)
{
    QString out = Constants::onlyLettersNumbersAndSpecialCharacters().apply(typed);
    if (maxLines > 0) {
        qsizetype breaks = 0;
        // With maxLines 2, "a\nb\nc" is cut at its second break and leaves "a\nb".
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out.at(i) == QLatin1Char('\n') && ++breaks == maxLines) {
                out.truncate(i);
                break;
            }
    }
    if (maxLength >= 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

QString editedComment(const QString& typed)
{
    QString out = Constants::onlyLettersNumbersAndSpecialCharacters().apply(typed);
    qsizetype start = 0;
    while (start < out.size() && out.at(start).isSpace())
        ++start;
    // Leading blanks are skipped before the cut, so they don't count towards the limit.
    return out.mid(start, kCommentMaxLength);
}

bool commentButtonShown(const QString& startComment, const QString& text)
{
    if (startComment.isEmpty())
        return !text.isEmpty();
    // Emptying the field counts as a change, which lets an existing comment be removed.
    return text.isEmpty() || text != startComment;
}

QString commentButtonLabel(const QString& startComment)
{
    return startComment.isEmpty() ? QStringLiteral("Add") : QStringLiteral("Update");
}

ActionBar actionBarFor(const QAState& state)
{
    ActionBar bar;
    const auto* loaded = std::get_if<QALoadedState>(&state);
    if (!loaded)
        return bar;
    bar.shown = true;
    // During a search the button leads back to the full list whether or not anything is ticked.
    if (loaded->fillterValue == QAFilterEnum::search) {
        bar.filterLabel = QStringLiteral("View All");
        bar.filterEvent = FillterChanged{QAFilterEnum::all, false};
    } else if (qa::anySelected(loaded->masterQualityAttributes)) {
        const bool all = loaded->fillterValue == QAFilterEnum::all;
        bar.filterLabel = all ? QStringLiteral("View Selected") : QStringLiteral("View All");
        bar.filterEvent =
            FillterChanged{all ? QAFilterEnum::selectedOnly : QAFilterEnum::all, loaded->isSearch};
    }
    bar.saveEnabled = !loaded->changedQAitems.isEmpty();
    // A search without matches greys the button, yet saveEnabled stays true while there are
    // changes.
    bar.saveHighlighted =
        bar.saveEnabled && !(loaded->isSearch && loaded->fillteredQualityAttribute.isEmpty());
    return bar;
}

} // namespace qaview
