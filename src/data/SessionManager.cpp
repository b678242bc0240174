#include "data/SessionManager.h"

#include "data/SecureStorage.h"
#include "data/models/JsonRead.h"
#include "utils/Console.h"
#include "utils/DateTimeUtils.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
QPointer<SessionManager> g_instance;
}

// QCoro 0.8 moves from an lvalue given to co_return: cached members are always returned as copies.

SessionManager& SessionManager::instance()
{
    if (!g_instance)
        g_instance = new SessionManager(QCoreApplication::instance());
    return *g_instance;
}

SessionManager::SessionManager(QObject* parent) : QObject(parent)
{
}

void SessionManager::resetCache()
{
    m_user.reset();
    m_applicationId.reset();
    m_loginType.reset();
    m_autoSaveInSeconds.reset();
    m_controlScan.reset();
    m_deviceSettingConfig.reset();
    m_modulesConfig.reset();
    m_keyIndex.reset();
}

template <class T>
QCoro::Task<T> SessionManager::enqueue(QString what, std::function<QCoro::Task<T>()> operation)
{
    return m_queue.enqueue<T>(std::move(operation), [what](std::exception_ptr error) {
        // The operation and key name stand in for a stack trace; values never reach the log.
        Console::line(QStringLiteral("SecureStorage error: "),
                      Console::describe(error) + QStringLiteral(" (") + what + QLatin1Char(')'));
    });
}

// --- Entries and the key index (inside queued operations only) ----------------------------------

QCoro::Task<QStringList> SessionManager::keyIndex()
{
    if (!m_keyIndex) {
        const std::optional<QString> stored = co_await SecureStorage::current().read(kKeyIndex);
        QStringList keys;
        if (stored) {
            // Our own entry; a damaged one starts over rather than blocking every write.
            for (const QJsonValue& v : QJsonDocument::fromJson(stored->toUtf8()).array())
                keys.append(v.toString());
        }
        m_keyIndex = keys;
    }
    co_return QStringList(*m_keyIndex);
}

QCoro::Task<> SessionManager::saveKeyIndex(QStringList keys)
{
    co_await SecureStorage::current().write(
        kKeyIndex, QString::fromUtf8(json::compact(QJsonArray::fromStringList(keys))));
    m_keyIndex = keys;
}

namespace {

// Sign-out removes these by name, so they need no place in the key index (and a first write of
// one costs a single storage call, not two).
bool isFixedKey(const QString& key)
{
    return key == SessionManager::kUserDetails || key == SessionManager::kApplicationId ||
           key == SessionManager::kLoginType || key == SessionManager::kAutoSaveInSeconds ||
           key == SessionManager::kControlScan || key == SessionManager::kDeviceSettingKey ||
           key == SessionManager::kModulesConfigKey || key == SessionManager::kBoxEncryptionKey;
}

} // namespace

QCoro::Task<> SessionManager::writeEntry(QString key, QString value)
{
    if (isFixedKey(key)) {
        co_await SecureStorage::current().write(key, value);
        co_return;
    }
    // The index is written first: an entry that exists is always listed.
    QStringList keys = co_await keyIndex();
    if (!keys.contains(key)) {
        keys.append(key);
        co_await saveKeyIndex(keys);
    }
    co_await SecureStorage::current().write(key, value);
}

QCoro::Task<> SessionManager::deleteEntry(QString key)
{
    co_await SecureStorage::current().remove(key);
    QStringList keys = co_await keyIndex();
    if (keys.removeAll(key) > 0)
        co_await saveKeyIndex(keys);
}

// --- Generic cached text values -----------------------------------------------------------------

QCoro::Task<std::optional<QString>> SessionManager::queuedRead(QString key, std::optional<QString>* cache)
{
    return enqueue<std::optional<QString>>(QStringLiteral("reading \"") + key + QLatin1Char('"'),
                                           [key, cache]() -> QCoro::Task<std::optional<QString>> {
                                               std::optional<QString> value =
                                                   co_await SecureStorage::current().read(key);
                                               if (cache)
                                                   *cache = value;
                                               co_return value;
                                           });
}

QCoro::Task<std::optional<QString>> SessionManager::cachedRead(QString key, std::optional<QString>* cache)
{
    if (*cache)
        co_return std::optional<QString>(*cache); // a copy: co_return would move from the cache
    co_return co_await queuedRead(std::move(key), cache);
}

QCoro::Task<> SessionManager::queuedWrite(QString key, QString value, std::optional<QString>* cache)
{
    return enqueue<void>(QStringLiteral("writing \"") + key + QLatin1Char('"'),
                         [this, key, value, cache]() -> QCoro::Task<> {
                             if (cache)
                                 *cache = value;
                             co_await writeEntry(key, value);
                         });
}

QCoro::Task<> SessionManager::queuedDelete(QString key, std::optional<QString>* cache)
{
    return enqueue<void>(QStringLiteral("deleting \"") + key + QLatin1Char('"'),
                         [this, key, cache]() -> QCoro::Task<> {
                             if (cache)
                                 cache->reset();
                             co_await deleteEntry(key);
                         });
}

