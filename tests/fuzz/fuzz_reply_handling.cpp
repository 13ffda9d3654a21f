// Feeds arbitrary work-code reply bodies to the client's reply handling (JSON, decryption of "H"
// and "D" under a fixed valid session, percent-decoding, the reply dictionary), and arbitrary
// session set-up bodies to the set-up reading. Nothing may crash, over-read or leak, and the reply
// dictionary must keep its shape.
//
// Input byte 0 selects the mode: even, the rest is the reply body itself; odd, the rest is two
// plain texts separated by the first NUL byte, which are encrypted under the session and sent as
// "H" and "D" of a JSON reply, so that the fuzzer reaches the percent-decoding and UTF-8 checks.

#include "net/ReplyHandling.h"
#include "net/envelope/Kovrin.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A container session (code 48; key 00..0f, IV a0..af, option bytes asking for the extra field).
const char kSession[] =
    "000000192ZDACAQEGAQABAAEAMDAwMDAwMDExMAkCAQAEBEhFTE8AAgAAMDAwMDAwMDM0AQEAAAAAAAAAAAAAAAAAAAAAAABleHRyYS1"
    "ibG9jazo0MgAEAAAwMDAwMDAwMzIAAQIDBAUGBwgJCgsMDQ4PoKGio6SlpqeoqaqrrK2ur67Y0fMhb8mE71jtk8Wc7njhu35j";

struct KovrinText
{
    void operator()(char* p) const { Kovrin_Free(p); }
};

QByteArray encrypt(const QByteArray& plain)
{
    if (plain.isEmpty())
        return {};
    char* raw = nullptr;
    const int rc = Kovrin_EncData1(kSession, reinterpret_cast<const unsigned char*>(plain.constData()),
                                   long(plain.size()), &raw);
    const std::unique_ptr<char, KovrinText> frame(raw);
    if (rc != kovrin::Ok || !frame)
        std::abort(); // the session is valid: encryption must work
    return QByteArray(frame.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (!kovrin::initialiseProviders())
            std::abort();
        kovrin::setBundleIdentifier("org.example.homecare");
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;

    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray body;
    if (data[0] & 1) {
        const qsizetype nul = rest.indexOf('\0');
        const QByteArray h = nul < 0 ? rest : rest.left(nul);
        const QByteArray d = nul < 0 ? QByteArray() : rest.mid(nul + 1);
        body = "{\"H\":\"" + encrypt(h) + "\",\"D\":\"" + encrypt(d) + "\",\"F1\":\"\",\"F2\":\"\"}";
    } else {
        body = rest;
    }

    const std::optional<QByteArray> session = QByteArray(kSession);
    int calls = 0;
    const hc::ApiReply reply = hc::buildApiReply(body, [&](const QString& encrypted) {
        ++calls;
        const hc::DecryptedField field = hc::decryptField(session, encrypted);
        if (field.code != 0 && field.text != QString())
            std::abort(); // a failed field reads as an empty text
        return field.text;
    });
    if (calls != 2)
        std::abort();
    const char* keys[] = {"H", "D", "F1", "F2"};
    if (reply.dictionary.size() > 4)
        std::abort();
    for (qsizetype i = 0; i < reply.dictionary.size(); ++i) {
        if (reply.dictionary.at(i).first != QLatin1String(keys[i]))
            std::abort(); // keys in order, none after an absent one
    }
    if (reply.error && (reply.dictionary.size() != 2 || reply.error->isEmpty()))
        std::abort(); // not JSON: exactly {"H": "", "D": ""} and a text

    (void)hc::setupReplyFields(body);
    (void)hc::replyBodyForLog(body);
    return 0;
}
