// Sign-in and sign-out through the system browser against the fake OAuth provider.
#include "BrowserPlayer.h"
#include "TestSupport.h"
#include "data/AppConfig.h"
#include "data/services/oauth_login/DesktopOAuthManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>
#include <algorithm>

using test::BrowserPlayer;

namespace {

// Holds the messages caught while captureConsole is installed. init() empties it, so lines logged
// in one test cannot fail the next.
QStringList g_console;

// Keeps the bare text and drops type and context. While it is installed, Qt hands messages to it
// instead of printing them.
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_console.append(message);
}

// Computes the PKCE challenge for a verifier: the SHA-256 hash in URL-safe base64 without padding.
// The 32 hash bytes give 43 characters.
QString s256(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrlQuery formOf(const fake::Request& request)
{
    return QUrlQuery(QString::fromUtf8(request.body));
}

// Keeps the order of appearance and any duplicates, so comparing the list also catches an extra,
// repeated or moved parameter.
QStringList keysOf(const QUrlQuery& query)
{
    QStringList keys;
    for (const auto& [key, value] : query.queryItems())
        keys.append(key);
    return keys;
}

// A raw HTTP exchange with the loopback listener; gives the status line's code (0: no answer).
int rawExchange(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    QByteArray answer;
    // The listener answers from this thread's events, so a blocking wait here would keep it from
    // ever replying. The loop ends on disconnect, on an error or after 5 seconds, and whatever has
    // arrived by then is still parsed.
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // "HTTP/1.1 404 Not Found" splits into "HTTP/1.1", "404" and so on, which gives 404. An empty
    // answer has no second part and gives 0.
    const QList<QByteArray> parts = answer.split(' ');
    return parts.size() > 1 ? parts[1].toInt() : 0;
}

// The inodes of this process's sockets: tests in other processes may listen on the same port
// number at the same time.
QSet<QByteArray> ownSocketInodes()
{
    QSet<QByteArray> out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Sockets count as system entries, not as plain files, so the filter has to ask for
    // QDir::System.
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // A socket's link reads like "socket:[12345]". The part after the bracket is "12345]", and
        // dropping the last character leaves the inode. The test uses contains() because the
        // target may come back with a directory in front.
        if (target.contains(QLatin1String("socket:[")))
            out.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
    }
    return out;
}

// The addresses the system lists as listening on this TCP port for this process (Linux socket
// table).
QList<QHostAddress> listeningAddresses(quint16 port)
{
    const QSet<QByteArray> own = ownSocketInodes();
    QList<QHostAddress> out;
    for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile file(table);
        // A table that cannot be opened, such as the IPv6 one on a system without IPv6, adds
        // nothing and is no error.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // header
        while (!file.atEnd()) {
            // simplified() collapses the column padding, so the indexes are stable: 1 is the local
            // address, 3 the state and 9 the inode.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A" || !own.contains(fields[9])) // LISTEN, ours
                continue;
            // The local end is written as address and port in hex: "0100007F:1F90" is port 8080.
            const QList<QByteArray> local = fields[1].split(':');
            if (local.size() != 2 || local[1].toUInt(nullptr, 16) != port)
                continue;
            // The address is in host byte order, 32 bits at a time.
            QByteArray raw = QByteArray::fromHex(local[0]);
            // Turns each group of four bytes into network order: 01 00 00 7F becomes 7F 00 00 01,
            // which is 127.0.0.1. An IPv6 address has four such groups, each reversed in its
            // place.
            for (qsizetype i = 0; i + 4 <= raw.size(); i += 4)
                std::reverse(raw.begin() + i, raw.begin() + i + 4);
            if (raw.size() == 4)
                out.append(QHostAddress(qFromBigEndian<quint32>(raw.constData())));
            else if (raw.size() == 16)
                out.append(QHostAddress(reinterpret_cast<const quint8*>(raw.constData())));
        }
    }
    return out;
}

bool portAcceptsConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The system completes the handshake for a listening socket by itself, so this blocking wait
    // works even when the listener belongs to the same thread.
    return socket.waitForConnected(2000);
}

} // namespace

