/*
 * Converts cassettes, case headers and test catalogues between JSON and plain structs, and builds
 * the body of a stain order. Reading goes through the json helpers on a QJsonObject; writing fills
 * an OrderedJson, whose members come out in the order of the insert calls. For an order, data runs
 * from a StainsModel through TestsInfo::fromStain into the testsInfo list of AddAdditionalStains,
 * whose toJson nests the entries. TestsInfo and AddAdditionalStains are only written, so they have
 * no fromJson. Where a type has both directions, a key must be spelled alike in both.
 */
#include "data/models/MicrotomyCaseModels.h"

#include "data/models/JsonRead.h"
#include "data/models/MicrotomySlideModels.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Every key here goes through a require reader, so a key added to this type needs the same choice
// made on purpose. microtomyStatus is read as a boolean while caseStatus is a text, so the two
// cannot share a reader.
MicrotomyCassetteInfoModel MicrotomyCassetteInfoModel::fromJson(const QJsonObject& map)
{
    MicrotomyCassetteInfoModel m;
    m.caseId = json::requireInteger(map, u"caseId"_s);
    m.caseType = json::requireString(map, u"caseType"_s);
    m.labAccountId = json::requireInteger(map, u"labAccountId"_s);
    m.labOrgId = json::requireInteger(map, u"labOrgId"_s);
    m.accessionNumber = json::requireString(map, u"accessionNumber"_s);
    m.cassetteSequence = json::requireInteger(map, u"cassetteSequence"_s);
    m.cassetteLableId = json::requireString(map, u"cassetteLableId"_s);
    m.caseStatus = json::requireString(map, u"caseStatus"_s);
    m.caseTypeDisplayName = json::requireString(map, u"caseTypeDisplayName"_s);
    m.cassetteMaterialId = json::requireInteger(map, u"cassetteMaterialId"_s);
    m.microtomyStatus = json::requireBoolean(map, u"microtomyStatus"_s);
    m.isPreviousStateValidated = json::requireBoolean(map, u"isPreviousStateValidated"_s);
    m.cassetteDisplayName = json::requireString(map, u"cassetteDisplayName"_s);
    m.sequenceLable = json::requireString(map, u"sequenceLable"_s);
    m.siteDisplayName = json::requireString(map, u"siteDisplayName"_s);
    m.specimenSequence = json::requireInteger(map, u"specimenSequence"_s);
    m.specimenMaterialId = json::requireInteger(map, u"specimenMaterialId"_s);
    return m;
}

// The keys repeat the exact spelling that fromJson looks up, cassetteLableId and sequenceLable
// included. Changing one side alone would keep the output from reading back.
OrderedJson MicrotomyCassetteInfoModel::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"caseType"_s, caseType);
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"labOrgId"_s, labOrgId);
    out.insert(u"accessionNumber"_s, accessionNumber);
    out.insert(u"cassetteSequence"_s, cassetteSequence);
    out.insert(u"cassetteLableId"_s, cassetteLableId);
    out.insert(u"caseStatus"_s, caseStatus);
    out.insert(u"caseTypeDisplayName"_s, caseTypeDisplayName);
    out.insert(u"cassetteMaterialId"_s, cassetteMaterialId);
    out.insert(u"microtomyStatus"_s, microtomyStatus);
    out.insert(u"isPreviousStateValidated"_s, isPreviousStateValidated);
    out.insert(u"cassetteDisplayName"_s, cassetteDisplayName);
    out.insert(u"sequenceLable"_s, sequenceLable);
    out.insert(u"siteDisplayName"_s, siteDisplayName);
    out.insert(u"specimenSequence"_s, specimenSequence);
    out.insert(u"specimenMaterialId"_s, specimenMaterialId);
    return out;
}

