#include "view/verification_module/bloc/VerificationHomeBloc.h"

#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"

#include <QPointer>

VerificationHomeBloc::VerificationHomeBloc(LoginRepo& login, QObject* parent)
    : Bloc(VerificationHomeInitial{}, parent), m_login(login)
{
}

QCoro::Task<> VerificationHomeBloc::on(LoadVerificationHomeEventVM)
{
    // Every entry loads afresh, however the home was reached: the home shows the user it read
    // now, also when that is the user it showed before.
    beginLoad();
    const BoundReply reply = bindReply();
    emitState(VerificationHomeInitial{});
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!reply.holds())
        co_return;
    if (!user) {
        emitState(VerificationHomeFailedState{});
        co_return;
    }
    emitState(VerificationHomeLoadedState{*user});
}

void VerificationHomeBloc::on(stationhome::AppbarRefreshEvent event)
{
    // A refresh before the user is read changes nothing.
    if (const auto* loaded = std::get_if<VerificationHomeLoadedState>(&state()))
        emitState(loaded->copyWith(event.userModel));
}

QCoro::Task<> VerificationHomeBloc::on(stationhome::OnLogOutEvent event)
{
    co_await logOutEvent(event.sessionExpired);
}

QCoro::Task<> VerificationHomeBloc::logOutEvent(bool sessionExpired)
{
    // The common sign-out: the browser sign-out for a login-id user, and the session store cleared.
    const QPointer<VerificationHomeBloc> self(this);
    beginLoad(); // a load still on its way does not bring the user back
    co_await Utils::signOut();
    if (self)
        emitState(VerificationLogoutState{sessionExpired});
}

#include "moc_VerificationHomeBloc.cpp"
