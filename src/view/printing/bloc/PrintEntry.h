#pragma once

// What a station's print icon does (the verification header, the microtomy screen, the grossing
// screen without magazines): without a printer the "Printer Not Configured!" dialog, with exactly
// one printable entry a print of that entry at once, otherwise the print popup.
namespace PrintEntry {

enum class Action { printerNotConfigured, printTheOne, openPopup };

// A printer counts as configured once a print service or agent is stored for the workstation.
bool isPrinterConfigured();

Action printIconAction(bool printerConfigured, int printableCount);
inline Action printIconAction(int printableCount)
{
    return printIconAction(isPrinterConfigured(), printableCount);
}

} // namespace PrintEntry
