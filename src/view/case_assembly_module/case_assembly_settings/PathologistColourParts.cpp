/*
 * Supplies the widgets from which the pathologist colour dialog is put together. They hold no
 * settings: user actions go out through callbacks given at construction, and the owner sends new
 * colours or the open state back through setters such as setColours, setSelected and setOpen. The
 * colour panel is the only one with a course over time: setOpen starts a height animation, the
 * arrow follows its values, and settle fixes the end state.
 */
#include "view/case_assembly_module/case_assembly_settings/PathologistColourParts.h"

#include "view/case_assembly_module/case_assembly_settings/bloc/PathologistColours.h"

#include <QConicalGradient>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kHeaderBlue{0x0B, 0x58, 0x9A};
const QColor kSaveBlue{0x00, 0x5A, 0x9E};
} // namespace

// The header's down arrow, drawn so it can turn with the panel: half a turn when open.
class PanelArrow : public QWidget {
public:
    explicit PanelArrow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("colorSelectorArrow"));
        setFixedSize(24, 24);
        setTurn(0);
    }
    void setTurn(qreal degrees)
    {
        m_degrees = degrees;
        // Also published as a dynamic property, so the angle can be read from outside through
        // QObject::property.
        setProperty("turn", degrees);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre before the rotation, so the chevron turns on the spot.
        // Its points are relative to that centre: it points down at 0 degrees and up at 180.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_degrees);
        QPen pen(QColor(0x42, 0x42, 0x42), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF chevron[] = {{-6, -3}, {0, 3}, {6, -3}};
        p.drawPolyline(chevron, 3);
    }

private:
    qreal m_degrees = 0;
};

DialogHeader::DialogHeader(const QString& title, std::function<void()> onClose, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("dialogHeader"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#dialogHeader { background: %1; border-top-left-radius: 14px;"
                                 " border-top-right-radius: 14px; }")
                      .arg(kHeaderBlue.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    // Balances the 32 pixels of the close button on the other side, which keeps the title near the
    // middle of the bar.
    row->addSpacing(32);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("addPathologistTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: white; font-size: 18px; font-weight: 600; background: transparent;"));
    row->addWidget(label, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("addPathologistClose"));
    close->setText(QStringLiteral("✕"));
    close->setFixedSize(32, 32);
    close->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: 2px solid white; border-radius: 16px;"
                       " background: transparent; font-weight: 700; }"));
    // The callback is captured by value, so it lives as long as the connection; an empty one makes
    // the button do nothing.
    connect(close, &QToolButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
}

PreviewChip::PreviewChip(const QString& name, QRgb background, QRgb font, int width, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewChipRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Preview : "), this));
    m_chip = new QLabel(name, this);
    m_chip->setObjectName(QStringLiteral("previewChip"));
    m_chip->setAlignment(Qt::AlignCenter);
    m_chip->setFixedWidth(width);
    m_chip->setMinimumHeight(40);
    row->addWidget(m_chip);
    row->addStretch(1);
    setColours(background, font);
}

void PreviewChip::setColours(QRgb background, QRgb font)
{
    // The mask drops the alpha byte, so 0xFFFFFFFF and 0x00FFFFFF both count as white. White gets
    // a black outline to stand out; other colours get a border of their own colour, so the chip
    // keeps the same size either way.
    const bool white = (background & 0xFFFFFF) == 0xFFFFFF;
    m_chip->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 4px 12px;")
            .arg(QColor(background).name(), QColor(font).name(),
                 white ? QStringLiteral("black") : QColor(background).name()));
}

