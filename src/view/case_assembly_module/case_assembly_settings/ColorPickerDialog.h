#pragma once

// "Select Colour": a saturation-value square and a hue slider of our own (no alpha, no value
// labels, no hexadecimal input); "Select" hands over the current colour, "Cancel" nothing.

#include "utils/widgets/OverlayDialog.h"

#include <QColor>
#include <QWidget>
#include <functional>

// Saturation left to right, value top to bottom, for one hue.
class SaturationValueArea : public QWidget {
    Q_OBJECT
public:
    explicit SaturationValueArea(QWidget* parent = nullptr);
    void setHsv(float hue, float saturation, float value);
    float saturation() const { return m_saturation; }
    float value() const { return m_value; }

signals:
    void changed(float saturation, float value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pick(const QPointF& at);
    float m_hue = 0;
    float m_saturation = 0;
    float m_value = 1;
};

// The hue from red through the rainbow back to red; the thumb shows the current colour.
class HueSlider : public QWidget {
    Q_OBJECT
public:
    explicit HueSlider(QWidget* parent = nullptr);
    void setHue(float hue)
    {
        m_hue = hue;
        update();
    }
    void setThumbColour(const QColor& colour)
    {
        m_thumb = colour;
        update();
    }
    float hue() const { return m_hue; }

signals:
    void changed(float hue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pick(qreal x);
    float m_hue = 0;
    QColor m_thumb = Qt::white;
};

class ColorPickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    ColorPickerDialog(QWidget* window, const QColor& start, std::function<void(QColor)> onChanged,
                      std::function<void(QColor)> onSelect, std::function<void()> onCancel);

    QColor current() const { return m_current; }
    void setCurrent(const QColor& colour);

protected:
    void dismissRequested() override;

private:
    void apply();

    QColor m_current;
    float m_hue = 0;
    float m_saturation = 0;
    float m_value = 1;
    SaturationValueArea* m_area = nullptr;
    HueSlider* m_slider = nullptr;
    std::function<void(QColor)> m_onChanged;
    std::function<void(QColor)> m_onSelect;
    std::function<void()> m_onCancel;
};
