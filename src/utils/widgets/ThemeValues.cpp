/*
 * Builds the fonts and style-sheet strings that widgets share, filling theme colours into
 * templates with QString::arg. The functions keep no state and touch no widget: the caller sets
 * the result itself.
 */
#include "utils/widgets/ThemeValues.h"

#include <QApplication>

namespace Theme {

QFont font(int pointSize, int weight)
{
    // A copy of the application font, so the family follows the application while size and weight
    // are replaced. The size is in points, unlike Utils::pixelFont.
    QFont f = QApplication::font();
    f.setPointSize(pointSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QString textFieldStyle(int padding)
{
    return QStringLiteral(
               "QLineEdit { border: 1px solid %1; border-radius: 6px; padding: %2px; background: white; }"
               "QLineEdit:focus { border: 2px solid %3; }")
        .arg(ThemeColor::grey)
        .arg(padding)
        .arg(ThemeColor::brandBlue);
}

QString primaryButtonStyle(const QString& properties, bool focusRing)
{
    // Both markers are filled by one arg() call, so a "%1" inside `properties` stays as written;
    // chained calls would replace it.
    QString style = QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; %2 }")
                        .arg(ThemeColor::brandBlue, properties);
    if (focusRing)
        style += QStringLiteral(" QPushButton:focus { border: 3px solid %1; }").arg(ThemeColor::borderBlue);
    return style;
}

QString scrollBarStyle(int width, const QString& track)
{
    // Half the width makes the ends round: 8 gives 4, and so does 9 by integer division.
    const int radius = width / 2;
    return QStringLiteral("QScrollBar:vertical { width: %1px; background: %2; border-radius: %3px; }"
                          "QScrollBar::handle:vertical { background: %4; border-radius: %3px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
        .arg(width)
        .arg(track)
        .arg(radius)
        .arg(ThemeColor::brandBlue);
}

QString tooltipStyle()
{
    return QStringLiteral(
               "QToolTip { background: white; color: black; border: 1px solid %1; font-weight: 600; "
               "padding: 4px; }")
        .arg(ThemeColor::readOnlyText);
}

} // namespace Theme
