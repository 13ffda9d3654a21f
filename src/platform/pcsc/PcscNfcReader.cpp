/*
 * Implements PcscNfcReader and its session. Each readingAvailable() and makeTagReaderSession()
 * call probes pcscd on a short-lived context and picks either the PC/SC session or the fallback,
 * logging only when the answer changes. A PcscNfcSession opens its own context in started(), lists
 * the readers once and keeps one SCARD_READERSTATE per reader. It then posts poll() again and
 * again; poll() waits in getStatusChange and hands each newly arrived card to readCard().
 * readCard() goes from the ATR to the tag family, connects, sends GET DATA, disconnects and
 * reports the UID. Errors that mean a lost reader or a lost pcscd end the session through
 * endForLostReader(). interrupt() and stopped() reach the context, which is shared across threads,
 * only under m_contextMutex.
 */
#include "platform/pcsc/PcscNfcReader.h"

#include "platform/Log.h"
#include "platform/ProfileNfcReader.h"

#include <vector>

namespace hc {
namespace {

// readCard() passes this as the receive capacity and clamps the length that comes back to it.
constexpr DWORD kResponseCapacity = 256 + 2; // the most data a short APDU answers, and the status words

// Results that mean the reader itself is gone; endForLostReader() turns them into ReaderRemoved.
bool readerGone(LONG code)
{
    return code == SCARD_E_UNKNOWN_READER || code == SCARD_E_READER_UNAVAILABLE ||
           code == SCARD_E_NO_READERS_AVAILABLE;
}

// Results that mean pcscd is gone or silent; started() and endForLostReader() turn them into
// ServiceUnavailable.
bool serviceGone(LONG code)
{
    // A pcscd that goes away while a call waits for it leaves the call with a transport error; one
    // that stops answering leaves it with kPcscNoAnswer.
    return code == SCARD_E_NO_SERVICE || code == SCARD_E_SERVICE_STOPPED || code == SCARD_F_COMM_ERROR ||
           code == kPcscNoAnswer;
}

// Results from connect or transmit meaning the card left or was reset; readCard() only logs these,
// and the session goes on.
bool cardGone(LONG code)
{
    return code == SCARD_W_REMOVED_CARD || code == SCARD_E_NO_SMARTCARD || code == SCARD_W_RESET_CARD ||
           code == SCARD_W_UNPOWERED_CARD;
}

// Upper-case hex with spaces between the bytes, e.g. the bytes 0x6A 0x81 give "6A 81".
QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The reader names pcscd lists, or the PC/SC error.
LONG listReaderNames(const PcscApi& api, SCARDCONTEXT context, QStringList* names)
{
    // Two calls are made: the first, with a null buffer, asks only for the length; the second
    // fills a buffer of that size.
    DWORD length = 0;
    LONG rv = api.listReaders(context, nullptr, &length);
    if (rv != SCARD_S_SUCCESS)
        return rv;
    // A length of zero, or one above 64 KiB, is treated as no reader, so no buffer is allocated
    // for it.
    if (length == 0 || length > 65536)
        return SCARD_E_NO_READERS_AVAILABLE;
    QByteArray buffer(qsizetype(length), '\0');
    rv = api.listReaders(context, buffer.data(), &length);
    if (rv != SCARD_S_SUCCESS)
        return rv;
    // The second call may report a shorter length than the first; the buffer is cut to that length
    // and never grown.
    buffer.truncate(qMin(qsizetype(length), buffer.size()));
    *names = pcscReaderNames(buffer);
    // A list whose names are all empty still counts as no reader.
    return names->isEmpty() ? SCARD_E_NO_READERS_AVAILABLE : SCARD_S_SUCCESS;
}

// One polling session over every reader that pcscd listed when the session began. Its PC/SC work
// runs as tasks posted to the base class's queue; only interrupt() and stopped() touch the context
// from outside poll()'s loop.
class PcscNfcSession : public QueuedNfcSession
{
public:
    PcscNfcSession(PcscApi api, PcscNfcReader::Options readerOptions, NfcPollingOptions options,
                   NfcTagReaderSessionDelegate& delegate)
        : QueuedNfcSession(delegate, options, QStringLiteral("nfc.pcsc")), m_api(std::move(api)),
          m_readerOptions(readerOptions)
    {
    }
    // close() is called here, not left to the base class, so that it runs while m_api and the
    // context members still exist.
    ~PcscNfcSession() override { close(); }

protected:
    void started() override;
    void stopped() override;
    void interrupt() override;

private:
    void poll();
    void readCard(qsizetype index);
    // Ends the session for a PC/SC error that the reader or pcscd going away explain; false for
    // other errors.
    bool endForLostReader(LONG code, const QString& reader, const QString& during);
    // Logs the message as a warning, then ends the session with that code and message.
    void endLogged(NfcSessionErrorCode code, const QString& message);

