#include "utils/widgets/BarcodeServices.h"

#include "utils/Activity.h"
#include "utils/Console.h"
#include "utils/widgets/BarcodeKeyboardListener.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

class BarcodeFocusNode : public QWidget {
public:
    BarcodeFocusNode(BarcodeServices& service, QWidget* parent) : QWidget(parent), m_service(service)
    {
        setObjectName(QStringLiteral("barcodeFocusNode"));
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(0, 0);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { route(event); }
    void keyReleaseEvent(QKeyEvent* event) override { route(event); }

private:
    void route(QKeyEvent* event)
    {
        if (m_service.handleKey(this, *event))
            event->accept();
        else
            event->ignore();
    }
    BarcodeServices& m_service;
};

namespace {

void hideOnScreenKeyboard()
{
    QTimer::singleShot(0, [] {
        if (QInputMethod* im = QGuiApplication::inputMethod())
            im->hide();
    });
}

} // namespace

BarcodeServices::BarcodeServices(QObject* parent) : QObject(parent)
{
}

BarcodeServices::~BarcodeServices() = default;

QWidget* BarcodeServices::barcodeListener(QWidget* parent)
{
    if (!m_node) {
        m_node = new BarcodeFocusNode(*this, parent);
        m_node->show();
    }
    return m_node;
}

void BarcodeServices::startBarCodeReader(Callback onScan)
{
    m_onScan = std::move(onScan);
    QTimer::singleShot(0, this, [this] {
        if (m_node)
            m_node->setFocus(Qt::OtherFocusReason);
        hideOnScreenKeyboard();
    });
}

bool BarcodeServices::handleKey(QWidget* node, const QKeyEvent& event)
{
    const bool press = event.type() == QEvent::KeyPress;
    const int key = event.key();
    const bool enter = BarcodeKeyboardListener::isEndKey(event);
    // The badge ends when Enter goes down, once: a scanner may still be releasing the last
    // character while Enter is held, and a held Enter repeats.
    const bool badgeEnds = enter && press && !event.isAutoRepeat();
    if (key == Qt::Key_Back)
        m_backHeld = press;

    // A badge scan counts as activity.
    Utils::updateLastUpdatedTime(true);
    if (m_backHeld) {
        node->clearFocus();
        return false;
    }
    try {
        // Releases carry no character of their own.
        const QString text = press ? event.text() : QString();
        m_buffer += text == QLatin1String(" ") ? text : text.trimmed();
        if (badgeEnds) {
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
            node->setFocus(Qt::OtherFocusReason);
            hideOnScreenKeyboard();
            const QString scanned = m_buffer;
            m_buffer.clear();
            if (m_onScan)
                m_onScan(scanned);
        }
    } catch (...) {
        Console::line(QStringLiteral("Barcode reader error: "), Console::describe(std::current_exception()));
    }
    return true;
}

#include "moc_BarcodeServices.cpp"
