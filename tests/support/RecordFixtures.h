#pragma once

// Reply fixtures of the record tests: the envelope's content, a value inside it by path, and the
// same value with its keys in the order the file gives them.

#include "FakeBackend.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/OrderedJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace test {

// "slides/0/caseId" walks objects by key and arrays by index.
inline QJsonValue valueAt(QJsonValue value, const QString& path)
{
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (value.isArray())
            value = value.toArray().at(step.toInt());
        else
            value = value.toObject().value(step);
    }
    return value;
}

// The content of a fixture reply, read through the envelope as a repository would.
inline QJsonValue content(const QString& fixture, const QString& path = QString())
{
    const QJsonObject reply = fake::FakeBackend::fixture(fixture).toObject();
    return valueAt(CommonResponseModel::fromJson(reply).content, path);
}

inline QJsonObject contentObject(const QString& fixture, const QString& path = QString())
{
    return content(fixture, path).toObject();
}

// The same content with the file's key order.
inline OrderedJson orderedContent(const QString& fixture, const QString& path = QString())
{
    QFile file(QStringLiteral(":/fake/") + fixture);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(fixture));
    OrderedJson value = OrderedJson::parse(file.readAll()).value(QStringLiteral("content"));
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts))
        value = value.isArray() ? value.at(step.toInt()) : value.value(step);
    return value;
}

} // namespace test
