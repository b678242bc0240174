/*
 * Converts the form field enum to and from its JSON name and reads device-settings fields. match()
 * compares against name(), so the accepted spellings are the ones that name() produces. fromMap
 * keeps four texts of a field and reads nested fields through itself, dropping the result.
 */
#include "data/models/DeviceSettingField.h"

#include "data/models/JsonRead.h"

namespace DeviceSettingFieldEnums {

QString name(DeviceSettingFieldEnum value)
{
    // Everything but row is named textField. A new enumerator needs its own name here, or match()
    // could not return it.
    return value == DeviceSettingFieldEnum::row ? QStringLiteral("row") : QStringLiteral("textField");
}

QString toString(DeviceSettingFieldEnum value)
{
    return QStringLiteral("DeviceSettingFieldEnum.") + name(value);
}

DeviceSettingFieldEnum match(const QJsonValue& value)
{
    // The comparison is case-sensitive: "row" gives row, while "Row" passes through the loop and
    // gives textField.
    if (value.isString())
        for (DeviceSettingFieldEnum candidate : values)
            if (name(candidate) == value.toString())
                return candidate;
    return DeviceSettingFieldEnum::textField;
}

} // namespace DeviceSettingFieldEnums

DeviceSettingField DeviceSettingField::fromMap(const QJsonObject& map)
{
    DeviceSettingField f;
    f.key = json::text(map, QStringLiteral("key"));
    f.heading = json::text(map, QStringLiteral("heading"));
    f.hinttext = json::text(map, QStringLiteral("hinttext"));
    f.value = json::text(map, QStringLiteral("value"));
    // Nested fields must read, though the form does not use them.
    json::objectList<DeviceSettingField>(map, QStringLiteral("children"), &DeviceSettingField::fromMap);
    return f;
}
