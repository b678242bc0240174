#pragma once

#include "utils/Console.h"

#include <QCoroTask>
#include <QString>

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
