/*
 * Lets the user choose an opaque colour by hue, saturation and value. Two painted widgets turn the
 * mouse position into fractions from 0 to 1 and emit changed; the dialog keeps the three
 * fractions, builds the colour from them, pushes the result back into both widgets and reports it
 * to onChanged. The widgets' setters repaint without emitting, so this round trip ends there.
 * Select hands the colour to onSelect, while Cancel goes through dismissRequested.
 */
#include "view/case_assembly_module/case_assembly_settings/ColorPickerDialog.h"

#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

SaturationValueArea::SaturationValueArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colorPickerArea"));
    setFixedSize(260, 180);
    setCursor(Qt::CrossCursor);
}

void SaturationValueArea::setHsv(float hue, float saturation, float value)
{
    m_hue = hue;
    m_saturation = saturation;
    m_value = value;
    update();
}

void SaturationValueArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient across(r.topLeft(), r.topRight());
    // Two layers make the square: white to the pure hue across, then transparent to black
    // downwards. The black layer has to come second, as it darkens what is already painted.
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(m_hue, 1, 1));
    p.fillRect(r, across);
    QLinearGradient down(r.topLeft(), r.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillRect(r, down);
    // Value counts from the bottom, so it is flipped here: saturation 0.5 and value 0.25 put the
    // ring at (130, 135) in the 260 by 180 square.
    const QPointF at(m_saturation * r.width(), (1 - m_value) * r.height());
    p.setPen(QPen(m_value > 0.5 ? Qt::black : Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 7, 7);
}

void SaturationValueArea::mousePressEvent(QMouseEvent* event)
{
    pick(event->position());
}

void SaturationValueArea::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->position());
}

// Turns a point into saturation and value. The pressed widget keeps the mouse during a drag, so
// points outside the square arrive too and are clamped to its edges.
void SaturationValueArea::pick(const QPointF& at)
{
    // The last pixel of each edge is the full value, so the corners reach white and black.
    m_saturation = float(std::clamp(at.x() / std::max(1, width() - 1), 0.0, 1.0));
    // In a height of 180, y 0 gives value 1 and y 179 gives 0.
    m_value = float(1.0 - std::clamp(at.y() / std::max(1, height() - 1), 0.0, 1.0));
    update();
    emit changed(m_saturation, m_value);
}

HueSlider::HueSlider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colorPickerHue"));
    setFixedSize(260, 28);
    setCursor(Qt::PointingHandCursor);
}

void HueSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is 10 pixels shorter at both ends; pick() uses the same 10 and 20, so the thumb
    // lands under the pointer. The two must change together.
    const QRectF track(10, height() / 2.0 - 6, width() - 20, 12);
    QLinearGradient hues(track.topLeft(), track.topRight());
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0 : i / 6.0, 1, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(hues);
    p.drawRoundedRect(track, 6, 6);
    const QPointF thumb(track.left() + m_hue * track.width(), height() / 2.0);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(m_thumb);
    p.drawEllipse(thumb, 11, 11);
}

void HueSlider::mousePressEvent(QMouseEvent* event)
{
    pick(event->position().x());
}

void HueSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().x());
}

// With a width of 260 the track is 240 long, so x 70 gives (70 - 10) / 240 = 0.25.
void HueSlider::pick(qreal x)
{
    // Hue 1.0 is red again; keep it at 0 so the colour stays one value.
    m_hue = float(std::clamp((x - 10) / (width() - 20), 0.0, 1.0));
    if (m_hue >= 1.0f)
        m_hue = 0;
    update();
    emit changed(m_hue);
}

ColorPickerDialog::ColorPickerDialog(QWidget* window, const QColor& start,
                                     std::function<void(QColor)> onChanged,
                                     std::function<void(QColor)> onSelect, std::function<void()> onCancel)
    : OverlayDialog(window, Theme::veil, true), m_onChanged(std::move(onChanged)),
      m_onSelect(std::move(onSelect)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("colorPickerDialog"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("colorPickerPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#colorPickerPanel { background: white; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Select Colour"), frame);
    title->setObjectName(QStringLiteral("colorPickerTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    column->addWidget(title);
    m_area = new SaturationValueArea(frame);
    m_slider = new HueSlider(frame);
    column->addWidget(m_area);
    column->addWidget(m_slider);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), frame);
    cancel->setObjectName(QStringLiteral("colorPickerCancel"));
    cancel->setFlat(true);
    auto* select = new QPushButton(QStringLiteral("Select"), frame);
    select->setObjectName(QStringLiteral("colorPickerSelect"));
    select->setFlat(true);
    for (QPushButton* b : {cancel, select})
        b->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600; padding: 6px 12px;").arg(Theme::brandBlue.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(select);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { dismissRequested(); });
    connect(select, &QPushButton::clicked, this, [this] {
        // Callback and colour are copied first, so nothing after closeRoute() reads the dialog's
        // members.
        auto onSelect = m_onSelect;
        const QColor colour = m_current;
        closeRoute(QDialog::Accepted);
        if (onSelect)
            onSelect(colour);
    });
    connect(m_area, &SaturationValueArea::changed, this, [this](float s, float v) {
        m_saturation = s;
        m_value = v;
        apply();
    });
    connect(m_slider, &HueSlider::changed, this, [this](float h) {
        m_hue = h;
        apply();
    });
    // Comes last because it needs both widgets. It does not call onChanged, so opening the dialog
    // reports nothing; an invalid start colour becomes white.
    setCurrent(start.isValid() ? start : QColor(Qt::white));
}

void ColorPickerDialog::setCurrent(const QColor& colour)
{
    const QColor hsv = colour.toHsv();
    // Qt gives greys, white and black a hue of -1; they start at 0, red.
    m_hue = std::max(0.0f, hsv.hsvHueF());
    m_saturation = hsv.hsvSaturationF();
    m_value = hsv.valueF();
    m_current = QColor(colour.rgb());
    m_area->setHsv(m_hue, m_saturation, m_value);
    m_slider->setHue(m_hue);
    m_slider->setThumbColour(m_current);
}

// Rebuilds the colour from the stored fractions and not from m_current. A grey has no hue of its
// own, so reading it back would lose the slider's position when the saturation reaches 0.
void ColorPickerDialog::apply()
{
    m_current = QColor(QColor::fromHsvF(m_hue, m_saturation, m_value).rgb());
    m_area->setHsv(m_hue, m_saturation, m_value);
    m_slider->setHue(m_hue);
    m_slider->setThumbColour(m_current);
    if (m_onChanged)
        m_onChanged(m_current);
}

void ColorPickerDialog::dismissRequested()
{
    // Copied before closing, as for Select.
    auto onCancel = m_onCancel;
    closeRoute();
    if (onCancel)
        onCancel();
}

#include "moc_ColorPickerDialog.cpp"
