#pragma once

#include <QJsonObject>
#include <QString>

// One gross description template ("api/v2/masterdata/getgrossingtemplates"); every key is strict.
struct GrossTemplatesModel {
    QString tempID;
    QString preferenceName;
    QString preferenceValue; // the template text with its placeholders
    bool isDefault = false;
    bool isActive = false;
    QString siteName;
    QString siteID;

    static GrossTemplatesModel fromJson(const QJsonObject& map);

    bool operator==(const GrossTemplatesModel&) const = default;
};
