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
inline const QColor tickedGreen{0x5C, 0xA1, 0x5D};
inline const QColor lightGreyBorder{0xE0, 0xE0, 0xE0};
inline const QColor darkGrey{0x61, 0x61, 0x61};
inline const QColor commentYellow{0xFF, 0xF0, 0x00};
// Selection dialogs and cards.
inline const QColor hintGrey{0x70, 0x70, 0x70};     // #707070: hints, disabled buttons
inline const QColor cardBorder{0x39, 0x39, 0x39};   // #393939
inline const QColor nearBlack{0x1C, 0x1C, 0x1C};    // #1C1C1C
inline const QColor infoBanner{0xD7, 0xEB, 0xFB};   // #D7EBFB
inline const QColor scrollTrack{0xE3, 0xEE, 0xF8};  // light-blue scroll-bar track
inline const QColor veil{255, 255, 255, 178};       // the 70 % white barrier of modal dialogs
inline const QColor fieldGrey{0xF2, 0xF2, 0xF2};    // read-only text boxes

QFont font(int pointSize, int weight = QFont::Normal);

} // namespace Theme
