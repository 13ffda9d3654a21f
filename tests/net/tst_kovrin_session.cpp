// Session key making against the test PKI, the EnvelopedData it writes (read back by stock
// OpenSSL CMS), and the server half talking to the app's encryption and decryption.
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinDer.h"
#include "net/envelope/KovrinInternal.h"
#include "net/envelope/KovrinServer.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kovrin;
using kovrin::server::encryptReply;
using kovrin::server::Request;
using kovrin::server::ServerIdentity;
using kovrin::server::SessionKeys;

namespace {

// Bundle identifier set in initTestCase; requestAndReply expects the device field of a container
// request to end with this exact text after the padded "iPhone" prefix.
const char kSessionBundleId[] = "kr.homecare.test";

// Reads a fixture from HC_TEST_DATA_DIR/pki as raw bytes; a missing file stops the whole run
// through qFatal rather than failing one test.
Bytes readFixture(const QString& name)
{
    // Fixture names are relative to the pki folder, e.g. "ca.der" becomes HC_TEST_DATA_DIR +
    // "/pki/ca.der".
    const std::string path = std::string(HC_TEST_DATA_DIR) + "/pki/" + name.toStdString();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        qFatal("missing fixture %s", path.c_str());
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Same bytes as readFixture, as a string, for the PEM private keys that ServerIdentity::load and
// PEM_read_bio_PrivateKey take as text.
std::string readText(const QString& name)
{
    const Bytes b = readFixture(name);
    return std::string(b.begin(), b.end());
}

// A frame written independently of the envelope: "%09d", Base64 of type, code, payload, SHA-1.
std::string rawSessionFrame(int type, int code, const Bytes& payload)
{
    // The digest and the Base64 both cover the type and code bytes, not just the payload, so
    // changing either breaks the frame.
    Bytes body{static_cast<unsigned char>(type), static_cast<unsigned char>(code)};
    body.insert(body.end(), payload.begin(), payload.end());
    unsigned char digest[20];
    unsigned int dlen = 0;
    // SHA-1 over type, code and payload; its 20 bytes are appended so the frame body ends with the
    // digest.
    EVP_Digest(body.data(), body.size(), digest, &dlen, EVP_sha1(), nullptr);
    body.insert(body.end(), digest, digest + 20);
    // Base64 gives 4 characters per 3 input bytes, rounded up, plus one for the NUL
    // EVP_EncodeBlock writes; e.g. 2 + 100 + 20 = 122 bytes gives 41 groups, 164 characters, a
    // buffer of 165.
    std::string b64(4 * ((body.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), body.data(),
                                  static_cast<int>(body.size()));
    // EVP_EncodeBlock returns the character count without the NUL, so the string is cut to exactly
    // the Base64 text.
    b64.resize(static_cast<std::size_t>(n));
    char digits[16];
    // The nine-digit prefix is the Base64 length, e.g. 164 becomes "000000164"; tests that alter a
    // frame count their character positions from the start of this prefix.
    std::snprintf(digits, sizeof digits, "%09d", n);
    return digits + b64;
}

// Writes v most significant byte first, e.g. 0x01020304 becomes 01 02 03 04; used for both the
// flag word and each field tag.
void appendBe32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// One container field as written and as read back: its tag and its raw value bytes.
struct Field
{
    std::uint32_t tag;
    Bytes value;
};

// Builds a container payload: two header bytes (2 and 1 unless given), the flag word, then each
// field as a four-byte tag, nine decimal length digits and the value; flags and fields are written
// independently so tests can make them disagree.
Bytes containerPayload(std::uint32_t flags, const std::vector<Field>& fields, unsigned char b0 = 2,
                       unsigned char b1 = 1)
{
    Bytes out{b0, b1};
    appendBe32(out, flags);
    for (const auto& f : fields) {
        appendBe32(out, f.tag);
        char digits[16];
        // The length is written as at least nine zero-padded digits and exactly nine are copied,
        // without the NUL snprintf adds.
        std::snprintf(digits, sizeof digits, "%09zu", f.value.size());
        out.insert(out.end(), digits, digits + 9);
        out.insert(out.end(), f.value.begin(), f.value.end());
    }
    return out;
}

// Walks the fields of a container payload (after the six header bytes) without the envelope's
// own reader.
std::vector<Field> walkFields(const Bytes& decoded, std::uint32_t* flags)
{
    std::vector<Field> fields;
    // Eight bytes are type, code, two header bytes and the flag word; anything shorter gives no
    // fields and leaves *flags as the caller set it.
    if (decoded.size() < 8)
        return fields;
    // decoded begins with the frame type and code, so p points at the two header bytes and p[2] to
    // p[5] are the big-endian flag word, decoded[4] to decoded[7].
    const unsigned char* p = decoded.data() + 2;
    *flags = (std::uint32_t{p[2]} << 24) | (std::uint32_t{p[3]} << 16) | (std::uint32_t{p[4]} << 8) | p[5];
    // Fields start right after the flag word.
    std::size_t at = 8;
    // Each field head is 13 bytes, a four-byte tag and nine length digits; the loop stops once no
    // whole head is left.
    while (at + 13 <= decoded.size()) {
        const unsigned char* f = decoded.data() + at;
        const std::uint32_t tag =
            (std::uint32_t{f[0]} << 24) | (std::uint32_t{f[1]} << 16) | (std::uint32_t{f[2]} << 8) | f[3];
        // The nine ASCII digits after the tag give the value length.
        const std::size_t len = std::stoul(std::string(reinterpret_cast<const char*>(f) + 4, 9));
        // A value reaching past the end stops the walk; the fields read so far are returned, which
        // lets the size check in containerSession catch trailing bytes.
        if (at + 13 + len > decoded.size())
            break;
        // The value is copied, so the returned fields stay valid after decoded is gone.
        fields.push_back({tag, Bytes(f + 13, f + 13 + len)});
        at += 13 + len;
    }
    return fields;
}

// First field with the tag, or nullptr when there is none; the pointer refers into the vector and
// lives only as long as it does.
const Field* findField(const std::vector<Field>& fields, std::uint32_t tag)
{
    for (const auto& f : fields)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

// Decodes a frame with the envelope's own parser into type, code and payload bytes; any nonzero
// result gives an empty vector.
Bytes decodeFrame(const char* text)
{
    Bytes decoded;
    if (Kovrin_ParseFrame(text, decoded) != 0)
        return {};
    return decoded;
}

// Owns an output buffer of the envelope.
struct Output
{
    // Holds session strings and encrypted texts that the envelope allocates and may replace in
    // place.
    char* text = nullptr;
    // Holds the plaintext that Kovrin_DecData hands back.
    unsigned char* bytes = nullptr;
    // Both buffers go back through Kovrin_Free, the envelope's release call, when the test scope
    // ends.
    ~Output()
    {
        Kovrin_Free(text);
        Kovrin_Free(bytes);
    }
};

// Key bytes plus IV bytes from cipherSizes, or 0 when the code is not known; this is the expected
// size of the key-and-IV tail of a session.
std::size_t keyIvSize(int code)
{
    CipherSizes s;
    return cipherSizes(code, s) ? static_cast<std::size_t>(s.keyBytes + s.ivBytes) : 0;
}

// The option bytes a server may send: byte 0 extra field, byte 1 device field, then from 20 on the
// extra field's plain bytes.
Bytes optionBytes(unsigned char extra, unsigned char device, const std::string& extraText)
{
    // Bytes 2 to 19 are the 0x55 filler, so zeroing during a re-make shows up in the comparison in
    // remake.
    Bytes b(20, 0x55);
    // Byte 0 decides whether the extra field is asked for; containerSession shows the option is
    // only copied into the session when it is 1.
    b[0] = extra;
    b[1] = device;
    b.insert(b.end(), extraText.begin(), extraText.end());
    return b;
}

// The DER element at p (single-byte tag): tag, content start, content length, whole length.
struct Element
{
    // Stays -1 when ASN1_get_object reports an error, which makes every tag comparison in
    // envelopeInterop fail.
    int tag = -1;
    const unsigned char* content = nullptr;
    long length = 0;
    // Points just past the content, where the next sibling element begins.
    const unsigned char* next = nullptr;
};

// Parses one DER header with OpenSSL; the tag is taken raw from p[0] so class and constructed bits
// stay in it (0x30 SEQUENCE, 0xA0 explicit [0], 0x80 primitive [0]), which only works for
// single-byte tags.
Element element(const unsigned char* p, long avail)
{
    Element e;
    const unsigned char* q = p;
    long len = 0;
    int tag = 0;
    int cls = 0;
    // On success q is moved past the tag and length bytes and len holds the content length; bit
    // 0x80 of the result marks an error.
    const int r = ASN1_get_object(&q, &len, &tag, &cls, avail);
    if (r & 0x80)
        return e;
    e.tag = p[0];
    e.content = q;
    e.length = len;
    e.next = q + len;
    return e;
}

// OBJ_txt2obj with no_name set to 1 accepts only the dotted numeric form; OBJ_get0_data gives the
// bare content octets, comparable with DER element content and with der::encodeOid output.
Bytes oidContent(const char* dotted)
{
    std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> obj(OBJ_txt2obj(dotted, 1), ASN1_OBJECT_free);
    const unsigned char* data = OBJ_get0_data(obj.get());
    return Bytes(data, data + OBJ_length(obj.get()));
}

// Matches both the tag byte and the whole content, so a longer or shorter content fails too.
bool elementIs(const Element& e, int tag, const Bytes& content)
{
    return e.tag == tag && Bytes(e.content, e.content + e.length) == content;
}

} // namespace

// Test state loaded once in initTestCase (CA, server certificate, server identity) is shared by
// every test; each test makes its own sessions from it.
class TstKovrinSession : public QObject
{
    Q_OBJECT

private:
    // DER of the default trust anchor passed to Kovrin_MakeSessionKey.
    Bytes m_ca;
    // DER of the server certificate the frames carry and that CMS_decrypt matches the recipient
    // against.
    Bytes m_serverCert;
    // The server half with its certificate and private key; it unwraps enveloped keys and decrypts
    // requests.
    ServerIdentity m_server;

    // A new session from a server certificate frame; returns the result code.
    int makeSession(const std::string& serverFrame, Output& out, const Bytes* ca = nullptr)
    {
        // A given CA replaces the default anchor for this one call.
        const Bytes& anchor = ca ? *ca : m_ca;
        // out.text receives the session string; when it already holds one, the call works in
        // re-make mode on that string instead.
        return Kovrin_MakeSessionKey(serverFrame.c_str(), &out.text, anchor.data(),
                                     static_cast<long>(anchor.size()));
    }

    // Certificate frame from the server half for the frame type, cipher code and optional option
    // bytes; a failure stops the run since every later step depends on it.
    std::string certificateFrame(int type, int code, const Bytes* option = nullptr)
    {
        std::string frame;
        if (server::makeCertificateFrame(m_serverCert, code, frame, type, option) != 0)
            qFatal("certificate frame");
        return frame;
    }

private Q_SLOTS:
    // Providers must be ready and the bundle identifier set before any session is made, as the
    // device field is built from the identifier.
    void initTestCase()
    {
        QVERIFY(initialiseProviders());
        setBundleIdentifier(kSessionBundleId);
        m_ca = readFixture("ca.der");
        m_serverCert = readFixture("server.der");
        // load returns 0 only when key and certificate fit together; serverRefusals shows a
        // mismatched key gives LibCertificate.
        QCOMPARE(m_server.load(m_serverCert, readText("server.key.pem")), 0);
    }

    // Which server certificates lead to a session, and the code of those that do not.
    void certificateChecks_data()
    {
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<int>("expected");
        QTest::newRow("issued by the CA") << "server.der"
                                          << "ca.der" << 0;
        // Certificate validity dates are not checked, so an expired certificate still yields a
        // session.
        QTest::newRow("expired, validity unchecked") << "server-expired.der"
                                                     << "ca.der" << 0;
        QTest::newRow("another CA") << "server-otherca.der"
                                    << "ca.der" << int(LibVerify);
        // A certificate that names the CA as issuer but was signed by another key fails signature
        // verification.
        QTest::newRow("same CA name, other key") << "server-impostor.der"
                                                 << "ca.der" << int(LibVerify);
        // A certificate whose key usage lacks what enveloping needs is refused with LibKeyUsage.
        QTest::newRow("key usage digitalSignature only") << "server-sigonly.der"
                                                         << "ca.der" << int(LibKeyUsage);
        // An EC key passes verification but cannot carry the RSA key transport, so enveloping
        // fails.
        QTest::newRow("EC key") << "server-ec.der"
                                << "ca.der" << int(LibEnvelope);
        QTest::newRow("intermediate not given") << "server-intermediate.der"
                                                << "ca.der" << int(LibVerify);
        // The certificate verifies when its direct issuer is the anchor; no chain up to a root is
        // required.
        QTest::newRow("intermediate as the CA, trusted as given") << "server-intermediate.der"
                                                                  << "intermediate-ca.der" << 0;
        // The CA certificate itself is no server certificate and fails the key usage check.
        QTest::newRow("CA certificate is no server") << "ca.der"
                                                     << "ca.der" << int(LibKeyUsage);
    }
    void certificateChecks()
    {
        QFETCH(QString, cert);
        QFETCH(QString, ca);
        QFETCH(int, expected);
        const Bytes certDer = readFixture(cert);
        const Bytes caDer = readFixture(ca);
        // Each row is checked with a plain type-0 frame and with a container frame.
        for (int type : {0, 100}) {
            std::string frame;
            QCOMPARE(server::makeCertificateFrame(certDer, TripleDes, frame, type), 0);
            Output out;
            QCOMPARE(Kovrin_MakeSessionKey(frame.c_str(), &out.text, caDer.data(), long(caDer.size())),
                     expected);
            // A session string is written exactly when the result is 0.
            QCOMPARE(out.text != nullptr, expected == 0);
        }
    }

    // The frame types a session is made from when only containers are accepted, and when every
    // type is: a refused type gives -302 and no session string; in re-make mode the type of the
    // session string counts (types 0, 2 and 3 make type-3 sessions), and a refused one is kept.
    void acceptedFrameTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("containerOnly");
        // Only type 100 is accepted in container-only mode; the plain types 0, 2 and 3 are refused
        // there.
        QTest::newRow("type 0") << 0 << int(ErrFrameType);
        QTest::newRow("type 2") << 2 << int(ErrFrameType);
        QTest::newRow("type 3") << 3 << int(ErrFrameType);
        QTest::newRow("type 100") << 100 << 0;
    }
    void acceptedFrameTypes()
    {
        QFETCH(int, type);
        QFETCH(int, containerOnly);
        const std::string frame = certificateFrame(type, Seed);
        // Each pair is an accepting mode and the result expected from it for this row.
        for (const auto& [accepted, expected] :
             {std::pair{SessionFrames::ContainerOnly, containerOnly}, std::pair{SessionFrames::AnyType, 0}}) {
            Output out;
            QCOMPARE(Kovrin_MakeSessionKeyAccepting(frame.c_str(), &out.text, m_ca.data(), long(m_ca.size()),
                                                    accepted),
                     expected);
            QCOMPARE(out.text != nullptr, expected == 0);
        }

        // A first session made with every type accepted, then used as input to a re-make.
        Output session;
        QCOMPARE(makeSession(frame, session), 0);
        const std::string before = session.text;
        // Because session.text is set, this call re-makes from the session string and ignores the
        // frame "x"; sessions from types 0, 2 and 3 are of type 3 and are refused in
        // container-only mode.
        QCOMPARE(Kovrin_MakeSessionKeyAccepting("x", &session.text, m_ca.data(), long(m_ca.size()),
                                                SessionFrames::ContainerOnly),
                 containerOnly);
        // The string is unchanged exactly when the re-make was refused; a successful re-make of a
        // container session drops the enveloped key, so the text differs.
        QCOMPARE(std::string(session.text) == before, containerOnly != 0);
    }

    // Inputs refused before any key is made; no session string in any case.
    void refusedInputs_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<int>("expected");
        // The certificate bytes become the payload of every hand-made frame below.
        const Bytes cert = readFixture("server.der");
        auto qb = [](const std::string& s) { return QByteArray(s.c_str()); };
        // The good frame is the base for the digest, truncation and CA rows.
        const std::string good = rawSessionFrame(0, TripleDes, cert);
        QTest::newRow("code 16") << qb(rawSessionFrame(0, 16, cert)) << true << int(ErrCipherCode);
        QTest::newRow("code 16 container")
            << qb(rawSessionFrame(100, 16, containerPayload(TagServerCert, {{TagServerCert, cert}}))) << true
            << int(ErrCipherCode);
        QTest::newRow("frame type 1") << qb(rawSessionFrame(1, Seed, cert)) << true << int(ErrFrameType);
        QTest::newRow("frame type 4") << qb(rawSessionFrame(4, Seed, cert)) << true << int(ErrFrameType);
        QTest::newRow("missing CA") << qb(good) << false << int(ErrNullInput);
        std::string altered = good;
        // Character 20 lies inside the Base64 body past the nine-digit prefix; swapping A and B
        // keeps it valid Base64, so only the digest check can catch it.
        altered[20] = altered[20] == 'A' ? 'B' : 'A';
        QTest::newRow("digest mismatch") << qb(altered) << true << int(ErrDigest);
        // Dropping four characters leaves fewer than the nine-digit prefix announces.
        QTest::newRow("truncated") << qb(good.substr(0, good.size() - 4)) << true << int(ErrFrameLength);
        // A letter among the nine length digits is refused before any Base64 is read.
        QTest::newRow("non-digit length") << QByteArray("00000x012AAAA") << true << int(ErrNotDigits);
        // Four characters cannot even hold the nine-digit length.
        QTest::newRow("short digit text") << QByteArray("0000") << true << int(ErrFrameLength);
        // Forty 0x30 bytes decode to no certificate.
        QTest::newRow("not a certificate")
            << qb(rawSessionFrame(3, Aria128, Bytes(40, 0x30))) << true << int(LibCertificate);
        // A certificate with one extra byte after its DER is refused, so the whole payload must be
        // a single certificate.
        QTest::newRow("certificate with trailing bytes") << qb(rawSessionFrame(2, Aria128, [&] {
            Bytes b = cert;
            b.push_back(0);
            return b;
        }())) << true << int(LibCertificate);
        // Header byte 0 of 1 is refused; the envelope's own output writes 2 there.
        QTest::newRow("container header byte 0 below 2")
            << qb(rawSessionFrame(100, Seed, containerPayload(TagServerCert, {{TagServerCert, cert}}, 1, 1)))
            << true << int(ErrContainerHeader);
        QTest::newRow("container header byte 1 zero")
            << qb(rawSessionFrame(100, Seed, containerPayload(TagServerCert, {{TagServerCert, cert}}, 2, 0)))
            << true << int(ErrContainerHeader);
        // A container whose fields hold only an option yields no certificate to verify.
        QTest::newRow("container without certificate")
            << qb(rawSessionFrame(100, Seed,
                                  containerPayload(TagOption, {{TagOption, optionBytes(1, 1, "x")}})))
            << true << int(LibCertificate);
        // Flags announce two fields but only one follows, so the reader runs out of fields.
        QTest::newRow("container announces more fields than it has")
            << qb(rawSessionFrame(100, Seed,
                                  containerPayload(TagServerCert | TagOption, {{TagServerCert, cert}})))
            << true << int(ErrFieldTag);
        // The last 10 bytes of the certificate value are cut while its stated length stays, so the
        // value ends before its length; the envelope reports ErrNotDigits.
        QTest::newRow("container field longer than the payload") << qb(rawSessionFrame(100, Seed, [&] {
            Bytes p = containerPayload(TagServerCert, {{TagServerCert, cert}});
            p.resize(p.size() - 10);
            return p;
        }())) << true << int(ErrNotDigits);
        // A server frame that already holds a key and IV field is refused, as the app writes that
        // field itself.
        QTest::newRow("container already carries key and IV")
            << qb(rawSessionFrame(100, Seed,
                                  containerPayload(TagServerCert | TagKeyIv,
                                                   {{TagServerCert, cert}, {TagKeyIv, Bytes(32, 7)}})))
            << true << int(ErrOutputNotEmpty);
        QTest::newRow("container already carries an enveloped key")
            << qb(rawSessionFrame(
                   100, Seed,
                   containerPayload(TagServerCert | TagEnvelopedKey,
                                    {{TagEnvelopedKey, Bytes(64, 0x30)}, {TagServerCert, cert}})))
            << true << int(ErrOutputNotEmpty);
        // The flag word carries 0x00000100 in place of TagEnvelopedKey while the field keeps
        // TagEnvelopedKey; the frame is still refused with ErrOutputNotEmpty.
        QTest::newRow("enveloped key named by its low bit")
            << qb(rawSessionFrame(
                   100, Seed,
                   containerPayload(TagServerCert | 0x00000100u,
                                    {{TagServerCert, cert}, {TagEnvelopedKey, Bytes(64, 0x30)}})))
            << true << int(ErrOutputNotEmpty);
    }
    void refusedInputs()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, withCa);
        QFETCH(int, expected);
        Output out;
        // Rows without a CA pass a null pointer and a zero length.
        const int rc =
            withCa ? Kovrin_MakeSessionKey(frame.constData(), &out.text, m_ca.data(), long(m_ca.size()))
                   : Kovrin_MakeSessionKey(frame.constData(), &out.text, nullptr, 0);
        QCOMPARE(rc, expected);
        QVERIFY(out.text == nullptr);
        // A non-null CA pointer with a zero length is refused the same way.
        if (!withCa) {
            QCOMPARE(Kovrin_MakeSessionKey(frame.constData(), &out.text, m_ca.data(), 0), int(ErrNullInput));
            QVERIFY(out.text == nullptr);
        }
    }

    void nullArguments()
    {
        Output out;
        // A null frame with no session present is refused with ErrNullInput.
        QCOMPARE(Kovrin_MakeSessionKey(nullptr, &out.text, m_ca.data(), long(m_ca.size())),
                 int(ErrNullInput));
        const std::string frame = certificateFrame(100, Seed);
        // A null output pointer is refused even for a valid frame.
        QCOMPARE(Kovrin_MakeSessionKey(frame.c_str(), nullptr, m_ca.data(), long(m_ca.size())),
                 int(ErrNullInput));
        QVERIFY(out.text == nullptr);
    }

    // Types 0, 2 and 3 give a type-3 session: enveloped key, key, IV; the enveloped key opens to
    // that same key and IV.
    void plainFrameSession_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        for (int type : {0, 2, 3})
            for (int code : {int(TripleDes), int(Seed), int(Aria128)})
                QTest::addRow("type %d code %d", type, code) << type << code;
    }
    void plainFrameSession()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        Output out;
        // Types 0, 2 and 3 all give a session frame of type 3.
        QCOMPARE(makeSession(certificateFrame(type, code), out), 0);
        const Bytes decoded = decodeFrame(out.text);
        QVERIFY(decoded.size() > 2);
        QCOMPARE(int(decoded[0]), 3);
        QCOMPARE(int(decoded[1]), code);
        const std::size_t n = keyIvSize(code);
        // elementLength covers tag, length bytes and content of the EnvelopedData, so what follows
        // it must be exactly key plus IV, e.g. 32 bytes for SEED.
        const std::size_t envLen = der::elementLength(decoded.data() + 2, decoded.size() - 2);
        QCOMPARE(envLen + n, decoded.size() - 2);
        // The last n bytes of the session are the key followed by the IV.
        const Bytes keyIv(decoded.end() - long(n), decoded.end());

        SecretBytes content;
        // The EnvelopedData opens with the server key to the same bytes the session carries in the
        // clear.
        QCOMPARE(m_server.unwrapEnvelopedKey(decoded.data() + 2, envLen, content), 0);
        QVERIFY(Bytes(content.begin(), content.end()) == keyIv);

        SessionKeys keys;
        // The server half splits the session string into code, key and IV.
        QCOMPARE(m_server.sessionFromSessionString(out.text, keys), 0);
        QCOMPARE(keys.code, code);
        Bytes joined(keys.key.begin(), keys.key.end());
        joined.insert(joined.end(), keys.iv.begin(), keys.iv.end());
        // Key then IV together equal the session's tail.
        QVERIFY(joined == keyIv);
    }

    // Every session has its own key, and the envelope's own content key is another one.
    void freshKeys()
    {
        Output a;
        Output b;
        // Two sessions from the same certificate frame and code.
        QCOMPARE(makeSession(certificateFrame(3, Seed), a), 0);
        QCOMPARE(makeSession(certificateFrame(3, Seed), b), 0);
        const Bytes da = decodeFrame(a.text);
        const Bytes db = decodeFrame(b.text);
        // For SEED the last 32 bytes are key and IV.
        const Bytes keyA(da.end() - 32, da.end());
        QVERIFY(keyA != Bytes(db.end() - 32, db.end()));
        // The key must not show up inside the EnvelopedData in the clear.
        QVERIFY(std::search(da.begin() + 2, da.end() - 32, keyA.begin(), keyA.begin() + 16) == da.end() - 32);
    }

    // A container session: enveloped key, option (only when its byte 0 is 1, as received), key
    // and IV, in that order, with the flag word of the fields present.
    void containerSession_data()
    {
        QTest::addColumn<int>("code");
        // An empty value means certificateFrame gets a null option pointer.
        QTest::addColumn<QByteArray>("option"); // empty: no option field
        QTest::addColumn<bool>("optionCopied");
        const auto qb = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
        };
        for (int code : {int(TripleDes), int(Seed), int(Aria128)}) {
            QTest::addRow("code %d without option", code) << code << QByteArray() << false;
            QTest::addRow("code %d extra and device", code)
                << code << qb(optionBytes(1, 1, "extra-text")) << true;
        }
        // Byte 0 of 0 does not copy the option, even with the device byte set.
        QTest::newRow("byte 0 is 0, byte 1 is 1") << int(Seed) << qb(optionBytes(0, 1, "x")) << false;
        // Byte 0 of 2 also leaves the option out, so only 1 copies it.
        QTest::newRow("byte 0 is 2") << int(Seed) << qb(optionBytes(2, 0, "x")) << false;
        // A one-byte option of 1 is copied even though it has no device byte.
        QTest::newRow("one byte, 1") << int(Aria128) << QByteArray("\x01", 1) << true;
    }
    void containerSession()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, option);
        QFETCH(bool, optionCopied);
        const Bytes optionValue(option.begin(), option.end());
        Output out;
        // The option is passed only when the row gives one.
        QCOMPARE(makeSession(certificateFrame(100, code, option.isEmpty() ? nullptr : &optionValue), out), 0);
        const Bytes decoded = decodeFrame(out.text);
        QCOMPARE(int(decoded[0]), 100);
        QCOMPARE(int(decoded[1]), code);
        // Container header bytes are 2 then 1 in the envelope's output.
        QCOMPARE(int(decoded[2]), 2);
        QCOMPARE(int(decoded[3]), 1);
        std::uint32_t flags = 0;
        const std::vector<Field> fields = walkFields(decoded, &flags);
        // The flag word differs between the two cases only by the option field.
        QCOMPARE(flags, optionCopied ? 0x01060100u : 0x01040100u);
        // Enveloped key and key-and-IV fields are always there; the option makes three.
        QCOMPARE(fields.size(), optionCopied ? std::size_t(3) : std::size_t(2));
        QCOMPARE(fields.front().tag, std::uint32_t(TagEnvelopedKey));
        QCOMPARE(fields.back().tag, std::uint32_t(TagKeyIv));
        QCOMPARE(fields.back().value.size(), keyIvSize(code));
        if (optionCopied) {
            QCOMPARE(fields[1].tag, std::uint32_t(TagOption));
            QVERIFY(fields[1].value == optionValue);
        }
        // The sizes add up: nothing follows the last field.
        std::size_t total = 8;
        for (const auto& f : fields)
            total += 13 + f.value.size();
        QCOMPARE(total, decoded.size());

        SecretBytes content;
        // The enveloped key field opens to exactly the key-and-IV field.
        QCOMPARE(
            m_server.unwrapEnvelopedKey(fields.front().value.data(), fields.front().value.size(), content),
            0);
        QVERIFY(Bytes(content.begin(), content.end()) == fields.back().value);
    }

    // The server's fields may come in any order and with unknown tags among the counted ones.
    void containerFieldOrder()
    {
        // Byte 0 of 1 so the option is copied into the session.
        const Bytes option = optionBytes(1, 0, "abc");
        // Option first, then an unknown tag, then the certificate last.
        const std::string frame =
            rawSessionFrame(100, Aria128,
                            containerPayload(TagServerCert | TagOption, {{TagOption, option},
                                                                         {0x00000001u, Bytes{9, 9}},
                                                                         {TagServerCert, m_serverCert}}));
        Output out;
        // Flags name two fields: option and the unknown one are read; no certificate is reached.
        QCOMPARE(makeSession(frame, out), int(LibCertificate));
        // Three fields announced, so the third one, the certificate, is read too.
        const std::string frame2 = rawSessionFrame(
            100, Aria128,
            containerPayload(
                TagServerCert | TagOption | TagKeyIv,
                {{TagOption, option}, {0x00000001u, Bytes{9, 9}}, {TagServerCert, m_serverCert}}));
        QCOMPARE(makeSession(frame2, out), 0);
        std::uint32_t flags = 0;
        const std::vector<Field> fields = walkFields(decodeFrame(out.text), &flags);
        // The output flag word is the same as for a container session with a copied option,
        // whatever the input order.
        QCOMPARE(flags, 0x01060100u);
        QVERIFY(findField(fields, TagOption) && findField(fields, TagOption)->value == option);
    }

    // Re-make mode: types 0/2/3 become type 2 with the same payload; a container loses its
    // enveloped key and the option's bytes 1 and 2; no certificate is needed.
    void remake_data()
    {
        QTest::addColumn<int>("serverType");
        QTest::addColumn<bool>("withOption");
        QTest::newRow("type-3 session") << 3 << false;
        QTest::newRow("container session") << 100 << false;
        QTest::newRow("container session with option") << 100 << true;
    }
    void remake()
    {
        QFETCH(int, serverType);
        QFETCH(bool, withOption);
        // Byte 1 is the device byte and byte 2 is filler; both are expected zero after the
        // re-make.
        const Bytes option = optionBytes(1, 1, "tail");
        Output out;
        QCOMPARE(makeSession(certificateFrame(serverType, Seed, withOption ? &option : nullptr), out), 0);
        const Bytes before = decodeFrame(out.text);
        // The old pointer is kept to check that the re-make hands back a new buffer.
        const char* old = out.text;
        // The server frame is not looked at in this mode (only required to be there); no CA either.
        QCOMPARE(Kovrin_MakeSessionKey("x", &out.text, nullptr, 0), 0);
        QVERIFY(out.text != old);
        const Bytes after = decodeFrame(out.text);
        if (serverType == 3) {
            QCOMPARE(int(after[0]), 2);
            // Everything after the type byte, code included, stays the same.
            QVERIFY(Bytes(after.begin() + 1, after.end()) == Bytes(before.begin() + 1, before.end()));
        } else {
            QCOMPARE(int(after[0]), 100);
            std::uint32_t flags = 0;
            const std::vector<Field> fields = walkFields(after, &flags);
            std::uint32_t beforeFlags = 0;
            const std::vector<Field> beforeFields = walkFields(before, &beforeFlags);
            // The enveloped key flag is gone from the word, while the option flag stays when the
            // option does.
            QCOMPARE(flags, withOption ? 0x00060000u : 0x00040000u);
            QVERIFY(findField(fields, TagEnvelopedKey) == nullptr);
            // Key and IV carry over unchanged from the first session.
            QVERIFY(findField(fields, TagKeyIv)->value == findField(beforeFields, TagKeyIv)->value);
            if (withOption) {
                Bytes expected = option;
                expected[1] = 0;
                expected[2] = 0;
                QVERIFY(findField(fields, TagOption)->value == expected);
                // With the enveloped key gone, the option is the first field.
                QCOMPARE(fields.front().tag, std::uint32_t(TagOption));
            }
        }
        // The re-made session still encrypts, and a server that knows the keys reads it.
        SessionKeys keys;
        const unsigned char plain[] = "after re-make";
        Output frame;
        // sizeof plain counts the literal's terminating NUL, so that byte is encrypted and
        // compared too.
        QCOMPARE(Kovrin_EncData1(out.text, plain, long(sizeof plain), &frame.text), 0);
        // A type-2 session keeps its key and IV as the last 32 bytes; a container keeps them in
        // its key-and-IV field.
        const Bytes keyIv = serverType == 3 ? Bytes(after.end() - 32, after.end()) : [&] {
            std::uint32_t f = 0;
            return findField(walkFields(after, &f), TagKeyIv)->value;
        }();
        // SEED uses a 16-byte key followed by a 16-byte IV.
        keys.code = Seed;
        keys.key.assign(keyIv.begin(), keyIv.begin() + 16);
        keys.iv.assign(keyIv.begin() + 16, keyIv.end());
        Request request;
        // The server is handed the keys directly, as a re-made session carries no enveloped key.
        QCOMPARE(m_server.decryptRequest(frame.text, request, &keys), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(request.plain.data()), int(request.plain.size())),
                 QByteArray(reinterpret_cast<const char*>(plain), int(sizeof plain)));
    }

    void remakeRefused_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<int>("expected");
        auto qb = [](const std::string& s) { return QByteArray(s.c_str()); };
        // Only an option field, so no key and IV are there to re-make from.
        QTest::newRow("container without key and IV")
            << qb(rawSessionFrame(100, Seed,
                                  containerPayload(TagOption, {{TagOption, optionBytes(1, 0, "")}})))
            << int(ErrNullInput);
        QTest::newRow("code 16") << qb(rawSessionFrame(3, 16, Bytes(40, 1))) << int(ErrCipherCode);
        QTest::newRow("type 5") << qb(rawSessionFrame(5, Seed, Bytes(40, 1))) << int(ErrFrameType);
        std::string altered = rawSessionFrame(3, Seed, Bytes(40, 1));
        // Character 12 is in the Base64 body, so the digest no longer matches.
        altered[12] = altered[12] == 'A' ? 'B' : 'A';
        QTest::newRow("digest") << qb(altered) << int(ErrDigest);
    }
    void remakeRefused()
    {
        QFETCH(QByteArray, session);
        QFETCH(int, expected);
        // The session must be one of the envelope's output buffers.
        Output out;
        // The buffer comes from allocateOutput since a re-make may replace it; one byte is added
        // for the terminator.
        out.text = static_cast<char*>(allocateOutput(std::size_t(session.size()) + 1));
        std::memcpy(out.text, session.constData(), std::size_t(session.size()));
        const char* old = out.text;
        // Each refusal leaves the pointer and the string exactly as they were.
        QCOMPARE(Kovrin_MakeSessionKey("x", &out.text, m_ca.data(), long(m_ca.size())), expected);
        QVERIFY(out.text == old);
        QCOMPARE(QByteArray(out.text), session);
    }

    // Stock OpenSSL opens the EnvelopedData we write (ARIA through the registered alias), and
    // its structure carries the identifiers of the table.
    void envelopeInterop_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cipherOid");
        // Expected content-encryption algorithm identifiers, compared in the DER walk below.
        QTest::newRow("triple DES") << int(TripleDes) << "1.2.840.113549.3.7";
        QTest::newRow("SEED") << int(Seed) << "1.2.410.200004.1.4";
        QTest::newRow("ARIA-128") << int(Aria128) << "1.2.410.100001.1.20";
    }
    void envelopeInterop()
    {
        QFETCH(int, code);
        QFETCH(QString, cipherOid);
        Output out;
        QCOMPARE(makeSession(certificateFrame(100, code), out), 0);
        std::uint32_t flags = 0;
        const std::vector<Field> fields = walkFields(decodeFrame(out.text), &flags);
        const Bytes env = findField(fields, TagEnvelopedKey)->value;
        const Bytes keyIv = findField(fields, TagKeyIv)->value;

        // Stock CMS_decrypt with the server's key.
        if (code == Aria128)
            server::registerAriaAlias();
        const unsigned char* p = env.data();
        std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
            d2i_CMS_ContentInfo(nullptr, &p, long(env.size())), CMS_ContentInfo_free);
        QVERIFY(cms);
        // d2i reads the whole buffer, so the field holds nothing after the ContentInfo.
        QCOMPARE(p, env.data() + env.size());
        const std::string pem = readText("server.key.pem");
        std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                         BIO_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
        const unsigned char* cp = m_serverCert.data();
        std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &cp, long(m_serverCert.size())),
                                                         X509_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> plain(BIO_new(BIO_s_mem()), BIO_free);
        // CMS_BINARY keeps the content bytes as they are, with no text translation.
        QCOMPARE(CMS_decrypt(cms.get(), key.get(), cert.get(), nullptr, plain.get(), CMS_BINARY), 1);
        char* data = nullptr;
        const long n = BIO_get_mem_data(plain.get(), &data);
        // The decrypted content is exactly the session's key-and-IV field.
        QVERIFY(Bytes(data, data + n) == keyIv);

        // The recipient: KTRI v0 by issuer and serial, rsaEncryption with NULL parameters.
        STACK_OF(CMS_RecipientInfo)* ris = CMS_get0_RecipientInfos(cms.get());
        // One recipient, using key transport.
        QCOMPARE(sk_CMS_RecipientInfo_num(ris), 1);
        CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(ris, 0);
        QCOMPARE(CMS_RecipientInfo_type(ri), CMS_RECIPINFO_TRANS);
        // The recipient is identified by issuer and serial of the server certificate; 0 means it
        // matches.
        QCOMPARE(CMS_RecipientInfo_ktri_cert_cmp(ri, cert.get()), 0);
        X509_ALGOR* alg = nullptr;
        QCOMPARE(CMS_RecipientInfo_ktri_get0_algs(ri, nullptr, nullptr, &alg), 1);
        const ASN1_OBJECT* algOid = nullptr;
        int paramType = 0;
        X509_ALGOR_get0(&algOid, &paramType, nullptr, alg);
        QCOMPARE(OBJ_obj2nid(algOid), NID_rsaEncryption);
        // The key-encryption parameters are an explicit NULL.
        QCOMPARE(paramType, V_ASN1_NULL);

        // Walk the DER: ContentInfo { envelopedData, [0] { EnvelopedData { 0, SET, ECI } } }.
        const Element contentInfo = element(env.data(), long(env.size()));
        QCOMPARE(contentInfo.tag, 0x30);
        // The ContentInfo takes the whole buffer.
        QCOMPARE(contentInfo.next, env.data() + env.size());
        const Element type = element(contentInfo.content, contentInfo.length);
        // Content type must be id-envelopedData.
        QVERIFY(elementIs(type, 0x06, oidContent("1.2.840.113549.1.7.3")));
        const Element explicit0 = element(type.next, contentInfo.next - type.next);
        QCOMPARE(explicit0.tag, 0xA0);
        const Element enveloped = element(explicit0.content, explicit0.length);
        QCOMPARE(enveloped.tag, 0x30);
        const Element version = element(enveloped.content, enveloped.length);
        // EnvelopedData version 0.
        QVERIFY(elementIs(version, 0x02, Bytes{0}));
        const Element recipients = element(version.next, enveloped.next - version.next);
        QCOMPARE(recipients.tag, 0x31);
        const Element ktri = element(recipients.content, recipients.length);
        // First element of the recipient info is its version, also 0.
        QVERIFY(elementIs(element(ktri.content, ktri.length), 0x02, Bytes{0}));
        const Element eci = element(recipients.next, enveloped.next - recipients.next);
        QCOMPARE(eci.tag, 0x30);
        // The encrypted content info ends the EnvelopedData, so no attributes follow.
        QCOMPARE(eci.next, enveloped.next); // no unprotected attributes
        const Element dataType = element(eci.content, eci.length);
        // Encrypted content type is id-data.
        QVERIFY(elementIs(dataType, 0x06, oidContent("1.2.840.113549.1.7.1")));
        const Element algorithm = element(dataType.next, eci.next - dataType.next);
        QCOMPARE(algorithm.tag, 0x30);
        const Element cipher = element(algorithm.content, algorithm.length);
        QVERIFY(elementIs(cipher, 0x06, oidContent(cipherOid.toLatin1().constData())));
        const Element iv = element(cipher.next, algorithm.next - cipher.next);
        QCOMPARE(iv.tag, 0x04);
        // The IV has one block: 8 bytes for triple DES, 16 for SEED and ARIA.
        QCOMPARE(std::size_t(iv.length), code == TripleDes ? std::size_t(8) : std::size_t(16));
        QCOMPARE(iv.next, algorithm.next);
        const Element encrypted = element(algorithm.next, eci.next - algorithm.next);
        // The encrypted content is implicit [0], primitive, tag 0x80.
        QCOMPARE(encrypted.tag, 0x80);
        QCOMPARE(encrypted.next, eci.next);
        // The session key and IV travel encrypted: 32 bytes plus one padding block.
        QCOMPARE(std::size_t(encrypted.length), std::size_t(32) + (code == TripleDes ? 8 : 16));
    }

    void derWriter()
    {
        Bytes out;
        // 0x7F fits the short form; 0x80 needs 0x81 then one byte; 0x1234 needs 0x82 then two
        // bytes.
        der::appendLength(out, 0x7F);
        der::appendLength(out, 0x80);
        der::appendLength(out, 0x1234);
        QVERIFY(out == (Bytes{0x7F, 0x81, 0x80, 0x82, 0x12, 0x34}));
        // The encoder agrees with OpenSSL for a long multi-byte arc.
        QVERIFY(der::encodeOid({1, 2, 840, 113549, 1, 1, 1}) == oidContent("1.2.840.113549.1.1.1"));
        // Under root 2 the second arc may exceed 39, so the first subidentifier 2*40+999 = 1079
        // takes two base-128 bytes.
        QVERIFY(der::encodeOid({2, 999, 3}) == oidContent("2.999.3"));
        // A root above 2 and a single arc both give an empty result.
        QVERIFY(der::encodeOid({3, 1}).empty());
        QVERIFY(der::encodeOid({1}).empty());
        Bytes integer;
        // 0x80 would read as negative, so a leading 0 byte keeps it positive.
        der::appendSmallInteger(integer, 0x80);
        QVERIFY(integer == (Bytes{0x02, 0x02, 0x00, 0x80}));
        // 30 82 00 02 gives a four-byte header and two content bytes, total 6; the trailing 0xFF
        // lies outside the element.
        const Bytes element{0x30, 0x82, 0x00, 0x02, 0x05, 0x00, 0xFF};
        QCOMPARE(der::elementLength(element.data(), element.size()), std::size_t(6));
        // Only 5 bytes are there for a 6-byte element, so 0.
        QCOMPARE(der::elementLength(element.data(), 5), std::size_t(0));
        const Bytes indefinite{0x30, 0x80, 0x00, 0x00};
        // Indefinite length is refused with 0.
        QCOMPARE(der::elementLength(indefinite.data(), indefinite.size()), std::size_t(0));
        // Eight length bytes of 0xFF are refused with 0.
        const Bytes hugeLength{0x30, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        QCOMPARE(der::elementLength(hugeLength.data(), hugeLength.size()), std::size_t(0));
    }

    // Requests made by the app are read by the server half; replies made by the server half are
    // read by the app.
    void requestAndReply_data()
    {
        QTest::addColumn<int>("serverType");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("withOption");
        QTest::addColumn<int>("replyType");
        for (int code : {int(TripleDes), int(Seed), int(Aria128)}) {
            // Plain sessions answered with the other plain reply type.
            QTest::addRow("type 0, code %d, reply 3", code) << 0 << code << false << 3;
            QTest::addRow("type 3, code %d, reply 2", code) << 3 << code << false << 2;
            QTest::addRow("container, code %d, reply 100", code) << 100 << code << false << 100;
            QTest::addRow("container with option, code %d, reply 100", code) << 100 << code << true << 100;
        }
        // A container session answered with a type-2 reply.
        QTest::newRow("container, reply 2") << 100 << int(Seed) << true << 2;
    }
    void requestAndReply()
    {
        QFETCH(int, serverType);
        QFETCH(int, code);
        QFETCH(bool, withOption);
        QFETCH(int, replyType);
        const Bytes option = optionBytes(1, 1, "extra bytes");
        Output session;
        QCOMPARE(makeSession(certificateFrame(serverType, code, withOption ? &option : nullptr), session), 0);

        // The explicit length keeps the literal's embedded bytes; a NUL and 300 'r' follow, so the
        // text spans many cipher blocks.
        const QByteArray requestText = QByteArray("header\x1f"
                                                  "data with a NUL ",
                                                  21) +
                                       QByteArray(1, '\0') + QByteArray(300, 'r');
        Output request;
        QCOMPARE(Kovrin_EncData1(session.text,
                                 reinterpret_cast<const unsigned char*>(requestText.constData()),
                                 requestText.size(), &request.text),
                 0);
        Request received;
        QCOMPARE(m_server.decryptRequest(request.text, received), 0);
        // Sessions from types 0 and 3 encrypt as type-3 requests, containers as type 100.
        QCOMPARE(received.frameType, serverType == 100 ? 100 : 3);
        QCOMPARE(received.code, code);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received.plain.data()), int(received.plain.size())),
                 requestText);
        // The server sees extra and device fields only when the option was copied.
        QCOMPARE(received.hasExtra, withOption);
        QCOMPARE(received.hasDevice, withOption);
        if (withOption) {
            QCOMPARE(std::string(received.extra.begin(), received.extra.end()), std::string("extra bytes"));
            // The device field is "iPhone" padded to ten characters, then the bundle identifier.
            QCOMPARE(std::string(received.device.begin(), received.device.end()),
                     std::string("iPhone    ") + kSessionBundleId);
        }

        // The server's view of the session matches the one the app keeps.
        SessionKeys fromRequest;
        // The server recovers the same keys from the request as from the session string.
        QCOMPARE(m_server.sessionFromRequest(request.text, fromRequest), 0);
        SessionKeys fromSession;
        QCOMPARE(m_server.sessionFromSessionString(session.text, fromSession), 0);
        QVERIFY(fromRequest.key == fromSession.key && fromRequest.iv == fromSession.iv);
        QCOMPARE(fromRequest.code, code);

        const QByteArray replyText = QByteArray("reply\0with NUL", 14) + QByteArray(70, 'x');
        std::string reply;
        // The reply is encrypted with the session the request carried.
        QCOMPARE(encryptReply(received.session, replyType,
                              reinterpret_cast<const unsigned char*>(replyText.constData()),
                              std::size_t(replyText.size()), reply),
                 0);
        // The reply frame has the type asked for.
        QCOMPARE(int(decodeFrame(reply.c_str())[0]), replyType);
        // Two replies back to back decrypt as one text.
        std::string second;
        QCOMPARE(
            encryptReply(received.session, replyType, reinterpret_cast<const unsigned char*>("!"), 1, second),
            0);
        // Two frames back to back as one text.
        const std::string both = reply + second;
        Output plain;
        long plainLen = 0;
        // One DecData call decrypts both frames and joins their plaintexts.
        QCOMPARE(Kovrin_DecData(session.text, both.c_str(), &plain.bytes, &plainLen), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(plain.bytes), int(plainLen)), replyText + "!");
    }

    // A reply under another cipher code than the session's is refused by the app.
    void replyUnderAnotherCode()
    {
        Output session;
        QCOMPARE(makeSession(certificateFrame(100, Seed), session), 0);
        SessionKeys keys;
        QCOMPARE(m_server.sessionFromSessionString(session.text, keys), 0);
        // Same key and IV sizes, so only the cipher code differs from the session.
        keys.code = Aria128; // same key and IV sizes, other cipher
        std::string reply;
        QCOMPARE(encryptReply(keys, 100, reinterpret_cast<const unsigned char*>("abc"), 3, reply), 0);
        Output plain;
        long plainLen = 0;
        // The app checks the frame's code against its session and refuses it.
        QCOMPARE(Kovrin_DecData(session.text, reply.c_str(), &plain.bytes, &plainLen), int(ErrCipherCode));
    }

    void serverRefusals()
    {
        Output session;
        QCOMPARE(makeSession(certificateFrame(100, TripleDes), session), 0);
        SessionKeys keys;
        QCOMPARE(m_server.sessionFromSessionString(session.text, keys), 0);
        SessionKeys again;
        // A SessionKeys whose code is already set is refused as output, so the target must start
        // empty.
        again.code = 1;
        QCOMPARE(m_server.sessionFromSessionString(session.text, again), int(ErrOutputNotEmpty));

        std::string out;
        // Reply type 5 is refused.
        QCOMPARE(encryptReply(keys, 5, reinterpret_cast<const unsigned char*>("a"), 1, out),
                 int(ErrFrameType));
        // A null plaintext is refused.
        QCOMPARE(encryptReply(keys, 2, nullptr, 0, out), int(ErrNullInput));
        // A type-3 reply from these keys ends with ErrNullInput.
        QCOMPARE(encryptReply(keys, 3, reinterpret_cast<const unsigned char*>("a"), 1, out),
                 int(ErrNullInput));
        SessionKeys badCode;
        badCode.code = 16;
        QCOMPARE(encryptReply(badCode, 2, reinterpret_cast<const unsigned char*>("a"), 1, out),
                 int(ErrCipherCode));

        // Another server cannot open the enveloped key.
        ServerIdentity other;
        // A second identity with its own certificate and key.
        QCOMPARE(other.load(readFixture("server-otherca.der"), readText("server-otherca.key.pem")), 0);
        Output request;
        QCOMPARE(
            Kovrin_EncData1(session.text, reinterpret_cast<const unsigned char*>("abc"), 3, &request.text),
            0);
        Request received;
        // It cannot open the enveloped key, and no plaintext is left in the request.
        QCOMPARE(other.decryptRequest(request.text, received), int(LibEnvelope));
        QVERIFY(received.plain.empty());

        // A type-2 request needs a known session.
        std::string type2;
        // A type-2 frame carries no enveloped key, so the server needs the keys given.
        QCOMPARE(encryptReply(keys, 2, reinterpret_cast<const unsigned char*>("abc"), 3, type2), 0);
        Request r2;
        // Without keys the type-2 request is refused; with them it decrypts.
        QCOMPARE(m_server.decryptRequest(type2.c_str(), r2), int(ErrNullInput));
        QCOMPARE(m_server.decryptRequest(type2.c_str(), r2, &keys), 0);
        QCOMPARE(std::string(r2.plain.begin(), r2.plain.end()), std::string("abc"));

        // Loading refuses a key that does not match the certificate.
        ServerIdentity mismatched;
        // A key that does not fit the certificate is refused, and so are files that are not there.
        QCOMPARE(mismatched.load(m_serverCert, readText("server-otherca.key.pem")), int(LibCertificate));
        QCOMPARE(mismatched.loadFiles("/nonexistent/cert.der", "/nonexistent/key.pem"), int(LibCertificate));
        std::string frame;
        // Certificate frames check the code, an empty certificate and the frame type.
        QCOMPARE(server::makeCertificateFrame(m_serverCert, 16, frame), int(ErrCipherCode));
        QCOMPARE(server::makeCertificateFrame(Bytes{}, Seed, frame), int(ErrNullInput));
        QCOMPARE(server::makeCertificateFrame(m_serverCert, Seed, frame, 7), int(ErrFrameType));
    }

    void internalOperations()
    {
        SecretBytes keyIv;
        // Code 16 is refused before any key is made.
        QCOMPARE(Kovrin_GenKeyAndIv(16, keyIv), int(ErrCipherCode));
        QCOMPARE(Kovrin_GenKeyAndIv(TripleDes, keyIv), 0);
        // Triple DES yields 32 bytes of key and IV together.
        QCOMPARE(keyIv.size(), std::size_t(32));
        // keyIv already holds bytes, so a second call refuses to overwrite it.
        QCOMPARE(Kovrin_GenKeyAndIv(Seed, keyIv), int(ErrOutputNotEmpty));

        // No CA means ErrNullInput.
        QCOMPARE(Kovrin_VerifyCert(m_serverCert.data(), m_serverCert.size(), nullptr, 0), int(ErrNullInput));
        QCOMPARE(Kovrin_VerifyCert(m_serverCert.data(), m_serverCert.size(), m_ca.data(), m_ca.size()), 0);
        // A certificate or CA cut by one byte no longer parses.
        QCOMPARE(Kovrin_VerifyCert(m_serverCert.data(), m_serverCert.size() - 1, m_ca.data(), m_ca.size()),
                 int(LibCertificate));
        QCOMPARE(Kovrin_VerifyCert(m_serverCert.data(), m_serverCert.size(), m_ca.data(), m_ca.size() - 1),
                 int(LibCertificate));

        // The output must start empty.
        Bytes der{1};
        QCOMPARE(Kovrin_EnvelopeKey(Seed, m_serverCert.data(), m_serverCert.size(), keyIv.data(),
                                    keyIv.size(), der),
                 int(ErrOutputNotEmpty));
        der.clear();
        // No key and IV to envelope.
        QCOMPARE(Kovrin_EnvelopeKey(Seed, m_serverCert.data(), m_serverCert.size(), nullptr, 0, der),
                 int(ErrNullInput));
        // Code 12 is not a known cipher code.
        QCOMPARE(
            Kovrin_EnvelopeKey(12, m_serverCert.data(), m_serverCert.size(), keyIv.data(), keyIv.size(), der),
            int(ErrCipherCode));
        QCOMPARE(Kovrin_EnvelopeKey(Seed, m_serverCert.data(), m_serverCert.size(), keyIv.data(),
                                    keyIv.size(), der),
                 0);
        SecretBytes content;
        QCOMPARE(m_server.unwrapEnvelopedKey(der.data(), der.size(), content), 0);
        // Enveloping then unwrapping gives back the triple DES key and IV.
        QVERIFY(content == keyIv);
        content.clear();
        // One byte short of the DER and the envelope no longer opens.
        QCOMPARE(m_server.unwrapEnvelopedKey(der.data(), der.size() - 1, content), int(LibEnvelope));
    }
};

// The tests need no GUI, so a core application runs them.
QTEST_GUILESS_MAIN(TstKovrinSession)
#include "tst_kovrin_session.moc"
