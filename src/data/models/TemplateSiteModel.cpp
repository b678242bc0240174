/*
 * Builds template site entries, either from a server object or as a ready-made "All" entry for a
 * case type. In fromJson, only siteid and sitename go through the require readers.
 */
#include "data/models/TemplateSiteModel.h"

#include "data/models/JsonRead.h"

TemplateSiteModel TemplateSiteModel::fromJson(const QJsonObject& map)
{
    TemplateSiteModel m;
    m.casetype = json::optString(map, "casetype");
    m.siteid = json::requireInteger(map, "siteid");
    m.sitename = json::requireString(map, "sitename");
    m.sitedescription = json::asIsOrNull(map, "sitedescription");
    m.siteorder = json::optInteger(map, "siteorder");
    m.siteimage = json::asIsOrNull(map, "siteimage");
    m.parentid = json::optInteger(map, "parentid");
    m.jargroup = json::optString(map, "jargroup");
    m.isactiveprocedure = json::optBoolean(map, "isactiveprocedure");
    m.siteShortName = json::optString(map, "SiteShortName");
    m.isDefaultSite = json::optBoolean(map, "IsDefaultSite");
    return m;
}

// Sets three members and leaves the rest at their defaults; the entry is recognisable by siteid 0.
TemplateSiteModel TemplateSiteModel::all(const QString& caseType)
{
    TemplateSiteModel m;
    m.casetype = caseType;
    m.siteid = 0;
    m.sitename = QStringLiteral("All");
    return m;
}