    const PcscApi m_api;
    const PcscNfcReader::Options m_readerOptions;
    // interrupt() can run while poll() waits on the queue, so the context and its flag are read
    // and changed only under this mutex.
    std::mutex m_contextMutex;
    SCARDCONTEXT m_context = 0; // guarded by m_contextMutex; set and released on the queue
    bool m_hasContext = false;  // guarded by m_contextMutex
    // Queue only:
    QList<QByteArray> m_names; // kept alive for the states' reader pointers
    std::vector<SCARD_READERSTATE> m_states;
    // Per reader: whether a responsive card was present at the last event seen.
    std::vector<bool> m_present;
    std::vector<DWORD> m_eventCount; // pcsc-lite counts the card events in the state's upper 16 bits
};

void PcscNfcSession::started()
{
    // The context stays local until it is established, so a failed establishContext() leaves
    // nothing for stopped() to release.
    SCARDCONTEXT context = 0;
    const LONG rv = m_api.establishContext(SCARD_SCOPE_SYSTEM, &context);
    if (rv != SCARD_S_SUCCESS) {
        // kPcscNoAnswer is tested before serviceGone(), which also matches it, so that a silent
        // pcscd gets its own message.
        if (rv == kPcscNoAnswer)
            endLogged(NfcSessionErrorCode::ServiceUnavailable, QStringLiteral("pcscd does not answer"));
        else if (serviceGone(rv))
            endLogged(NfcSessionErrorCode::ServiceUnavailable, QStringLiteral("pcscd is not running"));
        else
            endLogged(NfcSessionErrorCode::ReaderFailed,
                      QStringLiteral("PC/SC could not be used: %1").arg(pcscResultText(m_api, rv)));
        return;
    }
    {
        // From here on stopped() releases the context, also when listing the readers fails below.
        std::lock_guard lock(m_contextMutex);
        m_context = context;
        m_hasContext = true;
    }
    QStringList names;
    const LONG listed = listReaderNames(m_api, context, &names);
    if (listed != SCARD_S_SUCCESS) {
        // A list with no reader ends the session as ReaderUnavailable. A lost reader or pcscd ends
        // it through endForLostReader(). Anything else ends it as ReaderFailed.
        if (listed == SCARD_E_NO_READERS_AVAILABLE)
            endLogged(NfcSessionErrorCode::ReaderUnavailable, QStringLiteral("no PC/SC reader"));
        else if (!endForLostReader(listed, {}, QStringLiteral("while listing the readers")))
            endLogged(NfcSessionErrorCode::ReaderFailed,
                      QStringLiteral("the PC/SC readers could not be listed: %1")
                          .arg(pcscResultText(m_api, listed)));
        return;
    }
    // The states' szReader pointers point into these byte arrays, so m_names must not change while
    // m_states is in use.
    for (const QString& name : names)
        m_names.append(name.toUtf8());
    m_states.resize(size_t(m_names.size()));
    m_present.assign(size_t(m_names.size()), false);
    m_eventCount.assign(size_t(m_names.size()), 0);
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        SCARD_READERSTATE& state = m_states[size_t(i)];
        // Each state starts zeroed and SCARD_STATE_UNAWARE, so the first getStatusChange() returns
        // the current state at once; a card already in the field then counts as arrived.
        state = {};
        state.szReader = m_names.at(i).constData();
        state.dwCurrentState = SCARD_STATE_UNAWARE;
    }
    qCInfo(lcPlatform).noquote() << "NFC session on the PC/SC reader(s)" << names.join(QStringLiteral(", "));
    reportActive();
    // Each poll() makes one wait and then posts the next poll(), so other queued work can run
    // between the waits.
    post([this] { poll(); });
}

void PcscNfcSession::stopped()
{
    std::lock_guard lock(m_contextMutex);
    if (!m_hasContext)
        return;
    m_api.releaseContext(m_context);
    m_hasContext = false;
    m_context = 0;
}

void PcscNfcSession::interrupt()
{
    std::lock_guard lock(m_contextMutex);
    if (m_hasContext)
        m_api.cancel(m_context);
}

void PcscNfcSession::poll()
{
    // Nothing is done once the session has stopped polling.
    if (!isPolling())
        return;
    // The wait returns at the latest after pollTimeout (500 ms by default) with SCARD_E_TIMEOUT,
    // or earlier on any change.
    const LONG rv = m_api.getStatusChange(m_context, DWORD(m_readerOptions.pollTimeout.count()),
                                          m_states.data(), DWORD(m_states.size()));
    if (rv == SCARD_S_SUCCESS) {
        // isPolling() is checked again for each reader, because readCard() can end the session
        // partway through the list.
        for (size_t i = 0; i < m_states.size() && isPolling(); ++i) {
            SCARD_READERSTATE& state = m_states[i];
            const DWORD event = state.dwEventState;
            if (!(event & SCARD_STATE_CHANGED))
                continue;
            // The event, without SCARD_STATE_CHANGED, becomes the known state, so the next wait
            // reports only later changes.
            state.dwCurrentState = event & ~DWORD(SCARD_STATE_CHANGED);
            const QString reader = QString::fromUtf8(m_names.at(qsizetype(i)));
            // A reader whose state is unknown or ignored is treated as unplugged, and the whole
            // session ends.
            if (event & (SCARD_STATE_UNKNOWN | SCARD_STATE_IGNORE)) {
                endLogged(NfcSessionErrorCode::ReaderRemoved,
                          QStringLiteral("the NFC reader \"%1\" was removed").arg(reader));
                return;
            }
            // A mute card, present but not answering, counts as absent.
            const bool present = (event & SCARD_STATE_PRESENT) && !(event & SCARD_STATE_MUTE);
            // A card taken away and put back between two waits shows in the event count only.
            const DWORD count = event >> 16;
            // Example: the card was present with a stored count of 2, and the new event has 3 in
            // its upper 16 bits. The card is still present, but the counts differ, so it counts as
            // a new arrival and is read again.
            const bool arrived = present && (!m_present[i] || count != m_eventCount[i]);
            m_present[i] = present;
            m_eventCount[i] = count;
            if (arrived)
                readCard(qsizetype(i));
        }
    } else if (rv != SCARD_E_TIMEOUT && rv != SCARD_E_CANCELLED) {
        if (!endForLostReader(rv, {}, QStringLiteral("while waiting for a tag")))
            endLogged(NfcSessionErrorCode::ReaderFailed,
                      QStringLiteral("waiting for a tag failed: %1").arg(pcscResultText(m_api, rv)));
        return;
    }
    if (isPolling())
        post([this] { poll(); });
}

void PcscNfcSession::readCard(qsizetype index)
{
    // The ATR comes from the state that the last getStatusChange() filled in.
    const SCARD_READERSTATE& state = m_states[size_t(index)];
    const QString reader = QString::fromUtf8(m_names.at(index));
    // cbAtr is clamped to the size of rgbAtr, so a larger count cannot read past the array.
    const QByteArray atr(reinterpret_cast<const char*>(state.rgbAtr),
                         qsizetype(qMin<DWORD>(state.cbAtr, sizeof(state.rgbAtr))));
    const std::optional<NfcTagType> type = PcscNfcReader::tagTypeFromAtr(atr);
    if (!type) {
        qCInfo(lcPlatform).noquote() << QStringLiteral(
                                            "NFC: the card on %1 is not a contactless tag (ATR %2)")
                                            .arg(reader, hexBytes(atr));
        return;
    }
    // A family that the session's polling options leave out is logged and the card left alone,
    // without connecting.
    if (!nfcPollingDetects(pollingOptions(), *type)) {
        qCInfo(lcPlatform).noquote() << "NFC: a" << nfcTagTypeName(*type) << "tag on" << reader
                                     << "is not polled for";
        return;
    }

    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    const QByteArray readerName = m_names.at(index);
    // The card is shared with other PC/SC users, and either T=0 or T=1 is accepted; the protocol
    // chosen comes back in protocol.
    LONG rv = m_api.connect(m_context, readerName.constData(), SCARD_SHARE_SHARED,
                            SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
    if (rv != SCARD_S_SUCCESS) {
        if (cardGone(rv))
            qCInfo(lcPlatform).noquote() << "NFC: the tag left" << reader << "before its UID was read";
        else if (!endForLostReader(rv, reader, QStringLiteral("during a read")))
            qCWarning(lcPlatform).noquote()
                << "NFC: cannot connect to the tag on" << reader << ":" << pcscResultText(m_api, rv);
        return;
    }

    // The send PCI is built from the protocol that connect() chose.
    const SCARD_IO_REQUEST pci{protocol, sizeof(SCARD_IO_REQUEST)};
    unsigned char response[kResponseCapacity] = {};
    // responseLength is in and out: the capacity goes in, and the number of bytes received comes
    // back.
    DWORD responseLength = kResponseCapacity;
    rv = m_api.transmit(card, &pci,
                        reinterpret_cast<const unsigned char*>(PcscNfcReader::kGetUidCommand.constData()),
                        DWORD(PcscNfcReader::kGetUidCommand.size()), response, &responseLength);
    // The card is disconnected before the result is checked, so the handle is freed on every path;
    // the card is left as it is.
    m_api.disconnect(card, SCARD_LEAVE_CARD);
    if (rv != SCARD_S_SUCCESS) {
        if (cardGone(rv))
            qCInfo(lcPlatform).noquote() << "NFC: the tag left" << reader << "during the read";
        else if (!endForLostReader(rv, reader, QStringLiteral("during a read")))
            qCWarning(lcPlatform).noquote()
                << "NFC: reading the UID on" << reader << "failed:" << pcscResultText(m_api, rv);
        return;
    }
    // A reported length above the capacity is clamped, so the copy stays inside response.
    const QByteArray answer(reinterpret_cast<const char*>(response),
                            qsizetype(qMin(responseLength, kResponseCapacity)));
    QString why;
    const std::optional<QByteArray> uid = PcscNfcReader::uidFromResponse(answer, &why);
    if (!uid) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("NFC: no UID from the tag on %1: %2").arg(reader, why);
        return;
    }
    qCInfo(lcPlatform).noquote() << QStringLiteral("NFC: read the UID of a %1 tag on %2 (%3 bytes)")
                                        .arg(nfcTagTypeName(*type), reader)
                                        .arg(uid->size());
    // One tag per read: the family from the ATR and the UID from the response.
    reportTags({{*type, *uid}});
}

// An empty reader name words the message as "the NFC reader", for failures not tied to one reader.
// A false return leaves the logging and the ending to the caller.
bool PcscNfcSession::endForLostReader(LONG code, const QString& reader, const QString& during)
{
    if (readerGone(code)) {
        const QString which = reader.isEmpty() ? QStringLiteral("the NFC reader")
                                               : QStringLiteral("the NFC reader \"%1\"").arg(reader);
        endLogged(NfcSessionErrorCode::ReaderRemoved,
                  QStringLiteral("%1 was removed %2 (%3)").arg(which, during, pcscResultText(m_api, code)));
        return true;
    }
    if (serviceGone(code)) {
        endLogged(NfcSessionErrorCode::ServiceUnavailable,
                  QStringLiteral("pcscd stopped %1 (%2)").arg(during, pcscResultText(m_api, code)));
        return true;
    }
    return false;
}

void PcscNfcSession::endLogged(NfcSessionErrorCode code, const QString& message)
{
    qCWarning(lcPlatform).noquote() << "NFC session ended:" << message;
    endWithError({code, message});
}

} // namespace

