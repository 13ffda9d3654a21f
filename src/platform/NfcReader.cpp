/*
 * Names tag families, maps polling options to the families they detect, and implements
 * QueuedNfcSession's session plumbing on its own SerialQueue. m_closed (under m_closeMutex) and
 * the atomic m_endAsked are set from any thread. m_begun, m_ended and m_closedOnQueue change only
 * on the queue. Once a synchronous queue task sets m_closedOnQueue, posted tasks do nothing.
 */
#include "platform/NfcReader.h"

#include "platform/SerialQueue.h"

namespace hc {

QString nfcTagTypeName(NfcTagType type)
{
    switch (type) {
    case NfcTagType::FeliCa:
        return QStringLiteral("FeliCa");
    case NfcTagType::Iso7816Compatible:
        return QStringLiteral("ISO 7816");
    case NfcTagType::Iso15693:
        return QStringLiteral("ISO 15693");
    case NfcTagType::Mifare:
        return QStringLiteral("MIFARE");
    }
    // A value outside the enumerators is named by its number, e.g. "type 7".
    return QStringLiteral("type %1").arg(int(type));
}

bool nfcPollingDetects(NfcPollingOptions options, NfcTagType type)
{
    switch (type) {
    case NfcTagType::Mifare:
    case NfcTagType::Iso7816Compatible:
        return options.testFlag(NfcPollingOption::Iso14443);
    case NfcTagType::Iso15693:
        return options.testFlag(NfcPollingOption::Iso15693);
    case NfcTagType::FeliCa:
        return options.testFlag(NfcPollingOption::Iso18092);
    }
    return false;
}

QueuedNfcSession::QueuedNfcSession(NfcTagReaderSessionDelegate& delegate, NfcPollingOptions options,
                                   const QString& label)
    : m_delegate(delegate), m_options(options), m_queue(std::make_unique<SerialQueue>(label))
{
}

QueuedNfcSession::~QueuedNfcSession()
{
    // A subclass normally closed already; otherwise only the base's part is shut down here.
    bool closeHere = false;
    {
        std::lock_guard lock(m_closeMutex);
        // Only the first of close() and the destructor does the work. Here neither interrupt() nor
        // stopped() is called, since a subclass's overrides no longer apply.
        closeHere = !m_closed;
        m_closed = true;
    }
    m_endAsked = true;
    if (closeHere)
        m_queue->sync([this] { m_closedOnQueue = true; });
    // Tasks still queued see m_closedOnQueue and return; every member is alive until then.
    m_queue.reset();
}

void QueuedNfcSession::close()
{
    {
        std::lock_guard lock(m_closeMutex);
        if (m_closed)
            return;
        m_closed = true;
    }
    // Set before interrupt() so that a woken started() or polling loop sees isPolling() false.
    m_endAsked = true;
    interrupt();
    // sync waits until every task queued before this one has run, so no callback is in flight when
    // close() returns.
    m_queue->sync([this] {
        m_closedOnQueue = true;
        if (m_begun && !m_ended) {
            m_ended = true;
            stopped();
        }
    });
}

void QueuedNfcSession::post(std::function<void()> task)
{
    m_queue->async([this, task = std::move(task)] {
        if (!m_closedOnQueue)
            task();
    });
}

void QueuedNfcSession::beginSession()
{
    post([this] {
        // Checking m_endAsked lets an earlier invalidation win: begin followed by invalidate gives
        // no started(), and end() still tells the delegate Invalidated.
        if (m_begun || m_ended || m_endAsked) // an invalidation on its way ends the session
            return;
        m_begun = true;
        started();
    });
}

void QueuedNfcSession::invalidateSession()
{
    m_endAsked = true;
    interrupt();
    // When close() has already passed the queue, this task is dropped and the delegate hears
    // nothing.
    post([this] { end({NfcSessionErrorCode::Invalidated, QStringLiteral("the session was invalidated")}); });
}

bool QueuedNfcSession::isPolling() const
{
    return m_begun && !m_ended && !m_endAsked;
}

void QueuedNfcSession::reportActive()
{
    if (!isPolling())
        return;
    {
        std::lock_guard lock(m_closeMutex);
        if (m_closed)
            return;
    }
    m_delegate.tagReaderSessionDidBecomeActive(*this);
}

void QueuedNfcSession::reportTags(const QList<NfcTag>& tags)
{
    if (!isPolling() || tags.isEmpty())
        return;
    {
        std::lock_guard lock(m_closeMutex);
        if (m_closed)
            return;
    }
    m_delegate.tagReaderSessionDidDetectTags(*this, tags);
}

void QueuedNfcSession::endWithError(const NfcSessionError& error)
{
    end(error);
}

void QueuedNfcSession::end(const NfcSessionError& error)
{
    if (m_ended)
        return;
    m_ended = true;
    // stopped() pairs only with started(): a session invalidated before it began skips it but
    // still reports the error.
    if (m_begun)
        stopped();
    {
        std::lock_guard lock(m_closeMutex);
        if (m_closed)
            return;
    }
    m_delegate.tagReaderSessionDidInvalidateWithError(*this, error);
}

} // namespace hc
