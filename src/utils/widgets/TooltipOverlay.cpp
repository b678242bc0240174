/*
 * Places, draws and closes help bubbles whose notch points at a target widget.
 * TooltipManager::show dismisses the bubble it holds, then CommonTooltipOverlay::show maps the
 * target into its window, has layout() compute the rectangle and notch, and creates an entry that
 * shows itself. A press or the timer ends the entry through closeByUser, which runs the close
 * action after dismiss; a direct dismiss skips that action. Measuring and painting both go through
 * the layOut helper, each with its own line width.
 */
#include "utils/widgets/TooltipOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Insets of the text in the bubble. layout() adds them to the measured text and paintEvent places
// the text by them, so the two must keep using the same values.
constexpr qreal kTextLeft = 10;
constexpr qreal kTextTop = 20; // leaves room for the notch
constexpr qreal kTextRight = 10;
constexpr qreal kTextBottom = 10;
constexpr qreal kMinBubbleWidth = 200;
// The corner radius of 6 plus half the notch width of 5.
constexpr qreal kNotchMargin = 11; // the notch tip never comes closer to a corner

// Lays the text out at the given line width; each line takes the bubble's line height.
struct TextBlock {
    qreal widestLine = 0;
    int lineCount = 0;
};

// Wraps at word boundaries and stacks the lines at a fixed pitch of 19.6 px, whatever the font's
// own height. The lines remain in the layout passed in, ready to be drawn; the result holds only
// the measurements.
TextBlock layOut(QTextLayout& layout, qreal lineWidth)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setFont(NotchedTooltip::textFont());
    TextBlock block;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The caller subtracts insets from a width, which can go below zero in a very narrow
        // widget.
        line.setLineWidth(std::max<qreal>(lineWidth, 0));
        const qreal leading = (NotchedTooltip::kLineHeight - line.height()) / 2;
        line.setPosition(QPointF(0, block.lineCount * NotchedTooltip::kLineHeight + leading));
        block.widestLine = std::max(block.widestLine, line.naturalTextWidth());
        ++block.lineCount;
    }
    layout.endLayout();
    return block;
}

} // namespace

NotchedTooltip::NotchedTooltip(const QString& text, qreal notchOffset, NotchSide side, QWidget* parent)
    : QWidget(parent), m_text(text), m_notchOffset(notchOffset), m_side(side)
{
    setObjectName(QStringLiteral("notchedTooltip"));
    setAccessibleName(text);
}

