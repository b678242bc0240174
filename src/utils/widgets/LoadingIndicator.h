#pragma once

#include <QWidget>

class QTimer;

// The application's loading image: a turning ring in the brand blue, 200 wide. It turns only
// while it is visible.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

namespace Utils {
// The inline loading image, for a place inside a screen.
QWidget* showCommonLoadingIndicatorWidget(QWidget* parent = nullptr);
} // namespace Utils
