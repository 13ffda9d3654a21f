/*
 * Sends the app's requests to the server and turns replies into dictionaries for result blocks.
 * Every request goes through startPost, which posts on the client's thread and tracks the reply in
 * m_inFlight. It also enforces a deadline and a reply-size limit, then passes a Transport outcome
 * to a handler, either right there or on m_queue's pooled threads for larger bodies. Handlers
 * finish through deliver or onMain, which queue the result back to the client's thread and drop it
 * once shutdown has set m_shutDown. Session set-up and refresh store the server's id together with
 * a session string that the Kovrin library makes against the configured CA and optional key pin;
 * work-code requests encrypt under a snapshot of that session and decrypt the reply with the same
 * key.
 */
#include "net/QVTHTTPClient.h"

#include "model/QVTAppInfo.h"
#include "model/QVTClock.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "net/ReplyHandling.h"
#include "net/RequestFraming.h"
#include "net/envelope/Kovrin.h"
#include "platform/DesktopReachability.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace hc {
namespace {

// Deleter for text that the Kovrin library allocates, released with Kovrin_Free.
struct KovrinText
{
    void operator()(char* p) const { Kovrin_Free(p); }
};
using KovrinTextPtr = std::unique_ptr<char, KovrinText>;

// A Qt error code that stands for an HTTP status of the reply (4xx, 5xx), not a transport failure.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Qt numbers its content errors 201–299 and its server-side errors 401–499, and reports them
    // for HTTP 4xx and 5xx replies. startPost treats such a reply, when it carries a valid status,
    // as a server answer whose body is read.
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

// One line of the network log; the text is built only when the log is on.
#define NET_LOG(text)                                                                                        \
    do {                                                                                                     \
        if (lcNet().isDebugEnabled())                                                                        \
            qCDebug(lcNet).noquote() << (text);                                                              \
    } while (false)

// bodyHeadForLog(shown), but with the size of the text that shown stands for in the log.
QString headForLogWithSize(const QByteArray& shown, qsizetype size)
{
    // Everything up to the first ')' of bodyHeadForLog's text is replaced by size, so a masked
    // text still reports the length of the unmasked one. With no ')', indexOf gives -1 and the
    // whole head follows the size.
    const QString head = bodyHeadForLog(shown);
    return QStringLiteral("(%1 bytes)").arg(size) + head.mid(head.indexOf(u')') + 1);
}

// The set-up reply for the log as bodyHeadForLog() shows it, but with the session id it starts
// with (the text before the first "^") shortened as maskToken() does; the size is the reply's.
QString setupReplyForLog(const QByteArray& body)
{
    // With no '^', the whole body is treated as the id and masked.
    const qsizetype idEnd = body.indexOf('^');
    const QByteArray id = idEnd < 0 ? body : body.left(idEnd);
    return headForLogWithSize(maskToken(QString::fromUtf8(id)).toUtf8() + body.mid(id.size()), body.size());
}

// The session id for the log: its size, and its head shortened as maskToken() does.
QString sessionIDForLog(const QString& sessionID)
{
    return headForLogWithSize(maskToken(sessionID).toUtf8(), sessionID.toUtf8().size());
}

} // namespace

