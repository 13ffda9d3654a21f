// Envelope costs beside the raw cost of the same work done directly with OpenSSL:
//   - a message encrypted (Kovrin_EncData1) and decrypted (Kovrin_DecData) under a type-100
//     session, against cipher + SHA-1 + Base64 of the same bytes both ways, counted two ways:
//       wire:  the bytes the frame format carries - the session string read (Base64, SHA-1) on
//              each side and the enveloped key that every type-100 message holds, besides the
//              message itself. This is what any implementation of the format must do, so it is
//              the baseline of the target;
//       plain: the message bytes alone in a frame of their own, for reference only: at small
//              sizes the session and the enveloped key (about 800 Base64 characters each way)
//              outweigh the message, so no implementation of the format can come near it there;
//   - a session made (Kovrin_MakeSessionKey, type-100 certificate frame), against parsing the two
//     certificates, verifying the server's and one RSA-2048 encryption.
//   - at 64 KiB, the envelope's throughput as a share of the cipher's own round trip (encrypt then
//     decrypt with one context, as `openssl speed` runs it): counter "share", target at least 85%.
// The envelope and its raw counterparts run interleaved inside one benchmark (the same load for
// both), and their time ratio is reported as the counters "plain" / "wire" / "ratio" / "share"; a
// summary table follows the usual output. Target: the wire ratio (and the session ratio) at most
// 1.3.
//
// The C library is told not to hand freed heap memory back to the system (glibc trims the heap top
// after every large free): otherwise the time goes to page faults whose number depends on the
// order of allocations and frees rather than on the work, which skews both sides at 64 KiB.
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"
#include "net/envelope/KovrinServer.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kovrin::Bytes;
using Clock = std::chrono::steady_clock;

Bytes readPki(const char* name)
{
    const std::string path = std::string(HC_SOURCE_DIR) + "/tests/data/pki/" + name;
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.empty()) {
        std::fprintf(stderr, "missing %s\n", path.c_str());
        std::exit(1);
    }
    return b;
}

const Bytes& caCert()
{
    static const Bytes b = readPki("ca.der");
    return b;
}
const Bytes& serverCert()
{
    static const Bytes b = readPki("server.der");
    return b;
}

std::string serverFrame(int code)
{
    std::string frame;
    if (kovrin::server::makeCertificateFrame(serverCert(), code, frame) != 0)
        std::abort();
    return frame;
}

// One session per cipher code, made once.
const char* sessionFor(int code)
{
    static std::map<int, char*> sessions;
    char*& s = sessions[code];
    if (s == nullptr) {
        const std::string frame = serverFrame(code);
        if (Kovrin_MakeSessionKey(frame.c_str(), &s, caCert().data(), long(caCert().size())) != 0)
            std::abort();
    }
    return s;
}

const char* cipherName(int code)
{
    return code == 32 ? "DES-EDE3-CBC" : code == 48 ? "SEED-CBC" : "ARIA-128-CBC";
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One message through the envelope both ways.
bool envelopeRoundTrip(const char* session, const Bytes& plain)
{
    char* frame = nullptr;
    bool ok = Kovrin_EncData1(session, plain.data(), long(plain.size()), &frame) == 0;
    unsigned char* out = nullptr;
    long outLen = 0;
    ok = ok && Kovrin_DecData(session, frame, &out, &outLen) == 0 && std::size_t(outLen) == plain.size();
    benchmark::DoNotOptimize(out);
    Kovrin_Free(frame);
    Kovrin_Free(out);
    return ok;
}

// One envelope round trip, timed in seconds; the benchmark's clock is paused when it returns, for
// the raw work that follows (the caller resumes it).
double timedEnvelope(benchmark::State& state, const char* session, const Bytes& plain)
{
    const auto t0 = Clock::now();
    if (!envelopeRoundTrip(session, plain))
        state.SkipWithError("envelope");
    const auto t1 = Clock::now();
    state.PauseTiming();
    return seconds(t0, t1);
}

// One raw round trip (run returns false on failure), timed in seconds.
template<class Run> double timed(benchmark::State& state, const char* what, Run&& run)
{
    const auto t0 = Clock::now();
    if (!run())
        state.SkipWithError(what);
    return seconds(t0, Clock::now());
}

struct CtxFree
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::string base64(const unsigned char* data, std::size_t n)
{
    std::string text(4 * ((n + 2) / 3) + 1, '\0');
    text.resize(std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, int(n))));
    return text;
}

