#include "data/models/VerificationModels.h"

#include "data/models/JsonRead.h"

using namespace Qt::StringLiterals;

VerificationJarInformation VerificationJarInformation::fromJson(const QJsonObject& map)
{
    VerificationJarInformation j;
    j.caseId = json::integer(map, u"caseId"_s);
    j.materialId = json::integer(map, u"materialId"_s);
    j.sequence = json::integer(map, u"sequence"_s);
    j.sequenceLabel = json::string(map, u"sequenceLabel"_s);
    j.isJarVerified = json::boolean(map, u"isJarVerified"_s);
    j.siteName = json::string(map, u"siteName"_s);
    j.cassetteCount = json::integer(map, u"cassetteCount"_s);
    j.findings = json::string(map, u"findings"_s);
    j.siteNotSubmitted = json::boolean(map, u"siteNotSubmitted"_s);
    j.siteProcedure = json::string(map, u"siteProcedure"_s);
    j.ruleOuts = json::string(map, u"ruleOuts"_s);
    j.siteMargins = json::boolean(map, u"siteMargins"_s);
    j.siteNotes = json::string(map, u"siteNotes"_s);
    j.patientDOB = json::string(map, u"patientDOB"_s);
    j.stains = json::string(map, u"stains"_s);
    j.isJarSelected = false;
    j.printedBy = json::integer(map, u"printedBy"_s);
    j.printedDate = json::string(map, u"printedDate"_s);
    // Only a real printer's id marks a jar label as printed.
    j.isJarPrinted = j.printedBy != 0;
    return j;
}

OrderedJson VerificationJarInformation::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"materialId"_s, materialId);
    out.insert(u"sequence"_s, sequence);
    out.insert(u"sequenceLabel"_s, sequenceLabel);
    out.insert(u"isJarVerified"_s, isJarVerified);
    out.insert(u"siteName"_s, siteName);
    out.insert(u"cassetteCount"_s, cassetteCount);
    out.insert(u"findings"_s, findings);
    out.insert(u"siteNotSubmitted"_s, siteNotSubmitted);
    out.insert(u"siteProcedure"_s, siteProcedure);
    out.insert(u"ruleOuts"_s, ruleOuts);
    out.insert(u"siteMargins"_s, siteMargins);
    out.insert(u"siteNotes"_s, siteNotes);
    out.insert(u"patientDOB"_s, patientDOB);
    out.insert(u"stains"_s, stains);
    out.insert(u"isJarSelected"_s, isJarSelected);
    out.insert(u"printedBy"_s, printedBy);
    out.insert(u"printedDate"_s, printedDate);
    return out;
}

VerificationJarInformation VerificationJarInformation::copyWith(const Changes& changes) const
{
    VerificationJarInformation j = *this;
    j.isJarPrinted = changes.isJarPrinted.value_or(isJarPrinted);
    j.isJarSelected = changes.isJarSelected.value_or(isJarSelected);
    j.isJarVerified = changes.isJarVerified.value_or(isJarVerified);
    j.siteNotSubmitted = changes.siteNotSubmitted.value_or(siteNotSubmitted);
    return j;
}

CaseInfoModelVM CaseInfoModelVM::fromMap(const QJsonObject& map)
{
    CaseInfoModelVM c;
    c.caseId = json::requireWholeNumber(map, u"caseId"_s);
    c.labAccountId = json::requireWholeNumber(map, u"labAccountId"_s);
    c.labOrgId = json::requireWholeNumber(map, u"labOrgId"_s);
    c.patientId = json::requireWholeNumber(map, u"patientId"_s);
    c.caseType = json::text(map, u"caseType"_s);
    c.status = json::text(map, u"status"_s);
    c.accessionNumber = json::text(map, u"accessionNumber"_s);
    c.patientName = json::text(map, u"patientName"_s);
    c.dob = json::text(map, u"dob"_s);
    c.priority = json::text(map, u"priority"_s);
    c.verifiedJars = json::text(map, u"verifiedJars"_s);
    c.caseTypeDisplayName = json::text(map, u"caseTypeDisplayName"_s);
    c.verificationStatus = json::boolean(map, u"verificationStatus"_s);
    c.delimiter = json::requireString(map, u"delimiter"_s);
    return c;
}
