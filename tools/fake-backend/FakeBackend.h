#pragma once

// A stand-in for the laboratory's back end, the OAuth provider and the print gateway, served
// over real HTTPS. Routes are written from what the server receives and answers, and they check
// what arrives (headers, body keys) instead of trusting the client.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrlQuery>
#include <functional>
#include <optional>

class QTcpSocket;

namespace fake {

struct Request {
    QByteArray method; // "GET", "POST", …
    QString path;      // exactly as received, e.g. "/api/v2/masterdata/getmxextattr"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QJsonObject json() const; // the body as an object (empty when it is not one)
    QJsonValue jsonValue() const;
    QStringList bodyKeys() const; // top-level keys in the order they were sent
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;

    static Response json(const QJsonValue& value, int status = 200);
    static Response text(const QByteArray& body, int status = 200, const QByteArray& type = "text/plain");
    static Response html(const QByteArray& body, int status = 200) { return text(body, status, "text/html"); }
    static Response redirect(const QByteArray& location, int status = 302);
    static Response error(int status, const QString& message);
};

// The envelope every back-end reply arrives in.
QJsonObject envelope(const QString& status, const QString& statusMessage, const QJsonValue& content,
                     const QJsonValue& statusCode);
Response ok(const QJsonValue& content = QJsonValue(QJsonValue::Null), const QString& message = "Success");
Response failure(const QString& message, const QJsonValue& statusCode = 400,
                 const QJsonValue& content = QJsonValue(QJsonValue::Null));
Response noContent(); // the "failure"/204 empty result

struct Fault {
    std::optional<int> status; // answer with this status and an error body
    int delayMs = 0;           // answer this late (or never, with a huge value)
    bool drop = false;         // close the connection without answering
    bool malformed = false;    // answer 200 with a body that is not JSON
    int remaining = -1;        // how many requests it applies to; -1: until cleared
    bool emptyBody = false;    // answer 200 with an empty body
    bool cutReply = false;     // send the reply's head and part of its body, then close

    // Read the request, then close the connection cleanly without a reply (a lost request: the
    // route never ran).
    bool closeWithoutReply = false;

    // Run the route as usual (checks, handler, store), then drop the connection instead of
    // answering: the request was applied and its reply lost.
    bool appliedReplyLost = false;

    // Keep the reply until releaseHeld() lets it go (a reply that lands once the user moved on).
    bool hold = false;

    // Keep the request itself until releaseHeld(): its route runs only then (a large upload the
    // server stores once the last of it arrives, after look-ups sent later were answered).
    bool holdUnrun = false;

    // Run the route's handler as usual (it checks the body and stores), then answer "Success"
    // with this content instead of its own: a write that was stored, answered with what the
    // caller may not be able to read.
    std::optional<QJsonValue> appliedWithContent;

    // Only requests whose body holds these bytes meet the fault (one kind of look-up among
    // several on the same path); empty: every request.
    QByteArray bodyHas;
};

class FakeBackend : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<Response(const Request&)>;

    struct Options {
        QString certificatePath;
        QString keyPath;
        // Values the back-end routes require on every call; empty skips the check.
        QByteArray transactionId = "0b9e6f1a-2c53-4d8e-9a71-5f2e3c4d6b10";
        QByteArray hash = QByteArray(86, 'h') + "==";
        QByteArray senderAgentId = "quorvex-fake-agent";
        // Keep each connection open for the next request, as real servers do; off, every
        // answer closes its connection.
        bool keepAlive = false;
    };

    explicit FakeBackend(Options options, QObject* parent = nullptr);
    ~FakeBackend() override;

    // Listens on the loopback address only. Port 0 picks a free one.
    bool start(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const { return m_port; }
    QString baseUrl() const; // "https://127.0.0.1:<port>/"
    const Options& options() const { return m_options; }

    // Back-end route: checks the fixed headers first, then runs the handler.
    void route(const QByteArray& method, const QString& path, Handler handler);
    // Route that checks nothing (OAuth provider, print gateway, test helpers).
    void rawRoute(const QByteArray& method, const QString& path, Handler handler);
    // Prefix route: serves every path beginning with `prefix`.
    void prefixRoute(const QByteArray& method, const QString& prefix, Handler handler,
                     bool checkHeaders = true);

    void setFault(const QString& path, Fault fault);
    void clearFaults();
    // Replies kept by a `hold` fault, and their release in the order they were held.
    int heldCount(const QString& path) const;
    void releaseHeld(const QString& path);
    // The oldest held reply alone, the others kept.
    void releaseFirstHeld(const QString& path);

    void setKeepAlive(bool on) { m_options.keepAlive = on; }
    // Connections that brought at least one request.
    int connectionsSeen() const { return m_connectionsSeen; }
    // Closes every idle connection, kept after a reply or never used, as a server does.
    void closeIdleConnections();

    QList<Request> requests() const { return m_log; }
    QList<Request> requestsTo(const QString& path) const;
    std::optional<Request> lastRequestTo(const QString& path) const;
    void clearLog() { m_log.clear(); }

    // Shared mutable data of the route groups (fixtures loaded into it, saves written to it).
    QJsonObject& store() { return m_store; }

    // A JSON fixture from the data folder (compiled into the library).
    static QJsonValue fixture(const QString& name);

    // Checks the fixed back-end headers; an error response when one is missing or wrong.
    std::optional<Response> checkBackendHeaders(const Request& request) const;
    // Checks that the body is an object holding these keys in this order (other keys may follow).
    static std::optional<Response> requireKeysInOrder(const Request& request, const QStringList& keys);
    static std::optional<Response> requireKeys(const Request& request, const QStringList& keys);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct RouteEntry {
        QByteArray method;
        QString path;
        bool prefix = false;
        bool checkHeaders = true;
        Handler handler;
    };

    void respond(QTcpSocket* socket, const Response& response);
    const RouteEntry* find(const QByteArray& method, const QString& path) const;
    // What the request's route answers under a fault (no header check), or 404 without a route.
    Response routeAnswer(const Request& request) const;

    Options m_options;
    quint16 m_port = 0;
    QList<RouteEntry> m_routes;
    QHash<QString, Fault> m_faults;
    struct Held {
        QPointer<QTcpSocket> socket;
        std::function<Response()> response; // the kept reply, or the route run at release
    };
    QHash<QString, QList<Held>> m_held;
    QList<Request> m_log;
    QJsonObject m_store;
    int m_connectionsSeen = 0;
    QList<QPointer<QTcpSocket>> m_kept;
};

// Installs every route group (each area adds its group in routes/).
void installAllRoutes(FakeBackend& backend);

} // namespace fake
