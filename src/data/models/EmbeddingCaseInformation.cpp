/*
 * Reads, writes and hashes the case and cassette header of the embedding screen. Most members use
 * one key in both directions, but three counters are read under other names than they are written.
 * The JSON from toJson is therefore not a full input for fromJson. Equality and hash both cover
 * all members, so changing a header while it serves as a hash key would make it unfindable.
 */
#include "data/models/EmbeddingCaseInformation.h"

#include "data/models/JsonRead.h"

EmbeddingCaseInformation EmbeddingCaseInformation::fromJson(const QJsonObject& map)
{
    EmbeddingCaseInformation m;
    m.caseId = json::integer(map, "caseId");
    m.labAccountId = json::integer(map, "labAccountId");
    m.labOrgId = json::integer(map, "labOrgId");
    m.caseType = json::string(map, "caseType");
    m.status = json::string(map, "status");
    m.accessionNumber = json::string(map, "accessionNumber");
    m.caseTypeDisplayName = json::string(map, "caseTypeDisplayName");
    m.patientId = json::integer(map, "patientId");
    m.patientName = json::string(map, "patientName");
    m.dob = json::string(map, "dob");
    // This count and totalCassetteCount are kept as text, while the other counters are integers.
    // It is also a separate value from "embeddedCount", read further down.
    m.embeddedCassetteCount = json::string(map, "embeddedCassetteCount");
    m.jarSequenceLabel = json::string(map, "jarSequenceLabel");
    m.cassetteSequence = json::integer(map, "cassetteSequence");
    m.cassetteLableId = json::string(map, "cassetteLableId");
    m.totalCassetteCount = json::string(map, "totalCassetteCount");
    m.siteName = json::string(map, "siteName");
    m.priority = json::string(map, "priority");
    m.delimiter = json::string(map, "delimiter");
    m.cassetteDisplayName = json::string(map, "cassetteDisplayName");
    m.siteNotSubmitted = json::boolean(map, "siteNotSubmitted");
    m.embeddingDoneBy = json::string(map, "embeddingDoneBy");
    m.embeddingDoneOn = json::string(map, "embeddingDoneOn");
    m.embeddingImagesCount = json::integer(map, "embeddingImagesCount");
    // For these three the key differs from the member name. For example, "totalCount": 12 is
    // stored in totalEmbeddingCount and written as "totalEmbeddingCount": 12, a key this function
    // does not look for.
    m.totalEmbeddingCount = json::integer(map, "totalCount");
    m.totalEmbeddingCompletedCount = json::integer(map, "embeddedCount");
    m.totalCassetteEmbeddingCount = json::integer(map, "jarCassetteCount");
    m.reembeddingReason = json::string(map, "reembeddingReason");
    return m;
}

// The text counts go out as text and the integer ones as integers, just as they are held, with no
// conversion between them.
OrderedJson EmbeddingCaseInformation::toJson() const
{
    OrderedJson out;
    out.insert("caseId", caseId);
    out.insert("labAccountId", labAccountId);
    out.insert("labOrgId", labOrgId);
    out.insert("caseType", caseType);
    out.insert("status", status);
    out.insert("accessionNumber", accessionNumber);
    out.insert("caseTypeDisplayName", caseTypeDisplayName);
    out.insert("patientId", patientId);
    out.insert("patientName", patientName);
    out.insert("dob", dob);
    out.insert("embeddedCassetteCount", embeddedCassetteCount);
    out.insert("jarSequenceLabel", jarSequenceLabel);
    out.insert("cassetteSequence", cassetteSequence);
    out.insert("cassetteLableId", cassetteLableId);
    out.insert("totalCassetteCount", totalCassetteCount);
    out.insert("siteName", siteName);
    out.insert("priority", priority);
    out.insert("delimiter", delimiter);
    out.insert("cassetteDisplayName", cassetteDisplayName);
    out.insert("siteNotSubmitted", siteNotSubmitted);
    out.insert("embeddingDoneBy", embeddingDoneBy);
    out.insert("embeddingDoneOn", embeddingDoneOn);
    out.insert("embeddingImagesCount", embeddingImagesCount);
    // Written under the member names on purpose of the declared contract, so do not align these
    // three keys with fromJson without checking who consumes the output.
    out.insert("totalEmbeddingCount", totalEmbeddingCount);
    out.insert("totalEmbeddingCompletedCount", totalEmbeddingCompletedCount);
    out.insert("totalCassetteEmbeddingCount", totalCassetteEmbeddingCount);
    out.insert("reembeddingReason", reembeddingReason);
    return out;
}

size_t qHash(const EmbeddingCaseInformation& m, size_t seed)
{
    // The 27 members are hashed in three batches of nine, each result seeding the next, so
    // dropping an assignment to seed would lose the earlier fields. A new member joins operator==
    // by itself because that is defaulted, but has to be added here by hand. Leaving it out keeps
    // the hash valid, though headers that differ only in that member would then collide.
    seed = qHashMulti(seed, m.caseId, m.labAccountId, m.labOrgId, m.caseType, m.status, m.accessionNumber,
                      m.caseTypeDisplayName, m.patientId, m.patientName);
    seed = qHashMulti(seed, m.dob, m.embeddedCassetteCount, m.jarSequenceLabel, m.cassetteSequence,
                      m.cassetteLableId, m.totalCassetteCount, m.siteName, m.priority, m.delimiter);
    return qHashMulti(seed, m.cassetteDisplayName, m.siteNotSubmitted, m.embeddingDoneBy, m.embeddingDoneOn,
                      m.embeddingImagesCount, m.totalEmbeddingCount, m.totalEmbeddingCompletedCount,
                      m.totalCassetteEmbeddingCount, m.reembeddingReason);
}
