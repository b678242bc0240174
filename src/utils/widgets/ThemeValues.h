#pragma once

#include "utils/ThemeColors.h"

#include <QColor>
#include <QFont>
#include <QString>

// The colours, fonts and style-sheet fragments that shared widgets and screens both draw with;
// the shell's Theme adds the application-wide palette and style sheet on top.
namespace Theme {

// Colours are constants, so no file that includes this header runs code for them at start; those
// marked ThemeColor:: repeat that name's value (a test holds them equal).
inline const QColor brandBlue{0x00, 0x5A, 0x9E}; // ThemeColor::brandBlue
inline const QColor brandBlueIcon{0x00, 0x5B, 0x9E};
inline const QColor lightBlue{0xBF, 0xD5, 0xE7}; // ThemeColor::lightBlue
inline const QColor chipBlue{0xCC, 0xE8, 0xFE};
inline const QColor borderBlue{0x8F, 0xBC, 0xE1}; // ThemeColor::borderBlue
inline const QColor grey{0x9E, 0x9E, 0x9E}; // ThemeColor::grey
inline const QColor mandatoryRed{0xE1, 0x53, 0x53}; // ThemeColor::mandatoryRed
inline const QColor lightRed{0xEE, 0xB8, 0xB8};
inline const QColor brandOrange{0xF1, 0x59, 0x2D}; // ThemeColor::brandOrange
inline const QColor progressGreen{0x69, 0x9F, 0x4C};
inline const QColor secondary{0x03, 0xDA, 0xC6};
inline const QColor error{0xB0, 0x00, 0x20}; // ThemeColor::error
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
inline const QColor hoverBlue{0xE6, 0xF1, 0xFB};
inline const QColor pressedCard{0xCE, 0xEF, 0xFF}; // ThemeColor::pressedCard
// Selection dialogs and cards.
inline const QColor hintGrey{0x70, 0x70, 0x70};     // #707070: hints, disabled buttons
inline const QColor cardBorder{0x39, 0x39, 0x39};   // #393939
inline const QColor nearBlack{0x1C, 0x1C, 0x1C};    // #1C1C1C
inline const QColor infoBanner{0xD7, 0xEB, 0xFB};   // #D7EBFB
inline const QColor scrollTrack{0xE3, 0xEE, 0xF8};  // light-blue scroll-bar track
inline const QColor veil{255, 255, 255, 178};       // the 70 % white barrier of modal dialogs
inline const QColor fieldGrey{0xF2, 0xF2, 0xF2};    // read-only text boxes
inline const QColor lightOrange{0xFF, 0xCC, 0x80}; // the attachments tab
inline const QColor lightGreen{0xA5, 0xD6, 0xA7};  // the internal documents tab
inline const QColor marginsGrey{0x69, 0x69, 0x69}; // the verification margins box

QFont font(int pointSize, int weight = QFont::Normal);

// The outlined text field: grey border, brand-blue border while focused.
QString textFieldStyle(int padding);
// The brand-blue push button with white text; `properties` are added to its rule, and a light
// blue ring marks it while focused unless `focusRing` is false.
QString primaryButtonStyle(const QString& properties, bool focusRing = true);
// A vertical scroll bar of the given width with a brand-blue handle on `track`.
QString scrollBarStyle(int width, const QString& track);
// The hover tip of shortened texts: a white box with a thin dark border and black semi-bold
// text. A tip takes the style sheet of the widget it belongs to, so a widget with white text
// adds this rule to its own sheet.
QString tooltipStyle();

} // namespace Theme

// The microtomy slide page, slide comments and stains editor.
namespace Theme {
inline const QColor saveChip{0xE0, 0xEA, 0xF3};    // #E0EAF3: the app bar's Save button
inline const QColor templateBlue{0x57, 0x92, 0xC0}; // #5792C0: unchosen comment template tiles
inline const QColor stainHeader{0xE3, 0xF2, 0xFD};  // the light-blue band of a test or cassette box
inline const QColor checkGreen{0x4C, 0xAF, 0x50};   // the chosen stain's check mark
} // namespace Theme
