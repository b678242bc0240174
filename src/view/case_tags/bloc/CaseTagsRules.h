#pragma once

// The tags dialog's rules, kept apart from its widgets: what a switch does, what a save sends,
// which values show active and in which colours.

#include "data/models/CaseTagModel.h"
#include "utils/DisplayHelpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace CaseTagsRules {

// The list a value switch applies to: the edited copy, or the saved tags while nothing was edited.
inline const QList<CaseTagModel>& workingList(const QList<CaseTagModel>& caseTags,
                                              const QList<CaseTagModel>& newCaseTags)
{
    return newCaseTags.isEmpty() ? caseTags : newCaseTags;
}

// `list` with the value switched: a tag of the value's "OrganizationTagId" flips to the opposite
// of `isActiveNow`; without one a new unsaved tag (-1) is appended, active.
QList<CaseTagModel> toggled(QList<CaseTagModel> list, const QJsonObject& value, bool isActiveNow,
                            qint64 caseId, qint64 userId);

// The edited tags that differ from every saved tag in id, value or activity, in edit order.
QList<CaseTagModel> changes(const QList<CaseTagModel>& caseTags, const QList<CaseTagModel>& newCaseTags);

// A value shows active when the working list holds an active tag of its value and id.
bool isActive(const QList<CaseTagModel>& working, const QJsonObject& value);

struct ValueColours {
    Utils::Argb background;
    Utils::Argb text;
};
// Active: the value's colour, else the sub-group's, else the group's, else yellow FFF000; text
// likewise, else black. Not active: white with black text.
ValueColours colours(const QJsonObject& group, const QJsonObject& subGroup, const QJsonObject& value,
                     bool active);

// One value of the organisation's list with its place: "group|sub-group|value", from 0.
struct TagValueEntry {
    QString path;
    QJsonObject group;
    QJsonObject subGroup;
    QJsonObject value;
};
QList<TagValueEntry> entries(const QJsonArray& organizationTags);

inline const QString kFirstPath = QStringLiteral("0|0|0");

} // namespace CaseTagsRules
