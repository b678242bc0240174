#pragma once

// A secure store kept in memory, for tests that exercise the session store's users rather than
// the platform's keyring.

#include "data/SecureStorage.h"

#include <QHash>

namespace test {

class MemoryStorage final : public SecureStorage {
public:
    QHash<QString, QString> entries;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (auto it = entries.constFind(key); it != entries.constEnd())
            co_return *it;
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        entries.remove(key);
        co_return;
    }
};

} // namespace test
