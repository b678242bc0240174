/*
 * Turns a back-end reply envelope into a struct and back, and offers simple tests on its status.
 * Inside the struct, a missing payload and a null one are both held as undefined; toJson turns
 * that into null again.
 */
#include "data/models/CommonResponseModel.h"

#include "data/models/JsonRead.h"

#include <QJsonArray>

CommonResponseModel CommonResponseModel::fromJson(const QJsonObject& map)
{
    CommonResponseModel m;
    m.status = json::text(map, QStringLiteral("status"));
    m.statusMessage = json::text(map, QStringLiteral("statusMessage"));
    // value() returns undefined for a missing key. Folding null into it lets callers make a single
    // isUndefined() check.
    const QJsonValue content = map.value(QStringLiteral("content"));
    m.content = content.isNull() ? QJsonValue(QJsonValue::Undefined) : content;
    m.statusCode = json::text(map, QStringLiteral("statusCode"));
    const QJsonValue ext = map.value(QStringLiteral("extendedattribute"));
    m.extendedattribute = ext.isNull() ? QJsonValue(QJsonValue::Undefined) : ext;
    return m;
}

QJsonObject CommonResponseModel::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("status"), status);
    out.insert(QStringLiteral("statusMessage"), statusMessage);
    // Inserting an undefined value into a QJsonObject removes the key, so null is written to keep
    // "content" present.
    out.insert(QStringLiteral("content"), content.isUndefined() ? QJsonValue(QJsonValue::Null) : content);
    out.insert(QStringLiteral("statusCode"), statusCode);
    out.insert(QStringLiteral("extendedattribute"),
               extendedattribute.isUndefined() ? QJsonValue(QJsonValue::Null) : extendedattribute);
    return out;
}

bool CommonResponseModel::isSuccess() const
{
    return status.compare(QLatin1String("success"), Qt::CaseInsensitive) == 0;
}

bool CommonResponseModel::isEmptyResult() const
{
    // Both parts must hold: a "success" status with code 204 is not an empty result. The code is
    // searched for the digits, so longer text containing 204 matches too.
    return status.compare(QLatin1String("failure"), Qt::CaseInsensitive) == 0 &&
           statusCode.contains(QLatin1String("204"));
}

QJsonArray CommonResponseModel::contentArray() const
{
    // toArray() gives an empty array when content is not an array, so the caller cannot tell a
    // missing list from an empty one.
    return content.toArray();
}
