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
            const GatewayList jars = jarList(labels, printAll);
            if (!jars.send)
                co_return result;
            const auto fields = gatewayFields(
                {QString::number(caseId), context.agentId, kPrintJar, jars.list, QString(), QString()},
                *context.user, requestTimeNow());
            if (!fields)
                co_return result;
            const Sent sent = co_await postGatewayForm(*fields, userId);
            if (sent == Sent::printed) {
                result.printed = jars.sent;
                result.failed = jars.refused;
                result.accepted = result.failed.isEmpty();
            } else if (sent == Sent::unknown) {
                result.unknown = jars.sent;
                result.failed = jars.refused;
                result.message = kPrintNotConfirmed;
            }
            co_return result;
        }
        if (!context.configuration || context.configuration->isEmpty())
            co_return result;
        const QList<Command> commands = jarCommands(userId, caseId, labels, printAll);
        co_return co_await sendCommands(*context.configuration, commands, userId);
    } catch (const std::exception&) {
        // The jar print stays silent; the caller tells the user.
    }
    co_return result;
}

QCoro::Task<Sent> JarOrSlidesPrintRepo::printSlidesRepo(qint64 caseId, QString cassetteSequence,
                                                        bool printAll, QString siteLabel,
                                                        QString slideSequences)
{
    try {
        const PrintContext context = co_await readContext();
        if (!context.user || !isSafeSiteValue(siteLabel))
            co_return Sent::notPrinted;
        const auto fields = gatewayFields({QString::number(caseId), context.agentId, kPrintSlide, siteLabel,
                                           cassetteSequence, printAll ? QString() : slideSequences},
                                          *context.user, requestTimeNow());
        if (!fields)
            co_return Sent::notPrinted;
        const Sent sent = co_await postGatewayForm(*fields, QString::number(context.user->userId));
        co_return sent;
    } catch (const std::exception&) {
        // The slide print stays silent; the caller tells the user.
    }
    co_return Sent::notPrinted;
}
