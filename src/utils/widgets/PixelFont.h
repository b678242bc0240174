#pragma once

#include <QApplication>
#include <QFont>

namespace Utils {
// The application font at a size in pixels, as the layouts give their text sizes.
inline QFont pixelFont(int px, int weight = QFont::Normal)
{
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}
} // namespace Utils
