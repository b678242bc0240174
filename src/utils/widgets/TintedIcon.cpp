#include "utils/widgets/TintedIcon.h"

#include "utils/widgets/DisplayWidgets.h"

namespace Utils {

QIcon tintedIcon(const QString& name, const QColor& color, int size)
{
    // Drawn once per name, colour and size: fields restyle themselves on every scan.
    return QIcon(svgPixmap(QStringLiteral(":/assets/common/") + name + QStringLiteral(".svg"),
                           QSize(size, size), color));
}

} // namespace Utils
