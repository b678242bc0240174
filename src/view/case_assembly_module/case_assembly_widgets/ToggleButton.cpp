/*
 * Draws a two-label switch by hand and keeps two states: the chosen side, which changes at once on
 * a tap, and the thumb position, which follows by animation. A tap on the other side flips the
 * choice, starts the slide and then reports the new side; the animation writes the thumb property,
 * and that asks for a repaint.
 */
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"

#include "view/shell/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Without a given side the switch starts on the left. The thumb starts at its end position, so
// nothing slides at first show.
ToggleButton::ToggleButton(QString leftLabel, QString rightLabel, Colors colors, QSize size,
                           std::optional<bool> isRightSelected, std::function<void(bool)> onToggle,
                           QWidget* parent)
    : QWidget(parent), m_left(std::move(leftLabel)), m_rightLabel(std::move(rightLabel)), m_colors(colors),
      m_onToggle(std::move(onToggle)), m_right(isRightSelected.value_or(false)), m_thumb(m_right ? 1 : 0),
      m_animation(this, "thumb")
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    m_animation.setDuration(200);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
}

void ToggleButton::setThumb(qreal value)
{
    m_thumb = value;
    update();
}

void ToggleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(m_colors.trackFill);
    p.drawRoundedRect(track, radius, radius);
    const qreal half = track.width() / 2;
    // The thumb keeps a 2px gap within its half: on a 200 by 40 track it spans x 2 to 98 at 0 and
    // 102 to 198 at 1.
    const QRectF thumb(m_thumb * half + 2, 2, half - 4, track.height() - 4);
    p.setBrush(m_colors.selectedFill);
    p.drawRoundedRect(thumb, radius - 2, radius - 2);
    p.setFont(Theme::font(16, QFont::DemiBold));
    // Text colours follow the chosen side, not the thumb, so they swap as soon as the slide
    // starts.
    p.setPen(m_right ? m_colors.unselectedText : m_colors.selectedText);
    p.drawText(QRectF(0, 0, half, track.height()), Qt::AlignCenter, m_left);
    p.setPen(m_right ? m_colors.selectedText : m_colors.unselectedText);
    p.drawText(QRectF(half, 0, half, track.height()), Qt::AlignCenter, m_rightLabel);
}

void ToggleButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tappedRight = event->position().x() >= width() / 2.0;
    if (tappedRight == m_right)
        return;
    m_right = tappedRight;
    m_animation.stop();
    // Starting from the present position lets a tap during a slide turn the thumb round without a
    // jump.
    m_animation.setStartValue(m_thumb);
    m_animation.setEndValue(m_right ? 1.0 : 0.0);
    m_animation.start();
    if (m_onToggle)
        m_onToggle(m_right);
}

#include "moc_ToggleButton.cpp"
