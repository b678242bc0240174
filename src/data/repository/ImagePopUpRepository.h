#pragma once

// The images of a receiving package's ordering facility: upload and deletion through the
// receiving attachment endpoint, download by the storage file id. Failures are caught here:
// callers get nothing (or false), never an exception, and nothing is shown.

#include "data/models/OrderedJson.h"
#include "data/models/ReceivingAttachment.h"
#include "data/repository/Written.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

class ImagePopUpRepository {
public:
    static inline const QString kSavePath = QStringLiteral("api/v1/receiving/saveattachment");
    static inline const QString kDownloadPath = QStringLiteral("api/v1/frozen/downloadreport");
    static inline const QString kCategory = QStringLiteral("image");

    // The values of an upload object.
    struct Upload {
        qint64 packageId = 0;
        QString trackingNumber;
        QString attachmentName;
        QString fileData; // the whole file in standard Base64 with padding
        qint64 createdBy = 0;
        QString createdDate;
        QString userDiplayName;
        std::optional<QString> workStationId;    // JSON null when unset
        std::optional<qint64> facilityAccountID; // JSON null without a selected facility
    };

    // The seventeen-key upload object, a plain object in the server's key order.
    static OrderedJson uploadObject(const Upload& upload);
    // The eleven-key deletion object of a stored record. It carries the record's own `createdBy`
    // and `userDiplayName`: that is the server's format, not the one who deletes.
    static OrderedJson deletionObject(const ReceivingAttachment& record, qint64 packageId,
                                      const QString& createdDate, const std::optional<QString>& workStationId,
                                      qint64 facilityAccountID);
    // "2026-03-05 09:07:02.041": local date and time with milliseconds.
    static QString createdDateText(const QDateTime& at);
    // The part after the last "." of a name, the whole name when it has none.
    static QString extensionOf(const QString& name);

    virtual ~ImagePopUpRepository() = default;

    // The stored attachment with the ids the server gave it; unconfirmed when the upload went out
    // and no usable reply came (it may be stored).
    virtual QCoro::Task<WriteResult<ReceivingAttachment>> saveAttachments(OrderedJson attachment);
    // True when the server confirmed the deletion; unconfirmed when it may have applied it.
    virtual QCoro::Task<WriteResult<bool>> deleteAttachement(OrderedJson attachment);
    // GET with `fileId` (the record's storage file id) and `fileName`.
    virtual QCoro::Task<std::optional<QByteArray>> viewAttachment(QString fileId, QString fileName);
};
