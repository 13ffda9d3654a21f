// When the envelope loads OpenSSL's providers: the "default" provider's algorithms at the first
// entry point, the "legacy" provider (SEED) only when a session first uses SEED, once, also when
// several threads need it at the same moment.

#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"

#include <openssl/provider.h>

#include <QtTest>

#include <string>
#include <thread>
#include <vector>

using namespace kovrin;

namespace {

// A type-2 session of the cipher over a fixed key and IV (32 bytes: enough for every code).
std::string providerSession(int code)
{
    std::string key(32, '\0');
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = char(0x41 + i);
    const std::string payload = "env" + key;
    std::string out;
    if (Kovrin_BuildFrame(2, uchar(code), reinterpret_cast<const unsigned char*>(payload.data()),
                          payload.size(), out) != Ok)
        return {};
    return out;
}

// Encrypts and decrypts the text under the session; true when it comes back unchanged.
bool roundTrip(const std::string& s, const QByteArray& plain)
{
    char* text = nullptr;
    if (Kovrin_EncData1(s.c_str(), reinterpret_cast<const unsigned char*>(plain.constData()),
                        long(plain.size()), &text) != Ok)
        return false;
    unsigned char* back = nullptr;
    long backLen = -1;
    const int rc = Kovrin_DecData(s.c_str(), text, &back, &backLen);
    Kovrin_Free(text);
    const bool same = rc == Ok && QByteArray(reinterpret_cast<const char*>(back), backLen) == plain;
    Kovrin_Free(back);
    return same;
}

bool legacyLoaded()
{
    return OSSL_PROVIDER_available(nullptr, "legacy") == 1;
}

} // namespace

class TestKovrinProviders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In this order: the first test sees the process before any SEED session.
    void triplesDesAndAriaLeaveTheLegacyProviderUnloaded()
    {
        QVERIFY(!legacyLoaded());
        QVERIFY(initialiseProviders());
        QVERIFY(roundTrip(providerSession(TripleDes), "triple DES"));
        QVERIFY(roundTrip(providerSession(Aria128), "ARIA"));
        QVERIFY(!legacyLoaded());
    }

    void theFirstSeedSessionsLoadItOnceAcrossThreads()
    {
        const std::string s = providerSession(Seed);
        QVERIFY(!s.empty());
        constexpr int kThreads = 8;
        std::vector<int> ok(kThreads, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ok[i] = roundTrip(s, QByteArray("SEED text ") + char('0' + i));
                releaseThreadState();
            });
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i)
            QVERIFY2(ok[i], qPrintable(QString::number(i)));
        QVERIFY(legacyLoaded());
        QVERIFY(loadLegacyProvider());
        QVERIFY(roundTrip(providerSession(TripleDes), "still"));
    }
};

QTEST_GUILESS_MAIN(TestKovrinProviders)
#include "tst_kovrin_providers.moc"
