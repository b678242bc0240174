#include "utils/widgets/ReadyReport.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* widget, const QString& what)
        : QObject(widget), m_target(widget), m_what(what.toUtf8())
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
        m_seen = true;
        // After the paint event is done with, not before it.
        QTimer::singleShot(0, this, [this] {
            qApp->removeEventFilter(this);
            std::printf("ready %s\n", m_what.constData());
            std::fflush(stdout);
        });
        return false;
    }

private:
    QWidget* m_target;
    QByteArray m_what;
    bool m_seen = false;
};

} // namespace

void reportFirstPaint(QWidget* widget, const QString& what)
{
    if (!widget || qEnvironmentVariableIsEmpty("QUORVEX_REPORT_READY"))
        return;
    new FirstPaint(widget, what);
}
