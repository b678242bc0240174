/*
 * Sets up the private store folder, obtains the box key and derives from it a secret that lasts
 * for this run and turns labels into entry keys. initialize() has to finish before a box is
 * opened, and initializeKeyEncryption() before an entry key is made. The box key lives in the
 * secure storage and outlasts the process, while the derived secret exists only in memory until
 * reset().
 */
#include "data/services/local_box/LocalBoxService.h"

#include "data/SecureStorage.h"
#include "utils/Console.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QStandardPaths>
#include <openssl/rand.h>

namespace {

// This run's entry-key secret; never stored.
std::optional<QByteArray> g_entryKeySecret;

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // The buffer starts uninitialized, so any result but 1 must throw rather than hand out its
    // contents as a key.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw BoxError(QStringLiteral("No secure random source is available"));
    return out;
}

int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Whole pairs from the start, either letter case; a final odd character is ignored.
QByteArray decodeHex(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexDigit(text.at(i));
        const int low = hexDigit(text.at(i + 1));
        if (high < 0 || low < 0)
            throw BoxError(QStringLiteral("The stored box key is not hexadecimal"));
        // "4f" gives 4 * 16 + 15 = 79.
        out.append(char(high * 16 + low));
    }
    return out;
}

QString joinFolder(const QString& base, QString relative)
{
    // The configured value is written with Windows separators.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With base "/data", "a\b" ends up as "/data/a/b".
    return QDir::cleanPath(QDir(base).absoluteFilePath(relative));
}

} // namespace

// Tries the marker first, then an absolute path, then a relative one. With the variable set to
// "C:\Data", "%APPDATA%\box" gives "C:/Data/box"; without it, "box" under the application-support
// folder.
QString LocalBoxService::resolveStoreFolder(const QString& configured, const std::optional<QString>& appData,
                                            const QString& appSupportDir)
{
    static const QString marker = QStringLiteral("%APPDATA%");
    if (configured.contains(marker)) {
        if (appData) {
            QString folder = configured;
            folder.replace(marker, *appData);
            folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
            return QDir::cleanPath(folder);
        }
        QString rest = configured;
        // The marker goes together with its separator first. Left behind, the backslash would
        // become a leading slash and make the rest an absolute path, outside the support folder.
        rest.replace(marker + QLatin1Char('\\'), QString());
        rest.replace(marker, QString());
        return joinFolder(appSupportDir, rest);
    }
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return joinFolder(appData.value_or(appSupportDir), configured);
}

QCoro::Task<> LocalBoxService::initialize()
{
    const std::optional<QString> appData = qEnvironmentVariableIsSet("APPDATA")
                                               ? std::optional<QString>(qEnvironmentVariable("APPDATA"))
                                               : std::nullopt;
    const QString folder = resolveStoreFolder(
        kStoreFolder, appData, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw BoxError(QStringLiteral("The local store folder cannot be created"));
    // The boxes are the workstation user's alone.
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser))
        throw BoxError(QStringLiteral("The local store folder cannot be made private"));
    // Comes last, so a folder that could not be created or restricted is not given to the store.
    BoxStore::init(folder);
    co_return;
}

// Returns a key only once it is known to be in the secure storage, so the next run can read the
// same one. A replacement key cannot open boxes written under the old one; openEncryptedBox2 copes
// because it deletes its box first.
QCoro::Task<QByteArray> LocalBoxService::getEncryptionKey()
{
    SecureStorage& storage = SecureStorage::current();
    // The retry runs after the handler, guided by this flag, because C++ does not allow co_await
    // inside a catch block.
    bool damaged = false;
    std::optional<QByteArray> key;
    try {
        const std::optional<QString> stored = co_await storage.read(kKeyEntry);
        // An empty entry counts as missing and gets a new key without the warning.
        if (stored && !stored->isEmpty()) {
            const QByteArray bytes = decodeHex(*stored);
            // Valid hex of another length cannot key the box: treated like damage.
            if (bytes.size() != 32)
                throw BoxError(QStringLiteral("The stored box key has the wrong length"));
            key = bytes;
        } else {
            const QByteArray fresh = randomBytes(32);
            co_await storage.write(kKeyEntry, QString::fromLatin1(fresh.toHex()));
            key = fresh;
        }
    } catch (...) {
        // Reached by a failed read, a malformed key and a failed first write alike; each leads to
        // one more attempt with a new key.
        damaged = true;
    }
    if (!damaged)
        co_return *key;

    Console::line(kFallbackWarning);
    const QByteArray fresh = randomBytes(32);
    bool written = true;
    try {
        co_await storage.write(kKeyEntry, QString::fromLatin1(fresh.toHex()));
    } catch (...) {
        written = false;
    }
    if (!written)
        throw BoxError(kKeyRequired);
    co_return fresh;
}

QCoro::Task<> LocalBoxService::initializeKeyEncryption()
{
    // Drawing a second secret would change the entry keys of labels already used in this run. When
    // fetching the box key throws, nothing is set and a later call can try again.
    if (g_entryKeySecret)
        co_return;
    const QByteArray boxKey = co_await getEncryptionKey();
    // A fresh value each run: entry keys hold within a run and change with the next one.
    const QByteArray runValue = randomBytes(16);
    // HMAC-SHA256 with the run value as message and the box key as key; the argument order
    // matters.
    g_entryKeySecret = QMessageAuthenticationCode::hash(runValue, boxKey, QCryptographicHash::Sha256);
}

QString LocalBoxService::encryptKeySync(const QString& label)
{
    if (!g_entryKeySecret)
        throw BoxError(kNotInitialized);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(label.toUtf8(), *g_entryKeySecret, QCryptographicHash::Sha256);
    if (mac.isEmpty())
        return hashKey(label);
    // The 32-byte MAC becomes 44 Base64 characters.
    return QString::fromLatin1(mac.toBase64());
}

// Gives the same text as encryptKeySync whenever a MAC is made, so keys from either method find
// the same row.
QString LocalBoxService::encryptKeyStrict(const QString& label)
{
    if (!g_entryKeySecret)
        throw BoxError(kNotInitialized);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(label.toUtf8(), *g_entryKeySecret, QCryptographicHash::Sha256);
    if (mac.isEmpty())
        throw BoxError(QStringLiteral("The entry key could not be made"));
    return QString::fromLatin1(mac.toBase64());
}

// "ab" gives 97 * 31 + 98 = 3105, returned as "c21"; an empty text gives "0".
QString LocalBoxService::hashKey(const QString& text)
{
    quint64 h = 0; // unsigned arithmetic wraps exactly like the signed 64-bit original
    for (const QChar c : text)
        h = h * 31 + c.unicode();
    const auto value = static_cast<qint64>(h);
    // The sign is written separately and the magnitude taken in unsigned arithmetic, because
    // negating the smallest qint64 would overflow: that value comes out as "-8000000000000000".
    if (value < 0)
        return QLatin1Char('-') + QString::number(0 - h, 16);
    return QString::number(h, 16);
}

void LocalBoxService::deleteQuietly(const QString& boxName)
{
    try {
        // The box is closed before its files are removed, so even after a failure here openBox
        // does not find it already open.
        BoxStore::deleteBoxFromDisk(boxName);
    } catch (...) {
        // A box that cannot be removed is opened as it is and emptied.
    }
}

void LocalBoxService::reset()
{
    // References to boxes dangle from here on. The folder and the adapters stay registered, but
    // entry keys need initializeKeyEncryption() again and will differ from the earlier ones.
    BoxStore::closeAll();
    g_entryKeySecret.reset();
}
