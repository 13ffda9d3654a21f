// The HTTP client against the real stand-in, in-process on loopback (each test on its own free
// port): session set-up, work-code round trips, replies out of order, the session refresh, the
// refusal off the cellular network, transport errors, timeouts and the request deadline, web
// bodies, the push read check, a proxy on the path that re-wraps the server's certificate as an
// older frame type, a man in the middle whose certificate was issued with a CA key of the
// repository, and the server key pin. What the log never shows is tested through a
// whole run (tests/app/tst_log_secrets.cpp).
#include "support/NetTestSupport.h"

#include "localservice/DevelopmentPki.h"
#include "localservice/LocalService.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "net/RequestFraming.h"
#include "net/ServerKeyPin.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/Log.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeReachability.h"

#include <QAbstractEventDispatcher>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <thread>

#include <openssl/crypto.h>
#include <openssl/x509.h>

using namespace hc;
using hc::localservice::Fault;
using hc::localservice::LocalService;
using hc::localservice::PortRole;
using hc::localservice::Route;

namespace {

// One call's result: the work code, the reply dictionary or error the block received, the thread
// the block ran on, and the tag given when the block was made.
struct Outcome
{
    QString workCode;
    std::optional<QVTOrderedDictionary> dictionary;
    std::optional<QString> error;
    QThread* thread = nullptr;
    int tag = 0;
};

// Collects the results of several calls, each with a tag of its own.
class Outcomes
{
public:
    // Returns a block that records its arguments under the mutex, since blocks may run on any
    // thread; the Outcomes object must outlive every call it gave a block to, as the lambda holds
    // this.
    ResultBlock block(int tag = 0)
    {
        return [this, tag](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                           const std::optional<QString>& error) {
            QMutexLocker lock(&m_mutex);
            m_list.append({workCode, dictionary, error, QThread::currentThread(), tag});
        };
    }
    qsizetype size() const
    {
        QMutexLocker lock(&m_mutex);
        return m_list.size();
    }
    // Returns a copy, taken under the lock, so the caller can read it while other blocks still
    // append.
    Outcome at(qsizetype i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_list.at(i);
    }

private:
    mutable QMutex m_mutex;
    QList<Outcome> m_list;
};

// Records the name and calling thread of every RequestActivity call, so tests can check the order
// of indicator and idle calls and the thread they ran on.
class RecordingActivity : public RequestActivity
{
public:
    void restartIdleTimer() override { record(QStringLiteral("idle")); }
    void setNetworkActivityIndicatorVisible(bool visible) override
    {
        record(visible ? QStringLiteral("network on") : QStringLiteral("network off"));
    }
    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // True when every recorded call ran on the given thread; also true when nothing was recorded,
    // since std::all_of of an empty range is true.
    bool allOn(QThread* thread) const
    {
        QMutexLocker lock(&m_mutex);
        return std::all_of(m_threads.begin(), m_threads.end(), [thread](QThread* t) { return t == thread; });
    }

protected:
    void record(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
        m_threads << QThread::currentThread();
    }
    mutable QMutex m_mutex;
    QStringList m_events;
    QList<QThread*> m_threads;
};

// Records each indicator change and its thread; it has no lock, so tests read it only after the
// calls are done.
class RecordingScreen : public QObject, public RequestScreen
{
public:
    void setShowActivityIndicator(bool show) override
    {
        shown << show;
        threads << QThread::currentThread();
    }
    QList<bool> shown;
    QList<QThread*> threads;
};

// Splits the reply's H value on '^' into the header fields; an absent H gives an empty list, but
// the outcome must hold a dictionary.
QStringList headerFields(const Outcome& outcome)
{
    const auto h = replyValue(*outcome.dictionary, QStringLiteral("H"));
    return h ? h->toString().split(QLatin1Char('^')) : QStringList();
}

// The text of a reply key, or the empty text when the key is absent.
QString replyText(const Outcome& outcome, const QString& key)
{
    return replyValue(*outcome.dictionary, key).value_or(QVariant()).toString();
}

// Keys in the dictionary's own order, so comparisons also check the order of the reply's fields.
QStringList keysOf(const QVTOrderedDictionary& dictionary)
{
    QStringList keys;
    for (const auto& entry : dictionary)
        keys << entry.first;
    return keys;
}

// The server certificate of a container certificate frame, re-wrapped as a frame of another type
// with the certificate as its payload and a new digest: what anyone on the path can do, since
// the digest has no key. "" when the text is not a container frame with a certificate.
QByteArray rewrapCertificate(const QByteArray& frameText, int frameType)
{
    // Only a frame whose decoded first byte is 100 (a container) is handled; its second byte is
    // carried into the new frame unchanged.
    kovrin::Bytes decoded;
    if (Kovrin_ParseFrame(frameText.constData(), decoded) != 0 || decoded.size() < 2 || decoded[0] != 100)
        return {};
    std::uint32_t flags = 0;
    std::vector<kovrin::ContainerField> fields;
    // The container starts after those two bytes; only the server certificate and option tags are
    // accepted.
    if (kovrin::readContainer(decoded.data() + 2, decoded.size() - 2,
                              {kovrin::TagServerCert, kovrin::TagOption}, flags, fields) != 0)
        return {};
    // The first certificate field that builds into a frame of the requested type is returned; a
    // frame with none gives the empty array.
    for (const kovrin::ContainerField& field : fields) {
        std::string frame;
        if (field.tag == kovrin::TagServerCert &&
            Kovrin_BuildFrame(static_cast<unsigned char>(frameType), decoded[1], field.value.data(),
                              field.value.size(), frame) == 0)
            return QByteArray::fromStdString(frame);
    }
    return {};
}

// The SHA-256 of a certificate's SubjectPublicKeyInfo (what the pin setting holds).
QByteArray spkiSha256(const QByteArray& der)
{
    // d2i_X509 parses the DER and i2d_X509_PUBKEY allocates the encoded key info; a parse failure
    // leaves cert null and len 0, which ends the test.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    unsigned char* spki = nullptr;
    const int len = cert ? i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &spki) : 0;
    // X509_free accepts a null pointer, so it runs before the length check.
    X509_free(cert);
    if (len <= 0)
        qFatal("not a certificate");
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(spki), len), QCryptographicHash::Sha256);
    // The buffer from i2d_X509_PUBKEY belongs to the caller and is freed after hashing.
    OPENSSL_free(spki);
    return digest;
}

// A proxy between the client and the stand-in on loopback: requests pass as they are; in every
// set-up reply ("id^frame^version") the certificate frame is re-wrapped as frameType and the
// Content-Length set to match. Everything else passes unchanged.
class DowngradeProxy : public QObject
{
public:
    DowngradeProxy(quint16 upstreamPort, int frameType) : m_upstreamPort(upstreamPort), m_frameType(frameType)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, as one signal may stand for several.
            while (QTcpSocket* client = m_server.nextPendingConnection())
                relay(client);
        });
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("proxy: %s", qPrintable(m_server.errorString()));
    }
    quint16 port() const { return m_server.serverPort(); }
    int rewrapped() const { return m_rewrapped; }

