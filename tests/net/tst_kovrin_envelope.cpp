// The envelope: cipher known answers, byte-exact frames against reference frames made with the
// openssl command line (tests/data/envelope/make-frames.sh), and every failure path of frames,
// fields, sessions and messages.

#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"
#include "net/envelope/KovrinPrimitives.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QtTest>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace kovrin;

namespace {

const char kBundleId[] = "org.example.homecare";

// The fixed inputs of make-frames.sh.
const QByteArray kEnvelopedKey = QByteArray::fromHex("3009020100040448454c4f");
// The plain text behind every reference message; concurrentUse appends the loop index to it so
// that each round encrypts different bytes.
const QByteArray kPlain = "work=1001|date=20240501|worker=17";
// The bytes that follow the 20-byte head of the option values made by optionOf for c100opt and
// c100dev.
const QByteArray kExtra = "extra-block:42";

// The key size depends on the code: 24 bytes for TripleDes and 16 for any other code. splitKeyIv
// and the "key and IV field too short" rows rely on these sizes.
QByteArray keyOf(int code)
{
    return QByteArray::fromHex(code == TripleDes ? "000102030405060708090a0b0c0d0e0f1011121314151617"
                                                 : "000102030405060708090a0b0c0d0e0f");
}
// The IV is 8 bytes for TripleDes and 16 for any other code, so key plus IV is 32 bytes for every
// code used here.
QByteArray ivOf(int code)
{
    return QByteArray::fromHex(code == TripleDes ? "a0a1a2a3a4a5a6a7" : "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
}
// Option values for the container sessions. c100opt and c100dev are each 2 + 18 + 14 = 34 bytes
// and differ only in their first byte. c100short is 5 bytes, shorter than the 20-byte head the
// other two carry. Any other variant gets an empty value.
QByteArray optionOf(const QByteArray& variant)
{
    if (variant == "c100opt")
        return QByteArray::fromHex("0101") + QByteArray(18, '\0') + kExtra;
    if (variant == "c100dev")
        return QByteArray::fromHex("0001") + QByteArray(18, '\0') + kExtra;
    if (variant == "c100short")
        return QByteArray::fromHex("0100aabbcc");
    return {};
}

// Only reinterprets the pointer, so the result is valid only while the QByteArray it came from
// lives.
const unsigned char* bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}
// Copies the bytes into the library's SecretBytes container, which the cipher calls take for key
// and IV.
SecretBytes secret(const QByteArray& b)
{
    return SecretBytes(b.begin(), b.end());
}
// Copies library output back into a QByteArray so that QCOMPARE can show it and compare it.
QByteArray qbytes(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}
QByteArray qbytes(const SecretBytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// Most significant byte first: 0x01020304 becomes 01 02 03 04, because byte i takes the value
// shifted right by 24 - 8i bits.
QByteArray bigEndian(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (24 - 8 * i));
    return out;
}

// Frames and fields written here by hand, independently of the envelope: used to make malformed
// input that the envelope's own writers refuse to make.
QByteArray rawFrame(int type, int code, const QByteArray& payload)
{
    // The body is the type byte, the code byte and the payload. For example, type 2 and a 7-byte
    // payload give a 9-byte body before the digest.
    QByteArray body;
    body.append(char(type));
    body.append(char(code));
    body += payload;
    // A 20-byte SHA-1 digest of type, code and payload is appended. A 7-byte payload therefore
    // gives 29 bytes, which Base64 turns into 40 characters.
    body += QCryptographicHash::hash(body, QCryptographicHash::Sha1);
    const QByteArray base64 = body.toBase64();
    // The Base64 text is preceded by its own length as nine decimal digits, so 40 characters
    // become "000000040" followed by the text.
    return QByteArray::number(base64.size()).rightJustified(9, '0') + base64;
}
// A field is a 4-byte big-endian tag, nine decimal digits giving the value's length, then the
// value: a 13-byte header, which readField checks through the consumed count.
QByteArray rawField(quint32 tag, const QByteArray& value)
{
    return bigEndian(tag) + QByteArray::number(value.size()).rightJustified(9, '0') + value;
}
// A 6-byte container header: two leading bytes, 2 and 1 by default, then the flags big-endian.
// badSession shows that a first byte below 2 or a second byte of 0 is refused.
QByteArray containerHeader(quint32 flags, char byte0 = 2, char byte1 = 1)
{
    return QByteArray(1, byte0) + QByteArray(1, byte1) + bigEndian(flags);
}

// A session string written with the envelope's frame and field writers.
QByteArray field(quint32 tag, const QByteArray& value)
{
    Bytes out;
    if (Kovrin_WriteField(tag, bytes(value), size_t(value.size()), out) != Ok)
        return {};
    return qbytes(out);
}
// Like field(): a frame the writer refuses comes back as an empty string.
QByteArray frame(int type, int code, const QByteArray& payload)
{
    std::string out;
    if (Kovrin_BuildFrame(uchar(type), uchar(code), bytes(payload), size_t(payload.size()), out) != Ok)
        return {};
    return QByteArray::fromStdString(out);
}
// Builds the session text for one cipher code and one variant. For types 2 and 3 the payload is
// the enveloped key directly followed by key and IV. The container variants write a header whose
// flags name the fields that follow, always in the order enveloped key, option, key-and-IV.
QByteArray session(int code, const QByteArray& variant)
{
    const QByteArray keyIv = keyOf(code) + ivOf(code);
    if (variant == "t2")
        return frame(2, code, kEnvelopedKey + keyIv);
    if (variant == "t3")
        return frame(3, code, kEnvelopedKey + keyIv);
    if (variant == "c100")
        return frame(100, code,
                     containerHeader(TagEnvelopedKey | TagKeyIv) + field(TagEnvelopedKey, kEnvelopedKey) +
                         field(TagKeyIv, keyIv));
    if (variant == "c100noenv")
        return frame(100, code, containerHeader(TagKeyIv) + field(TagKeyIv, keyIv));
    return frame(100, code,
                 containerHeader(TagEnvelopedKey | TagOption | TagKeyIv) +
                     field(TagEnvelopedKey, kEnvelopedKey) + field(TagOption, optionOf(variant)) +
                     field(TagKeyIv, keyIv));
}

// The result of one encryption: the library's return code and, on success, the frame text.
struct Encrypted
{
    int rc = 0;
    QByteArray frame;
};
// Wraps Kovrin_EncData1, which allocates the output. The pointer must start null because
// encryptContract shows that a non-null output pointer is refused.
Encrypted encrypt(const QByteArray& sessionText, const QByteArray& plain)
{
    char* out = nullptr;
    Encrypted result;
    result.rc = Kovrin_EncData1(sessionText.constData(), bytes(plain), long(plain.size()), &out);
    // Copied as a NUL-terminated string. The frame is digits and Base64 only, so no byte of it is
    // lost.
    if (out)
        result.frame = QByteArray(out);
    // INT_MIN is not among the codes any test expects, so handing out memory together with a
    // failure code shows up as a mismatch.
    if (result.rc != Ok && out)
        result.rc = INT_MIN; // an output on failure is a fault
    // Freed whatever the outcome, with null as well, which decryptContract shows Kovrin_Free
    // accepts.
    Kovrin_Free(out);
    return result;
}

// The result of one decryption: the return code and the plain bytes taken by the reported length.
struct Decrypted
{
    int rc = 0;
    QByteArray plain;
};
// The length starts at -1 so that a success that never sets it is caught by the len < 0 check. The
// plain bytes are taken by length, so embedded NULs survive, as plainWithNulRoundTrips needs.
Decrypted decrypt(const char* sessionText, const char* text)
{
    unsigned char* out = nullptr;
    long len = -1;
    Decrypted result;
    result.rc = Kovrin_DecData(sessionText, text, &out, &len);
    if (result.rc == Ok) {
        // The plain bytes are followed by one NUL.
        if (!out || len < 0 || out[len] != 0)
            result.rc = INT_MIN;
        else
            result.plain = QByteArray(reinterpret_cast<const char*>(out), len);
    } else if (out) {
        // As in encrypt(), output handed out together with a failure code becomes INT_MIN.
        result.rc = INT_MIN;
    }
    Kovrin_Free(out);
    return result;
}
// The QByteArray overload passes constData(), which Qt keeps pointing at a NUL-terminated buffer
// even for an empty array.
Decrypted decrypt(const QByteArray& sessionText, const QByteArray& text)
{
    return decrypt(sessionText.constData(), text.constData());
}

// Reference frames: "<code>-<variant> session|message <frame>" per line.
QHash<QByteArray, QByteArray> loadReferenceFrames()
{
    // Each useful line has three space-separated parts. The key is the first two joined by one
    // space, for example "48-c100opt message", and the value is the frame. Lines of any other
    // shape are skipped.
    QHash<QByteArray, QByteArray> frames;
    // HC_TEST_DATA_DIR is a string literal joined at compile time with the relative path. A
    // missing file yields an empty hash, which referenceFrames reports as "reference frame
    // missing".
    QFile file(QStringLiteral(HC_TEST_DATA_DIR "/envelope/frames.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
        if (parts.size() == 3)
            frames.insert(parts[0] + ' ' + parts[1], parts[2]);
    }
    return frames;
}

// Returns the decoded frame body without its digest: the type byte, the code byte, then the
// payload (which is why callers use mid(2)). Any parse failure gives an empty array.
QByteArray decodedFrame(const QByteArray& text)
{
    Bytes decoded;
    if (Kovrin_ParseFrame(text.constData(), decoded) != Ok)
        return {};
    return qbytes(decoded);
}

} // namespace

// Test slots run in declaration order within one process, so the bundle identifier that
// missingBundleIdentifier clears must be put back before it returns.
class TestKovrinEnvelope : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot. The bundle identifier set here is what deviceField
    // expects after the device prefix.
    void initTestCase()
    {
        QVERIFY(initialiseProviders());
        setBundleIdentifier(kBundleId);
    }

