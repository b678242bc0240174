#include "view/microtomy_module/MicrotomyPages.h"

#include "utils/Utils.h"

namespace MicrotomyPages {

void openSlidePage(const SlideModel& slide)
{
    Utils::navigatorKey().navigate(
        {slidePageRoute, RouteRequest::Mode::push, {{slideArg, slide.toJson().toObject()}}});
}

void openStainsEditor(bool isEdit)
{
    Utils::navigatorKey().navigate({stainsEditorRoute, RouteRequest::Mode::push, {{isEditArg, isEdit}}});
}

} // namespace MicrotomyPages
