/*
 * Reads and writes one key and value option; the key is required, while the value is reduced to
 * text, so a JSON number 5 is written back as the text "5".
 */
#include "data/models/RadioPopUpOption.h"

#include "data/models/JsonRead.h"

RadioPopUpOption RadioPopUpOption::fromMap(const QJsonObject& map)
{
    RadioPopUpOption option;
    option.key = json::requireString(map, QStringLiteral("key"));
    option.value = json::text(map, QStringLiteral("value"), QString());
    return option;
}

QJsonObject RadioPopUpOption::toMap() const
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}
