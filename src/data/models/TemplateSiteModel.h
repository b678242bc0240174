#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// One body site under which gross templates are filed ("api/v2/masterdata/gettemplatesites").
struct TemplateSiteModel {
    std::optional<QString> casetype;
    qint64 siteid = 0; // 0 for the "All" entry
    QString sitename;
    QJsonValue sitedescription = QJsonValue::Null; // carried, never looked into
    std::optional<qint64> siteorder;
    QJsonValue siteimage = QJsonValue::Null;
    std::optional<qint64> parentid;
    std::optional<QString> jargroup;
    std::optional<bool> isactiveprocedure;
    std::optional<QString> siteShortName;
    std::optional<bool> isDefaultSite;

    static TemplateSiteModel fromJson(const QJsonObject& map);
    // The "All" entry put first in the site list for a case type.
    static TemplateSiteModel all(const QString& caseType);

    bool operator==(const TemplateSiteModel&) const = default;
};
