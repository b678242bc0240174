/*
 * Two thin openers: the slide page goes through its view's own static open, the stains editor
 * through a pushed route request.
 */
#include "view/microtomy_module/MicrotomyPages.h"

#include "utils/Utils.h"
#include "view/microtomy_module/slides/AddOrEditSlidesView.h"

namespace MicrotomyPages {

void openSlidePage(const SlideModel& slide)
{
    AddOrEditSlidesView::open(slide);
}

void openStainsEditor(bool isEdit)
{
    Utils::navigatorKey().navigate({stainsEditorRoute, RouteRequest::Mode::push, {{isEditArg, isEdit}}});
}

} // namespace MicrotomyPages
