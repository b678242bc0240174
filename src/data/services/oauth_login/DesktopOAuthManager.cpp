#include "data/services/oauth_login/DesktopOAuthManager.h"

#include "data/AppConfig.h"
#include "data/services/ReplyPtr.h"
#include "data/services/SendOnce.h"
#include "utils/Console.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>

namespace {

const QString kLoginError = QStringLiteral("Error in desktop login: ");

QByteArray enc(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

QUrl withQuery(const QUrl& endpoint, const QByteArray& query)
{
    QByteArray encoded = endpoint.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QUrl::fromEncoded(encoded + '?' + query, QUrl::StrictMode);
}

// The endpoint without its query, for messages that must not carry hints or states.
QUrl shown(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QNetworkRequest formRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(AppConfig::current().requestTimeoutSeconds * 1000);
    return request;
}

// The payload claims of a JWT. Only the payload is read: the token comes straight from the server.
QJsonObject jwtPayload(const QString& token)
{
    const QList<QString> parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QJsonDocument::fromJson(*decoded).object();
}

class SignInError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

DesktopOAuthManager& DesktopOAuthManager::instance()
{
    // Goes when the application object starts to go, while the network stack is still there.
    static QPointer<DesktopOAuthManager> manager;
    if (!manager) {
        manager = new DesktopOAuthManager;
        qAddPostRoutine([] { delete manager.data(); });
    }
    return *manager;
}

QUrl DesktopOAuthManager::authorizeUrl(const OAuthSettings& s, const QString& loginId, const QString& state,
                                       const QString& challenge)
{
    const QByteArray query = "client_id=" + enc(s.clientId) + "&response_type=code&scope=" + enc(s.scope) +
                             "&login_hint=" + enc(loginId) +
                             "&redirect_uri=" + enc(s.redirectUri.toString()) + "&state=" + enc(state) +
                             "&code_challenge=" + enc(challenge) + "&code_challenge_method=S256";
    return withQuery(s.authorizeUrl, query);
}

QUrl DesktopOAuthManager::logoutUrl(const OAuthSettings& s, const QString& state)
{
    const QByteArray query = "client_id=" + enc(s.clientId) +
                             "&post_logout_redirect_uri=" + enc(s.redirectUri.toString()) +
                             "&state=" + enc(state);
    return withQuery(s.logoutUrl, query);
}

QCoro::Task<BrowserSignInResult> DesktopOAuthManager::login(QString loginId)
{
    const OAuthSettings settings = OAuthSettings::current();
    std::shared_ptr<Attempt> attempt;
    try {
        attempt = begin(settings);
        const QUrl url = authorizeUrl(settings, loginId, attempt->state, codeChallenge(attempt->verifier));
        redirect(url, shown(url));
        LoopbackListener::Request callback = co_await listen(attempt, settings.redirectUri.path());
        co_return co_await exchange(attempt, callback, settings);
    } catch (const LoopbackListener::ClosedError& closed) {
        if (closed.reason == LoopbackListener::Closed::superseded)
            co_return BrowserSignInResult{{}, {}, BrowserSignInFailure::superseded};
        Console::line(kLoginError, QString::fromUtf8(closed.what()));
        if (attempt)
            end(attempt);
        co_return BrowserSignInResult{{},
                                      {},
                                      closed.reason == LoopbackListener::Closed::timedOut
                                          ? BrowserSignInFailure::timedOut
                                          : BrowserSignInFailure::failed};
    } catch (const std::exception& e) {
        Console::line(kLoginError, QString::fromUtf8(e.what()));
    }
    if (attempt)
        end(attempt);
    co_return BrowserSignInResult{{}, {}, BrowserSignInFailure::failed};
}

QCoro::Task<BrowserSignInResult> DesktopOAuthManager::exchange(std::shared_ptr<Attempt> attempt,
                                                               LoopbackListener::Request callback,
                                                               OAuthSettings settings)
{
    const auto fail = [&](BrowserSignInFailure failure, const QString& heading, const QString& line) {
        finish(attempt, callback, 400, errorPage(heading, line));
        return BrowserSignInResult{{}, {}, failure};
    };
    const QString code = callback.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        Console::line(kLoginError, QStringLiteral("the authorization server sent no code"));
        co_return fail(BrowserSignInFailure::refused, QStringLiteral("Sign-in Not Completed"),
                       QStringLiteral("Please return to Quorvex+ and try again."));
    }

    BrowserSignInResult result;
    try {
        const std::optional<QString> accessToken = co_await requestToken(settings, code, attempt->verifier);
        if (attempt->superseded())
            co_return BrowserSignInResult{{}, {}, BrowserSignInFailure::superseded};
        if (!accessToken)
            co_return fail(BrowserSignInFailure::failed, QStringLiteral("Sign-in Failed"),
                           QStringLiteral("Please return to Quorvex+ and try again."));
        result.email = jwtPayload(*accessToken).value(QStringLiteral("email")).toString().trimmed();
        if (result.email.isEmpty())
            throw SignInError("the access token carries no e-mail");
        const QString clientToken = co_await requestClientToken(settings);
        if (attempt->superseded())
            co_return BrowserSignInResult{{}, {}, BrowserSignInFailure::superseded};
        result.userRecord = co_await getUserDetails(clientToken, result.email, settings);
        if (attempt->superseded())
            co_return BrowserSignInResult{{}, {}, BrowserSignInFailure::superseded};
    } catch (const std::exception& e) {
        Console::line(kLoginError, QString::fromUtf8(e.what()));
        if (attempt->superseded())
            co_return BrowserSignInResult{{}, {}, BrowserSignInFailure::superseded};
        co_return fail(BrowserSignInFailure::failed, QStringLiteral("Sign-in Failed"),
                       QStringLiteral("Please return to Quorvex+ and try again."));
    }
    finish(attempt, callback, 200, successPage(QStringLiteral("Authenticated Successfully.")));
    co_return result;
}

QCoro::Task<std::optional<QString>>
DesktopOAuthManager::requestToken(const OAuthSettings& settings, const QString& code, const QString& verifier)
{
    QNetworkRequest request = formRequest(settings.tokenUrl);
    request.setRawHeader(
        "authorization",
        "Basic " + (settings.clientId + QLatin1Char(':') + settings.clientSecret).toUtf8().toBase64());
    const QByteArray body =
        "client_id=" + enc(settings.clientId) + "&client_secret=" + enc(settings.clientSecret) +
        "&code=" + enc(code) +
        "&grant_type=authorization_code&redirect_uri=" + enc(settings.redirectUri.toString()) +
        "&code_verifier=" + enc(verifier);
    ReplyPtr reply(co_await Network::sendOnce(m_network, request, "POST", body));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw SignInError(status == 0
                              ? "the token request failed"
                              : "the token request was refused with status " + std::to_string(status));
    if (status != 200)
        co_return std::nullopt;
    const QJsonValue token =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("access_token"));
    if (!token.isString() || token.toString().isEmpty())
        throw SignInError("the token reply carries no access token");
    co_return token.toString();
}

