/*
 * Builds one button per item in a scrolling strip and keeps a single live page in the stack below
 * it. A click on a tab goes through setCurrentIndex(), which drops the old page, builds the new
 * one, restyles the buttons, slides the strip and then tells the callback. The strip's scroll bar
 * is hidden but still holds the position: the arrows and the tab choice both animate its value,
 * and its changes decide which arrows show.
 */
#include "view/case_assembly_module/case_assembly_widgets/DynamicTabBar.h"

#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

DynamicTabBar::DynamicTabBar(QList<NavTabItem> items, int initialIndex, std::function<void(int)> onTabChanged,
                             QColor selected, QColor unselected, QWidget* parent)
    : QWidget(parent), m_items(std::move(items)), m_onTabChanged(std::move(onTabChanged)),
      m_selected(selected), m_unselected(unselected)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(0, 0, 0, 0);
    auto arrow = [this](const QString& name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(32, 32);
        // Hidden until refreshArrows() finds something to scroll to on that side.
        b->setVisible(false);
        return b;
    };
    m_left = arrow(QStringLiteral("tabBarLeftArrow"), QStringLiteral("<"));
    m_right = arrow(QStringLiteral("tabBarRightArrow"), QStringLiteral(">"));
    connect(m_left, &QToolButton::clicked, this, [this] { scrollBy(-200); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollBy(200); });
    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFixedHeight(48);
    auto* tabs = new QWidget(m_strip);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    for (int i = 0; i < m_items.size(); ++i) {
        auto* tab = new QToolButton(tabs);
        tab->setObjectName(QStringLiteral("tab_") + m_items.at(i).label);
        tab->setText(m_items.at(i).label);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setMinimumWidth(120);
        tab->setFixedHeight(46);
        connect(tab, &QToolButton::clicked, this, [this, i] { setCurrentIndex(i); });
        tabRow->addWidget(tab);
        m_tabs.append(tab);
        // One empty slot per tab keeps m_pages and m_tabs in step with m_items, so the same index
        // serves all three lists.
        m_pages.append(nullptr);
    }
    tabRow->addStretch(1);
    m_strip->setWidget(tabs);
    // The row fills the strip while the tabs fit; once their minimum widths need more room, the
    // scroll bar gets a range and the arrows can appear.
    m_strip->setWidgetResizable(true);
    connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DynamicTabBar::refreshArrows);
    stripRow->addWidget(m_left);
    stripRow->addWidget(m_strip, 1);
    stripRow->addWidget(m_right);
    column->addLayout(stripRow);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    // m_index is still -1 here, so the first page is built without calling onTabChanged.
    setCurrentIndex(qBound(0, initialIndex, int(m_items.size()) - 1));
    // Runs once control is back in the event loop, when the scroll range can reflect the laid-out
    // size.
    QTimer::singleShot(0, this, &DynamicTabBar::refreshArrows);
}

QWidget* DynamicTabBar::page(int index) const
{
    // Null for an index out of range and for a tab that is not the current one, since only the
    // current page is kept.
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

void DynamicTabBar::setCurrentIndex(int index)
{
    // Choosing the current tab again changes nothing, so its page keeps its contents.
    if (index < 0 || index >= m_items.size() || index == m_index)
        return;
    const int previous = m_index;
    m_index = index;
    // A tab left is built anew when chosen again (its page starts afresh).
    if (previous >= 0 && m_pages.at(previous)) {
        // removeWidget() only takes the page out of the stack and does not delete it.
        // deleteLater() puts the deletion off, so a handler inside the old page that caused the
        // switch can still finish.
        m_stack->removeWidget(m_pages.at(previous));
        m_pages.at(previous)->deleteLater();
        m_pages[previous] = nullptr;
    }
    // An item without a page builder gets a blank widget, so the stack has something to show for
    // it.
    QWidget* built = m_items.at(index).page ? m_items.at(index).page() : new QWidget;
    m_pages[index] = built;
    m_stack->addWidget(built);
    m_stack->setCurrentWidget(built);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool on = i == index;
        // The unselected tabs carry a transparent border of the same 3px, so the label does not
        // shift when the selection moves.
        m_tabs.at(i)->setStyleSheet(
            QStringLiteral(
                "QToolButton { border: none; border-bottom: %1; color: %2; font-size: 16px; font-weight: %3; "
                "padding: 0 16px; background: transparent; }")
                .arg(on ? QStringLiteral("3px solid ") + m_selected.name()
                        : QStringLiteral("3px solid transparent"),
                     (on ? m_selected : m_unselected).name(),
                     on ? QStringLiteral("700") : QStringLiteral("400")));
    }
    auto* animation = new QPropertyAnimation(m_strip->horizontalScrollBar(), "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // 120 is the tabs' minimum width, so the target is about where the chosen tab begins: index 3
    // aims at 360, or at 200 if that is the bar's maximum. No start value is set, so the slide
    // begins at the bar's present value.
    animation->setEndValue(qBound(0, index * 120, m_strip->horizontalScrollBar()->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Called last, when currentIndex() and page() already answer for the new tab.
    if (previous >= 0 && m_onTabChanged)
        m_onTabChanged(index);
}

void DynamicTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshArrows();
}

void DynamicTabBar::refreshArrows()
{
    // With a range of 0 to 300, value 0 shows only the right arrow, 120 shows both and 300 only
    // the left; with no range both stay hidden.
    QScrollBar* bar = m_strip->horizontalScrollBar();
    m_left->setVisible(bar->value() > bar->minimum());
    m_right->setVisible(bar->value() < bar->maximum());
}

void DynamicTabBar::scrollBy(int dx)
{
    QScrollBar* bar = m_strip->horizontalScrollBar();
    if (findChild<QPropertyAnimation*>(QStringLiteral("arrowScroll")))
        return; // a press while the strip scrolls is ignored
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setObjectName(QStringLiteral("arrowScroll"));
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Bounded to the range: a left press at 150 aims at -50 and stops at 0. The animation deletes
    // itself when it ends, which lets the name lookup above accept the next press.
    animation->setEndValue(qBound(bar->minimum(), bar->value() + dx, bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_DynamicTabBar.cpp"
