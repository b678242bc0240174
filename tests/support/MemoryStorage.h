#pragma once

// A secure store kept in memory, for tests that exercise the session store's users rather than
// the platform's keyring.

#include "data/SecureStorage.h"

#include <QCoroTimer>
#include <QHash>
#include <chrono>

namespace test {

class MemoryStorage final : public SecureStorage {
public:
    QHash<QString, QString> entries;
    // Writes and removals take this long, as a platform keyring's may.
    std::chrono::milliseconds delay{0};

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (auto it = entries.constFind(key); it != entries.constEnd())
            co_return *it;
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        entries.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        entries.remove(key);
    }
};

} // namespace test
