#include "view/receiving_module/bloc/ReceivingPackageErrors.h"

#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingRules.h"

namespace {

bool receiptLayout(const ReceivingHomeLoadedState& home)
{
    return home.accountCaseTypeConfig && receiving::receiptCheckFor(home.accountCaseTypeConfig->jsonConfig);
}

} // namespace

namespace Utils {

bool isSelectedPackageHavingError(const PackageLocationDetails& entry, const ReceivingAreaLoaded& area,
                                  const ReceivingHomeLoadedState& home)
{
    if (receiptLayout(home))
        return area.triggerValidation && receiving::isPackageHavingError(entry, true);
    return receiving::isPackageHavingError(entry, false);
}

QString getErrorMessage(const PackageLocationDetails& entry, const ReceivingAreaLoaded& area,
                        const ReceivingHomeLoadedState& home)
{
    if (!isSelectedPackageHavingError(entry, area, home))
        return QString();
    return receiptLayout(home) ? receiving::kReceiptsMismatch : receiving::kMandatoryMissing;
}

} // namespace Utils
