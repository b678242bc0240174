/*
 * Reads one template record strictly: an absent, null or wrongly typed key throws. Key lookup is
 * case-sensitive, so the mixed spellings such as "isDefault" and "IsActive" must stay exactly as
 * written.
 */
#include "data/models/GrossTemplatesModel.h"

#include "data/models/JsonRead.h"

GrossTemplatesModel GrossTemplatesModel::fromJson(const QJsonObject& map)
{
    GrossTemplatesModel m;
    m.tempID = json::requireString(map, "tempID");
    m.preferenceName = json::requireString(map, "PreferenceName");
    m.preferenceValue = json::requireString(map, "PreferenceValue");
    m.isDefault = json::requireBoolean(map, "isDefault");
    m.isActive = json::requireBoolean(map, "IsActive");
    m.siteName = json::requireString(map, "SiteName");
    m.siteID = json::requireString(map, "SiteID");
    return m;
}
