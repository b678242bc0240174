// The back-end client against the fake back end over TLS.
#include "TestSupport.h"
#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "data/services/ApiServices.h"
#include "utils/Connectivity.h"

#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QtTest>

using namespace test;

namespace {

// Has no leading slash because the base URL ends in one. Where a test needs the path as the server
// sees it, it adds the slash itself.
const QString kEnvelope = QStringLiteral("api/v1/clienttest/envelope");

// Answers both connectivity questions from one flag, so a test can take the client offline while
// the fake back end stays reachable.
class FakeConnectivity final : public ConnectivityService {
public:
    bool online = true;
    bool hasConnection() override { return online; }
    QCoro::Task<bool> lookUp(QString) override { co_return online; }
};

// The "answer" key selects the kind of reply the envelope route gives, and
// explicitApplicationIdWins() expects the case id back in the content.
OrderedJson answer(const QString& kind)
{
    OrderedJson body;
    body.insert("answer", kind);
    body.insert("caseId", 4711);
    return body;
}

} // namespace

// QtTest runs init() and cleanup() around each data row as well as each plain test, so a row
// starts with a new back end and no recorded requests. Tests call the client through result() when
// they want its value, and through await() when they also look at whether it finished or raised.
// What the client did is then checked on the server side, through the requests the back end
// recorded.
class TestApiServices : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    FakeConnectivity m_connectivity;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    // One instance serves the whole run, so a setting changed on it outlives the test unless
    // cleanup() puts it back.
    ApiServices& api() { return ApiServices::instance(); }

    // Waits until the id is stored, so the next request already finds it.
    void storeApplicationId(const QString& id) { result(SessionManager::instance().setApplicationId(id)); }

    // Changes a copy and makes that current, so the fixture's own configuration stays as it was.
    void configure(const std::function<void(AppConfig&)>& change)
    {
        AppConfig config = m_fixture->config();
        change(config);
        AppConfig::setCurrent(config);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        // A failed QVERIFY here makes QtTest skip the test function, so no test runs against a
        // server that did not start.
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        m_connectivity.online = true;
        // Only a pointer to the member is handed over, which is why cleanup() takes it back.
        Utils::setConnectivityService(&m_connectivity);
        resetToSignedOut();
        // Comes after the reset, so a test begins signed out but with the first tenant's id
        // stored.
        storeApplicationId(FakeBackendFixture::kApplicationId);
    }

    void cleanup()
    {
        // connectionsPreparedAgainAfterTheServerClosedThem() shortens this interval on the shared
        // client; later tests would otherwise reopen connections every 200 ms.
        api().setPrepareInterval(ApiServices::kPrepareAgainEvery);
        Utils::setConnectivityService(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    void buildUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QueryParameters>("query");
        QTest::addColumn<QString>("expected");
        const QueryParameters none;
        QTest::newRow("relative path") << "api/v1/echo" << none << "https://lab.example/svc/api/v1/echo";
        // The base ends in a slash and the path begins with one, and neither is dropped: "svc/"
        // and "/api" give "svc//api".
        QTest::newRow("leading slash kept")
            << "/api/v1/microtomy/addslide" << none << "https://lab.example/svc//api/v1/microtomy/addslide";
        QTest::newRow("query in the path")
            << "api/v1/x?labAccountId=7001&labOrgId=2001" << none
            << "https://lab.example/svc/api/v1/x?labAccountId=7001&labOrgId=2001";
        QTest::newRow("items after the path's query")
            << "api/v1/x?a=1" << QueryParameters{{"labelId", "S24-1"}, {"caseId", "9"}}
            << "https://lab.example/svc/api/v1/x?a=1&labelId=S24-1&caseId=9";
        // Reserved characters must not act as separators: "&" becomes %26, "=" becomes %3D and "+"
        // becomes %2B, which a server could otherwise read as a space. The é goes out as its two
        // UTF-8 bytes, %C3%A9.
        QTest::newRow("items encoded, in order")
            << "api/v1/x" << QueryParameters{{"label", "A&B=C+D #1/é"}, {"a b", "?"}}
            << "https://lab.example/svc/api/v1/x?label=A%26B%3DC%2BD%20%231%2F%C3%A9&a%20b=%3F";
    }

    void buildUrl()
    {
        QFETCH(QString, path);
        QFETCH(QueryParameters, query);
        QFETCH(QString, expected);
        // Compared fully encoded, since a more readable form of the URL would decode some
        // characters and hide a difference.
        QCOMPARE(ApiServices::buildUrl("https://lab.example/svc/", path, query).toString(QUrl::FullyEncoded),
                 expected);
    }

    void baseUrlByExactApplicationId_data()
    {
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("expectedPath"); // empty: nothing is sent
        QTest::newRow("first tenant") << FakeBackendFixture::kApplicationId << "/api/v1/clienttest/envelope";
        QTest::newRow("second tenant")
            << FakeBackendFixture::kOtherApplicationId << "/tenant2/api/v1/clienttest/envelope";
        // The lookup goes by the exact text of the id, so a different case finds no base URL and
        // nothing is sent.
        QTest::newRow("same id in capitals") << FakeBackendFixture::kApplicationId.toUpper() << "";
        QTest::newRow("unknown id") << "00000000-0000-0000-0000-000000000000"
                                    << "";
    }

    void baseUrlByExactApplicationId()
    {
        QFETCH(QString, storedId);
        QFETCH(QString, expectedPath);
        // Both tenants live on the same server, the second below tenant2/, so the recorded path
        // shows which base URL was used.
        configure([this](AppConfig& c) {
            c.baseUrls.insert(FakeBackendFixture::kOtherApplicationId, backend().baseUrl() + "tenant2/");
        });
        storeApplicationId(storedId);
        const auto reply = result(api().postReq(kEnvelope, answer("success")));
        // A reply is expected for the first tenant alone. For the second, the recorded request is
        // the proof that its base URL was chosen.
        QCOMPARE(reply.has_value(), expectedPath == "/api/v1/clienttest/envelope");
        if (expectedPath.isEmpty()) {
            QVERIFY(backend().requests().isEmpty());
        } else {
            QCOMPARE(backend().requests().size(), 1);
            QCOMPARE(backend().requests().first().path, expectedPath);
        }
    }

    void explicitApplicationIdWins()
    {
        result(SessionManager::instance().deleteLocalCacheKey()); // no stored id at all
        const auto reply =
            result(api().postReq(kEnvelope, answer("success"), FakeBackendFixture::kApplicationId));
        QVERIFY(reply && reply->isSuccess());
        QCOMPARE(reply->contentObject().value("caseId"), QJsonValue(4711));

        // Now an id is stored but has no base URL; the one passed with the call must still take
        // precedence.
        storeApplicationId("00000000-0000-0000-0000-000000000000");
        QVERIFY(result(api().postReq(kEnvelope, answer("success"), FakeBackendFixture::kApplicationId)));
        QCOMPARE(backend().requests().size(), 2);
    }

    void backEndHeaders()
    {
        // An array is a valid body too; the last check of this test expects it on the wire as
        // compact JSON without spaces.
        QVERIFY(result(api().postReq(kEnvelope, QJsonArray{1, 2})));
        QVERIFY(result(api().getReq(kEnvelope, {{"answer", "success"}})));
        QVERIFY(result(api().getBytesgetReq("api/v1/clienttest/bytes", {{"name", "gross_photo_1.jpg"}})));
        const fake::FakeBackend::Options& expected = backend().options();
        QCOMPARE(backend().requests().size(), 3);
        // Covers a post, a get and a byte download alike; even the gets carry the JSON content
        // type.
        for (const fake::Request& request : backend().requests()) {
            QCOMPARE(request.header("x-mx-transaction-id"), expected.transactionId);
            QCOMPARE(request.header("x-mx-hash"), expected.hash);
            QCOMPARE(request.header("x-mx-senderagent-id"), expected.senderAgentId);
            QCOMPARE(request.header("content-type"), QByteArray("application/json"));
            // The user id belongs to print gateway calls. printGatewayPost() checks the reverse:
            // user id present, these headers absent.
            QVERIFY(!request.hasHeader("x-mx-userid"));
        }
        QCOMPARE(backend().requests().first().body, QByteArray("[1,2]"));
    }

    void orderedBodyKeepsItsKeyOrder()
    {
        // A QJsonObject would sort its keys and send alpha, answer, zeta. Starting with zeta makes
        // such a reordering visible.
        OrderedJson body;
        body.insert("zeta", 1);
        body.insert("alpha", 2);
        body.insert("answer", "success");
        QVERIFY(result(api().postReq(kEnvelope, body)));
        QCOMPARE(backend().requests().first().bodyKeys(), QStringList({"zeta", "alpha", "answer"}));
    }

    // Requests sent together, each held by the back end until all have come: the connections they
    // went over. They are then answered.
    QSet<int> connectionsOfHeldBurst(int count)
    {
        // Holding the replies keeps the requests open at the same time, so none can reuse the
        // connection of another that has already been answered.
        fake::Fault held;
        held.hold = true;
        backend().setFault("/" + kEnvelope, held);
        // The tasks are kept so that their replies can be collected after the release.
        std::vector<QCoro::Task<std::optional<CommonResponseModel>>> sent;
        for (int i = 0; i < count; ++i)
            sent.push_back(api().postReq(kEnvelope, answer("success")));
        // On a timeout the empty set is returned, which the callers' comparisons with a full set
        // of connections reject.
        if (!QTest::qWaitFor([&] { return backend().heldCount("/" + kEnvelope) == count; }, 5000))
            return {};
        // Read while the requests are still held, when their connections are certain to be open.
        const QSet<int> used = connectionsTo(backend().port());
        // The fault goes first, so that requests sent after the release are not held as well.
        backend().clearFaults();
        backend().releaseHeld("/" + kEnvelope);
        for (auto& task : sent)
            if (!result(std::move(task)))
                return {};
        return used;
    }

    // While a home waits: as many connections as Qt uses to one host, no request over them, and
    // the requests a scan sends together go over them without opening another.
    void preparedConnectionsCarryRequestsSentTogether()
    {
        api().prepareConnections();
        // The connections open in the background, so the count is polled instead of read once.
        QTRY_COMPARE(connectionsTo(backend().port()).size(), ApiServices::kPreparedConnections);
        const QSet<int> prepared = connectionsTo(backend().port());
        // Leaves time for a stray request to arrive; checking at once could pass before it came.
        settle(200);
        QVERIFY(backend().requests().isEmpty());
        // The sets themselves are compared, not their sizes: equal sets mean the burst used the
        // prepared connections and opened none.
        QCOMPARE(connectionsOfHeldBurst(ApiServices::kPreparedConnections), prepared);
        QCOMPARE(backend().requests().size(), ApiServices::kPreparedConnections);
        // Prepared again while they are open: none is added.
        backend().setKeepAlive(true);
        api().prepareConnections();
        // A wait again, so that an additional connection would have time to show up in the count.
        settle(200);
        QCOMPARE(connectionsTo(backend().port()).size(), ApiServices::kPreparedConnections);
    }

    // Connections the server closed while the client sat idle are opened again without a request,
    // before the next scan needs them.
    void connectionsPreparedAgainAfterTheServerClosedThem()
    {
        // With keep-alive the connections survive the burst's replies, so it is
        // closeIdleConnections() that ends them and not the end of a reply.
        backend().setKeepAlive(true);
        api().prepareConnections();
        QTRY_COMPARE(connectionsTo(backend().port()).size(), ApiServices::kPreparedConnections);
        const QSet<int> first = connectionsOfHeldBurst(ApiServices::kPreparedConnections);
        QCOMPARE(first.size(), ApiServices::kPreparedConnections);

        // Shortened so the test need not sit through the normal interval.
        api().setPrepareInterval(std::chrono::milliseconds(200));
        backend().closeIdleConnections();
        // Both conditions are needed. Right after the close there may be no connections at all,
        // which satisfies the first, and before the client notices the close the count alone could
        // still be right.
        QTRY_VERIFY(!connectionsTo(backend().port()).intersects(first) &&
                    connectionsTo(backend().port()).size() == ApiServices::kPreparedConnections);
        const QSet<int> reopened = connectionsTo(backend().port());
        QCOMPARE(connectionsOfHeldBurst(ApiServices::kPreparedConnections), reopened);
        // Two bursts and nothing more, so reopening the connections sent no request of its own.
        QCOMPARE(backend().requests().size(), 2 * ApiServices::kPreparedConnections);
    }

    // The URL then holds two slashes after the host, as in the buildUrl() row, and the request
    // must still be served, and sent once.
    void leadingSlashReachesTheRoute()
    {
        const auto reply = result(api().postReq("/" + kEnvelope, answer("success")));
        QVERIFY(reply && reply->isSuccess());
        QCOMPARE(backend().requests().size(), 1);
    }

    void connectivity()
    {
        // The server is still running, so requests that stay away were held back by the client's
        // own check.
        m_connectivity.online = false;
        QCOMPARE(result(api().postReq(kEnvelope, answer("success"))), std::nullopt);
        QCOMPARE(result(api().getReq(kEnvelope)), std::nullopt);
        QCOMPARE(result(api().getBytesPostReq(QJsonObject{})), std::nullopt);
        // The print gateway has an address of its own, but the same check guards it.
        QCOMPARE(result(api().postReqForQXServices(backend().baseUrl() + "printgateway/print",
                                                   PrintGatewayBody::text("x"), "88213")),
                 std::nullopt);
        QVERIFY(backend().requests().isEmpty());
        QVERIFY(!(*m_screen)->popups.isEmpty()); // the user was asked to check the network

        // The grossing save checks on its own and sends regardless.
        const auto reply = result(api().postReq(kEnvelope, answer("success"), std::nullopt, false));
        // The last argument switches the check off. The fake still says offline here, yet the
        // request goes out and succeeds.
        QVERIFY(reply && reply->isSuccess());
    }

    void noApplicationId_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("postReq") << "post";
        QTest::newRow("getReq") << "get";
        QTest::newRow("getBytesgetReq") << "bytesGet";
        QTest::newRow("getBytesPostReq") << "bytesPost";
    }

    void noApplicationId()
    {
        QFETCH(QString, call);
        result(SessionManager::instance().deleteLocalCacheKey());
        // Has to be announced before the call. QtTest fails the test if the warning never comes,
        // so this also checks that it is logged.
        QTest::ignoreMessage(QtWarningMsg, "Runtime Error: Application Id not yet initialized!");
        bool absent = false;
        if (call == "post")
            absent = !result(api().postReq(kEnvelope, answer("success")));
        else if (call == "get")
            absent = !result(api().getReq(kEnvelope));
        else if (call == "bytesGet")
            absent =
                !result(api().getBytesgetReq("api/v1/clienttest/bytes", {{"name", "gross_photo_1.jpg"}}));
        else
            absent = !result(api().getBytesPostReq(QJsonObject{}));
        // A missing id gives an empty result and no exception, for the byte calls as well;
        // unknownApplicationId() shows where that differs.
        QVERIFY(absent);
        QVERIFY(backend().requests().isEmpty());
    }

    // An id is stored but matches no tenant. Post and get give nothing, while the two byte calls
    // raise ApiError, so callers of those have to catch it.
    void unknownApplicationId()
    {
        storeApplicationId("not-a-tenant");
        QCOMPARE(result(api().postReq(kEnvelope, answer("success"))), std::nullopt);
        QCOMPARE(result(api().getReq(kEnvelope)), std::nullopt);
        // Uses await() because the exception is the expected outcome and has to be inspected.
        for (auto outcome : {await(api().getBytesgetReq("api/v1/clienttest/bytes")),
                             await(api().getBytesPostReq(QJsonObject{}))}) {
            QVERIFY(outcome.finished);
            QVERIFY_THROWS_EXCEPTION(ApiError, std::rethrow_exception(outcome.error));
        }
        QVERIFY(backend().requests().isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // "success", "failure", "empty", "absent", "raises"
        // Each kind runs once per method, seven kinds and two methods making 14 rows named like
        // "POST success".
        for (const QString method : {"POST", "GET"}) {
            const auto row = [&](const char* kind, const char* expected) {
                QTest::addRow("%s %s", qPrintable(method), kind) << method << kind << expected;
            };
            row("success", "success");
            row("failure", "failure");    // judging is the caller's business
            row("nocontent", "empty");    // "Failure" with 204 inside the envelope
            row("created", "success");    // 201 with a body
            row("servererror", "absent"); // HTTP 500
            row("notjson", "raises");
            // The methods differ here: an empty 204 counts as no reply for a post but is an error
            // for a get.
            row("nobody", method == "POST" ? "absent" : "raises"); // HTTP 204 without a body
        }
    }

    void replies()
    {
        QFETCH(QString, method);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // The same kind travels in the body of a post and in the query of a get.
        auto outcome = method == "POST" ? await(api().postReq(kEnvelope, answer(kind)))
                                        : await(api().getReq(kEnvelope, {{"answer", kind}}));
        QVERIFY(outcome.finished);
        // These rows only require that the call raised, not which exception it was.
        if (expected == "raises") {
            QVERIFY(outcome.error);
            return;
        }
        // Puts the error's text into the test log when a call raises unexpectedly.
        QVERIFY2(!outcome.error, qPrintable(describe(outcome.error)));
        const std::optional<CommonResponseModel>& reply = *outcome.value;
        if (expected == "absent") {
            QCOMPARE(reply, std::nullopt);
            return;
        }
        QVERIFY(reply);
        // A failure is still delivered as a reply; the row decides which of the two predicates has
        // to hold.
        QCOMPARE(reply->isSuccess(), expected == "success");
        QCOMPARE(reply->isEmptyResult(), expected == "empty");
        if (expected == "failure")
            QCOMPARE(reply->statusMessage, QString("Case not found"));
    }

    void queryItemsArriveDecoded()
    {
        // Holds an ampersand, a space, a plus, a slash, a question mark and a letter beyond ASCII.
        // Encoded wrongly, "&3" would start a new item and "+" could arrive as a space.
        const QueryParameters query{{"answer", "success"}, {"labelId", "S24-12&3 +é/?"}, {"caseId", "0"}};
        const auto reply = result(api().getReq(kEnvelope + "?labAccountId=7001", query));
        QVERIFY(reply);
        const QJsonObject echoed = reply->contentObject();
        QCOMPARE(echoed.value("labelId"), QJsonValue("S24-12&3 +é/?"));
        QCOMPARE(echoed.value("labAccountId"), QJsonValue("7001"));
        // One item from the path's own query and three from the list make four; a split value
        // would add to that.
        QCOMPARE(backend().requests().first().query.queryItems().size(), 4);
    }

    void byteDownloads()
    {
        // The length is given because the text contains a zero byte, where the constructor without
        // a length would stop.
        const QByteArray photo("\xFF\xD8\xFF\xE0 fake jpeg \x00\x01", 16);
        QJsonObject body{{"storageFileId", ""},
                         {"basePath", "\\\\\\\\fs01\\\\images"},
                         {"filePath", "2024/05"},
                         {"fileName", "gross_photo_1.jpg"}};
        OrderedJson ordered;
        // A QJsonObject keeps its keys sorted, so the values are copied over in the order of this
        // list.
        for (const char* key : {"storageFileId", "basePath", "filePath", "fileName"})
            ordered.insert(key, body.value(key));
        QCOMPARE(result(api().getBytesPostReq(ordered)), std::optional<QByteArray>(photo));
        // getBytesPostReq() takes no path, so the route it picked is read from the request the
        // server recorded.
        QCOMPARE(backend().requests().last().path, QString("/api/v2/getattachmentcontent"));

        // The result must be no value at all, not an empty byte array, so that a caller can tell a
        // missing file from an empty one.
        ordered.insert("fileName", "missing.pdf"); // the server answers 204
        QCOMPARE(result(api().getBytesPostReq(ordered)), std::nullopt);

        QCOMPARE(result(api().getBytesgetReq("api/v1/clienttest/bytes", {{"name", "gross_photo_1.jpg"}})),
                 std::optional<QByteArray>(photo));
        QCOMPARE(result(api().getBytesgetReq("api/v1/clienttest/bytes", {{"name", "missing.pdf"}})),
                 std::nullopt);

        // An HTTP 500 also gives nothing instead of raising, the same as a missing file.
        fake::Fault broken;
        broken.status = 500;
        backend().setFault("/api/v1/clienttest/bytes", broken);
        QCOMPARE(result(api().getBytesgetReq("api/v1/clienttest/bytes", {{"name", "gross_photo_1.jpg"}})),
                 std::nullopt);
    }

    void printGatewayPost()
    {
        const QString url = backend().baseUrl() + "printgateway/print";
        const PrintGatewayBody::Fields fields{{"AgentId", "agent-7"},
                                              {"PrinterName", "Cassette 1"},
                                              {"LabelData", "S24-1;A1"},
                                              {"Copies", "1"}};
        const auto reply = result(api().postReqForQXServices(url, PrintGatewayBody::form(fields), "88213"));
        QVERIFY(reply);
        // This call returns the plain HTTP status and body, not the envelope model, so the test
        // parses the body itself.
        QCOMPARE(reply->statusCode, 200);
        const QJsonObject content = json::parseObject(reply->body).value("content").toObject();
        // The fake gateway reports what it received: the kind of body, the field names in order
        // and their values.
        QCOMPARE(content.value("kind"), QJsonValue("form"));
        QCOMPARE(content.value("fields").toArray(),
                 QJsonArray({"AgentId", "PrinterName", "LabelData", "Copies"}));
        // The semicolon separates parts of the label, so it must survive form encoding unchanged.
        QCOMPARE(content.value("values").toObject().value("LabelData"), QJsonValue("S24-1;A1"));
        const fake::Request sent = backend().requests().last();
        QCOMPARE(sent.header("x-mx-userid"), QByteArray("88213"));
        // The back end's identifying headers must not reach the gateway, which is a different
        // service.
        for (const QByteArray name : {"x-mx-transaction-id", "x-mx-hash", "x-mx-senderagent-id"})
            QVERIFY(!sent.hasHeader(name));

        OrderedJson directory;
        directory.insert("orgId", 1045);
        directory.insert("deploymentKey", "dpl-7f3a");
        const auto listed =
            result(api().postReqForQXServices(url, PrintGatewayBody::json(directory), "88213"));
        QVERIFY(listed);
        // Sorted keys would put deploymentKey first, so this order shows that the JSON was sent as
        // it was built.
        QCOMPARE(json::parseObject(listed->body).value("content").toObject().value("fields").toArray(),
                 QJsonArray({"orgId", "deploymentKey"}));

        // Without a user id the gateway refuses: an HTTP failure gives nothing.
        QCOMPARE(result(api().postReqForQXServices(url, PrintGatewayBody::json(directory), "")),
                 std::nullopt);
    }

    void printGatewayTimesOut()
    {
        // The client gives up after 1 second while the reply is due after 10, so the timeout is
        // certain to come first.
        configure([](AppConfig& c) { c.printTimeoutSeconds = 1; });
        fake::Fault slow;
        slow.delayMs = 10000;
        backend().setFault("/printgateway/print", slow);
        const auto outcome = await(api().postReqForQXServices(backend().baseUrl() + "printgateway/print",
                                                              PrintGatewayBody::text("^XA^XZ"), "88213"));
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        // A gateway timeout raises, unlike a timed-out back-end call, which gives an empty result
        // in stalledBackEndCallGivesNothing().
        QVERIFY_THROWS_EXCEPTION(ApiTimeoutError, std::rethrow_exception(outcome.error));
    }

    void stalledBackEndCallGivesNothing()
    {
        // Back-end calls have a time limit of their own, separate from the print limit.
        configure([](AppConfig& c) { c.requestTimeoutSeconds = 1; });
        fake::Fault slow;
        slow.delayMs = 10000;
        backend().setFault("/api/v1/clienttest/envelope", slow);
        const auto outcome = await(api().postReq(kEnvelope, answer("success")));
        QVERIFY(outcome.finished);
        // Callers see a stalled post as a missing reply and need no handler for it.
        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, std::nullopt);
    }

    // A reply lost with its connection (the server read the request, then closed without a
    // word) is a failure, and the request went out once: Qt's HTTP layer would send it again.
    void lostReplyIsSentOnce_data()
    {
        // The path column is where the fault is placed and where the requests are counted.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("envelope post") << "post"
                                       << "/api/v1/clienttest/envelope";
        QTest::newRow("envelope get") << "get"
                                      << "/api/v1/clienttest/envelope";
        QTest::newRow("byte download") << "bytes"
                                       << "/api/v1/clienttest/bytes";
        QTest::newRow("print form post") << "form"
                                         << "/printgateway/print";
        QTest::newRow("print json post") << "json"
                                         << "/printgateway/print";
    }
    void lostReplyIsSentOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        fake::Fault lost;
        // The fault stays in place for the whole row, so a repeated request would be lost as well
        // and show up only in the count.
        lost.closeWithoutReply = true;
        backend().setFault(path, lost);
        const QString gateway = backend().baseUrl() + "printgateway/print";
        bool absent = false;
        if (kind == "post")
            absent = !result(api().postReq(kEnvelope, answer("success")));
        else if (kind == "get")
            absent = !result(api().getReq(kEnvelope, {{"answer", "success"}}));
        else if (kind == "bytes")
            absent =
                !result(api().getBytesgetReq("api/v1/clienttest/bytes", {{"name", "gross_photo_1.jpg"}}));
        else if (kind == "form")
            absent = !result(api().postReqForQXServices(
                gateway, PrintGatewayBody::form({{"AgentId", "agent-7"}, {"Copies", "1"}}), "88213"));
        else
            absent =
                !result(api().postReqForQXServices(gateway, PrintGatewayBody::json(answer("x")), "88213"));
        QVERIFY(absent);
        // An automatic resend would make this 2, which for a print would mean a second label.
        QCOMPARE(backend().requestsTo(path).size(), 1);
        // Nothing follows later either.
        settle(300);
        QCOMPARE(backend().requestsTo(path).size(), 1);

        // The same call with an answer still goes through.
        backend().clearFaults();
        // Shows that the missing reply came from the fault and not from the call itself. The byte
        // download and the JSON print are not repeated here.
        if (kind == "post")
            QVERIFY(result(api().postReq(kEnvelope, answer("success"))));
        else if (kind == "form")
            QVERIFY(result(api().postReqForQXServices(
                gateway, PrintGatewayBody::form({{"AgentId", "agent-7"}, {"Copies", "1"}}), "88213")));
        else if (kind == "get")
            QVERIFY(result(api().getReq(kEnvelope, {{"answer", "success"}})));
    }

    // A redirect is a failure and is not followed: the other server would get the request with
    // its headers (the hash, the user id), a post turned into a get, and its answer would count.
    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::newRow("postReq 302") << "post" << 302;
        QTest::newRow("postReq 307") << "post" << 307;
        QTest::newRow("getReq 301") << "get" << 301;
        QTest::newRow("getBytesgetReq 303") << "bytes" << 303;
        QTest::newRow("print gateway 302") << "print" << 302;
    }
    void redirectIsNotFollowed()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        // A real second server, so that a followed redirect would leave a recorded request there.
        const std::unique_ptr<fake::FakeBackend> elsewhere = FakeBackendFixture::anotherServer();
        QVERIFY(elsewhere);
        // Both servers answer both methods, because a client that follows a 302 or 303 may turn a
        // post into a get; that request has to be caught too.
        for (const QByteArray method : {"GET", "POST"}) {
            // The prefix "/" accepts any path, and the reply is a success, so a followed redirect
            // would also be noticed as a reply.
            elsewhere->prefixRoute(
                method, "/",
                [](const fake::Request&) {
                    return fake::ok(QJsonObject{{"caseId", 4711}});
                },
                false);
            backend().rawRoute(
                method, "/api/v1/clienttest/moved",
                [target = QByteArray(elsewhere->baseUrl().toUtf8() + "moved"), status](const fake::Request&) {
                    return fake::Response::redirect(target, status);
                });
        }
        const QString path = "api/v1/clienttest/moved";
        bool absent = false;
        // Stays empty for the get and the byte download, which do not say how far they got.
        std::optional<SendOutcome> sent; // told by the post and the print gateway
        if (call == "post") {
            const ApiServices::PostOutcome outcome = result(api().postReqWithStatus(path, answer("success")));
            absent = !outcome.reply;
            sent = outcome.sent;
        } else if (call == "get") {
            absent = !result(api().getReq(path, {{"answer", "success"}}));
        } else if (call == "bytes") {
            absent = !result(api().getBytesgetReq(path, {{"name", "gross_photo_1.jpg"}}));
        } else {
            const ApiServices::PrintGatewayOutcome outcome = result(api().postForQXServicesOutcome(
                backend().baseUrl() + path, PrintGatewayBody::json(answer("x")), "88213"));
            absent = !outcome.reply;
            sent = outcome.sent;
        }
        QVERIFY(absent);
        // The server answered: it did not apply the request.
        if (sent)
            QCOMPARE(int(*sent), int(SendOutcome::answered));
        // One request at the first server and none at the other: the redirect was neither followed
        // nor tried again.
        QCOMPARE(backend().requestsTo("/" + path).size(), 1);
        QVERIFY(elsewhere->requests().isEmpty());
    }

    // How far a post got: answered whatever the status; unknown once the request went out and
    // no whole reply came; not sent when it never left. "applied, reply lost" runs the route.
    void postOutcomes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("expected");
        // Tells apart rows with the same outcome: after "timeout" the route has run, after
        // "dropped" it has not, and the client sees unknown both times.
        QTest::addColumn<int>("handled"); // runs of the route's handler
        const auto row = [](const char* name, int outcome, int handled) {
            QTest::newRow(name) << QString(name) << outcome << handled;
        };
        row("none", int(SendOutcome::answered), 1);
        row("500", int(SendOutcome::answered), 0);
        row("400", int(SendOutcome::answered), 0); // Qt files a 400 under protocol errors
        // A gateway's own answer: the server behind it may have stored the request.
        row("502", int(SendOutcome::unknown), 0);
        row("504", int(SendOutcome::unknown), 0);
        row("timeout", int(SendOutcome::unknown), 1); // answered too late
        row("dropped", int(SendOutcome::unknown), 0);
        row("closed without reply", int(SendOutcome::unknown), 0);
        row("cut reply", int(SendOutcome::unknown), 0);
        row("applied, reply lost", int(SendOutcome::unknown), 1);
        row("offline", int(SendOutcome::notSent), 0);
        row("refused", int(SendOutcome::notSent), 0);
    }
    void postOutcomes()
    {
        QFETCH(QString, fault);
        QFETCH(int, expected);
        QFETCH(int, handled);
        // Short, so that the "timeout" row, answered after 4 seconds, ends as a timeout after 1.
        configure([](AppConfig& c) { c.requestTimeoutSeconds = 1; });
        // Counted in the handler itself, so it shows whether the request took effect and not
        // merely whether it arrived.
        int runs = 0;
        backend().route("POST", "/api/v1/clienttest/counted", [&runs](const fake::Request&) {
            ++runs;
            return fake::ok(QJsonObject{{"caseId", 4711}});
        });
        fake::Fault f;
        bool isStatus = false;
        // Row names that are numbers double as the status: "502" parses to 502, while "dropped"
        // fails to parse and leaves the status unset.
        const int status = fault.toInt(&isStatus);
        f.status = isStatus ? std::optional(status) : std::nullopt;
        f.delayMs = fault == "timeout" ? 4000 : 0;
        f.drop = fault == "dropped";
        f.closeWithoutReply = fault == "closed without reply";
        f.cutReply = fault == "cut reply";
        f.appliedReplyLost = fault == "applied, reply lost";
        // Without a fault the route answers normally, which is the one row that yields a reply.
        if (fault != "none")
            backend().setFault("/api/v1/clienttest/counted", f);
        m_connectivity.online = fault != "offline";
        if (fault == "refused") {
            // Listening lets the system choose a free port; once closed again, nothing answers
            // there and the connection is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            configure([port](AppConfig& c) {
                c.baseUrls[FakeBackendFixture::kApplicationId] = QString("https://127.0.0.1:%1/").arg(port);
            });
        }
        const ApiServices::PostOutcome outcome =
            result(api().postReqWithStatus("api/v1/clienttest/counted", answer("x")), 10000);
        QCOMPARE(int(outcome.sent), expected);
        QCOMPARE(outcome.unknown(), expected == int(SendOutcome::unknown));
        // How far the post got and whether there is a reply are separate facts: a 500 counts as
        // answered, yet gives no reply.
        QCOMPARE(outcome.reply.has_value(), fault == "none");
        QCOMPARE(runs, handled);
        // Offline and refused posts leave no request here and the others at most one, so an
        // unknown outcome was not quietly sent again.
        QVERIFY(backend().requestsTo("/api/v1/clienttest/counted").size() <= 1);
    }

    // A server that keeps connections open: later calls ride the same connection; one it closes
    // while idle is replaced without a failed call; a lost reply on a kept connection is still
    // sent once.
    void keptConnections()
    {
        backend().setKeepAlive(true);
        // Counts are taken relative to this, so connections opened earlier do not matter.
        const int before = backend().connectionsSeen();
        for (int i = 0; i < 3; ++i)
            QVERIFY(result(api().getReq(kEnvelope, {{"answer", "success"}})));
        // Three calls, one new connection: the second and third reused the first one's.
        QCOMPARE(backend().connectionsSeen(), before + 1);

        backend().closeIdleConnections();
        // Gives the client time to notice the close, so the next call starts on a new connection
        // and not on the dead one.
        settle(100);
        QVERIFY(result(api().getReq(kEnvelope, {{"answer", "success"}})));
        QCOMPARE(backend().connectionsSeen(), before + 2);
        // Three calls before the close and one after it; a fifth request would mean that the call
        // after the close had been repeated.
        QCOMPARE(backend().requestsTo("/" + kEnvelope).size(), 4);

        fake::Fault lost;
        lost.closeWithoutReply = true;
        // The fault covers a single request, so a resend would be answered normally and the post
        // would wrongly appear to have succeeded.
        lost.remaining = 1;
        backend().setFault("/" + kEnvelope, lost);
        QVERIFY(!result(api().postReq(kEnvelope, answer("success"))));
        settle(300);
        // The four earlier gets plus the one lost post.
        QCOMPARE(backend().requestsTo("/" + kEnvelope).size(), 5);
    }
};

// Needs an event loop for the network but no windows, so it runs on a QCoreApplication and without
// a display.
QTEST_GUILESS_MAIN(TestApiServices)
#include "tst_api_services.moc"
