#pragma once

// A case screen's bottom bar: one icon per tab with its badge, the open tab's icon on a white tab
// (inert), and the arrow that collapses the bar. It keeps no state: the screen renders it from
// its page and badge states and hears its taps. Object names start with the given prefix.

#include "view/navbar/bloc/NavbarBloc.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPixmap;
class QToolButton;

class CaseTabBar : public QWidget {
    Q_OBJECT
public:
    enum class Badge { none, qa, flags, attachments };
    struct Tab {
        QString normal;
        QString selected;
        Badge badge = Badge::none;
    };
    static constexpr int kHeight = 50;

    // Names: "<prefix>BottomNavBar", "<prefix>Nav_<i>", "<prefix>NavBadge_<i>", "<prefix>NavCollapse".
    CaseTabBar(const QString& prefix, QList<Tab> tabs, QWidget* parent = nullptr);

    // The arrow at the bar's right end that folds it away, for a screen that builds its own bar,
    // and its picture.
    static QToolButton* collapseButton(const QString& name, QWidget* parent);
    static QPixmap collapsePicture();

    // Draws the bar's pictures as a case opens it (on its first tab), for a home to call while it
    // waits for a scan: the first case then finds them drawn.
    static void drawIconsAhead(const QList<Tab>& tabs);

    // `content` false while the screen's states are not loaded: the strip stays empty.
    void render(bool visible, bool content, int page, const NavbarState& counts);

signals:
    void iconTapped(int index);
    void collapseTapped();

private:
    static QPixmap tabPicture(const Tab& tab, bool current);
    QWidget* buildIcon(const QString& prefix, int index);

    QList<Tab> m_tabs;
    QList<QToolButton*> m_buttons;
    QList<QLabel*> m_badges;
    QWidget* m_content = nullptr;
    int m_page = -1;
};
