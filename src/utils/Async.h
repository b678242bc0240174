#pragma once

#include "utils/Console.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QString>
#include <chrono>

// Runs a coroutine without awaiting it. Whatever it throws is caught here and written as one
// console line, so no exception ever reaches the event loop.
template <class T> void detach(QCoro::Task<T> task, QString prefix)
{
    [](QCoro::Task<T> task, QString prefix) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            Console::line(prefix, Console::describe(std::current_exception()));
        }
    }(std::move(task), std::move(prefix));
}

namespace Utils {

// Resumes on a later turn of the event loop, after what is already posted (a frame's paint, a
// closing overlay). A zero timer, not an await of QTimer::timeout itself: that signal's private
// argument reaches an awaiter as a null reference.
inline QCoro::Task<> nextTurn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace Utils
