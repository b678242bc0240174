/*
 * Builds the case header from a JSON object and hashes it for use as a key. The four ids go
 * through the requiring reader, the descriptive fields through the text reader and the two jar
 * counts through the plain integer reader.
 */
#include "data/models/CaseInfoModel.h"

#include "data/models/JsonRead.h"

CaseInfoModel CaseInfoModel::fromMap(const QJsonObject& map)
{
    CaseInfoModel m;
    m.caseId = json::requireWholeNumber(map, "caseId");
    m.labAccountId = json::requireWholeNumber(map, "labAccountId");
    m.labOrgId = json::requireWholeNumber(map, "labOrgId");
    m.patientId = json::requireWholeNumber(map, "patientId");
    m.caseType = json::text(map, "caseType");
    m.status = json::text(map, "status");
    m.accessionNumber = json::text(map, "accessionNumber");
    m.patientName = json::text(map, "patientName");
    m.dob = json::text(map, "dob");
    m.jarsInfo = json::text(map, "jarsInfo");
    m.priority = json::text(map, "priority");
    m.jarCount = json::integer(map, "jarCount");
    m.grossedJarCount = json::integer(map, "grossedJarCount");
    return m;
}

size_t qHash(const CaseInfoModel& m, size_t seed)
{
    // The first result seeds the second call, so both batches count. Hash only members that
    // operator== compares, or equal headers could hash differently.
    seed = qHashMulti(seed, m.caseId, m.labAccountId, m.labOrgId, m.patientId, m.caseType, m.status,
                      m.accessionNumber);
    return qHashMulti(seed, m.patientName, m.dob, m.jarsInfo, m.priority, m.jarCount, m.grossedJarCount);
}