// Runs DesktopOAuthManager and its LoopbackListener against a local fake provider. A test starts a
// sign-in or sign-out, a scripted browser receives the URL, and the checks cover the page it lands
// on, the outcome and the requests the provider recorded. In record mode the URL is only noted and
// the test follows it when it chooses, so it can act while the manager waits; in follow mode the
// browser goes on by itself; in refuse mode it cannot be opened. Each test gets its own provider.
class TestBrowserSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakeBackendFixture> m_fake;
    // The user-info paths below spell this address out with %40, and the log check looks for its
    // first part, so a change here must be carried there.
    const QString kUser = QStringLiteral("one.station@lab1.example");

    OAuthSettings settings() const { return OAuthSettings::current(); }
    // QUrl::port() gives -1 when the URL names no port, so the configured redirect URI has to
    // carry one.
    quint16 port() const { return quint16(settings().redirectUri.port()); }
    fake::FakeBackend& backend() { return m_fake->backend(); }

private slots:
    void init()
    {
        m_fake = std::make_unique<test::FakeBackendFixture>();
        QVERIFY(m_fake->started());
        g_console.clear();
    }
    // Also runs after a failed test, so the provider is gone before the next init() starts
    // another.
    void cleanup() { m_fake.reset(); }

    // Follows one sign-in through every hop: the authorize URL, the landing page, the code
    // exchange, the client-credentials token, the account lookup and the closed port at the end.
    void signsInWithStateAndPkce()
    {
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        // The typed id differs from kUser in case. That lets the test tell the login hint, sent as
        // typed, from the e-mail in the result.
        auto run = test::start(manager.login(QStringLiteral("One.Station@lab1.example")));
        QTRY_COMPARE(browser->opened.size(), 1);

        const QUrl authorize = browser->opened.first();
        const QUrlQuery query(authorize);
        QCOMPARE(authorize.path(), QString("/oauth2/authorize"));
        // Compares the whole list, so an added, missing or reordered parameter fails too.
        QCOMPARE(keysOf(query),
                 QStringList({"client_id", "response_type", "scope", "login_hint", "redirect_uri", "state",
                              "code_challenge", "code_challenge_method"}));
        QCOMPARE(query.queryItemValue("response_type"), QString("code"));
        QCOMPARE(query.queryItemValue("scope"), QString("offline_access"));
        QCOMPARE(query.queryItemValue("code_challenge_method"), QString("S256"));
        QCOMPARE(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), settings().redirectUri.toString());
        // Looks at the encoded form because a bare "@" is legal in a query; the address must go
        // out with %40.
        QVERIFY(authorize.toEncoded().contains("login_hint=One.Station%40lab1.example"));
        // 43 characters is the length of 32 bytes in base64 without padding: 256 bits at 6 per
        // character, rounded up.
        QVERIFY(query.queryItemValue("state").size() >= 43);

        QVERIFY(manager.listener());
        for (const QHostAddress& address : manager.listener()->addresses())
            QVERIFY2(address.isLoopback(), qPrintable(address.toString()));

        // The browser goes through the provider's redirect back to the listener. Status 200 stands
        // for a completed sign-in, as the failure tests below get 400 at the same place.
        const test::BrowserPage landing = test::result(browser->follow(authorize));
        QCOMPARE(landing.status, 200);
        QVERIFY(landing.body.contains("Authenticated Successfully."));
        QVERIFY(landing.body.contains("You may close this tab."));

        QTRY_VERIFY(run->finished);
        const BrowserSignInResult result = *run->value;
        QCOMPARE(result.failure, BrowserSignInFailure::none);
        QVERIFY(result.userRecord);
        QCOMPARE(result.email, kUser); // from the access token, not the typed id
        const QJsonObject user = result.userRecord->value("user").toObject();
        QCOMPARE(user.value("email").toString(), kUser);
        QCOMPARE(user.value("registrations").toArray().size(), 1);

        // The code exchange: PKCE verifier, client authenticated in the header and in the body.
        const QList<fake::Request> tokens = backend().requestsTo("/oauth2/token");
        // The code exchange comes first and the client-credentials request second; the indexes
        // below rely on that order.
        QCOMPARE(tokens.size(), 2);
        const QUrlQuery exchange = formOf(tokens[0]);
        QCOMPARE(keysOf(exchange), QStringList({"client_id", "client_secret", "code", "grant_type",
                                                "redirect_uri", "code_verifier"}));
        // Hashing the verifier sent now must give the challenge sent with the authorize URL, which
        // ties the two requests together.
        QCOMPARE(s256(exchange.queryItemValue("code_verifier")), query.queryItemValue("code_challenge"));
        QCOMPARE(exchange.queryItemValue("redirect_uri", QUrl::FullyDecoded),
                 settings().redirectUri.toString());
        const QByteArray basic =
            "Basic " + (settings().clientId + ':' + settings().clientSecret).toUtf8().toBase64();
        QCOMPARE(tokens[0].header("authorization"), basic);
        QVERIFY(tokens[0].header("content-type").startsWith("application/x-www-form-urlencoded"));

        // The client-credentials token carries no authorization header.
        QCOMPARE(tokens[1].query.queryItemValue("grant_type"), QString("client_credentials"));
        QCOMPARE(tokens[1].query.queryItemValue("scope", QUrl::FullyDecoded),
                 "target-entity:" + settings().entityId);
        QVERIFY(!tokens[1].hasHeader("authorization"));
        QCOMPARE(keysOf(formOf(tokens[1])), QStringList({"client_id", "client_secret"}));

        // The e-mail in the account-service path is percent-encoded.
        const auto info = backend().lastRequestTo("/api/v1/user/info/one.station%40lab1.example");
        QVERIFY(info);
        QCOMPARE(info->header("x-mx-request-id"), QByteArray("1234"));
        QVERIFY(info->header("authorization").startsWith("Bearer "));

        // Two separate checks: the manager has let go of its listener, and the port itself no
        // longer takes connections.
        QVERIFY(!manager.listener());
        QVERIFY(!portAcceptsConnections(port()));
        for (const QString& line : std::as_const(g_console))
            QVERIFY2(!line.contains('@'), qPrintable(line));
    }

    // Requests that are not the awaited redirect get an error page, and the wait goes on.
    void strayRequestsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("wrong path") << QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n")
                                    << 404;
        QTest::newRow("forged state")
            << QByteArray("GET /auth?code=abc&state=forged HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("no state") << QByteArray("GET /auth?code=abc HTTP/1.1\r\n\r\n") << 400;
        // The row has no state either, so getting 405 instead of 400 shows that the method is
        // judged before the state.
        QTest::newRow("wrong method")
            << QByteArray("POST /auth?code=abc HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405;
        QTest::newRow("unreadable") << QByteArray("HELLO\r\n\r\n") << 400;
        // No line end follows the 20000 bytes, so the answer has to come while the request is
        // still unfinished.
        QTest::newRow("oversized") << QByteArray("GET /auth?x=" + QByteArray(20000, 'a')) << 400;
    }
    void strayRequestsAreAnswered()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        auto run = test::start(manager.login(kUser));
        QTRY_COMPARE(browser->opened.size(), 1);

        QCOMPARE(rawExchange(port(), request), status);
        // A sign-in wrongly ended by the stray request gets a moment to show it before the next
        // check.
        test::settle(20);
        QVERIFY(!run->finished);
        QVERIFY(manager.listener());

        // Uses the URL opened at the start: the stray request must not have used up or replaced
        // the state of the attempt.
        const test::BrowserPage landing = test::result(browser->follow(browser->opened.first()));
        QCOMPARE(landing.status, 200);
        QTRY_VERIFY(run->finished);
        QVERIFY(run->value->userRecord);
    }

    // Every failure after the browser came back answers it with an error page and closes the listener.
    void failuresAnswerWithAnErrorPage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("expected");
        QTest::newRow("user refuses") << "deny" << int(BrowserSignInFailure::refused);
        QTest::newRow("token without e-mail") << "omitEmail" << int(BrowserSignInFailure::failed);
        QTest::newRow("client secret refused") << "secret" << int(BrowserSignInFailure::failed);
        QTest::newRow("token endpoint fails") << "tokenFault" << int(BrowserSignInFailure::failed);
        QTest::newRow("user record missing") << "userFault" << int(BrowserSignInFailure::failed);
        QTest::newRow("user record redirected") << "userMoved" << int(BrowserSignInFailure::failed);
    }
    void failuresAnswerWithAnErrorPage()
    {
        QFETCH(QString, failure);
        QFETCH(int, expected);
        // The row's word doubles as the provider's switch: "deny" sets "oauth.deny" in its store.
        if (failure == "deny" || failure == "omitEmail")
            backend().store().insert("oauth." + failure, true);
        // Changes the client's side, not the provider's, and does so before the manager exists, so
        // the wrong secret is in place whenever the settings are read.
        if (failure == "secret") {
            AppConfig config = AppConfig::current();
            config.oauth.insert("clientSecret", "wrong-secret");
            AppConfig::setCurrent(config);
        }
        if (failure == "tokenFault")
            backend().setFault("/oauth2/token", {.status = 500});
        if (failure == "userFault")
            backend().setFault("/api/v1/user/info/one.station%40lab1.example", {.status = 404});
        // Another server that hands a user record to whoever is sent to it, bearer token and all.
        std::unique_ptr<fake::FakeBackend> elsewhere;
        // The second server is declared ahead of the browser and the manager, so it outlives both
        // and can record any request that reaches it.
        if (failure == "userMoved") {
            elsewhere = test::FakeBackendFixture::anotherServer();
            QVERIFY(elsewhere);
            elsewhere->rawRoute("GET", "/user", [this](const fake::Request&) {
                return fake::Response::json(QJsonObject{{"user", QJsonObject{{"email", kUser}}}});
            });
            // The target is captured by value because the route is used after this block has
            // ended. It joins "user" straight to the base URL, which therefore has to end in a
            // slash to match the "/user" route.
            backend().rawRoute("GET", "/api/v1/user/info/one.station%40lab1.example",
                               [target = QByteArray(elsewhere->baseUrl().toUtf8() + "user")](
                                   const fake::Request&) { return fake::Response::redirect(target); });
        }

        test::ScopedBrowser browser(BrowserPlayer::Mode::follow);
        DesktopOAuthManager manager;
        // Captures only what is logged during the login. Do not put a QVERIFY between the two
        // install calls: a failing one returns from the test and would leave the capture in place.
        qInstallMessageHandler(captureConsole);
        const BrowserSignInResult result = test::result(manager.login(kUser));
        qInstallMessageHandler(nullptr);

        QVERIFY(!result.userRecord);
        QCOMPARE(int(result.failure), expected);
        // The result may be ready before the browser has read its page, so this check retries.
        QTRY_COMPARE(browser->landings.size(), 1);
        QCOMPARE(browser->landings.first().status, 400);
        QVERIFY(!browser->landings.first().body.contains("Authenticated Successfully."));
        QVERIFY(!manager.listener());
        QVERIFY(!portAcceptsConnections(port()));
        // Without a captured line the loop below would pass and prove nothing.
        QVERIFY(!g_console.isEmpty());
        for (const QString& line : std::as_const(g_console)) {
            QVERIFY2(!line.contains("one.station"), qPrintable(line));
            QVERIFY2(!line.contains("eyJ"), qPrintable(line)); // no token
        }
        // Not a single request may arrive there: following the redirect would hand the bearer
        // token to another server.
        if (elsewhere)
            QVERIFY(elsewhere->requests().isEmpty());
    }

    void browserThatNeverComesBackTimesOut()
    {
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        // Must be set before login() starts its wait. The browser only records the URL, so nothing
        // but this limit can end the attempt.
        manager.setCallbackTimeout(std::chrono::milliseconds(200));
        const BrowserSignInResult result = test::result(manager.login(kUser));
        QCOMPARE(result.failure, BrowserSignInFailure::timedOut);
        QVERIFY(!manager.listener());

        // The late browser finds nobody listening.
        const test::BrowserPage late = test::result(browser->follow(browser->opened.first()));
        // Status 0 means that no HTTP answer came, unlike the 400 page that a listener still
        // waiting would send.
        QCOMPARE(late.status, 0);
    }

    void browserThatCannotOpenFails()
    {
        test::ScopedBrowser browser(BrowserPlayer::Mode::refuse);
        DesktopOAuthManager manager;
        const BrowserSignInResult result = test::result(manager.login(kUser));
        QCOMPARE(result.failure, BrowserSignInFailure::failed);
        // The listener is opened before the browser is launched, so a failed launch has to close
        // it again.
        QVERIFY(!manager.listener());
    }

    void busyPortFails()
    {
        QTcpServer squatter;
        // Takes the redirect port first, on the same loopback address the manager needs.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, port()));
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        const BrowserSignInResult result = test::result(manager.login(kUser));
        QCOMPARE(result.failure, BrowserSignInFailure::failed);
        // The port has to be secured before the browser opens; otherwise the redirect would
        // deliver the code to whoever holds the port.
        QVERIFY(browser->opened.isEmpty());
        QVERIFY(squatter.isListening());
    }

    void newerSignInSupersedesTheOlder()
    {
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        auto first = test::start(manager.login(QStringLiteral("multi.station@lab1.example")));
        // Waiting here makes sure that opened[0] belongs to the first attempt and opened[1] to the
        // second.
        QTRY_COMPARE(browser->opened.size(), 1);
        auto second = test::start(manager.login(kUser));
        QTRY_VERIFY(first->finished);
        QCOMPARE(first->value->failure, BrowserSignInFailure::superseded);
        QTRY_COMPARE(browser->opened.size(), 2);

        // The first attempt's redirect no longer matches: answered, and the second one still waits.
        const test::BrowserPage stale = test::result(browser->follow(browser->opened[0]));
        QCOMPARE(stale.status, 400);
        QVERIFY(!second->finished);

        const test::BrowserPage landing = test::result(browser->follow(browser->opened[1]));
        QCOMPARE(landing.status, 200);
        QTRY_VERIFY(second->finished);
        // The two attempts use different accounts, so the e-mail shows which one was completed.
        QCOMPARE(second->value->email, kUser);
        QVERIFY(!manager.listener());
    }

    void signOutComesBackThroughTheListener()
    {
        test::ScopedBrowser browser(BrowserPlayer::Mode::follow);
        DesktopOAuthManager manager;
        test::result(manager.desktopLogOut());
        // No retry is needed: the sign-out has already ended, so its URL must have been opened.
        // The landing page below may still be on its way.
        QCOMPARE(browser->opened.size(), 1);
        const QUrl logout = browser->opened.first();
        QCOMPARE(logout.path(), QString("/oauth2/logout"));
        const QUrlQuery query(logout);
        QCOMPARE(keysOf(query), QStringList({"client_id", "post_logout_redirect_uri", "state"}));
        QCOMPARE(query.queryItemValue("post_logout_redirect_uri", QUrl::FullyDecoded),
                 settings().redirectUri.toString());
        QTRY_COMPARE(browser->landings.size(), 1);
        QCOMPARE(browser->landings.first().status, 200);
        QVERIFY(browser->landings.first().body.contains("Logged Out Successfully"));
        QVERIFY(!manager.listener());
    }

    // Covers a browser that cannot open and a reply that never comes. Both run on one manager, so
    // the second part also shows that it can start again after a failure.
    void signOutFailuresReachTheCaller()
    {
        DesktopOAuthManager manager;
        {
            test::ScopedBrowser browser(BrowserPlayer::Mode::refuse);
            const auto out = test::await(manager.desktopLogOut());
            QVERIFY(out.error);
            QVERIFY(test::describe(out.error).startsWith("Could not launch https://127.0.0.1:"));
            // The message names the address but must leave out the query, so the state does not
            // end up in logs or on screen.
            QVERIFY(!test::describe(out.error).contains("state="));
        }
        {
            test::ScopedBrowser browser(BrowserPlayer::Mode::record);
            manager.setCallbackTimeout(std::chrono::milliseconds(200));
            const auto out = test::await(manager.desktopLogOut());
            QVERIFY(out.error);
        }
        QVERIFY(!manager.listener());
    }

    // A sign-in started while a sign-out still waits ends the sign-out first.
    void signInAfterSignOutNeverOverlaps()
    {
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        auto out = test::start(manager.desktopLogOut());
        QTRY_COMPARE(browser->opened.size(), 1);
        auto in = test::start(manager.login(kUser));
        QTRY_VERIFY(out->finished);
        // The sign-out that was pushed aside ends with an error, so its caller cannot take it for
        // a completed one.
        QVERIFY(out->error);
        QTRY_COMPARE(browser->opened.size(), 2);

        QCOMPARE(test::result(browser->follow(browser->opened[0])).status, 400); // the old sign-out's reply
        QCOMPARE(test::result(browser->follow(browser->opened[1])).status, 200);
        QTRY_VERIFY(in->finished);
        QVERIFY(in->value->userRecord);
    }

    // The listener's own list and the system's socket table both show loopback addresses only;
    // the test sends nothing beyond this machine's loopback.
    void listenerStaysOnLoopback()
    {
        LoopbackListener listener;
        QString error;
        // Port 0 lets the system choose a free port, which listener.port() then reports.
        QVERIFY(listener.listen("localhost", 0, &error));
        QVERIFY(!listener.addresses().isEmpty());
        for (const QHostAddress& address : listener.addresses())
            QVERIFY(address.isLoopback());
        const QList<QHostAddress> bound = listeningAddresses(listener.port());
        // Equal counts matter as much as the addresses: a socket bound but not reported by the
        // listener would show up as a surplus row. The table is read from /proc, so this check
        // needs Linux.
        QCOMPARE(bound.size(), listener.addresses().size());
        for (const QHostAddress& address : bound)
            QVERIFY2(address.isLoopback(), qPrintable(address.toString()));

        // The wildcard addresses would open the port to the network. A foreign host name and a LAN
        // address must be refused as well.
        for (const QString& host : {QStringLiteral("0.0.0.0"), QStringLiteral("::"),
                                    QStringLiteral("example.com"), QStringLiteral("192.168.1.10")}) {
            LoopbackListener other;
            QVERIFY2(!other.listen(host, 0, &error), qPrintable(host));
        }
    }

    // A flood of connections that never send a request: at most 8 stay open, a further one is
    // closed at once, and an unfinished request is closed when its time is up.
    void listenerLimitsConnections()
    {
        LoopbackListener listener;
        // Long enough to observe the full set of open connections before they expire, short enough
        // to see them expire within the test.
        listener.setRequestTimeout(std::chrono::milliseconds(1500));
        QString error;
        QVERIFY(listener.listen("127.0.0.1", 0, &error));
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < LoopbackListener::kMaxConnections + 4; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->connectToHost(QHostAddress::LocalHost, listener.port());
            // Succeeds for the surplus sockets too, because the system completes the handshake
            // before the listener can turn them away.
            QVERIFY(flood.back()->waitForConnected(2000));
        }
        QTRY_COMPARE(listener.openConnections(), LoopbackListener::kMaxConnections);
        auto connected = [&] {
            return std::count_if(flood.begin(), flood.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        // Counted from the clients' side: of 12 sockets, 4 must see their connection closed while
        // 8 stay open.
        QTRY_COMPARE(connected(), qsizetype(LoopbackListener::kMaxConnections));
        // The other 8 sent nothing and are closed after 1500 ms; the 5000 ms limit leaves room for
        // a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(connected(), qsizetype(0), 5000);
        QCOMPARE(listener.openConnections(), 0);
        // The listener still serves a complete request.
        auto next = test::start(listener.nextRequest());
        QTcpSocket browser;
        browser.connectToHost(QHostAddress::LocalHost, listener.port());
        QVERIFY(browser.waitForConnected(2000));
        browser.write("GET /auth?state=x HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QTRY_VERIFY(next->finished);
        QCOMPARE(next->value->path, QString("/auth"));
    }

    // Once the awaited redirect came, nobody else can connect while the sign-in goes on.
    void listenerClosesOnceTheReplyCame()
    {
        fake::Fault slow;
        slow.delayMs = 1500;
        // Only the first token request is delayed. That holds the sign-in in the middle of the
        // code exchange for 1.5 seconds, while the client-credentials request runs at normal
        // speed.
        slow.remaining = 1;
        backend().setFault("/oauth2/token", slow);
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        auto run = test::start(manager.login(kUser));
        QTRY_COMPARE(browser->opened.size(), 1);
        // Started without waiting for it, as the landing page is answered only once the sign-in
        // has ended.
        auto landing = test::start(browser->follow(browser->opened.first()));
        // Once the exchange has reached the provider, the redirect must have been taken, so the
        // port has to be closed already.
        QTRY_COMPARE(backend().requestsTo("/oauth2/token").size(), 1);
        QVERIFY(!run->finished);
        QVERIFY(!portAcceptsConnections(port()));
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 10000);
        QVERIFY(run->value->userRecord);
        QTRY_VERIFY(landing->finished);
        // Closing the port must not cut the connection that brought the redirect: its page is
        // still delivered.
        QCOMPARE(landing->value->status, 200);
    }

    // The sign-out reply is taken with or without "state"; a present state must match. The
    // sign-in's reply always needs the state.
    void replyStateRules_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("sign-out without state") << true << "" << 200;
        QTest::newRow("sign-out with a wrong state") << true << "?state=wrong" << 400;
        // A state that is present but empty counts as a wrong one, not as a missing one.
        QTest::newRow("sign-out with an empty state") << true << "?state=" << 400;
        QTest::newRow("sign-in without state") << false << "?code=abc" << 400;
    }
    void replyStateRules()
    {
        QFETCH(bool, signOut);
        QFETCH(QString, query);
        QFETCH(int, status);
        test::ScopedBrowser browser(BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        // The wait has to outlast both the refused request and the right reply that follows it.
        manager.setCallbackTimeout(std::chrono::milliseconds(3000));
        // The two outcomes differ in type, so there are two pointers; signOut decides which one is
        // filled, and the other stays null.
        std::shared_ptr<test::Outcome<void>> out;
        std::shared_ptr<test::Outcome<BrowserSignInResult>> in;
        if (signOut)
            out = test::start(manager.desktopLogOut());
        else
            in = test::start(manager.login(kUser));
        QTRY_COMPARE(browser->opened.size(), 1);
        const QByteArray line = "GET " + settings().redirectUri.path().toUtf8() + query.toUtf8() +
                                " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        QCOMPARE(rawExchange(port(), line), status);
        // Only sign-out rows may expect 200 here, because "out" is null in a sign-in row.
        if (status == 200) {
            QTRY_VERIFY(out->finished);
            QVERIFY(!out->error);
            return;
        }
        // Refused: the wait goes on, and the right reply still ends it.
        QVERIFY(signOut ? !out->finished : !in->finished);
        const test::BrowserPage landing = test::result(browser->follow(browser->opened.first()));
        QCOMPARE(landing.status, 200);
        if (signOut) {
            QTRY_VERIFY(out->finished);
            QVERIFY(!out->error);
        } else {
            QTRY_VERIFY(in->finished);
            QVERIFY(in->value->userRecord);
        }
    }

    // The provider read the code exchange and closed without a reply: the code went out once
    // (a second exchange of the same code fails at a real provider) and the sign-in failed.
    void lostTokenReplyIsSentOnce()
    {
        fake::Fault lost;
        lost.closeWithoutReply = true;
        backend().setFault("/oauth2/token", lost);
        test::ScopedBrowser browser(BrowserPlayer::Mode::follow);
        DesktopOAuthManager manager;
        const BrowserSignInResult result = test::result(manager.login(kUser));
        QCOMPARE(result.failure, BrowserSignInFailure::failed);
        // Leaves time for a repeated request to arrive before counting.
        test::settle(300);
        // The client-credentials request uses the same path, so a count of 1 also shows that the
        // sign-in stopped after the lost exchange.
        QCOMPARE(backend().requestsTo("/oauth2/token").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBrowserSignIn)
#include "tst_browser_signin.moc"
