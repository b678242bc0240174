/*
 * Holds the theme's colours as text, either in # notation or as rgba(...) with an alpha from 0 to
 * 255, as Qt style sheets read it. QColor's own name parsing does not accept the rgba(...) form,
 * so those entries cannot be passed to it directly. Globals of other files may be initialised
 * before these, so at start-up they may refer to a colour but not copy it.
 */
#include "utils/ThemeColors.h"

// Defined once here rather than inline in the header: an inline QString is initialised behind a
// guard in every file that includes it, and that start-up code, run in every file at start,
// kept megabytes of the program resident.

namespace ThemeColor {
// Also declared in utils/ScreenInterface.h for PopupButton's default colour, so its name and type
// must stay the same in both headers.
const QString brandBlue = QStringLiteral("#005A9E");
const QString brandBluePressed = QStringLiteral("#0A6CBA");
const QString actionBlue = QStringLiteral("#005FAF");
const QString accentBlue = QStringLiteral("#0078D7");
const QString lightBlue = QStringLiteral("#BFD5E7");
const QString borderBlue = QStringLiteral("#8FBCE1");
const QString pressedCard = QStringLiteral("#CEEFFF");
const QString progressBlue = QStringLiteral("#2196F3");
const QString grey = QStringLiteral("#9E9E9E");
const QString outlineGrey = QStringLiteral("#BDBDBD");
const QString dividerGrey = QStringLiteral("#E0E0E0");
const QString fieldDisabled = QStringLiteral("#EEEEEE");
const QString readOnlyText = QStringLiteral("#616161");
const QString disabledText = QStringLiteral("#757575");
const QString hintGrey = QStringLiteral("#7A7A7A");
const QString hoverGrey = QStringLiteral("#F5F5F5");
const QString menuHover = QStringLiteral("#F2F2F2");
const QString noteBackground = QStringLiteral("#F7F7F7");
// Alpha 128 of 255 is about 50 %, so the colour seen depends on what lies beneath.
const QString sectionCard = QStringLiteral("rgba(207, 216, 220, 128)");
const QString black = QStringLiteral("#000000");
const QString primaryText = QStringLiteral("rgba(0,0,0,222)");
const QString secondaryText = QStringLiteral("rgba(0, 0, 0, 138)");
const QString whiteVeil = QStringLiteral("rgba(255,255,255,204)");
const QString mandatoryRed = QStringLiteral("#E15353");
const QString asteriskRed = QStringLiteral("#F44336");
const QString messagePink = QStringLiteral("#F5CCE6");
const QString error = QStringLiteral("#B00020");
const QString searchError = QStringLiteral("#D50000");
const QString brandOrange = QStringLiteral("#F1592D");
const QString pageBackground = QStringLiteral("#f5f5f5");
// The short form doubles each digit: #333 is #333333.
const QString pageText = QStringLiteral("#333");
const QString successGreen = QStringLiteral("#4caf50");
} // namespace ThemeColor

namespace ThemeColor {
const QString tileFindings = QStringLiteral("#FFEFF0");
const QString tileNewlyVerified = QStringLiteral("#EBE4FF");
const QString tileVerifiedBlock = QStringLiteral("#699F4C");
const QString tileOpenBlock = QStringLiteral("#D7EBFB");
const QString badgeRed = QStringLiteral("#E53935");
const QString scanFieldActive = QStringLiteral("#0D47A1");
} // namespace ThemeColor

namespace ThemeColor {
// One step of green away from brandBlue (5B against 5A), so comparing the two texts finds them
// different.
const QString validationSelected = QStringLiteral("#005B9E");
const QString validationBorder = QStringLiteral("rgba(158,158,158,115)");
const QString validationMessage = QStringLiteral("#1976D2");
const QString actionRemove = QStringLiteral("#C43524");
const QString actionAmber = QStringLiteral("#F7B256");
} // namespace ThemeColor
