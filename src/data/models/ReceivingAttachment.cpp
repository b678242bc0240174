/*
 * Converts a package attachment between JSON and its record. Missing plain fields get fallbacks,
 * while content, category and workstation stay optional, so their absence survives the trip
 * through the record. Equality follows the identity taken at construction, so two parses of one
 * reply are not equal even when every field matches.
 */
#include "data/models/ReceivingAttachment.h"

#include "data/models/JsonRead.h"

ReceivingAttachment ReceivingAttachment::fromJson(const QJsonObject& map)
{
    ReceivingAttachment m;
    // The file id is text, and its fallback is "0" rather than empty, the same as the field's
    // initial value. Code that looks for an attachment without an id must test for "0".
    m.fileId = json::string(map, "fileId", QStringLiteral("0"));
    m.packageId = json::integer(map, "packageId");
    m.fileExtension = json::string(map, "fileExtension");
    m.isDeleted = json::boolean(map, "isDeleted");
    m.attachmentName = json::string(map, "attachmentName");
    m.fileData = json::optString(map, "fileData");
    m.category = json::optString(map, "category");
    m.isClientStorage = json::boolean(map, "isClientStorage");
    m.storageFileId = json::string(map, "storageFileId");
    m.filePath = json::string(map, "filePath");
    m.basePath = json::string(map, "basePath");
    m.createdBy = json::integer(map, "createdBy");
    m.createdDate = json::string(map, "createdDate");
    m.userDiplayName = json::string(map, "userDiplayName");
    m.workStationId = json::optString(map, "workStationId");
    return m;
}

OrderedJson ReceivingAttachment::toJson() const
{
    OrderedJson out;
    out.insert("fileId", fileId);
    out.insert("packageId", packageId);
    out.insert("fileExtension", fileExtension);
    out.insert("isDeleted", isDeleted);
    out.insert("attachmentName", attachmentName);
    // The three optional fields pass through json::orNull, which keeps an unset value from being
    // written as if it were an empty text.
    out.insert("fileData", json::orNull(fileData));
    out.insert("category", json::orNull(category));
    out.insert("isClientStorage", isClientStorage);
    out.insert("storageFileId", storageFileId);
    out.insert("filePath", filePath);
    out.insert("basePath", basePath);
    out.insert("createdBy", createdBy);
    out.insert("createdDate", createdDate);
    out.insert("userDiplayName", userDiplayName);
    out.insert("workStationId", json::orNull(workStationId));
    return out;
}
