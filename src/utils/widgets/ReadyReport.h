#pragma once

#include <functional>

class QWidget;
class QString;

// Runs `then` once, on the event loop's next turn after the widget (or one of its children) was
// first painted. Nothing runs when the widget goes first.
void afterFirstPaint(QWidget* widget, std::function<void()> then);

// For benchmarks: when QUORVEX_REPORT_READY is set, writes "ready <what>" to standard output once,
// right after the widget is first painted. Does nothing otherwise.
void reportFirstPaint(QWidget* widget, const QString& what);
