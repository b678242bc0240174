#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QScrollArea;
class QStackedWidget;
class QToolButton;

struct NavTabItem {
    QString label;
    std::function<QWidget*()> page; // built when the tab is first chosen
};

// A strip of tabs that scrolls sideways, with an arrow at each end while there is more to see,
// above the chosen tab's page.
class DynamicTabBar : public QWidget {
    Q_OBJECT
public:
    DynamicTabBar(QList<NavTabItem> items, int initialIndex, std::function<void(int)> onTabChanged,
                  QColor selected, QColor unselected, QWidget* parent = nullptr);

    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    QWidget* page(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshArrows();
    void scrollBy(int dx);

    QList<NavTabItem> m_items;
    QList<QWidget*> m_pages;
    std::function<void(int)> m_onTabChanged;
    QColor m_selected;
    QColor m_unselected;
    QScrollArea* m_strip = nullptr;
    QList<QToolButton*> m_tabs;
    QToolButton* m_left = nullptr;
    QToolButton* m_right = nullptr;
    QStackedWidget* m_stack = nullptr;
    int m_index = -1;
};
