#pragma once

// An asynchronous source whose replies the test hands out one by one, in any order: each call is
// recorded with its argument and waits until the test answers (or fails) it.

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace test {

class ManualReplies : public QObject {
    Q_OBJECT
public:
    // Answers every call at once with `immediate` (no waiting).
    ~ManualReplies() override;

    bool answerAtOnce = false;
    QVariantList immediate;

    QStringList calls;

    QCoro::Task<QVariantList> fetch(QString text);
    // A callable for the widgets' source options.
    std::function<QCoro::Task<QVariantList>(QString)> source()
    {
        return [this](QString text) { return fetch(std::move(text)); };
    }

    void answer(int call, QVariantList items);
    void fail(int call, const QString& message);
    int pending() const { return int(calls.size()) - m_done; }

signals:
    void released(int call);

private:
    QHash<int, QVariantList> m_answers;
    QHash<int, QString> m_failures;
    int m_done = 0;
};

} // namespace test