// Linear search that returns the first entry whose key equals key. A missing key gives nullopt, so
// a key holding a null QVariant stays distinguishable from an absent one.
std::optional<QVariant> replyValue(const QVTOrderedDictionary& dictionary, const QString& key)
{
    for (const auto& [k, v] : dictionary) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

namespace {

// Process-wide state behind sharedQVTHTTPClient: the services to build the client with, whether it
// has been built, and a QPointer that clears itself when that client is destroyed. mutex guards
// all three.
struct SharedSlot
{
    QMutex mutex;
    QPointer<QVTHTTPClient> client;
    // Set by the first build and never cleared, so setSharedServices keeps refusing even after the
    // shared client is destroyed.
    bool made = false;
    QVTHTTPClient::Services services;
};

SharedSlot& sharedSlot()
{
    static SharedSlot* slot = new SharedSlot; // never released: reached until the end of the process
    return *slot;
}

} // namespace

bool QVTHTTPClient::setSharedServices(Services services)
{
    SharedSlot& slot = sharedSlot();
    QMutexLocker lock(&slot.mutex);
    // Services can be replaced only before the first sharedQVTHTTPClient call. After that the call
    // returns false and the stored services stay.
    if (slot.made)
        return false;
    slot.services = std::move(services);
    return true;
}

QByteArray QVTHTTPClient::sharedCaCertificate()
{
    SharedSlot& slot = sharedSlot();
    QMutexLocker lock(&slot.mutex);
    // Empty when the stored services carry no CA certificate.
    return slot.services.caCertificate.value_or(QByteArray());
}

QVTHTTPClient& QVTHTTPClient::sharedQVTHTTPClient()
{
    SharedSlot& slot = sharedSlot();
    QMutexLocker lock(&slot.mutex);
    QPointer<QVTHTTPClient>& shared = slot.client;
    // The client is built on first use, and built again from the same stored services if the
    // previous one was destroyed and the QPointer cleared.
    if (!shared) {
        QCoreApplication* app = QCoreApplication::instance();
        Q_ASSERT_X(app, "sharedQVTHTTPClient", "needs a QCoreApplication");
        slot.made = true;
        auto* client = new QVTHTTPClient(slot.services);
        // Moving the client to the application's thread makes its timers, replies and queued
        // deliveries run on the main event loop, whichever thread asked first. Parenting it to the
        // app destroys it with the app, and aboutToQuit shuts it down before that.
        if (client->thread() != app->thread())
            client->moveToThread(app->thread());
        client->setParent(app);
        QObject::connect(app, &QCoreApplication::aboutToQuit, client, &QVTHTTPClient::shutdown);
        shared = client;
    }
    return *shared;
}

QVTHTTPClient::QVTHTTPClient() : QVTHTTPClient(Services{}) {}

QVTHTTPClient::QVTHTTPClient(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // Injected services are used as given. Only a network manager made here is deleted by
    // shutdown.
    m_network = m_services.network ? m_services.network : new QNetworkAccessManager(this);
    m_reachability =
        m_services.reachability ? m_services.reachability : std::make_shared<DesktopReachability>();
    // A CA or pin problem only logs a warning here. A pin that is neither empty nor 32 bytes makes
    // makeSessionString refuse every session; the CA bytes are passed to the Kovrin call
    // unchanged.
    m_caCertificate = m_services.caCertificate.value_or(QByteArray());
    m_serverKeyPin = m_services.serverKeyPin.value_or(QByteArray());
    if (m_caCertificate.isEmpty())
        qCWarning(lcNet) << "no CA certificate is configured: every session set-up fails";
    if (!m_serverKeyPin.isEmpty() && m_serverKeyPin.size() != 32)
        qCWarning(lcNet) << "the server key pin is not 32 bytes: every session set-up fails";
    m_activity = m_services.activity ? m_services.activity : std::make_shared<RequestActivity>();
    // Sets the library's bundle identifier from the device facts; each construction sets it again.
    kovrin::setBundleIdentifier(Platform::device()->facts().bundleIdentifier.toUtf8().constData());
}

bool QVTHTTPClient::loadEnvelopeCiphers()
{
    // Returns whether kovrin::initialiseProviders succeeded, logging a critical line when it did
    // not.
    const bool loaded = kovrin::initialiseProviders();
    if (!loaded)
        qCCritical(lcNet) << "the envelope's ciphers are not available";
    return loaded;
}

QVTHTTPClient::~QVTHTTPClient()
{
    // shutdown runs its body once, so calling it here after aboutToQuit already did is harmless.
    shutdown();
}

void QVTHTTPClient::shutdown()
{
    // exchange sets the flag and returns its old value in one step, so the body runs once even
    // when the destructor, aboutToQuit and another caller all reach it.
    if (m_shutDown.exchange(true))
        return;
    // Running handlers end here; a refresh they start or a block they deliver is dropped.
    m_queue.waitForDone();
    // The in-flight set is swapped out before the loop, so it is not modified while iterated. Each
    // reply is disconnected before abort, so its finished signal reaches no handler.
    for (QNetworkReply* reply : std::exchange(m_inFlight, {})) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    // The network layer lets go of a cancelled request (its connection thread and the objects
    // there) only when the manager is destroyed while the application object still exists: at
    // the application's own destruction they are left behind.
    if (!m_services.network) {
        // An injected manager belongs to the caller and is left alone.
        delete m_network;
        m_network = nullptr;
    }
}

QVTAppInfo& QVTHTTPClient::appInfo() const
{
    return m_services.appInfo ? *m_services.appInfo : QVTAppInfo::sharedQVTAppInfo();
}

std::shared_ptr<RequestActivity> QVTHTTPClient::activity() const
{
    // Guarded because handlers on pooled threads call activity() while setActivity may replace the
    // pointer.
    QMutexLocker lock(&m_activityMutex);
    return m_activity;
}

void QVTHTTPClient::setActivity(std::shared_ptr<RequestActivity> activity)
{
    QMutexLocker lock(&m_activityMutex);
    // A null argument installs a fresh RequestActivity, so activity() never returns null.
    m_activity = activity ? std::move(activity) : std::make_shared<RequestActivity>();
}

int QVTHTTPClient::networkKindFromFlags(const std::optional<RouteFlags>& flags)
{
    // Maps route flags to a kind: 0 for no usable route, 2 for a WWAN route, and 1 for a reachable
    // other route. Kind 1 needs either no connection, or a connection that comes on demand or on
    // traffic with no user intervention. Example: reachable, not WWAN, connection required, on
    // demand, intervention required gives 0.
    if (!flags || !flags->reachable)
        return 0;
    if (flags->isWWAN)
        return 2;
    if (!flags->connectionRequired)
        return 1;
    if ((flags->connectionOnDemand || flags->connectionOnTraffic) && !flags->interventionRequired)
        return 1;
    return 0;
}

int QVTHTTPClient::reachability() const
{
    // Asks the reachability service about reachabilityHost on every call, so each request sees the
    // current route.
    const int kind = networkKindFromFlags(m_reachability->routeFlags(m_services.reachabilityHost));
    NET_LOG(QStringLiteral("network status = %1").arg(kind));
    return kind;
}

QString QVTHTTPClient::serverBase() const
{
    // A plain http base made from the app info's server IP. Every URL in this file starts from it.
    return QStringLiteral("http://%1/vemona").arg(appInfo().serverIP());
}

QString QVTHTTPClient::sessionURL() const
{
    const auto config = HiddenConfig::current();
    // The session path comes from the hidden configuration. The log line shows its encoded form
    // beside the plain value.
    const QString path = config->value(HiddenKey::SessionPath);
    NET_LOG(QStringLiteral(" %1 : %2").arg(config->encoded(HiddenKey::SessionPath), path));
    return serverBase() + QLatin1Char('/') + path;
}

void QVTHTTPClient::logRequestBlock(const QString& url) const
{
    NET_LOG(QStringLiteral("\n#################### Request API [START] ###################"));
    NET_LOG(QStringLiteral("\n  URL : %1").arg(url));
    NET_LOG(QStringLiteral("\n#################### Request API [End] #####################"));
}

void QVTHTTPClient::onMainNow(std::function<void()> fn)
{
    // On the client's thread fn runs at once, without the m_shutDown check that a queued fn gets
    // through onMain.
    if (QThread::currentThread() == thread())
        fn();
    else
        onMain(std::move(fn));
}

void QVTHTTPClient::onMain(std::function<void()> fn)
{
    // Always queued, even from the client's thread, so fn runs after the caller returns.
    // m_shutDown is read when fn is about to run, not when it is queued.
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!m_shutDown)
                fn();
        },
        Qt::QueuedConnection);
}

