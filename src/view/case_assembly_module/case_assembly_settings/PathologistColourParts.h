#pragma once

// The pieces of the pathologist colour dialog: its blue header, the preview chip, the colour
// panels with their swatches, and the blue save button the General Settings screen shares.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <functional>
#include <optional>

class QLabel;
class QGridLayout;
class QToolButton;
class QVariantAnimation;
class PanelArrow;

// A full-width blue bar, rounded on top, the title centred and a white close icon at the right.
class DialogHeader : public QFrame {
    Q_OBJECT
public:
    DialogHeader(const QString& title, std::function<void()> onClose, QWidget* parent = nullptr);
};

// "Preview : " and the name in the font colour on the background colour.
class PreviewChip : public QWidget {
    Q_OBJECT
public:
    PreviewChip(const QString& name, QRgb background, QRgb font, int width, QWidget* parent = nullptr);
    void setColours(QRgb background, QRgb font);

private:
    QLabel* m_chip = nullptr;
};

// A circular swatch; a white one gets a grey border. A decoration replaces the plain circle.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    enum class Decoration { none, noColour, wheel };
    ColorDot(QColor colour, std::function<void()> onTap = {}, Decoration decoration = Decoration::none,
             std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
             QWidget* parent = nullptr);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_colour;
    std::function<void()> m_onTap;
    Decoration m_decoration;
};

// A bordered panel: the header ("Label :  RRGGBB", a swatch, an arrow) opens or closes it; open,
// a grid of 11 columns: the no-colour cell, the palette, the custom-colour cell. Opening and
// closing on screen grow and shrink the grid's height.
class ColorSelector : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    ColorSelector(const QString& label, QRgb selected, const QList<QRgb>& palette, bool open,
                  std::function<void()> onHeaderTap, std::function<void(std::optional<QRgb>)> onChosen,
                  std::function<void()> onCustom, QWidget* parent = nullptr);
    void setSelected(QRgb colour);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    bool isAnimating() const;

signals:
    // The grid reached its open or closed height.
    void animationFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    QString m_label;
    bool m_open = false;
    std::function<void()> m_onHeaderTap;
    QWidget* m_header = nullptr;
    QLabel* m_headerText = nullptr;
    ColorDot* m_headerDot = nullptr;
    PanelArrow* m_arrow = nullptr;
    QWidget* m_grid = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

// The filled blue button with white text and rounded corners.
class DialogSaveButton : public QPushButton {
    Q_OBJECT
public:
    DialogSaveButton(const QString& label, int width, std::function<void()> onPressed,
                     QWidget* parent = nullptr);
};