const QByteArray PcscNfcReader::kGetUidCommand = QByteArray::fromHex("FFCA000000");

// Example: an ATR of the storage-card prefix followed by 0x11 gives FeliCa. An ATR that is just
// the prefix, with no standard byte, or that does not start with the prefix, gives Mifare.
std::optional<NfcTagType> PcscNfcReader::tagTypeFromAtr(const QByteArray& atr)
{
    static const QByteArray storageCard = QByteArray::fromHex("3B8F8001804F0CA000000306");
    if (!atr.startsWith(storageCard) || atr.size() <= storageCard.size())
        return NfcTagType::Mifare;
    const auto standard = quint8(atr.at(storageCard.size()));
    if (standard >= 0x01 && standard <= 0x03)
        return NfcTagType::Mifare;
    if (standard >= 0x05 && standard <= 0x07)
        return NfcTagType::Iso7816Compatible;
    if (standard >= 0x09 && standard <= 0x0C)
        return NfcTagType::Iso15693;
    if (standard == 0x11)
        return NfcTagType::FeliCa;
    // The standards 0D to 10 are contact memory cards, not tags; the caller logs them and skips
    // them.
    if (standard >= 0x0D && standard <= 0x10)
        return std::nullopt;
    // Standard bytes outside every range above (00, 04, 08, 12 and up) also give Mifare.
    return NfcTagType::Mifare;
}

