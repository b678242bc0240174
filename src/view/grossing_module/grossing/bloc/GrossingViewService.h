#pragma once

// The checks the grossing screen runs before it finishes a jar or hands it over to a scanned jar:
// every mandatory field of the configured form holds a value, and the description holds no "??".

#include "data/models/FormFieldSetting.h"
#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBlocTypes.h"

#include <QList>
#include <QStringList>

namespace GrossingViewService {

inline const QString kFillMandatory = QStringLiteral("Please fill in all mandatory fields");

// The fragment rows to check: 1 for "gi histology_plus" with the short-to-long format on,
// otherwise the form's fragment count (1 when absent or not a number).
int getFragmentCount(const GrossingLoaded& grossing, const GrossingAreaLoadedState& form);

// The keys (trimmed, lower-cased, each once, in configuration order) of the mandatory fields that
// are empty. The caller highlights them.
QStringList emptyMandatoryFields(const QList<FormFieldSetting>& fields, const GrossingAreaLoadedState& form,
                                 const GrossingLoaded& grossing);

// Whether the description still holds a "??" placeholder.
bool hasPlaceholder(const GrossingAreaLoadedState& form);

} // namespace GrossingViewService
