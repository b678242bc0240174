#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

// One tag set on a case ("caseTags" of every station's case load).
struct CaseTagModel {
    // The source application of tags set or changed on this workstation.
    static const QString kSourceApp; // defined in the .cpp: no start-up code in every includer

    qint64 caseTagId = -1; // -1 for a tag made here and not yet saved
    qint64 caseId = 0;
    qint64 organizationTagId = 0;
    QString tagValue;
    bool isActive = false;
    qint64 userId = 0;
    QString sourceApp;
    qint64 createdBy = 0;

    static CaseTagModel fromMap(const QJsonObject& map);

    // A switched tag: the ids are kept and sourceApp always becomes kSourceApp, whatever the
    // copied tag held.
    struct Changes {
        std::optional<qint64> createdBy;
        std::optional<bool> isActive;
        std::optional<QString> tagValue;
        std::optional<qint64> userId;
    };
    CaseTagModel copyWith(const Changes& changes) const;

    bool operator==(const CaseTagModel&) const = default;
};

size_t qHash(const CaseTagModel& model, size_t seed = 0);