// Decodes Base64 text (padding not counted) and checks the SHA-1 at its end.
bool unbase64Checked(const std::string& text, const EVP_MD* sha1, Bytes& out)
{
    out.resize(text.size() / 4 * 3 + 1);
    int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    n -= (text[text.size() - 1] == '=') + (text[text.size() - 2] == '=');
    out.resize(std::size_t(n));
    unsigned char digest[20];
    unsigned int dlen = 0;
    EVP_Digest(out.data(), out.size() - 20, digest, &dlen, sha1, nullptr);
    return std::memcmp(digest, out.data() + out.size() - 20, 20) == 0;
}

// The same message with OpenSSL alone: encrypt, SHA-1, Base64; Base64 decode, SHA-1 check,
// decrypt.
class RawRoundTrip
{
public:
    RawRoundTrip(int code, bool wire) : m_code(code), m_wire(wire)
    {
        m_cipher = EVP_CIPHER_fetch(nullptr, cipherName(code), nullptr);
        m_sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        RAND_bytes(m_key, sizeof m_key);
        RAND_bytes(m_iv, sizeof m_iv);
        const char* session = sessionFor(code);
        m_sessionBase64 = session + 9;
        if (wire) {
            Bytes decoded;
            if (Kovrin_ParseFrame(session, decoded) != 0)
                std::abort();
            // type, code, header, enveloped-key field, key-and-IV field (13 + 32)
            m_envelopedKeyLen = decoded.size() - 2 - 6 - 13 - 13 - 32;
        }
    }
    ~RawRoundTrip()
    {
        EVP_CIPHER_free(m_cipher);
        EVP_MD_free(m_sha1);
    }

    bool run(const Bytes& plain)
    {
        Bytes scratch;
        if (m_wire && !unbase64Checked(m_sessionBase64, m_sha1, scratch)) // the sender reads its session
            return false;
        Bytes body(2 + 6 + (m_wire ? 13 + m_envelopedKeyLen : 0) + 13, 'e');
        body[0] = 100;
        body[1] = static_cast<unsigned char>(m_code);
        const std::size_t at = body.size();
        body.resize(at + plain.size() + 16 + 20);
        int n1 = 0;
        int n2 = 0;
        {
            std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
            EVP_EncryptInit_ex2(ctx.get(), m_cipher, m_key, m_iv, nullptr);
            EVP_EncryptUpdate(ctx.get(), body.data() + at, &n1, plain.data(), int(plain.size()));
            EVP_EncryptFinal_ex(ctx.get(), body.data() + at + n1, &n2);
        }
        const std::size_t bodyLen = at + std::size_t(n1 + n2);
        unsigned int dlen = 0;
        EVP_Digest(body.data(), bodyLen, body.data() + bodyLen, &dlen, m_sha1, nullptr);
        const std::string text = base64(body.data(), bodyLen + 20);

        if (m_wire && !unbase64Checked(m_sessionBase64, m_sha1, scratch)) // the receiver reads it too
            return false;
        Bytes decoded;
        if (!unbase64Checked(text, m_sha1, decoded))
            return false;
        Bytes out(decoded.size());
        std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
        EVP_DecryptInit_ex2(ctx.get(), m_cipher, m_key, m_iv, nullptr);
        EVP_DecryptUpdate(ctx.get(), out.data(), &n1, decoded.data() + at, int(decoded.size() - at - 20));
        const bool ok = EVP_DecryptFinal_ex(ctx.get(), out.data() + n1, &n2) == 1;
        benchmark::DoNotOptimize(out.data());
        return ok && std::size_t(n1 + n2) == plain.size();
    }

private:
    int m_code;
    bool m_wire;
    EVP_CIPHER* m_cipher = nullptr;
    EVP_MD* m_sha1 = nullptr;
    unsigned char m_key[24];
    unsigned char m_iv[16];
    std::string m_sessionBase64;
    std::size_t m_envelopedKeyLen = 0;
};

