#pragma once

// A failed slide card's button: "Failed : n" in red in a light red box; a tap opens the slide's
// validation popup beside it.

#include <QPushButton>
#include <functional>

class BulkModeFailedButton : public QPushButton {
    Q_OBJECT
public:
    BulkModeFailedButton(int count, std::function<void()> onTap, QWidget* parent = nullptr);
    int count() const { return m_count; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    int m_count = 0;
    QString m_full;
};
