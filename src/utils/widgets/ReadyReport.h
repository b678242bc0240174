#pragma once

class QWidget;
class QString;

// For benchmarks: when QUORVEX_REPORT_READY is set, writes "ready <what>" to standard output once,
// right after the widget is first painted. Does nothing otherwise.
void reportFirstPaint(QWidget* widget, const QString& what);
