#include "view/verification_module/bloc/VerificationHomeBloc.h"

#include "data/SessionManager.h"
#include "utils/SessionHooks.h"

#include <QPointer>

VerificationHomeBloc::VerificationHomeBloc(LoginRepo& login, QObject* parent)
    : Bloc(VerificationHomeInitial{}, parent), m_login(login)
{
}

QCoro::Task<> VerificationHomeBloc::on(LoadVerificationHomeEventVM)
{
    const QPointer<VerificationHomeBloc> self(this);
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self)
        co_return;
    if (!user) {
        emitState(VerificationHomeFailedState{});
        co_return;
    }
    if (const auto* loaded = std::get_if<VerificationHomeLoadedState>(&state()))
        emitState(loaded->copyWith(*user));
    else
        emitState(VerificationHomeLoadedState{*user});
}

void VerificationHomeBloc::on(AppbarRefreshEventVM event)
{
    // A refresh before the user is read changes nothing.
    if (const auto* loaded = std::get_if<VerificationHomeLoadedState>(&state()))
        emitState(loaded->copyWith(event.user));
}

QCoro::Task<> VerificationHomeBloc::on(OnLogOutEventVM event)
{
    co_await logOutEvent(event.sessionExpired);
}

QCoro::Task<> VerificationHomeBloc::logOutEvent(bool sessionExpired)
{
    // The common sign-out: the browser sign-out for a login-id user, and the session store cleared.
    const QPointer<VerificationHomeBloc> self(this);
    co_await Utils::signOut();
    if (self)
        emitState(VerificationLogoutState{sessionExpired});
}

#include "moc_VerificationHomeBloc.cpp"