QFont NotchedTooltip::textFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(kFontPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

// Traces the outline clockwise, with each corner a quadratic curve around the corner point. The
// notch takes its depth from the given size, so the body is 10 px shorter on that axis and only
// the tip touches the edge.
QPainterPath NotchedTooltip::outline(const QSizeF& size, qreal notchOffset, NotchSide side)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal r = kCornerRadius;
    const qreal nw = kNotchWidth;
    const qreal nh = kNotchHeight;
    const qreal sideLength = (side == NotchSide::top || side == NotchSide::bottom) ? w : h;
    // Start of the notch's base, centred on the tip but kept between the rounded corners. On a 200
    // px side an offset of 100 gives 95, and one of 195 gives 184 instead of 190. The tip itself
    // is not limited, so the notch leans when the base is held back.
    const qreal s = std::max(r, std::min(notchOffset - nw / 2, sideLength - r - nw));

    QPainterPath p;
    switch (side) {
    case NotchSide::top:
        p.moveTo(r, nh);
        p.lineTo(s, nh);
        p.lineTo(notchOffset, 0);
        p.lineTo(s + nw, nh);
        p.lineTo(w - r, nh);
        p.quadTo(w, nh, w, nh + r);
        p.lineTo(w, h - r);
        p.quadTo(w, h, w - r, h);
        p.lineTo(r, h);
        p.quadTo(0, h, 0, h - r);
        p.lineTo(0, nh + r);
        p.quadTo(0, nh, r, nh);
        break;
    case NotchSide::bottom:
        p.moveTo(r, 0);
        p.lineTo(w - r, 0);
        p.quadTo(w, 0, w, r);
        p.lineTo(w, h - nh - r);
        p.quadTo(w, h - nh, w - r, h - nh);
        p.lineTo(s + nw, h - nh);
        p.lineTo(notchOffset, h);
        p.lineTo(s, h - nh);
        p.lineTo(r, h - nh);
        p.quadTo(0, h - nh, 0, h - nh - r);
        p.lineTo(0, r);
        p.quadTo(0, 0, r, 0);
        break;
    case NotchSide::left:
        p.moveTo(nw + r, 0);
        p.lineTo(w - r, 0);
        p.quadTo(w, 0, w, r);
        p.lineTo(w, h - r);
        p.quadTo(w, h, w - r, h);
        p.lineTo(nw + r, h);
        p.quadTo(nw, h, nw, h - r);
        p.lineTo(nw, s + nw);
        p.lineTo(0, notchOffset);
        p.lineTo(nw, s);
        p.lineTo(nw, r);
        p.quadTo(nw, 0, nw + r, 0);
        break;
    case NotchSide::right:
        p.moveTo(r, 0);
        p.lineTo(w - nw - r, 0);
        p.quadTo(w - nw, 0, w - nw, r);
        p.lineTo(w - nw, s);
        p.lineTo(w, notchOffset);
        p.lineTo(w - nw, s + nw);
        p.lineTo(w - nw, h - r);
        p.quadTo(w - nw, h, w - nw - r, h);
        p.lineTo(r, h);
        p.quadTo(0, h, 0, h - r);
        p.lineTo(0, r);
        p.quadTo(0, 0, r, 0);
        break;
    }
    p.closeSubpath();
    return p;
}

void NotchedTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-wide border is not cut at the widget's edges.
    painter.translate(0.5, 0.5);
    // The offset loses the half pixel that the translation adds, so the tip stays at m_notchOffset
    // in widget coordinates.
    const QPainterPath path = outline(QSizeF(width() - 1, height() - 1), m_notchOffset - 0.5, m_side);
    painter.fillPath(path, Qt::white);
    QColor border(0x9E, 0x9E, 0x9E);
    border.setAlphaF(0.5);
    painter.strokePath(path, QPen(border, 1));
    // Undone so that the text insets count from the widget's real corner.
    painter.translate(-0.5, -0.5);

    QTextLayout layout(m_text);
    layOut(layout, width() - kTextLeft - kTextRight);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(kTextLeft, kTextTop));
}

TooltipOverlayEntry::TooltipOverlayEntry(const QString& text, const TooltipGeometry& geometry,
                                         std::function<void()> onClose, QWidget* window)
    : NotchedTooltip(text, geometry.notchOffset, NotchSide::top, window), m_onClose(std::move(onClose)),
      m_autoClose(new QTimer(this))
{
    setObjectName(QStringLiteral("tooltipOverlay"));
    const QRectF& r = geometry.bubble;
    // The size is rounded up so the widget is no smaller than the measured bubble: 210.2 by 49.6
    // becomes 211 by 50.
    setGeometry(QRect(QPoint(qRound(r.left()), qRound(r.top())),
                      QSize(int(std::ceil(r.width())), int(std::ceil(r.height())))));

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 97)); // 38 %
    setGraphicsEffect(shadow);

    m_autoClose->setObjectName(QStringLiteral("tooltipAutoClose"));
    m_autoClose->setSingleShot(true);
    connect(m_autoClose, &QTimer::timeout, this, &TooltipOverlayEntry::closeByUser);
    m_autoClose->start(kAutoCloseMs);

    // The press that closes the bubble still reaches whatever it was meant for.
    qApp->installEventFilter(this);
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
    raise();
}

TooltipOverlayEntry::~TooltipOverlayEntry()
{
    // Matters for a bubble destroyed without dismiss, such as one that goes with its window; after
    // dismiss the filter is already off and this does nothing.
    qApp->removeEventFilter(this);
}

