// The PC/SC NFC reader on a fake PC/SC layer: the GET DATA command it sends and the status words it
// accepts, the tag families it polls for, a reader that goes away (also during a read), pcscd
// absent or without readers (the device profile's tags, said once in the log), pcscd that stops
// answering.
#include "platform/ProfileNfcReader.h"
#include "platform/pcsc/PcscNfcReader.h"
#include "support/PlatformLogCapture.h"

#include <pcsclite.h>

#include <QtTest>

#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace hc;

namespace {

// The ATR a PC/SC reader makes for a storage card of the given standard (PC/SC part 3).
QByteArray storageCardAtr(quint8 standard)
{
    // The standard byte sits between a fixed prefix and suffix, so the storage-card ATRs below
    // differ only in that one byte; for example, storageCardAtr(0x03) is the prefix, then 03, then
    // the suffix.
    return QByteArray::fromHex("3B8F8001804F0CA000000306") + char(standard) +
           QByteArray::fromHex("0003000000006A");
}

const QByteArray kIso14443aAtr = storageCardAtr(0x03); // e.g. a MIFARE Ultralight
// Not built by storageCardAtr: a fixed ATR for a card that is not a storage card, which the rows
// expect to be read like the storage cards of kIso14443aAtr.
const QByteArray kIso14443_4Atr = QByteArray::fromHex("3B8880010000000000718100F9");
// The FeliCa and contact-memory ATRs are the rows where no GET DATA may go out at all.
const QByteArray kFeliCaAtr = storageCardAtr(0x11);
const QByteArray kContactMemoryAtr = storageCardAtr(0x0F);

// A fake pcsc-lite with its pcscd: readers that can be plugged in and out, cards that come and go,
// and a scripted answer to the reader's commands. Thread-safe; its waits end on every change.
class FakePcsc
{
public:
    // One entry of readers. find matches the name byte for byte; an unplugged entry is left out by
    // listReaders, refused by connect and shown to waits as unknown.
    struct Reader
    {
        QByteArray name;
        bool plugged = true;
        bool cardPresent = false;
        QByteArray atr;
    };

