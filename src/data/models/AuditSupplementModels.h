#pragma once

// Audit-trail rows and the supplemental files of a case.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>

// One audit row of a case or of a courier package. A map record.
struct CaseAuditDetailsModel {
    qint64 caseId = 0; // the package id for a package trail
    qint64 auditId = 0;
    QString auditDate;
    QString actionPerformed;
    QString performedBy;

    static CaseAuditDetailsModel fromMap(const QJsonObject& map);
    static CaseAuditDetailsModel fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    bool operator==(const CaseAuditDetailsModel&) const = default;
};
size_t qHash(const CaseAuditDetailsModel& row, size_t seed = 0);

// One file attached to a case; read only.
struct CaseSupplementalsModel {
    QString attachmentName;
    QString fileData;
    QString fileExtension;
    QString filePath;
    QString basePath;
    QString contentType;
    QString createdBy;
    QString fileId;
    QString fileStatus;
    QString subCategory;
    qint64 caseId = 0;
    QString category;
    QString supplementalInfo;
    QString userDiplayName;
    QString storageFileId;
    QString attachedDateTime;
    QString sourceApp;

    static CaseSupplementalsModel fromMap(const QJsonObject& map);

    bool operator==(const CaseSupplementalsModel&) const = default;
};
size_t qHash(const CaseSupplementalsModel& file, size_t seed = 0);
