/*
 * Runs QtKeychain's asynchronous jobs synchronously for KeychainSecureStore. Each call makes its
 * job on one shared keychain thread through runJob, then blocks on a Waiter until the job's
 * finished handler fills the Outcome or the store's timeout passes. The store's methods hold
 * m_mutex across their jobs and copy the service name into each job's maker, so a job that
 * finishes late never touches the store. Successful reads, writes and removals update a per-key
 * cache that later reads answer from; failures drop the key from the cache so the keychain is
 * asked again.
 */
#include "platform/keychain/KeychainSecureStore.h"

#include "platform/Log.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>

namespace hc {
namespace {

// The entry probe() writes under the store's own service, reads back to compare and then removes;
// it never enters the cache.
const QString kProbeKey = QStringLiteral("keychain-probe");
const QString kProbeValue = QStringLiteral("probe");

// The keychain thread: an event loop on which every job of the process is made and started.
struct KeychainThread
{
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives on thread; jobs are started through it
};

void stopKeychainThread();

KeychainThread& keychainThread()
{
    // Made on the first call; as a function-local static it is made only once even when two
    // threads call first at the same time.
    static KeychainThread* shared = [] {
        auto* made = new KeychainThread; // never released: reached until the end of the process
        made->thread = new QThread;
        made->thread->setObjectName(QStringLiteral("keychain"));
        made->context = new QObject;
        // The context is moved before the thread starts, so every functor queued to it runs on the
        // keychain thread's event loop.
        made->context->moveToThread(made->thread);
        made->thread->start();
        qAddPostRoutine(stopKeychainThread);
        return made;
    }();
    return *shared;
}

// Runs when the application object is destroyed: a job still waited for then times out.
void stopKeychainThread()
{
    QThread* thread = keychainThread().thread;
    thread->quit();
    // Waits at most two seconds, so a keychain job that is still running cannot hold up the exit
    // indefinitely.
    thread->wait(QDeadlineTimer(std::chrono::seconds(2)));
}

struct Outcome
{
    bool finished = false;
    // These defaults describe a failure: an Outcome returned without the job finishing (not
    // queued, or timed out) has finished false and OtherError.
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text; // a read's value
};

// Held through a shared_ptr by both the caller and the job's finished handler, so it stays valid
// when the caller gave up and the job answers later.
struct Waiter
{
    QMutex mutex;
    QWaitCondition done;
    Outcome outcome;
};

// Makes a job on the keychain thread with makeJob, starts it and waits for it at most timeout.
// An unfinished outcome means the keychain did not answer in time.
Outcome runJob(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds timeout)
{
    auto waiter = std::make_shared<Waiter>();
    const bool queued = QMetaObject::invokeMethod(
        keychainThread().context,
        [waiter, makeJob = std::move(makeJob)] {
            QKeychain::Job* job = makeJob();
            // The job deletes itself after emitting finished, so nothing on the caller's side owns
            // it.
            job->setAutoDelete(true);
            job->setInsecureFallback(false); // never a plain settings file
            // Using job as the connection context makes the handler run on the keychain thread,
            // where the job lives.
            QObject::connect(job, &QKeychain::Job::finished, job, [waiter](QKeychain::Job* finished) {
                QMutexLocker lock(&waiter->mutex);
                waiter->outcome.finished = true;
                waiter->outcome.error = finished->error();
                waiter->outcome.errorString = finished->errorString();
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                    waiter->outcome.text = read->textData();
                waiter->done.wakeAll();
            });
            job->start();
        },
        Qt::QueuedConnection);
    // Locked before waiting: the handler takes the same mutex to set finished, so an answer that
    // came before this line is seen by the loop's first check, and one that comes after wakes the
    // wait.
    QMutexLocker lock(&waiter->mutex);
    if (!queued)
        return waiter->outcome;
    // One absolute deadline for the whole loop, so a spurious wakeup does not restart the full
    // timeout.
    const QDeadlineTimer deadline(timeout);
    while (!waiter->outcome.finished) {
        // wait returns false once the deadline has passed; the outcome then stays unfinished.
        if (!waiter->done.wait(&waiter->mutex, deadline))
            break;
    }
    return waiter->outcome;
}

QString describe(const Outcome& outcome, std::chrono::milliseconds timeout)
{
    if (!outcome.finished)
        return QStringLiteral("the keychain did not answer within %1 ms").arg(timeout.count());
    // Example: an unfinished outcome with a 10000 ms timeout gives "the keychain did not answer
    // within 10000 ms"; a finished one with an empty errorString gives "keychain error" followed
    // by the numeric QKeychain::Error.
    return outcome.errorString.isEmpty() ? QStringLiteral("keychain error %1").arg(int(outcome.error))
                                         : outcome.errorString;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

bool KeychainSecureStore::probe(QString* error)
{
    const auto fail = [error](const QString& step, const QString& why) {
        if (error)
            *error = step + QStringLiteral(": ") + why;
        return false;
    };
    // Held across all three jobs, so no secret(), setSecret() or removeSecret() of this store runs
    // between the write and the removal.
    QMutexLocker lock(&m_mutex);
    // Copied so that each job maker captures a value rather than this; a job still running after a
    // timeout then cannot reach the store.
    const QString service = m_service;
    Outcome outcome = runJob(
        [service] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(kProbeKey);
            job->setTextData(kProbeValue);
            return job;
        },
        m_timeout);
    // Each step ends the probe at its first failure; error then reads, for example, "write: the
    // keychain did not answer within 10000 ms".
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        return fail(QStringLiteral("write"), describe(outcome, m_timeout));
    outcome = runJob(
        [service] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(kProbeKey);
            return job;
        },
        m_timeout);
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        return fail(QStringLiteral("read"), describe(outcome, m_timeout));
    // A NoError read that returns different text from what was written counts as a failure as
    // well.
    if (outcome.text != kProbeValue)
        return fail(QStringLiteral("read"), QStringLiteral("the probe entry came back changed"));
    outcome = runJob(
        [service] {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(kProbeKey);
            return job;
        },
        m_timeout);
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        return fail(QStringLiteral("remove"), describe(outcome, m_timeout));
    return true;
}

std::optional<QString> KeychainSecureStore::secret(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    // A cached nullopt is a hit too, so a key already known to be absent is not read again.
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.cend())
        return *cached;
    const QString service = m_service;
    const Outcome outcome = runJob(
        [service, key] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        m_timeout);
    if (outcome.finished && outcome.error == QKeychain::NoError) {
        // A present entry is never returned as a null QString: null text becomes the empty string,
        // the same way setSecret() stores it.
        const QString value = outcome.text.isNull() ? QStringLiteral("") : outcome.text;
        m_cache.insert(key, value);
        return value;
    }
    // Only a definite EntryNotFound is cached as absent; a timeout or other error below is not
    // cached, so the next call asks the keychain again.
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound) {
        m_cache.insert(key, std::nullopt);
        return std::nullopt;
    }
    qCWarning(lcPlatform).noquote() << QStringLiteral(
                                           "keychain entry %1 cannot be read (taken as absent): %2")
                                           .arg(key, describe(outcome, m_timeout));
    return std::nullopt;
}

