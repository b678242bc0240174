#include "data/repository/EmbeddingAreaRepo.h"

#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

namespace {
const QString kLogPrefix = QStringLiteral("Error getting organization comments: ");
}

QCoro::Task<QList<OrganizationCommentsModel>>
EmbeddingAreaRepo::getOrganizationComments(QString caseType, QString organizationId, QString type)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("organizationID"), organizationId);
        body.insert(QStringLiteral("type"), type);
        const auto reply = co_await ApiServices::instance().postReq(kCommentTemplatesPath, body);
        if (!reply || !reply->isSuccess())
            co_return {};
        co_return OrganizationCommentsModel::sortedListOrEmpty(reply->content, kLogPrefix);
    } catch (const std::exception& e) {
        Console::line(kLogPrefix, QString::fromUtf8(e.what()));
    }
    co_return {};
}

namespace {
const QString kDetailsLog = QStringLiteral("Error getting embedding details: ");
const QString kSaveLog = QStringLiteral("Error saving embedding details: ");
} // namespace

QCoro::Task<std::optional<EmbeddingDetails>>
EmbeddingAreaRepo::getEmbeddingDetails(qint64 caseId, QString cassetteLableId, qint64 labAccountId,
                                       qint64 labOrgId, qint64 materialId, qint64 cassetteSequence)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("labOrgId"), labOrgId);
        body.insert(QStringLiteral("labAccountId"), labAccountId);
        body.insert(QStringLiteral("cassetteSequence"), cassetteSequence);
        body.insert(QStringLiteral("cassetteLableId"), cassetteLableId);
        body.insert(QStringLiteral("materialId"), materialId);
        const auto reply = co_await ApiServices::instance().postReq(kDetailsPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        const QJsonObject content = json::toObject(reply->content, QStringLiteral("content"));
        EmbeddingDetails details;
        details.caseInformation = EmbeddingCaseInformation::fromJson(
            json::requireObject(content, QStringLiteral("embeddingCaseData")));
        details.caseTags =
            json::requireObjectList<CaseTagModel>(content, QStringLiteral("caseTags"), CaseTagModel::fromMap);
        details.caseNotes = json::requireObjectList<CaseNoteModel>(content, QStringLiteral("caseNotes"),
                                                                   CaseNoteModel::fromMap);
        details.materialData =
            EmbeddingMaterialData::fromJson(json::requireObject(content, QStringLiteral("materialData")));
        details.reembeddingReason = json::requireObjectList<ReembeddingReasonModel>(
            content, QStringLiteral("reembeddingReason"), ReembeddingReasonModel::fromMap);
        co_return details;
    } catch (...) {
        Console::line(kDetailsLog, Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QString EmbeddingAreaRepo::saveKind(bool isSave, const CassetteDetailsModel& cassette)
{
    if (isSave)
        return QStringLiteral("Save");
    return cassette.embeddingStatus ? QStringLiteral("ReEmbedding") : QStringLiteral("Finish");
}

QCoro::Task<bool> EmbeddingAreaRepo::saveEmbeddingAreaRepo(qint64 caseId, CassetteDetailsModel cassette,
                                                           QString delimiter, QString embeddingCommentId,
                                                           QString embeddingComments, bool isSave,
                                                           EmbeddingMaterialData materialData,
                                                           qint64 performedBy, QString auditReason)
{
    try {
        const std::optional<QString> workStationId = SharedPref::instance().getWorkStationId();
        OrderedJson material;
        material.insert(QStringLiteral("materialId"), materialData.materialId);
        material.insert(QStringLiteral("comments"), materialData.comments);
        material.insert(QStringLiteral("cassetteCommentId"), materialData.cassetteCommentId);
        material.insert(QStringLiteral("pieces"), materialData.pieces);
        material.insert(QStringLiteral("embeddingComments"), embeddingComments);
        material.insert(QStringLiteral("embeddingCommentId"), embeddingCommentId);
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("performedBy"), performedBy);
        body.insert(QStringLiteral("from"), saveKind(isSave, cassette));
        body.insert(QStringLiteral("delimiter"), delimiter);
        body.insert(QStringLiteral("cassetteLableId"), cassette.cassetteLableId);
        body.insert(QStringLiteral("materialData"), material);
        body.insert(QStringLiteral("workStationId"),
                    workStationId ? OrderedJson(*workStationId) : OrderedJson(nullptr));
        body.insert(QStringLiteral("auditReason"), auditReason);
        const auto reply = co_await ApiServices::instance().postReq(kSavePath, body);
        co_return reply && reply->isSuccess();
    } catch (...) {
        Console::line(kSaveLog, Console::describe(std::current_exception()));
    }
    co_return false;
}
