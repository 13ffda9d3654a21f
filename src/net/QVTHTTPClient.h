#pragma once
// The app's one client for the service's HTTP servers: session set-up and refresh, every
// work-code request (header and data in the end-to-end envelope, the session id in plain, up to
// three file texts), the web pages' form bodies and the push read check. Everything needs the
// cellular network (network kind 2); elsewhere the caller is refused at once.
//
// Result blocks: (work code, reply dictionary or nullopt, error text or nullopt). Each call keeps
// its own block, and each reply reaches the block of the request it answers, whatever the order
// the replies arrive in. Blocks run on the main thread (the client's thread), except the refusal
// off the cellular network, which calls the block before the method returns, on the calling
// thread. Work codes delivered: the request's own for work-code requests, "00" for the set-up
// (and for every refusal of a work-code request), "100" for the push read check.
//
// Threads: the public methods may be called from any thread. Body building and encryption run on
// the calling thread; the POST is made on the client's thread (it must be the main thread, as is
// the injected network access manager's); reply handling (JSON, decryption, session making, the
// session refresh) runs on the worker pool queue(), except that a work-code reply (or transport
// error) of at most Services::repliesHandledHere bytes is handled on the client's thread as it arrives; the
// screen's activity indicator, the idle timer and the network activity indicator are touched on
// the main thread only.
//
// Requests: POST, Content-Type "application/x-www-form-urlencoded; charset=UTF8", no cookies, no
// cache, a 30-second transfer timeout (Services::transferTimeout: no data moved for that long)
// and an overall deadline (Services::requestDeadline, else the setting, else 60 s) that a peer
// sending a byte now and then cannot stretch; both end in kRequestTimedOutText. Reply bodies
// above Services::maxReplyBytes (32 MiB) are cut off and reported as a transport error. The HTTP
// status is logged, never checked; a transport error is a failure below HTTP (no connection,
// timeout, dropped reply), given to the block as a Korean text (transportFailureText()) while
// Qt's own text goes to the log.
//
// Session: the session id and the session string live in the persisted settings (E2ESessionID,
// E2ESessionKey). A set-up or refresh stores them together, with the session's creation time
// (StoredSession.h), only when the session string could be made from the server's certificate
// (verified against the CA certificate, and against the server key pin when one is set); one
// whose session cannot be stored (a local storage
// fault) answers kStorageFailureText. Only container
// certificate frames (type 100) are accepted unless the setting allowLegacySessionTypes
// (Settings::allowLegacySessionTypes(), read at each set-up) is "Y": the older types 0, 2 and 3
// make sessions that carry the key in clear in every request. A set-up whose session cannot be
// made, or whose reply cannot be read (not three "^"-separated UTF-8 fields), answers with
// kAuthFailureText and stores nothing. Each request reads the session id and key once, as one
// value (Settings::E2ESession()): its body and the decryption of its reply use that session
// even when a refresh stores another meanwhile. A reply field that cannot be decrypted for lack
// of a session or a frame (-201) starts a session refresh, which calls no block.
//
// Logs (category lcNet) keep the lines of the request and reply blocks, except that no line
// carries a secret or a whole login ID: bodies are logged as field lengths, reply bodies as member
// lengths, the plain data of PIN, certification-number and birth-date work codes is masked in the
// API and web-page blocks alike (requestDataForLog), the plain header shows the login ID's last
// four digits only (requestHeaderForLog), a reply body that is not a JSON object and the set-up
// reply and its fields are logged by length and first bytes (bodyHeadForLog), undecryptable input
// is logged by its length.
#include "model/QVTDictionaryDescription.h"
#include "model/Settings.h"
#include "net/RequestActivity.h"
#include "net/TransportFailure.h"
#include "platform/Reachability.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace hc {

class QVTAppInfo;

using ResultBlock =
    std::function<void(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error)>;

inline const QString kNoWiFiText = QStringLiteral("WiFi에서는 실행할 수 없습니다.");
inline const QString kWiFiInUseText = QStringLiteral("Wi-Fi가 사용중입니다. Wi-Fi를 꺼주세요.\n\n음영지역 및 "
                                                     "Wi-Fi, Bluetooth 테더링 상태에서는 사용불가합니다.");
inline const QString kMobileDataText = QStringLiteral(
    "모바일 데이터를 사용으로 설정하세요.\n\n음영지역 및 Wi-Fi, Bluetooth 테더링 상태에서는 사용불가합니다.");
