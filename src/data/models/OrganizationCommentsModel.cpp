/*
 * Reads comment templates from a service reply or from cached text, and writes the cached text.
 * Both list readers pass each element through fromJson, and one bad element fails the whole list.
 * Only the reply path sorts; the cache path keeps the stored order, so a list sorted before
 * encodeList comes back sorted.
 */
#include "data/models/OrganizationCommentsModel.h"

#include "data/models/JsonRead.h"
#include "utils/Console.h"

#include <algorithm>

OrganizationCommentsModel OrganizationCommentsModel::fromJson(const QJsonObject& map)
{
    OrganizationCommentsModel m;
    m.id = json::requireInteger(map, "ID");
    m.caseType = json::text(map, "CaseType");
    m.templateName = json::text(map, "TemplateName");
    m.description = json::text(map, "Description");
    m.isDefault = json::requireBoolean(map, "IsDefault");
    m.type = json::text(map, "Type");
    m.siteId = json::text(map, "SiteId");
    m.sequence = json::requireInteger(map, "Sequence");
    m.testCategory = json::text(map, "testCategory");
    return m;
}

// Writes the keys that fromJson reads. The identity member is left out, and since operator==
// compares nothing else, match a decoded record to an earlier one by id.
OrderedJson OrganizationCommentsModel::toJson() const
{
    OrderedJson out;
    out.insert("ID", id);
    out.insert("CaseType", caseType);
    out.insert("TemplateName", templateName);
    out.insert("Description", description);
    out.insert("IsDefault", isDefault);
    out.insert("Type", type);
    out.insert("SiteId", siteId);
    out.insert("Sequence", sequence);
    out.insert("testCategory", testCategory);
    return out;
}

QList<OrganizationCommentsModel> OrganizationCommentsModel::sortedListFromJson(const QJsonValue& content)
{
    // toArray() gives an empty array for a value of another type, so without this check a wrong
    // reply would pass as an organisation with no templates.
    if (!content.isArray())
        throw JsonReadError(QStringLiteral("comment templates are not a list"));
    QList<OrganizationCommentsModel> out;
    for (const QJsonValue& item : content.toArray())
        out.append(fromJson(json::toObject(item, QStringLiteral("comment template"))));
    // Stable, so templates with equal sequence keep the reply's order: sequences 2, 1, 2 become 1,
    // first 2, second 2.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
    return out;
}

QList<OrganizationCommentsModel> OrganizationCommentsModel::sortedListOrEmpty(const QJsonValue& content,
                                                                              const QString& logPrefix)
{
    try {
        return sortedListFromJson(content);
    } catch (const JsonReadError& error) {
        // Only JsonReadError is turned into an empty list; another exception type passes through
        // to the caller.
        Console::line(logPrefix, error.message());
        return {};
    }
}

QByteArray OrganizationCommentsModel::encodeList(const QList<OrganizationCommentsModel>& templates)
{
    return OrderedJson::arrayOf(templates).toBytes();
}

QList<OrganizationCommentsModel> OrganizationCommentsModel::decodeList(const QByteArray& text)
{
    const QJsonValue value = json::parseValue(text);
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("cached comment templates are not a list"));
    QList<OrganizationCommentsModel> out;
    for (const QJsonValue& item : value.toArray())
        out.append(fromJson(json::toObject(item, QStringLiteral("comment template"))));
    return out;
}
