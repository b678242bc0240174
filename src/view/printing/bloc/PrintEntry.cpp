#include "view/printing/bloc/PrintEntry.h"

#include "data/SharedPref.h"

namespace PrintEntry {

bool isPrinterConfigured()
{
    return !SharedPref::instance().getPrintConfiguration().value_or(QString()).isEmpty();
}

Action printIconAction(bool printerConfigured, int printableCount)
{
    if (!printerConfigured)
        return Action::printerNotConfigured;
    return printableCount == 1 ? Action::printTheOne : Action::openPopup;
}

} // namespace PrintEntry
