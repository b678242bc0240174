/*
 * Turns stored preferences and a count of printable entries into the action of a print icon. Both
 * preference reads log an exception and fall back to an empty string or false.
 */
#include "view/printing/bloc/PrintEntry.h"

#include "data/SharedPref.h"
#include "utils/Console.h"

#include <exception>

namespace PrintEntry {

QString storedPrintConfiguration()
{
    try {
        return SharedPref::instance().getPrintConfiguration().value_or(QString());
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the print configuration: "), QString::fromUtf8(e.what()));
        return {};
    }
}

bool usesMagazines()
{
    try {
        return SharedPref::instance().gethoopersPreference();
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the magazine preference: "), QString::fromUtf8(e.what()));
        return false;
    }
}

bool isPrinterConfigured()
{
    return !storedPrintConfiguration().isEmpty();
}

Action printIconAction(bool printerConfigured, int printableCount)
{
    // The printer check comes first, so a count of 1 without a printer still gives the dialog; 0
    // and 2 both open the popup.
    if (!printerConfigured)
        return Action::printerNotConfigured;
    return printableCount == 1 ? Action::printTheOne : Action::openPopup;
}

} // namespace PrintEntry
