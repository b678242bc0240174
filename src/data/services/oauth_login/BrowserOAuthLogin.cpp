/*
 * Carries the browser half of a sign-in or sign-out. An attempt bundles a loopback listener, the
 * random state and verifier, and a timeout timer; begin makes it the current one, redirect opens
 * the browser, listen waits for the matching callback, and finish answers the page and closes the
 * attempt. Attempts are shared pointers, so a coroutine can still read why its listener closed
 * after a newer attempt has replaced it.
 */
#include "data/services/oauth_login/BrowserOAuthLogin.h"

#include "data/AppConfig.h"
#include "data/services/ReplyPtr.h"
#include "data/services/SendOnce.h"
#include "data/services/oauth_login/SystemBrowser.h"
#include "utils/ThemeColors.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRandomGenerator>

namespace {

int requestTimeoutMs()
{
    // The setting is in seconds and the transfer timeout in milliseconds: 30 becomes 30000.
    return AppConfig::current().requestTimeoutSeconds * 1000;
}

const QString kLogoAsset = QStringLiteral(":/assets/common/Quorvex_Favicon.png");

QByteArray pageShell(const QString& badgeColour, const QString& badge, const QString& heading,
                     const QString& line)
{
    const QByteArray logo = BrowserOAuthLogin::loadAsset();
    // Without a logo the image tag is left out, so the page shows no broken picture.
    const QString image = logo.isEmpty()
                              ? QString()
                              : QStringLiteral("<img src=\"data:image/png;base64,%1\" alt=\"\" "
                                               "style=\"max-width:10%;max-height:10%;margin:16px\">")
                                    .arg(QString::fromLatin1(logo));
    // The badge goes in as raw HTML because the callers pass a character entity, while heading and
    // line are escaped. The single arg call with all the values fills the markers in one pass, so
    // a marker such as %1 inside a heading stays plain text.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quorvex+</title></head>"
               "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column;align-items:center;"
               "justify-content:center;height:100vh;background:%6;font-family:Arial,sans-serif\">"
               "<div style=\"width:64px;height:64px;border-radius:50%;background:%1;color:white;"
               "font-size:36px;display:flex;align-items:center;justify-content:center\">%2</div>"
               "%3"
               "<h1 style=\"font-size:20px;font-weight:bold;margin:4px\"><span style=\"color:%7\">Quorvex"
               "</span><span style=\"color:%8\">+</span></h1>"
               "<h2 style=\"font-size:20px;font-weight:bold;margin:4px\">%4</h2>"
               "<p style=\"font-size:12px\">%5</p></div></body></html>")
        .arg(badgeColour, badge, image, heading.toHtmlEscaped(), line.toHtmlEscaped(),
             ThemeColor::pageBackground, ThemeColor::pageText, ThemeColor::brandOrange)
        .toUtf8();
}

} // namespace

// Lets the holder of an attempt tell being replaced or cancelled from a timeout or a normal end.
bool BrowserOAuthLogin::Attempt::superseded() const
{
    return listener->closedReason() == LoopbackListener::Closed::superseded;
}

BrowserOAuthLogin::BrowserOAuthLogin(QObject* parent) : QObject(parent)
{
}

BrowserOAuthLogin::~BrowserOAuthLogin()
{
    if (m_current)
        m_current->listener->close(LoopbackListener::Closed::finished);
}

const LoopbackListener* BrowserOAuthLogin::listener() const
{
    // Gives null once the callback has been accepted, even though the attempt stays current until
    // end.
    return m_current && m_current->listener->isListening() ? m_current->listener.get() : nullptr;
}

void BrowserOAuthLogin::cancel()
{
    if (m_current) {
        // The reason is set on the listener before the pointer is dropped, since a waiting
        // coroutine may hold the same attempt and ask superseded() afterwards.
        m_current->listener->close(LoopbackListener::Closed::superseded);
        m_current.reset();
    }
}

QByteArray BrowserOAuthLogin::loadAsset()
{
    QFile file(kLogoAsset);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toBase64();
}

QByteArray BrowserOAuthLogin::successPage(const QString& heading)
{
    return pageShell(ThemeColor::successGreen, QStringLiteral("&#10004;"), heading,
                     QStringLiteral("You may close this tab."));
}

QByteArray BrowserOAuthLogin::errorPage(const QString& heading, const QString& line)
{
    return pageShell(ThemeColor::mandatoryRed, QStringLiteral("&#10008;"), heading, line);
}

QString BrowserOAuthLogin::randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The generator fills whole 32-bit words, so the byte count must stay a multiple of 4: 32
    // bytes are 8 words. As Base64url without padding they give 43 characters, the shortest
    // verifier PKCE allows.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The hash covers the verifier's text as it is sent, not the random bytes behind it. The 32-byte