ColorDot::ColorDot(QColor colour, std::function<void()> onTap, Decoration decoration,
                   std::optional<int> width, std::optional<int> height, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_onTap(std::move(onTap)), m_decoration(decoration)
{
    // Without a given size the dot is 45 by 45. The hand cursor appears only when there is
    // something to tap.
    setFixedSize(width.value_or(45), height.value_or(45));
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

void ColorDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline, which is drawn half outside the ellipse's edge.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    switch (m_decoration) {
    case Decoration::wheel: {
        QConicalGradient sweep(r.center(), 0);
        const QList<QColor> stops{
            Qt::red,  QColor(0xFF, 0xA5, 0x00), Qt::yellow, Qt::green, QColor(0x00, 0x80, 0x80),
            Qt::blue, QColor(0x80, 0x00, 0x80), Qt::red};
        // Eight stops lie 1/7 apart, the first at 0 and the last at 1. Both ends are red, so the
        // sweep closes without a seam.
        for (int i = 0; i < stops.size(); ++i)
            sweep.setColorAt(double(i) / (stops.size() - 1), stops.at(i));
        p.setPen(Qt::NoPen);
        p.setBrush(sweep);
        p.drawEllipse(r);
        break;
    }
    case Decoration::noColour: {
        p.setPen(QPen(QColor(0x75, 0x75, 0x75), 2));
        p.setBrush(Qt::NoBrush);
        const QRectF c = r.adjusted(6, 6, -6, -6);
        p.drawEllipse(c);
        // 0.7071 is the cosine of 45 degrees, so the slash ends on the circle: at the default size
        // the circle is 29 wide, its radius 14.5, and d is about 10.25.
        const qreal d = c.width() / 2 * 0.7071;
        p.drawLine(c.center() + QPointF(-d, -d), c.center() + QPointF(d, d));
        break;
    }
    case Decoration::none:
        p.setPen((m_colour.rgb() & 0xFFFFFF) == 0xFFFFFF ? QPen(QColor(0x9E, 0x9E, 0x9E), 1) : Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(r);
        break;
    }
}

void ColorDot::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap counts on release and only inside the dot, so a press can be called off by sliding
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Builds header and grid, then sets colour and open state. onChosen must be set, because the cells
// call it without a check; onHeaderTap and onCustom may be empty.
ColorSelector::ColorSelector(const QString& label, QRgb selected, const QList<QRgb>& palette, bool open,
                             std::function<void()> onHeaderTap,
                             std::function<void(std::optional<QRgb>)> onChosen,
                             std::function<void()> onCustom, QWidget* parent)
    : QFrame(parent), m_label(label), m_onHeaderTap(std::move(onHeaderTap))
{
    setObjectName(QStringLiteral("colorSelector"));
    setStyleSheet(QStringLiteral("#colorSelector { border: 1px solid #BDBDBD; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("colorSelectorHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->installEventFilter(this);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, 0);
    m_headerText = new QLabel(m_header);
    m_headerText->setObjectName(QStringLiteral("colorSelectorText"));
    m_headerDot = new ColorDot(QColor(selected), {}, ColorDot::Decoration::none, 24, 24, m_header);
    m_arrow = new PanelArrow(m_header);
    head->addWidget(m_headerText);
    head->addWidget(m_headerDot);
    head->addStretch(1);
    head->addWidget(m_arrow);
    column->addWidget(m_header);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("colorSelectorGrid"));
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setSpacing(6);
    int cell = 0;
    // Fills the grid row by row. With a palette of 20 the no-colour cell is 0, the palette takes 1
    // to 20 and the custom cell is 21, which lands in row 21 / 11 = 1, column 21 % 11 = 10.
    auto place = [&](QWidget* w) {
        grid->addWidget(w, cell / 11, cell % 11);
        ++cell;
    };
    auto* none = new ColorDot(
        Qt::transparent, [onChosen] { onChosen(std::nullopt); }, ColorDot::Decoration::noColour, std::nullopt,
        std::nullopt, m_grid);
    none->setObjectName(QStringLiteral("colorDotNone"));
    place(none);
    for (QRgb c : palette) {
        auto* dot = new ColorDot(
            QColor(c), [onChosen, c] { onChosen(c); }, ColorDot::Decoration::none, std::nullopt, std::nullopt,
            m_grid);
        dot->setObjectName(QStringLiteral("colorDot") + pathologistcolours::headerText(c));
        place(dot);
    }
    auto* custom = new ColorDot(
        Qt::transparent,
        [onCustom] {
            if (onCustom)
                onCustom();
        },
        ColorDot::Decoration::wheel, std::nullopt, std::nullopt, m_grid);
    custom->setObjectName(QStringLiteral("colorDotCustom"));
    place(custom);
    column->addWidget(m_grid);
    // Animating the maximum height lets the layout squeeze the grid while its cells keep their
    // fixed size.
    m_animation = new QPropertyAnimation(m_grid, "maximumHeight", this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::finished, this, &ColorSelector::settle);
    // The arrow turns with the grid's height, so a reversal mid-way turns it back from where it is.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& height) {
        // Half the full height gives 90 degrees, and the same sum serves both directions. The
        // check on full avoids a division by zero.
        const int full = m_grid->sizeHint().height();
        if (full > 0)
            m_arrow->setTurn(180.0 * qBound(0, height.toInt(), full) / full);
    });
    setSelected(selected);
    // The panel is not visible yet, so this settles at once; the animationFinished it emits comes
    // before a caller can connect.
    setOpen(open);
}