void QVTHTTPClient::deliver(const ResultBlock& result, const QString& workCode,
                            const std::optional<QVTOrderedDictionary>& dictionary,
                            const std::optional<QString>& error)
{
    // Every block reached through deliver runs on the client's thread after the activity indicator
    // is hidden. A null block only hides the indicator, and after shutdown nothing runs.
    onMain([this, result, workCode, dictionary, error] {
        activity()->setNetworkActivityIndicatorVisible(false);
        if (result)
            result(workCode, dictionary, error);
    });
}

void QVTHTTPClient::startPost(const QString& url, const std::optional<QByteArray>& body,
                              TransportHandler handler, qsizetype handleHereUpTo)
{
    // The post is made on the client's thread, which owns m_network and m_inFlight. The m_shutDown
    // check inside covers a shutdown between queuing and running.
    onMainNow([this, url, body, handler = std::move(handler), handleHereUpTo] {
        if (m_shutDown)
            return;
        // The transfer timeout is set on the request itself. The overall deadline is the separate
        // timer below.
        const QNetworkRequest request = makeRequestWithURL(url, m_services.transferTimeout);
        QNetworkReply* reply = m_network->post(request, body.value_or(QByteArray()));
        // Tracked so shutdown can abort it; the finished handler removes it again.
        m_inFlight.insert(reply);
        activity()->setNetworkActivityIndicatorVisible(true);

        // The transfer timeout restarts with every byte; the deadline does not. The deadline's timer
        // is the reply's child, so it ends with the reply (a single-shot timer with the reply as its
        // context would stay registered until the deadline, one for every request sent until then,
        // and every timer started or object moved between threads walks the whole list).
        const std::chrono::milliseconds deadline = requestDeadline();
        auto* deadlineTimer = new QTimer(reply);
        deadlineTimer->setSingleShot(true);
        connect(deadlineTimer, &QTimer::timeout, reply, [reply, deadline] {
            qCWarning(lcNet).noquote()
                << QStringLiteral("the request passed its deadline of %1 ms").arg(deadline.count());
            reply->setProperty("hc.deadline", true);
            reply->abort();
        });
        deadlineTimer->start(deadline);

        // Aborts once the bytes received or the announced total exceed maxReplyBytes. The property
        // records why the reply ended, for the finished handler.
        connect(reply, &QNetworkReply::downloadProgress, this,
                [reply, limit = m_services.maxReplyBytes](qint64 received, qint64 total) {
                    if (received > limit || total > limit) {
                        reply->setProperty("hc.tooLarge", true);
                        reply->abort();
                    }
                });
        // finished also fires after the aborts above. The reply is untracked and scheduled for
        // deletion first; its attributes and body stay readable here because deleteLater waits for
        // the event loop.
        connect(reply, &QNetworkReply::finished, this, [this, reply, handler, handleHereUpTo] {
            m_inFlight.remove(reply);
            reply->deleteLater();
            Transport outcome;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // The client's own marks are tested before the Qt error code, because its aborts also
            // leave an error on the reply and must not read as a plain transport failure.
            if (reply->property("hc.tooLarge").toBool()) {
                outcome.error = kReplyTooLargeText;
            } else if (reply->property("hc.deadline").toBool()) {
                outcome.error = kRequestTimedOutText;
            } else if (reply->error() != QNetworkReply::NoError &&
                       !(status.isValid() && isHttpStatusError(reply->error()))) {
                // Only the transfer timeout cancels a request still tracked (the client's own
                // aborts come with the reply-size or deadline mark, or after its handler is
                // gone), so a cancelled transfer reads as a time-out.
                qCWarning(lcNet).noquote() << QStringLiteral("transport error %1: %2")
                                                  .arg(int(reply->error()))
                                                  .arg(reply->errorString());
                outcome.error = transportFailureText(reply->error());
            } else {
                // Reached with no error, or with an HTTP 4xx/5xx code and a status. The status and
                // body are passed on, and judging them is left to the handler.
                outcome.status = status.toInt();
                outcome.body = reply->readAll();
            }
            // A short reply costs less to handle than the two thread changes of a trip through
            // the pool.
            if (outcome.body.size() <= handleHereUpTo) {
                handler(outcome);
                return;
            }
            // Larger bodies are handled on m_queue, whose running tasks shutdown waits for. The
            // handler's own deliver or onMain carries the result back to the client's thread.
            m_queue.start([handler, outcome] {
                handler(outcome);
                // A pooled thread may still be ending when the process exits: it keeps no
                // OpenSSL state between replies.
                kovrin::releaseThreadState();
            });
        });
    });
}

