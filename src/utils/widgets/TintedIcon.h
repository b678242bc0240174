#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace Utils {

// A shared SVG icon (":/assets/common/<name>.svg", drawn in black) painted in one colour.
QIcon tintedIcon(const QString& name, const QColor& color, int size = 48);

} // namespace Utils
