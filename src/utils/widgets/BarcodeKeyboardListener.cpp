#include "utils/widgets/BarcodeKeyboardListener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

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

QString BarcodeKeyboardListener::keyLabel(const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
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
    // Some platforms send releases without text: a printing key still has its label.
    if (key >= 0x20 && key <= 0x7e)
        return QString(QChar(key));
    return {};
}

bool BarcodeKeyboardListener::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The first receiver is the widget with the focus; parents offered the same event after
        // it are not.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event != m_lastPress)
            m_enterInTextField = qobject_cast<QLineEdit*>(watched) || qobject_cast<QTextEdit*>(watched) ||
                                 qobject_cast<QPlainTextEdit*>(watched);
        m_lastPress = event;
        return false;
    }
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
        return false;
    m_lastPress = nullptr; // the press is over; the next one may reuse its address
    // The same event offered again to a parent of the widget that saw it is not a new key.
    const bool propagated =
        event == m_lastEvent && m_lastReceiver && watched != m_lastReceiver &&
        static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(m_lastReceiver.data()));
    m_lastEvent = event;
    m_lastReceiver = watched;
    if (!propagated)
        keyBoardCallback(*static_cast<QKeyEvent*>(event));
    return false;
}

void BarcodeKeyboardListener::keyBoardCallback(const QKeyEvent& event)
{
    // Key-up only: a held key (auto-repeat) gives one character.
    if (event.isAutoRepeat())
        return;
    const QString label = keyLabel(event);
    if (label.isEmpty())
        return;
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