// digest again encodes to 43 characters.
QString BrowserOAuthLogin::codeChallenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::shared_ptr<BrowserOAuthLogin::Attempt> BrowserOAuthLogin::begin(const OAuthSettings& settings)
{
    // Comes first because the old and new attempts may need the same host and port. It also means
    // that settings with a problem still end the earlier attempt.
    cancel();
    if (const QString problem = settings.problem(); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());

    auto attempt = std::make_shared<Attempt>();
    attempt->listener = std::make_shared<LoopbackListener>();
    attempt->listener->setClosingPage(errorPage(QStringLiteral("Sign-in Cancelled"),
                                                QStringLiteral("A newer sign-in took over this one.")));
    QString error;
    if (!attempt->listener->listen(settings.redirectUri.host(), quint16(settings.redirectUri.port()), &error))
        throw std::runtime_error(error.toStdString());
    attempt->state = randomToken();
    attempt->verifier = randomToken();
    attempt->timer = std::make_unique<QTimer>();
    attempt->timer->setSingleShot(true);
    // The timer's callback holds the listener only weakly, so a pending timeout does not prolong
    // its life.
    std::weak_ptr<LoopbackListener> weak = attempt->listener;
    QObject::connect(attempt->timer.get(), &QTimer::timeout, [weak] {
        if (auto listener = weak.lock())
            listener->close(LoopbackListener::Closed::timedOut);
    });
    attempt->timer->start(m_timeout);
    // Set last: when anything above throws, no half-built attempt is left as the current one.
    m_current = attempt;
    return attempt;
}

void BrowserOAuthLogin::redirect(const QUrl& uri, const QUrl& shownAs)
{
    // The message names shownAs instead of the opened URI, so the caller decides how much of the
    // address an error text carries.
    if (!Utils::systemBrowser().openUrl(uri))
        throw std::runtime_error("Could not launch " + shownAs.toString().toStdString());
}

QCoro::Task<LoopbackListener::Request> BrowserOAuthLogin::listen(std::shared_ptr<Attempt> attempt,
                                                                 QString path, bool stateRequired)
{
    // Stray requests are answered and skipped, so one of them cannot use up the attempt. The timer
    // keeps running across them, which bounds the whole wait rather than each request.
    while (true) {
        LoopbackListener::Request request = co_await attempt->listener->nextRequest();
        if (request.method != "GET" || request.path != path) {
            // A request without a method gets 400, a wrong path 404, and the right path with
            // another method 405. A browser asking for its favicon gets 404, for example, and the
            // wait goes on.
            const int status = request.method.isEmpty() ? 400 : request.path != path ? 404 : 405;
            LoopbackListener::answer(
                request.socket, status,
                errorPage(QStringLiteral("Page Not Found"),
                          QStringLiteral("This address does not belong to the sign-in.")));
            continue;
        }
        const bool hasState = request.query.hasQueryItem(QStringLiteral("state"));
        // When a state is required but absent, the query value is empty and cannot equal the
        // random token, so the request is turned down with 400. When it is optional, only a state
        // that is present gets compared.
        if ((hasState || stateRequired) &&
            request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != attempt->state) {
            LoopbackListener::answer(
                request.socket, 400,
                errorPage(QStringLiteral("Unknown Request"),
                          QStringLiteral("This reply does not belong to the current sign-in.")));
            continue;
        }
        // The timeout covers only the wait for the browser; work done after the callback must not
        // be cut off by it. The request is handed back unanswered, so the caller still has to
        // answer it through finish.
        attempt->timer->stop();
        attempt->listener->stopListening(request);
        co_return request;
    }
}

void BrowserOAuthLogin::finish(const std::shared_ptr<Attempt>& attempt,
                               const LoopbackListener::Request& request, int status, const QByteArray& page)
{
    Utils::bringWindowToFront();
    // The answer goes out before end closes the listener, so the browser gets its page first.
    LoopbackListener::answer(request.socket, status, page);
    end(attempt);
}

void BrowserOAuthLogin::end(const std::shared_ptr<Attempt>& attempt)
{
    attempt->timer->stop();
    attempt->listener->close(LoopbackListener::Closed::finished);
    // A newer attempt may already be current when an older one ends; the comparison keeps the
    // older one from clearing it.
    if (m_current == attempt)
        m_current.reset();
}

QCoro::Task<QJsonObject> BrowserOAuthLogin::getUserDetails(QString token, QString email,
                                                           OAuthSettings settings)
{
    QString base = settings.accountServiceUrl;
    // Every trailing slash goes, because the path appended below starts with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The e-mail is encoded as one path segment, so "@" becomes %40 and a "/" cannot split the
    // path. Building the URL with fromEncoded keeps these escapes from being encoded a second
    // time.
    const QByteArray target = base.toUtf8() + "/api/v1/user/info/" + QUrl::toPercentEncoding(email);
    QNetworkRequest request(QUrl::fromEncoded(target, QUrl::StrictMode));
    request.setRawHeader("x-mx-request-id", "1234");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(requestTimeoutMs());
    ReplyPtr reply(co_await Network::sendOnce(m_network, request, "GET"));
    // Without an HTTP response the attribute is empty and reads as 0, so a network failure ends in
    // the same error as a refused request.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw std::runtime_error("Failed to get user details");
    // An empty or unreadable body gives a null document, which fails the object check like a JSON
    // list does.
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    if (!doc.isObject())
        throw std::runtime_error("Failed to get user details");
    co_return doc.object();
}

#include "moc_BrowserOAuthLogin.cpp"
