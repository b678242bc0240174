#pragma once

// Labels whose last print went out without a whole answer: the printer may have printed them.
// None of them is printed again before the user says it did not print; every print road asks
// here first.

#include "data/repository/LabelPrintRequests.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class PrintConfigurationRepo;

class UnconfirmedPrints {
public:
    static inline const QString kDidTheLabelPrint = QStringLiteral("Did the label print?");
    static inline const QString kYes = QStringLiteral("Yes");
    static inline const QString kNo = QStringLiteral("No");

    // A scope names the labels' material and case, e.g. "jar 4711"; labels are unique within it.
    // Cassette labels ("A", "B", …) start again in every jar, so theirs names the jar too.
    static QString jarScope(qint64 caseId);
    static QString cassetteScope(qint64 caseId, const QString& siteLabel);
    static QString slideScope(qint64 caseId, const QString& cassette);

    void add(const QString& scope, const QStringList& labels);
    void remove(const QString& scope, const QStringList& labels);
    // Those of `labels` whose print went unconfirmed, in the order given.
    QStringList among(const QString& scope, const QStringList& labels) const;
    bool isEmpty() const { return m_labels.isEmpty(); }
    void clear()
    {
        m_labels.clear();
        ++m_sessions;
    }

    // What the user said about the unconfirmed ones among the labels about to print.
    struct Answer {
        QStringList printed;       // "Yes": mark them printed, send nothing for them
        QStringList held;          // the question closed unanswered: neither sent nor marked
        QStringList toSend;        // the labels that go to the printer, in the order given
        bool sessionEnded = false; // signed out while asked: nothing goes, nothing is said
    };
    // Asks "Did the label print?" when any of `labels` is unconfirmed; with no such label, all go.
    // An answer takes them off the list ("No" sends them again).
    QCoro::Task<Answer> askBeforePrinting(QString scope, QStringList labels);

    // A print's result recorded: its unconfirmed labels join the list, the rest leave it.
    void record(const QString& scope, const PrintResult& result);

    // The cassette print of the grossing form with the question first: the labels the user says
    // printed count as printed, the held ones as neither printed nor failed.
    QCoro::Task<PrintResult> printCassettes(PrintConfigurationRepo& repo, qint64 caseId, QStringList labels,
                                            std::optional<QStringList> magazines, bool printAll,
                                            QString siteLabel);

private:
    QHash<QString, QSet<QString>> m_labels;
    quint64 m_sessions = 0; // sessions ended (cleared)
};
