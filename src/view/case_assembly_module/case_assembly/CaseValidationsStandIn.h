#pragma once

// Stand-in for the case validations view until it exists: the findings (of one slide, or all
// of them) listed in an information popup, without their action buttons.

#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocStates.h"

namespace CaseValidationsStandIn {

void openValidationScreen(const CaseAssemblyAreaLoaded& state, const QString& slideLabelId = QString());

} // namespace CaseValidationsStandIn