private:
    void relay(QTcpSocket* client)
    {
        // Parented to the client socket, so the upstream socket is deleted with it.
        auto* upstream = new QTcpSocket(client);
        // One receive buffer per connection, freed when the client socket is destroyed.
        auto* pending = new QByteArray;
        connect(client, &QObject::destroyed, [pending] { delete pending; });
        // Request bytes pass upstream as they arrive, unchanged.
        connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, pending] {
            pending->append(upstream->readAll());
            // Whole answers only: the header, then Content-Length bytes of body.
            for (;;) {
                // Nothing is sent on until the blank line that ends the header has arrived.
                const qsizetype end = pending->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                QByteArray head = pending->left(end + 4);
                // The search runs on a lowered copy, so the offsets hold for the original header;
                // "content-length:" is 15 characters, so "Content-Length: 42\r\n" gives " 42",
                // trimmed to 42; no such header counts as a body of 0.
                const qsizetype at = head.toLower().indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                // Waits for the whole body; the loop then handles any further answer already
                // buffered.
                if (pending->size() < end + 4 + length)
                    return;
                QByteArray body = pending->mid(end + 4, length);
                // Takes this answer out of the buffer before it is rewritten or passed on.
                pending->remove(0, end + 4 + length);
                QList<QByteArray> fields = body.split('^');
                // Only a body of exactly three '^' fields, the set-up reply's shape, is examined.
                if (fields.size() == 3) {
                    const QByteArray frame = rewrapCertificate(fields.at(1), m_frameType);
                    if (!frame.isEmpty()) {
                        fields[1] = frame;
                        const QByteArray newBody = fields.join('^');
                        // The old number is replaced by a space and the new length, so " 42"
                        // becomes, for a 57-byte body, " 57".
                        head.replace(at + 15, head.indexOf("\r\n", at) - at - 15,
                                     ' ' + QByteArray::number(newBody.size()));
                        body = newBody;
                        ++m_rewrapped;
                    }
                }
                // Answers that are not set-up replies, or whose frame could not be rewrapped, go
                // through byte for byte.
                client->write(head + body);
            }
        });
        // The upstream connection is made only after all signals are wired, so no early data is
        // missed.
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
    }

    QTcpServer m_server;
    quint16 m_upstreamPort;
    int m_frameType;
    int m_rewrapped = 0;
};

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<fake::ScopedFakePlatform> m_platform;
    // The client keeps a raw pointer to this, so it must outlive m_client.
    std::unique_ptr<QVTAppInfo> m_appInfo;
    // Shared with the client, so a test can change the network kind the client sees after it is
    // made.
    std::shared_ptr<fake::FakeReachability> m_reachability;
    std::shared_ptr<RecordingActivity> m_activity;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<QVTHTTPClient> m_client;
    quint16 m_port = 0;

    // The stand-in of the default fixture; with a name ("server" for tests/data/pki/server.der and
    // server.key.pem), under that certificate and key of the fixed test PKI instead.
    std::unique_ptr<LocalService> startService(const QHostAddress& address = QHostAddress::LocalHost,
                                               const QString& identity = QString())
    {
        QString error;
        auto fixture = localservice::Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        if (!fixture)
            qFatal("fixture: %s", qPrintable(error));
        // A named identity swaps in that certificate and key, which lets a test serve a
        // certificate the client should refuse.
        if (!identity.isEmpty()) {
            fixture->certificateDer = nettest::readPki(identity + QStringLiteral(".der"));
            fixture->privateKeyPem = nettest::readPki(identity + QStringLiteral(".key.pem"));
        }
        auto service = std::make_unique<LocalService>(std::move(*fixture));
        if (!service->isReady() || !service->start(localservice::ListenSpec::freePorts(address)))
            qFatal("stand-in: %s", qPrintable(service->error()));
        return service;
    }

    // Resets the old client first, then builds one trusting the development CA, with a 30 s
    // transfer timeout, no overall deadline and no key pin by default.
    void makeClient(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000),
                    std::optional<std::chrono::milliseconds> deadline = std::nullopt,
                    std::optional<QByteArray> pin = std::nullopt)
    {
        m_client.reset();
        QVTHTTPClient::Services services;
        services.appInfo = m_appInfo.get();
        services.reachability = m_reachability;
        services.activity = m_activity;
        services.transferTimeout = timeout;
        services.requestDeadline = deadline;
        services.caCertificate = localservice::developmentCaCertificate();
        services.serverKeyPin = pin;
        m_client = std::make_unique<QVTHTTPClient>(services);
    }

    // Sets a session up with the stand-in; false when it did not work.
    bool setUpSession()
    {
        // True only when a dictionary came back within 10 s; an error reply or no reply gives
        // false.
        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        if (!QTest::qWaitFor([&] { return outcomes.size() == 1; }, 10000))
            return false;
        return outcomes.at(0).dictionary.has_value();
    }

    // Waits up to 10 s for the single outcome and ends the run when none came, as every caller
    // needs the reply.
    Outcome sendAndWait(const QString& workCode, const std::optional<QString>& data,
                        const std::optional<QStringList>& files = std::nullopt)
    {
        Outcomes outcomes;
        m_client->sendASyncWithCode(workCode, data, files, nullptr, outcomes.block());
        if (!QTest::qWaitFor([&] { return outcomes.size() == 1; }, 10000))
            qFatal("no reply for %s", qPrintable(workCode));
        return outcomes.at(0);
    }

