#include "view/verification_module/bloc/VerificationSessionHooks.h"

#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"

#include <QPointer>

namespace VerificationSessionHooks {

void install()
{
    SessionHooks::setStationSave(ModuleName::verification, [](SessionHooks::SaveReason) -> QCoro::Task<> {
        co_await CorvaLog::current().get<VerificationAreaBloc>().saveEditedWork();
    });
    // A case that save could not take keeps the user signed in with it.
    SessionHooks::setStationUnsaved(
        ModuleName::verification,
        [area = QPointer<VerificationAreaBloc>(&CorvaLog::current().get<VerificationAreaBloc>())] {
            const auto* open = area ? std::get_if<VerificationAreaLoaded>(&area->state()) : nullptr;
            return open && open->isVerificationAreaEdited;
        });
    SessionHooks::setStationLogOut(ModuleName::verification, [](bool expired) -> QCoro::Task<> {
        co_await CorvaLog::current().get<VerificationHomeBloc>().logOutEvent(expired);
    });
}

} // namespace VerificationSessionHooks
