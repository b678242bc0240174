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
            QStringList identifiers;
            QStringList sent;
            QStringList refused;
            const QList<CassetteEntry> entries = cassetteEntries(cassetteLabels, magazineIds, printAll);
            for (const CassetteEntry& entry : entries) {
                if (entry.safe) {
                    identifiers.append(entry.identifier);
                    sent.append(entry.label);
                } else {
                    refused.append(entry.label);
                }
            }
            // An empty cassette list would read as "every cassette" at the gateway.
            if ((!printAll || magazineIds) && identifiers.isEmpty())
                co_return result;
            if (entries.isEmpty())
                sent = cassetteLabels;
            const auto fields = gatewayFields({QString::number(caseId), context.agentId, kPrintCassette,
                                               siteLabel, identifiers.join(QLatin1Char(',')), QString()},
                                              *context.user, requestTimeNow());
            if (!fields)
                co_return result;
            const bool accepted = co_await postGatewayForm(*fields, userId);
            result.printed = accepted ? sent : QStringList();
            result.failed = accepted ? refused : cassetteLabels;
            result.accepted = accepted && refused.isEmpty();
            co_return result;
        }
        if (!context.configuration || context.configuration->isEmpty())
            co_return result;
        const QString base =
            QStringLiteral("corva://%1 print cassette %2 %3").arg(userId).arg(caseId).arg(siteLabel);
        QList<Command> commands;
        if (printAll) {
            commands.append({cassetteLabels, base, isSafeCommandValue(siteLabel)});
        } else {
            for (const QString& label : std::as_const(cassetteLabels))
                commands.append({{label},
                                 base + QLatin1Char('`') + label,
                                 isSafeCommandValue(siteLabel) && isSafeCommandValue(label)});
        }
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
