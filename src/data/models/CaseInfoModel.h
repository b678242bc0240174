#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// The case header of the grossing station ("caseInformation" of the grossing load).
struct CaseInfoModel {
    qint64 caseId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    qint64 patientId = 0;
    QString caseType;
    QString status;
    QString accessionNumber;
    QString patientName;
    QString dob;
    QString jarsInfo; // one text, whatever its JSON kind
    QString priority;
    qint64 jarCount = 0;
    qint64 grossedJarCount = 0;

    static CaseInfoModel fromMap(const QJsonObject& map);
    // The all-empty header shown after the grossing values are cleared.
    static CaseInfoModel empty() { return {}; }

    bool operator==(const CaseInfoModel&) const = default;
};

size_t qHash(const CaseInfoModel& model, size_t seed = 0);
