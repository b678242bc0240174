#pragma once

// The workstation's session store over the platform's secure storage: the signed-in user, the
// tenant's application id, how the user signed in, the auto-save interval, the control-scan id,
// the device and modules configurations and a free-form cache of organisation configuration.
//
// Every storage access runs through one serial queue, so a keyring call never overtakes an
// earlier write or delete. In front of the keyring sits a write-through copy of the entries: the
// first read of a key goes to the keyring (through the queue), later reads are answered from
// memory; a write or delete changes the copy at once and reaches the keyring in its turn. This
// process is the only writer of these entries (a second instance ends before it opens any
// store), so the copy always answers what the keyring would. A failing storage call (or a stored
// user that does not decode) is logged as "SecureStorage error" and the caller's task throws that
// error; a failed write or delete leaves its key to be read from the keyring again; later
// operations run normally.

#include "data/models/UserModel.h"
#include "utils/SerialQueue.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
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

    // The free-form cache.
    QCoro::Task<std::optional<QString>> getOrganizationAttributesData(QString key);
    QCoro::Task<> setOrganizationAttributesData(QString key, QString value);
    QCoro::Task<> deleteOrganizationAttributesData(QString key);

    // Sign-out: clears the copy at once and deletes every entry of the secure storage, the local
    // box's key included but the control-scan id (a workstation setting), and starts a new session
    // epoch. Preferences are not touched.
    QCoro::Task<> deleteLocalCacheKey();

    // Which session the store serves; every sign-out wipe advances it. A look-up reads it before
    // its request and caches the reply through the writes below, which drop the value when a
    // sign-out came in between: an ended session's reply is not kept for the next one.
    quint64 sessionEpoch() const { return m_epoch; }
    QCoro::Task<> setOrganizationAttributesDataIf(quint64 epoch, QString key, QString value);
    QCoro::Task<> setAutoSaveInSecondsIf(quint64 epoch, QString seconds);

    // Reads the entries a sign-in needs, and the key index, into the copy in one queued
    // operation, so the sign-in and the first scans after it need not wait on the keyring.
    QCoro::Task<> preload();

    // Completes once every operation queued before it has run: the changes made so far are in the
    // keyring (or failed).
    QCoro::Task<> flush();

    // Forgets the copy (tests start from a clean process state with it, or change the keyring
    // behind the store's back).
    void resetCache();

private:
    explicit SessionManager(QObject* parent);

    template <class T> QCoro::Task<T> enqueue(QString what, std::function<QCoro::Task<T>()> operation);

    // What the copy knows of a key: its value (an empty optional inside: holds nothing), or no
    // answer when the keyring has to be asked.
    std::optional<std::optional<QString>> known(const QString& key) const;
    // Changes the copy at once; gives the stamp the change carries.
    quint64 remember(const QString& key, std::optional<QString> value);
    // After a failed write or delete, unless a later change of the key was made meanwhile.
    void forget(const QString& key, quint64 stamp);
    // Keeps what a queued read found, unless the copy changed that key (or was wiped) meanwhile.
    void fill(const QString& key, const std::optional<QString>& value, quint64 generation);

    QCoro::Task<std::optional<QString>> readThrough(QString key);
    QCoro::Task<> writeThrough(QString key, QString value);
    QCoro::Task<> writeThroughIf(quint64 epoch, QString key, QString value);
    QCoro::Task<> deleteThrough(QString key);

    // Run inside a queued operation only.
    QCoro::Task<std::optional<QString>> readEntry(QString key);
    QCoro::Task<> writeEntry(QString key, QString value);
    QCoro::Task<> deleteEntry(QString key);
    QCoro::Task<QStringList> keyIndex();
    QCoro::Task<> saveKeyIndex(QStringList keys);

    struct Copied {
        std::optional<QString> value;
        quint64 stamp = 0;
    };

    SerialQueue m_queue;
    QHash<QString, Copied> m_copy;
    // After a sign-out every key the copy does not list holds nothing (the control scan aside).
    bool m_copyComplete = false;
    // Changes when the copy is wiped or dropped as a whole: a read queued before does not fill it.
    quint64 m_generation = 0;
    quint64 m_lastStamp = 0;
    quint64 m_epoch = 0;             // sessionEpoch()
    std::optional<UserModel> m_user; // the copy's "UserDetails", decoded
    // The keyring's key index as our completed operations left it, once read.
    std::optional<QStringList> m_keyIndex;
    // Free-form keys whose write waits in the queue: listed in the index together with the first
    // of them written, so a burst of new keys costs one index write, not one each.
    QSet<QString> m_waitingKeys;
};
