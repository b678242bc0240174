#include "data/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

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

} // namespace

std::optional<AppConfig> AppConfig::fromJson(const QJsonObject& json, const QString& baseDir, QString* error)
{
    AppConfig c;
    const QJsonObject tenants = json.value(QStringLiteral("tenants")).toObject();
    for (auto it = tenants.begin(); it != tenants.end(); ++it) {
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
        if (!url.isEmpty() && QUrl(url).scheme() != QLatin1String("https")) {
            fail(error, QStringLiteral("Settings: oauth.%1 is not https:// (\"%2\").").arg(key, url));
            return std::nullopt;
        }
    }

    for (const QJsonValue& v : json.value(QStringLiteral("trustedCaCertificates")).toArray()) {
        const QString path = QDir(baseDir).absoluteFilePath(v.toString());
        if (!QFileInfo::exists(path)) {
            fail(error, QStringLiteral("Settings: trusted CA certificate \"%1\" does not exist.").arg(path));
            return std::nullopt;
        }
        c.trustedCaCertificates.append(path);
    }
    if (json.contains(QStringLiteral("connectivityHost")))
        c.connectivityHost = json.value(QStringLiteral("connectivityHost")).toString();
    const QJsonObject support = json.value(QStringLiteral("support")).toObject();
    c.supportPhone = support.value(QStringLiteral("phone")).toString();
    c.supportEmail = support.value(QStringLiteral("email")).toString();
    c.requestTimeoutSeconds = json.value(QStringLiteral("requestTimeoutSeconds")).toInt(60);
    c.printTimeoutSeconds = json.value(QStringLiteral("printTimeoutSeconds")).toInt(120);
    const int uploadMegabytes = json.value(QStringLiteral("maxUploadMegabytes")).toInt(25);
    if (uploadMegabytes > 0)
        c.maxUploadBytes = qint64(uploadMegabytes) * 1024 * 1024;
    return c;
}

std::optional<AppConfig> AppConfig::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("Settings: cannot read \"%1\".").arg(path));
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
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
    globalConfig() = config;
}
