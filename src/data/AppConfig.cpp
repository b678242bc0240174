/*
 * Turns a JSON settings file into a checked AppConfig and holds the one the program uses. load
 * reads the bytes through readOwnFile, which refuses a file other users could change, then parses
 * them and hands the object to fromJson; locate only picks the path. fromJson gives up at the
 * first bad value, so a caller gets a complete configuration or nothing plus a message. A result
 * becomes shared state only through setCurrent; until then current returns the struct's defaults.
 */
#include "data/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <cmath>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

AppConfig& globalConfig()
{
    static AppConfig config;
    return config;
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

constexpr int kMinTimeoutSeconds = 5;
constexpr int kMaxTimeoutSeconds = 600;

// True when a user other than `owner` belongs to group `gid` (a user-private group holds its
// owner alone).
bool groupHasAnotherUser(gid_t gid, uid_t owner)
{
    // Copied out of getpwuid's shared storage, which later passwd lookups may overwrite. An
    // unknown owner leaves it empty, so any listed member then counts as another user.
    const passwd* ownerEntry = ::getpwuid(owner);
    const QByteArray ownerName = ownerEntry ? QByteArray(ownerEntry->pw_name) : QByteArray();
    if (const group* g = ::getgrgid(gid)) {
        for (char** member = g->gr_mem; member && *member; ++member)
            if (ownerName != *member)
                return true;
    } else {
        // A group that cannot be looked up is treated as shared.
        return true;
    }
    // gr_mem normally omits accounts that have this group as their primary one, so those are found
    // by walking the passwd entries.
    bool another = false;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        if (entry->pw_gid == gid && entry->pw_uid != owner)
            another = true;
    ::endpwent();
    return another;
}

// A file another user can rewrite could point the workstation at their server or make it trust
// their certificate; why it is refused, or nothing. Checked on the open descriptor, so the file
// checked is the file read, whatever the path points at meanwhile.
QString writableByAnotherUser(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("its owner and permissions cannot be read");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return QStringLiteral("it belongs to another user");
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("every user can write it");
    // The group is looked up only when its write bit is set: mode 0640 passes without a lookup,
    // 0664 only if the owner is alone in the group.
    if ((st.st_mode & S_IWGRP) && groupHasAnotherUser(st.st_gid, st.st_uid))
        return QStringLiteral("other users of its group can write it");
    return {};
}

// A time-out in seconds from the file: absent gives the default; anything but a whole number
// from 5 to 600 is refused (0 or less turned the limit off, a huge one overflowed).
bool readTimeout(const QJsonObject& json, const QString& key, int* seconds, QString* error)
{
    if (!json.contains(key))
        return true;
    const QJsonValue value = json.value(key);
    // 30.0 is accepted as 30, while 30.5 fails the floor comparison, 4 and 601 fail the range and
    // a quoted "30" fails isDouble. The range is tested before the cast to int, which therefore
    // cannot overflow.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number != std::floor(number) || number < kMinTimeoutSeconds ||
        number > kMaxTimeoutSeconds)
        return fail(error, QStringLiteral("Settings: %1 must be a whole number of seconds from %2 to %3.")
                               .arg(key)
                               .arg(kMinTimeoutSeconds)
                               .arg(kMaxTimeoutSeconds));
    *seconds = int(number);
    return true;
}

bool isHttpsWithHost(const QString& url)
{
    // Strict parsing makes a malformed URL invalid instead of repairing it. QUrl lower-cases the
    // scheme, so one written in capitals passes too.
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

} // namespace

