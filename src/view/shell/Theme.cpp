#include "view/shell/Theme.h"

#include "utils/ThemeColors.h"

#include <QApplication>
#include <QPalette>

namespace Theme {

void apply(QApplication& app)
{
    QPalette p;
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, Qt::black);
    app.setPalette(p);
    app.setStyleSheet(QStringLiteral("QPushButton[primary=\"true\"] { background: %1; color: white; "
                                     "border-radius: 8px; padding: 8px 16px; }"
                                     "QPushButton[secondary=\"true\"] { background: %2; color: white; "
                                     "border-radius: 8px; padding: 8px 16px; }"
                                     "QPushButton:disabled { background: %3; }"
                                     // Buttons show their focus with their own ring or glow,
                                     // never with the style's square focus box.
                                     "QPushButton, QToolButton { outline: none; }")
                          .arg(ThemeColor::brandBlue, ThemeColor::grey, ThemeColor::lightBlue) +
                      tooltipStyle());
}

QString productNameHtml()
{
    return QStringLiteral("Quorvex<span style=\"color:%1\">+</span>").arg(brandOrange.name());
}

} // namespace Theme