// Envelope, raw (plain bytes) and raw (wire bytes), interleaved; the benchmark's own time is the
// envelope's.
void BM_Message(benchmark::State& state)
{
    const int code = int(state.range(0));
    const Bytes plain(std::size_t(state.range(1)), 'p');
    const char* session = sessionFor(code);
    RawRoundTrip rawPlain(code, false);
    RawRoundTrip rawWire(code, true);
    double envelope = 0;
    double plainTime = 0;
    double wireTime = 0;
    for (auto _ : state) {
        envelope += timedEnvelope(state, session, plain);
        plainTime += timed(state, "raw", [&] { return rawPlain.run(plain); });
        wireTime += timed(state, "raw wire", [&] { return rawWire.run(plain); });
        state.ResumeTiming();
    }
    state.counters["plain"] = envelope / plainTime;
    state.counters["wire"] = envelope / wireTime;
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(1));
}

// The cipher alone, as `openssl speed` runs it: one context with its key schedule made once,
// each round trip encrypts the message and decrypts the result under a fresh IV.
class CipherRoundTrip
{
public:
    explicit CipherRoundTrip(int code)
        : m_cipher(EVP_CIPHER_fetch(nullptr, cipherName(code), nullptr)), m_enc(EVP_CIPHER_CTX_new()),
          m_dec(EVP_CIPHER_CTX_new())
    {
        RAND_bytes(m_key, sizeof m_key);
        RAND_bytes(m_iv, sizeof m_iv);
        EVP_EncryptInit_ex2(m_enc.get(), m_cipher, m_key, m_iv, nullptr);
        EVP_DecryptInit_ex2(m_dec.get(), m_cipher, m_key, m_iv, nullptr);
    }
    ~CipherRoundTrip() { EVP_CIPHER_free(m_cipher); }

    bool run(const Bytes& plain)
    {
        m_cipherText.resize(plain.size() + 16);
        m_plain.resize(plain.size() + 16);
        int n1 = 0;
        int n2 = 0;
        EVP_EncryptInit_ex2(m_enc.get(), nullptr, nullptr, m_iv, nullptr);
        EVP_EncryptUpdate(m_enc.get(), m_cipherText.data(), &n1, plain.data(), int(plain.size()));
        EVP_EncryptFinal_ex(m_enc.get(), m_cipherText.data() + n1, &n2);
        const int cipherLen = n1 + n2;
        EVP_DecryptInit_ex2(m_dec.get(), nullptr, nullptr, m_iv, nullptr);
        EVP_DecryptUpdate(m_dec.get(), m_plain.data(), &n1, m_cipherText.data(), cipherLen);
        const bool ok = EVP_DecryptFinal_ex(m_dec.get(), m_plain.data() + n1, &n2) == 1;
        benchmark::DoNotOptimize(m_plain.data());
        return ok && std::size_t(n1 + n2) == plain.size();
    }

private:
    EVP_CIPHER* m_cipher;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> m_enc;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> m_dec;
    unsigned char m_key[24];
    unsigned char m_iv[16];
    Bytes m_cipherText;
    Bytes m_plain;
};

// The envelope's throughput as a share of the cipher's own round trip, interleaved: counter
// "share" = cipher time / envelope time (1 = as fast as the cipher alone), of the fastest round
// trip of each.
void BM_CipherShare(benchmark::State& state)
{
    const int code = int(state.range(0));
    const Bytes plain(std::size_t(state.range(1)), 'p');
    const char* session = sessionFor(code);
    CipherRoundTrip cipher(code);
    // The fastest round trip of each: on a loaded machine the sums mostly measure the load.
    double envelope = 1e9;
    double raw = 1e9;
    for (auto _ : state) {
        envelope = std::min(envelope, timedEnvelope(state, session, plain));
        raw = std::min(raw, timed(state, "cipher", [&] { return cipher.run(plain); }));
        state.ResumeTiming();
    }
    state.counters["share"] = raw / envelope;
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(1));
}

bool makeSession(const std::string& frame)
{
    char* session = nullptr;
    const bool ok =
        Kovrin_MakeSessionKey(frame.c_str(), &session, caCert().data(), long(caCert().size())) == 0;
    Kovrin_Free(session);
    return ok;
}

