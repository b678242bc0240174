#pragma once

#include <QColor>
#include <QFont>

// The colours and fonts that shared widgets and screens both draw with; the shell's Theme adds the
// application-wide palette and style sheet on top.
namespace Theme {

inline const QColor brandBlue{0, 90, 158}; // #005A9E
inline const QColor brandBlueIcon{0x00, 0x5B, 0x9E};
inline const QColor lightBlue{0xBF, 0xD5, 0xE7};
inline const QColor chipBlue{0xCC, 0xE8, 0xFE};
inline const QColor borderBlue{0x8F, 0xBC, 0xE1};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor mandatoryRed{0xE1, 0x53, 0x53};
inline const QColor lightRed{0xEE, 0xB8, 0xB8};
inline const QColor brandOrange{0xF1, 0x59, 0x2D};
inline const QColor progressGreen{0x69, 0x9F, 0x4C};
inline const QColor secondary{0x03, 0xDA, 0xC6};
inline const QColor error{0xB0, 0x00, 0x20};
inline const QColor selection{0x21, 0x96, 0xF3, 128};
// Case panels: alternating card colour, muted headings, red messages, the dialogs' white veil.
inline const QColor cardGrey{0xF5, 0xF5, 0xF5};
inline const QColor mutedText{0x75, 0x75, 0x75};
inline const QColor messageRed{0xF4, 0x43, 0x36};
inline const QColor whiteVeil{255, 255, 255, 179};
inline const QColor tickedGreen{0x5C, 0xA1, 0x5D};
inline const QColor lightGreyBorder{0xE0, 0xE0, 0xE0};
inline const QColor darkGrey{0x61, 0x61, 0x61};
inline const QColor commentYellow{0xFF, 0xF0, 0x00};

QFont font(int pointSize, int weight = QFont::Normal);

} // namespace Theme