    // keep: held by every entry (a call left waiting on a stopped pcscd may outlive the test's scope).
    PcscApi api(std::shared_ptr<void> keep = {})
    {
        // Every callable captures keep by value, so the fake lives as long as any copy of the
        // returned PcscApi, not only as long as the test's variable.
        PcscApi a;
        // establishCalls counts every attempt, even one refused for a missing service;
        // openContexts counts only successes, and contexts are numbered 1, 2, 3 and so on.
        a.establishContext = [this, keep](DWORD, SCARDCONTEXT* context) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            ++establishCalls;
            if (!serviceRunning)
                return SCARD_E_NO_SERVICE;
            *context = ++lastContext;
            ++openContexts;
            return SCARD_S_SUCCESS;
        };
        a.releaseContext = [this, keep](SCARDCONTEXT) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            // Lowered on every release, so openContexts returns to 0 only when each successful
            // establish has had its release; the tests check exactly that.
            --openContexts;
            return SCARD_S_SUCCESS;
        };
        // Builds a pcsc-lite multi-string: each plugged name with its NUL, then one closing NUL.
        // For the default reader that is 22 + 1 + 1 = 24 bytes. A null buffer only asks for the
        // size; a buffer that is too small leaves *length untouched.
        a.listReaders = [this, keep](SCARDCONTEXT, char* buffer, DWORD* length) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            if (!serviceRunning)
                return SCARD_E_NO_SERVICE;
            QByteArray multi;
            for (const Reader& reader : std::as_const(readers)) {
                if (reader.plugged)
                    multi += reader.name + '\0';
            }
            // With no plugged reader this is the "no PC/SC reader" case of
            // fallsBackOnTheDeviceProfile.
            if (multi.isEmpty())
                return SCARD_E_NO_READERS_AVAILABLE;
            multi += '\0';
            if (buffer) {
                if (*length < DWORD(multi.size()))
                    return SCARD_E_INSUFFICIENT_BUFFER;
                memcpy(buffer, multi.constData(), size_t(multi.size()));
            }
            *length = DWORD(multi.size());
            return SCARD_S_SUCCESS;
        };
        // Blocks until a reader's state differs from what the caller passed in, until cancel,
        // until the service goes, or until timeoutMs runs out. waits counts calls, not loop turns,
        // so tests can tell that a new wait began.
        a.getStatusChange = [this, keep](SCARDCONTEXT, DWORD timeoutMs, SCARD_READERSTATE* states,
                                         DWORD count) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            ++waits;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                // Checked on every turn, so a stop that comes while this call sleeps in wait_until
                // also holds it, past its deadline.
                holdWhileStopped(lock);
                if (!serviceRunning)
                    return stoppedWaitResult;
                bool changed = false;
                for (DWORD i = 0; i < count; ++i) {
                    const DWORD actual = actualState(states[i].szReader, &states[i]);
                    // Only the low 16 bits count, and the changed flag is dropped, so a caller
                    // that passes back the last dwEventState (with SCARD_STATE_CHANGED set) counts
                    // as knowing that state.
                    const DWORD known = states[i].dwCurrentState & 0xFFFF & ~DWORD(SCARD_STATE_CHANGED);
                    states[i].dwEventState = actual;
                    if (actual != known) {
                        states[i].dwEventState |= SCARD_STATE_CHANGED;
                        changed = true;
                    }
                }
                // A change wins over a pending cancel; the cancel flag then stays set for a later
                // wait.
                if (changed)
                    return SCARD_S_SUCCESS;
                if (cancelled) {
                    cancelled = false;
                    return SCARD_E_CANCELLED;
                }
                // Any change, cancel or stop notifies cv, which makes the loop compare again; a
                // spurious wakeup before the deadline only loops.
                if (cv.wait_until(lock, deadline) == std::cv_status::timeout)
                    return SCARD_E_TIMEOUT;
            }
        };
        // Handles run 1001, 1002 and so on. The protocol given back is activeProtocol, which
        // transmit later meets again in pci, so a test can see which protocol the reader passes
        // on.
        a.connect = [this, keep](SCARDCONTEXT, const char* name, DWORD, DWORD, SCARDHANDLE* card,
                                 DWORD* protocol) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            Reader* reader = find(name);
            if (!reader || !reader->plugged)
                return SCARD_E_UNKNOWN_READER;
            if (!reader->cardPresent)
                return SCARD_E_NO_SMARTCARD;
            *card = 1000 + ++connects;
            *protocol = activeProtocol;
            ++openHandles;
            return SCARD_S_SUCCESS;
        };
        a.transmit = [this, keep](SCARDHANDLE, const SCARD_IO_REQUEST* pci, const unsigned char* send,
                                  DWORD sendLength, unsigned char* receive, DWORD* receiveLength) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            // Recorded before any outcome, so a read that then fails or hangs still shows in apdus
            // and pciProtocols.
            apdus.append(QByteArray(reinterpret_cast<const char*>(send), qsizetype(sendLength)));
            pciProtocols.append(pci ? pci->dwProtocol : 0);
            // The call stops pcscd and is itself the first one held, which makes held > 0 for
            // aStoppedPcscdIsNotWaitedForPastTheBound.
            if (stopDuringRead) {
                stopped = true;
                holdWhileStopped(lock);
            }
            // Unplugs every reader and wakes the waits before failing, so the session's next
            // status wait sees its reader as unknown.
            if (unplugDuringRead) {
                for (Reader& reader : readers)
                    reader.plugged = false;
                cv.notify_all();
                return SCARD_E_READER_UNAVAILABLE;
            }
            // The caller must offer room for the whole response, UID and two status bytes; the
            // 100-byte row needs at least 102.
            if (*receiveLength < DWORD(response.size()))
                return SCARD_E_INSUFFICIENT_BUFFER;
            memcpy(receive, response.constData(), size_t(response.size()));
            *receiveLength = DWORD(response.size());
            return SCARD_S_SUCCESS;
        };
        a.disconnect = [this, keep](SCARDHANDLE, DWORD) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            --openHandles;
            return SCARD_S_SUCCESS;
        };
        // One cancel ends one wait. If no wait is running, the flag stays set, and the next wait
        // that finds no change returns SCARD_E_CANCELLED at once.
        a.cancel = [this, keep](SCARDCONTEXT) {
            std::unique_lock lock(m);
            holdWhileStopped(lock);
            cancelled = true;
            cv.notify_all();
            return SCARD_S_SUCCESS;
        };
        // pcsc-lite's own text; the "killed" row expects the session's message to carry the text
        // for SCARD_F_COMM_ERROR.
        a.errorText = [](LONG code) { return QString::fromLatin1(pcsc_stringify_error(code)); };
        return a;
    }

    // Changes under the lock, then wakes the waits.
    template <typename F> void change(F f)
    {
        // f runs with m held, so it must set fields directly; calling insert, take, read or resume
        // from f would lock m a second time.
        std::lock_guard lock(m);
        f();
        cv.notify_all();
    }
    void insert(int reader, const QByteArray& atr)
    {
        // Presence and ATR change under one lock, so a wait never sees a present card without its
        // ATR.
        change([&] {
            readers[reader].cardPresent = true;
            readers[reader].atr = atr;
        });
    }
    void take(int reader)
    {
        change([&] { readers[reader].cardPresent = false; });
    }
    // Pass a member of this fake, as in read(pcsc.apdus); the copy is taken under m, away from any
    // half-done API call.
    template <typename T> T read(const T& value)
    {
        std::lock_guard lock(m);
        return value;
    }
    // A pcscd stopped with SIGSTOP: every call waits until it runs again, whatever its timeout.
    void holdWhileStopped(std::unique_lock<std::mutex>& lock)
    {
        if (!stopped)
            return;
        ++held;
        cv.notify_all();
        cv.wait(lock, [this] { return !stopped; });
        --held;
        cv.notify_all();
    }
    // pcscd runs again; returns when no call waits for it any more.
    void resume()
    {
        std::unique_lock lock(m);
        stopped = false;
        cv.notify_all();
        cv.wait(lock, [this] { return held == 0; });
    }

    // m guards every field below; cv is shared by the changes, the holds and the status waits.
    std::mutex m;
    std::condition_variable cv;
    // When false, establishContext, listReaders and getStatusChange fail; connect, transmit and
    // the others do not look at it.
    bool serviceRunning = true;
    LONG stoppedWaitResult = SCARD_E_NO_SERVICE; // what a wait answers once pcscd is gone
    // By default there is one plugged reader, index 0 in the tests, with no card in it.
    QList<Reader> readers{{"ACME Contactless 00 00", true, false, {}}};
    // By default a 4-byte UID followed by the status words 90 00, matching the first row of
    // readsTheUidWithGetData.
    QByteArray response = QByteArray::fromHex("04A10B2C9000");
    DWORD activeProtocol = SCARD_PROTOCOL_T1;
    bool unplugDuringRead = false;
    bool stopped = false;        // pcscd stopped (SIGSTOP)
    bool stopDuringRead = false; // pcscd stops at the next read
    int held = 0;                // calls waiting for the stopped pcscd
    bool cancelled = false;
    QList<QByteArray> apdus;
    QList<DWORD> pciProtocols;
    SCARDCONTEXT lastContext = 0;
    int establishCalls = 0;
    int openContexts = 0;
    int openHandles = 0;
    int connects = 0;
    int waits = 0;