void TooltipOverlayEntry::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    qApp->removeEventFilter(this);
    m_autoClose->stop();
    hide();
    // Deletion waits for the event loop, because dismiss can be running inside this object's own
    // event filter or timer slot.
    deleteLater();
}

void TooltipOverlayEntry::closeByUser()
{
    if (m_dismissed)
        return;
    // Has to precede the close action: TooltipManager's action calls hide(), which calls dismiss
    // again and must find the flag set. The object still exists afterwards, as its deletion is
    // only queued.
    dismiss();
    if (m_onClose)
        m_onClose();
}

bool TooltipOverlayEntry::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        // The filter sits on the application, so a press on the bubble itself closes it too.
        closeByUser();
        break;
    default:
        break;
    }
    return false;
}

namespace CommonTooltipOverlay {

TooltipGeometry layout(const QRect& target, int windowWidth, const QString& text, int maxWidth,
                       int horizontalShift)
{
    TooltipGeometry g;
    const qreal anchorX = target.x() + target.width() / 2.0;
    const qreal top = target.y() + target.height() + 4;
    // 60 % of the window width between the margins, capped by maxWidth but never under 200. A 1024
    // px window gives (1024 - 24) * 0.6 = 600, so a maxWidth of 400 decides; a maxWidth of 150
    // still yields 200. The lower limit also keeps the bounds of the clamp below in order.
    g.maxBubbleWidth =
        std::max(kMinBubbleWidth, std::min<qreal>((windowWidth - 2.0 * kScreenMargin) * 0.6, maxWidth));

    QTextLayout textLayout(text);
    const TextBlock block = layOut(textLayout, g.maxBubbleWidth - kMinBubbleWidth);
    const qreal width =
        std::clamp(block.widestLine + kTextLeft + kTextRight, kMinBubbleWidth, g.maxBubbleWidth);
    // Two lines give 2 * 19.6 + 10 + 20 = 69.2.
    const qreal height = block.lineCount * NotchedTooltip::kLineHeight + kTextBottom + kTextTop;

    // In a window narrower than the bubble and both margins, the left margin wins.
    qreal left = anchorX - width / 2 - horizontalShift;
    // With a 200 px bubble in an 800 px window and the anchor at 780, left would be 680 and is
    // pulled back to 588.
    left = std::max<qreal>(kScreenMargin, std::min<qreal>(left, windowWidth - width - kScreenMargin));
    g.bubble = QRectF(left, top, width, height);
    // Taken from the final left edge, so the notch keeps pointing at the target's centre after a
    // shift or a pull back from the margin. In the example above 780 - 588 = 192, limited to 189.
    g.notchOffset = std::clamp(anchorX - left, kNotchMargin, width - kNotchMargin);
    return g;
}

TooltipOverlayEntry* show(QWidget* target, const QString& text, std::function<void()> onClose, int maxWidth,
                          int horizontalShift)
{
    if (!target || !target->isVisible())
        return nullptr;
    // The bubble becomes a child of the window, so it can extend past the target, and the target's
    // position is mapped to the same coordinates.
    QWidget* window = target->window();
    const QRect inWindow(target->mapTo(window, QPoint(0, 0)), target->size());
    const TooltipGeometry g = layout(inWindow, window->width(), text, maxWidth, horizontalShift);
    return new TooltipOverlayEntry(text, g, std::move(onClose), window);
}

} // namespace CommonTooltipOverlay

void TooltipManager::show(QWidget* target, const QString& text, int maxWidth, int horizontalShift)
{
    hide();
    // Stays null when the target is not visible. The action captures this manager, whose
    // destructor dismisses the bubble, so a press after that cannot reach it.
    m_entry = CommonTooltipOverlay::show(
        target, text, [this] { hide(); }, maxWidth, horizontalShift);
}

void TooltipManager::hide()
{
    // The guarded pointer is null if the bubble was already deleted, for example with its window.
    // dismiss does not run the close action, so this cannot call itself in a loop.
    if (m_entry)
        m_entry->dismiss();
    m_entry = nullptr;
}

#include "moc_TooltipOverlay.cpp"
