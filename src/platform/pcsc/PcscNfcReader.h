#pragma once
// NFC reader on a PC/SC contactless reader (pcsc-lite and the pcscd service), with a fallback
// reader (the device profile's tags, ProfileNfcReader.h) for machines without one.
//
// Choice, at every readingAvailable() and makeTagReaderSession(): when pcscd answers and lists at
// least one reader, the PC/SC reader is used; otherwise the fallback. The reason for the fallback is
// logged once ("pcscd is not running; NFC tags come from the device profile", "no PC/SC reader;
// NFC tags come from the device profile", "PC/SC: <why the PC/SC module cannot be loaded>; NFC tags
// come from the device profile"), and again only after the situation changed.
// readingAvailable() is true with a PC/SC reader, else the fallback's answer.
//
// A PC/SC session watches every reader listed when it begins, on a context of its own. For each
// card that comes into a reader's field (also one already there at the begin):
// 1. The family comes from the card's ATR (tagTypeFromAtr()); a card of a family the session does
//    not poll for is left alone.
// 2. The reader's GET DATA command (kGetUidCommand, FF CA 00 00 00) is sent; a response that ends
//    with the status words 90 00 and has at least one byte before them gives the UID, whatever its
//    length, and the tag is reported. Any other response (a short one, 6A 81 "function not
//    supported", 63 00 "no information given", ...) is logged and the card left alone.
// 3. The card is not read again until it has left the field.
// A card taken away during the read is logged and left alone. A reader that goes away (unplugged,
// also during a read) ends the session with ReaderRemoved, and pcscd stopping with
// ServiceUnavailable; the error's message says which reader or that pcscd stopped, and is logged.
// The next session then takes the fallback when no reader is left.
//
// The polling waits for pcscd's events at most pollTimeout at a time; invalidation cancels the
// wait at once.
//
// A pcscd that stops answering (stopped with SIGSTOP, say) holds no thread of the app's without
// bound: every PC/SC call waits for it at most callBound (a poll: pollTimeout and callBound), see
// BoundedPcscApi.h. A choice that pcscd does not answer in time takes the fallback (logged
// "pcscd does not answer; NFC tags come from the device profile"), and a session ends with
// ServiceUnavailable ("pcscd stopped ... (pcscd did not answer within ... ms ...)"); so neither the
// main thread nor the end of a session (its destructor, at the app's end too) waits on it longer.
#include "platform/NfcReader.h"
#include "platform/pcsc/BoundedPcscApi.h"
#include "platform/pcsc/PcscApi.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace hc {

class PcscNfcReader : public NfcReader
{
public:
    struct Options
    {
        std::chrono::milliseconds pollTimeout{500};
        // How long a PC/SC call waits for pcscd's answer before pcscd counts as not answering.
        std::chrono::milliseconds callBound{5000};
    };

    // The reader's GET DATA command for the UID of the card in its field.
    static const QByteArray kGetUidCommand;

    // The family that a contactless card's ATR (as PC/SC readers make it) tells:
    // - the storage-card form (3B 8F 80 01 80 4F 0C A0 00 00 03 06 SS ...) by its standard byte SS:
    //   ISO 14443 A (01-03) Mifare, ISO 14443 B (05-07) Iso7816Compatible, ISO 15693 (09-0C)
    //   Iso15693, FeliCa (11) FeliCa, a contact memory card (0D-10) none;
    // - any other ATR (ISO 14443-4 cards, whose ATR does not tell type A from type B) Mifare.
    static std::optional<NfcTagType> tagTypeFromAtr(const QByteArray& atr);

    // The UID in a GET DATA response (data, then the status words 90 00); nullopt otherwise, with
    // the reason in *why.
    static std::optional<QByteArray> uidFromResponse(const QByteArray& response, QString* why);

    // fallback: used without a usable PC/SC reader (null: a reader without tags). The calls of api
    // are made through boundedPcscApi(api, options.callBound).
    PcscNfcReader(PcscApi api, std::shared_ptr<NfcReader> fallback, Options options);
    PcscNfcReader(PcscApi api, std::shared_ptr<NfcReader> fallback)
        : PcscNfcReader(std::move(api), std::move(fallback), Options{})
    {
    }

    bool readingAvailable() const override;
    std::unique_ptr<NfcTagReaderSession> makeTagReaderSession(NfcPollingOptions options,
                                                              NfcTagReaderSessionDelegate& delegate) override;

private:
    enum class Availability { Ready, ServiceAbsent, NotAnswering, NoReader, Failed, Unusable };
    // Asks pcscd for its readers; logs a change of the answer. Any thread.
    Availability probe() const;

    const PcscApi m_api;
    const std::shared_ptr<NfcReader> m_fallback;
    const Options m_options;
    mutable std::mutex m_mutex;
    mutable std::optional<Availability> m_logged; // the answer last logged
};

} // namespace hc
