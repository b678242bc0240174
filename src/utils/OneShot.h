#pragma once

// A one-shot result: completed once, awaited by any number of coroutines. Completing it wakes
// the waiters from the event loop, after the completing handler has run to its next wait, so
// a step that waits on it always follows the step that completed it.

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

class OneShot : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<OneShot> create() { return std::make_shared<OneShot>(); }

    // Only the first completion counts.
    void complete(bool value);
    bool isCompleted() const { return m_value.has_value(); }
    std::optional<bool> value() const { return m_value; }

    // The result once it is there.
    QCoro::Task<bool> wait();

signals:
    void delivered();

private:
    std::optional<bool> m_value;
    bool m_delivered = false;
};