// Changes the header only and does not call onChosen. ColorDot has no colour setter, so the swatch
// is replaced.
void ColorSelector::setSelected(QRgb colour)
{
    m_headerText->setText(m_label + QStringLiteral(" :  ") + pathologistcolours::headerText(colour));
    delete m_headerDot;
    m_headerDot = new ColorDot(QColor(colour), {}, ColorDot::Decoration::none, 24, 24, m_header);
    // Deleting the old dot took it out of the layout; index 1 puts the new one back between the
    // text and the stretch.
    static_cast<QHBoxLayout*>(m_header->layout())->insertWidget(1, m_headerDot);
    // A child created under a parent already on screen starts hidden.
    m_headerDot->show();
}

void ColorSelector::setOpen(bool open)
{
    m_open = open;
    // Stopping before the end does not emit finished, so settle() does not run for the animation
    // that was cut short.
    m_animation->stop();
    // Off screen (being built) there is nothing to watch: the grid takes its end state at once.
    if (!isVisible()) {
        settle();
        return;
    }
    // A reversal mid-way starts from the height shown now.
    const int from = m_grid->isVisible() ? m_grid->height() : 0;
    // The cap is set before show(), or a closed grid could appear at full height for a moment.
    // Closing at height 60 runs from 60 to 0.
    m_grid->setMaximumHeight(from);
    m_grid->show();
    m_animation->setStartValue(from);
    m_animation->setEndValue(open ? m_grid->sizeHint().height() : 0);
    m_animation->start();
}

bool ColorSelector::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Fixes the end state, with or without an animation before it. The cap is lifted so an open grid
// can take its natural height again, and a closed grid is hidden so it takes no room in the
// layout.
void ColorSelector::settle()
{
    m_grid->setMaximumHeight(QWIDGETSIZE_MAX);
    m_grid->setVisible(m_open);
    m_arrow->setTurn(m_open ? 180 : 0);
    emit animationFinished();
}

// Takes the mouse release on the header and reports it. The panel does not toggle itself: the
// owner answers the callback by calling setOpen().
bool ColorSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
        if (m_onHeaderTap)
            m_onHeaderTap();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

DialogSaveButton::DialogSaveButton(const QString& label, int width, std::function<void()> onPressed,
                                   QWidget* parent)
    : QPushButton(label, parent)
{
    setObjectName(QStringLiteral("dialogSaveButton"));
    setFixedWidth(width);
    setMinimumHeight(40);
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 600; }")
            .arg(kSaveBlue.name()));
    // Passing this as context ends the connection with the button; an empty callback is allowed.
    connect(this, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

#include "moc_PathologistColourParts.cpp"
