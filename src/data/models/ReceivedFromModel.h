#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/RecordIdentity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One field descriptor of the receiving form ("row" → "column" entries of its form configuration).
struct ReceivedFromModel {
    QString heading;
    QString hintText;
    QString key;
    QString subKey;
    QJsonValue value = QString(); // any JSON value; the empty text when absent or null
    QString widget;
    bool mandatory = false;
    QString popUpHeadding;
    QString attributeName;
    QString popUpHintText;
    bool isEditable = true;
    QString apiKey;
    QJsonObject payload;
    QString valueName;
    bool storeIntoFieldValues = false;
    qint64 counterLimit = 0;
    RecordIdentity identity;

    static ReceivedFromModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const ReceivedFromModel& other) const { return identity == other.identity; }
};