inline const QString kAuthFailureText =
    QStringLiteral("서버 인증에 실패하였습니다. 잠시 후 재시도 하시기 바랍니다.");

inline constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
// Work-code replies up to this size are handled on the client's thread (decrypting 16 KiB takes
// well under a millisecond); larger ones on the worker pool.
inline constexpr qsizetype kRepliesHandledHere = 16 * 1024;

class QVTHTTPClient : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // Must live on the client's thread and outlive the client. Null: the client makes its own.
        QNetworkAccessManager* network = nullptr;
        // Null: the desktop layer (DesktopReachability on the installed device source).
        std::shared_ptr<const Reachability> reachability;
        // Null: nothing happens (setActivity() may install one later).
        std::shared_ptr<RequestActivity> activity;
        // The trust anchor for the server's certificate (DER). There is no built-in one: null
        // (or empty) makes every session set-up fail with kAuthFailureText (CaCertificateFile.h
        // gives the app's).
        std::optional<QByteArray> caCertificate;
        // The SHA-256 (32 bytes) of the SubjectPublicKeyInfo the server's certificate must carry,
        // on top of chaining to caCertificate (ServerKeyPin.h). Null: no pin.
        std::optional<QByteArray> serverKeyPin;
        // Null: QVTAppInfo::sharedQVTAppInfo(). Must outlive the client.
        QVTAppInfo* appInfo = nullptr;
        std::chrono::milliseconds transferTimeout{30000};
        // The overall deadline of every request. Nullopt: the setting Settings::requestDeadline()
        // (whole seconds, see requestDeadlineFromSetting()), read at each request.
        std::optional<std::chrono::milliseconds> requestDeadline;
        // Reply bodies above this size are cut off and reported as a transport error.
        qint64 maxReplyBytes = kMaxReplyBytes;
        // Work-code replies (or transport errors) with a body of at most this many bytes are
        // handled on the client's thread, larger ones on queue(); -1: every one on queue().
        qsizetype repliesHandledHere = kRepliesHandledHere;
        // The host whose route decides the network kind.
        QString reachabilityHost = QStringLiteral("www.example.com");
    };

    // The one client of the process, made on first use (thread-safe) on the application's thread,
    // shut down when the application is about to quit and destroyed with the application object.
    // Needs a QCoreApplication.
    static QVTHTTPClient& sharedQVTHTTPClient();
    // The services the shared client is made with (the defaults until set). False, and nothing
    // changed, once the shared client exists.
    static bool setSharedServices(Services services);
    // The CA certificate (DER) the app's clients trust: the shared services' caCertificate, or
    // empty when none is configured (nothing is trusted then). Any thread.
    static QByteArray sharedCaCertificate();

    QVTHTTPClient();
    explicit QVTHTTPClient(Services services, QObject* parent = nullptr);
    // shutdown(), when it has not run yet.
    ~QVTHTTPClient() override;

    // Ends the client's work before the process ends, so that nothing is left in flight: running
    // reply handlers are waited for and what they would still start (a session refresh) or
    // deliver is dropped; every request in flight is cancelled (its block is not called); the
    // client's own network access manager is released; every later request is dropped (no
    // request, no block, no activity shown). Call it while the application object exists (the
    // network layer releases a cancelled request only then). Client's thread only; idempotent.
    // The shared client shuts down when the application is about to quit; a run that ends without
    // leaving an event loop (the console run) calls it itself.
    void shutdown();
    bool isShutDown() const { return m_shutDown.load(); }

    // Loads the envelope's ciphers now (the first request or session set-up otherwise does, on
    // the thread that makes it), logging when they cannot be had. The app calls it after its
    // first paint. False when they cannot be had. Any thread.
    static bool loadEnvelopeCiphers();

    // The network kind of route flags: no flags or not reachable 0; reachable over WWAN 2;
    // otherwise 1 when no connection is required, or when it is made on demand or on traffic
    // without user intervention; else 0.
    static int networkKindFromFlags(const std::optional<RouteFlags>& flags);
    // The current network kind (0, 1 or 2); logs "network status = <kind>".
    int reachability() const;

    // Session set-up: block ("00", {"sSessionID", "sServerCert"} or nullopt, error or nullopt).
    void sendASyncRequestServerCert(ResultBlock result);

    // One work-code request. data nullopt or "": an empty D. files: up to three file texts (more
    // are ignored). viewController: the screen that shows its activity indicator, or null; when it
    // is also a QObject and gone before the main thread gets to it, it is skipped.
    void sendASyncWithCode(const QString& workCode, const std::optional<QString>& data,
                           const std::optional<QStringList>& files, RequestScreen* viewController,
                           ResultBlock result);

    QByteArray getAPIBodyStringWithWorkCode(const QString& workCode, const std::optional<QString>& data,
                                            const std::optional<QStringList>& files) const;
    // The form body of a server web page (logs the web request block).
    QByteArray getURLBodyStringWithWorkCode(const QString& workCode,
                                            const std::optional<QString>& data) const;

    // Makes the session string from a server certificate frame and stores it as E2ESessionKey.
    // False (nothing stored) when it cannot be made (a frame of an older type while the setting
    // allowLegacySessionTypes is off included) or stored.
    bool makeSessionKey(const QString& serverCertFrame);
    // The encrypted field text of the whole UTF-8 text under the stored session, or "" (empty
    // input, no session, failure).
    QString e2eEncData(const std::optional<QString>& text) const;
    // The plain text of an encrypted field under the stored session: "" for empty input or a
    // decryption failure (-201 also starts a session refresh); nullopt when the plain text is not
    // UTF-8 or has a bad escape.
    std::optional<QString> e2eDecData(const QString& text);

    // Push read check: block ("100", {"ResponseCode": HTTP status text} or nullopt, error or nullopt).
    void sendReadPushProcess(const QString& pushId, const QString& serverType, ResultBlock result);

    void setActivity(std::shared_ptr<RequestActivity> activity);
    // The worker pool that runs reply handlers.
    QThreadPool& queue() { return m_queue; }

