#pragma once

// The colour rules of the pathologist colour dialog: its two palettes, the colour texts it writes
// and shows, and which choices it takes (text and background never share a colour).

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace pathologistcolours {

enum class Role { background, font };

// 31 opaque colours each, in the order the panels show them.
const QList<quint32>& backgroundPalette();
const QList<quint32>& fontPalette();

// "#" and the six upper-case hexadecimal digits of red, green and blue (alpha dropped).
QString colourText(quint32 colour);
// The same without "#", for a panel's header.
QString headerText(quint32 colour);

// The colour a choice for `role` gives: the no-colour cell (nothing) is white for the
// background and black for the font. Nothing when it equals the other role's colour.
std::optional<quint32> choose(Role role, std::optional<quint32> chosen, quint32 otherRoleColour);

} // namespace pathologistcolours
