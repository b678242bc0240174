#include "data/repository/PrintConfigurationRepo.h"

#include "data/AppConfig.h"
#include "data/SessionManager.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QJsonDocument>
#include <QStringList>

QCoro::Task<PrintResult> PrintConfigurationRepo::printCassettesRepo(qint64 caseId, QStringList cassetteLabels,
                                                                    std::optional<QStringList> magazineIds,
                                                                    bool printAll, QString siteLabel)
{
    using namespace LabelPrint;
    PrintResult result;
    result.failed = cassetteLabels;
    try {
        const PrintContext context = co_await readContext();
        if (!context.user)
            co_return result;
        const QString userId = QString::number(context.user->userId);
        if (!context.agentId.isEmpty()) {
            // The site label goes into a ","-joined field: one holding a "," is not sent at all.
            if (!isSafeSiteValue(siteLabel))
                co_return result;
            const GatewayList cassettes = cassetteList(cassetteLabels, magazineIds, printAll);
            if (!cassettes.send)
                co_return result;
            const auto fields = gatewayFields({QString::number(caseId), context.agentId, kPrintCassette,
                                               siteLabel, cassettes.list, QString()},
                                              *context.user, requestTimeNow());
            if (!fields)
                co_return result;
            const Sent sent = co_await postGatewayForm(*fields, userId);
            const bool accepted = sent == Sent::printed;
            result.printed = accepted ? cassettes.sent : QStringList();
            result.failed = accepted ? cassettes.refused : cassetteLabels;
            result.accepted = accepted && cassettes.refused.isEmpty();
            if (sent == Sent::unknown) {
                result.unknown = cassettes.sent;
                result.failed = cassettes.refused;
                result.message = kPrintNotConfirmed;
            }
            co_return result;
        }
        if (!context.configuration || context.configuration->isEmpty())
            co_return result;
        const QList<Command> commands = cassetteCommands(userId, caseId, siteLabel, cassetteLabels, printAll);
        co_return co_await sendCommands(*context.configuration, commands, userId);
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error printing cassettes: "), QString::fromUtf8(e.what()));
    }
    co_return result;
}

QCoro::Task<QString> PrintConfigurationRepo::fetchQXAgents()
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        QStringList guids;
        if (user)
            for (const UserLocationModel& location : user->locations)
                guids.append(location.accountGuid);
        OrderedJson body;
        body.insert(QStringLiteral("accountGuid"), guids.join(QLatin1Char(',')));
        const auto reply = co_await ApiServices::instance().postReq(kAgentsPath, body);
        if (!reply || !reply->isSuccess() || !reply->content.isString())
            co_return QString();
        const QString agents = reply->content.toString();
        co_return agents == QStringLiteral("[]") ? QString() : agents;
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error getting print agents: "), QString::fromUtf8(e.what()));
    }
    co_return QString();
}

QCoro::Task<QString> PrintConfigurationRepo::getQXPrintConfigurations()
{
    try {
        const QString directory =
            AppConfig::current().printGateway.value(QStringLiteral("serviceDirectoryUrl")).toString();
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (directory.isEmpty() || !user)
            co_return QString();
        OrderedJson body;
        body.insert(QStringLiteral("orgId"), user->organizationId);
        body.insert(QStringLiteral("deploymentKey"), user->deploymentKey);
        const auto reply = co_await ApiServices::instance().postReqForQXServices(
            directory + kDirectoryPath, PrintGatewayBody::json(body), QString::number(user->userId));
        if (!reply || reply->body.isEmpty())
            co_return QString();
        const QJsonObject answer = QJsonDocument::fromJson(reply->body).object();
        if (answer.value(QStringLiteral("status")).toString().toLower() != QStringLiteral("success"))
            co_return QString();
        const QJsonValue content = answer.value(QStringLiteral("content"));
        if (!content.isString())
            throw std::runtime_error("the print-service list is not a text");
        co_return content.toString();
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error getting print services: "), QString::fromUtf8(e.what()));
    }
    co_return QString();
}
