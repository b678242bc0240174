#pragma once

#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// The reason field with its template chips, shared by the override and re-embedding reason
// dialogs: the reason text and the ids (as text, in selection order) of the chips selected.
namespace reasontemplates {

inline constexpr int kMaxLength = 500;
inline const QString kLimitExceeded = QStringLiteral("Maximum character limit exceeded.");

struct ReasonValue {
    QString reason;
    QStringList selectedTemplateIds;
    bool operator==(const ReasonValue&) const = default;
};

// A chip tap: a selected template is removed from the reason (every occurrence of its trimmed
// text) and deselected; an unselected one becomes the reason, or is appended after one blank.
// An append that would reach the limit is refused and changes nothing.
struct Toggled {
    ReasonValue value;
    bool refused = false;
};
Toggled templateOnTap(const ReasonValue& current, const OrganizationCommentsModel& tapped);

// An edit of the field: a reason left blank deselects every chip.
ReasonValue edited(const ReasonValue& current, const QString& text);

// "Done" is offered once the reason holds more than blanks.
bool showsDone(const QString& reason);

} // namespace reasontemplates
