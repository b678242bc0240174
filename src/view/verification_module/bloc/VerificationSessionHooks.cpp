#include "view/verification_module/bloc/VerificationSessionHooks.h"

#include "app/CorvaLog.h"
#include "app/StationWiring.h"
#include "app/services/SessionHooks.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"

namespace VerificationSessionHooks {

void install()
{
    SessionHooks::setStationSave(ModuleName::verification, [](SessionHooks::SaveReason) -> QCoro::Task<> {
        co_await CorvaLog::current().get<VerificationAreaBloc>().saveEditedWork();
    });
    // A case that save could not take keeps the user signed in with it.
    StationWiring::unsavedAtSessionEnd(
        ModuleName::verification, CorvaLog::current().get<VerificationAreaBloc>(),
        [](VerificationAreaBloc& area) {
            const auto* open = std::get_if<VerificationAreaLoaded>(&area.state());
            return open && open->isVerificationAreaEdited;
        });
    SessionHooks::setStationLogOut(ModuleName::verification, [](bool expired) -> QCoro::Task<> {
        co_await CorvaLog::current().get<VerificationHomeBloc>().logOutEvent(expired);
    });
}

} // namespace VerificationSessionHooks
