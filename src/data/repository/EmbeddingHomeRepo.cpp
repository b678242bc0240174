#include "data/repository/EmbeddingHomeRepo.h"

#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

namespace {

const QString kScanLog = QStringLiteral("Error scanning a cassette: ");
const QString kDayListLog = QStringLiteral("Error getting the cassettes of the day: ");

QList<CassetteDetailsModel> readCassettes(const CommonResponseModel& reply)
{
    if (!reply.content.isArray())
        throw JsonReadError(QStringLiteral("the cassettes are not a list"));
    QList<CassetteDetailsModel> out;
    for (const QJsonValue& item : reply.content.toArray())
        out.append(CassetteDetailsModel::fromMap(json::toObject(item, QStringLiteral("content"))));
    return out;
}

OrderedJson userBody(const UserModel& user)
{
    OrderedJson body;
    body.insert(QStringLiteral("labOrgId"), user.organizationId);
    body.insert(QStringLiteral("labAccountId"), EmbeddingHomeRepo::labAccountIds(user));
    return body;
}

} // namespace

QString EmbeddingHomeRepo::labAccountIds(const UserModel& user)
{
    QStringList ids;
    for (const UserLocationModel& location : user.locations)
        ids << QString::number(location.accountId);
    return ids.join(QLatin1Char(','));
}

QCoro::Task<std::optional<QList<CassetteDetailsModel>>>
EmbeddingHomeRepo::getCassetteDetails(QString scanData)
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return std::nullopt;
        OrderedJson body = userBody(*user);
        body.insert(QStringLiteral("scanData"), scanData);
        const auto reply = co_await ApiServices::instance().postReq(kScanPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        co_return readCassettes(*reply);
    } catch (...) {
        Console::line(kScanLog, Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<CassetteDetailsModel>> EmbeddingHomeRepo::getCassetteDetailsByUserId()
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return {};
        OrderedJson body = userBody(*user);
        body.insert(QStringLiteral("userId"), user->userId);
        const auto reply = co_await ApiServices::instance().postReq(kDayListPath, body);
        if (!reply || !reply->isSuccess())
            co_return {};
        co_return readCassettes(*reply);
    } catch (...) {
        Console::line(kDayListLog, Console::describe(std::current_exception()));
    }
    co_return {};
}
