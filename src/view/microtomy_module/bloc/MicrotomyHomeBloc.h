#pragma once

// The microtomy home's state holder: the signed-in user for the app bar and the station's
// sign-out.

#include "data/models/UserModel.h"
#include "utils/Bloc.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <variant>

class LoginRepo;

struct LoadHomeEventMM {};
using MicrotomyHomeEvent =
    std::variant<LoadHomeEventMM, stationhome::AppbarRefreshEvent, stationhome::OnLogOutEvent>;

struct MicrotomyHomeInitial {
    bool operator==(const MicrotomyHomeInitial&) const = default;
};
struct MicrotomyHomeLoadedState {
    UserModel userModel;
    bool operator==(const MicrotomyHomeLoadedState& other) const { return userModel == other.userModel; }
};
struct MicrotomyHomeFailedState {
    static inline const QString kMessage = QStringLiteral("Failed to get user details");
    QString message = kMessage;
    bool operator==(const MicrotomyHomeFailedState&) const = default;
};
struct MicrotomyLogoutState {
    bool sessionExpired = false;
    bool operator==(const MicrotomyLogoutState&) const = default;
};
using MicrotomyHomeState = std::variant<MicrotomyHomeInitial, MicrotomyHomeLoadedState,
                                        MicrotomyHomeFailedState, MicrotomyLogoutState>;

class MicrotomyHomeBloc : public Bloc<MicrotomyHomeBloc, MicrotomyHomeState, MicrotomyHomeEvent> {
    Q_OBJECT
public:
    explicit MicrotomyHomeBloc(LoginRepo& login, QObject* parent = nullptr);

    QCoro::Task<> on(LoadHomeEventMM event);
    void on(stationhome::AppbarRefreshEvent event);
    QCoro::Task<> on(stationhome::OnLogOutEvent event);

    // The sign-out as the session watch runs it: completes once signed out.
    QCoro::Task<> logOut(bool sessionExpired);

    // The app bar's rule for long names: more than 38 characters show 34 and "...".
    static QString shortened(const QString& text);
    // The user block's lines: the name (formatted display name, else title, first and last name
    // joined by blanks) and the organisation (empty when blank or "null" in any letter case).
    static QString displayName(const UserModel& user);
    static QString organizationLine(const UserModel& user);

signals:
    // A sign-out finished; the view leaves for the sign-in screen when it asked for it.
    void signedOut(bool sessionExpired);

private:
    LoginRepo& m_login;
};
