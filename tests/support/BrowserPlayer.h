#pragma once

// Plays the system browser in tests: records the URLs the sign-in opens and, when asked, follows
// them to the fake OAuth provider and on to the loopback redirect, like a browser would.

#include "TestSupport.h"
#include "data/services/oauth_login/SystemBrowser.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>

namespace test {

struct BrowserPage {
    int status = 0; // 0: no answer (connection refused or reset)
    QByteArray body;
    QByteArray location; // the Location header of a redirect
};

class BrowserPlayer : public SystemBrowser {
public:
    enum class Mode { follow, record, refuse };

    explicit BrowserPlayer(Mode mode = Mode::follow);
    ~BrowserPlayer() override;

    bool openUrl(const QUrl& url) override;

    // One GET without following redirects, as the browser's first step.
    QCoro::Task<BrowserPage> visit(QUrl url);
    // The provider's redirect, then the page the loopback listener answers with.
    QCoro::Task<BrowserPage> follow(QUrl url);

    Mode mode;
    QList<QUrl> opened;
    QList<BrowserPage> landings; // what the loopback listener answered, in follow mode

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// Installs a BrowserPlayer as the system browser for the lifetime of the guard.
class ScopedBrowser {
public:
    explicit ScopedBrowser(BrowserPlayer::Mode mode = BrowserPlayer::Mode::follow);
    ~ScopedBrowser();
    BrowserPlayer& operator*() { return m_browser; }
    BrowserPlayer* operator->() { return &m_browser; }

private:
    BrowserPlayer m_browser;
};

} // namespace test

namespace test {

// Starts a task without waiting for it; its outcome fills in once it ends (for QTRY_VERIFY).
template <class T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                out->value.emplace(co_await std::move(task));
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
    }(std::move(task), out);
    return out;
}

} // namespace test
