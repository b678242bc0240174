#pragma once

#include "utils/LandingPageUtils.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// One entry of a station home's settings menu.
struct OverlayOption {
    QString label;
    std::function<void()> onTap; // runs before the menu closes
};

namespace LandingPageUtils {

// Opens the settings menu under `anchor` (the settings icon) over the anchor's window: a card
// whose left edge is the anchor's, 52 below the anchor's top and 20 short of the window's right
// edge, above a barrier that closes the menu when tapped. Gives the menu's overlay.
QWidget* showCustomOverlay(QWidget* anchor, const QList<OverlayOption>& options);

} // namespace LandingPageUtils
