#include "keychain_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#endif

namespace {

// What a finished job told.
struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Runs a job to its end and deletes it once its outcome is read. QCoro resumes the coroutine by a
// call queued to the job, so the job must outlive that call: QtKeychain's own auto-deletion, also
// queued, may be delivered first (whoever flushes deferred deletions, as a test's wait does), and
// the operation would never answer. A job abandoned while it runs is left to QtKeychain to delete
// when it ends, since its back end still holds it.
QCoro::Task<Outcome> run(QKeychain::Job *job)
{
    struct Release {
        QKeychain::Job *job;
        bool ended = false;
        ~Release() { ended ? job->deleteLater() : job->setAutoDelete(true); }
    } release{job};
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    release.ended = true;
    Outcome outcome{job->error(), job->errorString(), {}};
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && outcome.error == QKeychain::NoError)
        outcome.text = read->textData();
    co_return outcome;
}

[[noreturn]] void fail(const char *operation, const QString &key, const QString &reason)
{
    // The key names are not secret; the values never appear here.
    throw SecureStoreError(std::string(operation) + " '" + key.toStdString() + "': " + reason.toStdString());
}

// Whether the Secret Service still holds a locked item of this key. libsecret, QtKeychain's back
// end here, answers a read whose unlock prompt was cancelled with "not found", and clears only
// unlocked items while reporting success: only the service itself tells those refusals from a key
// that is absent or removed. Elsewhere the store reports them itself.
QCoro::Task<bool> lockedItemRemains(QString service, QString key)
{
#ifdef Q_OS_LINUX
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes QtKeychain gives each item: the key as "user", the service name as "server".
    search << QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    QDBusPendingCallWatcher watcher(bus.asyncCall(search));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        co_return false;
    co_return !qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).isEmpty();
#else
    Q_UNUSED(service);
    Q_UNUSED(key);
    co_return false;
#endif
}

} // namespace

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    const Outcome outcome = co_await run(job);
    if (outcome.error == QKeychain::EntryNotFound) {
        if (co_await lockedItemRemains(_service, key))
            fail("read", key, QStringLiteral("the keyring stayed locked"));
        co_return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError)
        fail("read", key, outcome.errorText);
    co_return outcome.text;
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    const Outcome outcome = co_await run(job);
    if (outcome.error != QKeychain::NoError)
        fail("write", key, outcome.errorText);
}

QCoro::Task<> KeychainStore::remove(QString key)
{
    for (bool unlocked = false;; unlocked = true) {
        auto *job = new QKeychain::DeletePasswordJob(_service);
        job->setKey(key);
        const Outcome outcome = co_await run(job);
        if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
            fail("delete", key, outcome.errorText);
        if (!co_await lockedItemRemains(_service, key))
            co_return;
        // Removing does not ask to unlock the keyring; reading does. Once unlocked, remove again.
        if (unlocked)
            fail("delete", key, QStringLiteral("the keyring stayed locked"));
        auto *unlock = new QKeychain::ReadPasswordJob(_service);
        unlock->setKey(key);
        if ((co_await run(unlock)).error != QKeychain::NoError)
            fail("delete", key, QStringLiteral("the keyring stayed locked"));
    }
}
