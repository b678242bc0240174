#pragma once

// The jars and case header that a verification scan loads.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct VerificationJarInformation {
    qint64 caseId = 0;
    qint64 materialId = 0;
    qint64 sequence = 0;
    QString sequenceLabel;
    bool isJarVerified = false;
    QString siteName;
    qint64 cassetteCount = 0;
    QString findings;
    bool siteNotSubmitted = false;
    QString siteProcedure;
    QString ruleOuts;
    bool siteMargins = false;
    QString siteNotes;
    QString patientDOB;
    QString stains;
    bool isJarSelected = false;
    qint64 printedBy = 0;
    QString printedDate;
    bool isJarPrinted = false;

    struct Changes {
        std::optional<bool> isJarPrinted;
        std::optional<bool> isJarSelected;
        std::optional<bool> isJarVerified;
        std::optional<bool> siteNotSubmitted;
    };

    static VerificationJarInformation fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    VerificationJarInformation copyWith(const Changes& changes) const;

    bool operator==(const VerificationJarInformation&) const = default;
};

// The case header of a verification scan; read only.
struct CaseInfoModelVM {
    qint64 caseId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    qint64 patientId = 0;
    QString caseType;
    QString status;
    QString accessionNumber;
    QString patientName;
    QString dob;
    QString priority;
    QString verifiedJars;
    QString caseTypeDisplayName;
    bool verificationStatus = false;
    QString delimiter;

    static CaseInfoModelVM fromMap(const QJsonObject& map);

    bool operator==(const CaseInfoModelVM&) const = default;
};