std::optional<AppConfig> AppConfig::fromJson(const QJsonObject& json, const QString& baseDir, QString* error)
{
    AppConfig c;
    const QJsonObject tenants = json.value(QStringLiteral("tenants")).toObject();
    for (auto it = tenants.begin(); it != tenants.end(); ++it) {
        // A value that is not a string becomes an empty URL and is refused below, and one bad
        // tenant rejects the whole file. A missing tenants object just leaves the table empty.
        const QString url = it.value().toString();
        const QUrl parsed(url);
        if (parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty()) {
            fail(error,
                 QStringLiteral("Settings: tenant \"%1\" has a base URL that is not https:// (\"%2\"); "
                                "only HTTPS back ends are allowed.")
                     .arg(it.key(), url));
            return std::nullopt;
        }
        c.baseUrls.insert(it.key(), url);
    }
    const QJsonObject codes = json.value(QStringLiteral("tenantCodes")).toObject();
    // A lookup must lower-case its code too. Codes that differ only in case share one entry, where
    // the later replaces the earlier.
    for (auto it = codes.begin(); it != codes.end(); ++it)
        c.tenantCodes.insert(it.key().toLower(), it.value().toString());

    const QJsonObject headers = json.value(QStringLiteral("headers")).toObject();
    c.transactionId = headers.value(QStringLiteral("x-mx-transaction-id")).toString();
    c.hash = headers.value(QStringLiteral("x-mx-hash")).toString();
    c.senderAgentId = headers.value(QStringLiteral("x-mx-senderagent-id")).toString();

    c.oauth = json.value(QStringLiteral("oauth")).toObject();
    c.printGateway = json.value(QStringLiteral("printGateway")).toObject();
    for (const QString& key : {QStringLiteral("authorizeUrl"), QStringLiteral("tokenUrl"),
                               QStringLiteral("logoutUrl"), QStringLiteral("accountServiceUrl")}) {
        const QString url = c.oauth.value(key).toString();
        if (!url.isEmpty() && !isHttpsWithHost(url)) {
            fail(error, QStringLiteral("Settings: oauth.%1 is not an https:// URL with a host (\"%2\").")
                            .arg(key, url));
            return std::nullopt;
        }
    }
    // Only members whose name ends in "Url", in that exact case, are checked; other settings pass
    // through as they are.
    for (auto it = c.printGateway.begin(); it != c.printGateway.end(); ++it) {
        const QString url = it.value().toString();
        if (it.key().endsWith(QLatin1String("Url")) && !url.isEmpty() && !isHttpsWithHost(url)) {
            fail(error,
                 QStringLiteral("Settings: printGateway.%1 is not an https:// URL with a host (\"%2\").")
                     .arg(it.key(), url));
            return std::nullopt;
        }
    }

    for (const QJsonValue& v : json.value(QStringLiteral("trustedCaCertificates")).toArray()) {
        // A relative path is resolved against baseDir, which load sets to the settings file's
        // folder, not against the working directory.
        const QString path = QDir(baseDir).absoluteFilePath(v.toString());
        if (!QFileInfo::exists(path)) {
            fail(error, QStringLiteral("Settings: trusted CA certificate \"%1\" does not exist.").arg(path));
            return std::nullopt;
        }
        QString why;
        const std::optional<QByteArray> pem = readOwnFile(path, &why);
        if (!pem) {
            fail(error,
                 QStringLiteral("Settings: trusted CA certificate \"%1\" is refused: %2.").arg(path, why));
            return std::nullopt;
        }
        // Both lists grow together, after the checks, so an index names the same certificate in
        // each.
        c.trustedCaCertificates.append(path);
        c.trustedCaPem.append(*pem);
    }
    // Without the contains test, an absent key would replace the localhost default with an empty
    // string.
    if (json.contains(QStringLiteral("connectivityHost")))
        c.connectivityHost = json.value(QStringLiteral("connectivityHost")).toString();
    const QJsonObject support = json.value(QStringLiteral("support")).toObject();
    c.supportPhone = support.value(QStringLiteral("phone")).toString();
    c.supportEmail = support.value(QStringLiteral("email")).toString();
    if (!readTimeout(json, QStringLiteral("requestTimeoutSeconds"), &c.requestTimeoutSeconds, error) ||
        !readTimeout(json, QStringLiteral("printTimeoutSeconds"), &c.printTimeoutSeconds, error))
        return std::nullopt;
    // An absent, fractional or non-numeric value becomes 25, and zero or less keeps the member's
    // default. The product is computed in qint64: 4096 gives 4294967296 bytes, more than a 32-bit
    // int holds.
    const int uploadMegabytes = json.value(QStringLiteral("maxUploadMegabytes")).toInt(25);
    if (uploadMegabytes > 0)
        c.maxUploadBytes = qint64(uploadMegabytes) * 1024 * 1024;
    return c;
}

std::optional<QByteArray> AppConfig::readOwnFile(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(why, QStringLiteral("it cannot be read"));
        return std::nullopt;
    }
    if (const QString refused = writableByAnotherUser(file.handle()); !refused.isEmpty()) {
        fail(why, refused);
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<AppConfig> AppConfig::load(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path)) {
        fail(error, QStringLiteral("Settings: cannot read \"%1\".").arg(path));
        return std::nullopt;
    }
    QString why;
    const std::optional<QByteArray> text = readOwnFile(path, &why);
    if (!text) {
        fail(error, QStringLiteral("Settings: \"%1\" is refused: %2.").arg(path, why));
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &parseError);
    // A syntax error leaves a null document, so this test covers both bad JSON and valid JSON
    // whose top level is an array.
    if (!doc.isObject()) {
        fail(error, QStringLiteral("Settings: \"%1\" is not a JSON object (%2).")
                        .arg(path, parseError.errorString()));
        return std::nullopt;
    }
    auto config = fromJson(doc.object(), QFileInfo(path).absolutePath(), error);
    if (config)
        config->sourcePath = QFileInfo(path).absoluteFilePath();
    return config;
}

QString AppConfig::locate(const QStringList& arguments)
{
    const qsizetype i = arguments.indexOf(QStringLiteral("--config"));
    // A trailing --config with no value after it is ignored and the search goes on to the
    // environment variable. The path is not checked here; load does that.
    if (i >= 0 && i + 1 < arguments.size())
        return arguments.at(i + 1);
    const QString env = qEnvironmentVariable("QUORVEX_CONFIG");
    if (!env.isEmpty())
        return env;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .absoluteFilePath(QStringLiteral("settings.json"));
}

const AppConfig& AppConfig::current()
{
    return globalConfig();
}

void AppConfig::setCurrent(const AppConfig& config)
{
    // Assigns into the shared object, so references obtained earlier from current stay valid and
    // show the new values.
    globalConfig() = config;
}
