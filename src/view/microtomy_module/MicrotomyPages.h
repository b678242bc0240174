#pragma once

// The seam to the slide page and the stains editor: the work area and the slide list open them
// by route name, and whoever builds those pages registers them under these names.

#include "data/models/MicrotomySlideModels.h"

#include <QString>

namespace MicrotomyPages {

// AddOrEditSlidesView for one slide; argument `slideArg`, the slide's JSON object.
inline const QString slidePageRoute = QStringLiteral("microtomyAddOrEditSlides");
inline const QString slideArg = QStringLiteral("slide");
// AddOrEditStains; argument `isEditArg`, true from an additional stain's edit button.
inline const QString stainsEditorRoute = QStringLiteral("microtomyAddOrEditStains");
inline const QString isEditArg = QStringLiteral("isEdit");

void openSlidePage(const SlideModel& slide);
void openStainsEditor(bool isEdit);

} // namespace MicrotomyPages
