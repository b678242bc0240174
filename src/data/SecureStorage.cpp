#include "data/SecureStorage.h"

#include "data/SecretServiceStorage.h"
#include "utils/Async.h"

#include <QCoroSignal>
#include <QHash>
#include <QObject>
#include <QScopeGuard>
#include <exception>
#include <functional>
#include <memory>

namespace {

SecureStorage* g_storage = nullptr;
std::chrono::milliseconds g_callLimit = SecureStorage::kCallLimit;
quint64 g_wipes = 0;
QHash<QString, int> g_changesOut; // writes and removes of each key the store has not answered yet

// Tells the waiting caller that a store call ended; outlives the caller when the call runs late.
class CallEnd : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool abandoned = false; // the caller stopped waiting
    std::exception_ptr error;
    void finish()
    {
        finished = true;
        emit done();
    }
signals:
    void done();
};

// Waits for `call` at most the call limit. `landedLate` runs when the call ends after its caller
// stopped waiting.
template <class T>
QCoro::Task<T> withinLimit(QCoro::Task<T> call, QString what, std::function<void()> landedLate = {})
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    auto end = std::make_shared<CallEnd>();
    auto value = std::make_shared<std::optional<Value>>();
    [](QCoro::Task<T> call, std::shared_ptr<CallEnd> end, std::shared_ptr<std::optional<Value>> value,
       std::function<void()> landedLate) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(call);
                value->emplace(true);
            } else {
                value->emplace(co_await std::move(call));
            }
        } catch (...) {
            end->error = std::current_exception();
        }
        end->finish();
        if (end->abandoned && landedLate)
            landedLate();
    }(std::move(call), end, value, std::move(landedLate));
    const std::chrono::milliseconds limit = g_callLimit;
    if (!end->finished)
        co_await qCoro(end.get(), &CallEnd::done, limit);
    if (!end->finished) {
        end->abandoned = true;
        throw SecureStorageError(
            QStringLiteral("the secure store did not answer within %1 ms (%2)").arg(limit.count()).arg(what));
    }
    if (end->error)
        std::rethrow_exception(end->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(**value);
}

// Counts `change` as out for `key` until the store answers it, however long that takes.
QCoro::Task<> counted(QString key, QCoro::Task<> change)
{
    ++g_changesOut[key];
    const auto answered = qScopeGuard([&key] {
        if (--g_changesOut[key] == 0)
            g_changesOut.remove(key);
    });
    co_await std::move(change);
}

// Whatever store is installed, reached through the time limit.
class LimitedStorage final : public SecureStorage {
public:
    explicit LimitedStorage(SecureStorage& platform) : m_platform(platform) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        return withinLimit(inner().read(key), QStringLiteral("read"));
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // A write that lands after a wipe began would bring a signed-out session's entry back.
        // The keyring answers in order, so a change of the key still out when it lands (the
        // wipe's own removal, the next session's value) comes after it and decides what stays.
        const quint64 wipes = g_wipes;
        std::function<void()> undoAfterWipe = [this, key, wipes] {
            if (g_wipes != wipes && !g_changesOut.contains(key))
                detach(remove(key),
                       QStringLiteral("SecureStorage error (undoing the late write of \"%1\"): ").arg(key));
        };
        return withinLimit(counted(key, inner().write(key, std::move(value))), QStringLiteral("write"),
                           std::move(undoAfterWipe));
    }
    QCoro::Task<> remove(QString key) override
    {
        return withinLimit(counted(key, inner().remove(key)), QStringLiteral("remove"));
    }

private:
    SecureStorage& inner() { return g_storage ? *g_storage : m_platform; }
    SecureStorage& m_platform;
};

} // namespace

SecureStorage& SecureStorage::current()
{
    static SecretServiceStorage platform;
    static LimitedStorage limited(platform);
    return limited;
}

void SecureStorage::setCurrent(SecureStorage* storage)
{
    g_storage = storage;
}

void SecureStorage::beginWipe()
{
    ++g_wipes;
}

void SecureStorage::setCallLimit(std::chrono::milliseconds limit)
{
    g_callLimit = limit;
}

#include "SecureStorage.moc"