void QVTHTTPClient::sendASyncRequestServerCert(ResultBlock result)
{
    // After shutdown the call returns without ever calling result.
    if (m_shutDown)
        return;
    // A set-up needs route kind 2. Otherwise result is called synchronously, before this returns,
    // with work code 00 and kNoWiFiText.
    if (reachability() != 2) {
        if (result)
            result(QStringLiteral("00"), std::nullopt, kNoWiFiText);
        return;
    }
    const QString url = sessionURL();
    logRequestBlock(url);
    startPost(url, std::nullopt, [this, result](const Transport& reply) {
        const QString workCode = QStringLiteral("00");
        if (reply.error) {
            deliver(result, workCode, std::nullopt, reply.error);
            return;
        }
        NET_LOG(QStringLiteral("Response Code : %1").arg(reply.status));
        // An empty body is an authentication failure, whatever the status code.
        if (reply.body.isEmpty()) {
            deliver(result, workCode, std::nullopt, kAuthFailureText);
            return;
        }
        NET_LOG(QStringLiteral("\n#################### response data [START] ###################"));
        NET_LOG(QStringLiteral("\n  response : %1").arg(setupReplyForLog(reply.body)));
        NET_LOG(QStringLiteral("\n#################### response data [End] #####################"));
        const QStringList fields = setupReplyFields(reply.body);
        NET_LOG(QStringLiteral("dataArray = %1").arg(fields.size()));

        std::optional<QVTOrderedDictionary> dictionary;
        // A reply that cannot be read is a failed set-up like one whose session cannot be made.
        std::optional<QString> error = kAuthFailureText;
        // Only a reply of exactly three fields is used: the session id, the server certificate
        // frame and the server app version, which is only logged. Any other count keeps the
        // authentication failure set above.
        if (fields.size() == 3) {
            NET_LOG(QStringLiteral("sSessionID = %1").arg(sessionIDForLog(fields.at(0))));
            NET_LOG(QStringLiteral("sServerCert = %1").arg(bodyHeadForLog(fields.at(1).toUtf8())));
            NET_LOG(QStringLiteral("serverAppVersion = %1").arg(bodyHeadForLog(fields.at(2).toUtf8())));
            // The session id is kept only with a session string: an id without one would make
            // every later start skip the set-up with no way to encrypt.
            const std::optional<QString> failure = storeSession(fields.at(0), fields.at(1));
            // On success the dictionary holds the id and the frame, in that order. The version is
            // not passed on.
            if (!failure) {
                dictionary = QVTOrderedDictionary{{QStringLiteral("sSessionID"), fields.at(0)},
                                                  {QStringLiteral("sServerCert"), fields.at(1)}};
                error.reset();
            } else {
                // storeSession's text says whether making the session or storing it failed.
                error = failure;
            }
        }
        // May run on a pooled thread; deliver queues the block onto the client's thread.
        deliver(result, workCode, dictionary, error);
    });
}

