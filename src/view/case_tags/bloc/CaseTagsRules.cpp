#include "view/case_tags/bloc/CaseTagsRules.h"

namespace {

std::optional<QString> colourText(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

qint64 organizationTagId(const QJsonObject& value)
{
    return value.value(QStringLiteral("OrganizationTagId")).toInteger(-1);
}

} // namespace

namespace CaseTagsRules {

QList<CaseTagModel> toggled(QList<CaseTagModel> list, const QJsonObject& value, bool isActiveNow,
                            qint64 caseId, qint64 userId)
{
    const qint64 id = organizationTagId(value);
    const QJsonValue text = value.value(QStringLiteral("tagValue"));
    for (CaseTagModel& tag : list) {
        if (tag.organizationTagId != id)
            continue;
        CaseTagModel::Changes c;
        c.isActive = !isActiveNow;
        if (text.isString())
            c.tagValue = text.toString();
        c.userId = userId;
        c.createdBy = userId;
        tag = tag.copyWith(c);
        return list;
    }
    CaseTagModel added;
    added.caseTagId = -1;
    added.caseId = caseId;
    added.organizationTagId = id;
    added.tagValue = text.toString();
    added.isActive = true;
    added.userId = userId;
    added.createdBy = userId;
    added.sourceApp = CaseTagModel::kSourceApp;
    list.append(added);
    return list;
}

QList<CaseTagModel> changes(const QList<CaseTagModel>& caseTags, const QList<CaseTagModel>& newCaseTags)
{
    QList<CaseTagModel> out;
    for (const CaseTagModel& edited : newCaseTags) {
        const bool unchanged = std::any_of(caseTags.begin(), caseTags.end(), [&](const CaseTagModel& saved) {
            return saved.organizationTagId == edited.organizationTagId && saved.tagValue == edited.tagValue &&
                   saved.isActive == edited.isActive;
        });
        if (!unchanged)
            out.append(edited);
    }
    return out;
}

bool isActive(const QList<CaseTagModel>& working, const QJsonObject& value)
{
    const QJsonValue text = value.value(QStringLiteral("tagValue"));
    const QString valueText = text.isString()   ? text.toString()
                              : text.isDouble() ? QString::number(text.toDouble())
                                                : QString();
    const qint64 id = organizationTagId(value);
    return std::any_of(working.begin(), working.end(), [&](const CaseTagModel& tag) {
        return tag.isActive && tag.tagValue == valueText && tag.organizationTagId == id;
    });
}

ValueColours colours(const QJsonObject& group, const QJsonObject& subGroup, const QJsonObject& value,
                     bool active)
{
    if (!active)
        return {0xFFFFFFFF, Utils::kBlack};
    const QString colour = QStringLiteral("color");
    const QString groupColour = QStringLiteral("groupColor");
    const QString font = QStringLiteral("fontColor");
    return {Utils::getCaseTagColor(colourText(subGroup, groupColour), Utils::kTagYellow,
                                   colourText(group, groupColour), colourText(value, colour)),
            Utils::getCaseTagColor(colourText(subGroup, font), Utils::kBlack, colourText(group, font),
                                   colourText(value, font))};
}

QList<TagValueEntry> entries(const QJsonArray& organizationTags)
{
    QList<TagValueEntry> out;
    for (qsizetype g = 0; g < organizationTags.size(); ++g) {
        const QJsonObject group = organizationTags.at(g).toObject();
        const QJsonArray subGroups = group.value(QStringLiteral("TagChildren")).toArray();
        for (qsizetype s = 0; s < subGroups.size(); ++s) {
            const QJsonObject subGroup = subGroups.at(s).toObject();
            const QJsonArray values = subGroup.value(QStringLiteral("childValues")).toArray();
            for (qsizetype v = 0; v < values.size(); ++v)
                out.append({QStringLiteral("%1|%2|%3").arg(g).arg(s).arg(v), group, subGroup,
                            values.at(v).toObject()});
        }
    }
    return out;
}

} // namespace CaseTagsRules
