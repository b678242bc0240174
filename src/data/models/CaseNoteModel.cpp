/*
 * Reads a case note from JSON and hashes it over the same five fields that its equality compares,
 * so equal notes share a hash.
 */
#include "data/models/CaseNoteModel.h"

#include "data/models/JsonRead.h"

CaseNoteModel CaseNoteModel::fromMap(const QJsonObject& map)
{
    CaseNoteModel m;
    m.caseId = json::requireWholeNumber(map, "caseId");
    m.userId = json::requireWholeNumber(map, "userId");
    m.notes = json::text(map, "notes");
    m.userName = json::text(map, "userName");
    m.auditDateTime = json::text(map, "auditDateTime");
    return m;
}

size_t qHash(const CaseNoteModel& m, size_t seed)
{
    return qHashMulti(seed, m.caseId, m.userId, m.notes, m.userName, m.auditDateTime);
}
