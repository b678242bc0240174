#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrlQuery>
#include <chrono>
#include <coroutine>
#include <stdexcept>

class QTcpServer;
class QTcpSocket;

// A small HTTP listener on the loopback addresses that receives the browser's redirect. It never
// listens beyond loopback. Each complete request is queued; the owner decides what it answers.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    enum class Closed { no, superseded, timedOut, finished };

    struct Request {
        QByteArray method; // empty when the request could not be read
        QString path;
        QUrlQuery query;
        QPointer<QTcpSocket> socket;
    };

    // Thrown by nextRequest() when the listener closes while it waits.
    class ClosedError : public std::runtime_error {
    public:
        explicit ClosedError(Closed reason);
        Closed reason;
    };

    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;
    // Limits that keep a flood of connections from exhausting the process's file handles: at
    // most this many connections open at once (a further one is closed at once), and a request
    // that is not complete within the time limit is closed.
    static constexpr int kMaxConnections = 8;
    static constexpr std::chrono::milliseconds kDefaultRequestTimeout = std::chrono::seconds(10);

    explicit LoopbackListener(QObject* parent = nullptr);
    ~LoopbackListener() override;

    // "localhost" listens on 127.0.0.1 and, where the machine has it, ::1 (same port); a literal
    // loopback address listens on that address only. Any other host is refused. Port 0 picks one.
    bool listen(const QString& host, quint16 port, QString* error);
    bool isListening() const;
    quint16 port() const { return m_port; }
    QList<QHostAddress> addresses() const;

    // The page a browser gets when its request was read but the listener closes before an answer.
    void setClosingPage(const QByteArray& html) { m_closingPage = html; }
    // How long a connection may take to send its request (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // Connections accepted and not yet answered.
    int openConnections() const;

    // The awaited request came: stops listening and drops every other connection, keeping
    // `request`'s connection until it is answered (or the listener closes).
    void stopListening(const Request& request);

    // Stops listening and drops every open connection. A waiting nextRequest() then throws.
    void close(Closed reason);
    Closed closedReason() const { return m_closed; }

    // The next complete request; throws ClosedError once the listener is closed. The caller keeps
    // the listener alive while it waits.
    QCoro::Task<Request> nextRequest();

    // Sends a complete HTML response and closes the connection.
    static void answer(QTcpSocket* socket, int status, const QByteArray& html);

    // Reads one request head (request line and headers); public so it can be fuzzed alone.
    static Request parse(const QByteArray& head);

private:
    struct Wait {
        LoopbackListener* self;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { self->m_waiter = handle; }
        void await_resume() const noexcept {}
    };

    void accept(QTcpServer* server);
    void closeServers();
    void read(QTcpSocket* socket);
    void wake();
    QList<QTcpServer*> m_servers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<Request> m_pending;
    std::coroutine_handle<> m_waiter;
    QByteArray m_closingPage;
    quint16 m_port = 0;
    Closed m_closed = Closed::no;
    std::chrono::milliseconds m_requestTimeout = kDefaultRequestTimeout;
};
