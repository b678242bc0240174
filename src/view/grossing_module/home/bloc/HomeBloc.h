#pragma once

// The grossing home's state holder: the signed-in user of the app bar, the answer of the last jar
// scan (read by the jar picker and the grossing form), and the grossing station's sign-out.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/UserModel.h"
#include "utils/Bloc.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

class LoginRepo;
class MasterDataRepo;

// The case panels have a GetJarDetailsEvent of their own: the home's events live here.
namespace grossing {
struct GetJarDetailsEvent {
    QString scanData; // trimmed
};
struct LoadHomeEvent {};
} // namespace grossing
using HomeEvent = std::variant<grossing::GetJarDetailsEvent, grossing::LoadHomeEvent,
                               stationhome::OnLogOutEvent, stationhome::AppbarRefreshEvent>;

struct HomeInitial {
    bool operator==(const HomeInitial&) const = default;
};
struct HomeLoadedState {
    UserModel userModel;
    std::optional<QList<JarDetailsModel>> jars; // the last scan's jars; none while none is pending
    bool jarScanFailed = false;
    bool caseTypeNotConfigured = false;
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfiguration;
    std::optional<bool> overridePreviousStateValidation;

    // Every copy clears the last scan's answer unless it carries a new one.
    HomeLoadedState cleared() const
    {
        HomeLoadedState next = *this;
        next.jars.reset();
        next.jarScanFailed = false;
        next.caseTypeNotConfigured = false;
        return next;
    }
    bool operator==(const HomeLoadedState&) const = default;
};
struct HomeFailedState {
    QString message = QStringLiteral("errorMsg");
    bool operator==(const HomeFailedState&) const = default;
};
struct LogoutLoadedState {
    bool sessionExpired = false;
    bool operator==(const LogoutLoadedState&) const = default;
};
using HomeState = std::variant<HomeInitial, HomeLoadedState, HomeFailedState, LogoutLoadedState>;

class HomeBloc : public Bloc<HomeBloc, HomeState, HomeEvent> {
    Q_OBJECT
public:
    static inline const QString kStationName = QStringLiteral("Grossing");
    static inline const QString kInvalidMaterial = QStringLiteral("Invalid Material");
    static inline const QString kNoRecords = QStringLiteral("No Records Found.");
    static inline const QString kNotInGrossingStage = QStringLiteral("Case is not in Grossing Stage.");
    static inline const QString kCompletePreviousStage =
        QStringLiteral("Complete the previous stage of this material to proceed.");
    // "Grossing module is not enabled for "<name>". Please contact Meridane support …"
    static QString notEnabledMessage(const QString& caseTypeDisplayName);
    // The 17 case statuses (lower case) at which the home opens a jar.
    static const QStringList& allowedStatuses();

    // What the screen does with a new loaded state, in the order the rules are tried.
    enum class Outcome {
        none,
        invalidMaterial,
        notEnabled,
        noRecords,
        notInGrossingStage,
        picker,
        open,
        override,
        refused
    };
    static Outcome outcomeOf(const HomeLoadedState& state);

    HomeBloc(LoginRepo& login, MasterDataRepo& masterData, QObject* parent = nullptr);

    QCoro::Task<> on(grossing::GetJarDetailsEvent event);
    QCoro::Task<> on(grossing::LoadHomeEvent event);
    QCoro::Task<> on(stationhome::OnLogOutEvent event);
    void on(stationhome::AppbarRefreshEvent event);

    // The common sign-out; completes once signed out. No state follows when the app exits.
    QCoro::Task<> logOut(bool sessionExpired, bool isAppExit = false);

    const HomeLoadedState* loaded() const { return std::get_if<HomeLoadedState>(&state()); }

    // The app bar's rule for long texts: more than 38 characters show 34 and "...".
    static QString shortened(const QString& text);

signals:
    void signedOut(bool sessionExpired);

private:
    LoginRepo& m_login;
    MasterDataRepo& m_masterData;
    quint64 m_scan = 0;    // the latest scan; older answers are dropped
    quint64 m_session = 0; // grows at each sign-out
};
