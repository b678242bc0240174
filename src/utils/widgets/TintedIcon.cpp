#include "utils/widgets/TintedIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace Utils {

QIcon tintedIcon(const QString& name, const QColor& color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QStringLiteral(":/assets/common/") + name + QStringLiteral(".svg")).render(&painter);
    // Keep the drawing's shape (and the holes in it), change its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace Utils
