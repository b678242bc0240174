#pragma once

#include <QRect>
#include <QWidget>

namespace Utils {

// deleteLater() for a widget already hidden. Qt repaints a deleted child's area of its parent even
// when the child was hidden, which would draw the whole window again for nothing: the child first
// gives up its area.
inline void deleteHiddenLater(QWidget* widget)
{
    if (!widget->isWindow())
        widget->setGeometry(QRect());
    widget->deleteLater();
}

} // namespace Utils
