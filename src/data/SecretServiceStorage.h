#pragma once

// The desktop keyring (the freedesktop Secret Service) spoken to directly over the session bus.
// The usual client library brings GIO, GObject, libmount and libgcrypt into the process, about
// 2.5 MiB resident at every station home, where Qt's own bus connection is already there.
// Entries carry the attributes the earlier qtkeychain-based store gave them ("user" the key,
// "server" the service, "type" "plaintext"), so what an installed version wrote is read, replaced
// and removed as before. Secrets cross the bus encrypted (the service's Diffie-Hellman session)
// unless the service only offers a plain session.

#include "data/SecureStorage.h"

#include <memory>

class SecretServiceStorage final : public SecureStorage {
public:
    explicit SecretServiceStorage(QString service = kServiceName);
    ~SecretServiceStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // The transport of the session in use: "dh-ietf1024-sha256-aes128-cbc-pkcs7" or "plain"
    // (empty before the first call). For tests.
    QString sessionAlgorithm() const;

    struct Session;

private:
    QCoro::Task<std::shared_ptr<Session>> session();

    QString m_service;
    std::shared_ptr<Session> m_session;
    std::unique_ptr<class QDBusServiceWatcher> m_ownerWatch;
};
