#include "view/microtomy_module/MicrotomySlideRoutes.h"

#include "utils/Routes.h"
#include "view/microtomy_module/slides/AddOrEditSlidesView.h"
#include "view/microtomy_module/stains/AddOrEditStains.h"
#include "view/shell/Navigator.h"

void registerMicrotomySlideRoutes()
{
    Navigator::registerRoute(Routes::microtomyAddOrEditSlide, [](const QVariantMap& args) {
        // The slide travels as it is: its JSON form does not keep every field.
        return new AddOrEditSlidesView(args.value(Routes::slideArg).value<SlideModel>());
    });
    Navigator::registerRoute(Routes::microtomyAddOrEditStains, [](const QVariantMap& args) {
        return new AddOrEditStains(args.value(Routes::isEditArg).toBool());
    });
}
