#pragma once

// The theme's colours by name, as the text that style sheets, rich text, popup buttons and snack
// bars take. Headless code hands these names to the screen; widgets take their colours, fonts
// and shared style-sheet fragments from utils/widgets/ThemeValues.h, which builds on these.

#include <QString>

namespace ThemeColor {

// Blues
extern const QString brandBlue;
extern const QString brandBluePressed;
extern const QString actionBlue; // the buttons of the action dialog
extern const QString accentBlue;
extern const QString lightBlue;
extern const QString borderBlue;
extern const QString pressedCard;
extern const QString progressBlue;

// Greys
extern const QString grey;
extern const QString outlineGrey;
extern const QString dividerGrey;
extern const QString fieldDisabled;
extern const QString readOnlyText;
extern const QString disabledText;
extern const QString hintGrey;
extern const QString hoverGrey;
extern const QString menuHover;
extern const QString noteBackground;
extern const QString sectionCard;
extern const QString black;
extern const QString primaryText;
extern const QString secondaryText;
extern const QString whiteVeil;

// Reds and the brand's orange
extern const QString mandatoryRed;
extern const QString asteriskRed;
extern const QString messagePink;
extern const QString error;
extern const QString searchError;
extern const QString brandOrange;

// The page the system browser shows at the end of a browser sign-in.
extern const QString pageBackground;
extern const QString pageText;
extern const QString successGreen;

} // namespace ThemeColor

// The case-assembly slide tiles and counters.
namespace ThemeColor {
extern const QString tileFindings;      // a slide with findings
extern const QString tileNewlyVerified; // newly verified, no findings
extern const QString tileVerifiedBlock; // verified and not isolated
extern const QString tileOpenBlock;     // not verified, or isolated
extern const QString badgeRed;
extern const QString scanFieldActive;
} // namespace ThemeColor

// The validation cards of case assembly.
namespace ThemeColor {
extern const QString validationSelected;
extern const QString validationBorder;
extern const QString validationMessage;
extern const QString actionRemove;
extern const QString actionAmber;
} // namespace ThemeColor
