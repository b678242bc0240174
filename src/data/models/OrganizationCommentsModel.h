#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/RecordIdentity.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// One comment template of the organisation ("api/v2/masterdata/getorgcommenttemplates").
struct OrganizationCommentsModel {
    qint64 id = 0;
    QString caseType;
    QString templateName;
    QString description; // the comment text that choosing the template inserts
    bool isDefault = false;
    QString type;
    QString siteId;
    qint64 sequence = 0; // sort key of the lists
    QString testCategory;
    RecordIdentity identity;

    static OrganizationCommentsModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // A reply's content list, sorted by sequence; throws JsonReadError unless every element reads.
    static QList<OrganizationCommentsModel> sortedListFromJson(const QJsonValue& content);
    // All templates or none: a list that does not read gives no templates and one console line,
    // never the part read before the bad element.
    static QList<OrganizationCommentsModel> sortedListOrEmpty(const QJsonValue& content,
                                                              const QString& logPrefix);

    // The cached form: JSON text of the list of toJson maps, and its reader (throws JsonReadError).
    static QByteArray encodeList(const QList<OrganizationCommentsModel>& templates);
    static QList<OrganizationCommentsModel> decodeList(const QByteArray& text);

    bool operator==(const OrganizationCommentsModel& other) const { return identity == other.identity; }
};
