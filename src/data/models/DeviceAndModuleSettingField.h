#pragma once

#include "data/models/FormFieldType.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One node of the modules configuration: the station cards offered by station selection, each
// with the stage a case must have passed before it.
struct DeviceAndModuleSettingField {
    QString key; // a station card's key is the station name
    QString heading;
    FormFieldType formFieldType = FormFieldType::textField; // an unknown name reads as textField
    QString previousState;
    QList<DeviceAndModuleSettingField> children;

    static DeviceAndModuleSettingField fromMap(const QJsonObject& map);

    // Written out: a defaulted comparison cannot look into a list of its own type.
    bool operator==(const DeviceAndModuleSettingField& other) const;
};
