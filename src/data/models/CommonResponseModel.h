#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The envelope of every back-end reply. It judges nothing: callers decide what success means.
struct CommonResponseModel {
    QString status;
    QString statusMessage;
    QJsonValue content; // undefined when absent or null
    QString statusCode;
    QJsonValue extendedattribute;

    static CommonResponseModel fromJson(const QJsonObject& map);
    QJsonObject toJson() const;

    // "status" equals "success", ignoring case.
    bool isSuccess() const;
    // Empty result: "failure" status whose code contains "204".
    bool isEmptyResult() const;

    QJsonObject contentObject() const { return content.toObject(); }
    QJsonArray contentArray() const;
};
