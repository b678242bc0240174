#pragma once

#include <QWidget>

namespace Utils {

// setVisible(), except that a widget whose parent is not shown yet, and that was never shown or
// hidden on its own, is left to show with that parent: showing it alone polishes it and lays it
// out before the screen has its size, and that work is done again once the screen is up.
inline void setShown(QWidget* widget, bool shown)
{
    if (shown && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->parentWidget() &&
        !widget->parentWidget()->isVisible())
        return;
    widget->setVisible(shown);
}

} // namespace Utils
