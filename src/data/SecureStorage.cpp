#include "data/SecureStorage.h"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

SecureStorage* g_storage = nullptr;

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <class Job> std::unique_ptr<Job, LaterDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<Job, LaterDeleter> job(new Job(service));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for it; a job may finish inside start() when the store is missing.
QCoro::Task<> run(QKeychain::Job* job)
{
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!done)
        co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

SecureStorage& SecureStorage::current()
{
    static KeychainStorage platform;
    return g_storage ? *g_storage : platform;
}

void SecureStorage::setCurrent(SecureStorage* storage)
{
    g_storage = storage;
}

QCoro::Task<std::optional<QString>> KeychainStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStorageError(job->errorString());
    co_return job->textData();
}

QCoro::Task<> KeychainStorage::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw SecureStorageError(job->errorString());
}

QCoro::Task<> KeychainStorage::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStorageError(job->errorString());
}
