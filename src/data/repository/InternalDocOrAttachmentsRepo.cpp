#include "data/repository/InternalDocOrAttachmentsRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/repository/SupplementRequests.h"
#include "data/repository/Written.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"
#include "utils/Utils.h"

namespace {

const QString kPrefix = QStringLiteral("InternalDocOrAttachmentsRepo: ");

void logFailure(const QString& what)
{
    Console::line(kPrefix + what, Console::describe(std::current_exception()));
}

// What an upload and a delete both send: the entry's name and case, the signed-in user and the
// workstation. Throws when nobody is signed in.
QCoro::Task<SupplementRequests::SupplementFields> changeFields(QString attachmentName, qint64 caseId)
{
    const std::optional<QString> workstationId = SharedPref::instance().getWorkStationId();
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!user)
        throw std::runtime_error("nobody is signed in");
    SupplementRequests::SupplementFields fields;
    fields.attachmentName = attachmentName;
    fields.createdBy = user->userId;
    fields.caseId = caseId;
    fields.sequence = 0;
    fields.workStationId = workstationId;
    co_return fields;
}

} // namespace

QCoro::Task<std::optional<QStringList>> InternalDocOrAttachmentsRepo::getOrgCategories(QString categoryType)
{
    try {
        co_return co_await SupplementRequests::getOrganizationCategories(categoryType);
    } catch (...) {
        logFailure(QStringLiteral("categories: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>>
InternalDocOrAttachmentsRepo::fetchAttachments(qint64 caseId, QString category)
{
    try {
        co_return co_await SupplementRequests::fetchAttachments(caseId, category);
    } catch (...) {
        logFailure(QStringLiteral("list: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>>
InternalDocOrAttachmentsRepo::saveSupplements(QString attachmentName, qint64 caseId, QString filePath,
                                              bool isAttachments, QString caseStatus, QString subCategory,
                                              QString supplementalInfo, QStringList knownFileIds)
{
    try {
        SupplementRequests::SupplementFields fields = co_await changeFields(attachmentName, caseId);
        try {
            fields.fileData = QString::fromLatin1(SupplementRequests::readForUpload(filePath));
        } catch (const SupplementRequests::FileTooLarge&) {
            Utils::showSnackBar(SupplementRequests::kFileTooLarge);
            throw;
        }
        fields.fileStatus = SupplementRequests::kStatusNew;
        fields.category =
            isAttachments ? kRequisition : caseStatus + SupplementRequests::kPhotoAttachmentSuffix;
        fields.supplementalInfo = supplementalInfo;
        fields.subCategory = subCategory;
        const WriteResult<QList<CaseSupplementalsModel>> written =
            co_await SupplementRequests::uploadOnce(m_unconfirmedUploads, fields, knownFileIds);
        if (!written.value) {
            Utils::showSnackBar(written.unknown ? Written::kNotConfirmed : kUploadFailed);
            co_return std::nullopt;
        }
        co_return refilter(*written.value, isAttachments);
    } catch (const JsonReadError&) {
        logFailure(QStringLiteral("upload: "));
        // An unreadable list read before a retry is a failed upload too: the user hears of it.
        Utils::showSnackBar(kUploadFailed);
    } catch (...) {
        logFailure(QStringLiteral("upload: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>>
InternalDocOrAttachmentsRepo::deleteSupplements(QString attachmentName, qint64 caseId, QString category,
                                                QString fileId, bool isAttachments)
{
    try {
        SupplementRequests::SupplementFields fields = co_await changeFields(attachmentName, caseId);
        fields.fileId = fileId;
        fields.fileStatus = SupplementRequests::kStatusDeleted;
        fields.category = category;
        const WriteResult<QList<CaseSupplementalsModel>> written =
            co_await SupplementRequests::deleteOnce(m_unconfirmedDeletions, fields);
        if (!written.value) {
            // A refused deletion stays silent; one the server may have applied is said.
            if (written.unknown)
                Utils::showSnackBar(Written::kNotConfirmed);
            co_return std::nullopt;
        }
        co_return refilter(*written.value, isAttachments);
    } catch (...) {
        logFailure(QStringLiteral("delete: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>>
InternalDocOrAttachmentsRepo::viewAttachment(QString basePath, QString filePath, QString fileName)
{
    try {
        co_return co_await ApiServices::instance().getBytesPostReq(
            RequestBody(SupplementRequests::attachmentContentBody(basePath, filePath, fileName)));
    } catch (...) {
        logFailure(QStringLiteral("download: "));
    }
    co_return std::nullopt;
}

QList<CaseSupplementalsModel> InternalDocOrAttachmentsRepo::refilter(const QList<CaseSupplementalsModel>& all,
                                                                     bool isAttachments)
{
    QList<CaseSupplementalsModel> kept;
    for (const CaseSupplementalsModel& s : all) {
        const QString category = s.category.toLower();
        if (isAttachments) {
            if (category != kPhotoAttachmentList)
                kept.append(s);
        } else if (!s.category.trimmed().isEmpty() && category != QLatin1String("null") &&
                   category == kPhotoAttachmentList &&
                   s.subCategory.toLower() != QLatin1String("grossing transcription")) {
            kept.append(s);
        }
    }
    return kept;
}
