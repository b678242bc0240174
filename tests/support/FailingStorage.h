#pragma once

// A secure store that fails the chosen operations as a locked or missing keyring does, and
// otherwise keeps its entries in memory.

#include "data/SecureStorage.h"

#include <QHash>

namespace test {

class FailingStorage final : public SecureStorage {
public:
    explicit FailingStorage(QString message = QStringLiteral("The collection is locked"))
        : m_message(std::move(message))
    {
    }

    bool failReads = true;
    bool failWrites = true;
    bool failRemovals = false;
    QHash<QString, QString> entries;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw SecureStorageError(m_message);
        if (auto it = entries.constFind(key); it != entries.constEnd())
            co_return *it;
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failWrites)
            throw SecureStorageError(m_message);
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failRemovals)
            throw SecureStorageError(m_message);
        entries.remove(key);
        co_return;
    }

private:
    QString m_message;
};

} // namespace test
