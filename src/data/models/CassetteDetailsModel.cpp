/*
 * Reads a cassette record from JSON and hashes it over all its fields, in line with its equality.
 * Case, account and organization ids and the sequence are required integers, most other fields are
 * read as text, and the two flags have explicit fallbacks.
 */
#include "data/models/CassetteDetailsModel.h"

#include "data/models/JsonRead.h"

CassetteDetailsModel CassetteDetailsModel::fromMap(const QJsonObject& map)
{
    CassetteDetailsModel m;
    m.caseId = json::requireInteger(map, "caseId");
    m.labAccountId = json::requireInteger(map, "labAccountId");
    m.labOrgId = json::requireInteger(map, "labOrgId");
    m.caseType = json::text(map, "caseType");
    m.accessionNumber = json::text(map, "accessionNumber");
    m.cassetteSequence = json::requireInteger(map, "cassetteSequence");
    m.cassetteLableId = json::text(map, "cassetteLableId");
    m.caseStatus = json::text(map, "caseStatus");
    m.caseTypeDisplayName = json::text(map, "caseTypeDisplayName");
    // Read as text, unlike caseId, so code comparing it with a numeric material id has to convert
    // one of them.
    m.materialId = json::text(map, "materialId");
    // The two flags fall back to opposite values, each the same as its member initializer in the
    // struct. Keep the pairs in step, or empty() and a record read without the keys would
    // disagree.
    m.embeddingStatus = json::boolean(map, "embeddingStatus", false);
    m.isPreviousStateValidated = json::boolean(map, "isPreviousStateValidated", true);
    m.cassetteDisplayName = json::text(map, "cassetteDisplayName");
    m.sequenceLabel = json::text(map, "sequenceLabel");
    m.siteDisplayName = json::text(map, "siteDisplayName");
    return m;
}

size_t qHash(const CassetteDetailsModel& m, size_t seed)
{
    // The second call continues from this seed, so a field belongs in just one of the two batches.
    seed = qHashMulti(seed, m.caseId, m.labAccountId, m.labOrgId, m.caseType, m.accessionNumber,
                      m.cassetteSequence, m.cassetteLableId, m.caseStatus);
    return qHashMulti(seed, m.caseTypeDisplayName, m.materialId, m.embeddingStatus,
                      m.isPreviousStateValidated, m.cassetteDisplayName, m.sequenceLabel, m.siteDisplayName);
}