    // The buffer holds exactly seven characters plus the terminating NUL.
    void version()
    {
        char buf[8];
        QCOMPARE(QByteArray(Kovrin_GetVersion(buf)), QByteArray("2.0.0.7"));
    }

    // Block vectors of the cipher definitions, run through CBC with a zero IV: each plain block is
    // chained with the previous cipher block so that CBC yields the published cipher blocks, and
    // PKCS#7 then adds one whole block of padding.
    void cipherKnownAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // SEED: RFC 4269, Appendix B (test vectors 1-4).
        QTest::newRow("SEED RFC 4269 #1")
            << int(Seed) << QByteArray::fromHex("00000000000000000000000000000000")
            << QByteArray::fromHex("000102030405060708090A0B0C0D0E0F")
            << QByteArray::fromHex("5EBAC6E0054E166819AFF1CC6D346CDB");
        QTest::newRow("SEED RFC 4269 #2")
            << int(Seed) << QByteArray::fromHex("000102030405060708090A0B0C0D0E0F")
            << QByteArray::fromHex("00000000000000000000000000000000")
            << QByteArray::fromHex("C11F22F20140505084483597E4370F43");
        QTest::newRow("SEED RFC 4269 #3")
            << int(Seed) << QByteArray::fromHex("4706480851E61BE85D74BFB3FD956185")
            << QByteArray::fromHex("83A2F8A288641FB9A4E9A5CC2F131C7D")
            << QByteArray::fromHex("EE54D13EBCAE706D226BC3142CD40D4A");
        QTest::newRow("SEED RFC 4269 #4")
            << int(Seed) << QByteArray::fromHex("28DBC3BC49FFD87DCFA509B11D422BE7")
            << QByteArray::fromHex("B41E6BE2EBA84A148E2EED84593C5EC7")
            << QByteArray::fromHex("9B9B7BFCD1813CB95D0B3618F40F5122");
        // ARIA-128: RFC 5794, Appendix A.1 (128-bit key).
        QTest::newRow("ARIA RFC 5794 A.1")
            << int(Aria128) << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
            << QByteArray::fromHex("00112233445566778899aabbccddeeff")
            << QByteArray::fromHex("d718fbd6ab644c739da95f3be6451778");
        // Triple DES, three keys: NIST SP 800-67 Rev. 1, Appendix B (the "The qufck brown fox jump" example).
        QTest::newRow("TDEA SP 800-67")
            << int(TripleDes) << QByteArray::fromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123")
            << QByteArray("The qufck brown fox jump")
            << QByteArray::fromHex("A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900");
    }
    // Checks the key size against cipherSizes, chains the plain text as described above, encrypts
    // with a zero IV and compares the leading cipher blocks. It then decrypts back and also checks
    // that the cipher text alone, without its padding block, is refused.
    void cipherKnownAnswers()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        CipherSizes sizes;
        QVERIFY(cipherSizes(code, sizes));
        QCOMPARE(key.size(), sizes.keyBytes);
        const int block = sizes.blockBytes;
        // A zero IV makes the first CBC block a plain block encryption, so the first published
        // block matches directly.
        const QByteArray iv(sizes.ivBytes, '\0');

        // Block k of the plain text is XORed with published cipher block k-1, which CBC's own XOR
        // then cancels. With the 8-byte TDEA blocks, plain bytes 8..23 are XORed with cipher bytes
        // 0..15.
        QByteArray chained = plain;
        for (int i = block; i < chained.size(); ++i)
            chained[i] = char(chained[i] ^ cipher[i - block]);

        Bytes out;
        QCOMPARE(Kovrin_Encrypt(code, secret(key), secret(iv), bytes(chained), size_t(chained.size()), out),
                 0);
        // The plain text is whole blocks, so PKCS#7 adds a full block: 16 SEED bytes encrypt to
        // 32, and 24 TDEA bytes to 32.
        QCOMPARE(int(out.size()), cipher.size() + block);
        QCOMPARE(qbytes(out).left(cipher.size()).toHex(), cipher.toHex());

        SecretBytes back;
        QCOMPARE(Kovrin_Decrypt(code, secret(key), secret(iv), out.data(), out.size(), back), 0);
        // Decryption strips the padding and returns the chained input, not the published plain
        // text.
        QCOMPARE(qbytes(back), chained);
        // Without its padding block the cipher text fails the padding check.
        SecretBytes cut;
        // Any positive code counts as a refusal here. The output must also stay empty.
        QVERIFY(Kovrin_Decrypt(code, secret(key), secret(iv), bytes(cipher), size_t(cipher.size()), cut) > 0);
        QVERIFY(cut.empty());
    }

    // Argument checks of the raw cipher calls: an unknown code, key and IV of the wrong size, a
    // non-empty output, and cipher text that is not a positive whole number of blocks.
    void cipherContract()
    {
        const SecretBytes key = secret(keyOf(Seed));
        const SecretBytes iv = secret(ivOf(Seed));
        Bytes out;
        // 16 is not a cipher code. The same value stands for an unknown code in every contract
        // test.
        QCOMPARE(Kovrin_Encrypt(16, key, iv, bytes(kPlain), size_t(kPlain.size()), out), int(ErrCipherCode));
        // Key and IV sized for another cipher are refused, never read past.
        QVERIFY(Kovrin_Encrypt(TripleDes, key, iv, bytes(kPlain), size_t(kPlain.size()), out) > 0);
        QVERIFY(out.empty());
        // Output containers must be empty on entry. This call would succeed otherwise, so the
        // error shows the order of checks.
        out.push_back(1);
        QCOMPARE(Kovrin_Encrypt(Seed, key, iv, bytes(kPlain), size_t(kPlain.size()), out),
                 int(ErrOutputNotEmpty));
        SecretBytes plain;
        QVERIFY(Kovrin_Decrypt(Seed, key, iv, bytes(kPlain), 15, plain) > 0); // not whole blocks
        // Zero bytes is also refused, although zero is a multiple of the block size.
        QVERIFY(Kovrin_Decrypt(Seed, key, iv, bytes(kPlain), 0, plain) > 0);
    }

    // Sessions written with the frame and field writers, and the messages encrypted under them,
    // equal byte for byte the frames computed with the openssl command line.
    // The envelope's own Base64 coder against Qt's: every length through several groups and every
    // byte value, both ways; text outside strict standard Base64 is refused and leaves nothing.
    void base64AgreesWithTheStandardCoder()
    {
        // Multiplying by the odd number 151 is a bijection mod 256, so the first 256 bytes hold
        // every byte value once: i=0 gives 7 and i=1 gives 158.
        QByteArray bytes;
        for (int i = 0; i < 512; ++i)
            bytes.append(char((i * 151 + 7) & 0xFF));
        for (int n = 0; n <= 300; ++n) {
            // Lengths up to 255 take a prefix and longer ones a suffix, so the longer inputs also
            // start at different byte values.
            const QByteArray part = n < 256 ? bytes.left(n) : bytes.right(n);
            std::string text;
            QCOMPARE(base64Encode(reinterpret_cast<const unsigned char*>(part.constData()), std::size_t(n), text),
                     0);
            QCOMPARE(QByteArray::fromStdString(text), part.toBase64());
            Bytes back;
            QCOMPARE(base64Decode(text.data(), text.size(), back), 0);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.data()), qsizetype(back.size())), part);
        }
        // The refused texts cover padding before data, too much padding, padding only, a space, a
        // length not a multiple of four, the URL-safe alphabet, a high byte, an embedded NUL,
        // leading padding and a trailing newline.
        const QByteArray refused[] = {"QQ=A", "Q===", "====", "QQ Q", "QQQ", "QQ-_", "QUJD\xffQ==",
                                      QByteArray("QUJDQ\0==", 8), "=QUJ", "QUJDRA=\n"};
        for (const QByteArray& bad : refused) {
            Bytes out;
            QCOMPARE(base64Decode(bad.constData(), std::size_t(bad.size()), out), int(LibBase64));
            QVERIFY(out.empty());
        }
        // Long texts are decoded many characters at a time: one character outside the alphabet at
        // any place (the first, inside a run, at a run's edge, in the tail, in the last group) is
        // still refused.
        const QByteArray longText = bytes.left(300).toBase64();
        const char outside[] = {'=', '-', '_', ' ', '\n', '\0', '@', '[', '`', '{', ':', '.', '\x80', '\xff'};
        for (int at = 0; at < longText.size() - 1; ++at) {
            QByteArray bad = longText;
            // The bad character cycles with the position, at % 14, so each of the 14 characters
            // lands in many places: position 15, for instance, gets '-'. The explicit size means a
            // NUL is judged as a character rather than ending the text.
            bad[at] = outside[std::size_t(at) % sizeof outside];
            Bytes out;
            QCOMPARE(base64Decode(bad.constData(), std::size_t(bad.size()), out), int(LibBase64));
            QVERIFY(out.empty());
        }
    }

    // 3 codes times 7 variants give 21 rows, named "<code>-<variant>" to match the first word of
    // the reference lines.
    void referenceFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("variant");
        for (int code : {32, 48, 64}) {
            for (const char* variant : {"t2", "t3", "c100", "c100noenv", "c100opt", "c100dev", "c100short"})
                QTest::addRow("%d-%s", code, variant) << code << QByteArray(variant);
        }
    }
    void referenceFrames()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, variant);
        // The file is read again for each row. A row whose frames are absent fails rather than
        // being skipped.
        const QHash<QByteArray, QByteArray> frames = loadReferenceFrames();
        const QByteArray name = QByteArray::number(code) + '-' + variant;
        const QByteArray expectedSession = frames.value(name + " session");
        const QByteArray expectedMessage = frames.value(name + " message");
        QVERIFY2(!expectedSession.isEmpty() && !expectedMessage.isEmpty(), "reference frame missing");

        const QByteArray sessionText = session(code, variant);
        // The session writer must reproduce the reference byte for byte, so frame and field layout
        // cannot change without new reference frames.
        QCOMPARE(sessionText, expectedSession);
        const Encrypted enc = encrypt(sessionText, kPlain);
        QCOMPARE(enc.rc, 0);
        // Encryption is compared byte-exact, so the same session and plain text must always give
        // the same frame.
        QCOMPARE(enc.frame, expectedMessage);

        // Decrypts the reference message rather than the fresh one, so it is the stored frame that
        // must decrypt.
        const Decrypted dec = decrypt(sessionText, expectedMessage);
        QCOMPARE(dec.rc, 0);
        QCOMPARE(dec.plain, kPlain);
    }

    // A type-3 message carries the whole session string text; a container message carries the
    // enveloped key (when the session has one) but never the key-and-IV field.
    void messagesCarryWhatTheirSessionAllows_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {32, 48, 64})
            QTest::addRow("%d", code) << code;
    }
    // For each code, checks what a decoded message contains: the type-3 message against its
    // session text, and each container message against the raw key and IV, the key-and-IV tag and
    // the enveloped-key field.
    void messagesCarryWhatTheirSessionAllows()
    {
        QFETCH(int, code);
        const QByteArray keyIv = keyOf(code) + ivOf(code);

        const QByteArray t3 = session(code, "t3");
        const QByteArray t3Message = decodedFrame(encrypt(t3, kPlain).frame);
        // After the type and code bytes, the message body must begin with the complete session
        // text.
        QVERIFY(t3Message.mid(2).startsWith(t3));

        for (const char* variant : {"c100", "c100opt", "c100noenv"}) {
            const QByteArray s = session(code, variant);
            const QByteArray message = decodedFrame(encrypt(s, kPlain).frame);
            QVERIFY(!message.isEmpty());
            // Neither the raw key-and-IV bytes nor the four tag bytes of the key-and-IV field may
            // appear anywhere in the decoded message.
            QVERIFY2(!message.contains(keyIv), variant);
            QVERIFY2(!message.contains(bigEndian(TagKeyIv)), variant);
            // The enveloped-key field is copied exactly when the session has one, which c100noenv
            // does not.
            QCOMPARE(message.contains(field(TagEnvelopedKey, kEnvelopedKey)),
                     QByteArray(variant) != "c100noenv");
        }
    }

    void plainWithNulRoundTrips()
    {
        // Seven bytes with four NULs, three of them at the end and one pair adjacent, so nothing
        // may treat the plain text as a C string.
        const QByteArray plain("a\0b\0\0c\0", 7);
        for (const char* variant : {"t2", "t3", "c100opt"}) {
            const QByteArray s = session(Aria128, variant);
            const Encrypted enc = encrypt(s, plain);
            QCOMPARE(enc.rc, 0);
            const Decrypted dec = decrypt(s, enc.frame);
            QCOMPARE(dec.rc, 0);
            QCOMPARE(dec.plain, plain);
        }
    }

    void parseFrame_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected"); // 1: any positive library code
        // A type-2 Seed frame built by hand. The payload row of parseFrame checks the decoded body
        // against it.
        const QByteArray good = rawFrame(2, Seed, "payload");
        // The Base64 part alone, after the nine-digit length.
        const QByteArray goodBase64 = good.mid(9);

        QTest::newRow("well formed") << good << 0;
        // Text after one complete frame is ignored, even when it looks like another length prefix.
        QTest::newRow("trailing characters ignored") << good + "000000012garbage" << 0;
        QTest::newRow("empty text") << QByteArray() << int(ErrFrameLength);
        // Seven digits are fewer than the nine-character length prefix.
        QTest::newRow("short digits only") << QByteArray("0000012") << int(ErrFrameLength);
        QTest::newRow("non-digit prefix") << QByteArray("00000004x") + goodBase64 << int(ErrNotDigits);
        QTest::newRow("short with non-digit") << QByteArray("12a") << int(ErrNotDigits);
        // An announced length of zero is refused even though characters follow.
        QTest::newRow("zero length") << QByteArray("000000000AAAA") << int(ErrFrameLength);
        QTest::newRow("announces more than follows")
            << QByteArray::number(goodBase64.size() + 4).rightJustified(9, '0') + goodBase64
            << int(ErrFrameLength);
        // Four Base64 characters decode to 3 bytes, fewer than the 20-byte digest.
        QTest::newRow("shorter than digest") << QByteArray("000000004AAAA") << int(ErrFrameLength);
        QByteArray altered = good;
        // Character 12 lies in the Base64 part, and swapping between A and B always changes it.
        // The text still decodes, but the digest no longer matches.
        altered[12] = altered[12] == 'A' ? 'B' : 'A';
        QTest::newRow("altered Base64") << altered << int(ErrDigest);
        QByteArray badChar = good;
        // A character outside the alphabet fails in the Base64 decoder, whose code is only
        // required to be positive.
        badChar[12] = '*';
        QTest::newRow("non-Base64 character") << badChar << 1;
        QTest::newRow("Base64 not whole groups") << QByteArray("000000003AAA") << 1;
        QTest::newRow("padding inside") << QByteArray("000000008AA==AAAA") << 1;
        // A digest over nothing: no type and code to read.
        const QByteArray emptyBody =
            QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1).toBase64();
        QTest::newRow("digest only") << QByteArray::number(emptyBody.size()).rightJustified(9, '0') +
                                            emptyBody
                                     << int(ErrFrameLength);
    }
    // Sentinel 1 accepts any positive code. On failure the output must stay empty, and on success
    // it must be type 02, code byte 30, then "payload", with the digest removed.
    void parseFrame()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        Bytes decoded;
        const int rc = Kovrin_ParseFrame(text.constData(), decoded);
        if (expected == 1)
            QVERIFY2(rc > 0, qPrintable(QString::number(rc)));
        else
            QCOMPARE(rc, expected);
        if (rc != Ok)
            QVERIFY(decoded.empty());
        else
            QCOMPARE(qbytes(decoded), QByteArray::fromHex("0230") + "payload");
    }

    // Argument checks of the frame parser and writer, and the rule that their outputs start empty.
    void frameWriterContract()
    {
        Bytes decoded;
        QCOMPARE(Kovrin_ParseFrame(nullptr, decoded), int(ErrNullInput));
        decoded.push_back(0);
        QCOMPARE(Kovrin_ParseFrame(rawFrame(2, Seed, "x").constData(), decoded), int(ErrOutputNotEmpty));

        std::string out;
        QCOMPARE(Kovrin_BuildFrame(2, 16, bytes(kPlain), size_t(kPlain.size()), out), int(ErrCipherCode));
        QCOMPARE(Kovrin_BuildFrame(2, Seed, nullptr, 4, out), int(ErrNullInput));
        // The length is checked before any payload byte is read: a short buffer suffices.
        QCOMPARE(Kovrin_BuildFrame(2, Seed, bytes(kPlain), 750000000, out), int(ErrFrameTooLong));
        QVERIFY(out.empty());
        // A non-empty output string is refused even though every other argument is valid.
        out = "x";
        QCOMPARE(Kovrin_BuildFrame(2, Seed, bytes(kPlain), size_t(kPlain.size()), out),
                 int(ErrOutputNotEmpty));
    }

    void readField_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("expected");
        // The bytes after the field are not consumed. consumed is 13 + 3 = 16, leaving "next".
        QTest::newRow("good") << rawField(TagOption, "abc") + "next" << 0;
        // An empty value reads back fine, although fieldContract shows the writer refuses a zero
        // length, which is why rawField builds this row.
        QTest::newRow("empty value") << rawField(TagOption, "") << 0;
        QTest::newRow("other tag") << rawField(TagKeyIv, "abc") << int(ErrFieldTag);
        // Three of the four tag bytes: a tag that cannot be read is reported as a tag fault.
        QTest::newRow("tag cut off") << bigEndian(TagOption).left(3) << int(ErrFieldTag);
        // Five of the nine length digits: reported as ErrNotDigits, not as a length fault.
        QTest::newRow("digits cut off") << bigEndian(TagOption) + "00000" << int(ErrNotDigits);
        QTest::newRow("non-digit length") << bigEndian(TagOption) + "00000000x" + "abc" << int(ErrNotDigits);
        // One value byte missing is also reported as ErrNotDigits.
        QTest::newRow("value longer than input")
            << rawField(TagOption, "abc").chopped(1) << int(ErrNotDigits);
    }
    void readField()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, expected);
        // A copy of exactly the input's size, so that an over-read shows under AddressSanitizer.
        const std::vector<unsigned char> exact(input.begin(), input.end());
        Bytes value;
        std::size_t consumed = 0;
        QCOMPARE(Kovrin_ReadField(TagOption, exact.data(), exact.size(), value, &consumed), expected);
        if (expected == Ok) {
            // consumed covers the 13-byte header and the value, so a caller can step to the next
            // field by it.
            QCOMPARE(consumed, size_t(13 + value.size()));
            QCOMPARE(qbytes(value), input.mid(13, qsizetype(value.size())));
        } else {
            QVERIFY(value.empty());
        }
    }

    void fieldContract()
    {
        Bytes value;
        // A null input with a non-zero length is refused before anything else.
        QCOMPARE(Kovrin_ReadField(TagOption, nullptr, 20, value, nullptr), int(ErrNullInput));
        value.push_back(1);
        const QByteArray f = rawField(TagOption, "abc");
        QCOMPARE(Kovrin_ReadField(TagOption, bytes(f), size_t(f.size()), value, nullptr),
                 int(ErrOutputNotEmpty));

        Bytes out;
        QCOMPARE(Kovrin_WriteField(TagOption, nullptr, 3, out), int(ErrNullInput));
        // Zero length is refused with ErrNullInput like a null pointer, so no field with an empty
        // value can be written.
        QCOMPARE(Kovrin_WriteField(TagOption, bytes(f), 0, out), int(ErrNullInput));
        // The writer takes any tag: no fixed tag is passed to it, unlike the reader.
        QCOMPARE(Kovrin_WriteField(TagKeyIv, bytes(QByteArray("abc")), 3, out), 0);
        QCOMPARE(qbytes(out), rawField(TagKeyIv, "abc"));
        QCOMPARE(Kovrin_WriteField(TagKeyIv, bytes(QByteArray("abc")), 3, out), int(ErrOutputNotEmpty));
    }

    void splitKeyIv()
    {
        // 6 + 24 + 8 = 38 bytes. The split takes key and IV from the end, so the key is bytes
        // 6..29 and the IV bytes 30..37.
        const QByteArray buf = QByteArray("prefix") + keyOf(TripleDes) + ivOf(TripleDes);
        SecretBytes key;
        SecretBytes iv;
        QCOMPARE(Kovrin_SplitKeyIv(TripleDes, bytes(buf), size_t(buf.size()), key, iv), 0);
        QCOMPARE(qbytes(key), keyOf(TripleDes));
        QCOMPARE(qbytes(iv), ivOf(TripleDes));
        // A second call into the filled key and IV is refused.
        QCOMPARE(Kovrin_SplitKeyIv(TripleDes, bytes(buf), size_t(buf.size()), key, iv),
                 int(ErrOutputNotEmpty));

        SecretBytes k2;
        SecretBytes v2;
        // SEED needs 16 + 16 = 32 bytes, so 31 is one short.
        QCOMPARE(Kovrin_SplitKeyIv(Seed, bytes(buf), 31, k2, v2), int(ErrFrameLength));
        QCOMPARE(Kovrin_SplitKeyIv(16, bytes(buf), size_t(buf.size()), k2, v2), int(ErrCipherCode));
        // Neither failure writes to key or IV.
        QVERIFY(k2.empty() && v2.empty());
    }

    void deviceField()
    {
        Bytes out;
        QCOMPARE(Kovrin_DeviceField(out), 0);
        // "iPhone" padded with spaces to ten characters, directly followed by the bundle
        // identifier set in initTestCase.
        QCOMPARE(qbytes(out), QByteArray("iPhone    ") + kBundleId);
        QCOMPARE(Kovrin_DeviceField(out), int(ErrOutputNotEmpty));
    }

    // All three calls run, and the identifier is restored, before any QCOMPARE, because a failed
    // compare leaves the slot at once and would leave later tests without an identifier.
    void missingBundleIdentifier()
    {
        setBundleIdentifier(nullptr);
        Bytes out;
        const int fieldRc = Kovrin_DeviceField(out);
        const Encrypted withDevice = encrypt(session(Seed, "c100dev"), kPlain);
        const Encrypted without = encrypt(session(Seed, "c100"), kPlain);
        setBundleIdentifier(kBundleId);
        QCOMPARE(fieldRc, int(ErrNoAppInfo));
        QCOMPARE(withDevice.rc, int(ErrNoAppInfo));
        // A container session without the device option does not need the bundle identifier.
        QCOMPARE(without.rc, 0);
    }

    // Sessions that encryption and decryption both refuse, with the same code.
    void badSession_data()
    {
        QTest::addColumn<QByteArray>("sessionText");
        QTest::addColumn<int>("expected");
        // Every row uses SEED, so the message made under session(Seed, "t2") in badSession matches
        // each session's code.
        const int code = Seed;
        const QByteArray keyIv = keyOf(code) + ivOf(code);
        const QByteArray env = rawField(TagEnvelopedKey, kEnvelopedKey);
        const QByteArray keyIvField = rawField(TagKeyIv, keyIv);
        const QByteArray goodHeader = containerHeader(TagEnvelopedKey | TagKeyIv);

        QTest::newRow("not a frame") << QByteArray("hello") << int(ErrNotDigits);
        // Eight characters fewer than the prefix announces.
        QTest::newRow("truncated") << rawFrame(2, code, kEnvelopedKey + keyIv).chopped(8)
                                   << int(ErrFrameLength);
        // Replacing character 20, inside the Base64 part, keeps valid Base64 but breaks the
        // digest.
        QTest::newRow("altered") << rawFrame(2, code, kEnvelopedKey + keyIv).replace(20, 1, "+")
                                 << int(ErrDigest);
        QTest::newRow("type 0") << rawFrame(0, code, kEnvelopedKey + keyIv) << int(ErrFrameType);
        QTest::newRow("type 5") << rawFrame(5, code, kEnvelopedKey + keyIv) << int(ErrFrameType);
        QTest::newRow("code 16") << rawFrame(2, 16, kEnvelopedKey + keyIv) << int(ErrCipherCode);
        // 29 bytes cannot hold SEED's 16-byte key and 16-byte IV.
        QTest::newRow("type 2 shorter than key and IV")
            << rawFrame(2, code, keyIv.left(29)) << int(ErrFrameLength);
        QTest::newRow("container byte 0 below 2")
            << rawFrame(100, code, containerHeader(TagKeyIv, 1, 1) + keyIvField) << int(ErrContainerHeader);
        QTest::newRow("container byte 1 zero")
            << rawFrame(100, code, containerHeader(TagKeyIv, 2, 0) + keyIvField) << int(ErrContainerHeader);
        QTest::newRow("container header cut")
            << rawFrame(100, code, QByteArray::fromHex("020100")) << int(ErrContainerHeader);
        // A container whose flags do not name the key-and-IV field has no key, which is reported
        // as a length fault.
        QTest::newRow("container without key and IV")
            << rawFrame(100, code, containerHeader(TagEnvelopedKey) + env) << int(ErrFrameLength);
        // Flags of zero: the key-and-IV field is present but, not being named, is not read.
        QTest::newRow("container naming no field")
            << rawFrame(100, code, containerHeader(0) + keyIvField) << int(ErrFrameLength);
        // 31 bytes, one short of SEED's key and IV.
        QTest::newRow("key and IV field too short")
            << rawFrame(100, code, containerHeader(TagKeyIv) + rawField(TagKeyIv, keyIv.left(31)))
            << int(ErrFrameLength);
        // The header names a key-and-IV field that is absent, so the reader finds no tag where it
        // expects one.
        QTest::newRow("field missing") << rawFrame(100, code, goodHeader + env) << int(ErrFieldTag);
        QTest::newRow("field tag cut off")
            << rawFrame(100, code, goodHeader + env + bigEndian(TagKeyIv).left(2)) << int(ErrFieldTag);
        // Dropping the last value byte makes the field's length overrun the payload, reported as
        // ErrNotDigits.
        QTest::newRow("field length overruns")
            << rawFrame(100, code, goodHeader + env + keyIvField.chopped(1)) << int(ErrNotDigits);
        // A minus sign among the nine length digits.
        QTest::newRow("field length not digits")
            << rawFrame(100, code, goodHeader + env + bigEndian(TagKeyIv) + "0000000-2" + keyIv)
            << int(ErrNotDigits);
    }
    // The message is made under a good type-2 session, so any refusal in decryption comes from the
    // session text alone.
    void badSession()
    {
        QFETCH(QByteArray, sessionText);
        QFETCH(int, expected);
        QCOMPARE(encrypt(sessionText, kPlain).rc, expected);
        const QByteArray message = encrypt(session(Seed, "t2"), kPlain).frame;
        QCOMPARE(decrypt(sessionText, message).rc, expected);
    }

    // Argument checks of Kovrin_EncData1. A zero or negative length counts as a null input.
    void encryptContract()
    {
        const QByteArray s = session(Seed, "c100");
        char* out = nullptr;
        QCOMPARE(Kovrin_EncData1(nullptr, bytes(kPlain), 3, &out), int(ErrNullInput));
        QCOMPARE(Kovrin_EncData1(s.constData(), nullptr, 3, &out), int(ErrNullInput));
        QCOMPARE(Kovrin_EncData1(s.constData(), bytes(kPlain), 0, &out), int(ErrNullInput));
        QCOMPARE(Kovrin_EncData1(s.constData(), bytes(kPlain), -5, &out), int(ErrNullInput));
        QCOMPARE(Kovrin_EncData1(s.constData(), bytes(kPlain), 3, nullptr), int(ErrNullInput));
        // The length is checked before any plain byte is read: a short buffer suffices.
        QCOMPARE(Kovrin_EncData1(s.constData(), bytes(kPlain), 1000000000L, &out), int(ErrPlainTooLong));
        // A refused call leaves the output pointer null.
        QVERIFY(!out);
        char filled[] = "x";
        out = filled;
        QCOMPARE(Kovrin_EncData1(s.constData(), bytes(kPlain), 3, &out), int(ErrOutputNotEmpty));
        // The caller's pointer is neither replaced nor freed.
        QCOMPARE(out, filled);
    }

    void sessionWithTrailingCharacters()
    {
        // The session text ends where its frame ends: a type-3 message carries only the frame.
        const QByteArray s = session(Seed, "t3");
        const Encrypted enc = encrypt(s + "tail", kPlain);
        QCOMPARE(enc.rc, 0);
        // A session with trailing text gives the same frame as without it.
        QCOMPARE(enc.frame, encrypt(s, kPlain).frame);
        QCOMPARE(decrypt(s + "tail", enc.frame).plain, kPlain);
    }

    void decryptText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("plain");
        // Every row decrypts under this c100opt session, and both frames are made under it.
        const QByteArray s = session(Seed, "c100opt");
        const QByteArray first = encrypt(s, "first;").frame;
        const QByteArray second = encrypt(s, "second").frame;
        QTest::newRow("one frame") << first << 0 << QByteArray("first;");
        // Frames back to back decrypt to their plain texts joined in order.
        QTest::newRow("two frames back to back") << first + second << 0 << QByteArray("first;second");
        // A trailing incomplete frame is dropped without error and adds no bytes.
        QTest::newRow("complete then truncated") << first + second.chopped(3) << 0 << QByteArray("first;");
        QTest::newRow("frame then other text") << first + "xyz" << 0 << QByteArray("first;");
        // When no complete frame opens the text, the code is ErrNullInput, whatever the text is.
        QTest::newRow("not a frame") << QByteArray("<html>error</html>") << int(ErrNullInput) << QByteArray();
        QTest::newRow("empty") << QByteArray() << int(ErrNullInput) << QByteArray();
        QTest::newRow("truncated only") << first.chopped(1) << int(ErrNullInput) << QByteArray();
        QTest::newRow("zero length digits") << QByteArray("000000000") << int(ErrNullInput) << QByteArray();
        QByteArray altered = second;
        // Character 30 of the second frame is flipped between A and B. The whole call fails and no
        // plain text is returned, although the first frame is sound.
        altered[30] = altered[30] == 'A' ? 'B' : 'A';
        QTest::newRow("second frame altered") << first + altered << int(ErrDigest) << QByteArray();
    }
    void decryptText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QFETCH(QByteArray, plain);
        const Decrypted dec = decrypt(session(Seed, "c100opt"), text);
        QCOMPARE(dec.rc, expected);
        QCOMPARE(dec.plain, plain);
    }

    void countFrames()
    {
        const QByteArray s = session(Seed, "t2");
        const QByteArray a = encrypt(s, "a").frame;
        const QByteArray b = encrypt(s, "bb").frame;
        // The six trailing digits are shorter than a length prefix, so they count as no frame.
        const QByteArray text = a + b + "000000";
        QCOMPARE(Kovrin_CountFrames(text.constData()), 2);
        QCOMPARE(Kovrin_FrameOffset(text.constData(), 0), 0L);
        QCOMPARE(Kovrin_FrameOffset(text.constData(), 1), long(a.size()));
        // An index past the last frame gives -1.
        QCOMPARE(Kovrin_FrameOffset(text.constData(), 2), -1L);
        QCOMPARE(Kovrin_CountFrames(nullptr), 0);
        // The prefix announces five characters but four follow, so not even one frame is counted.
        QCOMPARE(Kovrin_CountFrames("000000005abcd"), 0);
    }

    // Frames that decryption refuses under a good session.
    void badMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("expected"); // 1: any positive library code
        const int code = Seed;
        // Every row is decrypted under this c100 session, and its text is embedded in the type-3
        // rows.
        const QByteArray s = session(code, "c100");
        // The raw cipher text of a good message: the decoded body of a type-2 frame minus its type
        // and code bytes.
        const QByteArray cipher = decodedFrame(encrypt(session(code, "t2"), kPlain).frame).mid(2);
        // A type-3 frame over the cipher text, used as the inner frame after a session text.
        const QByteArray inner = rawFrame(3, code, cipher);

        QTest::newRow("type 0") << rawFrame(0, code, cipher) << int(ErrFrameType);
        QTest::newRow("type 7") << rawFrame(7, code, cipher) << int(ErrFrameType);
        QTest::newRow("code 16") << rawFrame(2, 16, cipher) << int(ErrCipherCode);
        // A valid code that differs from the session's is refused like an unknown one.
        QTest::newRow("code of another cipher") << rawFrame(2, TripleDes, cipher) << int(ErrCipherCode);
        // Only the outer code is compared with the session. The inner frame's code of 16 does not
        // stop decryption.
        QTest::newRow("type 3 inner code differs but outer matches")
            << rawFrame(3, code, s + rawFrame(3, 16, cipher)) << 0;
        QTest::newRow("type 3 session digits not digits")
            << rawFrame(3, code, "00000x012" + s.mid(9) + inner) << int(ErrNotDigits);
        QTest::newRow("type 3 session digits cut") << rawFrame(3, code, "0000") << int(ErrFrameLength);
        // The session length 99999 runs past the payload.
        QTest::newRow("type 3 session length overruns")
            << rawFrame(3, code, "000099999" + s.mid(9) + inner) << int(ErrFrameLength);
        QTest::newRow("type 3 inner altered")
            << rawFrame(3, code, s + inner.left(20) + "A" + inner.mid(21)) << int(ErrDigest);
        QTest::newRow("type 3 inner truncated")
            << rawFrame(3, code, s + inner.chopped(4)) << int(ErrFrameLength);
        // A NUL inside the inner frame's text is refused with ErrFrameLength.
        QTest::newRow("type 3 inner with NUL")
            << rawFrame(3, code, s + inner.left(15) + QByteArray(1, '\0') + inner.mid(16))
            << int(ErrFrameLength);
        QTest::newRow("container bad header")
            << rawFrame(100, code, containerHeader(TagCipherText, 1, 1) + rawField(TagCipherText, cipher))
            << int(ErrContainerHeader);
        QTest::newRow("container field overruns")
            << rawFrame(100, code,
                        containerHeader(TagCipherText) + rawField(TagCipherText, cipher).chopped(2))
            << int(ErrNotDigits);
        // After the cipher-text field a single byte stands where the device field's tag should
        // start.
        QTest::newRow("container field tag cut off")
            << rawFrame(100, code,
                        containerHeader(TagCipherText | TagDevice) + rawField(TagCipherText, cipher) + "\x08")
            << int(ErrFieldTag);
        // Flags built from bare bits instead of the tag constants, and a trailing field under an
        // unknown tag, still decrypt to kPlain.
        QTest::newRow("container one bit of a tag")
            << rawFrame(100, code,
                        containerHeader(0x00000200u | 0x10000000u) + rawField(TagCipherText, cipher) +
                            rawField(0x12345678u, "skipped"))
            << 0;
        QTest::newRow("container without cipher text")
            << rawFrame(100, code,
                        containerHeader(TagEnvelopedKey) + rawField(TagEnvelopedKey, kEnvelopedKey))
            << 1;
        // 32 bytes not made under the session key must fail, with any positive code.
        QTest::newRow("cipher text under another key") << rawFrame(2, code, QByteArray(32, 'k')) << 1;
        QTest::newRow("cipher text not whole blocks") << rawFrame(2, code, cipher.chopped(1)) << 1;
    }
    void badMessage()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, expected);
        // Rows expecting 0 must also give back kPlain exactly.
        const Decrypted dec = decrypt(session(Seed, "c100"), message);
        if (expected == 1) {
            QVERIFY2(dec.rc > 0, qPrintable(QString::number(dec.rc)));
        } else {
            QCOMPARE(dec.rc, expected);
            if (expected == Ok)
                QCOMPARE(dec.plain, kPlain);
        }
    }

    // Argument checks of Kovrin_DecData and Kovrin_DecFrame, including that outputs must start
    // empty.
    void decryptContract()
    {
        const QByteArray s = session(Seed, "t2");
        const QByteArray message = encrypt(s, kPlain).frame;
        QCOMPARE(decrypt(nullptr, message.constData()).rc, int(ErrNullInput));
        QCOMPARE(decrypt(s.constData(), nullptr).rc, int(ErrNullInput));
        long len = 0;
        unsigned char filled[] = "x";
        unsigned char* out = filled;
        // A non-null output pointer is refused and left pointing at the caller's buffer.
        QCOMPARE(Kovrin_DecData(s.constData(), message.constData(), &out, &len), int(ErrOutputNotEmpty));
        QCOMPARE(out, filled);
        out = nullptr;
        QCOMPARE(Kovrin_DecData(s.constData(), message.constData(), &out, nullptr), int(ErrNullInput));
        QCOMPARE(Kovrin_DecData(s.constData(), message.constData(), nullptr, &len), int(ErrNullInput));

        SecretBytes plain;
        // Kovrin_DecFrame writes into a SecretBytes container, and a second call into the filled
        // container is refused.
        QCOMPARE(Kovrin_DecFrame(s.constData(), message.constData(), plain), 0);
        QCOMPARE(Kovrin_DecFrame(s.constData(), message.constData(), plain), int(ErrOutputNotEmpty));
        Kovrin_Free(nullptr);
    }

    // The functions keep no state: threads encrypting and decrypting at once all succeed.
    void concurrentUse()
    {
        // The counter is atomic because all four threads update it.
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        // One thread per session, covering all three codes and the types 2, 3 and container.
        const QByteArray sessions[] = {session(32, "t3"), session(48, "c100opt"), session(64, "c100"),
                                       session(48, "t2")};
        for (const QByteArray& s : sessions) {
            // The session is captured by value so that each thread owns its copy.
            threads.emplace_back([&failures, s] {
                for (int i = 0; i < 200; ++i) {
                    const QByteArray plain = kPlain + QByteArray::number(i);
                    const Encrypted enc = encrypt(s, plain);
                    if (enc.rc != Ok || decrypt(s, enc.frame).plain != plain)
                        ++failures;
                }
            });
        }
        // Every thread is joined before the counter is read.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
    }

    // Messages of every type decrypt under a session of any type with the same key and IV.
    void crossSessionTypes()
    {
        for (int code : {32, 48, 64}) {
            const QByteArray t2 = encrypt(session(code, "t2"), kPlain).frame;
            const QByteArray t3 = encrypt(session(code, "t3"), kPlain).frame;
            const QByteArray c100 = encrypt(session(code, "c100opt"), kPlain).frame;
            for (const char* variant : {"t2", "t3", "c100noenv"}) {
                // The three frames are joined into one text, which must decrypt to kPlain three
                // times, also under c100noenv, whose session has no enveloped key.
                QCOMPARE(decrypt(session(code, variant), t2 + t3 + c100).plain, kPlain + kPlain + kPlain);
            }
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestKovrinEnvelope)
#include "tst_kovrin_envelope.moc"
