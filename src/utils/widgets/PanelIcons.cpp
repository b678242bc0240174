#include "utils/widgets/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace PanelIcons {

QPixmap icon(Kind kind, int size, const QColor& colour)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal w = std::max(1.5, s / 12.0);
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::close:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case Kind::search:
        p.drawEllipse(QRectF(s * 0.18, s * 0.18, s * 0.46, s * 0.46));
        p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
        break;
    case Kind::cancel:
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
        p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
        break;
    case Kind::home: {
        QPainterPath roof;
        roof.moveTo(s * 0.12, s * 0.5);
        roof.lineTo(s * 0.5, s * 0.15);
        roof.lineTo(s * 0.88, s * 0.5);
        p.drawPath(roof);
        p.drawRect(QRectF(s * 0.25, s * 0.45, s * 0.5, s * 0.4));
        break;
    }
    case Kind::email:
        p.drawRect(QRectF(s * 0.12, s * 0.25, s * 0.76, s * 0.5));
        p.drawLine(QPointF(s * 0.12, s * 0.25), QPointF(s * 0.5, s * 0.52));
        p.drawLine(QPointF(s * 0.88, s * 0.25), QPointF(s * 0.5, s * 0.52));
        break;
    case Kind::pin: {
        QPainterPath pin;
        pin.moveTo(s * 0.5, s * 0.9);
        pin.cubicTo(s * 0.1, s * 0.5, s * 0.2, s * 0.1, s * 0.5, s * 0.1);
        pin.cubicTo(s * 0.8, s * 0.1, s * 0.9, s * 0.5, s * 0.5, s * 0.9);
        p.drawPath(pin);
        p.drawEllipse(QPointF(s * 0.5, s * 0.38), s * 0.1, s * 0.1);
        break;
    }
    case Kind::work:
        p.drawRect(QRectF(s * 0.12, s * 0.32, s * 0.76, s * 0.5));
        p.drawRect(QRectF(s * 0.36, s * 0.18, s * 0.28, s * 0.14));
        p.drawLine(QPointF(s * 0.12, s * 0.52), QPointF(s * 0.88, s * 0.52));
        break;
    case Kind::mobile:
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8), s * 0.06, s * 0.06);
        p.drawPoint(QPointF(s * 0.5, s * 0.78));
        break;
    }
    return pm;
}

QPixmap circle(int size, const QColor& colour)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pm;
}

} // namespace PanelIcons
