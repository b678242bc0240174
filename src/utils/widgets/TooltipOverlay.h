#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QPainterPath;

// The side of a help bubble that carries the notch pointing at its control.
enum class NotchSide { top, bottom, left, right };

// A white rounded bubble with a triangular notch, a soft shadow and a thin grey border.
class NotchedTooltip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kNotchWidth = 10;
    static constexpr qreal kNotchHeight = 10;
    static constexpr qreal kCornerRadius = 6;
    static constexpr int kFontPixelSize = 14;
    static constexpr qreal kLineHeight = kFontPixelSize * 1.4;

    NotchedTooltip(const QString& text, qreal notchOffset, NotchSide side, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    qreal notchOffset() const { return m_notchOffset; }
    NotchSide notchSide() const { return m_side; }

    // The bubble's outline at the given size; the notch tip sits `notchOffset` along its side.
    static QPainterPath outline(const QSizeF& size, qreal notchOffset, NotchSide side);
    static QFont textFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_notchOffset;
    NotchSide m_side;
};

// Where a bubble goes: its rectangle in window coordinates and the notch tip from its left edge.
struct TooltipGeometry {
    QRectF bubble;
    qreal notchOffset = 0;
    qreal maxBubbleWidth = 0;
};

// A bubble shown over its window until the next press anywhere or 5 seconds, whichever is first.
class TooltipOverlayEntry : public NotchedTooltip {
    Q_OBJECT
public:
    static constexpr int kAutoCloseMs = 5000;

    TooltipOverlayEntry(const QString& text, const TooltipGeometry& geometry, std::function<void()> onClose,
                        QWidget* window);
    ~TooltipOverlayEntry() override;

    // Removes the bubble without running its close action; harmless when already removed.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeByUser();

    std::function<void()> m_onClose;
    QTimer* m_autoClose;
    bool m_dismissed = false;
};

namespace CommonTooltipOverlay {

inline constexpr int kScreenMargin = 12;

// Sizes and places the bubble for a target rectangle (window coordinates) in a window of the
// given width. A positive shift moves the bubble left, a negative one right.
TooltipGeometry layout(const QRect& target, int windowWidth, const QString& text, int maxWidth,
                       int horizontalShift);

// Shows a bubble under `target`; nothing when the target is not on screen.
TooltipOverlayEntry* show(QWidget* target, const QString& text, std::function<void()> onClose, int maxWidth,
                          int horizontalShift);

} // namespace CommonTooltipOverlay

// Keeps at most one bubble: showing another closes the one shown.
class TooltipManager {
public:
    TooltipManager() = default;
    TooltipManager(const TooltipManager&) = delete;
    TooltipManager& operator=(const TooltipManager&) = delete;
    ~TooltipManager() { hide(); }

    void show(QWidget* target, const QString& text, int maxWidth, int horizontalShift);
    void hide();
    TooltipOverlayEntry* current() const { return m_entry; }

private:
    QPointer<TooltipOverlayEntry> m_entry;
};
