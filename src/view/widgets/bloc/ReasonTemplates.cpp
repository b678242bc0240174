/*
 * Keeps the reason text and the selected chips in step by returning a changed copy of the value
 * for each tap or edit.
 */
#include "view/widgets/bloc/ReasonTemplates.h"

namespace reasontemplates {

Toggled templateOnTap(const ReasonValue& current, const OrganizationCommentsModel& tapped)
{
    const QString id = QString::number(tapped.id);
    const QString description = tapped.description.trimmed();
    ReasonValue next = current;
    if (current.selectedTemplateIds.contains(id)) {
        if (!description.isEmpty())
            next.reason.remove(description);
        // Taking "B" out of "A B C" leaves two blanks in a row; only a text with nothing but
        // blanks left is reset.
        if (next.reason.trimmed().isEmpty())
            next.reason.clear();
        next.selectedTemplateIds.removeAll(id);
        return {next, false};
    }
    if (current.reason.isEmpty()) {
        next.reason = description;
    } else {
        const QString candidate = current.reason.trimmed() + QLatin1Char(' ') + description;
        // The joined text must stay below 500: 480 characters, a blank and a description of 19
        // make 500 and are refused.
        if (candidate.size() >= kMaxLength)
            return {current, true};
        next.reason = candidate;
    }
    next.selectedTemplateIds.append(id);
    return {next, false};
}

ReasonValue edited(const ReasonValue& current, const QString& text)
{
    ReasonValue next{text, current.selectedTemplateIds};
    if (text.trimmed().isEmpty())
        next.selectedTemplateIds.clear();
    return next;
}

bool showsDone(const QString& reason)
{
    return !reason.trimmed().isEmpty();
}

} // namespace reasontemplates