private Q_SLOTS:
    void init()
    {
        HiddenConfig::resetToDefaults();
        m_platform = std::make_unique<fake::ScopedFakePlatform>();
        m_appInfo = std::make_unique<QVTAppInfo>();
        m_reachability = std::make_shared<fake::FakeReachability>();
        m_activity = std::make_shared<RecordingActivity>();
        m_service = startService();
        m_port = m_service->port(PortRole::Api);
        m_appInfo->setServerIP(m_service->serverIP(QHostAddress::LocalHost, m_port));
        m_appInfo->userInfo().setLoginID(QStringLiteral("01012345678"));
        makeClient();
    }
    void cleanup()
    {
        m_client.reset();
        m_service.reset();
        m_appInfo.reset();
        m_platform.reset();
        HiddenConfig::resetToDefaults();
    }

    // The set-up reply comes back on the main thread, holds the session, and stores its id and key
    // in Settings.
    void setUpStoresSessionAndAnswersOnMainThread()
    {
        // The debug rules let the hc.net debug lines through to the capture.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.net.debug=true"));
        nettest::NetLogCapture capture;
        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        // The block is never called before the call returns, even when the reply is ready.
        QCOMPARE(outcomes.size(), 0); // never before the reply
        QTRY_COMPARE(outcomes.size(), 1);
        const Outcome outcome = outcomes.at(0);
        QCOMPARE(outcome.workCode, QStringLiteral("00"));
        QCOMPARE(outcome.error, std::nullopt);
        QVERIFY(outcome.dictionary);
        // The dictionary holds exactly these two keys, in this order.
        QCOMPARE(keysOf(*outcome.dictionary), (QStringList{"sSessionID", "sServerCert"}));
        QCOMPARE(outcome.thread, QThread::currentThread());
        QCOMPARE(m_service->sessionIds().size(), 1);
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(m_service->sessionIds().first()));
        QCOMPARE(replyText(outcome, QStringLiteral("sSessionID")), m_service->sessionIds().first());
        // The log counts the whole id and shows only its head.
        const QString sessionID = m_service->sessionIds().first();
        // A longer id leaves part of it hidden, so the check below shows masking is at work.
        QVERIFY(sessionID.size() > kTokenShownChars);
        QVERIFY(capture.lines().contains(QStringLiteral("sSessionID = (%1 bytes) %2")
                                             .arg(sessionID.toUtf8().size())
                                             .arg(maskToken(sessionID))));
        // The whole id may appear nowhere in the captured log.
        QVERIFY(!capture.text().contains(sessionID));
        QVERIFY(Settings::E2ESessionKey() && !Settings::E2ESessionKey()->isEmpty());
        // One request turns the network indicator on once and off once.
        QCOMPARE(m_activity->events(), (QStringList{"network on", "network off"}));
        QVERIFY(m_activity->allOn(QThread::currentThread()));
        const auto log = m_service->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().route, Route::Setup);
        // The set-up request is a single Setup route call with an empty body.
        QCOMPARE(log.first().bodyLength, 0);
    }

    // Each malformed set-up reply, and a certificate issued by another CA, gives the same
    // auth-failure text.
    void setUpFailuresStoreNothing_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("empty body") << Fault::EmptySetupBody << std::optional<QString>(kAuthFailureText);
        QTest::newRow("two fields") << Fault::TwoFieldSetup << std::optional<QString>(kAuthFailureText);
        QTest::newRow("four fields") << Fault::FourFieldSetup << std::optional<QString>(kAuthFailureText);
        QTest::newRow("certificate of another CA")
            << Fault::OtherCaCertificate << std::optional<QString>(kAuthFailureText);
    }
    // The set-up answers with work code "00", no dictionary, and leaves both session settings
    // unset.
    void setUpFailuresStoreNothing()
    {
        QFETCH(Fault, fault);
        QFETCH(std::optional<QString>, error);
        m_service->setFault(fault);
        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).workCode, QStringLiteral("00"));
        QCOMPARE(outcomes.at(0).dictionary, std::nullopt);
        QCOMPARE(outcomes.at(0).error, error);
        QCOMPARE(Settings::E2ESessionID(), std::nullopt);
        QCOMPARE(Settings::E2ESessionKey(), std::nullopt);
    }

    // Reply and request texts hold Korean text, '%', '&', '+', '^' and '=' to show that each is
    // encoded and decoded once on either side.
    void koreanRoundTrip()
    {
        QVERIFY(setUpSession());
        localservice::WorkCodeReply reply;
        reply.message = QStringLiteral("처리되었습니다 100% & 끝");
        reply.data = QStringLiteral("홍길동^서울시 강남구 a+b=c^|김영희^%ZZ^");
        m_service->setWorkCodeReply(QStringLiteral("11"), reply);
        const QString data = QStringLiteral("한글 요청^a+b c&d=e%f#g^");
        QLoggingCategory::setFilterRules(QStringLiteral("hc.net.debug=true"));
        nettest::NetLogCapture capture;
        // Two file fields: "Zm9v" of 4 characters and "YWJjZA%2B%2B" of 12.
        const Outcome outcome = sendAndWait(
            QStringLiteral("11"), data, QStringList{QStringLiteral("Zm9v"), QStringLiteral("YWJjZA%2B%2B")});
        // The request log names each file by its length.
        QVERIFY(capture.lines().contains(QStringLiteral("\n  F1 : 파일1 데이터 있음 (4)")));
        QVERIFY(capture.lines().contains(QStringLiteral("\n  F2 : 파일2 데이터 있음 (12)")));
        // There is no third file, so no F3 line.
        QVERIFY(!capture.text().contains(QStringLiteral("F3 :")));
        QVERIFY(capture.lines().contains(QStringLiteral("\n  D : ") + data));

        QCOMPARE(outcome.workCode, QStringLiteral("11"));
        QCOMPARE(outcome.error, std::nullopt);
        QVERIFY(outcome.dictionary);
        // Reply keys come in the order H, D, F1, F2.
        QCOMPARE(keysOf(*outcome.dictionary), (QStringList{"H", "D", "F1", "F2"}));
        const QStringList header = headerFields(outcome);
        // Five header fields: the work code first, "00" second, the message fifth.
        QCOMPARE(header.size(), 5);
        QCOMPARE(header.at(0), QStringLiteral("11"));
        QCOMPARE(header.at(1), QStringLiteral("00"));
        QCOMPARE(header.at(4), reply.message);
        QCOMPARE(replyText(outcome, QStringLiteral("D")), reply.data);
        QCOMPARE(outcome.thread, QThread::currentThread());

        const auto entry = m_service->requestLog().last();
        QCOMPARE(entry.route, Route::Api);
        QCOMPARE(entry.header, m_appInfo->headerInfo(QStringLiteral("11")));
        QCOMPARE(entry.data, data);
        QCOMPARE(entry.sessionId, *Settings::E2ESessionID());
        QCOMPARE(entry.fileLengths, (QList<int>{4, 8, 0})); // F2 after one form-decoding pass
        QCOMPARE(entry.dataResult, 0);
    }

    void everySessionKindRoundTrips_data()
    {
        QTest::addColumn<int>("certificateFrameType");
        QTest::addColumn<int>("cipherCode");
        QTest::addColumn<bool>("options");
        QTest::addColumn<int>("replyFrameType");
        QTest::newRow("container, 3DES") << 100 << 32 << false << 2;
        QTest::newRow("container, ARIA, extra and device fields") << 100 << 64 << true << 100;
        QTest::newRow("type 0, SEED") << 0 << 48 << false << 3;
        QTest::newRow("type 2, ARIA") << 2 << 64 << false << 2;
        QTest::newRow("type 3, 3DES") << 3 << 32 << false << 100;
    }
    void everySessionKindRoundTrips()
    {
        QFETCH(int, certificateFrameType);
        QFETCH(int, cipherCode);
        QFETCH(bool, options);
        QFETCH(int, replyFrameType);
        // The older frame types only with the setting that allows them (see downgradeIsRefused).
        if (certificateFrameType != 100)
            QVERIFY(Settings::setAllowLegacySessionTypes(QStringLiteral("Y")));
        QVERIFY(m_service->setCertificateFrameType(certificateFrameType));
        QVERIFY(m_service->setCipherCode(cipherCode));
        QVERIFY(m_service->setReplyFrameType(replyFrameType));
        if (options) {
            // 20 option bytes: the first flags an extra field, the second a device field, then
            // trailing bytes follow.
            QByteArray option(20, '\0');
            option[0] = 1; // extra field
            option[1] = 1; // device field
            QVERIFY(m_service->setOptionBytes(option + "extra-bytes"));
        }
        localservice::WorkCodeReply reply;
        reply.data = QStringLiteral("응답^");
        m_service->setWorkCodeReply(QStringLiteral("11"), reply);
        QVERIFY(setUpSession());
        const Outcome outcome = sendAndWait(QStringLiteral("11"), QStringLiteral("요청^"));
        QCOMPARE(headerFields(outcome).value(1), QStringLiteral("00"));
        QCOMPARE(replyText(outcome, QStringLiteral("D")), reply.data);
        const auto entry = m_service->requestLog().last();
        QCOMPARE(entry.data, QStringLiteral("요청^"));
        QCOMPARE(entry.cipherCode, cipherCode);
        // A session set up from an older certificate frame type sends requests as type 3; the
        // container sends type 100.
        QCOMPARE(entry.frameType, certificateFrameType == 100 ? 100 : 3);
        QCOMPARE(entry.hasExtra, options);
        QCOMPARE(entry.hasDevice, options);
    }

    // Faults that leave the reply unreadable still give a dictionary of H and D or of all four
    // keys, with an empty H; only the non-JSON body also gives an error.
    void emptyDataAndFailedReplies_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("hasError");
        QTest::newRow("not JSON") << Fault::NonJsonBody << QStringList{"H", "D"} << true;
        QTest::newRow("JSON array") << Fault::JsonArrayBody << QStringList{"H", "D"} << false;
        QTest::newRow("wrong digest") << Fault::WrongDigest << QStringList{"H", "D", "F1", "F2"} << false;
        QTest::newRow("other cipher code")
            << Fault::OtherCipherCode << QStringList{"H", "D", "F1", "F2"} << false;
    }
    void emptyDataAndFailedReplies()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, keys);
        QFETCH(bool, hasError);
        QVERIFY(setUpSession());
        m_service->setFault(fault);
        const Outcome outcome = sendAndWait(QStringLiteral("11"), std::nullopt);
        QCOMPARE(outcome.workCode, QStringLiteral("11"));
        QVERIFY(outcome.dictionary);
        QCOMPARE(keysOf(*outcome.dictionary), keys);
        QCOMPARE(replyText(outcome, QStringLiteral("H")), QString());
        QCOMPARE(outcome.error.has_value(), hasError);
        QCOMPARE(m_service->requestLog().last().data, QString()); // no data sent
        // 50 ms is left for a refresh to start, and none must, so only one session id exists.
        QTest::qWait(50);
        QCOMPARE(m_service->sessionIds().size(), 1); // no refresh for these
    }

    // Replies come back in the order they arrive, and each reaches the block of its own request.
    void repliesOutOfOrderReachTheirOwnBlocks()
    {
        QVERIFY(setUpSession());
        // A second stand-in that answers late: requests sent to it first are answered last.
        auto slow = startService();
        slow->setFault(Fault::SlowReply);
        slow->setSlowReplyDelay(std::chrono::milliseconds(600));
        slow->setCheckSessionId(false); // the same service: it knows the session the first one made
        const QString fastIP = m_appInfo->serverIP();
        const QString slowIP = slow->serverIP(QHostAddress::LocalHost, slow->port(PortRole::Api));
        for (auto* service : {m_service.get(), slow.get()}) {
            for (int i = 0; i < 6; ++i) {
                localservice::WorkCodeReply reply;
                reply.data = QStringLiteral("데이터 %1").arg(i);
                service->setWorkCodeReply(QStringLiteral("2%1").arg(i), reply);
            }
        }

        Outcomes outcomes;
        for (int i = 0; i < 6; ++i) {
            m_appInfo->setServerIP(i < 3 ? slowIP : fastIP);
            m_client->sendASyncWithCode(QStringLiteral("2%1").arg(i), QStringLiteral("요청 %1").arg(i),
                                        std::nullopt, nullptr, outcomes.block(i));
        }
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 6, 10000);
        QList<int> order;
        for (int n = 0; n < 6; ++n) {
            const Outcome outcome = outcomes.at(n);
            order << outcome.tag;
            const QString code = QStringLiteral("2%1").arg(outcome.tag);
            QCOMPARE(outcome.workCode, code);
            QCOMPARE(headerFields(outcome).value(0), code);
            QCOMPARE(replyText(outcome, QStringLiteral("D")), QStringLiteral("데이터 %1").arg(outcome.tag));
            QCOMPARE(outcome.thread, QThread::currentThread());
        }
        // Fast call 3 must finish before slow call 0, though it was sent later; the order is
        // printed when the check fails.
        QVERIFY2(order.indexOf(3) < order.indexOf(0), qPrintable(QDebug::toString(order)));
    }

    // A request made from a thread without an event loop is answered on the main thread, and the
    // screen indicator is also shown there.
    void requestFromBackgroundThread()
    {
        QVERIFY(setUpSession());
        RecordingScreen screen;
        Outcomes outcomes;
        QThread* mainThread = QThread::currentThread();
        QThread* caller = nullptr;
        // The worker only sends and ends; it is joined before the wait, so the block cannot run on
        // it.
        std::thread worker([&] {
            caller = QThread::currentThread();
            m_client->sendASyncWithCode(QStringLiteral("11"), QStringLiteral("비콘"), std::nullopt, &screen,
                                        outcomes.block());
        });
        worker.join();
        QTRY_COMPARE(outcomes.size(), 1);
        QVERIFY(caller != mainThread);
        QCOMPARE(outcomes.at(0).thread, mainThread);
        QCOMPARE(headerFields(outcomes.at(0)).value(0), QStringLiteral("11"));
        // The screen's indicator was turned on once, on the main thread.
        QCOMPARE(screen.shown, QList<bool>{true});
        QCOMPARE(screen.threads, QList<QThread*>{mainThread});
        QVERIFY(m_activity->allOn(mainThread));
        QVERIFY(m_activity->events().contains(QStringLiteral("idle")));
    }

    // A reply with no frame header starts a session refresh; one with neither header nor data
    // starts two.
    void noFrameHeaderRefreshesTheSession_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("H") << Fault::NoFrameHeader << 1;
        QTest::newRow("H and D") << Fault::NoFrameHeaderAndData << 2;
    }
    void noFrameHeaderRefreshesTheSession()
    {
        QFETCH(Fault, fault);
        QFETCH(int, refreshes);
        localservice::WorkCodeReply reply;
        reply.data = QStringLiteral("x");
        m_service->setWorkCodeReply(QStringLiteral("11"), reply);
        QVERIFY(setUpSession());
        const QString firstId = *Settings::E2ESessionID();
        const QString firstKey = *Settings::E2ESessionKey();
        m_service->setFault(fault);
        const Outcome outcome = sendAndWait(QStringLiteral("11"), std::nullopt);
        QVERIFY(outcome.dictionary);
        QCOMPARE(replyText(outcome, QStringLiteral("H")), QString());

        // One session id for the first set-up plus one for each refresh.
        QTRY_COMPARE(m_service->sessionIds().size(), 1 + refreshes);
        QTRY_VERIFY(*Settings::E2ESessionID() != firstId);
        // After 100 ms more no further set-up has come, and the refreshes call no block.
        QTest::qWait(100);
        QCOMPARE(m_service->sessionIds().size(), 1 + refreshes); // no block, no further request
        // The id now stored is one of the refreshed ids, never the first.
        QVERIFY(m_service->sessionIds().mid(1).contains(*Settings::E2ESessionID()));
        QVERIFY(*Settings::E2ESessionKey() != firstKey);

        // The refreshed session works.
        m_service->clearFaults();
        const Outcome after = sendAndWait(QStringLiteral("11"), QStringLiteral("다시"));
        QCOMPARE(headerFields(after).value(1), QStringLiteral("00"));
        QCOMPARE(replyText(after, QStringLiteral("D")), QStringLiteral("x"));
        QCOMPARE(m_service->requestLog().last().sessionId, *Settings::E2ESessionID());
    }

    // Shutdown cancels the refresh in flight and drops later requests without a block or any
    // activity.
    void shutdownCancelsTheRefreshInFlightAndDropsLaterRequests()
    {
        QVERIFY(setUpSession());
        const QString sessionId = *Settings::E2ESessionID();
        const QString sessionKey = *Settings::E2ESessionKey();
        // The reply needs a refresh, and the refresh is answered late.
        m_service->setFault(Fault::NoFrameHeader);
        m_service->setSlowReplyDelay(std::chrono::milliseconds(300));
        // Once the API request is logged the fault becomes SlowReply, so the refresh's set-up that
        // follows is answered 300 ms late.
        connect(m_service.get(), &LocalService::requestLogged, this,
                [this](const localservice::RequestLogEntry& entry) {
                    if (entry.route == Route::Api)
                        m_service->setFault(Fault::SlowReply);
                });
        const Outcome outcome = sendAndWait(QStringLiteral("11"), std::nullopt);
        QVERIFY(outcome.dictionary);
        QTRY_COMPARE(m_service->sessionIds().size(), 2); // the refresh is in flight
        // A snapshot of the activity before shutdown; nothing may be added after it.
        const QStringList activity = m_activity->events();

        m_client->shutdown();
        QVERIFY(m_client->isShutDown());
        // Shutdown may be called twice.
        m_client->shutdown(); // a second call changes nothing

        // Every later request is dropped: nothing sent, no block, no activity.
        Outcomes later;
        RecordingScreen screen;
        // The three kinds of request, each with a tag of its own, go to a shut-down client.
        m_client->sendASyncRequestServerCert(later.block(1));
        m_client->sendASyncWithCode(QStringLiteral("11"), QStringLiteral("x"), std::nullopt, &screen,
                                    later.block(2));
        m_client->sendReadPushProcess(QStringLiteral("id"), QStringLiteral("IPNS"), later.block(3));
        // The request count after shutdown; only the page request below may add to it.
        const qsizetype logged = m_service->requestLog().size();

        // A request made now is answered after the refresh would have been: once it is, the
        // refresh's answer, had it not been cancelled, would have reached the client.
        QNetworkAccessManager network;
        // The page request goes through a QNetworkAccessManager of its own, since the client is
        // shut down.
        std::unique_ptr<QNetworkReply> page(network.post(
            makeRequestWithURL(QStringLiteral("http://%1/vemona/page/terms").arg(m_appInfo->serverIP()),
                               std::chrono::milliseconds(30000)),
            QByteArray()));
        QTRY_VERIFY_WITH_TIMEOUT(page->isFinished(), 10000);
        // Twenty rounds of 10 ms of event handling, then the worker queue drained, give a late
        // reply every chance to be handled.
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_client->queue().waitForDone();
        QCoreApplication::processEvents();

        QCOMPARE(later.size(), 0);
        QCOMPARE(screen.shown, QList<bool>());
        // One more request than before shutdown, the page, so the client sent nothing.
        QCOMPARE(m_service->requestLog().size(), logged + 1); // only the page
        QCOMPARE(m_activity->events(), activity);
        // The cancelled refresh stored no new session id or key.
        QCOMPARE(*Settings::E2ESessionID(), sessionId);
        QCOMPARE(*Settings::E2ESessionKey(), sessionKey);
    }

    // Off the cellular network, each kind of request is refused with a fixed text before anything
    // is sent.
    void refusalOffCellular_data()
    {
        QTest::addColumn<NetworkKind>("kind");
        QTest::addColumn<QString>("text");
        // On Wi-Fi the refusal text names it; with no network, mobile data.
        QTest::newRow("Wi-Fi") << NetworkKind::WiFi << kWiFiInUseText;
        QTest::newRow("no network") << NetworkKind::None << kMobileDataText;
    }
    void refusalOffCellular()
    {
        QFETCH(NetworkKind, kind);
        QFETCH(QString, text);
        m_reachability->setKind(kind);
        RecordingScreen screen;
        Outcomes outcomes;
        m_client->sendASyncWithCode(QStringLiteral("11"), QStringLiteral("x"), std::nullopt, &screen,
                                    outcomes.block());
        // The block runs at once, before the call returns.
        QCOMPARE(outcomes.size(), 1); // at once, before the call returns
        // The refusal answers work code "00", not the work code sent.
        QCOMPARE(outcomes.at(0).workCode, QStringLiteral("00"));
        QCOMPARE(outcomes.at(0).dictionary, std::nullopt);
        QCOMPARE(outcomes.at(0).error, std::optional<QString>(text));
        QCOMPARE(screen.shown, QList<bool>{true});
        // The screen indicator is shown, but only idle is recorded: the network indicator never
        // turns on.
        QCOMPARE(m_activity->events(), QStringList{"idle"});

        m_client->sendASyncRequestServerCert(outcomes.block(1));
        m_client->sendReadPushProcess(QStringLiteral("P1"), QStringLiteral("IPNS"), outcomes.block(2));
        // The set-up and push check are refused too, with the no Wi-Fi text; the push check
        // answers work code "100".
        QCOMPARE(outcomes.size(), 3);
        QCOMPARE(outcomes.at(1).workCode, QStringLiteral("00"));
        QCOMPARE(outcomes.at(1).error, std::optional<QString>(kNoWiFiText));
        QCOMPARE(outcomes.at(2).workCode, QStringLiteral("100"));
        QCOMPARE(outcomes.at(2).error, std::optional<QString>(kNoWiFiText));

        // On a background thread the block runs on that thread.
        QThread* blockThread = nullptr;
        std::thread worker([&] {
            // From a worker thread the refusal block runs on that same thread, before the call
            // returns.
            m_client->sendASyncWithCode(
                QStringLiteral("11"), std::nullopt, std::nullopt, nullptr,
                [&](const QString&, const std::optional<QVTOrderedDictionary>&,
                    const std::optional<QString>&) { blockThread = QThread::currentThread(); });
            QCOMPARE(blockThread, QThread::currentThread());
        });
        worker.join();
        QVERIFY(blockThread != QThread::currentThread());

        QTest::qWait(100);
        QVERIFY(m_service->requestLog().isEmpty()); // nothing sent
    }

    // A dropped connection is a transport error: the block gets the work code sent, no dictionary
    // and the closed-connection text, and the current login id is saved as the last one.
    void transportErrorStoresLastLoginID()
    {
        QVERIFY(setUpSession());
        m_service->setFault(Fault::DropConnection);
        // An old value is stored first, so the check shows the current id replaced it.
        Settings::setLastLoginID(QStringLiteral("old"));
        m_appInfo->userInfo().setLoginID(QStringLiteral("01099998888"));
        const Outcome outcome = sendAndWait(QStringLiteral("11"), QStringLiteral("x"));
        QCOMPARE(outcome.workCode, QStringLiteral("11"));
        QCOMPARE(outcome.dictionary, std::nullopt);
        QCOMPARE(outcome.error, std::optional<QString>(kConnectionClosedText)); // Qt's text in the log only
        // The id saved is the login id set just before the request.
        QCOMPARE(Settings::lastLoginID(), std::optional<QString>(QStringLiteral("01099998888")));
        QCOMPARE(m_activity->events().last(), QStringLiteral("network off"));

        // The set-up's own transport error answers "00" with the error text.
        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).workCode, QStringLiteral("00"));
        QCOMPARE(outcomes.at(0).error, std::optional<QString>(kConnectionClosedText));
    }

    // A proxy re-wraps the stand-in's genuine certificate as an older frame type, whose session
    // would carry the key and IV in clear in every request. By default the set-up fails with the
    // auth-failure text and nothing is stored; with allowLegacySessionTypes on, the session of the
    // older type is made and works as before.
    void downgradeIsRefused_data()
    {
        // Frame types 0, 2 and 3, each with the setting absent, N and Y: nine rows.
        QTest::addColumn<int>("frameType");
        QTest::addColumn<std::optional<QString>>("setting");
        for (const int type : {0, 2, 3}) {
            QTest::addRow("type %d, setting absent", type) << type << std::optional<QString>();
            QTest::addRow("type %d, setting N", type) << type << std::optional<QString>(QStringLiteral("N"));
            QTest::addRow("type %d, setting Y", type) << type << std::optional<QString>(QStringLiteral("Y"));
        }
    }
    void downgradeIsRefused()
    {
        QFETCH(int, frameType);
        QFETCH(std::optional<QString>, setting);
        QVERIFY(Settings::setAllowLegacySessionTypes(setting));
        localservice::WorkCodeReply reply;
        reply.data = QStringLiteral("응답^");
        m_service->setWorkCodeReply(QStringLiteral("11"), reply);
        DowngradeProxy proxy(m_port, frameType);
        m_appInfo->setServerIP(QStringLiteral("127.0.0.1:%1").arg(proxy.port()));

        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        // Exactly one certificate frame was rewrapped, so the refusal comes from the frame type
        // and not from a damaged reply.
        QCOMPARE(proxy.rewrapped(), 1);
        QCOMPARE(outcomes.at(0).workCode, QStringLiteral("00"));
        // Only the setting "Y" allows the older type; absent and "N" both refuse.
        if (setting != QStringLiteral("Y")) {
            QCOMPARE(outcomes.at(0).dictionary, std::nullopt);
            QCOMPARE(outcomes.at(0).error, std::optional<QString>(kAuthFailureText));
            QCOMPARE(Settings::E2ESessionID(), std::nullopt);
            QCOMPARE(Settings::E2ESessionKey(), std::nullopt);
            return;
        }
        QCOMPARE(outcomes.at(0).error, std::nullopt);
        QVERIFY(outcomes.at(0).dictionary);
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(m_service->sessionIds().first()));
        const Outcome outcome = sendAndWait(QStringLiteral("11"), QStringLiteral("요청^"));
        QCOMPARE(headerFields(outcome).value(1), QStringLiteral("00"));
        QCOMPARE(replyText(outcome, QStringLiteral("D")), reply.data);
        // The session made is of the older kind: requests go as frame type 3.
        QCOMPARE(m_service->requestLog().last().frameType, 3); // the older session kind
    }

    // A man in the middle answers the set-up with an ordinary container holding a certificate it
    // issued with a CA key that is in the repository (the fixed test PKI), and would unwrap the
    // session key the app envelopes for it. The app trusts only the CA it is configured with (here
    // the checkout's development CA, as scripts/run.sh gives it): the set-up fails with the
    // auth-failure text, nothing is stored, and the login request that follows carries nothing the
    // man in the middle can read (no header, no PIN).
    void certificateMintedWithATrackedKeyIsRefused_data()
    {
        // Each row serves a certificate from the fixed test PKI whose chain does not lead to the
        // development CA the client trusts.
        QTest::addColumn<QString>("identity");
        QTest::newRow("issued by the test CA") << "server";
        QTest::newRow("issued by an intermediate of the test CA") << "server-intermediate";
        QTest::newRow("issued by another test CA") << "server-otherca";
        QTest::newRow("issued by a test CA named like the development CA") << "server-impostor";
    }
    void certificateMintedWithATrackedKeyIsRefused()
    {
        QFETCH(QString, identity);
        std::unique_ptr<LocalService> impostor = startService(QHostAddress::LocalHost, identity);
        m_appInfo->setServerIP(impostor->serverIP(QHostAddress::LocalHost, impostor->port(PortRole::Api)));

        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).dictionary, std::nullopt);
        QCOMPARE(outcomes.at(0).error, std::optional<QString>(kAuthFailureText));
        // The impostor's first request is the set-up.
        QCOMPARE(impostor->requestLog().first().route, Route::Setup);
        QCOMPARE(Settings::E2ESessionID(), std::nullopt);
        QCOMPARE(Settings::E2ESessionKey(), std::nullopt);

        const QString pin = QStringLiteral("135790");
        // Work code "06" with a PIN as its first field is sent on a client that holds no session.
        sendAndWait(QStringLiteral("06"), pin + QStringLiteral("^^^"));
        // The set-up and the login request, and any refresh the client then starts.
        QTRY_VERIFY(impostor->requestLog().size() >= 2); // and the refresh it may start
        for (const localservice::RequestLogEntry& entry : impostor->requestLog()) {
            if (entry.route != Route::Api)
                continue;
            QVERIFY(entry.headerResult != 0);
            QCOMPARE(entry.header, QString());
            QCOMPARE(entry.data, QString());
        }
        QCOMPARE(Settings::E2ESessionKey(), std::nullopt);
    }

    // With a pin, the server's certificate must also carry the pinned key: one of the trusted CA
    // with another key is refused like a failed authentication, and nothing is stored.
    void pinnedKeyRefusesAnotherKeyOfTheTrustedCa_data()
    {
        QTest::addColumn<QString>("pinned"); // the certificate whose key is pinned; "": no pin
        QTest::addColumn<QString>("served");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the pinned key") << "server"
                                        << "server" << true;
        QTest::newRow("the same CA, another key") << "server"
                                                  << "server-expired" << false;
        QTest::newRow("another CA's certificate of the pinned subject") << "server"
                                                                        << "server-impostor" << false;
        // Without a pin, any certificate of the trusted CA is accepted, here the same
        // server-expired.
        QTest::newRow("no pin: any key of the CA") << ""
                                                   << "server-expired" << true;
    }
    void pinnedKeyRefusesAnotherKeyOfTheTrustedCa()
    {
        QFETCH(QString, pinned);
        QFETCH(QString, served);
        QFETCH(bool, accepted);
        std::unique_ptr<LocalService> server = startService(QHostAddress::LocalHost, served);
        m_appInfo->setServerIP(server->serverIP(QHostAddress::LocalHost, server->port(PortRole::Api)));
        // A client trusting the test PKI's ca.der, with the pin set only when a row names one.
        m_client.reset();
        QVTHTTPClient::Services services;
        services.appInfo = m_appInfo.get();
        services.reachability = m_reachability;
        services.caCertificate = nettest::readPki(QStringLiteral("ca.der"));
        if (!pinned.isEmpty())
            services.serverKeyPin = spkiSha256(nettest::readPki(pinned + QStringLiteral(".der")));
        m_client = std::make_unique<QVTHTTPClient>(services);

        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).dictionary.has_value(), accepted);
        QCOMPARE(outcomes.at(0).error, accepted ? std::nullopt : std::optional<QString>(kAuthFailureText));
        QCOMPARE(Settings::E2ESessionID().has_value(), accepted);
        QCOMPARE(Settings::E2ESessionKey().has_value(), accepted);
        // On success a work-code reply's header decrypts, so the session works end to end.
        if (accepted) // the session works: the reply's header decrypts
            QCOMPARE(headerFields(sendAndWait(QStringLiteral("11"), QStringLiteral("x^"))).value(0),
                     QStringLiteral("11"));
    }

    // The pin setting: 64 hexadecimal digits, or nothing; anything else is a configuration error
    // that names the setting.
    void serverKeyPinSetting_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QByteArray>("pin"); // "" none
        QTest::addColumn<bool>("error");
        // A 32-byte digest, whose hex form has 64 digits.
        const QByteArray digest = QByteArray::fromHex("00112233445566778899aabbccddeeff"
                                                      "0123456789abcdef0123456789ABCDEF");
        QTest::newRow("absent") << std::optional<QString>() << QByteArray() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << QByteArray() << false;
        // Upper-case digits are accepted and give the same digest.
        QTest::newRow("64 digits, mixed case")
            << std::optional<QString>(QString::fromLatin1(digest.toHex()).toUpper()) << digest << false;
        // One digit short, 63, and one too many, 65, are both errors.
        QTest::newRow("63 digits") << std::optional<QString>(QString::fromLatin1(digest.toHex()).left(63))
                                   << QByteArray() << true;
        QTest::newRow("65 digits") << std::optional<QString>(QString::fromLatin1(digest.toHex()) + u'0')
                                   << QByteArray() << true;
        // The first digit is replaced by 'g', which is not a hex digit.
        QTest::newRow("not hexadecimal")
            << std::optional<QString>(QString::fromLatin1(digest.toHex()).replace(0, 1, u'g')) << QByteArray()
            << true;
        // The same digest in Base64 (44 characters) is an error: only hex is read.
        QTest::newRow("Base64 of the digest")
            << std::optional<QString>(QString::fromLatin1(digest.toBase64())) << QByteArray() << true;
        // Colons between the bytes make 95 characters, 64 digits plus 31 colons, and are refused.
        QTest::newRow("colons between the bytes")
            << std::optional<QString>(QString::fromLatin1(digest.toHex(':'))) << QByteArray() << true;
        // A leading blank is not trimmed: the text is an error.
        QTest::newRow("blank around it")
            << std::optional<QString>(u' ' + QString::fromLatin1(digest.toHex())) << QByteArray() << true;
    }
    void serverKeyPinSetting()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QByteArray, pin);
        QFETCH(bool, error);
        const ServerKeyPin parsed = parseServerKeyPin(text);
        QCOMPARE(parsed.sha256, pin.isEmpty() ? std::nullopt : std::optional<QByteArray>(pin));
        // An error must name the setting's key; no error gives an empty text.
        QCOMPARE(parsed.error.contains(SettingsKey::ServerKeyPin), error);
    }

    void timeoutIsATransportError()
    {
        makeClient(std::chrono::milliseconds(200));
        QVERIFY(setUpSession());
        m_service->setFault(Fault::SlowReply);
        m_service->setSlowReplyDelay(std::chrono::milliseconds(5000));
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = sendAndWait(QStringLiteral("11"), QStringLiteral("x"));
        // Well under 4 s, so the timeout ended the request and not the late reply.
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(outcome.workCode, QStringLiteral("11"));
        QCOMPARE(outcome.dictionary, std::nullopt);
        QCOMPARE(outcome.error, std::optional<QString>(kRequestTimedOutText));
        // As with other transport errors, the login id from init is saved as the last one.
        QCOMPARE(Settings::lastLoginID(), std::optional<QString>(QStringLiteral("01012345678")));
    }

    // A peer that sends a byte now and then keeps the transfer timeout from ever firing; the
    // overall deadline ends the request with the time-out text long before the answer is through
    // (a few hundred bytes at one per 50 ms, while the wait below gives up after 10 s).
    void slowDripEndsAtTheDeadline()
    {
        // The session is set up first, then a client with a 300 ms overall deadline and a 30 s
        // transfer timeout replaces it.
        QVERIFY(setUpSession());
        makeClient(std::chrono::milliseconds(30000), std::chrono::milliseconds(300));
        m_service->setFault(Fault::SlowDrip);
        // One byte every 50 ms keeps the 30 s transfer timeout from firing.
        m_service->setDripInterval(std::chrono::milliseconds(50));
        const Outcome outcome = sendAndWait(QStringLiteral("11"), QStringLiteral("x"));
        QCOMPARE(outcome.workCode, QStringLiteral("11"));
        QCOMPARE(outcome.dictionary, std::nullopt);
        QCOMPARE(outcome.error, std::optional<QString>(kRequestTimedOutText));
        QVERIFY(m_service->requestLog().last().faults.contains(Fault::SlowDrip));
        QCOMPARE(m_activity->events().last(), QStringLiteral("network off"));

        // The set-up has the same deadline.
        Outcomes outcomes;
        m_client->sendASyncRequestServerCert(outcomes.block());
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 10000);
        QCOMPARE(outcomes.at(0).error, std::optional<QString>(kRequestTimedOutText));
    }

    // A finished request leaves no timer behind: its deadline's timer ends with its reply (a timer
    // kept for every request until its deadline made each later timer start and thread move walk
    // a list as long as the requests of the last minute).
    void finishedRequestsLeaveNoTimerBehind()
    {
        QVERIFY(setUpSession());
        makeClient(std::chrono::milliseconds(30000), std::chrono::milliseconds(60000));
        // Single-shot timers live as children of the thread's event dispatcher.
        const auto timersAlive = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return QAbstractEventDispatcher::instance()->children().size();
        };
        // One request before the count, so objects made once on the first request are in the
        // baseline.
        QCOMPARE(sendAndWait(QStringLiteral("11"), QStringLiteral("x")).error, std::nullopt);
        const qsizetype before = timersAlive();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(sendAndWait(QStringLiteral("11"), QStringLiteral("x")).error, std::nullopt);
        // Five more finished requests leave the count of the dispatcher's children unchanged.
        QCOMPARE(timersAlive(), before);
    }

    // A short reply is handled on the client's thread, a longer one on the worker queue: with the
    // queue's one thread held, the short reply still arrives and the longer one waits for it.
    void replyHandlingByReplySize_data()
    {
        QTest::addColumn<qsizetype>("handledHere");
        QTest::addColumn<bool>("arrivesWhileQueueHeld");
        // The default limit handles the short reply on the client's thread; -1 sends every reply
        // to the queue; 8 bytes is less than any reply, so it goes there too.
        QTest::newRow("default (short reply)") << kRepliesHandledHere << true;
        QTest::newRow("every reply on the queue") << qsizetype(-1) << false;
        QTest::newRow("longer than the limit") << qsizetype(8) << false;
    }
    void replyHandlingByReplySize()
    {
        QFETCH(qsizetype, handledHere);
        QFETCH(bool, arrivesWhileQueueHeld);
        QVERIFY(setUpSession());
        m_client.reset();
        QVTHTTPClient::Services services;
        services.appInfo = m_appInfo.get();
        services.reachability = m_reachability;
        services.repliesHandledHere = handledHere;
        services.caCertificate = localservice::developmentCaCertificate();
        m_client = std::make_unique<QVTHTTPClient>(services);
        // The queue gets one thread, and the task started on it blocks until released.
        m_client->queue().setMaxThreadCount(1);
        QSemaphore held;
        QSemaphore release;
        m_client->queue().start([&] {
            held.release();
            release.acquire();
        });
        // Returns only once the task runs, so the queue's one thread is held from here on.
        held.acquire();
        bool released = false;
        // std::exchange makes the release happen once, whether called here or by the scope guard.
        const auto releaseQueue = [&] {
            if (!std::exchange(released, true))
                release.release();
        };
        // A failed check returns early; the guard then releases the queue so its task can end.
        const auto releaseOnFailure = qScopeGuard(releaseQueue); // a failed check returns early
        RecordingScreen screen;
        Outcomes outcomes;
        const qsizetype logged = m_service->requestLog().size();
        m_client->sendASyncWithCode(QStringLiteral("11"), QStringLiteral("x"), std::nullopt, &screen,
                                    outcomes.block());
        QTRY_VERIFY(m_service->requestLog().size() > logged);
        if (arrivesWhileQueueHeld) {
            QTRY_COMPARE(outcomes.size(), 1);
        } else {
            // 200 ms leaves time for the reply; a reply bound for the queue may not be handled
            // while it is held.
            QTest::qWait(200); // the reply has time to arrive; it must not be handled yet
            QCOMPARE(outcomes.size(), 0);
        }
        releaseQueue();
        // Once released, every row ends with the same reply, header field 0 being the work code.
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).error, std::nullopt);
        QCOMPARE(headerFields(outcomes.at(0)).value(0), QStringLiteral("11"));
    }

    void oversizedReplyIsATransportError()
    {
        QVERIFY(setUpSession());
        m_client.reset();
        QVTHTTPClient::Services services;
        services.appInfo = m_appInfo.get();
        services.reachability = m_reachability;
        // A limit of 64 bytes, which the reply is longer than.
        services.maxReplyBytes = 64;
        services.caCertificate = localservice::developmentCaCertificate();
        m_client = std::make_unique<QVTHTTPClient>(services);
        const Outcome outcome = sendAndWait(QStringLiteral("11"), QStringLiteral("x"));
        QCOMPARE(outcome.workCode, QStringLiteral("11"));
        QCOMPARE(outcome.dictionary, std::nullopt);
        // An oversized reply is a transport error: the work code sent, no dictionary, and the
        // too-large text.
        QCOMPARE(outcome.error, std::optional<QString>(kReplyTooLargeText));
    }

    void webBodyReachesThePage()
    {
        QVERIFY(setUpSession());
        // The data holds '&', '#', '%', '+', a blank and Korean text, which the body must carry as
        // they are.
        const QString data = QStringLiteral("A009&x=1#y %z+한");
        const QByteArray body = m_client->getURLBodyStringWithWorkCode(QStringLiteral("Z1"), data);
        // Two '&' separate the three body fields, so the data's own '&' was escaped.
        QCOMPARE(body.count('&'), 2);
        QNetworkAccessManager network;
        const QString url =
            m_service->pageUrl(QStringLiteral("noticePagePath"), QHostAddress::LocalHost, m_port).toString();
        // The raw reply is released by deleteLater once the check is done.
        QNetworkReply* reply = network.post(makeRequestWithURL(url), body);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        const auto entry = m_service->requestLog().last();
        QCOMPARE(entry.route, Route::Page);
        QCOMPARE(entry.workCode, QStringLiteral("Z1"));
        QCOMPARE(entry.header, m_appInfo->headerInfo(QStringLiteral("Z1")));
        QCOMPARE(entry.data, data);
        QCOMPARE(entry.sessionId, *Settings::E2ESessionID());
    }

    void pushCheckPortAndStatus_data()
    {
        QTest::addColumn<QString>("serverType");
        QTest::addColumn<quint16>("port");
        // The server type IPNS is checked on port 9700; any other, here GCM, on 9800.
        QTest::newRow("IPNS") << QStringLiteral("IPNS") << quint16(9700);
        QTest::newRow("other") << QStringLiteral("GCM") << quint16(9800);
    }
    void pushCheckPortAndStatus()
    {
        QFETCH(QString, serverType);
        QFETCH(quint16, port);
        // The push check ports are fixed, so this test takes a loopback address of its own.
        const quint32 pick = QRandomGenerator::global()->bounded(1u, 250u) * 256 + 77;
        const QHostAddress address(quint32((127u << 24) | (pick << 8) | 7u));
        QString error;
        auto fixture = localservice::Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        QVERIFY2(fixture, qPrintable(error));
        LocalService push(std::move(*fixture));
        localservice::ListenSpec spec;
        spec.addresses << address;
        spec.pushCheckPorts << 9700 << 9800;
        // When the address cannot be bound on this host the test is skipped, not failed.
        if (!push.start(spec))
            QSKIP(
                qPrintable(QStringLiteral("cannot listen on %1: %2").arg(address.toString(), push.error())));
        auto config = HiddenConfig::fromJson(
            QStringLiteral(R"({"hostK": "%1"})").arg(encodeHiddenString(address.toString())).toUtf8());
        QVERIFY2(config.config, qPrintable(config.error));
        HiddenConfig::install(std::move(*config.config));
        QVTDeviceInfo device = m_appInfo->deviceInfo();
        device.telecom = QStringLiteral("K");
        m_appInfo->setDeviceInfo(device);
        push.setPushCheckStatus(202);

        Outcomes outcomes;
        // The push id holds a blank, '&' and '=', to show how it is encoded in the query.
        m_client->sendReadPushProcess(QStringLiteral("id 1&x=2"), serverType, outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).workCode, QStringLiteral("100"));
        QCOMPARE(outcomes.at(0).error, std::nullopt);
        QVERIFY(outcomes.at(0).dictionary);
        QCOMPARE(keysOf(*outcomes.at(0).dictionary), QStringList{"ResponseCode"});
        QCOMPARE(replyText(outcomes.at(0), QStringLiteral("ResponseCode")), QStringLiteral("202"));
        const auto entry = push.requestLog().last();
        QCOMPARE(entry.route, Route::PushCheck);
        QCOMPARE(entry.localPort, port);
        // The blank becomes %20, '&' %26 and '=' %3D.
        QCOMPARE(entry.query, QStringLiteral("pushId=id%201%26x%3D2"));
        QCOMPARE(outcomes.at(0).thread, QThread::currentThread());
    }

    // With telecom X there is no host to check against: the block gets work code "100", no
    // dictionary and an error text.
    void pushCheckWithoutCarrierHostIsATransportError()
    {
        QVTDeviceInfo device = m_appInfo->deviceInfo();
        device.telecom = QStringLiteral("X");
        m_appInfo->setDeviceInfo(device);
        Outcomes outcomes;
        m_client->sendReadPushProcess(QStringLiteral("P1"), QStringLiteral("IPNS"), outcomes.block());
        QTRY_COMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.at(0).workCode, QStringLiteral("100"));
        QCOMPARE(outcomes.at(0).dictionary, std::nullopt);
        QVERIFY(outcomes.at(0).error && !outcomes.at(0).error->isEmpty());
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
