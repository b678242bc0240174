#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;

// One running instance per workstation user. A second start hands its arguments to the running
// instance (which comes to the front) and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance. False means another instance runs and
    // has been handed `arguments`.
    bool claim(const QStringList& arguments);

    QString serverName() const;

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments) const;

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
