#pragma once
// NFC reader for tests. The reader stands for the field around the phone: a test calls present()
// from any thread and every live session that has begun, is still polling and polls for the
// tags' families detects them on its queue, as a real reader would report a tag held to it.
//
//     auto nfc = std::make_shared<hc::fake::FakeNfcReader>();
//     // hand `nfc` to the code under test as its NfcReader (or install it in hc::Platform), then:
//     nfc->present({{hc::NfcTagType::Mifare, QByteArray::fromHex("04A10B")}});
//
// Reading is available until setReadingAvailable(false). Sessions become active at their begin. The
// reader outlives its sessions.
#include "platform/NfcReader.h"

#include <functional>
#include <mutex>

namespace hc::fake {

class FakeNfcSession;

class FakeNfcReader : public NfcReader
{
public:
    bool readingAvailable() const override;
    std::unique_ptr<NfcTagReaderSession> makeTagReaderSession(NfcPollingOptions options,
                                                              NfcTagReaderSessionDelegate& delegate) override;

    void setReadingAvailable(bool available);
    // Any thread: the tags the sessions poll for, as one detection, to every polling session.
    void present(const QList<NfcTag>& tags);
    // Any thread: every polling session ends with the error.
    void fail(const NfcSessionError& error);

    int sessionsMade() const;
    int sessionsBegun() const;
    int sessionsPolling() const;
    // invalidateSession() calls of all sessions.
    int invalidations() const;
    // Any thread: called at every invalidateSession() call, on the calling thread, once counted.
    void setInvalidationObserver(std::function<void()> observer);
    NfcPollingOptions lastPollingOptions() const;

private:
    friend class FakeNfcSession;
    void attach(FakeNfcSession* session);
    void detach(FakeNfcSession* session);

    mutable std::mutex m_mutex;
    QList<FakeNfcSession*> m_polling;
    bool m_available = true;
    int m_made = 0;
    int m_begun = 0;
    int m_invalidations = 0;
    std::function<void()> m_invalidationObserver;
    NfcPollingOptions m_lastOptions;
};

class FakeNfcSession : public QueuedNfcSession
{
public:
    FakeNfcSession(FakeNfcReader& reader, NfcPollingOptions options, NfcTagReaderSessionDelegate& delegate);
    ~FakeNfcSession() override;

    void invalidateSession() override;

protected:
    void started() override;
    void stopped() override;

private:
    friend class FakeNfcReader;
    FakeNfcReader& m_reader;
};

} // namespace hc::fake
