#include "data/services/oauth_login/LoopbackListener.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

bool machineHasIPv6Loopback()
{
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    return all.contains(QHostAddress(QHostAddress::LocalHostIPv6));
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

LoopbackListener::ClosedError::ClosedError(Closed r)
    : std::runtime_error(r == Closed::timedOut     ? "the browser did not come back in time"
                         : r == Closed::superseded ? "a newer sign-in or sign-out took over"
                                                   : "the loopback listener is closed"),
      reason(r)
{
}

LoopbackListener::LoopbackListener(QObject* parent) : QObject(parent)
{
}

LoopbackListener::~LoopbackListener()
{
    if (m_closed == Closed::no)
        close(Closed::finished);
}

bool LoopbackListener::listen(const QString& host, quint16 port, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        for (QTcpServer* s : m_servers)
            s->deleteLater();
        m_servers.clear();
        return false;
    };

    QList<QHostAddress> wanted;
    bool ipv6Optional = false;
    const QHostAddress literal(host);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        wanted = {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
        ipv6Optional = !machineHasIPv6Loopback();
    } else if (!literal.isNull() && literal.isLoopback()) {
        wanted = {literal};
    } else {
        return fail(QStringLiteral("the redirect host is not a loopback address"));
    }

    for (const QHostAddress& address : wanted) {
        auto* server = new QTcpServer(this);
        if (!server->listen(address, port)) {
            const QString why = server->errorString();
            delete server;
            if (ipv6Optional && address.protocol() == QAbstractSocket::IPv6Protocol)
                continue;
            return fail(QStringLiteral("cannot listen on port %1: %2").arg(port).arg(why));
        }
        port = server->serverPort(); // the second address takes the port the first one got
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
        m_servers.append(server);
    }
    m_port = port;
    m_closed = Closed::no;
    return true;
}

bool LoopbackListener::isListening() const
{
    if (m_closed != Closed::no)
        return false;
    for (const QTcpServer* s : m_servers)
        if (s->isListening())
            return true;
    return false;
}

QList<QHostAddress> LoopbackListener::addresses() const
{
    QList<QHostAddress> out;
    for (const QTcpServer* s : m_servers)
        if (s->isListening())
            out.append(s->serverAddress());
    return out;
}

int LoopbackListener::openConnections() const
{
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : m_sockets)
        if (socket && socket->parent() == this)
            ++open;
    return open;
}

void LoopbackListener::closeServers()
{
    for (QTcpServer* s : m_servers) {
        s->close();
        s->deleteLater();
    }
    m_servers.clear();
}

void LoopbackListener::stopListening(const Request& request)
{
    closeServers();
    QList<QPointer<QTcpSocket>> kept;
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_sockets)) {
        if (!socket)
            continue;
        if (socket == request.socket) {
            kept.append(socket);
        } else if (socket->parent() == this) {
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
        }
    }
    m_sockets = kept;
    m_pending.clear();
}

void LoopbackListener::close(Closed reason)
{
    if (m_closed != Closed::no)
        return;
    m_closed = reason;
    closeServers();
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_sockets)) {
        if (!socket)
            continue;
        // A browser whose request was read but not yet answered still gets a page.
        if (!m_buffers.contains(socket) && socket->state() == QAbstractSocket::ConnectedState) {
            answer(socket, 503, m_closingPage);
        } else if (socket->parent() == this) {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_sockets.clear();
    m_buffers.clear();
    m_pending.clear();
    wake();
}

QCoro::Task<LoopbackListener::Request> LoopbackListener::nextRequest()
{
    while (true) {
        if (m_closed != Closed::no)
            throw ClosedError(m_closed);
        if (!m_pending.isEmpty())
            co_return m_pending.takeFirst();
        co_await Wait{this};
    }
}

void LoopbackListener::wake()
{
    if (!m_waiter)
        return;
    // Resumed from the event loop, never from inside close() or a socket signal.
    QTimer::singleShot(0, [handle = std::exchange(m_waiter, {})] { handle.resume(); });
}

void LoopbackListener::accept(QTcpServer* server)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        m_sockets.removeAll(QPointer<QTcpSocket>());
        if (openConnections() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_sockets.append(socket);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        // A request still incomplete when the time is up is dropped.
        QTimer::singleShot(m_requestTimeout, socket, [self = QPointer<LoopbackListener>(this), socket] {
            if (!self || socket->parent() != self || !self->m_buffers.contains(socket))
                return;
            self->m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LoopbackListener::read(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    const qsizetype end = it->indexOf("\r\n\r\n");
    if (end < 0 && it->size() <= kMaxRequestBytes)
        return;
    Request request = end < 0 ? Request{} : parse(it->left(end));
    request.socket = socket;
    m_buffers.erase(it);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr); // one request per connection
    m_pending.append(request);
    wake();
}

LoopbackListener::Request LoopbackListener::parse(const QByteArray& head)
{
    Request request;
    const QByteArray line = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/'))
        return request;
    const QUrl url = QUrl::fromEncoded(parts[1]);
    if (!url.isValid())
        return request;
    request.method = parts[0];
    request.path = url.path();
    request.query = QUrlQuery(url);
    return request;
}

void LoopbackListener::answer(QTcpSocket* socket, int status, const QByteArray& html)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "content-type: text/html; charset=utf-8\r\n";
    out += "cache-control: no-store\r\n";
    out += "content-length: " + QByteArray::number(html.size()) + "\r\n";
    out += "connection: close\r\n\r\n";
    out += html;
    socket->write(out);
    // The answer outlives the listener: the socket goes away once the page is delivered.
    socket->setParent(nullptr);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

#include "moc_LoopbackListener.cpp"
