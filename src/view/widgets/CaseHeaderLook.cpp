/*
 * Styles the header band of a case screen and makes its icon buttons, keeping no state between
 * calls. iconButton takes its picture from iconPicture, so both give the same drawing for an
 * asset.
 */
#include "view/widgets/CaseHeaderLook.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"

#include <QIcon>
#include <QToolButton>
#include <QWidget>

namespace CaseHeaderLook {

void apply(QWidget* bar)
{
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(kHeight);
    // The style rules match this name, so a bar renamed afterwards would lose the blue and its
    // white texts until apply runs again.
    const QString id = u'#' + bar->objectName();
    // Flat text buttons (copy-on-tap names) take the labels' white too.
    bar->setStyleSheet(
        QStringLiteral("%1 { background: %2; } %1 QLabel, %1 QPushButton[flat=\"true\"] { color: "
                       "white; }")
            .arg(id, Theme::brandBlue.name()) +
        Theme::tooltipStyle());
}

QPixmap iconPicture(const QString& asset)
{
    return Utils::svgPixmap(asset, QSize(kIconSize, kIconSize), QColor(Qt::white));
}

QToolButton* iconButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(iconPicture(asset)));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(kIconSize + 12, kIconSize + 12);
    // The radius is half the button's side, (30 + 12) / 2 = 21, which turns the 42 px square into
    // a circle on hover.
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1px; }"
                       "QToolButton:hover { background: rgba(255,255,255,40); }")
            .arg((kIconSize + 12) / 2));
    return button;
}

} // namespace CaseHeaderLook