// jarCassetteCount and totalCassetteCount are texts while cassetteCount is an integer, so they
// cannot be compared or summed without a conversion. dob also stays the text that came in; nothing
// here parses it as a date.
MicrotomyCaseInfo MicrotomyCaseInfo::fromJson(const QJsonObject& map)
{
    MicrotomyCaseInfo m;
    m.caseId = json::requireInteger(map, u"caseId"_s);
    m.jarSequence = json::requireInteger(map, u"jarSequence"_s);
    m.cassetteMaterialId = json::requireInteger(map, u"cassetteMaterialId"_s);
    m.caseType = json::requireString(map, u"caseType"_s);
    m.caseTypeDisplayName = json::requireString(map, u"caseTypeDisplayName"_s);
    m.patientId = json::requireInteger(map, u"patientId"_s);
    m.patientName = json::requireString(map, u"patientName"_s);
    m.dob = json::requireString(map, u"dob"_s);
    m.accessionNumber = json::requireString(map, u"accessionNumber"_s);
    m.siteDisplayName = json::requireString(map, u"siteDisplayName"_s);
    m.jarCassetteCount = json::requireString(map, u"jarCassetteCount"_s);
    m.totalCassetteCount = json::requireString(map, u"totalCassetteCount"_s);
    m.embeddingComments = json::requireString(map, u"embeddingComments"_s);
    m.cassetteCount = json::requireInteger(map, u"cassetteCount"_s);
    m.priority = json::requireString(map, u"priority"_s);
    m.delimiter = json::requireString(map, u"delimiter"_s);
    // These two totals use the plain integer reader instead of the require reader used for the
    // other keys. Keep that difference when regrouping the lines.
    m.totalCount = json::integer(map, u"totalCount"_s);
    m.totalCompletedCount = json::integer(map, u"totalCompletedCount"_s);
    return m;
}

// Both totals are written unconditionally, so a total of 0 still appears as a key in the output.
OrderedJson MicrotomyCaseInfo::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"jarSequence"_s, jarSequence);
    out.insert(u"cassetteMaterialId"_s, cassetteMaterialId);
    out.insert(u"caseType"_s, caseType);
    out.insert(u"caseTypeDisplayName"_s, caseTypeDisplayName);
    out.insert(u"patientId"_s, patientId);
    out.insert(u"patientName"_s, patientName);
    out.insert(u"dob"_s, dob);
    out.insert(u"accessionNumber"_s, accessionNumber);
    out.insert(u"siteDisplayName"_s, siteDisplayName);
    out.insert(u"jarCassetteCount"_s, jarCassetteCount);
    out.insert(u"totalCassetteCount"_s, totalCassetteCount);
    out.insert(u"embeddingComments"_s, embeddingComments);
    out.insert(u"cassetteCount"_s, cassetteCount);
    out.insert(u"priority"_s, priority);
    out.insert(u"delimiter"_s, delimiter);
    out.insert(u"totalCount"_s, totalCount);
    out.insert(u"totalCompletedCount"_s, totalCompletedCount);
    return out;
}

