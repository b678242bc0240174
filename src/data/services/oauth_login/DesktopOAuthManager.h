#pragma once

#include "data/services/oauth_login/BrowserOAuthLogin.h"

// The sign-in and sign-out through the system browser, one instance for the whole process.
class DesktopOAuthManager : public BrowserOAuthLogin {
    Q_OBJECT
public:
    using BrowserOAuthLogin::BrowserOAuthLogin;

    static DesktopOAuthManager& instance();

    // Never throws: a failed, refused, timed-out or superseded sign-in says so in the result.
    QCoro::Task<BrowserSignInResult> login(QString loginId);
    // Completes once the browser has come back from the server's logout page; failures throw.
    QCoro::Task<> desktopLogOut();

    // The URLs the browser is sent to (values percent-encoded).
    static QUrl authorizeUrl(const OAuthSettings& settings, const QString& loginId, const QString& state,
                             const QString& challenge);
    static QUrl logoutUrl(const OAuthSettings& settings, const QString& state);

private:
    QCoro::Task<BrowserSignInResult> exchange(std::shared_ptr<Attempt> attempt,
                                              LoopbackListener::Request callback, OAuthSettings settings);
    // The access token, or nothing when the server answered with a 2xx other than 200.
    QCoro::Task<std::optional<QString>> requestToken(const OAuthSettings& settings, const QString& code,
                                                     const QString& verifier);
    QCoro::Task<QString> requestClientToken(const OAuthSettings& settings);
};
