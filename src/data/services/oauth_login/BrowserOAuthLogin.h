#pragma once

#include "data/services/oauth_login/LoopbackListener.h"
#include "data/services/oauth_login/OAuthSettings.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

// How a browser sign-in ended when it brought no user record.
enum class BrowserSignInFailure { none, failed, refused, timedOut, superseded };

struct BrowserSignInResult {
    std::optional<QJsonObject> userRecord; // the account service's record: "user" → "email", "registrations"
    QString email;                         // the e-mail the browser signed in (from the access token)
    BrowserSignInFailure failure = BrowserSignInFailure::none;
};

// The browser half of the sign-in: one loopback listener at a time, the authorization redirect
// with a random state and a PKCE (S256) challenge, the token exchange and the account-service look-up.
// The newest sign-in or sign-out wins: starting one closes the listener of the one still waiting.
class BrowserOAuthLogin : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultCallbackTimeout = std::chrono::minutes(5);

    explicit BrowserOAuthLogin(QObject* parent = nullptr);
    ~BrowserOAuthLogin() override;

    // How long the browser has to come back before the wait ends with a failure.
    void setCallbackTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds callbackTimeout() const { return m_timeout; }

    // The listener that waits for the browser, or none.
    const LoopbackListener* listener() const;
    // Ends the sign-in or sign-out still waiting for the browser, as a newer one would.
    void cancel();

    // The logo asset as Base64 text ("" when the asset is not compiled in).
    static QByteArray loadAsset();
    // The page the browser gets: the success page with its heading, or an error page.
    static QByteArray successPage(const QString& heading);
    static QByteArray errorPage(const QString& heading, const QString& line);

    // Random text for the state and the PKCE verifier: 32 bytes, Base64url without padding.
    static QString randomToken();
    static QString codeChallenge(const QString& verifier); // S256

protected:
    struct Attempt {
        std::shared_ptr<LoopbackListener> listener;
        QString state;
        QString verifier;
        std::unique_ptr<QTimer> timer;
        bool superseded() const;
    };

    // Closes the attempt still waiting, then listens for a new one. Throws when it cannot listen.
    std::shared_ptr<Attempt> begin(const OAuthSettings& settings);
    // Opens the URI in the system browser; throws "Could not launch …" when it cannot.
    void redirect(const QUrl& uri, const QUrl& shownAs);
    // Waits for a GET of the redirect path carrying the attempt's state; once it came the
    // listener stops listening. A state that is present must always match; without
    // `stateRequired` (a sign-out: providers need not echo it) a reply without one is accepted.
    // Anything else gets an error page and the wait goes on. Throws LoopbackListener::ClosedError
    // when the wait ends.
    QCoro::Task<LoopbackListener::Request> listen(std::shared_ptr<Attempt> attempt, QString path,
                                                  bool stateRequired = true);
    // Answers the browser and closes the attempt's listener.
    void finish(const std::shared_ptr<Attempt>& attempt, const LoopbackListener::Request& request, int status,
                const QByteArray& page);
    void end(const std::shared_ptr<Attempt>& attempt);

    QCoro::Task<QJsonObject> getUserDetails(QString token, QString email, OAuthSettings settings);

    QNetworkAccessManager m_network;

private:
    std::shared_ptr<Attempt> m_current;
    std::chrono::milliseconds m_timeout = kDefaultCallbackTimeout;
};
