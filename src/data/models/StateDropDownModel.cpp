/*
 * Converts a pick list entry between JSON text, a JSON object and the model. The text forms are
 * thin layers over the object forms: fromJson parses and calls fromMap, and toJson serialises what
 * toMap returns.
 */
#include "data/models/StateDropDownModel.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>

StateDropDownModel StateDropDownModel::fromMap(const QJsonObject& map)
{
    StateDropDownModel m;
    // Key case is mixed, capitalised for the first three and lower for the last two; QJsonObject
    // lookups are case-sensitive, and toMap repeats the same spelling.
    m.city = json::text(map, QStringLiteral("City"));
    m.state = json::text(map, QStringLiteral("State"));
    m.stateName = json::text(map, QStringLiteral("StateName"));
    m.label = json::text(map, QStringLiteral("label"));
    m.value = json::text(map, QStringLiteral("value"));
    return m;
}

StateDropDownModel StateDropDownModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

OrderedJson StateDropDownModel::toMap() const
{
    OrderedJson map;
    map.insert(QStringLiteral("City"), city);
    map.insert(QStringLiteral("State"), state);
    map.insert(QStringLiteral("StateName"), stateName);
    map.insert(QStringLiteral("label"), label);
    map.insert(QStringLiteral("value"), value);
    return map;
}

QString StateDropDownModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString StateDropDownModel::toString() const
{
    // The multi-argument arg() substitutes in one pass, so a "%1" inside a value stays as it is.
    return QStringLiteral("StateDropDown(city: %1, state: %2, stateName: %3, label: %4, value: %5)")
        .arg(city, state, stateName, label, value);
}

size_t qHash(const StateDropDownModel& m, size_t seed)
{
    return qHashMulti(seed, m.city, m.state, m.stateName, m.label, m.value);
}
