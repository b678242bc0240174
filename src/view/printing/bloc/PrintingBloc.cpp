/*
 * Holds the printable lists as state and carries a jar print from the first question to the
 * closing snack bar. Loads and selection changes go out through emitLoaded, which numbers each
 * state. A jar print asks about unconfirmed labels, sends what remains to the repository, records
 * the outcome, marks the printed jars in the state and at the verification station, and then
 * reports to the user.
 */
#include "view/printing/bloc/PrintingBloc.h"

#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"

#include <QPointer>

PrintingBloc::PrintingBloc(JarOrSlidesPrintRepo& repo, PrintStations& stations, QObject* parent)
    : Bloc(PrintingInitial{}, parent), m_repo(repo), m_stations(stations)
{
}

QString PrintingBloc::failedMessage(const QStringList& labels)
{
    return LabelPrint::kPrintFailedFor + labels.join(QStringLiteral(", "));
}

QString PrintingBloc::errorColor()
{
    // The mask drops the alpha byte and the padding keeps leading zeros: 0xFF0A0B0C becomes
    // "#0A0B0C".
    return QStringLiteral("#%1").arg(Utils::kMandatoryRed & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

void PrintingBloc::emitLoaded(PrintingLoaded next)
{
    // A selection keeps the same list pointers, so this number is what makes the new state unequal
    // to the old one. A revision set by the caller is overwritten.
    next.revision = ++m_revision;
    emitState(std::move(next));
}

void PrintingBloc::on(EmitJarsOrCassettes event)
{
    // A null list becomes an empty one, because readers dereference the lists without a check.
    emitLoaded({event.jars ? event.jars : sharedList<VerificationJarInformation>(),
                event.cassettes ? event.cassettes : sharedList<CaseMaterialInfoModel>(),
                event.slides ? event.slides : sharedList<SlideModel>()});
}

void PrintingBloc::on(SelectJarOrCassetteEvent event)
{
    if (const PrintingLoaded* current = loaded())
        emitLoaded(current->copyWith(event.jars));
}

QCoro::Task<> PrintingBloc::on(PrintCassetteOrJarEvent event)
{
    // A jar whose last print went unconfirmed is printed again only when the user says it did not print.
    QStringList labels;
    for (const VerificationJarInformation& jar : std::as_const(event.jars))
        labels.append(jar.sequenceLabel);
    const QString scope = UnconfirmedPrints::jarScope(event.caseId);
    // The screen (and this bloc) may close while the question or the print is out.
    const QPointer<PrintingBloc> self(this);
    const UnconfirmedPrints::Answer answer = co_await m_stations.unconfirmed.askBeforePrinting(scope, labels);
    if (!self || answer.sessionEnded)
        co_return;
    QList<VerificationJarInformation> toSend;
    for (const VerificationJarInformation& jar : std::as_const(event.jars))
        if (answer.toSend.contains(jar.sequenceLabel))
            toSend.append(jar);

    PrintResult result;
    if (!toSend.isEmpty()) {
        Utils::showCommonLoadingIndicator();
        // A held or confirmed jar narrows the print: with 3 jars asked for and 2 sent, the flag
        // must be false.
        const bool printAll = event.printAll && toSend.size() == event.jars.size();
        result = co_await m_repo.printJarsRepo(event.caseId, printAll, toSend);
        // Closed before the check below, so the indicator goes away even when the bloc is gone.
        Utils::closeCommonLoadingIndicator();
        if (!self)
            co_return;
        m_stations.unconfirmed.record(scope, result);
    } else {
        result.accepted = true;
    }
    // A held jar makes the outcome not accepted, even if the others went through. As this precedes
    // the marking, the sent jars then count as printed only when the result names them.
    if (!answer.held.isEmpty()) {
        result.accepted = false;
        if (result.message.isEmpty())
            result.message = LabelPrint::kPrintNotConfirmed;
    }

    // Only the jars that printed are marked; with every one printed the print was accepted.
    QList<VerificationJarInformation> printed;
    for (const VerificationJarInformation& jar : std::as_const(event.jars))
        if (answer.printed.contains(jar.sequenceLabel) ||
            (toSend.contains(jar) && (result.accepted || result.printed.contains(jar.sequenceLabel))))
            printed.append(jar);

    // Read again because a load may have replaced the state during the waits. Jars are matched by
    // materialId, and a new list is built instead of changing the shared one.
    const PrintingLoaded* current = loaded();
    if (!printed.isEmpty() && current) {
        auto jars = sharedList<VerificationJarInformation>();
        for (const VerificationJarInformation& jar : std::as_const(*current->jars)) {
            const bool wasPrinted = std::any_of(printed.cbegin(), printed.cend(), [&](const auto& p) {
                return p.materialId == jar.materialId;
            });
            jars->append(wasPrinted ? jar.copyWith({.isJarPrinted = true}) : jar);
        }
        emitLoaded(current->copyWith(jars));
    }
    if (!printed.isEmpty() && m_stations.verification)
        m_stations.verification->emitPrintJarEvent(printed);

    if (result.accepted) {
        // When the user confirmed every label as already printed, nothing was sent and no message
        // appears.
        if (!toSend.isEmpty())
            Utils::showSnackBar(LabelPrint::kPrintInitiated);
        co_return;
    }
    QString message = result.message;
    // The repository's own message wins; the failed labels are listed only if some jar did print.
    if (message.isEmpty())
        message = printed.isEmpty() ? LabelPrint::kSomethingWentWrong : failedMessage(result.failed);
    Utils::navigatorKey().showSnackBar({message, false, {}, errorColor()});
}
