#include "data/repository/JarOrSlidesPrintRepo.h"

#include <QStringList>

using namespace LabelPrint;

QCoro::Task<PrintResult> JarOrSlidesPrintRepo::printJarsRepo(qint64 caseId, bool printAll,
                                                             QList<VerificationJarInformation> jars)
{
    QStringList labels;
    for (const VerificationJarInformation& jar : std::as_const(jars))
        labels.append(jar.sequenceLabel);
    PrintResult result;
    result.failed = labels;
    try {
        const PrintContext context = co_await readContext();
        if (!context.user)
            co_return result;
        const QString userId = QString::number(context.user->userId);
        if (!context.agentId.isEmpty()) {
            // The gateway joins the labels with ",": a label holding one would read as two.
            QStringList sent;
            QStringList refused;
            for (const QString& label : std::as_const(labels))
                (isSafeSiteValue(label) ? sent : refused).append(label);
            if (!printAll && sent.isEmpty())
                co_return result; // an empty jar list would read as "every jar" at the gateway
            const auto fields =
                gatewayFields({QString::number(caseId), context.agentId, kPrintJar,
                               printAll ? QString() : sent.join(QLatin1Char(',')), QString(), QString()},
                              *context.user, requestTimeNow());
            if (!fields)
                co_return result;
            if (co_await postGatewayForm(*fields, userId)) {
                result.printed = printAll ? labels : sent;
                result.failed = printAll ? QStringList() : refused;
                result.accepted = result.failed.isEmpty();
            }
            co_return result;
        }
        if (!context.configuration || context.configuration->isEmpty())
            co_return result;
        const QString base = QStringLiteral("corva://%1 print jar %2").arg(userId).arg(caseId);
        QList<Command> commands;
        if (printAll) {
            commands.append({labels, base, true});
        } else {
            for (const QString& label : std::as_const(labels))
                commands.append({{label}, base + QLatin1Char(' ') + label, isSafeCommandValue(label)});
        }
        co_return co_await sendCommands(*context.configuration, commands, userId);
    } catch (const std::exception&) {
        // The jar print stays silent; the caller tells the user.
    }
    co_return result;
}

QCoro::Task<bool> JarOrSlidesPrintRepo::printSlidesRepo(qint64 caseId, QString cassetteSequence,
                                                        bool printAll, QString siteLabel,
                                                        QString slideSequences)
{
    try {
        const PrintContext context = co_await readContext();
        if (!context.user || !isSafeSiteValue(siteLabel))
            co_return false;
        const auto fields = gatewayFields({QString::number(caseId), context.agentId, kPrintSlide, siteLabel,
                                           cassetteSequence, printAll ? QString() : slideSequences},
                                          *context.user, requestTimeNow());
        if (!fields)
            co_return false;
        co_return co_await postGatewayForm(*fields, QString::number(context.user->userId));
    } catch (const std::exception&) {
        // The slide print stays silent; the caller tells the user.
    }
    co_return false;
}
