/*
 * Runs an in-process HTTPS server that answers registered routes and can be told to misbehave on
 * chosen paths. Each incoming request is turned into a plain Request, logged, matched against the
 * faults and only then against the routes. Handlers return a Response, which is written to the
 * socket by hand as HTTP/1.1 text, at once, after a delay or when a test releases it. Replies kept
 * for later are closures paired with a guarded socket pointer, so a client may vanish in between.
 * The port is known only after a successful start, so the base URL must be read after that.
 */
#include "FakeBackend.h"

#include "KeyOrder.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace fake {

// Stored names are already lower-case, so lowering the argument makes the look-up
// case-insensitive. The first of several equal names wins. An absent header and an empty one both
// give an empty array; hasHeader() tells them apart.
QByteArray Request::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers)
        if (h.first == lower)
            return h.second;
    return {};
}

bool Request::hasHeader(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers)
        if (h.first == lower)
            return true;
    return false;
}

QJsonObject Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QJsonValue Request::jsonValue() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return {};
}

// Reads the raw bytes because QJsonObject sorts its keys and would lose the sent order. A body
// that yields no key list gives an empty one.
QStringList Request::bodyKeys() const
{
    return keyorder::objectKeys(body).value_or(QStringList());
}

Response Response::json(const QJsonValue& value, int status)
{
    Response r;
    r.status = status;
    // Only objects and arrays are serialised. Any other value, null included, leaves the body
    // empty while the status and JSON content type stay.
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return r;
}