QByteArray QVTHTTPClient::getAPIBodyStringWithWorkCode(const QString& workCode,
                                                       const std::optional<QString>& data,
                                                       const std::optional<QStringList>& files) const
{
    // Reads the stored session at each call, unlike sendASyncWithCode, which takes one snapshot
    // for the whole request.
    return apiBody(Settings::E2ESession(), workCode, data, files);
}

QByteArray QVTHTTPClient::apiBody(const Settings::E2ESessionSnapshot& session, const QString& workCode,
                                  const std::optional<QString>& data,
                                  const std::optional<QStringList>& files) const
{
    // The header is always encrypted; the data only when present and non-empty. A failed
    // encryption gives an empty field, since encryptWithSession returns an empty text.
    const QString header = encryptWithSession(session.sessionKey, appInfo().headerInfo(workCode));
    const QString encryptedData =
        (data && !data->isEmpty()) ? encryptWithSession(session.sessionKey, data) : QString();
    // A session without an id sends an empty session field.
    return apiRequestBody(header, encryptedData, session.sessionID.value_or(QString()), files);
}

QByteArray QVTHTTPClient::getURLBodyStringWithWorkCode(const QString& workCode,
                                                       const std::optional<QString>& data) const
{
    // For the web view the header is encrypted, but the data is only escaped, not encrypted.
    const Settings::E2ESessionSnapshot session = Settings::E2ESession();
    const QString plainHeader = appInfo().headerInfo(workCode);
    const QString header = encryptWithSession(session.sessionKey, plainHeader);
    const QString escaped = (data && !data->isEmpty()) ? escapeWebData(*data) : QString();
    const QString sessionID = session.sessionID.value_or(QString());
    NET_LOG(QStringLiteral("\n#################### Request WebView : %1 [START] ###################")
                .arg(workCode));
    NET_LOG(QStringLiteral("\n  H : %1").arg(requestHeaderForLog(plainHeader)));
    NET_LOG(QStringLiteral("\n  D : %1").arg(requestDataForLog(workCode, data.value_or(QString()))));
    NET_LOG(QStringLiteral("\n  S : %1").arg(maskToken(sessionID)));
    NET_LOG(QStringLiteral("\n#################### Request WebView [End] #####################"));
    return webRequestBody(header, escaped, sessionID);
}

