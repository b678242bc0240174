#pragma once

// Whether the selected ordering facility is incomplete and which message its sample-type panel
// shows. Both read counts with the station's one count reader (ReceivingRules).

#include "data/models/PackageDetailsModel.h"

#include <QString>

struct ReceivingAreaLoaded;
struct ReceivingHomeLoadedState;

namespace Utils {

// With receipts: incomplete once validation was triggered and the counts are all zero or differ
// from the live receipts. Without receipts: incomplete when the counts are all zero.
bool isSelectedPackageHavingError(const PackageLocationDetails& entry, const ReceivingAreaLoaded& area,
                                  const ReceivingHomeLoadedState& home);
// The message for that facility, or the empty text.
QString getErrorMessage(const PackageLocationDetails& entry, const ReceivingAreaLoaded& area,
                        const ReceivingHomeLoadedState& home);

} // namespace Utils
