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
inline const QColor lightOrange{0xFF, 0xCC, 0x80}; // the attachments tab
inline const QColor lightGreen{0xA5, 0xD6, 0xA7};  // the internal documents tab

QFont font(int pointSize, int weight = QFont::Normal);

} // namespace Theme
