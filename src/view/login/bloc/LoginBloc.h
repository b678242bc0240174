#pragma once

#include "data/repository/LoginRepo.h"
#include "utils/Bloc.h"
#include "view/login/bloc/LoginBlocEvents.h"
#include "view/login/bloc/LoginBlocStates.h"

#include <QHash>

class EmbeddingAreaRepo;
class PrintConfigurationRepo;

// Signs the user in (browser or badge), carries the workstation's configuration in its loaded
// state for the whole run, and records the audit of previous-state overrides. Sign-out empties it
// (resetToInitial), and a reply of the session that ended changes nothing.
class LoginBloc : public Bloc<LoginBloc, LoginState, LoginEvent> {
public:
    LoginBloc(EmbeddingAreaRepo& embeddingAreaRepo, LoginRepo& loginRepo, PrintConfigurationRepo& printRepo,
              QObject* parent = nullptr);

    static inline const QString kMultipleLogins = QStringLiteral(
        "Multiple Logins Detected. Please re-login or use a different browser/private window to continue.");
    static inline const QString kGM002 =
        QStringLiteral("Error GM002: Unable to Login. Please contact Meridane support.");
    static inline const QString kGM003 =
        QStringLiteral("Error GM003: User password is expired. Please contact Administrator.");
    static inline const QString kGM004 =
        QStringLiteral("Error GM004: User is locked out. Please contact Administrator.");
    static inline const QString kGM005 = QStringLiteral("Error GM005: Incorrect username/password.");
    static inline const QString kGM006 =
        QStringLiteral("Error GM006: Username is disabled. Please contact Administrator.");
    static inline const QString kBrowserFailed =
        QStringLiteral("Sign-in in the browser was not completed. Please try again.");
    static inline const QString kBrowserTimedOut =
        QStringLiteral("Sign-in in the browser timed out. Please try again.");
    static inline const QString kUnknownBadge =
        QStringLiteral("This badge belongs to an unknown laboratory. Please contact Administrator.");
    static inline const QString kAuditFailed =
        QStringLiteral("The override could not be recorded. Please inform your supervisor.");

    // The message for a user's error text ("" when the user may sign in).
    static QString messageForUserError(const QString& error);

    // What a sign-in would pay for first (the network thread, TLS, the handshake), done while
    // the screen waits for the user; nothing is sent.
    void prepareSignIn() { m_loginRepo.prepareConnections(); }

    // Sign-out, once the session store is cleared: the ended session's configuration goes and its
    // replies drop. A sign-in begun after the clearing started belongs to the next session and
    // goes on (the station selection shows the sign-in screen while its sign-out runs).
    void endSession();

    QCoro::Task<> on(OnLoginEvent event);
    QCoro::Task<> on(DeviceAndModuleSettingConfiguration event);
    QCoro::Task<> on(PreviousStateValidationCmtsEvent event);
    QCoro::Task<> on(RecordAuditEvent event);
    QCoro::Task<> on(GetPrintingServicesEvent event);
    QCoro::Task<> on(RedoEmbeddingCmtsEvent event);

private:
    struct TemplateKind {
        QString cacheSuffix;
        QString type;
        QList<OrganizationCommentsModel> LoginLoadedState::*field;
    };

    QCoro::Task<> loginEvent(OnLoginEvent event);
    QCoro::Task<WorkstationIdentity> workstationIdentity();
    // The accounts of the browser's user in every application it is registered in.
    QCoro::Task<QList<AccountEntry>> collectAccounts(QJsonObject record, WorkstationIdentity identity,
                                                     quint64 attempt);
    QCoro::Task<> loadTemplates(QString labOrgId, TemplateKind kind);
    void replaceLoaded(const std::function<void(LoginLoadedState&)>& change);
    bool isCurrent(quint64 attempt) const { return attempt == m_attempt; }

    EmbeddingAreaRepo& m_embeddingAreaRepo;
    LoginRepo& m_loginRepo;
    PrintConfigurationRepo& m_printRepo;
    quint64 m_attempt = 0; // the newest sign-in; older ones stop at their next step
    // A sign-in stored its user and login type and its configuration is not in yet.
    bool m_userPending = false;
    quint64 m_attemptEpoch = 0; // the session store's epoch when the newest sign-in began
    // The newest template load of each kind, by cache suffix: an older one's list is not shown.
    QHash<QString, LoadGeneration> m_templateLoads;
};
