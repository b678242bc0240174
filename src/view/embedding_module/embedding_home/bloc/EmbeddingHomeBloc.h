#pragma once

// The embedding station's home: the signed-in user of its app bar, the blocks embedded today,
// the cassette that is open (or about to open) at the embedding screen, and the road of a scanned
// cassette label to one of the station's outcomes.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CassetteDetailsModel.h"
#include "data/models/UserModel.h"
#include "utils/Bloc.h"
#include "utils/OneShotResult.h"
#include "view/widgets/bloc/StationHomeEvents.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

class EmbeddingHomeRepo;
class LoginRepo;
class MasterDataRepo;

struct EmbeddingLoadHomeEvent {
    bool operator==(const EmbeddingLoadHomeEvent&) const = default;
};
struct EmbeddingGetCassetteByUserIdEvent {
    bool operator==(const EmbeddingGetCassetteByUserIdEvent&) const = default;
};
struct EmbeddingGetCassetteDetailsEvent {
    QString scanData; // trimmed
    bool operator==(const EmbeddingGetCassetteDetailsEvent&) const = default;
};
// The microtomy station has an event of the same name: this one lives in its station's namespace.
namespace embedding {
struct CurrentCassetteEvent {
    CassetteDetailsModel cassette;
    bool redoEmbedding = false;
    QString redoEmbeddingReason;
    bool operator==(const CurrentCassetteEvent&) const = default;
};
} // namespace embedding
using EmbeddingHomeEvent = std::variant<EmbeddingLoadHomeEvent, EmbeddingGetCassetteByUserIdEvent,
                                        EmbeddingGetCassetteDetailsEvent, embedding::CurrentCassetteEvent,
                                        stationhome::AppbarRefreshEvent, stationhome::OnLogOutEvent>;

struct EmbeddingHomeInitial {
    bool operator==(const EmbeddingHomeInitial&) const = default;
};
struct EmbeddingHomeLoadedState {
    UserModel userModel;
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfiguration;
    std::optional<QList<CassetteDetailsModel>> cassettesForTheDay; // absent until first loaded
    CassetteDetailsModel currentCassette = CassetteDetailsModel::empty();
    bool overridePreviousStateValidation = false;
    bool redoEmbedding = false;
    QString redoEmbeddingReason;
    bool operator==(const EmbeddingHomeLoadedState&) const = default;
};
struct EmbeddingHomeFailedState {
    QString message;
    bool operator==(const EmbeddingHomeFailedState&) const = default;
};
struct EmbeddingLogoutLoadedState {
    bool sessionExpired = false;
    bool operator==(const EmbeddingLogoutLoadedState&) const = default;
};
using EmbeddingHomeState = std::variant<EmbeddingHomeInitial, EmbeddingHomeLoadedState,
                                        EmbeddingHomeFailedState, EmbeddingLogoutLoadedState>;

class EmbeddingHomeBloc : public Bloc<EmbeddingHomeBloc, EmbeddingHomeState, EmbeddingHomeEvent> {
    Q_OBJECT
public:
    static inline const QString kNoUser = QStringLiteral("errorMsg");
    static inline const QString kUserFailed = QStringLiteral("Failed to get user details");
    static inline const QString kInvalidMaterial = QStringLiteral("Invalid Material");
    static inline const QString kNotProcessing = QStringLiteral("Case is not in Processing Stage.");
    static inline const QString kCompletePreviousStage =
        QStringLiteral("Complete the previous stage of this material to proceed.");
    static inline const QString kRedoQuestion =
        QStringLiteral("Embedding is already completed for this material. Do you wish to redo?");
    static inline const QString kPickerTitle = QStringLiteral("Select a Cassette");
    static inline const QString kStationName = QStringLiteral("Embedding");
    // "Embedding module is not enabled for "<display name>". Please contact Meridane support …"
    static QString notEnabledMessage(const QString& caseTypeDisplayName);

    EmbeddingHomeBloc(EmbeddingHomeRepo& repo, LoginRepo& loginRepo, MasterDataRepo& masterDataRepo,
                      QObject* parent = nullptr);

    QCoro::Task<> on(EmbeddingLoadHomeEvent event);
    QCoro::Task<> on(EmbeddingGetCassetteByUserIdEvent event);
    QCoro::Task<> on(EmbeddingGetCassetteDetailsEvent event);
    void on(embedding::CurrentCassetteEvent event);
    void on(stationhome::AppbarRefreshEvent event);
    QCoro::Task<> on(stationhome::OnLogOutEvent event);

    // The sign-out itself; completes once the state is EmbeddingLogoutLoadedState.
    QCoro::Task<> logOut(bool sessionExpired);

    // The configuration of the embedding form for a cassette's case type; nothing when the
    // station is not enabled for it or on any failure.
    QCoro::Task<std::optional<AccountCaseTypeConfig>> embeddingConfiguration(CassetteDetailsModel cassette);

    // Makes the cassette current and opens the embedding screen for it.
    void openCassette(const CassetteDetailsModel& cassette, const AccountCaseTypeConfig& configuration,
                      bool redoEmbedding = false, const QString& redoEmbeddingReason = QString());
    // "Embedding is already completed…": "No" opens without redo, "Yes" asks the reason first.
    QCoro::Task<> askRedo(CassetteDetailsModel cassette, AccountCaseTypeConfig configuration);
    // The error dialog of a case type without an embedding configuration.
    void showNotEnabled(const CassetteDetailsModel& cassette);

    const EmbeddingHomeLoadedState* loaded() const { return std::get_if<EmbeddingHomeLoadedState>(&state()); }

    // "Previous state…" and, on its override, the reason dialog (audited); then the cassette opens.
    void overridePreviousStage(const CassetteDetailsModel& cassette,
                               const AccountCaseTypeConfig& configuration);

private:
    void replaceLoaded(const std::function<void(EmbeddingHomeLoadedState&)>& change);

    EmbeddingHomeRepo& m_repo;
    LoginRepo& m_loginRepo;
    MasterDataRepo& m_masterDataRepo;
    std::shared_ptr<OneShotResult> m_homeLoad; // the user load that runs now, if any
    quint64 m_session = 0;     // grows at each sign-out; replies of an older session are dropped
    LoadGeneration m_dayLists; // the day's list asked for: an older request's reply is dropped
};
