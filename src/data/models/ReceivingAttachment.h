/*
 * Declares an attachment record that can exist with or without its file content. Records compare
 * by identity, so use fileId or another field to match attachments from different replies.
 */
#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/RecordIdentity.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One attachment of a package's facility entry ("attachements"), and the reply of
// "api/v1/receiving/saveattachment".
struct ReceivingAttachment {
    // Held as text although its default looks numeric; isEmpty() is therefore false on a
    // default-built attachment.
    QString fileId = QStringLiteral("0");
    qint64 packageId = 0;
    QString fileExtension;
    bool isDeleted = false;
    QString attachmentName;
    std::optional<QString> fileData; // base64 content, when sent
    std::optional<QString> category;
    bool isClientStorage = false;
    QString storageFileId;
    QString filePath;
    QString basePath;
    qint64 createdBy = 0;
    QString createdDate;
    QString userDiplayName;
    std::optional<QString> workStationId;
    // Taken when the record is constructed and shared by plain copies, so changing a field of a
    // copy does not make it unequal to its source.
    RecordIdentity identity;

    static ReceivingAttachment fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const ReceivingAttachment& other) const { return identity == other.identity; }
};
