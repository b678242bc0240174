/*
 * Builds a case type record from one JSON object. All thirteen fields go through a require reader,
 * so a missing or mistyped key fails the whole read and no half-filled record reaches the caller.
 */
#include "data/models/OrgCaseTypeModel.h"

#include "data/models/JsonRead.h"

OrgCaseTypeModel OrgCaseTypeModel::fromMap(const QJsonObject& map)
{
    OrgCaseTypeModel m;
    // The key has to match the sender's spelling letter for letter. Respelling it here alone would
    // make this required read fail for every record.
    m.caseTypeDiplayName = json::requireString(map, QStringLiteral("CaseTypeDiplayName"));
    m.caseType = json::requireString(map, QStringLiteral("CaseType"));
    m.accountMnemonic = json::requireString(map, QStringLiteral("AccountMnemonic"));
    m.isActive = json::requireBoolean(map, QStringLiteral("IsActive"));
    m.isBatchAtCaseLevelEnabled = json::requireBoolean(map, QStringLiteral("IsBatchAtCaseLevelEnabled"));
    m.templateId = json::requireString(map, QStringLiteral("TemplateId"));
    m.category = json::requireString(map, QStringLiteral("Category"));
    m.orderCode = json::requireString(map, QStringLiteral("OrderCode"));
    m.enableCAPRegulations = json::requireBoolean(map, QStringLiteral("EnableCAPRegulations"));
    m.isAttachTechSheet = json::requireBoolean(map, QStringLiteral("IsAttachTechSheet"));
    m.isStandAloneFish = json::requireBoolean(map, QStringLiteral("IsStandAloneFish"));
    m.isCombinationCasetype = json::requireBoolean(map, QStringLiteral("IsCombinationCasetype"));
    m.generateCoverSheet = json::requireBoolean(map, QStringLiteral("GenerateCoverSheet"));
    return m;
}
