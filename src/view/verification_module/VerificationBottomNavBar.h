#pragma once

// The verification case screen's bottom bar: one icon per page with its badge, the current
// page's icon on a white tab, and the arrow that collapses the bar. It keeps no state: the
// screen renders it from the page, area and badge states and hears its taps.

#include "view/navbar/bloc/NavbarBloc.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

class VerificationBottomNavBar : public QWidget {
    Q_OBJECT
public:
    struct Icon {
        QString normal;
        QString selected;
    };
    // The pages' images, by index.
    static const QList<Icon>& icons();
    static constexpr int kHeight = 50;

    explicit VerificationBottomNavBar(QWidget* parent = nullptr);

    // `content` false while the work area or the page state is not loaded: the strip stays empty.
    void render(bool visible, bool content, int page, const NavbarState& counts);

signals:
    void iconTapped(int index);
    void collapseTapped();

private:
    QWidget* buildIcons(int index);

    QList<QToolButton*> m_buttons;
    QList<QLabel*> m_badges;
    QToolButton* m_collapse = nullptr;
    QWidget* m_content = nullptr;
    int m_page = -1;
};
