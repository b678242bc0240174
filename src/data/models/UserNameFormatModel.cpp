#include "data/models/UserNameFormatModel.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>

UserNameFormatModel UserNameFormatModel::fromMap(const QJsonObject& map)
{
    UserNameFormatModel m;
    m.lookupId = json::parsedInteger(map, QStringLiteral("LookupID"));
    m.lookupType = json::requireString(map, QStringLiteral("LookupType"));
    m.lookupValue = json::requireString(map, QStringLiteral("LookupValue"));
    m.description = json::requireString(map, QStringLiteral("Description"));
    m.sequenceOrder = json::parsedInteger(map, QStringLiteral("SequenceOrder"));
    m.contextId = json::requireString(map, QStringLiteral("ContextID"));
    m.contextType = json::requireString(map, QStringLiteral("ContextType"));
    return m;
}

UserNameFormatModel UserNameFormatModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

OrderedJson UserNameFormatModel::toMap() const
{
    OrderedJson map;
    map.insert(QStringLiteral("LookupID"), lookupId);
    map.insert(QStringLiteral("LookupType"), lookupType);
    map.insert(QStringLiteral("LookupValue"), lookupValue);
    map.insert(QStringLiteral("Description"), description);
    map.insert(QStringLiteral("SequenceOrder"), sequenceOrder);
    map.insert(QStringLiteral("ContextID"), contextId);
    map.insert(QStringLiteral("ContextType"), contextType);
    return map;
}

QString UserNameFormatModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString UserNameFormatModel::toString() const
{
    return QStringLiteral(
               "UserNameFormatModel(lookupId: %1, lookupType: %2, lookupValue: %3, description: %4, "
               "sequenceOrder: %5, contextId: %6, contextType: %7)")
        .arg(QString::number(lookupId), lookupType, lookupValue, description, QString::number(sequenceOrder),
             contextId, contextType);
}

size_t qHash(const UserNameFormatModel& m, size_t seed)
{
    return qHashMulti(seed, m.lookupId, m.lookupType, m.lookupValue, m.description, m.sequenceOrder,
                      m.contextId, m.contextType);
}
