#pragma once

// The verification case screen's bottom bar: the shared case tab bar with the verification pages.

#include "view/widgets/CaseTabBar.h"

class VerificationBottomNavBar : public CaseTabBar {
    Q_OBJECT
public:
    using Icon = CaseTabBar::Tab;
    // The pages' images, by index.
    static const QList<Icon>& icons();

    explicit VerificationBottomNavBar(QWidget* parent = nullptr);
};