private:
    // Returns the first entry whose name matches, or null for a name that is not listed.
    Reader* find(const char* name)
    {
        for (Reader& reader : readers) {
            if (reader.name == name)
                return &reader;
        }
        return nullptr;
    }
    // Writes the ATR into state only for a present card; for an empty or unknown reader, rgbAtr
    // and cbAtr stay as they were.
    DWORD actualState(const char* name, SCARD_READERSTATE* state)
    {
        const Reader* reader = find(name);
        if (!reader || !reader->plugged)
            return SCARD_STATE_UNKNOWN | SCARD_STATE_IGNORE;
        if (!reader->cardPresent)
            return SCARD_STATE_EMPTY;
        // Longer ATRs are cut to MAX_ATR_SIZE so the copy fits rgbAtr.
        state->cbAtr = DWORD(qMin<qsizetype>(reader->atr.size(), MAX_ATR_SIZE));
        memcpy(state->rgbAtr, reader->atr.constData(), state->cbAtr);
        return SCARD_STATE_PRESENT;
    }
};

// Records what a session reports; optionally invalidates the session at its first detection.
class Recorder : public NfcTagReaderSessionDelegate
{
public:
    // Each callback appends to events under m, because the session may call back on its own thread
    // while the test reads seen().
    void tagReaderSessionDidBecomeActive(NfcTagReaderSession&) override
    {
        std::lock_guard lock(m);
        events.append(QStringLiteral("active"));
    }
    void tagReaderSessionDidDetectTags(NfcTagReaderSession& session, const QList<NfcTag>& tags) override
    {
        {
            std::lock_guard lock(m);
            QStringList shown;
            // Each tag reads as its type name, a space and its UID in upper-case hex, for example
            // "MIFARE 04A10B2C"; several tags are joined with ", ".
            for (const NfcTag& tag : tags)
                shown.append(nfcTagTypeName(tag.type) + QLatin1Char(' ') +
                             QString::fromLatin1(tag.identifier.toHex().toUpper()));
            events.append(QStringLiteral("tags ") + shown.join(QStringLiteral(", ")));
        }
        if (invalidateOnDetect)
            session.invalidateSession();
    }
    void tagReaderSessionDidInvalidateWithError(NfcTagReaderSession&, const NfcSessionError& e) override
    {
        std::lock_guard lock(m);
        // The code is recorded as an int so rows can compare it with "invalidated %1"; error keeps
        // the latest error for its message.
        events.append(QStringLiteral("invalidated %1").arg(int(e.code)));
        error = e;
    }
    QStringList seen()
    {
        std::lock_guard lock(m);
        return events;
    }

