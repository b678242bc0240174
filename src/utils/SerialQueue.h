#pragma once

// Runs asynchronous operations one at a time, strictly in the order they were queued. An
// operation starts from the event loop, never inside the call that queued it, so whatever the
// caller does right after queueing still comes first. A failed operation hands its error to its
// own caller and never breaks the chain: the next one runs.

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace detail {
// One link of the chain: finished() fires once its operation is over.
class QueueLink : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish();
signals:
    void finished();
};
} // namespace detail

class SerialQueue {
public:
    // The place in the queue is taken when this is called, not when the result is awaited.
    // `onError` sees a failure before it goes to the caller.
    template <class T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> operation,
                           std::function<void(std::exception_ptr)> onError = {})
    {
        std::shared_ptr<detail::QueueLink> previous = std::move(m_tail);
        // Links go away through the event loop: the last holder may let go while the link emits.
        std::shared_ptr<detail::QueueLink> mine(new detail::QueueLink,
                                                [](detail::QueueLink* link) { link->deleteLater(); });
        m_tail = mine;
        if (previous && !previous->done)
            co_await qCoro(previous.get(), &detail::QueueLink::finished);
        else
            co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // never runs inside the caller's call
        previous.reset();

        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                value = true;
            } else {
                value.emplace(co_await operation());
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (error && onError)
            onError(error);
        mine->finish();
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*value);
    }

    // True while an operation runs or waits.
    bool busy() const { return m_tail && !m_tail->done; }

private:
    std::shared_ptr<detail::QueueLink> m_tail;
};
