/*
 * Reads case tags from JSON, derives changed copies and hashes them. A tag read from JSON keeps
 * the sourceApp it came with until copyWith stamps the copy with this application's own.
 */
#include "data/models/CaseTagModel.h"

#include "data/models/JsonRead.h"

namespace {

// "isActive" comes as a flag or as a whole number (0 is off); it must be there.
bool readActiveFlag(const QJsonObject& map, const QString& key)
{
    // A missing key gives an undefined value, which is not a bool, so it also ends up at
    // requireInteger. With numbers, 1 and -1 both read as active.
    if (map.value(key).isBool())
        return json::requireBoolean(map, key);
    return json::requireInteger(map, key) != 0;
}

} // namespace

CaseTagModel CaseTagModel::fromMap(const QJsonObject& map)
{
    CaseTagModel m;
    m.caseTagId = json::requireInteger(map, "caseTagId");
    m.caseId = json::requireInteger(map, "caseId");
    m.organizationTagId = json::requireInteger(map, "organizationTagId");
    m.tagValue = json::text(map, "tagValue");
    m.isActive = readActiveFlag(map, "isActive");
    m.userId = json::requireInteger(map, "userId");
    m.sourceApp = json::text(map, "sourceApp");
    m.createdBy = json::requireInteger(map, "createdBy");
    return m;
}

CaseTagModel CaseTagModel::copyWith(const Changes& changes) const
{
    CaseTagModel out = *this;
    if (changes.createdBy)
        out.createdBy = *changes.createdBy;
    if (changes.isActive)
        out.isActive = *changes.isActive;
    if (changes.tagValue)
        out.tagValue = *changes.tagValue;
    if (changes.userId)
        out.userId = *changes.userId;
    // Runs even with no change set, so such a copy still differs from a tag that held another
    // source.
    out.sourceApp = kSourceApp;
    return out;
}

size_t qHash(const CaseTagModel& m, size_t seed)
{
    // Covers the same eight members as the defaulted operator==.
    return qHashMulti(seed, m.caseTagId, m.caseId, m.organizationTagId, m.tagValue, m.isActive, m.userId,
                      m.sourceApp, m.createdBy);
}

const QString CaseTagModel::kSourceApp = QStringLiteral("QuorvexPlus");
