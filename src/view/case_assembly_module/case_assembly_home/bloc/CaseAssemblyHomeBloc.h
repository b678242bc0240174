#pragma once

// The case-assembly home's state holder: the signed-in user for the app bar, the laboratory's
// previous-state override flag for case assembly, and the station's sign-out.

#include "data/models/UserModel.h"
#include "utils/Bloc.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <functional>
#include <variant>

class LoginRepo;
class MasterDataRepo;

struct LoadHomeEventCAM {};
using CaseAssemblyHomeEvent =
    std::variant<LoadHomeEventCAM, stationhome::OnLogOutEvent, stationhome::AppbarRefreshEvent>;

struct CaseAssemblyHomeInitial {
    bool operator==(const CaseAssemblyHomeInitial&) const = default;
};
struct CaseAssemblyHomeLoadedState {
    UserModel userModel;
    bool overridePreviousStateValidation = false;
    bool operator==(const CaseAssemblyHomeLoadedState& other) const
    {
        return userModel == other.userModel &&
               overridePreviousStateValidation == other.overridePreviousStateValidation;
    }
};
struct CaseAssemblyHomeFailedState {
    static inline const QString kMessage = QStringLiteral("Failed to get user details");
    QString message = kMessage;
    bool operator==(const CaseAssemblyHomeFailedState&) const = default;
};
struct CaseAssemblyLogoutState {
    bool sessionExpired = false;
    bool operator==(const CaseAssemblyLogoutState&) const = default;
};
using CaseAssemblyHomeState = std::variant<CaseAssemblyHomeInitial, CaseAssemblyHomeLoadedState,
                                           CaseAssemblyHomeFailedState, CaseAssemblyLogoutState>;

class CaseAssemblyHomeBloc : public Bloc<CaseAssemblyHomeBloc, CaseAssemblyHomeState, CaseAssemblyHomeEvent> {
    Q_OBJECT
public:
    CaseAssemblyHomeBloc(LoginRepo& login, MasterDataRepo& masterData, QObject* parent = nullptr);

    // Runs after every sign-out, before the state changes (the bulk box is emptied there).
    void setOnSignedOut(std::function<void()> hook) { m_onSignedOut = std::move(hook); }

    QCoro::Task<> on(LoadHomeEventCAM event);
    QCoro::Task<> on(stationhome::OnLogOutEvent event);
    void on(stationhome::AppbarRefreshEvent event);

    // The sign-out as the session watch and the power button run it; completes once signed out.
    QCoro::Task<> logOut(bool sessionExpired);

signals:
    void signedOut(bool sessionExpired);

private:
    LoginRepo& m_login;
    MasterDataRepo& m_masterData;
    std::function<void()> m_onSignedOut;
    quint64 m_load = 0;
};
