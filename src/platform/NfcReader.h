#pragma once
// NFC tag reading: a reader hands out tag reader sessions; a session polls for tags of the families
// it was asked for and reports each tag it detects by its family and identifier bytes (the UID).
// Nothing is ever read from or written to a tag.
//
// A session reports to its delegate on a serial queue of its own (SerialQueue.h), never on the
// main thread: screen work hops to the main thread from there. In order:
//   tagReaderSessionDidBecomeActive       once, when polling has started after beginSession()
//   tagReaderSessionDidDetectTags         for every new tag in the field, as long as polling goes on
//   tagReaderSessionDidInvalidateWithError exactly once, when the session ends: after
//                                         invalidateSession() (code Invalidated) or because it
//                                         cannot go on (the reader went away, ...)
// Nothing is reported after the invalidation. A session that is not invalidated keeps polling;
// a tag the delegate does not act on is not reported again until it has left the field.
//
// Contract for every implementation:
// - readingAvailable() and makeTagReaderSession() are called on the main thread; readingAvailable()
//   answers quickly (no waiting for a tag).
// - beginSession() and invalidateSession() may be called from any thread, also from a delegate
//   callback. A session begins at most once; beginSession() after the session ended does nothing.
// - The session's destructor runs outside its queue (not in a delegate callback). Callbacks already
//   on their way run before it returns; none runs after it. The delegate outlives the session.
#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace hc {

class SerialQueue;

// The tag families, numbered as the platform numbers them.
enum class NfcTagType : int {
    FeliCa = 1,            // ISO 18092
    Iso7816Compatible = 2, // ISO 14443-4 type B (and ISO 7816 applications)
    Iso15693 = 3,          // vicinity tags
    Mifare = 4,            // the MIFARE family: ISO 14443 type A
};

QString nfcTagTypeName(NfcTagType type);

// The polling options of a tag reader session, numbered as the platform numbers them.
enum class NfcPollingOption : int {
    Iso14443 = 0x1, // detects Mifare and Iso7816Compatible tags
    Iso15693 = 0x2, // detects Iso15693 tags
    Iso18092 = 0x4, // detects FeliCa tags
};
Q_DECLARE_FLAGS(NfcPollingOptions, NfcPollingOption)

// True when a session with these options detects tags of this family.
bool nfcPollingDetects(NfcPollingOptions options, NfcTagType type);

// One detected tag. The identifier is the tag's UID as the reader gave it: never empty, any length.
struct NfcTag
{
    NfcTagType type = NfcTagType::Mifare;
    QByteArray identifier;

    bool operator==(const NfcTag&) const = default;
};

// Why a session ended.
enum class NfcSessionErrorCode {
    Invalidated,        // invalidateSession() was called
    ReaderUnavailable,  // no reader could be used when the session began
    ReaderRemoved,      // the reader went away during the session (unplugged, also during a read)
    ServiceUnavailable, // the platform's NFC service is not running or stopped
    ReaderFailed,       // the reader reported another error
};

struct NfcSessionError
{
    NfcSessionErrorCode code = NfcSessionErrorCode::Invalidated;
    QString message; // for the log, in plain words
};

class NfcTagReaderSession;

class NfcTagReaderSessionDelegate
{
public:
    virtual ~NfcTagReaderSessionDelegate() = default;
    // All run on the session's queue.
    virtual void tagReaderSessionDidBecomeActive(NfcTagReaderSession& session) = 0;
    virtual void tagReaderSessionDidDetectTags(NfcTagReaderSession& session, const QList<NfcTag>& tags) = 0;
    virtual void tagReaderSessionDidInvalidateWithError(NfcTagReaderSession& session,
                                                        const NfcSessionError& error) = 0;
};

class NfcTagReaderSession
{
public:
    virtual ~NfcTagReaderSession() = default;
    virtual void beginSession() = 0;
    virtual void invalidateSession() = 0;
};

class NfcReader
{
public:
    virtual ~NfcReader() = default;
    // True when a session can read tags now.
    virtual bool readingAvailable() const = 0;
    virtual std::unique_ptr<NfcTagReaderSession>
    makeTagReaderSession(NfcPollingOptions options, NfcTagReaderSessionDelegate& delegate) = 0;
};

// Shared plumbing of the sessions: the session's own queue, begin and invalidation, and reports
// that never reach the delegate after the session ended or was destroyed.
class QueuedNfcSession : public NfcTagReaderSession
{
public:
    void beginSession() final;
    void invalidateSession() override; // an override calls this one

protected:
    QueuedNfcSession(NfcTagReaderSessionDelegate& delegate, NfcPollingOptions options, const QString& label);
    ~QueuedNfcSession() override;

    // Called first by the destructor of every subclass: refuses further reports, interrupts a
    // blocking wait, runs stopped() on the queue when the session had not ended, and waits for
    // the callbacks on their way. Idempotent.
    void close();

    // Queue only: polling starts (once, at the begin); it ends (once, before the invalidation is
    // reported or at close()).
    virtual void started() = 0;
    virtual void stopped() {}
    // Any thread: wakes a wait of started() or of the polling it drives, when there is one.
    virtual void interrupt() {}

    // Queue only. Nothing happens once the session ended or an invalidation was asked for.
    void reportActive();
    void reportTags(const QList<NfcTag>& tags);
    // Queue only: ends the session with the error (stopped(), then the delegate is told).
    void endWithError(const NfcSessionError& error);

    // Queue only: true from the begin until the session ended or was asked to end.
    bool isPolling() const;

    // Any thread: runs task on the queue later, unless the session has been closed by then.
    // Every task of a subclass that touches the subclass goes through here.
    void post(std::function<void()> task);

    NfcPollingOptions pollingOptions() const { return m_options; }

private:
    void end(const NfcSessionError& error); // queue only

    NfcTagReaderSessionDelegate& m_delegate;
    const NfcPollingOptions m_options;
    std::unique_ptr<SerialQueue> m_queue;
    std::mutex m_closeMutex;
    bool m_closed = false;               // guarded by m_closeMutex
    std::atomic<bool> m_endAsked{false}; // invalidateSession() or close() was called
    bool m_closedOnQueue = false;        // queue only: close() has passed the queue
    bool m_begun = false;                // queue only
    bool m_ended = false;                // queue only
};

} // namespace hc

Q_DECLARE_OPERATORS_FOR_FLAGS(hc::NfcPollingOptions)
