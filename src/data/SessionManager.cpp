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

// Sign-out removes these by name (all but the control scan, which it keeps), so they need no
// place in the key index (and a first write of one costs a single storage call, not two).
bool isFixedKey(const QString& key)
{
    return key == SessionManager::kUserDetails || key == SessionManager::kApplicationId ||
           key == SessionManager::kLoginType || key == SessionManager::kAutoSaveInSeconds ||
           key == SessionManager::kControlScan || key == SessionManager::kDeviceSettingKey ||
           key == SessionManager::kModulesConfigKey || key == SessionManager::kBoxEncryptionKey;
}

// The control-scan id is the workstation's setting, not the user's: like the preferences, it
// outlives a sign-out.
bool keptAtSignOut(const QString& key)
{
    return key == SessionManager::kControlScan;
}

QString quoted(const char* verb, const QString& key)
{
    return QLatin1String(verb) + QStringLiteral(" \"") + key + QLatin1Char('"');
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// QCoro 0.8 moves from an lvalue given to co_return: values of the copy are always returned as
// copies.
//
// Every awaited task is a named local before its co_await: GCC 12 destroys some temporaries built
// inside a co_await expression twice (a lambda holding a key once freed a key the copy shares).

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
    m_copy.clear();
    m_copyComplete = false;
    ++m_generation;
    m_user.reset();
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

// --- The copy -------------------------------------------------------------------------------------

std::optional<std::optional<QString>> SessionManager::known(const QString& key) const
{
    if (const auto it = m_copy.constFind(key); it != m_copy.constEnd())
        return it->value;
    if (m_copyComplete && !keptAtSignOut(key))
        return std::optional<QString>();
    // A free-form entry that exists is always listed (the index is written first).
    if (m_keyIndex && !isFixedKey(key) && !m_keyIndex->contains(key))
        return std::optional<QString>();
    return std::nullopt;
}

quint64 SessionManager::remember(const QString& key, std::optional<QString> value)
{
    const quint64 stamp = ++m_lastStamp;
    m_copy.insert(key, Copied{std::move(value), stamp});
    return stamp;
}

void SessionManager::forget(const QString& key, quint64 stamp)
{
    const auto it = m_copy.constFind(key);
    if (it == m_copy.constEnd() || it->stamp != stamp)
        return; // changed again (or wiped) since: that change's own outcome counts
    // What the keyring holds after a failed call is not known: its next reader asks it.
    m_copy.erase(it);
    if (key == kUserDetails)
        m_user.reset();
    m_copyComplete = false;
}

void SessionManager::fill(const QString& key, const std::optional<QString>& value, quint64 generation)
{
    std::optional<UserModel> user;
    if (key == kUserDetails && value)
        user = UserModel::fromJson(*value); // a text that is no user fails the read; nothing is kept
    if (generation != m_generation || m_copy.contains(key))
        return;
    remember(key, value);
    if (key == kUserDetails)
        m_user = user;
}

QCoro::Task<std::optional<QString>> SessionManager::readThrough(QString key)
{
    if (const auto copied = known(key))
        co_return std::optional<QString>(*copied);
    const quint64 generation = m_generation;
    std::function<QCoro::Task<std::optional<QString>>()> operation =
        [this, key, generation]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<std::optional<QString>> reading = readEntry(key);
        std::optional<QString> value = co_await std::move(reading);
        fill(key, value, generation);
        co_return value;
    };
    QCoro::Task<std::optional<QString>> queued =
        enqueue<std::optional<QString>>(quoted("reading", key), std::move(operation));
    std::optional<QString> value = co_await std::move(queued);
    co_return value;
}

QCoro::Task<> SessionManager::writeThrough(QString key, QString value)
{
    const quint64 stamp = remember(key, value);
    if (!isFixedKey(key))
        m_waitingKeys.insert(key);
    return enqueue<void>(quoted("writing", key), [this, key, value, stamp]() -> QCoro::Task<> {
        try {
            QCoro::Task<> writing = writeEntry(key, value);
            co_await std::move(writing);
        } catch (...) {
            forget(key, stamp);
            throw;
        }
    });
}

QCoro::Task<> SessionManager::writeThroughIf(quint64 epoch, QString key, QString value)
{
    if (epoch != m_epoch)
        return nothing(); // the session that asked has ended: its answer goes with it
    return writeThrough(std::move(key), std::move(value));
}

QCoro::Task<> SessionManager::deleteThrough(QString key)
{
    const quint64 stamp = remember(key, std::nullopt);
    if (key == kUserDetails)
        m_user.reset();
    return enqueue<void>(quoted("deleting", key), [this, key, stamp]() -> QCoro::Task<> {
        try {
            QCoro::Task<> deleting = deleteEntry(key);
            co_await std::move(deleting);
        } catch (...) {
            forget(key, stamp);
            throw;
        }
    });
}

