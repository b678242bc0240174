#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QProgressBar;
class QPushButton;
class QVariantAnimation;

// The content of every snack bar: the message, an optional button and a thin bar that fills
// up over the snack bar's display time.
class CustomSnackBar : public QWidget {
    Q_OBJECT
public:
    CustomSnackBar(const QString& message, int durationSeconds, bool isButton, const QString& buttonName,
                   std::optional<QColor> linearProgressIndicatorColor, QWidget* parent = nullptr);

    static inline const QColor kDefaultProgressColor{0x69, 0x9F, 0x4C};

    // Filled part of the bar, 0 to 1.
    double progress() const;
    QColor progressColor() const { return m_color; }
    QPushButton* button() const { return m_button; }
    // The bar's animation, so tests can set its time.
    QVariantAnimation* animation() const { return m_animation; }

signals:
    void buttonPressed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QProgressBar* m_progress;
    QPushButton* m_button = nullptr;
    QVariantAnimation* m_animation;
    QColor m_color;
};
