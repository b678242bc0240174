#pragma once

// The microtomy case screen's bottom bar: one icon per page with badge counts, a collapse arrow,
// and the question before leaving a page that holds unsaved work.

#include <QFrame>
#include <functional>

class QLabel;
class QToolButton;

class MicrotomyBottomNav : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPages = 8;

    // `toggleBottomNavBar` runs before the bar hides itself.
    explicit MicrotomyBottomNav(std::function<void()> toggleBottomNavBar, QWidget* parent = nullptr);
    ~MicrotomyBottomNav() override;

    static QString normalPicture(int index);
    static QString selectedPicture(int index);
    // Draws the pictures the bar shows first into the shared picture cache.
    static void drawIconsAhead();

private:
    void render();
    void onTap(int index);

    std::function<void()> m_toggle;
    QToolButton* m_icons[kPages] = {};
    QLabel* m_badges[kPages] = {};
    QToolButton* m_collapse = nullptr;
};
