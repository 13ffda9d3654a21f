// Envelope costs beside the raw cost of the same work done directly with OpenSSL, in one run:
//   - a message encrypted (Kovrin_EncData1) and decrypted (Kovrin_DecData) under a type-100
//     session, against cipher + SHA-1 + Base64 of the same bytes both ways;
//   - a session made (Kovrin_MakeSessionKey, type-100 certificate frame), against parsing the two
//     certificates, verifying the server's and one RSA-2048 encryption.
// After the usual table it prints each envelope time divided by its raw time (target: <= 1.3).
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"
#include "net/envelope/KovrinServer.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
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

void BM_Envelope(benchmark::State& state)
{
    const int code = int(state.range(0));
    const Bytes plain(std::size_t(state.range(1)), 'p');
    const char* session = sessionFor(code);
    for (auto _ : state) {
        char* frame = nullptr;
        if (Kovrin_EncData1(session, plain.data(), long(plain.size()), &frame) != 0)
            state.SkipWithError("encrypt");
        unsigned char* out = nullptr;
        long outLen = 0;
        if (Kovrin_DecData(session, frame, &out, &outLen) != 0 || std::size_t(outLen) != plain.size())
            state.SkipWithError("decrypt");
        benchmark::DoNotOptimize(out);
        Kovrin_Free(frame);
        Kovrin_Free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(1));
}

struct CtxFree
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Base64 text of n bytes (no line breaks).
std::string base64(const unsigned char* data, std::size_t n)
{
    std::string text(4 * ((n + 2) / 3) + 1, '\0');
    text.resize(std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, int(n))));
    return text;
}

// Decodes Base64 text (padding bytes not counted) and checks the SHA-1 at its end.
bool unbase64Checked(const std::string& text, EVP_MD* sha1, Bytes& out)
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

// The raw cost of the same bytes with OpenSSL alone: cipher, SHA-1 and Base64 both ways.
//   plain only (wire = false): the message bytes in a frame of their own;
//   wire bytes (wire = true): also the bytes the frame format itself carries - the session string
//   read on each side and the enveloped key that every type-100 message holds.
void rawRoundTrip(benchmark::State& state, bool wire)
{
    const int code = int(state.range(0));
    const Bytes plain(std::size_t(state.range(1)), 'p');
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipherName(code), nullptr);
    EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    unsigned char key[24];
    unsigned char iv[16];
    RAND_bytes(key, sizeof key);
    RAND_bytes(iv, sizeof iv);
    const char* session = sessionFor(code);
    const std::string sessionBase64(session + 9);
    Bytes envelopeBytes;
    if (wire) {
        Bytes decoded;
        if (Kovrin_ParseFrame(session, decoded) != 0)
            std::abort();
        envelopeBytes.assign(std::size_t(decoded.size() - 2 - 6 - 13 - 32 - 13), 'e'); // enveloped-key field
    }
    Bytes scratch;
    for (auto _ : state) {
        if (wire && !unbase64Checked(sessionBase64, sha1, scratch))
            state.SkipWithError("session");
        // Encrypt.
        Bytes body(2 + 6 + (wire ? 13 + envelopeBytes.size() : 0) + 13);
        body[0] = 100;
        body[1] = static_cast<unsigned char>(code);
        if (wire)
            std::memcpy(body.data() + 8 + 13, envelopeBytes.data(), envelopeBytes.size());
        const std::size_t at = body.size();
        body.resize(at + plain.size() + 16 + 20);
        int n1 = 0;
        int n2 = 0;
        {
            std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
            EVP_EncryptInit_ex2(ctx.get(), cipher, key, iv, nullptr);
            EVP_EncryptUpdate(ctx.get(), body.data() + at, &n1, plain.data(), int(plain.size()));
            EVP_EncryptFinal_ex(ctx.get(), body.data() + at + n1, &n2);
        }
        const std::size_t bodyLen = at + std::size_t(n1 + n2);
        unsigned int dlen = 0;
        EVP_Digest(body.data(), bodyLen, body.data() + bodyLen, &dlen, sha1, nullptr);
        const std::string text = base64(body.data(), bodyLen + 20);
        // Decrypt.
        if (wire && !unbase64Checked(sessionBase64, sha1, scratch))
            state.SkipWithError("session");
        Bytes decoded;
        if (!unbase64Checked(text, sha1, decoded))
            state.SkipWithError("digest");
        Bytes out(decoded.size());
        {
            std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
            EVP_DecryptInit_ex2(ctx.get(), cipher, key, iv, nullptr);
            EVP_DecryptUpdate(ctx.get(), out.data(), &n1, decoded.data() + at, int(decoded.size() - at - 20));
            if (EVP_DecryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1 ||
                std::size_t(n1 + n2) != plain.size())
                state.SkipWithError("raw decrypt");
        }
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_free(cipher);
    EVP_MD_free(sha1);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(1));
}

