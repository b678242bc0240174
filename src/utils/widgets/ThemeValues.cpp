#include "utils/widgets/ThemeValues.h"

#include <QApplication>

namespace Theme {

QFont font(int pointSize, int weight)
{
    QFont f = QApplication::font();
    f.setPointSize(pointSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

} // namespace Theme
