#include "data/repository/GrossingAreaRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Async.h"
#include "utils/Console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

// The templates as the back end answered them; absent on any failure.
QCoro::Task<std::optional<QList<GrossTemplatesModel>>> readTemplates(QString caseType, bool fromSettings,
                                                                     QString organizationId, QString siteId)
{
    try {
        OrderedJson body;
        if (fromSettings) {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            body.insert(QStringLiteral("organizationId"), user ? user->organizationId : 0);
            body.insert(QStringLiteral("caseType"), caseType);
            body.insert(QStringLiteral("source"), QStringLiteral("grosstemplate"));
        } else {
            body.insert(QStringLiteral("organizationId"), organizationId);
            body.insert(QStringLiteral("caseType"), caseType);
            body.insert(QStringLiteral("siteId"), siteId);
        }
        const auto reply = co_await ApiServices::instance().postReq(GrossingAreaRepo::kTemplatesPath, body);
        if (!reply)
            co_return std::nullopt;
        if (!reply->isSuccess()) {
            // The empty answer: no templates.
            if (reply->statusCode.contains(QStringLiteral("204")))
                co_return QList<GrossTemplatesModel>{};
            co_return std::nullopt;
        }
        const QJsonArray items =
            fromSettings ? reply->contentObject().value(QStringLiteral("grossTemplates")).toArray()
                         : reply->contentArray();
        QList<GrossTemplatesModel> out;
        for (const QJsonValue& item : items)
            out.append(GrossTemplatesModel::fromJson(json::toObject(item, QStringLiteral("template"))));
        co_return out;
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error getting the grossing templates: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<QList<GrossTemplatesModel>> GrossingAreaRepo::getGrossTemplatesData(QString caseType,
                                                                                bool fromSettings,
                                                                                QString organizationId,
                                                                                QString siteId)
{
    auto reading = readTemplates(caseType, fromSettings, organizationId, siteId);
    std::optional<QList<GrossTemplatesModel>> read = co_await std::move(reading);
    if (!read)
        co_return {};
    co_return *read;
}

QCoro::Task<std::optional<QList<GrossTemplatesModel>>>
GrossingAreaRepo::readSettingsTemplates(QString caseType)
{
    const QString none;
    auto reading = readTemplates(caseType, true, none, none);
    co_return co_await std::move(reading);
}

QCoro::Task<QString> GrossingAreaRepo::saveGrossingAreaDetails(bool isFinish,
                                                               GrossingDetailsSaveModel request,
                                                               bool moveToProcessing, bool checkConnectivity)
{
    try {
        request.from = moveToProcessing ? QStringLiteral("FinishCase")
                       : isFinish       ? QStringLiteral("finish")
                                        : QStringLiteral("save");
        const auto reply = co_await ApiServices::instance().postReq(kSavePath, request.toJson(), std::nullopt,
                                                                    checkConnectivity);
        if (!reply || !reply->isSuccess())
            co_return kFailed;
        // The new status is the content's "returnData", as text.
        const QJsonValue data = reply->contentObject().value(QStringLiteral("returnData"));
        if (data.isString())
            co_return data.toString();
        if (data.isDouble() || data.isBool())
            co_return data.toVariant().toString();
        co_return QString();
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error saving the grossing details: "),
                      Console::describe(std::current_exception()));
    }
    co_return kFailed;
}

QCoro::Task<WriteResult<bool>>
GrossingAreaRepo::updateSiteNotSubmitted(qint64 caseId, qint64 userId, qint64 sequence, bool siteNotSubmitted)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("sequence"), sequence);
        body.insert(QStringLiteral("siteNotSubmitted"), siteNotSubmitted);
        body.insert(QStringLiteral("modifiedBy"), userId);
        body.insert(QStringLiteral("workStationId"),
                    SharedPref::instance().getWorkStationId().value_or(QString()));
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSiteNotSubmittedPath, body);
        co_return Written::ofPost(outcome);
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error updating the site flag: "),
                      Console::describe(std::current_exception()));
    }
    co_return WriteResult<bool>::failed();
}

QCoro::Task<QList<OrganizationCommentsModel>>
GrossingAreaRepo::getCaseCommentsTemplateData(QString caseType, QString organizationId, QString templateType)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("organizationID"), organizationId);
        body.insert(QStringLiteral("type"), templateType);
        const auto reply = co_await ApiServices::instance().postReq(kCommentTemplatesPath, body);
        if (!reply || !reply->isSuccess())
            co_return {};
        co_return OrganizationCommentsModel::sortedListOrEmpty(
            reply->content, QStringLiteral("GrossingAreaRepo: Error reading the comment templates: "));
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error getting the comment templates: "),
                      Console::describe(std::current_exception()));
    }
    co_return {};
}

QString GrossingAreaRepo::attributesCacheKey(qint64 organizationId, const QString& caseType,
                                             const QString& attributeType)
{
    return QStringLiteral("%1_%2_%3").arg(organizationId).arg(caseType.toLower(), attributeType.toLower());
}

namespace {

QList<OrganizationAttributesModel> sortedAttributes(const QJsonArray& items)
{
    QList<OrganizationAttributesModel> out;
    for (const QJsonValue& item : items)
        out.append(OrganizationAttributesModel::fromJson(json::toObject(item, QStringLiteral("attribute"))));
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.sequenceOrder < b.sequenceOrder; });
    return out;
}

} // namespace

QCoro::Task<QList<OrganizationAttributesModel>>
GrossingAreaRepo::getOrganiZationAttributesData(qint64 organizationId, QString caseType,
                                                QString attributeType)
{
    try {
        const QString key = attributesCacheKey(organizationId, caseType, attributeType);
        const quint64 epoch = SessionManager::instance().sessionEpoch();
        const std::optional<QString> cached =
            co_await SessionManager::instance().getOrganizationAttributesData(key);
        if (cached && !cached->isEmpty())
            co_return sortedAttributes(QJsonDocument::fromJson(cached->toUtf8()).array());
        OrderedJson body;
        body.insert(QStringLiteral("organizationId"), organizationId);
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("attributeType"), attributeType);
        const auto reply = co_await ApiServices::instance().postReq(kAttributesPath, body);
        if (!reply || !reply->isSuccess())
            co_return {};
        const QList<OrganizationAttributesModel> list = sortedAttributes(reply->contentArray());
        // The store's copy answers the next reader at once; the keyring write is not waited for.
        detach(SessionManager::instance().setOrganizationAttributesDataIf(
                   epoch, key, QString::fromUtf8(OrderedJson::arrayOf(list).toBytes())),
               QStringLiteral("GrossingAreaRepo: Error caching the organisation attributes: "));
        co_return list;
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error getting the organisation attributes: "),
                      Console::describe(std::current_exception()));
    }
    co_return {};
}
