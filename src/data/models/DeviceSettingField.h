#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>

enum class DeviceSettingFieldEnum { row, textField };

namespace DeviceSettingFieldEnums {
inline constexpr std::array<DeviceSettingFieldEnum, 2> values{DeviceSettingFieldEnum::row,
                                                              DeviceSettingFieldEnum::textField};
QString name(DeviceSettingFieldEnum value);
// "DeviceSettingFieldEnum.row".
QString toString(DeviceSettingFieldEnum value);
// Exact match of a JSON text; anything else gives textField.
DeviceSettingFieldEnum match(const QJsonValue& value);
} // namespace DeviceSettingFieldEnums

// One field of the device-settings form. The form picks its control from the raw
// "formFieldType" of the object, so the type is checked here but not kept.
struct DeviceSettingField {
    QString key;
    QString heading;
    QString hinttext;
    QString value;

    static DeviceSettingField fromMap(const QJsonObject& map);

    bool operator==(const DeviceSettingField&) const = default;
};
