#include "view/widgets/BackAction.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class BackActionFilter : public QObject {
public:
    BackActionFilter(QWidget* screen, std::function<void()> action)
        : QObject(screen), m_screen(screen), m_action(std::move(action))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event of the application passes here, some for objects still being built or
        // torn down: only a key or a button press is looked at, before its receiver is.
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_screen->isVisible() || (widget != m_screen && !m_screen->isAncestorOf(widget)))
            return false;
        bool back = false;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            back = key->key() == Qt::Key_Back ||
                   (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
        } else if (event->type() == QEvent::MouseButtonPress) {
            back = static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
        }
        if (!back)
            return false;
        m_action();
        return true;
    }

private:
    QWidget* m_screen;
    std::function<void()> m_action;
};

} // namespace

void installBackAction(QWidget* screen, std::function<void()> action)
{
    auto* filter = new BackActionFilter(screen, std::move(action));
    // Application-wide, so that the action is heard whichever child has the focus.
    qApp->installEventFilter(filter);
}
