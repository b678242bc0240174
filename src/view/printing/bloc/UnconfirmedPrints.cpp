/*
 * Remembers, per scope, the labels whose print outcome is unknown and asks about them before they
 * are printed again. askBeforePrinting sorts the requested labels into printed, held and to send;
 * its caller prints the last group and gives the result to record, which updates the memory.
 * printCassettes runs this whole path for cassettes.
 */
#include "view/printing/bloc/UnconfirmedPrints.h"

#include "data/repository/PrintConfigurationRepo.h"
#include "utils/Utils.h"

QString UnconfirmedPrints::jarScope(qint64 caseId)
{
    return QStringLiteral("jar %1").arg(caseId);
}

QString UnconfirmedPrints::cassetteScope(qint64 caseId, const QString& siteLabel)
{
    // The leading word keeps cassette 2 of a case apart from its jar 2. The site label is filled
    // in last, so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("cassette %1 %2").arg(caseId).arg(siteLabel);
}

QString UnconfirmedPrints::slideScope(qint64 caseId, const QString& cassette)
{
    return QStringLiteral("slide %1 %2").arg(caseId).arg(cassette);
}

void UnconfirmedPrints::add(const QString& scope, const QStringList& labels)
{
    // Leaves before the lookup below, which would create an empty set for the scope.
    if (labels.isEmpty())
        return;
    QSet<QString>& set = m_labels[scope];
    for (const QString& label : labels)
        set.insert(label);
}

void UnconfirmedPrints::remove(const QString& scope, const QStringList& labels)
{
    const auto it = m_labels.find(scope);
    if (it == m_labels.end())
        return;
    for (const QString& label : labels)
        it->remove(label);
    if (it->isEmpty())
        m_labels.erase(it);
}

QStringList UnconfirmedPrints::among(const QString& scope, const QStringList& labels) const
{
    QStringList out;
    const auto it = m_labels.constFind(scope);
    if (it == m_labels.constEnd())
        return out;
    // Follows the order of the request and names a repeated label once, as the result becomes the
    // text of the question.
    for (const QString& label : labels)
        if (it->contains(label) && !out.contains(label))
            out.append(label);
    return out;
}

QCoro::Task<UnconfirmedPrints::Answer> UnconfirmedPrints::askBeforePrinting(QString scope, QStringList labels)
{
    Answer answer;
    const QStringList unconfirmed = among(scope, labels);
    if (unconfirmed.isEmpty()) {
        answer.toSend = labels;
        co_return answer;
    }
    PopupRequest question;
    question.message = kDidTheLabelPrint;
    question.subText = unconfirmed.join(QStringLiteral(", "));
    question.popupType = CommonPopupType::confirm;
    question.actions = {PopupButton{kYes, kYes}, PopupButton{kNo, kNo}};
    // Noted before the wait: if the number has changed by the time the answer arrives, the answer
    // is dropped and no label is touched.
    const quint64 session = m_sessions;
    const PopupAnswer said = co_await Utils::navigatorKey().showPopup(question);
    if (session != m_sessions) {
        answer.sessionEnded = true;
        co_return answer;
    }
    // Take labels 1, 2, 3 with 2 unconfirmed. Yes sends 1 and 3 and reports 2 as printed; No
    // forgets the doubt and sends all three; any other way out sends 1 and 3 and keeps 2 held, so
    // it is asked about next time.
    if (said.is(kYes)) {
        answer.printed = unconfirmed;
        remove(scope, unconfirmed);
    } else if (said.is(kNo)) {
        remove(scope, unconfirmed);
    } else {
        answer.held = unconfirmed;
    }
    for (const QString& label : std::as_const(labels))
        if (!answer.printed.contains(label) && !answer.held.contains(label))
            answer.toSend.append(label);
    co_return answer;
}

void UnconfirmedPrints::record(const QString& scope, const PrintResult& result)
{
    // Removal comes first, so a label reported as both printed and unknown stays remembered.
    // Labels the result does not name keep their standing.
    remove(scope, result.printed);
    remove(scope, result.failed);
    add(scope, result.unknown);
}

QCoro::Task<PrintResult> UnconfirmedPrints::printCassettes(PrintConfigurationRepo& repo, qint64 caseId,
                                                           QStringList labels,
                                                           std::optional<QStringList> magazines,
                                                           bool printAll, QString siteLabel)
{
    const QString scope = cassetteScope(caseId, siteLabel);
    const Answer answer = co_await askBeforePrinting(scope, labels);
    PrintResult result;
    if (!answer.toSend.isEmpty()) {
        // Magazines pair with the labels by position: keep the pairs of the labels that go.
        std::optional<QStringList> sentMagazines;
        if (magazines) {
            sentMagazines = QStringList();
            // With labels 1, 2, 3, magazines A, B, C and 2 held back, 1 and 3 go with A and C. A
            // magazine list that is too short yields empty strings, which keeps both lists equally
            // long.
            for (qsizetype i = 0; i < labels.size(); ++i)
                if (answer.toSend.contains(labels.at(i)))
                    sentMagazines->append(magazines->value(i));
        }
        const bool all = printAll && answer.toSend.size() == labels.size();
        result = co_await repo.printCassettesRepo(caseId, answer.toSend, sentMagazines, all, siteLabel);
        record(scope, result);
    } else {
        result.accepted = true;
        result.nothingSent = true;
    }
    // Labels the user confirmed join the result only after record; askBeforePrinting has already
    // removed them from the memory.
    result.printed = answer.printed + result.printed;
    if (!answer.held.isEmpty()) {
        // Still unconfirmed: say so again rather than a failure.
        result.accepted = false;
        if (result.message.isEmpty())
            result.message = LabelPrint::kPrintNotConfirmed;
    }
    co_return result;
}