// Raw: parse both certificates, verify the server's against the CA, one RSA-2048 encryption of a
// content-encryption key.
bool rawSession()
{
    unsigned char cek[24];
    RAND_bytes(cek, sizeof cek);
    const unsigned char* p = caCert().data();
    std::unique_ptr<X509, decltype(&X509_free)> ca(d2i_X509(nullptr, &p, long(caCert().size())), X509_free);
    p = serverCert().data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, long(serverCert().size())),
                                                     X509_free);
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    X509_STORE_add_cert(store.get(), ca.get());
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                        X509_STORE_CTX_free);
    X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr);
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_NO_CHECK_TIME);
    if (X509_verify_cert(ctx.get()) != 1)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> pctx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, X509_get0_pubkey(cert.get()), nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_encrypt_init(pctx.get());
    EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING);
    unsigned char out[256];
    std::size_t outLen = sizeof out;
    const bool ok = EVP_PKEY_encrypt(pctx.get(), out, &outLen, cek, sizeof cek) > 0;
    benchmark::DoNotOptimize(out);
    return ok;
}

void BM_Session(benchmark::State& state)
{
    const std::string frame = serverFrame(int(state.range(0)));
    double made = 0;
    double raw = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!makeSession(frame))
            state.SkipWithError("make session");
        const auto t1 = Clock::now();
        state.PauseTiming();
        const auto t2 = Clock::now();
        if (!rawSession())
            state.SkipWithError("raw session");
        const auto t3 = Clock::now();
        state.ResumeTiming();
        made += seconds(t0, t1);
        raw += seconds(t2, t3);
    }
    state.counters["ratio"] = made / raw;
}

const std::vector<int64_t> kCodes{32, 48, 64};
const std::vector<int64_t> kSizes{64, 512, 4096, 65536};

BENCHMARK(BM_Message)->ArgsProduct({kCodes, kSizes});
BENCHMARK(BM_Session)->Arg(32)->Arg(48)->Arg(64);
BENCHMARK(BM_CipherShare)->ArgsProduct({kCodes, {65536}});

// Collects the ratio counters (the median over repetitions when there are several).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::map<std::string, std::vector<double>>> samples;
    std::map<std::string, std::map<std::string, double>> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            for (const auto& [name, counter] : run.counters) {
                if (run.run_type == Run::RT_Iteration)
                    samples[run.run_name.str()][name].push_back(counter.value);
                else if (run.aggregate_name == "median")
                    medians[run.run_name.str()][name] = counter.value;
            }
        }
    }
    double value(const std::string& run, const std::string& counter) const
    {
        if (const auto m = medians.find(run); m != medians.end() && m->second.count(counter))
            return m->second.at(counter);
        const auto s = samples.find(run);
        if (s == samples.end() || !s->second.count(counter))
            return 0;
        std::vector<double> v = s->second.at(counter);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (!kovrin::initialiseProviders())
        return 1;
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRatios: envelope time / raw OpenSSL time, measured interleaved\n");
    std::printf("Target: wire bytes (and session making) <= 1.3; plain bytes is for reference only\n");
    std::printf("  %-32s %12s %12s\n", "", "wire bytes", "plain bytes");
    for (int64_t code : kCodes)
        for (int64_t size : kSizes) {
            const std::string run = "BM_Message/" + std::to_string(code) + "/" + std::to_string(size);
            const double plain = reporter.value(run, "plain");
            const double wire = reporter.value(run, "wire");
            if (plain == 0 || wire == 0)
                continue;
            std::printf("  encrypt+decrypt code %2lld %6lld B %12.2f %12.2f\n", static_cast<long long>(code),
                        static_cast<long long>(size), wire, plain);
        }
    std::printf("Throughput at 64 KiB as a share of the raw cipher's round trip (encrypt then decrypt, as "
                "`openssl speed` runs it); target >= 85%%:\n");
    for (int64_t code : kCodes) {
        const double share = reporter.value("BM_CipherShare/" + std::to_string(code) + "/65536", "share");
        if (share != 0)
            std::printf("  cipher share code %2lld (%s) %5.0f%%\n", static_cast<long long>(code),
                        cipherName(int(code)), 100 * share);
    }
    for (int64_t code : kCodes) {
        const double ratio = reporter.value("BM_Session/" + std::to_string(code), "ratio");
        if (ratio != 0)
            std::printf("  session making code %2lld           %12.2f\n", static_cast<long long>(code),
                        ratio);
    }
    return 0;
}
