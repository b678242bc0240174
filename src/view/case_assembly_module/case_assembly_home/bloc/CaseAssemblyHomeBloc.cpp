/*
 * Loads the signed-in user and the laboratory flag into one loaded state, refreshes the user in
 * it, and signs out. Loads and sign-outs each advance m_load, and a load compares its own number
 * after each wait, so only the newest one may publish a state. The guarded self pointer is tested
 * before that comparison, since reading m_load needs a living object.
 */
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"

#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"
#include "data/repository/MasterDataRepo.h"

#include <QPointer>

CaseAssemblyHomeBloc::CaseAssemblyHomeBloc(LoginRepo& login, MasterDataRepo& masterData, QObject* parent)
    : Bloc(CaseAssemblyHomeInitial{}, parent), m_login(login), m_masterData(masterData)
{
}

QCoro::Task<> CaseAssemblyHomeBloc::on(LoadHomeEventCAM)
{
    const quint64 load = ++m_load;
    QPointer<CaseAssemblyHomeBloc> self(this); // the home may be gone when a wait ends
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self || load != m_load)
        co_return;
    if (!user) {
        emitState(CaseAssemblyHomeFailedState{});
        co_return;
    }
    const bool flag =
        co_await m_masterData.getPreviousStateValidationFlag(user->organizationId, ModuleName::caseassembly);
    if (!self || load != m_load)
        co_return;
    emitState(CaseAssemblyHomeLoadedState{*user, flag});
}

QCoro::Task<> CaseAssemblyHomeBloc::on(stationhome::OnLogOutEvent event)
{
    co_await logOut(event.sessionExpired);
}

void CaseAssemblyHomeBloc::on(stationhome::AppbarRefreshEvent event)
{
    // Ignored unless a loaded state is showing, so a late refresh cannot undo a sign-out; the flag
    // is carried over from that state.
    if (const auto* loaded = std::get_if<CaseAssemblyHomeLoadedState>(&state()))
        emitState(CaseAssemblyHomeLoadedState{event.userModel, loaded->overridePreviousStateValidation});
}

QCoro::Task<> CaseAssemblyHomeBloc::logOut(bool sessionExpired)
{
    ++m_load; // a load still on its way does not bring the user back
    QPointer<CaseAssemblyHomeBloc> self(this);
    co_await Utils::signOut();
    if (!self)
        co_return;
    // The hook runs before the logout state and the signal, so listeners to either find its
    // clean-up done.
    if (m_onSignedOut)
        m_onSignedOut();
    emitState(CaseAssemblyLogoutState{sessionExpired});
    emit signedOut(sessionExpired);
}

#include "moc_CaseAssemblyHomeBloc.cpp"
