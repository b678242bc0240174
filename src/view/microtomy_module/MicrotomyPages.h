#pragma once

// Where the work area and the slide list open the slide page and the stains editor: by their
// routes, which MicrotomySlideRoutes registers.

#include "data/models/MicrotomySlideModels.h"
#include "utils/Routes.h"

#include <QString>

namespace MicrotomyPages {

inline const QString& stainsEditorRoute = Routes::microtomyAddOrEditStains;
inline const QString& isEditArg = Routes::isEditArg;

// AddOrEditSlidesView for one slide.
void openSlidePage(const SlideModel& slide);
// AddOrEditStains; the caller has prepared the state holder (the stains list or the stain).
void openStainsEditor(bool isEdit);

} // namespace MicrotomyPages
