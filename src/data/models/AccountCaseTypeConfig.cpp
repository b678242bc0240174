/*
 * Converts a station's form configuration between JSON and a plain struct, and gives it equality
 * and a hash. Reading goes from text through fromJson() to fromMap(); writing goes through toMap()
 * to toJson(). organizationId is written but not read back, and comparison and hash both leave it
 * out.
 */
#include "data/models/AccountCaseTypeConfig.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>

AccountCaseTypeConfig AccountCaseTypeConfig::fromMap(const QJsonObject& map)
{
    AccountCaseTypeConfig c;
    c.labAccountId = json::requireInteger(map, QStringLiteral("labAccountId"));
    c.caseType = json::text(map, QStringLiteral("caseType"));
    c.status = json::text(map, QStringLiteral("status"));
    c.isactive = json::requireBoolean(map, QStringLiteral("isactive"));
    c.jsonConfig = json::text(map, QStringLiteral("jsonConfig"));
    c.htmlConfig = json::text(map, QStringLiteral("htmlConfig"));
    c.configId = json::requireInteger(map, QStringLiteral("configId"));
    return c;
}

AccountCaseTypeConfig AccountCaseTypeConfig::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

std::optional<AccountCaseTypeConfig> AccountCaseTypeConfig::tryFromJson(const QString& text)
{
    // Only JsonReadError becomes an empty result; an exception of another type still reaches the
    // caller.
    try {
        return fromJson(text);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

OrderedJson AccountCaseTypeConfig::toMap() const
{
    OrderedJson map;
    map.insert(QStringLiteral("organizationId"), organizationId);
    map.insert(QStringLiteral("labAccountId"), labAccountId);
    map.insert(QStringLiteral("caseType"), caseType);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("isactive"), isactive);
    map.insert(QStringLiteral("jsonConfig"), jsonConfig);
    map.insert(QStringLiteral("htmlConfig"), htmlConfig);
    map.insert(QStringLiteral("configId"), configId);
    return map;
}

QString AccountCaseTypeConfig::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString AccountCaseTypeConfig::toString() const
{
    // One arg() call with all the values fills the places in a single pass, so a "%1" inside
    // jsonConfig or htmlConfig stays as it is.
    return QStringLiteral(
               "AccountCaseTypeConfig(organizationId: %1, labAccountId: %2, caseType: %3, status: %4, "
               "isactive: %5, jsonConfig: %6, htmlConfig: %7, configId: %8)")
        .arg(QString::number(organizationId), QString::number(labAccountId), caseType, status,
             isactive ? QStringLiteral("true") : QStringLiteral("false"), jsonConfig, htmlConfig,
             QString::number(configId));
}

bool AccountCaseTypeConfig::operator==(const AccountCaseTypeConfig& other) const
{
    // A configuration with organizationId 7 comes back from toJson() and fromJson() with 0, and
    // still equals the one that was written.
    return labAccountId == other.labAccountId && caseType == other.caseType && status == other.status &&
           isactive == other.isactive && jsonConfig == other.jsonConfig && htmlConfig == other.htmlConfig &&
           configId == other.configId;
}

size_t qHash(const AccountCaseTypeConfig& c, size_t seed)
{
    // Must cover no field that operator== ignores: equal configurations have to hash alike, or
    // lookups in a QHash or QSet would miss them.
    return qHashMulti(seed, c.labAccountId, c.caseType, c.status, c.isactive, c.jsonConfig, c.htmlConfig,
                      c.configId);
}
