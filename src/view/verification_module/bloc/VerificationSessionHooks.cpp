#include "view/verification_module/bloc/VerificationSessionHooks.h"

#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"

namespace VerificationSessionHooks {

void install()
{
    SessionHooks::setStationSave(ModuleName::verification, [](SessionHooks::SaveReason) -> QCoro::Task<> {
        co_await CorvaLog::current().get<VerificationAreaBloc>().saveEditedWork();
    });
    SessionHooks::setStationLogOut(ModuleName::verification, [](bool expired) -> QCoro::Task<> {
        co_await CorvaLog::current().get<VerificationHomeBloc>().logOutEvent(expired);
    });
}

} // namespace VerificationSessionHooks