namespace {

// Reads a key whose type is not fixed and turns an undefined result into null. The two differ
// under QJsonValue's operator==, and OrderedJson stores undefined as null, so without this step a
// Procedure lacking the key would not equal itself after a write and a read.
QJsonValue untyped(const QJsonObject& map, const QString& key)
{
    const QJsonValue v = json::asIs(map, key);
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

} // namespace

// The keys mix two casings, such as isFishTest beside OrderCode, and QJsonObject look-ups are
// case-sensitive, so each must be copied exactly. isFish and isFishTest are separate keys with
// separate fields. The three fields read through untyped may hold a number, a text or null, so
// check their type before use.
Procedure Procedure::fromJson(const QJsonObject& map)
{
    Procedure p;
    p.billableonce = json::requireBoolean(map, u"billableonce"_s);
    p.cPTCodes = json::requireString(map, u"cPTCodes"_s);
    p.isActive = json::requireBoolean(map, u"isActive"_s);
    p.isFishTest = json::requireBoolean(map, u"isFishTest"_s);
    p.isScreeningType = json::requireBoolean(map, u"IsScreeningType"_s);
    p.orderCode = json::requireInteger(map, u"OrderCode"_s);
    p.orderCodeID = json::requireInteger(map, u"OrderCodeID"_s);
    p.orderCodeType = untyped(map, u"OrderCodeType"_s);
    p.procedureCPTcode = json::requireString(map, u"ProcedureCPTcode"_s);
    p.procedureID = json::requireInteger(map, u"ProcedureID"_s);
    p.procedureName = json::requireString(map, u"ProcedureName"_s);
    p.sequence = untyped(map, u"Sequence"_s);
    p.testID = json::requireInteger(map, u"TestID"_s);
    p.testName = json::requireString(map, u"TestName"_s);
    p.isFish = json::requireBoolean(map, u"isFish"_s);
    p.isOrderablethroughPanel = json::requireBoolean(map, u"isOrderablethroughPanel"_s);
    p.sendOutFlag = json::requireString(map, u"SendOutFlag"_s);
    p.spawnCaseType = json::requireString(map, u"SpawnCaseType"_s);
    p.spawnTestOnServiceType = json::requireString(map, u"SpawnTestOnServiceType"_s);
    p.sendOutFullfilledTestAction = untyped(map, u"SendOutFullfilledTestAction"_s);
    p.sendOutReasonDescription = json::requireString(map, u"SendOutReasonDescription"_s);
    p.enableSendOutCheckBox = json::requireBoolean(map, u"EnableSendOutCheckBox"_s);
    p.splitInternalLabLocationID = json::requireInteger(map, u"SplitInternalLabLocationID"_s);
    p.splitInternalLabLocationName = json::requireString(map, u"SplitInternalLabLocationName"_s);
    p.procedureDisplayName = json::requireString(map, u"procedureDisplayName"_s);
    return p;
}

// The casing of each key follows fromJson and not the field name: isScreeningType is written as
// IsScreeningType. The untyped values are passed on with the JSON type they came with.
OrderedJson Procedure::toJson() const
{
    OrderedJson out;
    out.insert(u"billableonce"_s, billableonce);
    out.insert(u"cPTCodes"_s, cPTCodes);
    out.insert(u"isActive"_s, isActive);
    out.insert(u"isFishTest"_s, isFishTest);
    out.insert(u"IsScreeningType"_s, isScreeningType);
    out.insert(u"OrderCode"_s, orderCode);
    out.insert(u"OrderCodeID"_s, orderCodeID);
    out.insert(u"OrderCodeType"_s, orderCodeType);
    out.insert(u"ProcedureCPTcode"_s, procedureCPTcode);
    out.insert(u"ProcedureID"_s, procedureID);
    out.insert(u"ProcedureName"_s, procedureName);
    out.insert(u"Sequence"_s, sequence);
    out.insert(u"TestID"_s, testID);
    out.insert(u"TestName"_s, testName);
    out.insert(u"isFish"_s, isFish);
    out.insert(u"isOrderablethroughPanel"_s, isOrderablethroughPanel);
    out.insert(u"SendOutFlag"_s, sendOutFlag);
    out.insert(u"SpawnCaseType"_s, spawnCaseType);
    out.insert(u"SpawnTestOnServiceType"_s, spawnTestOnServiceType);
    out.insert(u"SendOutFullfilledTestAction"_s, sendOutFullfilledTestAction);
    out.insert(u"SendOutReasonDescription"_s, sendOutReasonDescription);
    out.insert(u"EnableSendOutCheckBox"_s, enableSendOutCheckBox);
    out.insert(u"SplitInternalLabLocationID"_s, splitInternalLabLocationID);
    out.insert(u"SplitInternalLabLocationName"_s, splitInternalLabLocationName);
    out.insert(u"procedureDisplayName"_s, procedureDisplayName);
    return out;
}

// Procedure::fromJson is handed over as the element reader, so the rules for a single procedure
// stay in one place and apply to the nested list too.
AdditionalTestModel AdditionalTestModel::fromJson(const QJsonObject& map)
{
    AdditionalTestModel t;
    t.testName = json::requireString(map, u"TestName"_s);
    t.testID = json::requireInteger(map, u"TestID"_s);
    t.procedures = json::requireObjectList<Procedure>(map, u"procedures"_s, Procedure::fromJson);
    return t;
}

OrderedJson AdditionalTestModel::toJson() const
{
    OrderedJson out;
    out.insert(u"TestName"_s, testName);
    out.insert(u"TestID"_s, testID);
    // The procedures are nested whole, in list order. An order change in the list therefore
    // changes the bytes written and makes two models unequal.
    out.insert(u"procedures"_s, OrderedJson::arrayOf(procedures));
    return out;
}

// Turns a comma-separated list into a sorted text with an ampersand before the last name. It
// expects the raw list: given its own result "A , B & C", it would split at the comma and return
// "A & B & C". Duplicates are kept, so "A,A" becomes "A & A".
QString TestsInfo::formatCassetteNumber(const QString& cassettes)
{
    // Splitting an empty text would still give one empty name, so the empty case is settled first.
    if (cassettes.isEmpty())
        return cassettes;
    QStringList names = cassettes.split(u',');
    // Trimming comes before sorting because a space sorts ahead of letters: in "B, C" the
    // untrimmed " C" would land in front of "B".
    for (QString& name : names)
        name = name.trimmed();
    // The comparison goes by character code, not by number, so "A10" comes before "A2".
    std::sort(names.begin(), names.end());
    // A single name leaves nothing to join, and going on would give " & A" for "A". The name
    // returned is the trimmed one.
    if (names.size() == 1)
        return names.first();
    // Taking the last name off first keeps it out of the join. For "B,A" the list is left with "A"
    // alone, and the result is "A & B".
    const QString last = names.takeLast();
    return names.join(u" , "_s) + u" & "_s + last;
}

// Copies the stain into a new entry without changing it. Some fields change name on the way, and
// isDefault, isPopupOverride, isFishTest and caseId are not carried over; the order has its own
// caseId in AddAdditionalStains.
TestsInfo TestsInfo::fromStain(const StainsModel& stain, qint64 cassetteMaterialId)
{
    TestsInfo t;
    t.slNo = stain.slNo;
    t.sequence = stain.sequence;
    // A stain holds no cassette material id, so the caller has to supply the one the entry belongs
    // to.
    t.cassetteMaterialId = cassetteMaterialId;
    t.caseProcedureId = stain.caseProcedureId;
    t.procedureId = stain.procedureId;
    t.cptCode = stain.cptCode;
    t.testId = stain.testId;
    // levelInfo takes the test name, and caseProcStatus below takes the stain's status.
    t.levelInfo = stain.testName;
    t.caseProcStatus = stain.status;
    // The stain's own text must still be the raw comma list at this point, since formatting it
    // twice changes it.
    t.cassetteNumber = formatCassetteNumber(stain.cassetteNumber);
    // This flag and populateCaseMaterials start false for every entry; a caller that needs them
    // true sets them on the returned value.
    t.fishtestisconfirmed = false;
    t.procedureDisplayName = stain.procedureDisplayName;
    t.procedureName = stain.procedureName;
    t.populateCaseMaterials = false;
    return t;
}

// Writes the fields as they stand, so cassetteNumber goes out in whatever form it was stored; the
// formatting happens in fromStain alone.
OrderedJson TestsInfo::toJson() const
{
    OrderedJson out;
    out.insert(u"slNo"_s, slNo);
    out.insert(u"sequence"_s, sequence);
    out.insert(u"cassetteMaterialId"_s, cassetteMaterialId);
    out.insert(u"caseProcedureId"_s, caseProcedureId);
    out.insert(u"procedureId"_s, procedureId);
    out.insert(u"cptCode"_s, cptCode);
    out.insert(u"testId"_s, testId);
    out.insert(u"levelInfo"_s, levelInfo);
    out.insert(u"caseProcStatus"_s, caseProcStatus);
    out.insert(u"cassetteNumber"_s, cassetteNumber);
    out.insert(u"fishtestisconfirmed"_s, fishtestisconfirmed);
    out.insert(u"procedureDisplayName"_s, procedureDisplayName);
    out.insert(u"procedureName"_s, procedureName);
    out.insert(u"populateCaseMaterials"_s, populateCaseMaterials);
    return out;
}

// Nothing is checked or filled in here, so the caller must have set the ids beforehand; an unset
// one goes out as 0.
OrderedJson AddAdditionalStains::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"userId"_s, userId);
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"labOrgId"_s, labOrgId);
    out.insert(u"siteDisplayName"_s, siteDisplayName);
    out.insert(u"caseType"_s, caseType);
    out.insert(u"caseStatus"_s, caseStatus);
    out.insert(u"accessionNumber"_s, accessionNumber);
    // The list is written in the middle of the body although it is the last field of the struct,
    // because the insert calls decide the key order. An empty list is still inserted.
    out.insert(u"testsInfo"_s, OrderedJson::arrayOf(testsInfo));
    out.insert(u"cassetteMaterialId"_s, cassetteMaterialId);
    out.insert(u"specimenMaterialId"_s, specimenMaterialId);
    out.insert(u"specimenSequence"_s, specimenSequence);
    out.insert(u"cassetteSequence"_s, cassetteSequence);
    out.insert(u"workstationId"_s, workstationId);
    return out;
}
