/*
 * Reads a printing service entry from JSON, writes it under a second set of keys and builds the
 * texts that show it. fromMap fills both the old and the new fields from one entry, and the
 * caption methods then pick the agent or the domain fields by isAgent().
 */
#include "data/models/PrintingServices.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>

PrintingServices PrintingServices::fromMap(const QJsonObject& map)
{
    PrintingServices s;
    s.oldDomainName = json::string(map, QStringLiteral("DomainName"));
    s.oldDisplayName = json::string(map, QStringLiteral("DisplayName"));
    s.newAgentId = json::string(map, QStringLiteral("AgentID"));
    s.oldAgentName = json::string(map, QStringLiteral("AgentName"));
    s.deployment = json::string(map, QStringLiteral("deployment"));
    // DisplayName is read a second time on purpose of both fields: after reading, newDisplayName
    // equals oldDisplayName.
    s.newDisplayName = json::string(map, QStringLiteral("DisplayName"));
    s.newSerivceIp = json::string(map, QStringLiteral("SystemIP"));
    return s;
}

PrintingServices PrintingServices::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

// The keys are the field names, not the ones fromMap reads; only "deployment" is the same in both.
OrderedJson PrintingServices::toMap() const
{
    OrderedJson map;
    map.insert(QStringLiteral("oldDomainName"), oldDomainName);
    map.insert(QStringLiteral("oldDisplayName"), oldDisplayName);
    map.insert(QStringLiteral("newAgentId"), newAgentId);
    map.insert(QStringLiteral("oldAgentName"), oldAgentName);
    map.insert(QStringLiteral("deployment"), deployment);
    map.insert(QStringLiteral("newDisplayName"), newDisplayName);
    map.insert(QStringLiteral("newSerivceIp"), newSerivceIp);
    return map;
}

QString PrintingServices::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString PrintingServices::toString() const
{
    // The display name really is labelled "systemIp" here; kept as the log format has it.
    return QStringLiteral("PrintingServices(domainName: %1, displayName: %2, agentId: %3, agentName: %4, "
                          "deployment: %5, systemIp: %6, systemIp: %7)")
        .arg(oldDomainName, oldDisplayName, newAgentId, oldAgentName, deployment, newDisplayName,
             newSerivceIp);
}

// An agent named "Front" with the display name "Desk" gives "Front (Desk)"; otherwise the domain
// name takes the first place.
QString PrintingServices::caption() const
{
    if (isAgent())
        return oldAgentName + QStringLiteral(" (") + newDisplayName + QLatin1Char(')');
    return oldDomainName + QStringLiteral(" (") + oldDisplayName + QLatin1Char(')');
}

// Like caption, but each part is trimmed before joining, so " Front " also gives "Front (Desk)".
QString PrintingServices::configurationText() const
{
    if (isAgent())
        return oldAgentName.trimmed() + QStringLiteral(" (") + newDisplayName.trimmed() + QLatin1Char(')');
    return oldDomainName.trimmed() + QStringLiteral(" (") + oldDisplayName.trimmed() + QLatin1Char(')');
}

// newSerivceIp is not compared: entries that differ only in it are equal.
bool PrintingServices::operator==(const PrintingServices& other) const
{
    return oldDomainName == other.oldDomainName && oldDisplayName == other.oldDisplayName &&
           newAgentId == other.newAgentId && oldAgentName == other.oldAgentName &&
           deployment == other.deployment && newDisplayName == other.newDisplayName;
}

// Leaves out newSerivceIp as operator== does; hashing it would give equal entries different
// hashes.
size_t qHash(const PrintingServices& s, size_t seed)
{
    return qHashMulti(seed, s.oldDomainName, s.oldDisplayName, s.newAgentId, s.oldAgentName, s.deployment,
                      s.newDisplayName);
}
