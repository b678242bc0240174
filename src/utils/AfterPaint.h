#pragma once

#include <QCoroTask>
#include <QObject>
#include <functional>

namespace Utils {

// Runs the work once the event loop gets to it after the repaints already asked for: posted
// events are taken in priority order, and a window's repaint is posted at Qt::LowEventPriority.
// The work is a child of the owner until it has run; it does not run if the owner goes first.
void afterPaint(QObject* owner, std::function<void()> work);

// Waits the same way. Ends without waiting for the paint if the owner goes first.
QCoro::Task<> afterPaint(QObject* owner);

} // namespace Utils