// --- Entries and the key index (inside queued operations only) ----------------------------------

QCoro::Task<QStringList> SessionManager::keyIndex()
{
    if (!m_keyIndex) {
        QCoro::Task<std::optional<QString>> reading = SecureStorage::current().read(kKeyIndex);
        const std::optional<QString> stored = co_await std::move(reading);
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
    const QString text = QString::fromUtf8(json::compact(QJsonArray::fromStringList(keys)));
    QCoro::Task<> writing = SecureStorage::current().write(kKeyIndex, text);
    co_await std::move(writing);
    m_keyIndex = keys;
}

QCoro::Task<std::optional<QString>> SessionManager::readEntry(QString key)
{
    // No co_await inside a short-circuit operand: GCC 12 destroys the awaiter it skipped.
    if (!isFixedKey(key)) {
        QCoro::Task<QStringList> listing = keyIndex();
        const QStringList keys = co_await std::move(listing);
        if (!keys.contains(key))
            co_return std::nullopt; // never written, or deleted: no keyring call for it
    }
    QCoro::Task<std::optional<QString>> reading = SecureStorage::current().read(key);
    std::optional<QString> value = co_await std::move(reading);
    co_return value;
}

QCoro::Task<> SessionManager::writeEntry(QString key, QString value)
{
    if (!isFixedKey(key)) {
        // The index is written first: an entry that exists is always listed.
        QCoro::Task<QStringList> listing = keyIndex();
        QStringList keys = co_await std::move(listing);
        m_waitingKeys.remove(key);
        if (!keys.contains(key)) {
            keys.append(key);
            // A key listed before its entry is written only costs its reader a keyring call.
            for (const QString& waiting : std::as_const(m_waitingKeys))
                if (!keys.contains(waiting))
                    keys.append(waiting);
            QCoro::Task<> saving = saveKeyIndex(keys);
            co_await std::move(saving);
        }
    }
    QCoro::Task<> writing = SecureStorage::current().write(key, value);
    co_await std::move(writing);
}

QCoro::Task<> SessionManager::deleteEntry(QString key)
{
    QCoro::Task<> removing = SecureStorage::current().remove(key);
    co_await std::move(removing);
    if (isFixedKey(key))
        co_return;
    QCoro::Task<QStringList> listing = keyIndex();
    QStringList keys = co_await std::move(listing);
    if (keys.removeAll(key) > 0) {
        QCoro::Task<> saving = saveKeyIndex(keys);
        co_await std::move(saving);
    }
}

// --- User ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<UserModel>> SessionManager::getUserDetails()
{
    if (m_user)
        co_return std::optional<UserModel>(m_user);
    QCoro::Task<std::optional<QString>> reading = readThrough(kUserDetails);
    const std::optional<QString> text = co_await std::move(reading);
    if (!text)
        co_return std::nullopt;
    co_return UserModel::fromJson(*text); // read from the keyring, where it decoded already
}

QCoro::Task<> SessionManager::setUserDetails(UserModel user)
{
    QCoro::Task<> written = writeThrough(kUserDetails, user.toJson());
    m_user = user;
    Utils::setTimeZones(user.timeZone, user.applicationTimeZone);
    return written;
}

QCoro::Task<> SessionManager::deleteUserDetail()
{
    return deleteThrough(kUserDetails);
}

// --- Texts --------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SessionManager::getApplicationId()
{
    return readThrough(kApplicationId);
}

QCoro::Task<> SessionManager::setApplicationId(QString applicationId)
{
    return writeThrough(kApplicationId, std::move(applicationId));
}

QCoro::Task<std::optional<QString>> SessionManager::getLoginType()
{
    return readThrough(kLoginType);
}

QCoro::Task<> SessionManager::setLoginType(QString loginType)
{
    return writeThrough(kLoginType, std::move(loginType));
}

QCoro::Task<> SessionManager::deleteLoginType()
{
    return deleteThrough(kLoginType);
}

QCoro::Task<std::optional<QString>> SessionManager::getAutoSaveInSeconds()
{
    return readThrough(kAutoSaveInSeconds);
}

QCoro::Task<> SessionManager::setAutoSaveInSeconds(QString seconds)
{
    return writeThrough(kAutoSaveInSeconds, std::move(seconds));
}

QCoro::Task<> SessionManager::setAutoSaveInSecondsIf(quint64 epoch, QString seconds)
{
    return writeThroughIf(epoch, kAutoSaveInSeconds, std::move(seconds));
}

QCoro::Task<std::optional<QString>> SessionManager::getControlScan()
{
    return readThrough(kControlScan);
}

QCoro::Task<> SessionManager::setControlScan(QString controlScan)
{
    return writeThrough(kControlScan, std::move(controlScan));
}

QCoro::Task<std::optional<QString>> SessionManager::getDeviceSettingConfig()
{
    return readThrough(kDeviceSettingKey);
}

QCoro::Task<> SessionManager::setDeviceSettingConfig(QString config)
{
    return writeThrough(kDeviceSettingKey, std::move(config));
}

QCoro::Task<std::optional<QString>> SessionManager::getModulesJsonConfig()
{
    return readThrough(kModulesConfigKey);
}

QCoro::Task<> SessionManager::setModuleSettingsConfig(QString config)
{
    return writeThrough(kModulesConfigKey, std::move(config));
}

QCoro::Task<> SessionManager::deleteModulesJsonConfig()
{
    return deleteThrough(kModulesConfigKey);
}

QCoro::Task<std::optional<QString>> SessionManager::getOrganizationAttributesData(QString key)
{
    return readThrough(std::move(key));
}

QCoro::Task<> SessionManager::setOrganizationAttributesData(QString key, QString value)
{
    return writeThrough(std::move(key), std::move(value));
}

QCoro::Task<> SessionManager::setOrganizationAttributesDataIf(quint64 epoch, QString key, QString value)
{
    return writeThroughIf(epoch, std::move(key), std::move(value));
}

QCoro::Task<> SessionManager::deleteOrganizationAttributesData(QString key)
{
    return deleteThrough(std::move(key));
}

// --- Start and sign-out -------------------------------------------------------------------------

QCoro::Task<> SessionManager::preload()
{
    QStringList keys;
    for (const QString& key : {kUserDetails, kApplicationId, kLoginType, kAutoSaveInSeconds, kControlScan,
                               kDeviceSettingKey, kModulesConfigKey})
        if (!known(key))
            keys.append(key);
    const quint64 generation = m_generation;
    return enqueue<void>(QStringLiteral("reading the session"), [this, keys, generation]() -> QCoro::Task<> {
        QCoro::Task<QStringList> listing = keyIndex();
        co_await std::move(listing);
        for (const QString& key : keys) {
            if (known(key))
                continue; // written meanwhile
            QCoro::Task<std::optional<QString>> reading = SecureStorage::current().read(key);
            const std::optional<QString> value = co_await std::move(reading);
            try {
                fill(key, value, generation);
            } catch (const JsonReadError&) {
                // A damaged user is left to its reader, which reports it.
            }
        }
    });
}

QCoro::Task<> SessionManager::flush()
{
    return enqueue<void>(QStringLiteral("flushing"), []() -> QCoro::Task<> { co_return; });
}

QCoro::Task<> SessionManager::deleteLocalCacheKey()
{
    m_copy.removeIf([](QHash<QString, Copied>::iterator it) { return !keptAtSignOut(it.key()); });
    m_user.reset();
    m_copyComplete = true;
    ++m_epoch;
    const quint64 generation = ++m_generation;
    return enqueue<void>(QStringLiteral("deleting every entry"), [this, generation]() -> QCoro::Task<> {
        SecureStorage::beginWipe();
        QCoro::Task<QStringList> listing = keyIndex();
        QStringList keys = co_await std::move(listing);
        for (const QString& known : {kUserDetails, kApplicationId, kLoginType, kAutoSaveInSeconds,
                                     kDeviceSettingKey, kModulesConfigKey, kBoxEncryptionKey})
            if (!keys.contains(known))
                keys.append(known);

        // Try every entry; the first failure is reported once all have been tried.
        std::exception_ptr firstError;
        for (const QString& key : keys) {
            try {
                QCoro::Task<> removing = SecureStorage::current().remove(key);
                co_await std::move(removing);
            } catch (...) {
                if (!firstError)
                    firstError = std::current_exception();
            }
        }
        if (!firstError) {
            try {
                // The index goes last, so a wipe that failed half-way can be repeated.
                QCoro::Task<> removing = SecureStorage::current().remove(kKeyIndex);
                co_await std::move(removing);
                m_keyIndex = QStringList();
            } catch (...) {
                firstError = std::current_exception();
            }
        }
        if (firstError) {
            // Some entries may still be there: keys the copy does not hold are read again.
            if (generation == m_generation)
                m_copyComplete = false;
            std::rethrow_exception(firstError);
        }
    });
}

#include "moc_SessionManager.cpp"
