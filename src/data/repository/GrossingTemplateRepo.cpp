#include "data/repository/GrossingTemplateRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QJsonArray>

namespace {

OrderedJson workStation()
{
    const std::optional<QString> id = SharedPref::instance().getWorkStationId();
    return id ? OrderedJson(*id) : OrderedJson(nullptr);
}

void logError(const QString& what)
{
    Console::line(QStringLiteral("GrossingTemplateRepo: Error ") + what + QStringLiteral(": "),
                  Console::describe(std::current_exception()));
}

// A save or delete answers with the server's own message, shown as it stands, success or not.
WriteResult<QString> withServerMessage(const ApiServices::PostOutcome& outcome)
{
    if (outcome.unknown())
        return WriteResult<QString>::unconfirmed();
    if (outcome.reply)
        return WriteResult<QString>::stored(outcome.reply->statusMessage);
    return WriteResult<QString>::failed();
}

} // namespace

QCoro::Task<std::optional<QList<OrgCaseTypeModel>>> GrossingTemplateRepo::getOrgCaseType()
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return std::nullopt;
        QStringList ids;
        for (const UserLocationModel& location : user->locations)
            ids << QString::number(location.accountId);
        OrderedJson body;
        body.insert(QStringLiteral("accountId"), ids.join(QLatin1Char(',')));
        const auto reply = co_await ApiServices::instance().postReq(kCaseTypesPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        QList<OrgCaseTypeModel> out;
        for (const QJsonValue& item : reply->contentArray())
            out.append(OrgCaseTypeModel::fromMap(json::toObject(item, QStringLiteral("case type"))));
        co_return out;
    } catch (...) {
        logError(QStringLiteral("getting the case types"));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<TemplateSiteModel>>> GrossingTemplateRepo::gettemplatesites(QString caseType)
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        OrderedJson body;
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("organizationID"), user ? user->organizationId : qint64(0));
        const auto reply = co_await ApiServices::instance().postReq(kSitesPath, body);
        if (!reply)
            co_return std::nullopt;
        QList<TemplateSiteModel> out{TemplateSiteModel::all(caseType)};
        if (!reply->isSuccess()) {
            if (reply->statusCode.contains(QStringLiteral("204")))
                co_return out;
            co_return std::nullopt;
        }
        for (const QJsonValue& item : reply->contentArray())
            out.append(TemplateSiteModel::fromJson(json::toObject(item, QStringLiteral("template site"))));
        co_return out;
    } catch (...) {
        logError(QStringLiteral("getting the template sites"));
    }
    co_return std::nullopt;
}

QCoro::Task<WriteResult<QString>> GrossingTemplateRepo::addOrEditGrossingTemplate(SaveRequest request)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("orgGrossTempID"), request.orgGrossTempID);
        body.insert(QStringLiteral("organizationID"), request.organizationID);
        body.insert(QStringLiteral("caseType"), request.caseType);
        body.insert(QStringLiteral("templateName"), request.templateName);
        body.insert(QStringLiteral("summary"), request.summary);
        body.insert(QStringLiteral("isDefault"), request.isDefault);
        body.insert(QStringLiteral("isActive"), request.isActive);
        body.insert(QStringLiteral("userId"), request.userId);
        body.insert(QStringLiteral("siteId"), request.siteId);
        body.insert(QStringLiteral("modeOfOperation"), request.modeOfOperation);
        body.insert(QStringLiteral("workStationId"), workStation());
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, body);
        co_return withServerMessage(outcome);
    } catch (...) {
        logError(QStringLiteral("saving a template"));
    }
    co_return WriteResult<QString>::failed();
}

QCoro::Task<WriteResult<QString>>
GrossingTemplateRepo::deleteGrossingTemplate(qint64 orgGrossTempID, qint64 organizationId, QString caseType)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("orgGrossTempID"), orgGrossTempID);
        body.insert(QStringLiteral("organizationId"), organizationId);
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("workStationId"), workStation());
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kDeletePath, body);
        co_return withServerMessage(outcome);
    } catch (...) {
        logError(QStringLiteral("deleting a template"));
    }
    co_return WriteResult<QString>::failed();
}

QCoro::Task<WriteResult<bool>> GrossingTemplateRepo::swapGrossingTemplates(QString draggedTempID,
                                                                           QString swappedTempID,
                                                                           QString organizationID,
                                                                           QString caseType)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("draggedTempID"), draggedTempID);
        body.insert(QStringLiteral("swappedTempID"), swappedTempID);
        body.insert(QStringLiteral("organizationID"), organizationID);
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("workStationId"), workStation());
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSwapPath, body);
        co_return Written::ofPost(outcome);
    } catch (...) {
        logError(QStringLiteral("re-ordering templates"));
    }
    co_return WriteResult<bool>::failed();
}
