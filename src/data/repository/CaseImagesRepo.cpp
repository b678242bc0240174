#include "data/repository/CaseImagesRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/ModuleName.h"
#include "data/repository/SupplementRequests.h"
#include "data/repository/Written.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"
#include "utils/Utils.h"

namespace {

const QString kPrefix = QStringLiteral("CaseImagesRepo: ");

void logFailure(const QString& what)
{
    Console::line(kPrefix + what, Console::describe(std::current_exception()));
}

} // namespace

bool CaseImagesRepo::isEmbeddingStation()
{
    const std::optional<QString> station = SharedPref::instance().getModuleName();
    return station && *station == ModuleNames::name(ModuleName::embedding);
}

QString CaseImagesRepo::stationSubCategory()
{
    return isEmbeddingStation() ? kEmbeddingImages : QString();
}

QList<CaseSupplementalsModel> CaseImagesRepo::ofSubCategory(const QList<CaseSupplementalsModel>& all,
                                                            const QString& subCategory)
{
    QList<CaseSupplementalsModel> kept;
    for (const CaseSupplementalsModel& s : all)
        if (s.subCategory.compare(subCategory, Qt::CaseInsensitive) == 0)
            kept.append(s);
    return kept;
}

QList<CaseSupplementalsModel> CaseImagesRepo::photosOf(const QList<CaseSupplementalsModel>& all,
                                                       const QString& subCategory)
{
    QList<CaseSupplementalsModel> photos;
    for (const CaseSupplementalsModel& s : all)
        if (s.category.compare(kPhotoList, Qt::CaseInsensitive) == 0)
            photos.append(s);
    return ofSubCategory(photos, subCategory);
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>>
CaseImagesRepo::fetchAttachments(qint64 caseId, QString subCategory)
{
    try {
        const auto all = co_await SupplementRequests::fetchAttachments(caseId, kPhotoList);
        if (!all)
            co_return std::nullopt;
        co_return ofSubCategory(*all, subCategory);
    } catch (...) {
        logFailure(QStringLiteral("list: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>>
CaseImagesRepo::saveSupplements(QString attachmentName, qint64 caseId, QString filePath, QString caseStatus,
                                QString subCategory, QStringList knownFileIds)
{
    try {
        const std::optional<QString> workstationId = SharedPref::instance().getWorkStationId();
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return std::nullopt; // nobody signed in: nothing is sent and nothing is said
        SupplementRequests::SupplementFields fields;
        try {
            fields.fileData = QString::fromLatin1(SupplementRequests::readForUpload(filePath));
        } catch (const SupplementRequests::FileTooLarge&) {
            Utils::showSnackBar(SupplementRequests::kFileTooLarge);
            throw;
        }
        fields.attachmentName = attachmentName;
        fields.createdBy = user->userId;
        fields.fileStatus = SupplementRequests::kStatusNew;
        fields.category = caseStatus + SupplementRequests::kPhotoAttachmentSuffix;
        fields.caseId = caseId;
        fields.subCategory = subCategory;
        fields.sequence = 0;
        fields.workStationId = workstationId;
        const WriteResult<QList<CaseSupplementalsModel>> written =
            co_await SupplementRequests::uploadOnce(m_unconfirmedUploads, fields, knownFileIds);
        if (!written.value) {
            Utils::showSnackBar(written.unknown ? Written::kNotConfirmed : kUploadFailed);
            co_return std::nullopt;
        }
        co_return photosOf(*written.value, subCategory);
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
CaseImagesRepo::deleteSupplements(QString attachmentName, qint64 caseId, QString category, QString fileId,
                                  QString subCategory)
{
    try {
        const std::optional<QString> workstationId = SharedPref::instance().getWorkStationId();
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            throw std::runtime_error("nobody is signed in");
        SupplementRequests::SupplementFields fields;
        fields.attachmentName = attachmentName;
        fields.createdBy = user->userId;
        fields.fileId = fileId;
        fields.fileStatus = SupplementRequests::kStatusDeleted;
        fields.category = category;
        fields.caseId = caseId;
        fields.subCategory = QString(); // a deletion names no subcategory
        fields.sequence = 0;
        fields.workStationId = workstationId;
        const WriteResult<QList<CaseSupplementalsModel>> written =
            co_await SupplementRequests::deleteOnce(m_unconfirmedDeletions, fields);
        if (!written.value) {
            // A refused deletion stays silent; one the server may have applied is said.
            if (written.unknown)
                Utils::showSnackBar(Written::kNotConfirmed);
            co_return std::nullopt;
        }
        co_return photosOf(*written.value, subCategory);
    } catch (...) {
        logFailure(QStringLiteral("delete: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> CaseImagesRepo::viewAttachment(QString basePath, QString filePath,
                                                                      QString fileName)
{
    try {
        OrderedJson body = SupplementRequests::attachmentContentBody(basePath, filePath, fileName);
        const std::optional<QString> workstationId = SharedPref::instance().getWorkStationId();
        body.insert(QStringLiteral("workstationId"),
                    workstationId ? OrderedJson(*workstationId) : OrderedJson(nullptr));
        co_return co_await ApiServices::instance().getBytesPostReq(RequestBody(body));
    } catch (...) {
        logFailure(QStringLiteral("download: "));
    }
    co_return std::nullopt;
}
