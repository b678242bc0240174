/*
 * Reads the modules configuration as a tree and compares such trees. fromMap passes itself as the
 * converter for "children", so nested nodes are built by the same rules at every depth.
 */
#include "data/models/DeviceAndModuleSettingField.h"

#include "data/models/JsonRead.h"

DeviceAndModuleSettingField DeviceAndModuleSettingField::fromMap(const QJsonObject& map)
{
    DeviceAndModuleSettingField f;
    f.key = json::string(map, QStringLiteral("key"));
    f.heading = json::string(map, QStringLiteral("heading"));
    // matchExact gives an optional, and an empty one becomes textField here.
    f.formFieldType = FormFieldTypes::matchExact(map.value(QStringLiteral("formFieldType")))
                          .value_or(FormFieldType::textField);
    f.previousState = json::string(map, QStringLiteral("previousState"));
    json::string(map, QStringLiteral("hinttext")); // checked, not kept
    f.children = json::objectList<DeviceAndModuleSettingField>(map, QStringLiteral("children"),
                                                               &DeviceAndModuleSettingField::fromMap);
    return f;
}

bool DeviceAndModuleSettingField::operator==(const DeviceAndModuleSettingField& other) const
{
    // Comparing the lists calls this operator again for the children, so whole subtrees are
    // compared and the order of siblings matters.
    return key == other.key && heading == other.heading && formFieldType == other.formFieldType &&
           previousState == other.previousState && children == other.children;
}
