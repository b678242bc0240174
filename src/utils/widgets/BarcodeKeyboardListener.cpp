#include "utils/widgets/BarcodeKeyboardListener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

BarcodeKeyboardListener::BarcodeKeyboardListener(QWidget* owner, Callback onBarcodeScanned)
    : QObject(owner), m_callback(std::move(onBarcodeScanned))
{
    qApp->installEventFilter(this);
}

BarcodeKeyboardListener::~BarcodeKeyboardListener()
{
    m_buffer.resetScannedCharCodes();
    if (qApp)
        qApp->removeEventFilter(this);
}

bool BarcodeKeyboardListener::isEndKey(const QKeyEvent& event)
{
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == '\n' ||
           event.text() == QLatin1String("\n");
}

QString BarcodeKeyboardListener::keyLabel(const QKeyEvent& event)
{
    const int key = event.key();
    if (isEndKey(event))
        return BarcodeBuffer::kEndKey;
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return {};
    default:
        break;
    }
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return text;
    // A press without text (some input methods): a printing key still has its label, a letter in
    // the case Shift gives it.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return event.modifiers().testFlag(Qt::ShiftModifier) ? QString(QChar(key))
                                                             : QString(QChar(key)).toLower();
    if (key >= 0x20 && key <= 0x7e)
        return QString(QChar(key));
    return {};
}

quint32 BarcodeKeyboardListener::keyIdentity(const QKeyEvent& event)
{
    // Synthetic events (tests, input methods) carry no native code; their Qt key pairs them.
    return event.nativeScanCode() != 0 ? event.nativeScanCode() : quint32(event.key()) | 0x80000000u;
}

bool BarcodeKeyboardListener::endsCode(const QKeyEvent& press) const
{
    if (!isEndKey(press))
        return false;
    // The key's own time, as the buffer keeps its keys' (synthetic events have none).
    return press.timestamp() != 0 ? m_buffer.isReadingCode(qint64(press.timestamp()))
                                  : m_buffer.isReadingCode();
}

bool BarcodeKeyboardListener::takesEnterAsText(const QObject* receiver)
{
    if (const auto* field = qobject_cast<const QPlainTextEdit*>(receiver))
        return !field->isReadOnly();
    if (const auto* field = qobject_cast<const QTextEdit*>(receiver))
        return !field->isReadOnly();
    return false;
}

bool BarcodeKeyboardListener::takesTypedText(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    return takesEnterAsText(widget);
}

bool BarcodeKeyboardListener::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    // The same event offered again to a parent of the widget that saw it is not a new key.
    const bool propagated =
        event == m_lastEvent && type == m_lastType && m_lastReceiver && watched != m_lastReceiver &&
        static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(m_lastReceiver.data()));
    m_lastEvent = event;
    m_lastType = type;
    m_lastReceiver = watched;
    if (propagated)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress)
        keyPressed(watched, key);
    else
        keyReleased(key);
    return false;
}

void BarcodeKeyboardListener::keyPressed(QObject* receiver, const QKeyEvent& event)
{
    // The first receiver is the widget with the focus.
    if (isEndKey(event))
        m_enterInTextField = qobject_cast<QLineEdit*>(receiver) || qobject_cast<QTextEdit*>(receiver) ||
                             qobject_cast<QPlainTextEdit*>(receiver);
    // A held key repeats its press; the label of the first one stands.
    if (event.isAutoRepeat())
        return;
    const quint32 id = keyIdentity(event);
    m_held.removeIf([id](const HeldKey& k) { return k.id == id; }); // a release we never heard
    const QString label = keyLabel(event);
    if (!label.isEmpty())
        m_held.append({id, label});
}

void BarcodeKeyboardListener::keyReleased(const QKeyEvent& event)
{
    // Key-up only: a held key (auto-repeat) gives one character.
    if (event.isAutoRepeat())
        return;
    const quint32 id = keyIdentity(event);
    const auto held =
        std::find_if(m_held.cbegin(), m_held.cend(), [id](const HeldKey& k) { return k.id == id; });
    QString label;
    if (held != m_held.cend()) {
        label = held->label;
        m_held.erase(held);
    } else if (endsCode(event)) {
        // An Enter whose press a control took before us (a route acting on it) still ends the
        // code it follows.
        label = BarcodeBuffer::kEndKey;
    } else {
        return; // pressed before we listened, or a key that prints nothing
    }
    // The key's own time: the gap between two keys is how far apart they were typed, not how
    // far apart they were handled. Synthetic events without a time fall back to the clock.
    const auto code = event.timestamp() != 0 ? m_buffer.onKeyEvent(label, qint64(event.timestamp()))
                                             : m_buffer.onKeyEvent(label);
    if (code) {
        if (m_callback)
            m_callback(*code);
        emit barcodeScanned(*code);
    }
}

#include "moc_BarcodeKeyboardListener.cpp"
