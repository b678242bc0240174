#pragma once

#include <QColor>
#include <QPropertyAnimation>
#include <QWidget>
#include <functional>
#include <optional>

// A two-sided switch: a rounded track whose thumb slides over 200 ms to the chosen side; only
// the side not chosen reacts to a tap.
class ToggleButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal thumb READ thumb WRITE setThumb)
public:
    struct Colors {
        QColor selectedFill;
        QColor trackFill;
        QColor selectedText;
        QColor unselectedText;
    };

    ToggleButton(QString leftLabel, QString rightLabel, Colors colors, QSize size,
                 std::optional<bool> isRightSelected, std::function<void(bool isRightSelected)> onToggle,
                 QWidget* parent = nullptr);

    bool isRightSelected() const { return m_right; }
    qreal thumb() const { return m_thumb; }
    void setThumb(qreal value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_left;
    QString m_rightLabel;
    Colors m_colors;
    std::function<void(bool)> m_onToggle;
    bool m_right = false;
    qreal m_thumb = 0; // 0: left, 1: right
    QPropertyAnimation m_animation;
};
