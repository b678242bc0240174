/*
 * Builds the shared pieces of dialogs from plain Qt widgets, styled by style sheets, with icons
 * painted at run time in the Theme colours. The functions keep no state between calls, and the
 * widgets they create belong to the parent passed in. titleBar() takes over a finished close
 * button, such as one from roundCloseButton(). whiteBackground() and cardLook() restyle an
 * existing widget through its object name, so the name has to be set before they are called.
 */
#include "view/widgets/DialogParts.h"

#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace DialogParts {

namespace {

// Gives the "#rrggbb" form that style sheets read. Alpha is dropped: a half transparent red comes
// out as plain "#ff0000".
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QIcon closeIcon(int diameter, int ringWidth)
{
    // The pixmap is sized in device pixels but painted in logical ones: a diameter of 40 at a
    // ratio of 2 makes 80 by 80 pixels, which keeps the edges sharp.
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(diameter, diameter) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline, so the ellipse moves in by half the ring to keep it from
    // being cut off. With diameter 40 and ring 4 it starts at 2 and is 36 across, and the ring
    // covers 0 to 4.
    const qreal half = ringWidth / 2.0;
    p.setPen(ringWidth > 0 ? QPen(Qt::white, ringWidth) : Qt::NoPen);
    p.setBrush(Theme::brandBlue);
    p.drawEllipse(QRectF(half, half, diameter - ringWidth, diameter - ringWidth));
    // The stroke grows with the button but never gets thinner than 1.5: diameter 40 gives about
    // 3.3, and below 18 the minimum applies.
    p.setPen(QPen(Qt::white, std::max(1.5, diameter / 12.0), Qt::SolidLine, Qt::RoundCap));
    const qreal inset = diameter * 0.32;
    p.drawLine(QPointF(inset, inset), QPointF(diameter - inset, diameter - inset));
    p.drawLine(QPointF(diameter - inset, inset), QPointF(inset, diameter - inset));
    return QIcon(pm);
}

} // namespace

QToolButton* roundCloseButton(int diameter, int ringWidth, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(diameter, diameter);
    button->setIcon(closeIcon(diameter, ringWidth));
    button->setIconSize(QSize(diameter, diameter));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Close"));
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    return button;
}

QWidget* titleBar(const QString& title, QToolButton* closeButton, int pointSize, int radius, QWidget* parent,
                  int horizontalPadding, int verticalPadding)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("dialogTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#dialogTitleBar { background: %1; border-top-left-radius: %2px;"
                                      " border-top-right-radius: %2px; }")
                           .arg(hex(Theme::brandBlue))
                           .arg(radius));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    // The blank balances the close button so that the title is centred on the whole bar. The width
    // is read now, so the button needs its final size before it is passed in.
    row->addSpacing(closeButton->width());
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setFont(Utils::pixelFont(pointSize, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: white;"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1);
    // The bar becomes the button's owner, whatever parent it was created with.
    closeButton->setParent(bar);
    row->addWidget(closeButton, 0, Qt::AlignVCenter);
    return bar;
}

QString thinScrollBarStyle(int thickness)
{
    // The radius is half the thickness in whole numbers, 3 for both 6 and 7, which rounds the ends
    // of the thumb. Its minimum height keeps it easy to grab in very long content.
    return QStringLiteral(
               "QScrollBar:vertical { width: %1px; background: %2; border-radius: %3px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %4; border-radius: %3px; min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(thickness)
        .arg(hex(Theme::scrollTrack))
        .arg(thickness / 2)
        .arg(hex(Theme::brandBlue));
}

QIcon searchIcon(int size)
{
    const qreal dpr = qApp->devicePixelRatio();
    // The extra 8 make room for the separator: at size 20 the icon is 28 wide, the glass and its
    // handle end at 18 and the line stands at 26.
    const int width = size + 8;
    QPixmap pm(QSize(width, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::hintGrey, 2));
    const qreal r = size * 0.3;
    p.drawEllipse(QPointF(size * 0.42, size * 0.42), r, r);
    p.drawLine(QPointF(size * 0.64, size * 0.64), QPointF(size * 0.9, size * 0.9));
    p.setPen(QPen(Theme::hintGrey, 1));
    p.drawLine(QPointF(width - 2, 2), QPointF(width - 2, size - 2));
    return QIcon(pm);
}

void whiteBackground(QWidget* content)
{
    // A scroll area's content fills its background itself; make it the panel's white.
    content->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the content's own name, so the widgets inside keep their backgrounds.
    content->setStyleSheet(QStringLiteral("#%1 { background: white; }").arg(content->objectName()));
}

QPushButton* actionButton(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setFont(Utils::pixelFont(16, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                       " padding: 0 16px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(hex(Theme::brandBlue), hex(Theme::hintGrey)));
    return button;
}

void cardLook(QWidget* panel, int radius)
{
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: %3px; }")
            .arg(panel->objectName(), hex(Theme::borderBlue))
            .arg(radius));
    // A widget holds one graphics effect at a time, so this shadow replaces any effect set on the
    // panel before.
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    panel->setGraphicsEffect(shadow);
}

} // namespace DialogParts
