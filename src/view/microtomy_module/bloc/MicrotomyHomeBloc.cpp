#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"

#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"

MicrotomyHomeBloc::MicrotomyHomeBloc(LoginRepo& login, QObject* parent)
    : Bloc(MicrotomyHomeInitial{}, parent), m_login(login)
{
}

QCoro::Task<> MicrotomyHomeBloc::on(LoadHomeEventMM)
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!user) {
        emitState(MicrotomyHomeFailedState{});
        co_return;
    }
    emitState(MicrotomyHomeLoadedState{*user});
}

void MicrotomyHomeBloc::on(stationhome::AppbarRefreshEvent event)
{
    // Also from another state: the saved profile is the signed-in user.
    emitState(MicrotomyHomeLoadedState{event.userModel});
}

QCoro::Task<> MicrotomyHomeBloc::on(stationhome::OnLogOutEvent event)
{
    co_await logOut(event.sessionExpired);
}

QCoro::Task<> MicrotomyHomeBloc::logOut(bool sessionExpired)
{
    // The common sign-out: the session store is cleared before the browser session ends, so a
    // browser that never answers cannot leave a signed-in session behind.
    co_await Utils::signOut();
    emitState(MicrotomyLogoutState{sessionExpired});
    emit signedOut(sessionExpired);
}

QString MicrotomyHomeBloc::shortened(const QString& text)
{
    return text.size() > 38 ? text.left(34) + QStringLiteral("...") : text;
}

QString MicrotomyHomeBloc::displayName(const UserModel& user)
{
    if (!user.formattedDisplayName.isEmpty())
        return user.formattedDisplayName;
    return user.title + QLatin1Char(' ') + user.firstName + QLatin1Char(' ') + user.lastName;
}

QString MicrotomyHomeBloc::organizationLine(const UserModel& user)
{
    const QString org = user.organizationName;
    if (org.trimmed().isEmpty() || org.trimmed().compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
        return QString();
    return org;
}

#include "moc_MicrotomyHomeBloc.cpp"
