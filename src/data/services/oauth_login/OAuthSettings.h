#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The desktop application's OAuth settings, read from the "oauth" object of the settings file.
struct OAuthSettings {
    QUrl authorizeUrl;         // "authorizeUrl"
    QUrl tokenUrl;             // "tokenUrl"
    QUrl logoutUrl;            // "logoutUrl"
    QString accountServiceUrl; // "accountServiceUrl": base of the account service
    QString clientId;          // "clientId"
    QString clientSecret;      // "clientSecret"
    QString entityId;          // "entityId": the account service's id in the client-credentials scope
    QString scope = QStringLiteral("offline_access");                      // "scope"
    QUrl redirectUri = QUrl(QStringLiteral("http://localhost:4747/auth")); // "redirectUri"

    static OAuthSettings fromJson(const QJsonObject& oauth);
    static OAuthSettings current(); // from AppConfig::current()

    // Empty when every setting a sign-in needs is there; otherwise what is missing or wrong.
    QString problem() const;
};
