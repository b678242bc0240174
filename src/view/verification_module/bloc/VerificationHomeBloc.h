#pragma once

// The verification home's state holder: the signed-in user for the app bar, and the sign-out.

#include "data/models/UserModel.h"
#include "utils/Bloc.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <variant>

class LoginRepo;

struct LoadVerificationHomeEventVM {
    bool operator==(const LoadVerificationHomeEventVM&) const = default;
};
using VerificationHomeEvent =
    std::variant<LoadVerificationHomeEventVM, stationhome::AppbarRefreshEvent, stationhome::OnLogOutEvent>;

struct VerificationHomeInitial {
    bool operator==(const VerificationHomeInitial&) const = default;
};
struct VerificationHomeLoadedState {
    UserModel user;
    VerificationHomeLoadedState copyWith(const UserModel& next) const { return {next}; }
    bool operator==(const VerificationHomeLoadedState&) const = default;
};
struct VerificationHomeFailedState {
    static inline const QString kErrorMsg = QStringLiteral("errorMsg");
    QString message = kErrorMsg;
    bool operator==(const VerificationHomeFailedState&) const = default;
};
struct VerificationLogoutState {
    bool sessionExpired = false;
    bool operator==(const VerificationLogoutState&) const = default;
};
using VerificationHomeState = std::variant<VerificationHomeInitial, VerificationHomeLoadedState,
                                           VerificationHomeFailedState, VerificationLogoutState>;

class VerificationHomeBloc : public Bloc<VerificationHomeBloc, VerificationHomeState, VerificationHomeEvent> {
    Q_OBJECT
public:
    explicit VerificationHomeBloc(LoginRepo& login, QObject* parent = nullptr);

    QCoro::Task<> on(LoadVerificationHomeEventVM event);
    void on(stationhome::AppbarRefreshEvent event);
    QCoro::Task<> on(stationhome::OnLogOutEvent event);

    // The sign-out itself, for callers that wait until it is over (the session watch).
    QCoro::Task<> logOutEvent(bool sessionExpired);

private:
    LoginRepo& m_login;
};
