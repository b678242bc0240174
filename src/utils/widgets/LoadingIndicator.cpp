#include "utils/widgets/LoadingIndicator.h"

#include "utils/widgets/ThemeValues.h"

#include <QPainter>
#include <QTimer>

LoadingIndicator::LoadingIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("loadingIndicator"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(30);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void LoadingIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - 28, height() / 2.0 - 28, 56, 56);
    p.setPen(QPen(Theme::lightBlue, 6));
    p.drawEllipse(ring);
    p.setPen(QPen(Theme::brandBlue, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, -m_angle * 16, 100 * 16);
}

void LoadingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void LoadingIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

namespace Utils {
QWidget* showCommonLoadingIndicatorWidget(QWidget* parent)
{
    return new LoadingIndicator(parent);
}
} // namespace Utils

#include "moc_LoadingIndicator.cpp"
