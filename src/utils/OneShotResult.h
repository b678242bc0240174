#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <optional>

// A result that the one who does the work completes once and the one who asked for it awaits
// (for example a save that its caller must wait for). Later completions are ignored.
class OneShotResult : public QObject {
    Q_OBJECT
public:
    void complete(bool value)
    {
        if (m_value)
            return;
        m_value = value;
        emit completed(value);
    }
    bool isCompleted() const { return m_value.has_value(); }
    std::optional<bool> value() const { return m_value; }

    QCoro::Task<bool> wait()
    {
        while (!m_value)
            co_await qCoro(this, &OneShotResult::completed);
        co_return *m_value;
    }

signals:
    void completed(bool value);

private:
    std::optional<bool> m_value;
};
