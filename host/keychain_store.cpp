#include "keychain_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

namespace {

// Runs a job to its end. The job deletes itself after finished().
QCoro::Task<> run(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const char *operation, const QString &key, const QString &reason)
{
    // The key names are not secret; the values never appear here.
    throw SecureStoreError(std::string(operation) + " '" + key.toStdString() + "': " + reason.toStdString());
}

} // namespace

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    co_await run(job);
    // Still alive here: auto-deletion goes through the event loop.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail("read", key, job->errorString());
    co_return job->textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job);
    if (job->error() != QKeychain::NoError)
        fail("write", key, job->errorString());
}

QCoro::Task<> KeychainStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    co_await run(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("delete", key, job->errorString());
}
