#pragma once

#include <QCoroTask>
#include <QString>

namespace Utils {
// Runs the task and waits for it at most `limitMs`; true when it finished in time. A task that
// outlives the limit runs on to its end unwatched; what it throws is written to the console with
// `prefix`, as detach() does.
QCoro::Task<bool> awaitWithin(QCoro::Task<> task, int limitMs, QString prefix);
} // namespace Utils