void QVTHTTPClient::sendASyncWithCode(const QString& workCode, const std::optional<QString>& data,
                                      const std::optional<QStringList>& files, RequestScreen* viewController,
                                      ResultBlock result)
{
    if (m_shutDown)
        return;
    // The screen's indicator is switched on from the client's thread. When the screen is a
    // QObject, a QPointer skips the call if the screen was destroyed before a queued call runs.
    if (viewController) {
        if (QObject* object = dynamic_cast<QObject*>(viewController)) {
            onMainNow([screen = QPointer<QObject>(object), viewController] {
                if (screen)
                    viewController->setShowActivityIndicator(true);
            });
        } else {
            onMainNow([viewController] { viewController->setShowActivityIndicator(true); });
        }
    }
    // Every request restarts the idle timer, including one then refused for its route.
    onMainNow([this] { activity()->restartIdleTimer(); });

    // Requests go out only on route kind 2. Kind 1 gets kWiFiInUseText and kind 0 kMobileDataText,
    // synchronously through result.
    if (reachability() != 2) {
        const QString text = reachability() == 1 ? kWiFiInUseText : kMobileDataText;
        if (result)
            result(QStringLiteral("00"), std::nullopt, text);
        return;
    }

    const QString url = serverBase() + QLatin1Char('/') + HiddenConfig::current()->value(HiddenKey::ApiPath);
    // One read of the session for the body, the log and the reply.
    const Settings::E2ESessionSnapshot session = Settings::E2ESession();
    // The same snapshot feeds the body, the log and the key captured by the reply handler below.
    const QByteArray body = apiBody(session, workCode, data, files);

    NET_LOG(
        QStringLiteral("\n#################### Request API [sendASyncWithCode start] ###################"));
    NET_LOG(QStringLiteral("\n  allUrl : %1?%2").arg(url, bodyFieldLengths(body)));
    NET_LOG(QStringLiteral("\n#################### senddata API [End] #####################"));
    const QString plainData = data.value_or(QString());
    NET_LOG(
        QStringLiteral("\n#################### Request API : %1 [START] ###################").arg(workCode));
    NET_LOG(QStringLiteral("\n  URL : %1").arg(url));
    NET_LOG(QStringLiteral("\n  H : %1").arg(requestHeaderForLog(appInfo().headerInfo(workCode))));
    NET_LOG(QStringLiteral("\n  D : %1").arg(requestDataForLog(workCode, plainData)));
    NET_LOG(QStringLiteral("\n  S : %1").arg(maskToken(session.sessionID.value_or(QString()))));
    if (files) {
        for (qsizetype i = 0; i < std::min<qsizetype>(files->size(), 3); ++i) {
            NET_LOG(QStringLiteral("\n  F%1 : 파일%1 데이터 있음 (%2)").arg(i + 1).arg(files->at(i).size()));
        }
    }
    NET_LOG(QStringLiteral("\n#################### Request API [End] #####################"));

    // The handler keeps the snapshot's session key, so a session refreshed while the request is
    // out does not change the key that decrypts its reply.
    const TransportHandler handler = [this, workCode, result,
                                      sessionKey = session.sessionKey](const Transport& reply) {
        if (reply.error) {
            // On a transport error the current login id is stored as the last one, and a null id
            // clears it, before result gets the error.
            onMain([this, workCode, result, error = reply.error] {
                activity()->setNetworkActivityIndicatorVisible(false);
                const QString loginID = appInfo().userInfo().loginID();
                Settings::setLastLoginID(loginID.isNull() ? std::nullopt : std::optional<QString>(loginID));
                if (result)
                    result(workCode, std::nullopt, error);
            });
            return;
        }
        NET_LOG(QStringLiteral("Response Code : %1").arg(reply.status));
        NET_LOG(QStringLiteral("Response Data : %1").arg(replyBodyForLog(reply.body)));
        // The reply is encrypted under the session the request was sent with.
        const ApiReply parsed = buildApiReply(reply.body, [this, &sessionKey](const QString& encrypted) {
            return decryptWithSession(sessionKey, encrypted);
        });
        // buildApiReply's dictionary and error are delivered as they come; no further checks
        // happen here.
        deliver(result, workCode, parsed.dictionary, parsed.error);
    };
    // repliesHandledHere is the size up to which a reply is handled on the client's thread instead
    // of the pool.
    startPost(url, body, handler, m_services.repliesHandledHere);
}

bool QVTHTTPClient::makeSessionKey(const QString& serverCertFrame)
{
    const std::optional<QString> session = makeSessionString(serverCertFrame);
    // Stores only the session key, not an id. Returns false when the string cannot be made or
    // cannot be stored.
    return session && Settings::setE2ESessionKey(*session);
}

