#pragma once

// The theme's colours by name, as the text that style sheets, rich text, popup buttons and snack
// bars take. Headless code hands these names to the screen; widgets take their colours, fonts
// and shared style-sheet fragments from utils/widgets/ThemeValues.h, which builds on these.

#include <QString>

namespace ThemeColor {

// Blues
inline const QString brandBlue = QStringLiteral("#005A9E");
inline const QString brandBluePressed = QStringLiteral("#0A6CBA");
inline const QString actionBlue = QStringLiteral("#005FAF"); // the buttons of the action dialog
inline const QString accentBlue = QStringLiteral("#0078D7");
inline const QString lightBlue = QStringLiteral("#BFD5E7");
inline const QString borderBlue = QStringLiteral("#8FBCE1");
inline const QString pressedCard = QStringLiteral("#CEEFFF");
inline const QString progressBlue = QStringLiteral("#2196F3");

// Greys
inline const QString grey = QStringLiteral("#9E9E9E");
inline const QString outlineGrey = QStringLiteral("#BDBDBD");
inline const QString dividerGrey = QStringLiteral("#E0E0E0");
inline const QString fieldDisabled = QStringLiteral("#EEEEEE");
inline const QString readOnlyText = QStringLiteral("#616161");
inline const QString disabledText = QStringLiteral("#757575");
inline const QString hintGrey = QStringLiteral("#7A7A7A");
inline const QString hoverGrey = QStringLiteral("#F5F5F5");
inline const QString menuHover = QStringLiteral("#F2F2F2");
inline const QString noteBackground = QStringLiteral("#F7F7F7");
inline const QString sectionCard = QStringLiteral("rgba(207, 216, 220, 128)");
inline const QString black = QStringLiteral("#000000");
inline const QString primaryText = QStringLiteral("rgba(0,0,0,222)");
inline const QString secondaryText = QStringLiteral("rgba(0, 0, 0, 138)");
inline const QString whiteVeil = QStringLiteral("rgba(255,255,255,204)");

// Reds and the brand's orange
inline const QString mandatoryRed = QStringLiteral("#E15353");
inline const QString asteriskRed = QStringLiteral("#F44336");
inline const QString messagePink = QStringLiteral("#F5CCE6");
inline const QString error = QStringLiteral("#B00020");
inline const QString searchError = QStringLiteral("#D50000");
inline const QString brandOrange = QStringLiteral("#F1592D");

// The page the system browser shows at the end of a browser sign-in.
inline const QString pageBackground = QStringLiteral("#f5f5f5");
inline const QString pageText = QStringLiteral("#333");
inline const QString successGreen = QStringLiteral("#4caf50");

} // namespace ThemeColor

// The case-assembly slide tiles and counters.
namespace ThemeColor {
inline const QString tileFindings = QStringLiteral("#FFEFF0");      // a slide with findings
inline const QString tileNewlyVerified = QStringLiteral("#EBE4FF"); // newly verified, no findings
inline const QString tileVerifiedBlock = QStringLiteral("#699F4C"); // verified and not isolated
inline const QString tileOpenBlock = QStringLiteral("#D7EBFB");     // not verified, or isolated
inline const QString badgeRed = QStringLiteral("#E53935");
inline const QString scanFieldActive = QStringLiteral("#0D47A1");
} // namespace ThemeColor

// The validation cards of case assembly.
namespace ThemeColor {
inline const QString validationSelected = QStringLiteral("#005B9E");
inline const QString validationBorder = QStringLiteral("rgba(158,158,158,115)");
inline const QString validationMessage = QStringLiteral("#1976D2");
inline const QString actionRemove = QStringLiteral("#C43524");
inline const QString actionAmber = QStringLiteral("#F7B256");
} // namespace ThemeColor