Response Response::text(const QByteArray& body, int status, const QByteArray& type)
{
    Response r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

Response Response::redirect(const QByteArray& location, int status)
{
    Response r;
    r.status = status;
    r.contentType = "text/plain";
    r.headers.append({"Location", location});
    return r;
}

Response Response::error(int status, const QString& message)
{
    return json(QJsonObject{{"error", message}}, status);
}

QJsonObject envelope(const QString& status, const QString& statusMessage, const QJsonValue& content,
                     const QJsonValue& statusCode)
{
    return QJsonObject{{"status", status},
                       {"statusMessage", statusMessage},
                       {"content", content},
                       {"statusCode", statusCode},
                       {"extendedattribute", QJsonValue::Null}};
}

Response ok(const QJsonValue& content, const QString& message)
{
    return Response::json(envelope("Success", message, content, 200));
}

// The code goes into the envelope only: failure("x", 400) still travels as HTTP 200, so a client
// has to read the body to see the failure. noContent() works the same way with 204.
Response failure(const QString& message, const QJsonValue& statusCode, const QJsonValue& content)
{
    return Response::json(envelope("Failure", message, content, statusCode));
}

Response noContent()
{
    return Response::json(envelope("Failure", "204 No Content", QJsonValue::Null, 204));
}

FakeBackend::FakeBackend(Options options, QObject* parent)
    : QAbstractHttpServer(parent), m_options(std::move(options))
{
}

FakeBackend::~FakeBackend() = default;

bool FakeBackend::start(quint16 port, const QHostAddress& address)
{
    QFile certFile(m_options.certificatePath);
    QFile keyFile(m_options.keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    const QSslCertificate cert(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    // A file that opens but does not parse gives a null object, as does a key that is not RSA in
    // PEM form.
    if (cert.isNull() || key.isNull())
        return false;
    // Must come before listen(), which takes up the TLS setup; without it the port would speak
    // plain HTTP.
    sslSetup(cert, key);
    m_port = listen(address, port);
    return m_port != 0;
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

void FakeBackend::route(const QByteArray& method, const QString& path, Handler handler)
{
    // A later route for the same path replaces the earlier one (tests swap a group's route).
    m_routes.removeIf([&](const RouteEntry& r) { return !r.prefix && r.method == method && r.path == path; });
    m_routes.append({method, path, false, true, std::move(handler)});
}

// Shares one slot per method and path with route(): registering through either replaces what the
// other left there, header check included. Prefix routes are untouched.
void FakeBackend::rawRoute(const QByteArray& method, const QString& path, Handler handler)
{
    m_routes.removeIf([&](const RouteEntry& r) { return !r.prefix && r.method == method && r.path == path; });
    m_routes.append({method, path, false, false, std::move(handler)});
}

// Nothing is replaced here, and find() takes the first registered prefix that fits. Register
// "/api/v2/" before "/api/", or the shorter one takes its requests.
void FakeBackend::prefixRoute(const QByteArray& method, const QString& prefix, Handler handler,
                              bool checkHeaders)
{
    m_routes.append({method, prefix, true, checkHeaders, std::move(handler)});
}

// One fault per path, whatever the method; a second call overwrites the first, its countdown too.
// The path must be spelled as it arrives, percent-encoded and without the query.
void FakeBackend::setFault(const QString& path, Fault fault)
{
    m_faults.insert(path, fault);
}

void FakeBackend::clearFaults()
{
    m_faults.clear();
}

int FakeBackend::heldCount(const QString& path) const
{
    return int(m_held.value(path).size());
}

void FakeBackend::releaseHeld(const QString& path)
{
    // Taking the list out first keeps the loop independent of m_held, since a held closure may run
    // a route handler.
    const QList<Held> held = m_held.take(path);
    for (const Held& h : held)
        if (h.socket)
            respond(h.socket, h.response());
}

void FakeBackend::releaseFirstHeld(const QString& path)
{
    auto it = m_held.find(path);
    if (it == m_held.end() || it->isEmpty())
        return;
    // Copied out before the erase below, which destroys the list. If this client has gone, the
    // entry is used up and the next one is not tried.
    const Held held = it->takeFirst();
    if (it->isEmpty())
        m_held.erase(it);
    if (held.socket)
        respond(held.socket, held.response());
}

QList<Request> FakeBackend::requestsTo(const QString& path) const
{
    QList<Request> out;
    for (const Request& r : m_log)
        if (r.path == path)
            out.append(r);
    return out;
}

std::optional<Request> FakeBackend::lastRequestTo(const QString& path) const
{
    for (auto it = m_log.crbegin(); it != m_log.crend(); ++it)
        if (it->path == path)
            return *it;
    return std::nullopt;
}

QJsonValue FakeBackend::fixture(const QString& name)
{
    QFile file(QStringLiteral(":/fake/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fake back end: missing fixture %s", qPrintable(name));
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (doc.isArray())
        return doc.array();
    return doc.object();
}

std::optional<Response> FakeBackend::checkBackendHeaders(const Request& request) const
{
    const QList<QPair<QByteArray, QByteArray>> expected{{"x-mx-transaction-id", m_options.transactionId},
                                                        {"x-mx-hash", m_options.hash},
                                                        {"x-mx-senderagent-id", m_options.senderAgentId}};
    for (const auto& [name, value] : expected) {
        if (value.isEmpty())
            continue;
        // A missing header reads as empty and so differs from the non-empty expected value. The
        // comparison is exact, case included.
        if (request.header(name) != value)
            return Response::error(
                401, QStringLiteral("missing or wrong header %1").arg(QString::fromLatin1(name)));
    }
    // A prefix test, so "application/json; charset=utf-8" passes. It applies to every method, GET
    // included.
    if (!request.header("content-type").startsWith("application/json"))
        return Response::error(415, QStringLiteral("Content-Type must be application/json"));
    return std::nullopt;
}

// Searches for each key after the place of the previous one, so extra keys may also stand between.
// For keys a, c: sent a, b, c finds 0 then 2 and passes; sent c, a finds a at 1, then searches for
// c from 2 and answers 400.
std::optional<Response> FakeBackend::requireKeysInOrder(const Request& request, const QStringList& keys)
{
    const QStringList sent = request.bodyKeys();
    qsizetype at = 0;
    for (const QString& key : keys) {
        const qsizetype found = sent.indexOf(key, at);
        if (found < 0)
            return Response::error(400, QStringLiteral("body key \"%1\" missing or out of order (got %2)")
                                            .arg(key, sent.join(QLatin1Char(','))));
        at = found + 1;
    }
    return std::nullopt;
}

std::optional<Response> FakeBackend::requireKeys(const Request& request, const QStringList& keys)
{
    // Only presence counts: a key whose value is null passes, and order is ignored.
    const QJsonObject body = request.json();
    for (const QString& key : keys)
        if (!body.contains(key))
            return Response::error(400, QStringLiteral("body key \"%1\" missing").arg(key));
    return std::nullopt;
}

// Exact paths win over prefixes whatever the order of registration. The pointer refers into
// m_routes and is good only until that list changes.
const FakeBackend::RouteEntry* FakeBackend::find(const QByteArray& method, const QString& path) const
{
    for (const RouteEntry& r : m_routes)
        if (r.method == method && !r.prefix && r.path == path)
            return &r;
    for (const RouteEntry& r : m_routes)
        if (r.method == method && r.prefix && path.startsWith(r.path))
            return &r;
    return nullptr;
}

Response FakeBackend::routeAnswer(const Request& request) const
{
    if (const RouteEntry* route = find(request.method, request.path))
        return route->handler(request);
    return Response::error(404, QStringLiteral("no route"));
}

bool FakeBackend::handleRequest(const QHttpServerRequest& httpRequest, QTcpSocket* socket)
{
    Request request;
    // The enum's name, such as "Post", becomes "POST", so routes must be registered with
    // upper-case methods.
    request.method = QVariant::fromValue(httpRequest.method()).toString().toUpper().toLatin1();
    request.path = httpRequest.url().path(QUrl::FullyEncoded);
    request.query = httpRequest.query();
    for (const auto& h : httpRequest.headers())
        request.headers.append({h.first.toLower(), h.second});
    request.body = httpRequest.body();
    // Logged before faults and checks, so dropped and refused requests show up in the log too.
    m_log.append(request);
    // The mark lives on the socket, so later requests on a kept connection are not counted again.
    // closeIdleConnections() reads it as well.
    if (!socket->property("fakeSeen").toBool()) {
        socket->setProperty("fakeSeen", true);
        ++m_connectionsSeen;
    }

    if (auto it = m_faults.find(request.path);
        it != m_faults.end() && (it->bodyHas.isEmpty() || request.body.contains(it->bodyHas))) {
        // Copied because the entry may be erased next. With remaining = 2, the first match leaves
        // 1, the second erases the fault yet still meets it, and the third request is served
        // normally. -1 is never counted down, and requests failing the bodyHas test use nothing
        // up.
        Fault fault = it.value();
        if (it->remaining > 0 && --it->remaining == 0)
            m_faults.erase(it);
        if (fault.drop) {
            socket->abort();
            return true;
        }
        if (fault.cutReply) {
            // Promises 4096 bytes but sends far fewer, so the client sees the connection end in
            // mid-body.
            socket->write("HTTP/1.1 200 Fake\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n"
                          "Connection: close\r\n\r\n{\"status\": \"Success\", \"conte");
            socket->flush();
            socket->disconnectFromHost();
            return true;
        }
        if (fault.closeWithoutReply) {
            socket->disconnectFromHost();
            return true;
        }
        if (fault.holdUnrun) {
            // The request is captured by value because it must outlive this call. The route is
            // looked up at release, so one registered meanwhile is the one that answers.
            m_held[request.path].append(
                {QPointer<QTcpSocket>(socket), [this, request] { return routeAnswer(request); }});
            return true;
        }
        if (fault.appliedReplyLost) {
            // The header check still applies here, so a request that would be refused leaves no
            // effect. The handler's response is discarded.
            if (const RouteEntry* route = find(request.method, request.path))
                if (!route->checkHeaders || !checkBackendHeaders(request))
                    route->handler(request);
            socket->abort();
            return true;
        }
        Response response;
        // The first match wins, and only the last branch runs the handler; a status, empty or
        // malformed fault leaves the route unrun.
        if (fault.status)
            response = Response::error(*fault.status, QStringLiteral("fault injected"));
        else if (fault.emptyBody)
            response = Response::text(QByteArray(), 200, "application/json");
        else if (fault.malformed)
            response =
                Response::text("{\"status\": \"Success\", \"content\": [1, 2", 200, "application/json");
        else
            response = routeAnswer(request);
        if (fault.appliedWithContent)
            response = ok(*fault.appliedWithContent);
        if (fault.hold) {
            // Unlike holdUnrun, the handler has already run by now and only its finished reply
            // waits. A hold takes precedence over a delay.
            m_held[request.path].append({QPointer<QTcpSocket>(socket), [response] { return response; }});
        } else if (fault.delayMs > 0) {
            // The client may disconnect and its socket be deleted before the timer fires; the
            // guarded pointer then reads null and nothing is sent.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(fault.delayMs, this, [this, guarded, response] {
                if (guarded)
                    respond(guarded, response);
            });
        } else {
            respond(socket, response);
        }
        return true;
    }

    const RouteEntry* route = find(request.method, request.path);
    if (!route) {
        respond(socket, Response::error(404, QStringLiteral("no route for %1 %2")
                                                 .arg(QString::fromLatin1(request.method), request.path)));
        return true;
    }
    if (route->checkHeaders) {
        // Checked before the handler, so a refused request cannot change the store.
        if (auto rejected = checkBackendHeaders(request)) {
            respond(socket, *rejected);
            return true;
        }
    }
    respond(socket, route->handler(request));
    return true;
}

void FakeBackend::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    respond(socket, Response::error(404, QStringLiteral("no route")));
}

void FakeBackend::respond(QTcpSocket* socket, const Response& response)
{
    // Held and delayed replies can come after the client has closed; they are dropped silently.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Fake\r\n";
    if (!response.body.isEmpty() || response.status != 204)
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Sent even when it is 0, because on a kept connection the client needs it to know where the
    // reply ends.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += m_options.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    if (!m_options.keepAlive) {
        // Closes only after the pending bytes are written, where abort() would discard them.
        socket->disconnectFromHost();
        return;
    }
    // Deleted sockets read as null and are cleared out here, so the list does not grow with dead
    // entries. The check below keeps a reused connection from being listed twice.
    m_kept.removeAll(nullptr);
    if (!m_kept.contains(socket))
        m_kept.append(socket);
}

void FakeBackend::closeIdleConnections()
{
    // Empties the member before closing anything, so the loop walks a list that nothing else
    // changes.
    const QList<QPointer<QTcpSocket>> kept = std::exchange(m_kept, {});
    for (const QPointer<QTcpSocket>& socket : kept)
        if (socket)
            socket->disconnectFromHost();
    // Connections opened ahead of a request that has not come.
    for (QTcpServer* server : servers())
        for (QTcpSocket* socket : server->findChildren<QTcpSocket*>())
            if (!socket->property("fakeSeen").toBool())
                socket->disconnectFromHost();
}

} // namespace fake

#include "moc_FakeBackend.cpp"
