#pragma once

// An asynchronous source whose replies the test hands out one by one, in any order: each call is
// recorded with its argument and waits until the test answers (or fails) it.

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace test {

// The answers handed out so far; waiting calls hold it, so they still finish when the source
// itself is gone.
class ManualRepliesState : public QObject {
    Q_OBJECT
public:
    QHash<int, QVariantList> answers;
    QHash<int, QString> failures;
    int done = 0;
signals:
    void released(int call);
};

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
    int pending() const { return int(calls.size()) - m_state->done; }

signals:
    void released(int call);

private:
    std::shared_ptr<ManualRepliesState> m_state = std::make_shared<ManualRepliesState>();
};

} // namespace test
