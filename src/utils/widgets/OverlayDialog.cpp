#include "utils/widgets/OverlayDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

OverlayDialog::OverlayDialog(QWidget* window, QColor barrier, bool barrierDismissible)
    : QDialog(hostWindow(window), Qt::Dialog | Qt::FramelessWindowHint), m_window(hostWindow(window)),
      m_panel(new QWidget(this)), m_barrier(barrier), m_barrierDismissible(barrierDismissible)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel, 0, 0, Qt::AlignCenter);
    if (m_window)
        m_window->installEventFilter(this);
    followWindow();
}

OverlayDialog::~OverlayDialog() = default;

QWidget* OverlayDialog::hostWindow(QWidget* anyWidget)
{
    return anyWidget ? anyWidget->window() : nullptr;
}

void OverlayDialog::setPanelAlignment(Qt::Alignment alignment, QMargins margins)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->setContentsMargins(margins);
    grid->setAlignment(m_panel, alignment);
}

void OverlayDialog::showRoute()
{
    followWindow();
    connect(this, &QDialog::finished, this, &QObject::deleteLater, Qt::UniqueConnection);
    open();
}

void OverlayDialog::closeRoute(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    done(result);
}

bool OverlayDialog::isTopRoute() const
{
    return isVisible() && QApplication::activeModalWidget() == this;
}

OverlayDialog* OverlayDialog::topRoute(QWidget* anyWidget)
{
    auto* top = qobject_cast<OverlayDialog*>(QApplication::activeModalWidget());
    if (!top || !top->isVisible())
        return nullptr;
    if (anyWidget && top->m_window != hostWindow(anyWidget))
        return nullptr;
    return top;
}

void OverlayDialog::reject()
{
    // Esc and window-close requests arrive here; each route decides what they mean.
    if (!m_closing)
        dismissRequested();
}

void OverlayDialog::dismissRequested()
{
}

void OverlayDialog::followWindow()
{
    if (m_window)
        setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        followWindow();
    return QDialog::eventFilter(watched, event);
}

void OverlayDialog::showEvent(QShowEvent* event)
{
    followWindow();
    QDialog::showEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_barrier);
}

void OverlayDialog::mousePressEvent(QMouseEvent* event)
{
    // Clicks inside the panel never get here unless the panel ignores them.
    if (m_barrierDismissible && !m_panel->geometry().contains(event->position().toPoint()))
        closeRoute(QDialog::Rejected);
    event->accept();
}
