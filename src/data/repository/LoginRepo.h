#pragma once

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/UserModel.h"
#include "data/services/DeviceInformation.h"
#include "data/services/oauth_login/DesktopOAuthManager.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class ApiServices;

// The workstation identity sent with both sign-in requests.
struct WorkstationIdentity {
    QString controlScan; // "" when unset
    DeviceInformation device;
    QString ipAddress;     // "" when none
    QString workstationId; // "" when unset
};

// The two organisation configurations; "" where nothing was fetched.
struct DeviceAndModuleConfig {
    QString deviceSettingConfig;
    QString modulesConfig;
    bool operator==(const DeviceAndModuleConfig&) const = default;
};

// How a badge sign-in ended.
struct QrSignInResult {
    std::optional<UserModel> user;
    bool unknownTenant = false; // the badge names a tenant the settings do not list
};

// The repository behind sign-in, the organisation's device and station configuration, the
// previous-state override audit, the case-type configuration and the jar look-up.
class LoginRepo {
public:
    explicit LoginRepo(DesktopOAuthManager& oauth = DesktopOAuthManager::instance());

    static inline const QString kLoginPath = QStringLiteral("api/v2/loggedinuserdetails");
    static inline const QString kQrLoginPath = QStringLiteral("api/v2/loginusingqr");
    static inline const QString kConfigPath = QStringLiteral("api/v2/masterdata/getmxextattr");
    static inline const QString kAuditPath = QStringLiteral("api/v1/microtomy/recordaudit");
    static inline const QString kCaseTypeConfigPath =
        QStringLiteral("api/v2/masterdata/getaccountcasetypeconfig");
    static inline const QString kJarDetailsPath = QStringLiteral("api/v2/scanjarlabel");

    QCoro::Task<BrowserSignInResult> loginDesktop(QString loginId);
    // A newer sign-in (a badge scan) ends the browser sign-in still waiting.
    void cancelDesktopLogin() { m_oauth.cancel(); }
    // Readies the connections a sign-in goes over, while the sign-in screen waits for the user.
    void prepareConnections();
    // Failures reach the caller.
    QCoro::Task<> logoutDesktop();

    // The users of one application for the signed-in e-mail; a "failure" reply gives one record
    // holding the status message. Nothing when no reply or any other status. Throws
    // JsonReadError when the users cannot be read.
    QCoro::Task<std::optional<QList<UserModel>>> getUserInfoViaEmail(QString applicationId, QString loginId,
                                                                     WorkstationIdentity identity);
    // Closes the loading overlay the login screen opened, exactly once. Never throws.
    QCoro::Task<QrSignInResult> getUserInfoViaQr(QString qrCode, WorkstationIdentity identity);

    static QString getDeviceId(const DeviceInformation& device);
    static QString getDeviceName(const DeviceInformation& device);

    QCoro::Task<DeviceAndModuleConfig> getDeviceAndModuleSettingsConfig();

    // Posts the audit of a previous-state override and waits for the answer; true once the back
    // end accepted it.
    QCoro::Task<bool> recordAuditForPreviousStateValidation(QString actionDetails, QString actionPerformed,
                                                            qint64 caseId, QString caseStatus,
                                                            qint64 materialId, QString materialType,
                                                            QString previousState, QString reason);

    // The form configuration of a station for a lab account and case type, from the session's
    // cache or the back end; nothing when the station is not enabled for it (also for a success
    // without any configuration). A configuration that does not read throws to the caller.
    QCoro::Task<std::optional<AccountCaseTypeConfig>> getCaseTypeConfig(QString status, QString caseType,
                                                                        qint64 labAccountId);
    static QString caseTypeConfigCacheKey(const QString& status, qint64 labAccountId,
                                          const QString& caseType);

    // Jars of the case a scanned label names; nothing when the look-up fails. A reply whose jars
    // cannot be read throws to the caller.
    QCoro::Task<std::optional<QList<JarDetailsModel>>> getJarDetails(QString scanData);

private:
    static OrderedJson identityBody(OrderedJson body, const WorkstationIdentity& identity);

    DesktopOAuthManager& m_oauth;
};
