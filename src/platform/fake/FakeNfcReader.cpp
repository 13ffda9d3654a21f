/*
 * Implements the test NFC reader and its sessions. The reader counts the sessions made and begun
 * under one mutex and keeps the sessions that are polling: a session joins in started() and leaves
 * in stopped(). present() and fail() walk that list and post each report to the session's own
 * queue, so the delegate hears it there and not on the test's thread. invalidateSession() counts
 * on the reader and runs the test's observer before the base class handles it.
 */
#include "platform/fake/FakeNfcReader.h"

namespace hc::fake {

bool FakeNfcReader::readingAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

std::unique_ptr<NfcTagReaderSession>
FakeNfcReader::makeTagReaderSession(NfcPollingOptions options, NfcTagReaderSessionDelegate& delegate)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_made;
        // Recorded when the session is made, not when it begins.
        m_lastOptions = options;
    }
    return std::make_unique<FakeNfcSession>(*this, options, delegate);
}

void FakeNfcReader::setReadingAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void FakeNfcReader::present(const QList<NfcTag>& tags)
{
    std::lock_guard lock(m_mutex);
    for (FakeNfcSession* session : std::as_const(m_polling)) {
        QList<NfcTag> detected;
        for (const NfcTag& tag : tags) {
            // Each session gets only the tags its options detect. A session that detects none of
            // them still gets a report, with an empty list.
            if (nfcPollingDetects(session->pollingOptions(), tag.type))
                detected.append(tag);
        }
        // detected is captured by value because the local list is gone before the posted call
        // runs.
        session->post([session, detected] { session->reportTags(detected); });
    }
}

void FakeNfcReader::fail(const NfcSessionError& error)
{
    std::lock_guard lock(m_mutex);
    for (FakeNfcSession* session : std::as_const(m_polling))
        session->post([session, error] { session->endWithError(error); });
}

int FakeNfcReader::sessionsMade() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

int FakeNfcReader::sessionsBegun() const
{
    std::lock_guard lock(m_mutex);
    return m_begun;
}

int FakeNfcReader::sessionsPolling() const
{
    std::lock_guard lock(m_mutex);
    return int(m_polling.size());
}

int FakeNfcReader::invalidations() const
{
    std::lock_guard lock(m_mutex);
    return m_invalidations;
}

void FakeNfcReader::setInvalidationObserver(std::function<void()> observer)
{
    std::lock_guard lock(m_mutex);
    m_invalidationObserver = std::move(observer);
}

NfcPollingOptions FakeNfcReader::lastPollingOptions() const
{
    std::lock_guard lock(m_mutex);
    return m_lastOptions;
}

void FakeNfcReader::attach(FakeNfcSession* session)
{
    std::lock_guard lock(m_mutex);
    ++m_begun;
    m_polling.append(session);
}

void FakeNfcReader::detach(FakeNfcSession* session)
{
    std::lock_guard lock(m_mutex);
    m_polling.removeAll(session);
}

FakeNfcSession::FakeNfcSession(FakeNfcReader& reader, NfcPollingOptions options,
                               NfcTagReaderSessionDelegate& delegate)
    : QueuedNfcSession(delegate, options, QStringLiteral("nfc.fake")), m_reader(reader)
{
}

FakeNfcSession::~FakeNfcSession()
{
    close();
}

void FakeNfcSession::started()
{
    m_reader.attach(this);
    reportActive();
}

void FakeNfcSession::stopped()
{
    m_reader.detach(this);
}

void FakeNfcSession::invalidateSession()
{
    std::function<void()> observer;
    {
        std::lock_guard lock(m_reader.m_mutex);
        ++m_reader.m_invalidations;
        // The observer is copied under the lock and called after the lock is released, so it may
        // call back into the reader without blocking on the non-recursive mutex.
        observer = m_reader.m_invalidationObserver;
    }
    if (observer)
        observer();
    QueuedNfcSession::invalidateSession();
}

} // namespace hc::fake
