/*
 * Converts a jar record between JSON, its fields and a readable text, and defines when two jars
 * count as the same. Reading mixes three rules: the main numbers must be present, the texts accept
 * any JSON kind, and the last two keys have defaults. Equality and hash share one set of eleven
 * fields and have to be changed together.
 */
#include "data/models/JarDetailsModel.h"

#include "data/models/JsonRead.h"

JarDetailsModel JarDetailsModel::fromMap(const QJsonObject& map)
{
    JarDetailsModel m;
    // Must be a whole JSON number: 12 passes, while "12", 12.5 or null throws.
    m.caseId = json::requireInteger(map, "caseId");
    m.labAccountId = json::requireInteger(map, "labAccountId");
    m.labOrgId = json::requireInteger(map, "labOrgId");
    m.jars = json::requireInteger(map, "jars");
    // An absent text is stored as the word "null", not as an empty text, so a check with isEmpty()
    // does not detect it. toMap() would then write that word back as an ordinary text.
    m.caseType = json::text(map, "caseType");
    m.accessionNumber = json::text(map, "accessionNumber");
    m.sequence = json::requireInteger(map, "sequence");
    m.sequenceLabel = json::text(map, "sequenceLabel");
    m.caseStatus = json::text(map, "caseStatus");
    m.specimenStatus = json::text(map, "specimenStatus");
    m.caseTypeDisplayName = json::text(map, "caseTypeDisplayName");
    // The last two keys may be absent or null and then read as false and 0; a value of another
    // kind still throws.
    m.isPreviousStateValidated = json::boolean(map, "isPreviousStateValidated", false);
    m.specimenMaterialID = json::integer(map, "specimenMaterialID", 0);
    return m;
}

// Bad syntax, a top level that is not an object and a field that breaks its rule all surface as
// JsonReadError, so callers need just one catch.
JarDetailsModel JarDetailsModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

OrderedJson JarDetailsModel::toMap() const
{
    OrderedJson out;
    out.insert("caseId", caseId);
    out.insert("labAccountId", labAccountId);
    out.insert("labOrgId", labOrgId);
    out.insert("jars", jars);
    out.insert("caseType", caseType);
    out.insert("accessionNumber", accessionNumber);
    out.insert("sequence", sequence);
    out.insert("sequenceLabel", sequenceLabel);
    out.insert("caseStatus", caseStatus);
    out.insert("specimenStatus", specimenStatus);
    out.insert("caseTypeDisplayName", caseTypeDisplayName);
    out.insert("isPreviousStateValidated", isPreviousStateValidated);
    out.insert("specimenMaterialID", specimenMaterialID);
    return out;
}

QString JarDetailsModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

// Leaves out isPreviousStateValidated and specimenMaterialID, so two jars that print alike can
// still differ in those.
QString JarDetailsModel::toString() const
{
    // Concatenated, not arg()-chained: server texts may hold "%1"-like sequences.
    return QStringLiteral("JarDetailsModel(caseId: ") + QString::number(caseId) +
           QStringLiteral(", labAccountId: ") + QString::number(labAccountId) +
           QStringLiteral(", labOrgId: ") + QString::number(labOrgId) + QStringLiteral(", jars: ") +
           QString::number(jars) + QStringLiteral(", caseType: ") + caseType +
           QStringLiteral(", accessionNumber: ") + accessionNumber + QStringLiteral(", sequence: ") +
           QString::number(sequence) + QStringLiteral(", sequenceLabel: ") + sequenceLabel +
           QStringLiteral(", caseStatus: ") + caseStatus + QStringLiteral(", specimenStatus: ") +
           specimenStatus + QStringLiteral(", caseTypeDisplayName: ") + caseTypeDisplayName +
           QStringLiteral(")");
}

// Equal under == to a default-constructed jar, since the flag set here is not compared. Code that
// must tell the two apart has to look at the flag itself.
JarDetailsModel JarDetailsModel::empty()
{
    JarDetailsModel m;
    m.isPreviousStateValidated = true;
    return m;
}

// Two reads of one jar with a changed caseStatus or specimenStatus are unequal, because the status
// texts are compared along with the ids.
bool JarDetailsModel::operator==(const JarDetailsModel& other) const
{
    return caseId == other.caseId && labAccountId == other.labAccountId && labOrgId == other.labOrgId &&
           jars == other.jars && caseType == other.caseType && accessionNumber == other.accessionNumber &&
           sequence == other.sequence && sequenceLabel == other.sequenceLabel &&
           caseStatus == other.caseStatus && caseTypeDisplayName == other.caseTypeDisplayName &&
           specimenStatus == other.specimenStatus;
}

// Uses just the fields that == compares. Adding isPreviousStateValidated here alone would give
// equal jars different hashes and break QHash lookups.
size_t qHash(const JarDetailsModel& m, size_t seed)
{
    return qHash(m.caseId, seed) ^ qHash(m.labAccountId, seed) ^ qHash(m.labOrgId, seed) ^
           qHash(m.jars, seed) ^ qHash(m.caseType, seed) ^ qHash(m.accessionNumber, seed) ^
           qHash(m.sequence, seed) ^ qHash(m.sequenceLabel, seed) ^ qHash(m.caseStatus, seed) ^
           qHash(m.caseTypeDisplayName, seed) ^ qHash(m.specimenStatus, seed);
}