void BM_Raw(benchmark::State& state)
{
    rawRoundTrip(state, false);
}
void BM_RawWire(benchmark::State& state)
{
    rawRoundTrip(state, true);
}

void BM_MakeSession(benchmark::State& state)
{
    const std::string frame = serverFrame(int(state.range(0)));
    for (auto _ : state) {
        char* session = nullptr;
        if (Kovrin_MakeSessionKey(frame.c_str(), &session, caCert().data(), long(caCert().size())) != 0)
            state.SkipWithError("make session");
        Kovrin_Free(session);
    }
}

// Raw: parse both certificates, verify the server's against the CA, one RSA-2048 encryption of a
// content-encryption key.
void BM_RawSession(benchmark::State& state)
{
    unsigned char cek[24];
    RAND_bytes(cek, sizeof cek);
    for (auto _ : state) {
        const unsigned char* p = caCert().data();
        X509* ca = d2i_X509(nullptr, &p, long(caCert().size()));
        p = serverCert().data();
        X509* cert = d2i_X509(nullptr, &p, long(serverCert().size()));
        X509_STORE* store = X509_STORE_new();
        X509_STORE_add_cert(store, ca);
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        X509_STORE_CTX_init(ctx, store, cert, nullptr);
        X509_STORE_CTX_set_flags(ctx, X509_V_FLAG_NO_CHECK_TIME);
        if (X509_verify_cert(ctx) != 1)
            state.SkipWithError("verify");
        EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_pkey(nullptr, X509_get0_pubkey(cert), nullptr);
        EVP_PKEY_encrypt_init(pctx);
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
        unsigned char out[256];
        std::size_t outLen = sizeof out;
        if (EVP_PKEY_encrypt(pctx, out, &outLen, cek, sizeof cek) <= 0)
            state.SkipWithError("rsa");
        benchmark::DoNotOptimize(out);
        EVP_PKEY_CTX_free(pctx);
        X509_STORE_CTX_free(ctx);
        X509_STORE_free(store);
        X509_free(cert);
        X509_free(ca);
    }
}

const std::vector<int64_t> kCodes{32, 48, 64};
const std::vector<int64_t> kSizes{64, 512, 4096, 65536};

BENCHMARK(BM_Envelope)->ArgsProduct({kCodes, kSizes});
BENCHMARK(BM_Raw)->ArgsProduct({kCodes, kSizes});
BENCHMARK(BM_RawWire)->ArgsProduct({kCodes, kSizes});
BENCHMARK(BM_MakeSession)->Arg(32)->Arg(48)->Arg(64);
BENCHMARK(BM_RawSession);

// Keeps the time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                samples[run.run_name.str()].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    // Median time per iteration of a benchmark over its repetitions; 0 when it did not run.
    double time(const std::string& name) const
    {
        if (const auto m = medians.find(name); m != medians.end())
            return m->second;
        const auto it = samples.find(name);
        if (it == samples.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (!kovrin::initialiseProviders())
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRatios: envelope time / raw OpenSSL time (median of repetitions; target <= 1.3)\n");
    std::printf("  %-32s %12s %12s\n", "", "plain bytes", "wire bytes");
    for (int64_t code : kCodes)
        for (int64_t size : kSizes) {
            const std::string args = "/" + std::to_string(code) + "/" + std::to_string(size);
            const double env = reporter.time("BM_Envelope" + args);
            const double raw = reporter.time("BM_Raw" + args);
            const double wire = reporter.time("BM_RawWire" + args);
            if (env == 0 || raw == 0 || wire == 0)
                continue;
            std::printf("  encrypt+decrypt code %2lld %6lld B %12.2f %12.2f\n", static_cast<long long>(code),
                        static_cast<long long>(size), env / raw, env / wire);
        }
    const double rawSession = reporter.time("BM_RawSession");
    for (int64_t code : kCodes) {
        const double made = reporter.time("BM_MakeSession/" + std::to_string(code));
        if (made == 0 || rawSession == 0)
            continue;
        std::printf("  session making code %2lld           %12.2f\n", static_cast<long long>(code),
                    made / rawSession);
    }
    return 0;
}
