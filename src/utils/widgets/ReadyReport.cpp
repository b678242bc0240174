/*
 * Runs a callback once, just after a widget or one of its children has had its first paint event,
 * by means of a filter on the application object. reportFirstPaint builds on afterFirstPaint and
 * prints a line to standard output. The watcher is a child of the widget, so it goes with the
 * widget, and a callback still waiting then does not run.
 */
#include "utils/widgets/ReadyReport.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace {

class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> then)
        : QObject(widget), m_target(widget), m_then(std::move(then))
    {
        // Children cover the widget, so the first paint may be any of theirs.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != m_target && !m_target->isAncestorOf(widget)))
            return false;
        // Set before the timer fires, as further paints could arrive first and queue the callback
        // again.
        m_seen = true;
        // After the paint event is done with, not before it.
        QTimer::singleShot(0, this, [this] {
            qApp->removeEventFilter(this);
            m_then();
            deleteLater();
        });
        return false;
    }

private:
    QWidget* m_target;
    std::function<void()> m_then;
    bool m_seen = false;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> then)
{
    if (widget)
        new FirstPaint(widget, std::move(then));
}

void reportFirstPaint(QWidget* widget, const QString& what)
{
    if (!widget || qEnvironmentVariableIsEmpty("QUORVEX_REPORT_READY"))
        return;
    // Converted now, because the lambda runs after the caller's string may be gone.
    afterFirstPaint(widget, [line = what.toUtf8()] {
        std::printf("ready %s\n", line.constData());
        // Piped output is buffered, so without the flush a reader would get the line late.
        std::fflush(stdout);
    });
}
