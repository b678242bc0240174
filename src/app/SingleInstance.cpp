#include "app/SingleInstance.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
QString runtimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const
{
    // Inside the user's runtime folder, so two users of one workstation do not meet.
    return QDir(runtimeDir()).absoluteFilePath(m_key);
}

bool SingleInstance::handOver(const QStringList& arguments) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim(const QStringList& arguments)
{
    m_lock = std::make_unique<QLockFile>(serverName() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        // Another instance holds the lock: hand it our arguments (best effort) and step aside.
        handOver(arguments);
        m_lock.reset();
        return false;
    }

    QLocalServer::removeServer(serverName()); // a socket file left by a crashed run
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName()))
        return true; // we hold the lock; only the hand-over channel is missing
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QJsonDocument doc = QJsonDocument::fromJson(socket->readAll());
                if (!doc.isArray())
                    return;
                QStringList args;
                for (const QJsonValue& v : doc.array())
                    args.append(v.toString());
                emit argumentsReceived(args);
            });
        }
    });
    return true;
}

#include "moc_SingleInstance.cpp"