    std::mutex m;
    QStringList events;
    NfcSessionError error;
    bool invalidateOnDetect = false;
};

// Runs work on a thread of its own, joined when this goes.
class Background
{
public:
    // The thread starts in the initializer list; m_done becomes true only after work returns.
    explicit Background(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
              work();
              m_done = true;
          })
    {
    }
    // Blocks until work returns, so work held inside the fake pcscd must be released first, as the
    // scope guard in aStoppedPcscdIsNotWaitedForPastTheBound does.
    ~Background() { m_thread.join(); }
    bool done() const { return m_done; }

private:
    // Declared before m_thread, so it is built before the thread that sets it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

const QString kInvalidated = QStringLiteral("invalidated %1").arg(int(NfcSessionErrorCode::Invalidated));

} // namespace

class TestPcscNfcReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheUidWithGetData_data()
    {
        QTest::addColumn<QByteArray>("atr");
        QTest::addColumn<QByteArray>("response"); // the reader's answer to GET DATA
        QTest::addColumn<QString>("reported");    // the detection, "" for none
        QTest::addColumn<QString>("logged");      // part of the log line when nothing is reported
        QTest::addColumn<bool>("sent");           // whether GET DATA went out

        // A UID far longer than 10 bytes; its expected text is 200 hex digits.
        const QByteArray long100 = QByteArray(100, '\x5A');
        QTest::newRow("4-byte UID") << kIso14443aAtr << QByteArray::fromHex("04A10B2C9000")
                                    << "tags MIFARE 04A10B2C" << QString() << true;
        QTest::newRow("7-byte UID") << kIso14443aAtr
                                    << QByteArray::fromHex("04112233445566"
                                                           "9000")
                                    << "tags MIFARE 04112233445566" << QString() << true;
        QTest::newRow("10-byte UID") << kIso14443aAtr
                                     << QByteArray::fromHex("0411223344556677889A"
                                                            "9000")
                                     << "tags MIFARE 0411223344556677889A" << QString() << true;
        QTest::newRow("1-byte UID") << kIso14443aAtr << QByteArray::fromHex("7F9000") << "tags MIFARE 7F"
                                    << QString() << true;
        QTest::newRow("100-byte UID")
            << kIso14443aAtr << long100 + QByteArray::fromHex("9000")
            << "tags MIFARE " + QString::fromLatin1(long100.toHex().toUpper()) << QString() << true;
        QTest::newRow("ISO 14443-4 card") << kIso14443_4Atr << QByteArray::fromHex("08A1B2C39000")
                                          << "tags MIFARE 08A1B2C3" << QString() << true;
        // A storage-card ATR with another standard byte is expected to be reported under the ISO
        // 7816 type name, not MIFARE.
        QTest::newRow("ISO 14443 B card") << storageCardAtr(0x07) << QByteArray::fromHex("A1B2C3D49000")
                                          << "tags ISO 7816 A1B2C3D4" << QString() << true;
        QTest::newRow("6A 81 function not supported")
            << kIso14443aAtr << QByteArray::fromHex("6A81") << QString() << "status words 6A 81" << true;
        QTest::newRow("63 00 no information")
            << kIso14443aAtr << QByteArray::fromHex("6300") << QString() << "status words 63 00" << true;
        // UID bytes in front of status words other than 90 00 are dropped; only the status words
        // are logged.
        QTest::newRow("UID with 6A 81") << kIso14443aAtr << QByteArray::fromHex("04A10B2C6A81") << QString()
                                        << "status words 6A 81" << true;
        QTest::newRow("90 00 alone") << kIso14443aAtr << QByteArray::fromHex("9000") << QString()
                                     << "90 00 without a UID" << true;
        // Fewer than two bytes cannot hold status words; the log gives the byte count.
        QTest::newRow("one byte") << kIso14443aAtr << QByteArray::fromHex("90") << QString()
                                  << "a short response (1 byte(s))" << true;
        QTest::newRow("empty") << kIso14443aAtr << QByteArray() << QString() << "a short response (0 byte(s))"
                               << true;
        // The reader skips this tag family before connecting, so no APDU goes out, and the log
        // names the reader.
        QTest::newRow("FeliCa, not polled")
            << kFeliCaAtr << QByteArray::fromHex("01029000") << QString()
            << "FeliCa tag on ACME Contactless 00 00 is not polled for" << false;
        QTest::newRow("contact memory card") << kContactMemoryAtr << QByteArray::fromHex("01029000")
                                             << QString() << "is not a contactless tag" << false;
    }
    void readsTheUidWithGetData()
    {
        QFETCH(QByteArray, atr);
        QFETCH(QByteArray, response);
        QFETCH(QString, reported);
        QFETCH(QString, logged);
        QFETCH(bool, sent);

        PlatformLogCapture log;
        FakePcsc pcsc;
        pcsc.response = response;
        // With no fallback, readingAvailable must come from the plugged reader alone.
        PcscNfcReader reader(pcsc.api(), nullptr);
        QVERIFY(reader.readingAvailable());
        Recorder recorder;
        {
            // The scope ends the session before the counters are checked.
            auto session = reader.makeTagReaderSession(NfcPollingOption::Iso14443, recorder);
            session->beginSession();
            // Waiting for "active" first makes the card's arrival a change seen by a running
            // session.
            QTRY_COMPARE(recorder.seen(), QStringList{QStringLiteral("active")});
            pcsc.insert(0, atr);
            if (!reported.isEmpty()) {
                QTRY_COMPARE(recorder.seen(), (QStringList{QStringLiteral("active"), reported}));
            } else {
                // Exactly one line: the rejection is logged once, not on every later poll.
                QTRY_COMPARE(log.count(logged), 1);
                QCOMPARE(recorder.seen(), QStringList{QStringLiteral("active")});
            }
        }
        // Destroyed without invalidation: no callback, nothing left open.
        QCOMPARE(recorder.seen().size(), reported.isEmpty() ? 1 : 2);
        QCOMPARE(pcsc.read(pcsc.openContexts), 0);
        QCOMPARE(pcsc.read(pcsc.openHandles), 0);
        // Exactly one GET DATA per arrival: no retry, whether the answer is accepted or refused.
        const QList<QByteArray> expected =
            sent ? QList<QByteArray>{QByteArray::fromHex("FFCA000000")} : QList<QByteArray>{};
        QCOMPARE(pcsc.read(pcsc.apdus), expected);
        if (sent)
            QCOMPARE(pcsc.read(pcsc.pciProtocols), QList<DWORD>{DWORD(SCARD_PROTOCOL_T1)});
    }

    // A tag in the field at the begin is read; it is not read again while it stays, and read again
    // when it comes back; an invalidation from the callback ends the session once, and nothing
    // follows.
    void readsEachArrivalOnceUntilInvalidated()
    {
        FakePcsc pcsc;
        // T0 differs from the default T1, so the pci check below shows that the reader follows
        // connect's protocol.
        pcsc.activeProtocol = SCARD_PROTOCOL_T0;
        pcsc.readers.append({"ACME Contactless 01 00", true, false, {}});
        // The card is present before the session begins; it must still be read once.
        pcsc.insert(0, kIso14443aAtr);
        PcscNfcReader reader(pcsc.api(), nullptr);
        Recorder recorder;
        auto session = reader.makeTagReaderSession(NfcPollingOption::Iso14443, recorder);
        session->beginSession();
        const QString tag = QStringLiteral("tags MIFARE 04A10B2C");
        QTRY_COMPARE(recorder.seen(), (QStringList{QStringLiteral("active"), tag}));

        const int waits = pcsc.read(pcsc.waits);
        pcsc.take(0);
        // Without seeing this new wait, take and insert could fall into one wait, and reader 0
        // would seem unchanged, with no second read.
        QTRY_VERIFY(pcsc.read(pcsc.waits) > waits); // the session saw the empty reader
        pcsc.insert(0, kIso14443aAtr);
        QTRY_COMPARE(recorder.seen().size(), 3);
        // Every later change (in the other reader) polls reader 0 again: its tag is not re-read.
        recorder.invalidateOnDetect = true;
        // The default response gives reader 1 the same UID, so the fourth event is tag again,
        // followed by the invalidation made from that callback.
        pcsc.insert(1, kIso14443aAtr);
        QTRY_COMPARE(recorder.seen(), (QStringList{QStringLiteral("active"), tag, tag, tag, kInvalidated}));
        QCOMPARE(recorder.error.code, NfcSessionErrorCode::Invalidated);
        // Polled, because the context is released on the session's thread after the callback.
        QTRY_COMPARE(pcsc.read(pcsc.openContexts), 0);
        // Changes after the invalidation must produce no event and no read.
        pcsc.take(1);
        pcsc.insert(1, kIso14443aAtr);
        session.reset();
        // Still five: destroying a session that has already been invalidated calls nothing back.
        QCOMPARE(recorder.seen().size(), 5);
        QCOMPARE(pcsc.read(pcsc.pciProtocols).first(), DWORD(SCARD_PROTOCOL_T0));
        QCOMPARE(pcsc.read(pcsc.openHandles), 0);
    }

    // The reader unplugged during a read or while waiting, pcscd stopping: a clear error, then the
    // device profile's tags for the next session.
    void aLostReaderEndsTheSessionWithAClearError_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unplugged during a read")
            << "read" << int(NfcSessionErrorCode::ReaderRemoved)
            << "the NFC reader \"ACME Contactless 00 00\" was removed during a read";
        QTest::newRow("unplugged while waiting") << "wait" << int(NfcSessionErrorCode::ReaderRemoved)
                                                 << "the NFC reader \"ACME Contactless 00 00\" was removed";
        QTest::newRow("pcscd stopped") << "service" << int(NfcSessionErrorCode::ServiceUnavailable)
                                       << "pcscd stopped while waiting for a tag";
        // The message continues with errorText's text, so the check below only looks at the start.
        QTest::newRow("pcscd killed during a wait")
            << "killed" << int(NfcSessionErrorCode::ServiceUnavailable)
            << "pcscd stopped while waiting for a tag (RPC transport error.";
    }
    void aLostReaderEndsTheSessionWithAClearError()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        QFETCH(QString, message);

        PlatformLogCapture log;
        FakePcsc pcsc;
        // The fallback used after the loss, with the one tag 0455AA.
        auto fallback = std::make_shared<ProfileNfcReader>(QList<QByteArray>{QByteArray::fromHex("0455AA")});
        PcscNfcReader reader(pcsc.api(), fallback);
        Recorder recorder;
        auto session = reader.makeTagReaderSession(NfcPollingOption::Iso14443, recorder);
        session->beginSession();
        QTRY_COMPARE(recorder.seen(), QStringList{QStringLiteral("active")});
        if (how == QLatin1String("read")) {
            // Set under m before the card arrives, so the very first transmit unplugs the reader.
            pcsc.change([&] { pcsc.unplugDuringRead = true; });
            pcsc.insert(0, kIso14443aAtr);
        } else if (how == QLatin1String("wait")) {
            pcsc.change([&] { pcsc.readers[0].plugged = false; });
        } else {
            pcsc.change([&] {
                pcsc.serviceRunning = false;
                // With pcscd killed rather than stopped, the waits answer SCARD_F_COMM_ERROR
                // instead of SCARD_E_NO_SERVICE.
                if (how == QLatin1String("killed"))
                    pcsc.stoppedWaitResult = SCARD_F_COMM_ERROR;
            });
        }
        QTRY_COMPARE(recorder.seen().size(), 2);
        QCOMPARE(recorder.seen().at(1), QStringLiteral("invalidated %1").arg(code));
        QVERIFY2(recorder.error.message.startsWith(message), qPrintable(recorder.error.message));
        // Logged once, with the same message the delegate got.
        QCOMPARE(log.count(QStringLiteral("NFC session ended: ") + message), 1);
        session.reset();
        QCOMPARE(pcsc.read(pcsc.openContexts), 0);

        // The next session takes the device profile's tags.
        Recorder next;
        // Same reader, new session: the profile's tag must arrive without a reader, and the switch
        // is logged once.
        auto again = reader.makeTagReaderSession(NfcPollingOption::Iso14443, next);
        again->beginSession();
        QTRY_COMPARE(next.seen(),
                     (QStringList{QStringLiteral("active"), QStringLiteral("tags MIFARE 0455AA")}));
        QCOMPARE(log.count(QStringLiteral("NFC tags come from the device profile")), 1);
    }

    // pcscd stopped (SIGSTOP) when the reader is chosen, while a session waits for a tag, or during a
    // read: neither the choice nor the end of the session (as at the app's end) waits for it past
    // the bound. The choice says once that pcscd does not answer, and the next session takes the
    // device profile's tags at once.
    void aStoppedPcscdIsNotWaitedForPastTheBound_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("at the choice") << "choice";
        QTest::newRow("while waiting for a tag") << "wait";
        QTest::newRow("during a read") << "read";
    }
    void aStoppedPcscdIsNotWaitedForPastTheBound()
    {
        QFETCH(QString, when);

        PlatformLogCapture log;
        // Shared so that api(pcsc) keeps the fake alive in any call still held once this test has
        // returned.
        auto pcsc = std::make_shared<FakePcsc>();
        PcscNfcReader::Options options;
        // Short polls and a 100 ms bound keep every wait in the test far below QTRY's timeout.
        options.pollTimeout = std::chrono::milliseconds(20);
        options.callBound = std::chrono::milliseconds(100);
        PcscNfcReader reader(
            pcsc->api(pcsc),
            std::make_shared<ProfileNfcReader>(QList<QByteArray>{QByteArray::fromHex("0455AA")}), options);
        Recorder recorder;
        std::unique_ptr<NfcTagReaderSession> session;
        std::atomic<bool> available{false};
        std::unique_ptr<Background> work;
        // Whatever the outcome, pcscd runs again before the work is joined.
        const auto resume = qScopeGuard([&] {
            pcsc->resume();
            work.reset();
        });

        if (when == QLatin1String("choice")) {
            // Stopped before the choice, so readingAvailable's first PC/SC call is held.
            pcsc->change([&] { pcsc->stopped = true; });
            work = std::make_unique<Background>([&] { available = reader.readingAvailable(); });
            QTRY_VERIFY(work->done());
            // The choice gives up on pcscd and counts on the profile's tag.
            QVERIFY(available);
        } else {
            session = reader.makeTagReaderSession(NfcPollingOption::Iso14443, recorder);
            session->beginSession();
            QTRY_COMPARE(recorder.seen(), QStringList{QStringLiteral("active")});
            if (when == QLatin1String("wait")) {
                pcsc->change([&] { pcsc->stopped = true; });
            } else {
                pcsc->change([&] { pcsc->stopDuringRead = true; });
                pcsc->insert(0, kIso14443aAtr);
            }
            // Makes sure a session call really sits in the hold before the session is destroyed.
            QTRY_VERIFY(pcsc->read(pcsc->held) > 0);
            // The reset runs on its own thread so this thread can poll done(); done() turning true
            // proves the end did not wait for the held call.
            work = std::make_unique<Background>([&] { session.reset(); });
            QTRY_VERIFY(work->done());
        }

        QVERIFY(reader.readingAvailable());
        Recorder next;
        auto again = reader.makeTagReaderSession(NfcPollingOption::Iso14443, next);
        again->beginSession();
        QTRY_COMPARE(next.seen(),
                     (QStringList{QStringLiteral("active"), QStringLiteral("tags MIFARE 0455AA")}));
        // One line, whether the choice or the session ran into the stopped pcscd.
        QCOMPARE(log.count(QStringLiteral("pcscd does not answer; NFC tags come from the device profile")),
                 1);
    }

    // Without pcscd or without a reader, the reason is logged once and the device profile's tags
    // stand in; with a reader, reading is available whatever the profile lists.
    void fallsBackOnTheDeviceProfile_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("plugged");
        QTest::addColumn<bool>("profileTags");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("logged");
        const QString absent = QStringLiteral("pcscd is not running; NFC tags come from the device profile");
        const QString none = QStringLiteral("no PC/SC reader; NFC tags come from the device profile");
        // Profile tags make reading available without pcscd; without them, reading is not
        // available.
        QTest::newRow("pcscd absent, profile tags") << false << true << true << true << absent;
        QTest::newRow("pcscd absent, no profile tags") << false << true << false << false << absent;
        QTest::newRow("no reader, profile tags") << true << false << true << true << none;
        QTest::newRow("no reader, no profile tags") << true << false << false << false << none;
        QTest::newRow("reader, no profile tags")
            << true << true << false << true
            << "NFC tags come from the PC/SC reader(s) ACME Contactless 00 00";
    }
    void fallsBackOnTheDeviceProfile()
    {
        QFETCH(bool, service);
        QFETCH(bool, plugged);
        QFETCH(bool, profileTags);
        QFETCH(bool, available);
        QFETCH(QString, logged);

        PlatformLogCapture log;
        FakePcsc pcsc;
        // Set before the reader is made, so its first look at PC/SC already sees the case of the
        // row.
        pcsc.serviceRunning = service;
        pcsc.readers[0].plugged = plugged;
        const QList<QByteArray> tags =
            profileTags ? QList<QByteArray>{QByteArray::fromHex("04A10B"), QByteArray::fromHex("0102")}
                        : QList<QByteArray>{};
        PcscNfcReader reader(pcsc.api(), std::make_shared<ProfileNfcReader>(tags));
        QCOMPARE(reader.readingAvailable(), available);
        // Asked twice, with the same answer; the reason must still be logged only once.
        QCOMPARE(reader.readingAvailable(), available);
        for (int i = 0; i < 2; ++i) {
            Recorder recorder;
            auto session = reader.makeTagReaderSession(NfcPollingOption::Iso14443, recorder);
            session->beginSession();
            // With pcscd and a reader but no card, only "active" comes; otherwise the profile's
            // tags come, when there are any.
            const QStringList expected =
                service && plugged ? QStringList{QStringLiteral("active")}
                : profileTags
                    ? QStringList{QStringLiteral("active"), QStringLiteral("tags MIFARE 04A10B, MIFARE 0102")}
                    : QStringList{QStringLiteral("active")};
            QTRY_COMPARE(recorder.seen(), expected);
            // An explicit invalidation must come back as one callback carrying the Invalidated
            // code.
            session->invalidateSession();
            QTRY_COMPARE(recorder.seen().size(), expected.size() + 1);
            QCOMPARE(recorder.seen().last(), kInvalidated);
        }
        // Once across both availability checks and both sessions.
        QCOMPARE(log.count(logged), 1);
        QCOMPARE(pcsc.read(pcsc.openContexts), 0);
    }
};

// A QCoreApplication is enough; the tests use no widgets.
QTEST_GUILESS_MAIN(TestPcscNfcReader)
#include "tst_pcsc_nfc_reader.moc"