// --- User ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<UserModel>> SessionManager::getUserDetails()
{
    if (m_user)
        co_return std::optional<UserModel>(m_user);
    co_return co_await enqueue<std::optional<UserModel>>(
        QStringLiteral("reading \"UserDetails\""), [this]() -> QCoro::Task<std::optional<UserModel>> {
            const std::optional<QString> text = co_await SecureStorage::current().read(kUserDetails);
            if (!text)
                co_return std::nullopt;
            UserModel user = UserModel::fromJson(*text);
            m_user = user;
            co_return user;
        });
}

QCoro::Task<> SessionManager::setUserDetails(UserModel user)
{
    return enqueue<void>(QStringLiteral("writing \"UserDetails\""), [this, user]() -> QCoro::Task<> {
        m_user = user;
        Utils::setTimeZones(user.timeZone, user.applicationTimeZone);
        co_await writeEntry(kUserDetails, user.toJson());
    });
}

QCoro::Task<> SessionManager::deleteUserDetail()
{
    return enqueue<void>(QStringLiteral("deleting \"UserDetails\""), [this]() -> QCoro::Task<> {
        m_user.reset();
        co_await deleteEntry(kUserDetails);
    });
}

// --- Texts --------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SessionManager::getApplicationId()
{
    return cachedRead(kApplicationId, &m_applicationId);
}

QCoro::Task<> SessionManager::setApplicationId(QString applicationId)
{
    return queuedWrite(kApplicationId, std::move(applicationId), &m_applicationId);
}

QCoro::Task<std::optional<QString>> SessionManager::getLoginType()
{
    return cachedRead(kLoginType, &m_loginType);
}

QCoro::Task<> SessionManager::setLoginType(QString loginType)
{
    return queuedWrite(kLoginType, std::move(loginType), &m_loginType);
}

QCoro::Task<> SessionManager::deleteLoginType()
{
    return queuedDelete(kLoginType, &m_loginType);
}

QCoro::Task<std::optional<QString>> SessionManager::getAutoSaveInSeconds()
{
    // An empty cached interval is no interval: ask the storage.
    if (m_autoSaveInSeconds && !m_autoSaveInSeconds->isEmpty())
        co_return std::optional<QString>(m_autoSaveInSeconds);
    co_return co_await queuedRead(kAutoSaveInSeconds, &m_autoSaveInSeconds);
}

QCoro::Task<> SessionManager::setAutoSaveInSeconds(QString seconds)
{
    return queuedWrite(kAutoSaveInSeconds, std::move(seconds), &m_autoSaveInSeconds);
}

QCoro::Task<std::optional<QString>> SessionManager::getControlScan()
{
    return cachedRead(kControlScan, &m_controlScan);
}

QCoro::Task<> SessionManager::setControlScan(QString controlScan)
{
    return queuedWrite(kControlScan, std::move(controlScan), &m_controlScan);
}

QCoro::Task<std::optional<QString>> SessionManager::getDeviceSettingConfig()
{
    return queuedRead(kDeviceSettingKey, &m_deviceSettingConfig);
}

QCoro::Task<> SessionManager::setDeviceSettingConfig(QString config)
{
    return queuedWrite(kDeviceSettingKey, std::move(config), &m_deviceSettingConfig);
}

QCoro::Task<std::optional<QString>> SessionManager::getModulesJsonConfig()
{
    return queuedRead(kModulesConfigKey, &m_modulesConfig);
}

QCoro::Task<> SessionManager::setModuleSettingsConfig(QString config)
{
    return queuedWrite(kModulesConfigKey, std::move(config), &m_modulesConfig);
}

QCoro::Task<> SessionManager::deleteModulesJsonConfig()
{
    return queuedDelete(kModulesConfigKey, &m_modulesConfig);
}

QCoro::Task<std::optional<QString>> SessionManager::getOrganizationAttributesData(QString key)
{
    return queuedRead(std::move(key), nullptr);
}

QCoro::Task<> SessionManager::setOrganizationAttributesData(QString key, QString value)
{
    return queuedWrite(std::move(key), std::move(value), nullptr);
}

QCoro::Task<> SessionManager::deleteOrganizationAttributesData(QString key)
{
    return queuedDelete(std::move(key), nullptr);
}

// --- Sign-out -----------------------------------------------------------------------------------

QCoro::Task<> SessionManager::deleteLocalCacheKey()
{
    return enqueue<void>(QStringLiteral("deleting every entry"), [this]() -> QCoro::Task<> {
        m_user.reset();
        m_applicationId.reset();
        m_loginType.reset();
        m_autoSaveInSeconds.reset();
        m_controlScan.reset();
        m_deviceSettingConfig.reset();
        m_modulesConfig.reset();

        QStringList keys = co_await keyIndex();
        for (const QString& known : {kUserDetails, kApplicationId, kLoginType, kAutoSaveInSeconds,
                                     kControlScan, kDeviceSettingKey, kModulesConfigKey, kBoxEncryptionKey})
            if (!keys.contains(known))
                keys.append(known);

        // Try every entry; the first failure is reported once all have been tried.
        std::exception_ptr firstError;
        for (const QString& key : keys) {
            try {
                co_await SecureStorage::current().remove(key);
            } catch (...) {
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
        if (firstError)
            std::rethrow_exception(firstError);
        // The index goes last, so a wipe that failed half-way can be repeated.
        co_await SecureStorage::current().remove(kKeyIndex);
        m_keyIndex = QStringList();
    });
}

#include "moc_SessionManager.cpp"
