#include "data/repository/ImagePopUpRepository.h"

#include "data/models/JsonRead.h"
#include "data/repository/Written.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

namespace {

const QString kPrefix = QStringLiteral("ImagePopUpRepository: ");

void logFailure(const QString& what)
{
    Console::line(kPrefix + what, Console::describe(std::current_exception()));
}

OrderedJson textOrNull(const std::optional<QString>& text)
{
    return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

} // namespace

OrderedJson ImagePopUpRepository::uploadObject(const Upload& u)
{
    OrderedJson o;
    o.insert(QStringLiteral("FileIds"), QString());
    o.insert(QStringLiteral("packageId"), u.packageId);
    o.insert(QStringLiteral("fileExtension"), extensionOf(u.attachmentName));
    o.insert(QStringLiteral("isDeleted"), false);
    o.insert(QStringLiteral("trackingNumber"), u.trackingNumber);
    o.insert(QStringLiteral("attachmentName"), u.attachmentName);
    o.insert(QStringLiteral("fileData"), u.fileData);
    o.insert(QStringLiteral("category"), kCategory);
    o.insert(QStringLiteral("isClientStorage"), false);
    o.insert(QStringLiteral("storageFileId"), QString());
    o.insert(QStringLiteral("filePath"), QString());
    o.insert(QStringLiteral("basePath"), QString());
    o.insert(QStringLiteral("createdBy"), u.createdBy);
    o.insert(QStringLiteral("createdDate"), u.createdDate);
    o.insert(QStringLiteral("userDiplayName"), u.userDiplayName);
    o.insert(QStringLiteral("workStationId"), textOrNull(u.workStationId));
    o.insert(QStringLiteral("facilityAccountID"),
             u.facilityAccountID ? OrderedJson(*u.facilityAccountID) : OrderedJson(nullptr));
    return o;
}

OrderedJson ImagePopUpRepository::deletionObject(const ReceivingAttachment& record, qint64 packageId,
                                                 const QString& createdDate,
                                                 const std::optional<QString>& workStationId,
                                                 qint64 facilityAccountID)
{
    OrderedJson o;
    o.insert(QStringLiteral("fileId"), record.fileId);
    o.insert(QStringLiteral("packageId"), packageId);
    o.insert(QStringLiteral("attachmentName"), record.attachmentName);
    o.insert(QStringLiteral("category"), kCategory);
    o.insert(QStringLiteral("isDeleted"), true);
    o.insert(QStringLiteral("isClientStorage"), false);
    o.insert(QStringLiteral("createdBy"), record.createdBy);
    o.insert(QStringLiteral("createdDate"), createdDate);
    o.insert(QStringLiteral("userDiplayName"), record.userDiplayName);
    o.insert(QStringLiteral("workStationId"), textOrNull(workStationId));
    o.insert(QStringLiteral("facilityAccountID"), facilityAccountID);
    return o;
}

QString ImagePopUpRepository::createdDateText(const QDateTime& at)
{
    // The clock gives milliseconds only, so the microsecond digits are always zero and left out.
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString ImagePopUpRepository::extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

QCoro::Task<WriteResult<ReceivingAttachment>> ImagePopUpRepository::saveAttachments(OrderedJson attachment)
{
    try {
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, RequestBody(attachment));
        if (outcome.unknown())
            co_return WriteResult<ReceivingAttachment>::unconfirmed();
        const std::optional<CommonResponseModel>& reply = outcome.reply;
        if (!reply || !reply->isSuccess())
            co_return WriteResult<ReceivingAttachment>::failed();
        // The stored attachment comes as an object, or as a text holding one. A "Success" whose
        // record cannot be read was stored all the same: unconfirmed, so a retry looks for it first.
        const QJsonValue content = reply->content;
        co_return Written::ofSuccess(QStringLiteral("Receiving attachment upload: "), [&content] {
            const QJsonObject stored = content.isString()
                                           ? json::parseObject(content.toString())
                                           : json::toObject(content, QStringLiteral("content"));
            return ReceivingAttachment::fromJson(stored);
        });
    } catch (...) {
        logFailure(QStringLiteral("upload: "));
    }
    co_return WriteResult<ReceivingAttachment>::failed();
}

QCoro::Task<WriteResult<bool>> ImagePopUpRepository::deleteAttachement(OrderedJson attachment)
{
    try {
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, RequestBody(attachment));
        if (outcome.unknown())
            co_return WriteResult<bool>::unconfirmed();
        if (outcome.reply && outcome.reply->isSuccess())
            co_return WriteResult<bool>::stored(true);
    } catch (...) {
        logFailure(QStringLiteral("delete: "));
    }
    co_return WriteResult<bool>::failed();
}

QCoro::Task<std::optional<QByteArray>> ImagePopUpRepository::viewAttachment(QString fileId, QString fileName)
{
    try {
        QueryParameters query;
        query.append({QStringLiteral("fileId"), fileId});
        query.append({QStringLiteral("fileName"), fileName});
        co_return co_await ApiServices::instance().getBytesgetReq(kDownloadPath, query);
    } catch (...) {
        logFailure(QStringLiteral("download: "));
    }
    co_return std::nullopt;
}
