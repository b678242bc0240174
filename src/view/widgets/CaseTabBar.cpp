/*
 * Shows a bar of tab icons with count badges and a collapse button, and passes taps on without
 * switching pages itself. The open tab changes when render is called with another page. m_tabs,
 * m_buttons and m_badges run in parallel, with the same index meaning the same tab in each.
 */
#include "view/widgets/CaseTabBar.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ShowWithParent.h"
#include "utils/widgets/ThemeValues.h"
#include "view/navbar/bloc/NavbarBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

CaseTabBar::CaseTabBar(const QString& prefix, QList<Tab> tabs, QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs))
{
    setObjectName(prefix + u"BottomNavBar"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    // By type, not by name: a screen that renames its bar keeps the blue behind the white icons.
    setStyleSheet(u"CaseTabBar { background: %1; }"_s.arg(Theme::brandBlue.name()));
    setFixedHeight(kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The icons sit in an inner widget so that render can hide them while the bar keeps its height
    // and colour.
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(30, 0, 16, 0);
    row->setSpacing(60);
    for (int i = 0; i < m_tabs.size(); ++i)
        row->addWidget(buildIcon(prefix, i));
    row->addStretch(1);
    QToolButton* collapse = collapseButton(prefix + u"NavCollapse"_s, m_content);
    connect(collapse, &QToolButton::clicked, this, &CaseTabBar::collapseTapped);
    row->addWidget(collapse);
}

QPixmap CaseTabBar::tabPicture(const Tab& tab, bool current)
{
    return Utils::svgPixmap(current ? tab.selected : tab.normal, QSize(28, 28));
}

QPixmap CaseTabBar::collapsePicture()
{
    return Utils::svgPixmap(u"assets/common/arrow_down.svg"_s, QSize(24, 24));
}

// Draws the pictures a bar needs when its first tab is open: the first in its selected form, the
// others in their normal one. The results are dropped, as the point is to have them drawn before a
// bar asks.
void CaseTabBar::drawIconsAhead(const QList<Tab>& tabs)
{
    for (qsizetype i = 0; i < tabs.size(); ++i)
        tabPicture(tabs.at(i), i == 0);
    collapsePicture();
}

// Leaves the click unconnected; the caller connects it, as the constructor does.
QToolButton* CaseTabBar::collapseButton(const QString& name, QWidget* parent)
{
    auto* collapse = new QToolButton(parent);
    collapse->setObjectName(name);
    collapse->setFocusPolicy(Qt::NoFocus);
    collapse->setIcon(QIcon(collapsePicture()));
    collapse->setIconSize(QSize(24, 24));
    collapse->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 6px; padding: 2px; }"_s.arg(Theme::lightBlue.name()));
    return collapse;
}

// Appends to both lists, so it has to be called once per tab in index order, or render would pair
// a button with the wrong tab.
QWidget* CaseTabBar::buildIcon(const QString& prefix, int index)
{
    auto* button = new QToolButton(m_content);
    button->setObjectName(prefix + u"Nav_%1"_s.arg(index));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(56, 44);
    button->setIconSize(QSize(28, 28));
    // The lambda reads m_page at the time of the click, so it compares with the page of the latest
    // render.
    connect(button, &QToolButton::clicked, this, [this, index] {
        // The open tab is inert.
        if (index != m_page)
            emit iconTapped(index);
    });
    QLabel* badge = Utils::countBadge(prefix + u"NavBadge_%1"_s.arg(index), button);
    m_buttons.append(button);
    m_badges.append(badge);
    return button;
}

// Brings the whole bar in line with the given state: visible governs the bar and content only the
// icons inside it.
void CaseTabBar::render(bool visible, bool content, int page, const NavbarState& counts)
{
    Utils::setShown(this, visible);
    Utils::setShown(m_content, content);
    m_page = page;
    const auto* loaded = std::get_if<NavbarLoaded>(&counts);
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton* button = m_buttons.at(i);
        const Tab& tab = m_tabs.at(i);
        const bool current = i == page;
        // Every state change renders the bar; a new style sheet re-polishes the button, so only
        // a tab that opened or closed is restyled.
        const QVariant was = button->property("selectedPage");
        // The property is invalid until the first render, so each button is styled then. Going
        // from page 0 to page 2 later restyles those two buttons and leaves the rest alone.
        if (!was.isValid() || was.toBool() != current) {
            button->setIcon(QIcon(tabPicture(tab, current)));
            button->setProperty("selectedPage", current);
            button->setStyleSheet(
                current ? u"QToolButton { background: white; border: none;"
                          " border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }"_s
                        : u"QToolButton { background: transparent; border: none; }"_s);
        }
        // Stays 0 for a tab without a badge and for all tabs while the counts are not in the
        // loaded state. When navbarBadgeText gives no text for a count, the badge is set to an
        // empty string.
        qint64 count = 0;
        if (loaded) {
            switch (tab.badge) {
            case Badge::qa:
                count = loaded->qaCount;
                break;
            case Badge::flags:
                count = loaded->flagCount;
                break;
            case Badge::attachments:
                count = loaded->attachmentCount;
                break;
            case Badge::none:
                break;
            }
        }
        const std::optional<QString> text = navbarBadgeText(count);
        Utils::setBadgeText(m_badges.at(i), text.value_or(QString()));
    }
}

#include "moc_CaseTabBar.cpp"
