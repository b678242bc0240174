/*
 * Fetches the sign-in URL over HTTP in place of a browser. openUrl only notes the URL and queues
 * the work; follow then makes one or two visits from the event loop, and its last page is added to
 * landings. A test has to keep the event loop running before it looks there.
 */
#include "BrowserPlayer.h"

#include "utils/Async.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QTimer>

namespace test {

BrowserPlayer::BrowserPlayer(Mode m) : mode(m), m_network(std::make_unique<QNetworkAccessManager>())
{
}

BrowserPlayer::~BrowserPlayer()
{
    // A visit still on its way ends now, so the coroutine waiting for it finishes instead of
    // waiting for ever on a reply that goes with the network manager.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>())
        reply->abort();
}

bool BrowserPlayer::openUrl(const QUrl& url)
{
    if (mode == Mode::refuse)
        return false;
    opened.append(url);
    // The zero delay lets openUrl return before the request goes out; m_network as context cancels
    // the timer if the player is destroyed first.
    if (mode == Mode::follow)
        QTimer::singleShot(0, m_network.get(), [this, url] {
            // Passed as parameters because those are copied into the coroutine frame, while
            // captures would die with the lambda.
            detach(
                [](BrowserPlayer* self, QUrl url) -> QCoro::Task<> {
                    self->landings.append(co_await self->follow(url));
                }(this, url),
                QStringLiteral("Test browser: "));
        });
    return true;
}

QCoro::Task<BrowserPage> BrowserPlayer::visit(QUrl url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(co_await m_network->get(request));
    BrowserPage page;
    page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    page.body = reply->readAll();
    page.location = reply->rawHeader("Location");
    co_return page;
}

QCoro::Task<BrowserPage> BrowserPlayer::follow(QUrl url)
{
    const BrowserPage provider = co_await visit(url);
    // Only 302 leads on: a 200, or 0 for no answer, is itself the result.
    if (provider.status != 302)
        co_return provider;
    co_return co_await visit(QUrl::fromEncoded(provider.location, QUrl::StrictMode));
}

ScopedBrowser::ScopedBrowser(BrowserPlayer::Mode mode) : m_browser(mode)
{
    Utils::setSystemBrowser(&m_browser);
}

ScopedBrowser::~ScopedBrowser()
{
    Utils::setSystemBrowser(nullptr);
}

} // namespace test
