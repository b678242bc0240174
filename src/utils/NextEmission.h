#pragma once

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <memory>

// Awaits the next emission of `signal` from `sender` (a named awaiter, as GCC 12 wants):
//     auto changed = nextEmission(sender, signal);
//     co_await changed;
// qCoro(sender, signal) queues one wake-up per emission, each bound to its awaiter, so a second
// emission before the first wake-up runs resumes a waiter that has moved on or ended. Here the
// first emission disconnects and queues the only wake-up, addressed to an object that lives as
// long as the wait: the waiter resumes once, a turn later, as with qCoro.
template <class Sender, class Signal> class NextEmission {
public:
    NextEmission(Sender* sender, Signal signal) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QObject* wake = m_wake.get();
        QObject::connect(m_sender, m_signal, wake, [sender = m_sender, wake, waiter] {
            QObject::disconnect(sender, nullptr, wake, nullptr);
            QMetaObject::invokeMethod(
                wake, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    Sender* m_sender;
    Signal m_signal;
    std::shared_ptr<QObject> m_wake = std::make_shared<QObject>(); // shared: GCC 12 copies an awaiter
};

template <class Sender, class Signal> NextEmission<Sender, Signal> nextEmission(Sender* sender, Signal signal)
{
    return NextEmission<Sender, Signal>(sender, signal);
}
