#include "data/repository/GrossingDetailsRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/repository/SupplementRequests.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"
#include "utils/Utils.h"

namespace {

const QString kPrefix = QStringLiteral("GrossingDetailsRepo: ");

void logFailure(const QString& what)
{
    Console::line(kPrefix + what, Console::describe(std::current_exception()));
}

bool hasValue(const QString& text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0;
}

template <class T, class Reader>
QList<T> requiredList(const QJsonObject& content, const QString& key, Reader read)
{
    // A reply without one of the keys is not a grossing load.
    return json::requireObjectList<T>(content, key, read);
}

} // namespace

bool GrossingDetailsRepo::isAudioNote(const CaseSupplementalsModel& s)
{
    return hasValue(s.category) && s.category.toLower() == QStringLiteral("pattach") &&
           hasValue(s.subCategory) && s.subCategory.toLower() == QStringLiteral("grossing transcription");
}

bool GrossingDetailsRepo::isGrossingImage(const CaseSupplementalsModel& s)
{
    return !isAudioNote(s) && hasValue(s.category) &&
           s.category.toLower() == QStringLiteral("grossingmicrograph");
}

QList<CaseSupplementalsModel> GrossingDetailsRepo::audioNotes(const QList<CaseSupplementalsModel>& all)
{
    QList<CaseSupplementalsModel> out;
    for (const CaseSupplementalsModel& s : all)
        if (isAudioNote(s))
            out.append(s);
    return out;
}

QList<CaseSupplementalsModel> GrossingDetailsRepo::grossingImages(const QList<CaseSupplementalsModel>& all)
{
    QList<CaseSupplementalsModel> out;
    for (const CaseSupplementalsModel& s : all)
        if (isGrossingImage(s))
            out.append(s);
    return out;
}

QList<CaseSupplementalsModel> GrossingDetailsRepo::micrographs(const QList<CaseSupplementalsModel>& all)
{
    QList<CaseSupplementalsModel> out;
    for (const CaseSupplementalsModel& s : all)
        if (s.category.toLower() == QStringLiteral("grossingmicrograph"))
            out.append(s);
    return out;
}

QCoro::Task<std::optional<GrossingDetails>>
GrossingDetailsRepo::getGrossingDetails(qint64 caseId, qint64 labAccountId, qint64 labOrgId, qint64 sequence)
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return std::nullopt;
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("labOrgId"), labOrgId);
        body.insert(QStringLiteral("labAccountId"), labAccountId);
        body.insert(QStringLiteral("sequence"), sequence);
        body.insert(QStringLiteral("modifiedBy"), user->userId);
        const std::optional<CommonResponseModel> reply =
            co_await ApiServices::instance().postReq(kLoadPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        const QJsonObject content = json::toObject(reply->content, QStringLiteral("content"));
        GrossingDetails details;
        details.caseInformation = CaseInfoModel::fromMap(json::toObject(
            content.value(QStringLiteral("caseInformation")), QStringLiteral("caseInformation")));
        details.specimenInfo = SpecimenInfoModel::fromMap(
            json::toObject(content.value(QStringLiteral("specimenInfo")), QStringLiteral("specimenInfo")));
        details.caseTags =
            requiredList<CaseTagModel>(content, QStringLiteral("caseTags"), &CaseTagModel::fromMap);
        details.caseNotes =
            requiredList<CaseNoteModel>(content, QStringLiteral("caseNotes"), &CaseNoteModel::fromMap);
        details.materialInfo = requiredList<CaseMaterialInfoModel>(content, QStringLiteral("materialInfo"),
                                                                   &CaseMaterialInfoModel::fromMap);
        const QList<CaseSupplementalsModel> supplements = requiredList<CaseSupplementalsModel>(
            content, QStringLiteral("caseSupplementals"), &CaseSupplementalsModel::fromMap);
        details.audio = audioNotes(supplements);
        details.grossingImages = grossingImages(supplements);
        co_return details;
    } catch (...) {
        logFailure(QStringLiteral("Error loading the grossing details: "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>> GrossingDetailsRepo::saveSupplements(Upload upload)
{
    ScreenInterface& screen = Utils::navigatorKey();
    const bool indicator = upload.isAudio && upload.showUploadIndicator;
    try {
        const std::optional<QString> workStationId = SharedPref::instance().getWorkStationId();
        if (indicator)
            screen.showLinearIndicator(kUploadingRecording);
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            throw std::runtime_error("nobody is signed in");
        SupplementRequests::SupplementFields fields;
        fields.attachmentName = upload.attachmentName;
        fields.fileData = QString::fromLatin1(SupplementRequests::readForUpload(upload.filePath));
        fields.createdBy = user->userId;
        fields.fileStatus = SupplementRequests::kStatusNew;
        fields.category = upload.isImage ? kGrossingMicrograph
                                         : upload.caseStatus + SupplementRequests::kPhotoAttachmentSuffix;
        fields.caseId = upload.caseId;
        fields.subCategory = upload.subCategory;
        fields.sequence = upload.sequence;
        fields.workStationId = workStationId;
        const WriteResult<QList<CaseSupplementalsModel>> written =
            co_await SupplementRequests::uploadOnce(m_unconfirmedUploads, fields, upload.knownFileIds);
        if (indicator)
            screen.closeLinearIndicator();
        if (!written.value) {
            Utils::showSnackBar(written.unknown  ? Written::kNotConfirmed
                                : upload.isAudio ? kUploadAudioFailed
                                                 : kUploadFileFailed);
            co_return std::nullopt;
        }
        const QList<CaseSupplementalsModel>& reply = *written.value;
        co_return upload.isAudio ? audioNotes(reply) : micrographs(reply);
    } catch (const SupplementRequests::FileTooLarge&) {
        if (indicator)
            screen.closeLinearIndicator();
        Utils::showSnackBar(SupplementRequests::kFileTooLarge);
    } catch (...) {
        logFailure(QStringLiteral("Error uploading a grossing supplement: "));
        if (indicator)
            screen.closeLinearIndicator();
        // An unreadable list read before a retry is a failed upload too: the user hears of it.
        Utils::showSnackBar(upload.isAudio ? kUploadAudioError : kUploadFileFailed);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<CaseSupplementalsModel>>>
GrossingDetailsRepo::deleteSupplements(Deletion deletion)
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return std::nullopt;
        SupplementRequests::SupplementFields fields;
        fields.attachmentName = deletion.attachmentName;
        fields.createdBy = user->userId;
        fields.fileId = deletion.fileId;
        fields.fileStatus = SupplementRequests::kStatusDeleted;
        fields.category = deletion.category;
        fields.caseId = deletion.caseId;
        fields.sequence = deletion.sequence;
        fields.workStationId = SharedPref::instance().getWorkStationId();
        const WriteResult<QList<CaseSupplementalsModel>> written =
            co_await SupplementRequests::deleteOnce(m_unconfirmedDeletions, fields);
        if (!written.value) {
            // A refused deletion stays silent; one the server may have applied is said.
            if (written.unknown)
                Utils::showSnackBar(Written::kNotConfirmed);
            co_return std::nullopt;
        }
        co_return deletion.isAudio ? audioNotes(*written.value) : micrographs(*written.value);
    } catch (...) {
        logFailure(QStringLiteral("Error deleting a grossing supplement: "));
    }
    co_return std::nullopt;
}
