#pragma once

#include <QString>

// What a station's print icon does (the verification header, the microtomy screen, the grossing
// screen without magazines): without a printer the "Printer Not Configured!" dialog, with exactly
// one printable entry a print of that entry at once, otherwise the print popup.
namespace PrintEntry {

enum class Action { printerNotConfigured, printTheOne, openPopup };

// The workstation's stored print configuration; empty when none is stored or the preferences
// cannot read it (a screen goes on as without a printer rather than ending the application).
QString storedPrintConfiguration();
// Whether cassettes print through magazines; false when the preferences cannot read it.
bool usesMagazines();

// A printer counts as configured once a print service or agent is stored for the workstation.
bool isPrinterConfigured();

Action printIconAction(bool printerConfigured, int printableCount);
inline Action printIconAction(int printableCount)
{
    return printIconAction(isPrinterConfigured(), printableCount);
}

} // namespace PrintEntry