// Example: "04 A1 B2 C3 90 00" gives the UID 04 A1 B2 C3. "6A 81" gives nullopt, with "status
// words 6A 81" in *why. "90 00" alone gives nullopt too.
std::optional<QByteArray> PcscNfcReader::uidFromResponse(const QByteArray& response, QString* why)
{
    if (response.size() < 2) {
        *why = QStringLiteral("a short response (%1 byte(s))").arg(response.size());
        return std::nullopt;
    }
    const QByteArray status = response.right(2);
    if (status != QByteArray::fromHex("9000")) {
        *why = QStringLiteral("status words %1").arg(hexBytes(status));
        return std::nullopt;
    }
    if (response.size() == 2) {
        *why = QStringLiteral("status words 90 00 without a UID");
        return std::nullopt;
    }
    return response.left(response.size() - 2);
}

// Every PC/SC call, in probes and in sessions, goes through the bounded table. A null fallback
// becomes a ProfileNfcReader with no tags.
PcscNfcReader::PcscNfcReader(PcscApi api, std::shared_ptr<NfcReader> fallback, Options options)
    : m_api(boundedPcscApi(std::move(api), options.callBound)),
      m_fallback(fallback ? std::move(fallback) : std::make_shared<ProfileNfcReader>(QList<QByteArray>{})),
      m_options(options)
{
}