std::optional<QString> QVTHTTPClient::makeSessionString(const QString& serverCertFrame) const
{
    char version[16] = {};
    // The version text is written into a zeroed 16-byte buffer and read as Latin-1 for the log.
    Kovrin_GetVersion(version);
    NET_LOG(QStringLiteral("MakeSessionKey Version : %1\n").arg(QString::fromLatin1(version)));

    // Legacy frame types are accepted only when the setting is exactly "Y"; any other value, or
    // none, allows containers only.
    const bool legacy = Settings::allowLegacySessionTypes() == QLatin1String("Y");
    const QByteArray frame = serverCertFrame.toUtf8();
    char* rawSession = nullptr;
    if (!m_serverKeyPin.isEmpty() && m_serverKeyPin.size() != 32)
        return std::nullopt; // a pin of the wrong size matches no key (logged at construction)
    kovrin::SessionChecks checks;
    checks.accepted = legacy ? kovrin::SessionFrames::AnyType : kovrin::SessionFrames::ContainerOnly;
    // A null pointer asks the library for no key-pin check. Otherwise the 32 pin bytes are
    // compared with the SHA-256 of the server's key.
    checks.serverKeySha256 = m_serverKeyPin.isEmpty()
                                 ? nullptr
                                 : reinterpret_cast<const unsigned char*>(m_serverKeyPin.constData());
    // The CA bytes and their length are the trust anchor for the frame's certificate. On success
    // the library puts a string it allocated into rawSession.
    const int code = Kovrin_MakeSessionKeyChecked(
        frame.constData(), &rawSession, reinterpret_cast<const unsigned char*>(m_caCertificate.constData()),
        long(m_caCertificate.size()), checks);
    // Taken into KovrinTextPtr before the code is tested, so the string is freed on every path,
    // including a failure code that still returned one.
    const KovrinTextPtr session(rawSession);
    if (code != kovrin::Ok || !session) {
        qCWarning(lcNet).noquote() << QStringLiteral("Kovrin_MakeSessionKey : %1").arg(code);
        if (code == kovrin::PinnedKeyMismatch)
            qCWarning(lcNet) << "the server's certificate does not carry the pinned key";
        if (code == kovrin::ErrFrameType && !legacy)
            qCWarning(lcNet) << "the server's certificate frame is not a container; older frame types "
                                "are refused while allowLegacySessionTypes is off";
        return std::nullopt;
    }
    return QString::fromLatin1(session.get());
}

std::chrono::milliseconds QVTHTTPClient::requestDeadline() const
{
    // An injected deadline wins; otherwise it is read from the setting on every request, so a
    // changed setting applies to the next post.
    return m_services.requestDeadline ? *m_services.requestDeadline
                                      : requestDeadlineFromSetting(Settings::requestDeadline());
}

QString QVTHTTPClient::e2eEncData(const std::optional<QString>& text) const
{
    // Encrypts under the session key stored now, not under a snapshot.
    if (!text || text->isEmpty())
        return {};
    return encryptWithSession(Settings::E2ESessionKey(), text);
}

QString QVTHTTPClient::encryptWithSession(const std::optional<QString>& session,
                                          const std::optional<QString>& text) const
{
    if (!text || text->isEmpty())
        return {};
    const QByteArray plain = text->toUtf8();
    const QByteArray sessionBytes = session ? session->toUtf8() : QByteArray();
    char* rawFrame = nullptr;
    // With no session, a null pointer is passed, not an empty text.
    const int code = Kovrin_EncData1(session ? sessionBytes.constData() : nullptr,
                                     reinterpret_cast<const unsigned char*>(plain.constData()),
                                     long(plain.size()), &rawFrame);
    const KovrinTextPtr frame(rawFrame);
    if (code != kovrin::Ok || !frame) {
        qCWarning(lcNet).noquote() << QStringLiteral("Kovrin_EncData1 : %1, (null)\n").arg(code);
        return {};
    }
    // The frame is escaped before it goes into a request body field.
    return escapeEncryptedField(QString::fromLatin1(frame.get()));
}

std::optional<QString> QVTHTTPClient::e2eDecData(const QString& text)
{
    return decryptWithSession(Settings::E2ESessionKey(), text);
}

std::optional<QString> QVTHTTPClient::decryptWithSession(const std::optional<QString>& session,
                                                         const QString& text)
{
    const DecryptedField field =
        decryptField(session ? std::optional<QByteArray>(session->toUtf8()) : std::nullopt, text);
    if (field.code != kovrin::Ok) {
        qCWarning(lcNet).noquote() << QStringLiteral("Kovrin_DecData : %1, Input : (%2 characters)\n")
                                          .arg(field.code)
                                          .arg(text.size());
        // A null-input code starts a session refresh in the background. This call still returns
        // field.text as decryptField gave it.
        if (field.code == kovrin::ErrNullInput)
            startSessionRefresh();
    }
    return field.text;
}

