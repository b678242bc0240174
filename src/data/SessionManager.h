#pragma once

// The workstation's session store over the platform's secure storage: the signed-in user, the
// tenant's application id, how the user signed in, the auto-save interval, the control-scan id,
// the device and modules configurations and a free-form cache of organisation configuration.
//
// Every storage access runs through one serial queue, so a read never overtakes an earlier
// write or delete. The common values are also kept in memory; a cache-first getter answers from
// memory without queueing. A failing storage call (or a stored user that does not decode) is
// logged as "SecureStorage error" and the caller's task throws that error; later operations run
// normally.

#include "data/models/UserModel.h"
#include "utils/SerialQueue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class SessionManager : public QObject {
    Q_OBJECT
public:
    static SessionManager& instance();

    static inline const QString kUserDetails = QStringLiteral("UserDetails");
    static inline const QString kApplicationId = QStringLiteral("ApplicationId");
    static inline const QString kLoginType = QStringLiteral("LoginType");
    static inline const QString kAutoSaveInSeconds = QStringLiteral("AutoSaveInSeconds");
    static inline const QString kControlScan = QStringLiteral("ControlScan");
    static inline const QString kDeviceSettingKey = QStringLiteral("DeviceSettingKey");
    static inline const QString kModulesConfigKey = QStringLiteral("ModulesConfigKey");
    // The local box's key lives in the same storage and goes with every sign-out.
    static inline const QString kBoxEncryptionKey = QStringLiteral("box_encryption_key");
    // Our own list of the keys written: the platform's store cannot list its entries.
    static inline const QString kKeyIndex = QStringLiteral("QuorvexPlus.keyIndex");

    // Throws when the storage fails or the stored text is not a user record.
    QCoro::Task<std::optional<UserModel>> getUserDetails();
    QCoro::Task<> setUserDetails(UserModel user);
    QCoro::Task<> deleteUserDetail();

    QCoro::Task<std::optional<QString>> getApplicationId();
    QCoro::Task<> setApplicationId(QString applicationId);

    QCoro::Task<std::optional<QString>> getLoginType();
    QCoro::Task<> setLoginType(QString loginType);
    QCoro::Task<> deleteLoginType();

    QCoro::Task<std::optional<QString>> getAutoSaveInSeconds();
    QCoro::Task<> setAutoSaveInSeconds(QString seconds);

    QCoro::Task<std::optional<QString>> getControlScan();
    QCoro::Task<> setControlScan(QString controlScan);

    QCoro::Task<std::optional<QString>> getDeviceSettingConfig();
    QCoro::Task<> setDeviceSettingConfig(QString config);

    QCoro::Task<std::optional<QString>> getModulesJsonConfig();
    QCoro::Task<> setModuleSettingsConfig(QString config);
    // A damaged station-selection text goes, so the next reading fetches it again.
    QCoro::Task<> deleteModulesJsonConfig();

    // The free-form cache: no memory copy, always through the queue.
    QCoro::Task<std::optional<QString>> getOrganizationAttributesData(QString key);
    QCoro::Task<> setOrganizationAttributesData(QString key, QString value);
    QCoro::Task<> deleteOrganizationAttributesData(QString key);

    // Sign-out: clears every cached value and deletes every entry of the secure storage,
    // the local box's key included. Preferences are not touched.
    QCoro::Task<> deleteLocalCacheKey();

    // Forgets the cached values (tests start from a clean process state with it).
    void resetCache();

private:
    explicit SessionManager(QObject* parent);

    template <class T> QCoro::Task<T> enqueue(QString what, std::function<QCoro::Task<T>()> operation);

    QCoro::Task<std::optional<QString>> queuedRead(QString key, std::optional<QString>* cache);
    // The cached value when there is one, else a queued read that fills the cache.
    QCoro::Task<std::optional<QString>> cachedRead(QString key, std::optional<QString>* cache);
    QCoro::Task<> queuedWrite(QString key, QString value, std::optional<QString>* cache);
    QCoro::Task<> queuedDelete(QString key, std::optional<QString>* cache);

    // Run inside a queued operation only.
    QCoro::Task<> writeEntry(QString key, QString value);
    QCoro::Task<> deleteEntry(QString key);
    QCoro::Task<QStringList> keyIndex();
    QCoro::Task<> saveKeyIndex(QStringList keys);

    SerialQueue m_queue;
    std::optional<UserModel> m_user;
    std::optional<QString> m_applicationId;
    std::optional<QString> m_loginType;
    std::optional<QString> m_autoSaveInSeconds;
    std::optional<QString> m_controlScan;
    std::optional<QString> m_deviceSettingConfig;
    std::optional<QString> m_modulesConfig;
    std::optional<QStringList> m_keyIndex; // loaded on first use
};