PcscNfcReader::Availability PcscNfcReader::probe() const
{
    Availability answer = Availability::Ready;
    // A layer that cannot be loaded is reported before any call is tried; an unset unusable counts
    // as usable.
    QString detail = m_api.unusable ? m_api.unusable() : QString();
    SCARDCONTEXT context = 0;
    if (!detail.isEmpty()) {
        answer = Availability::Unusable;
    } else if (const LONG rv = m_api.establishContext(SCARD_SCOPE_SYSTEM, &context); rv != SCARD_S_SUCCESS) {
        // SCARD_E_NO_SERVICE means pcscd is absent, kPcscNoAnswer that it is silent, and any other
        // failure is Failed, with the result text as detail.
        answer = rv == SCARD_E_NO_SERVICE ? Availability::ServiceAbsent
                 : rv == kPcscNoAnswer    ? Availability::NotAnswering
                                          : Availability::Failed;
        detail = pcscResultText(m_api, rv);
    } else {
        QStringList names;
        const LONG listed = listReaderNames(m_api, context, &names);
        if (listed == SCARD_E_NO_READERS_AVAILABLE) {
            answer = Availability::NoReader;
        } else if (listed == kPcscNoAnswer) {
            answer = Availability::NotAnswering;
        } else if (listed != SCARD_S_SUCCESS) {
            answer = Availability::Failed;
            detail = pcscResultText(m_api, listed);
        } else {
            // When the readers are found, detail holds their names, joined with ", ", for the
            // Ready log line.
            detail = names.join(QStringLiteral(", "));
        }
        // The probe's context is released on every path once it was established; sessions open
        // contexts of their own.
        m_api.releaseContext(context);
    }

    // probe() may run on any thread, so m_logged is read and written only under the mutex.
    std::lock_guard lock(m_mutex);
    // Only changes are logged: two probes that both find no reader log once, and a Ready after
    // NoReader logs again.
    if (m_logged == answer)
        return answer;
    m_logged = answer;
    switch (answer) {
    case Availability::Ready:
        qCInfo(lcPlatform).noquote() << "NFC tags come from the PC/SC reader(s)" << detail;
        break;
    case Availability::ServiceAbsent:
        qCWarning(lcPlatform) << "pcscd is not running; NFC tags come from the device profile";
        break;
    case Availability::NotAnswering:
        qCWarning(lcPlatform) << "pcscd does not answer; NFC tags come from the device profile";
        break;
    case Availability::NoReader:
        qCWarning(lcPlatform) << "no PC/SC reader; NFC tags come from the device profile";
        break;
    case Availability::Unusable:
        qCWarning(lcPlatform).noquote() << "PC/SC: " + detail + "; NFC tags come from the device profile";
        break;
    case Availability::Failed:
        qCWarning(lcPlatform).noquote()
            << "PC/SC cannot be used (" + detail + "); NFC tags come from the device profile";
        break;
    }
    return answer;
}

bool PcscNfcReader::readingAvailable() const
{
    // True when a PC/SC reader is ready, else whatever the fallback answers.
    return probe() == Availability::Ready || m_fallback->readingAvailable();
}

std::unique_ptr<NfcTagReaderSession>
PcscNfcReader::makeTagReaderSession(NfcPollingOptions options, NfcTagReaderSessionDelegate& delegate)
{
    // The probe is repeated for each session, so a reader plugged in or removed since the last one
    // changes the choice; the session gets its own copy of the bounded table.
    if (probe() != Availability::Ready)
        return m_fallback->makeTagReaderSession(options, delegate);
    return std::make_unique<PcscNfcSession>(m_api, m_options, options, delegate);
}

} // namespace hc
