#include "data/services/oauth_login/OAuthSettings.h"

#include "data/AppConfig.h"

#include <QHostAddress>

OAuthSettings OAuthSettings::fromJson(const QJsonObject& oauth)
{
    OAuthSettings s;
    auto text = [&](const char* key) { return oauth.value(QLatin1String(key)).toString(); };
    s.authorizeUrl = QUrl(text("authorizeUrl"));
    s.tokenUrl = QUrl(text("tokenUrl"));
    s.logoutUrl = QUrl(text("logoutUrl"));
    s.accountServiceUrl = text("accountServiceUrl");
    s.clientId = text("clientId");
    s.clientSecret = text("clientSecret");
    s.entityId = text("entityId");
    if (oauth.contains(QLatin1String("scope")))
        s.scope = text("scope");
    if (oauth.contains(QLatin1String("redirectUri")))
        s.redirectUri = QUrl(text("redirectUri"));
    return s;
}

OAuthSettings OAuthSettings::current()
{
    return fromJson(AppConfig::current().oauth);
}

QString OAuthSettings::problem() const
{
    if (!authorizeUrl.isValid() || authorizeUrl.isEmpty() || !tokenUrl.isValid() || tokenUrl.isEmpty() ||
        !logoutUrl.isValid() || logoutUrl.isEmpty() || accountServiceUrl.isEmpty())
        return QStringLiteral("the OAuth endpoints are not configured");
    if (clientId.isEmpty() || clientSecret.isEmpty())
        return QStringLiteral("the OAuth client is not configured");
    const QString host = redirectUri.host();
    const bool loopback =
        host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
    if (redirectUri.scheme() != QLatin1String("http") || !loopback || redirectUri.port() <= 0 ||
        redirectUri.path().isEmpty())
        return QStringLiteral("the redirect URI is not a loopback http URL with a port and a path");
    return {};
}