bool KeychainSecureStore::setSecret(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    const QString service = m_service;
    // A null value is written as the empty string, which matches how secret() reads it back.
    const QString text = value.isNull() ? QStringLiteral("") : value;
    const Outcome outcome = runJob(
        [service, key, text] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(text);
            return job;
        },
        m_timeout);
    if (!outcome.finished || outcome.error != QKeychain::NoError) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("secret %1 not stored in the keychain: %2")
                                               .arg(key, describe(outcome, m_timeout));
        // A late answer may still have stored it: read the keychain again next time.
        m_cache.remove(key);
        return false;
    }
    // The value is cached only after the keychain has confirmed the write.
    m_cache.insert(key, text);
    return true;
}

bool KeychainSecureStore::removeSecret(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const QString service = m_service;
    const Outcome outcome = runJob(
        [service, key] {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        },
        m_timeout);
    // EntryNotFound counts as removed, since the entry is absent either way.
    if (!outcome.finished ||
        (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("secret %1 not removed from the keychain: %2")
                                               .arg(key, describe(outcome, m_timeout));
        m_cache.remove(key);
        return false;
    }
    // Caches the key as absent, so a following secret() returns nullopt without reading the
    // keychain.
    m_cache.insert(key, std::nullopt);
    return true;
}

} // namespace hc
