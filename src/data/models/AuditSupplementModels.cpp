/*
 * Reads audit rows and attached-file records from JSON objects into plain structs and hashes them
 * for use as keys. Audit rows can also be written back, as a map, as JSON text or as a readable
 * line; file records are only read. Both hashes cover the same fields as the defaulted comparisons
 * in the header.
 */
#include "data/models/AuditSupplementModels.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

CaseAuditDetailsModel CaseAuditDetailsModel::fromMap(const QJsonObject& map)
{
    CaseAuditDetailsModel a;
    // A package trail carries its package id where a case trail carries the case id.
    const QString idKey = json::isNullish(map.value(u"caseId"_s)) ? u"packageId"_s : u"caseId"_s;
    // {"packageId": 42} gives caseId 42. When both ids are present, caseId wins and packageId is
    // not looked at.
    a.caseId = json::integer(map, idKey);
    a.auditId = json::integer(map, u"auditId"_s);
    a.auditDate = json::string(map, u"auditDate"_s);
    a.actionPerformed = json::string(map, u"actionPerformed"_s);
    a.performedBy = json::string(map, u"performedBy"_s);
    return a;
}

CaseAuditDetailsModel CaseAuditDetailsModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

OrderedJson CaseAuditDetailsModel::toMap() const
{
    OrderedJson out;
    // The id goes out as "caseId" even when it was read from "packageId". Reading the result again
    // takes the caseId branch and gives the same number, but the text no longer shows which kind
    // of trail it was.
    out.insert(u"caseId"_s, caseId);
    out.insert(u"auditId"_s, auditId);
    out.insert(u"auditDate"_s, auditDate);
    out.insert(u"actionPerformed"_s, actionPerformed);
    out.insert(u"performedBy"_s, performedBy);
    return out;
}

QString CaseAuditDetailsModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString CaseAuditDetailsModel::toString() const
{
    // The values are filled in together, so a "%2" inside actionPerformed is not taken for a place
    // to fill.
    return u"CaseAuditDetailsModel(caseId: %1, auditId: %2, auditDate: %3, actionPerformed: %4, performedBy: %5)"_s
        .arg(QString::number(caseId), QString::number(auditId), auditDate, actionPerformed, performedBy);
}

size_t qHash(const CaseAuditDetailsModel& a, size_t seed)
{
    return qHashMulti(seed, a.caseId, a.auditId, a.auditDate, a.actionPerformed, a.performedBy);
}

CaseSupplementalsModel CaseSupplementalsModel::fromMap(const QJsonObject& map)
{
    CaseSupplementalsModel s;
    // These keys start with a capital letter, unlike those of the audit rows; QJsonObject lookups
    // are case-sensitive, so "attachmentName" would not be found.
    s.attachmentName = json::text(map, u"AttachmentName"_s);
    s.fileData = json::text(map, u"FileData"_s);
    s.fileExtension = json::text(map, u"FileExtension"_s);
    s.filePath = json::text(map, u"FilePath"_s);
    s.basePath = json::text(map, u"BasePath"_s);
    s.contentType = json::text(map, u"ContentType"_s);
    s.createdBy = json::text(map, u"CreatedBy"_s);
    s.fileId = json::text(map, u"FileId"_s);
    s.fileStatus = json::text(map, u"FileStatus"_s);
    s.subCategory = json::text(map, u"SubCategory"_s);
    s.caseId = json::requireWholeNumber(map, u"CaseId"_s);
    s.category = json::text(map, u"Category"_s);
    s.supplementalInfo = json::text(map, u"SupplementalInfo"_s);
    s.userDiplayName = json::text(map, u"UserDiplayName"_s);
    s.storageFileId = json::text(map, u"StorageFileId"_s);
    s.attachedDateTime = json::text(map, u"AttachedDateTime"_s);
    s.sourceApp = json::text(map, u"SourceApp"_s);
    return s;
}

size_t qHash(const CaseSupplementalsModel& s, size_t seed)
{
    // The hash of the first nine fields seeds that of the other eight, so all seventeen count. A
    // field added to the struct can be added to either call.
    const size_t first = qHashMulti(seed, s.attachmentName, s.fileData, s.fileExtension, s.filePath,
                                    s.basePath, s.contentType, s.createdBy, s.fileId, s.fileStatus);
    return qHashMulti(first, s.subCategory, s.caseId, s.category, s.supplementalInfo, s.userDiplayName,
                      s.storageFileId, s.attachedDateTime, s.sourceApp);
}
