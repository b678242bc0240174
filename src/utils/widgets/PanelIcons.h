#pragma once

#include <QColor>
#include <QPixmap>

// Small line icons of the case panels and dialogs, drawn here (the fonts lack symbol glyphs).
namespace PanelIcons {

enum class Kind { close, search, cancel, home, email, pin, work, mobile };

QPixmap icon(Kind kind, int size, const QColor& colour);
// A filled circle.
QPixmap circle(int size, const QColor& colour);

} // namespace PanelIcons
