#include "view/widgets/KeyedRoute.h"

#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

KeyedRoute::KeyedRoute(QWidget* window) : OverlayDialog(window, QColor(255, 255, 255, 178), false)
{
    connect(this, &QDialog::finished, this, &KeyedRoute::stopListening);
}

KeyedRoute::~KeyedRoute()
{
    stopListening();
}

void KeyedRoute::closeWith(const QVariant& value)
{
    if (!isVisible())
        return;
    m_value = value;
    closeRoute(value.isValid() ? QDialog::Accepted : QDialog::Rejected);
}

void KeyedRoute::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    if (m_listening)
        return;
    m_listening = true;
    m_popupWasOpen = Utils::isPopupOpen();
    Utils::setPopupOpen(true);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // Focus that goes with the window (to another application, or as the window closes) has
        // not moved inside the route.
        if (isActiveWindow() && isTopRoute() && isFocusOnNothing())
            focusMovedToNothing();
    });
}

void KeyedRoute::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    qApp->removeEventFilter(this);
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    Utils::setPopupOpen(m_popupWasOpen);
}

bool KeyedRoute::isFocusOnNothing() const
{
    QWidget* focus = QApplication::focusWidget();
    return !focus || focus == this || focus == panel() || focus->width() == 0 || !focus->isVisible() ||
           !isAncestorOf(focus);
}

bool KeyedRoute::eventFilter(QObject* watched, QEvent* event)
{
    // Without a window manager a route asked to become active before it is on screen stays
    // inactive, and keys would go nowhere: ask again once it shows.
    if (event->type() == QEvent::Expose && watched == windowHandle() && !m_activated &&
        windowHandle()->isExposed()) {
        m_activated = true;
        if (isTopRoute())
            activateWindow();
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return OverlayDialog::eventFilter(watched, event);
    // Keys count only while the route is open. One built ahead hears its window's keys through
    // the overlay's filter on the window: an Enter pressed on the screen below must not hold the
    // route's Escape once it opens.
    if (!m_listening)
        return OverlayDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        m_enterHeld = event->type() == QEvent::KeyPress;
    if (event->type() == QEvent::KeyRelease)
        m_keyAtFocus = nullptr;
    if (event->type() != QEvent::KeyPress || !isTopRoute())
        return OverlayDialog::eventFilter(watched, event);
    // A key event travels from the focused widget up to its window, and the filter hears every
    // step: act on the first one only. A key sent to the route itself while a control inside it
    // has the focus starts at the route, and counts too.
    QWidget* target = QApplication::focusWidget();
    if (!target || !(target == this || isAncestorOf(target)))
        target = this;
    if (watched != target && (watched != this || event == m_keyAtFocus))
        return OverlayDialog::eventFilter(watched, event);
    m_keyAtFocus = event;
    // The Enter that ends a code the scanner is typing belongs to the code: a scan presses and
    // submits nothing (a pad's field would take the code as a count). A multi-line field takes it
    // as the line break it types.
    if (endsScannedCode(*key)) {
        if (BarcodeKeyboardListener::takesEnterAsText(target))
            return OverlayDialog::eventFilter(watched, event);
        return true;
    }
    // A focused button takes Enter itself (the dialogs' buttons are never the dialog's default).
    if (auto* button = qobject_cast<QAbstractButton*>(target);
        button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        button->click();
        return true;
    }
    if (handleKey(key))
        return true;
    return OverlayDialog::eventFilter(watched, event);
}

#include "moc_KeyedRoute.cpp"
