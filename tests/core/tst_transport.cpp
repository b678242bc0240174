// The fake back end over TLS: trusted through the settings' CA only, with fault switches.
#include "TestSupport.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

using namespace test;

namespace {

// What a test needs from a QNetworkReply, copied out so that it outlives the reply object.
struct Reply {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no HTTP answer arrived: the attribute is then an invalid QVariant, whose
    // toInt() is 0. The dropped connection row expects this.
    int status = 0;
    QByteArray body;
};

// The manager is held by reference across the await, so it must outlive the task. The tests run
// the task to its end with result() in the same statement.
QCoro::Task<Reply> get(QNetworkAccessManager& nam, const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    // Ends a stuck transfer after five seconds with an error instead of letting the test hang.
    request.setTransferTimeout(5000);
    // The caller owns the reply that nam.get() returns. It is deleted when the coroutine ends,
    // after its fields have been copied.
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    co_await reply.get();
    co_return Reply{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->readAll()};
}

} // namespace

// Each test builds its own fixture, so faults and the request log do not carry over from one test
// to the next.
class TestTransport : public QObject {
    Q_OBJECT
private slots:
    void trustedThroughConfiguredCa()
    {
        FakeBackendFixture fixture;
        QVERIFY(fixture.started());
        QNetworkAccessManager nam;
        const Reply reply = result(get(nam, fixture->baseUrl() + "health"));
        QCOMPARE(reply.error, QNetworkReply::NoError);
        QCOMPARE(reply.body, QByteArray("ok"));
    }

    // The settings' CAs are trusted besides the system's roots, not instead of them: a back end
    // with an ordinary public certificate stays reachable.
    void configuredCaAddsToSystemRoots()
    {
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        // With an empty list the loop below would pass without checking anything.
        if (system.isEmpty())
            QSKIP("This system lists no root certificates");
        // Must come before the default configuration is read, since the fixture is what adds the
        // CA there.
        FakeBackendFixture fixture;
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate& root : system)
            QVERIFY2(trusted.contains(root), qPrintable(root.subjectDisplayName()));
        // If the file cannot be read, value(0) gives a null certificate and the check fails
        // instead of crashing.
        QVERIFY(trusted.contains(QSslCertificate::fromPath(FakeBackendFixture::certPath("ca.pem")).value(0)));
    }

    void untrustedServerFails()
    {
        FakeBackendFixture fixture; // installs the trusted CA, not the rogue one
        fake::FakeBackend::Options rogue;
        rogue.certificatePath = FakeBackendFixture::certPath("rogue-server.pem");
        rogue.keyPath = FakeBackendFixture::certPath("rogue-server.key");
        fake::FakeBackend untrusted(rogue);
        // The second back end has the same routes as the first, so only its certificate can make
        // the request fail.
        fake::installAllRoutes(untrusted);
        QVERIFY(untrusted.start());

        QNetworkAccessManager nam;
        const Reply reply = result(get(nam, untrusted.baseUrl() + "health"));
        QCOMPARE(reply.error, QNetworkReply::SslHandshakeFailedError);
        // The handshake fails before HTTP data is sent, so the request log must stay empty.
        QVERIFY(untrusted.requests().isEmpty());
    }

    void listensOnLoopbackOnly()
    {
        FakeBackendFixture fixture;
        for (QTcpServer* server : fixture->servers())
            QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedError");
        // The error travels as an int so that the column needs no registered enum type.
        QTest::newRow("status 500") << "status" << 500 << int(QNetworkReply::InternalServerError);
        QTest::newRow("dropped connection") << "drop" << 0 << int(QNetworkReply::RemoteHostClosedError);
        // A malformed body is no network error: the status is 200, and only reading the body can
        // show the damage.
        QTest::newRow("malformed body") << "malformed" << 200 << int(QNetworkReply::NoError);
    }

    void faults()
    {
        QFETCH(QString, kind);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedError);
        FakeBackendFixture fixture;
        fake::Fault fault;
        fault.status = kind == "status" ? std::optional<int>(500) : std::nullopt;
        fault.drop = kind == "drop";
        fault.malformed = kind == "malformed";
        fixture->setFault("/health", fault);

        QNetworkAccessManager nam;
        const Reply reply = result(get(nam, fixture->baseUrl() + "health"));
        QCOMPARE(reply.status, expectedStatus);
        QCOMPARE(int(reply.error), expectedError);
        if (kind == "malformed") {
            QJsonParseError error{};
            QJsonDocument::fromJson(reply.body, &error);
            QVERIFY(error.error != QJsonParseError::NoError);
        }
        // The server keeps running, so the same manager must get a normal answer again, even after
        // a dropped connection.
        fixture->clearFaults();
        QCOMPARE(result(get(nam, fixture->baseUrl() + "health")).body, QByteArray("ok"));
    }

    void delayedAnswerAndRequestLog()
    {
        FakeBackendFixture fixture;
        fake::Fault slow;
        slow.delayMs = 300;
        // Limits the delay to one request.
        slow.remaining = 1;
        fixture->setFault("/health", slow);
        QNetworkAccessManager nam;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(result(get(nam, fixture->baseUrl() + "health?x=1")).body, QByteArray("ok"));
        // Asks for 50 ms less than the delay, because timers may fire slightly early.
        QVERIFY(timer.elapsed() >= 250);
        // The log keeps the path apart from the query, so "health?x=1" is found under "/health".
        QCOMPARE(fixture->requestsTo("/health").size(), 1);
        QCOMPARE(fixture->requestsTo("/health").first().query.queryItemValue("x"), QString("1"));
    }

    // Qt's HTTP stack collapses a doubled slash in the path before it goes on the wire, so a
    // base URL joined with a path that starts with "/" still reaches the route.
    void doubledSlashReachesRoute()
    {
        FakeBackendFixture fixture;
        QNetworkAccessManager nam;
        // The base URL already ends in a slash, so this asks for "//health".
        const Reply reply = result(get(nam, fixture->baseUrl() + "/health"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(fixture->requests().size(), 1);
        QCOMPARE(fixture->requests().first().path, QString("/health"));
    }
};

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
