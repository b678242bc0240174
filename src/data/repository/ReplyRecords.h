#pragma once

#include "data/models/JsonRead.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// The records a save or list request answers with: its content must be a list of objects, each
// read by Model::fromMap; anything else throws JsonReadError with `notAList`.
template <class Model> QList<Model> replyRecords(const QJsonValue& content, const QString& notAList)
{
    if (!content.isArray())
        throw JsonReadError(notAList);
    QList<Model> records;
    for (const QJsonValue& item : content.toArray())
        records.append(Model::fromMap(json::toObject(item, QStringLiteral("content"))));
    return records;
}
