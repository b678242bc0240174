#pragma once

#include <QJsonObject>
#include <QString>

// A case type of one of the user's accounts (template administration pick list). Every key is
// required with a value of its type.
struct OrgCaseTypeModel {
    QString caseTypeDiplayName;
    QString caseType;
    QString accountMnemonic;
    bool isActive = false;
    bool isBatchAtCaseLevelEnabled = false;
    QString templateId;
    QString category;
    QString orderCode;
    bool enableCAPRegulations = false;
    bool isAttachTechSheet = false;
    bool isStandAloneFish = false;
    bool isCombinationCasetype = false;
    bool generateCoverSheet = false;

    static OrgCaseTypeModel fromMap(const QJsonObject& map);

    bool operator==(const OrgCaseTypeModel&) const = default;
};