void QVTHTTPClient::startSessionRefresh()
{
    // A refresh posts like a set-up, but has no result block and no route check.
    const QString url = sessionURL();
    logRequestBlock(url);
    startPost(url, std::nullopt, [this](const Transport& reply) {
        // The indicator is hidden for every outcome, including a transport error.
        onMain([this] { activity()->setNetworkActivityIndicatorVisible(false); });
        // A failed refresh ends silently, leaving the stored session unchanged.
        if (reply.error)
            return;
        NET_LOG(QStringLiteral("Response Code : %1").arg(reply.status));
        const QStringList fields = setupReplyFields(reply.body);
        if (fields.size() != 3) {
            qCWarning(lcNet).noquote()
                << QStringLiteral("session refresh: the reply has %1 fields, not 3").arg(fields.size());
            return;
        }
        // The result is dropped; storeSession logs its own storage failure.
        storeSession(fields.at(0), fields.at(1));
    });
}

std::optional<QString> QVTHTTPClient::storeSession(const QString& sessionID, const QString& serverCertFrame)
{
    // Two refreshes may finish at the same time: each stores its key and id as one step
    // (Settings::setE2ESession under the settings' session lock).
    const std::optional<QString> session = makeSessionString(serverCertFrame);
    // The session string is made before anything is stored, so a failed make leaves the stored
    // session untouched.
    if (!session)
        return kAuthFailureText;
    // The session is saved with the system clock's time. A false return means the id and string
    // were not saved.
    if (!StoredSession::save(sessionID, *session, QVTClock::system().now())) {
        qCCritical(lcNet) << "session made but not stored: the device's storage cannot be written";
        return kStorageFailureText;
    }
    return std::nullopt;
}

void QVTHTTPClient::sendReadPushProcess(const QString& pushId, const QString& serverType, ResultBlock result)
{
    if (m_shutDown)
        return;
    // Work code 100 is what every path of this request reports.
    const QString workCode = QStringLiteral("100");
    if (reachability() != 2) {
        if (result)
            result(workCode, std::nullopt, kNoWiFiText);
        return;
    }
    const auto config = HiddenConfig::current();
    const QString telecom = appInfo().deviceInfo().telecom;
    QString host;
    // The telecom code K, S or L picks the host from the hidden configuration; any other value
    // leaves host empty for pushCheckURL.
    if (telecom == QLatin1String("K"))
        host = config->value(HiddenKey::HostK);
    else if (telecom == QLatin1String("S"))
        host = config->value(HiddenKey::HostS);
    else if (telecom == QLatin1String("L"))
        host = config->value(HiddenKey::HostL);
    const QString url = pushCheckURL(host, serverType, pushId);

    const QString rule = QStringLiteral("\n########################################################");
    NET_LOG(rule);
    // Logs each host key's encoded form; the lines below log the encoded form of each host value.
    for (const HiddenKey key : {HiddenKey::HostS, HiddenKey::HostK, HiddenKey::HostL})
        NET_LOG(QStringLiteral("%1 : %2").arg(HiddenConfig::keyName(key), config->encoded(key)));
    NET_LOG(QStringLiteral("RFID_SK : %1").arg(encodeHiddenString(config->value(HiddenKey::HostS))));
    NET_LOG(QStringLiteral("RFID_KT : %1").arg(encodeHiddenString(config->value(HiddenKey::HostK))));
    NET_LOG(QStringLiteral("RFID_LG : %1").arg(encodeHiddenString(config->value(HiddenKey::HostL))));
    NET_LOG(rule);
    NET_LOG(QStringLiteral(" call url : %1").arg(url));
    logRequestBlock(url);

    startPost(url, std::nullopt, [this, workCode, result](const Transport& reply) {
        if (reply.error) {
            deliver(result, workCode, std::nullopt, reply.error);
            return;
        }
        NET_LOG(QStringLiteral("Response Code : %1").arg(reply.status));
        // Any reply that is not a transport error counts as a result, including HTTP 4xx/5xx. Only
        // the status is delivered, as text, and the body is not read.
        deliver(result, workCode,
                QVTOrderedDictionary{{QStringLiteral("ResponseCode"), QString::number(reply.status)}},
                std::nullopt);
    });
}

} // namespace hc