private:
    struct Transport
    {
        int status = 0;
        QByteArray body;
        std::optional<QString> error; // a transport error's text
    };
    using TransportHandler = std::function<void(const Transport&)>;

    QVTAppInfo& appInfo() const;
    std::shared_ptr<RequestActivity> activity() const;
    QString serverBase() const;
    QString sessionURL() const; // logs the session path's two forms
    void logRequestBlock(const QString& url) const;
    // POSTs on the client's thread, shows the network activity indicator, and runs handler with
    // the outcome: on the client's thread when the reply body has at most handleHereUpTo bytes
    // (a transport error has none), else on the worker pool.
    void startPost(const QString& url, const std::optional<QByteArray>& body, TransportHandler handler,
                   qsizetype handleHereUpTo = -1);
    void startSessionRefresh();
    // The session string made from a certificate frame under the legacy-type setting, or nullopt
    // (logged with the envelope's code).
    std::optional<QString> makeSessionString(const QString& serverCertFrame) const;
    // Makes the session string from fields (id, certificate frame) and stores it with the id and
    // the creation time (StoredSession::save), or nothing. nullopt when stored, else the error
    // text: kAuthFailureText when the session cannot be made, kStorageFailureText when the
    // device's storage cannot keep it.
    std::optional<QString> storeSession(const QString& sessionID, const QString& serverCertFrame);
    // The request deadline in force (Services::requestDeadline, else the setting, else 60 s).
    std::chrono::milliseconds requestDeadline() const;
    // The body of a work-code request under one session.
    QByteArray apiBody(const Settings::E2ESessionSnapshot& session, const QString& workCode,
                       const std::optional<QString>& data, const std::optional<QStringList>& files) const;
    // e2eEncData() and e2eDecData() under a given session string (nullopt: none).
    QString encryptWithSession(const std::optional<QString>& session,
                               const std::optional<QString>& text) const;
    std::optional<QString> decryptWithSession(const std::optional<QString>& session, const QString& text);
    // Runs fn on the client's thread: now when called there, else queued.
    void onMainNow(std::function<void()> fn);
    void onMain(std::function<void()> fn);
    // Hides the network activity indicator and calls the block, on the main thread.
    void deliver(const ResultBlock& result, const QString& workCode,
                 const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>& error);

    const Services m_services;
    QNetworkAccessManager* m_network = nullptr;
    std::shared_ptr<const Reachability> m_reachability;
    QByteArray m_caCertificate;
    QByteArray m_serverKeyPin; // empty: no pin
    mutable QMutex m_activityMutex;
    std::shared_ptr<RequestActivity> m_activity;
    QSet<QNetworkReply*> m_inFlight; // client's thread only
    std::atomic<bool> m_shutDown{false};
    QThreadPool m_queue;
};

// A value of a reply dictionary, or nullopt when the key is absent.
std::optional<QVariant> replyValue(const QVTOrderedDictionary& dictionary, const QString& key);

} // namespace hc
