#pragma once

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// One entry of a look-up list (the profile's user-name formats).
struct UserNameFormatModel {
    qint64 lookupId = -1;
    QString lookupType;
    QString lookupValue;
    QString description;
    qint64 sequenceOrder = -1;
    QString contextId;
    QString contextType;

    static UserNameFormatModel fromMap(const QJsonObject& map);
    static UserNameFormatModel fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    bool operator==(const UserNameFormatModel&) const = default;
};

size_t qHash(const UserNameFormatModel& model, size_t seed = 0);