QCoro::Task<QString> DesktopOAuthManager::requestClientToken(const OAuthSettings& settings)
{
    const QUrl url =
        withQuery(settings.tokenUrl, "grant_type=client_credentials&scope=" +
                                         enc(QStringLiteral("target-entity:") + settings.entityId));
    const QByteArray body =
        "client_id=" + enc(settings.clientId) + "&client_secret=" + enc(settings.clientSecret);
    ReplyPtr reply(
        co_await Network::sendOnce(m_network, formRequest(url), "POST", body));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw SignInError("the client-credentials request failed");
    const QJsonValue token =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("access_token"));
    if (!token.isString() || token.toString().isEmpty())
        throw SignInError("the client-credentials reply carries no access token");
    co_return token.toString();
}

QCoro::Task<> DesktopOAuthManager::desktopLogOut()
{
    const OAuthSettings settings = OAuthSettings::current();
    std::shared_ptr<Attempt> attempt = begin(settings);
    try {
        const QUrl url = logoutUrl(settings, attempt->state);
        redirect(url, shown(url));
        LoopbackListener::Request callback =
            co_await listen(attempt, settings.redirectUri.path(), /*stateRequired=*/false);
        finish(attempt, callback, 200, successPage(QStringLiteral("Logged Out Successfully")));
    } catch (const LoopbackListener::ClosedError& closed) {
        if (closed.reason != LoopbackListener::Closed::superseded)
            end(attempt);
        throw;
    } catch (...) {
        end(attempt);
        throw;
    }
}

#include "moc_DesktopOAuthManager.cpp"
