/*
 * Serves a local HTTP imitation of the app's server on loopback ports: a set-up path that hands
 * out session ids with a certificate frame, an API path whose encrypted H and D form fields are
 * decrypted, answered by the account, push, visit, trainee and history books and encrypted back,
 * HTML pages, a push check and an echo. The HTTP front calls Impl::handle for each request. handle
 * copies the settings once under the mutex, routes by the port's role and the path, lets one route
 * method fill a RequestLogEntry and return a Response, then records the entry and writes the
 * bytes, at once, after a delay or one byte at a time. m_mutex guards the settings, log, sessions,
 * listeners and front, so the public setters change only requests that arrive later. The object
 * must be built, checked with isReady and started with a ListenSpec before it answers anything;
 * stop, which the destructor also calls, closes every listener.
 */
#include "localservice/LocalService.h"

#include "localservice/Accounts.h"
#include "localservice/AgencyViewContent.h"
#include "localservice/EnvelopeCodec.h"
#include "localservice/FormBody.h"
#include "localservice/FormViewerPages.h"
#include "localservice/HttpFrontend.h"
#include "localservice/LogText.h"
#include "localservice/PageCatalog.h"
#include "localservice/PageContent.h"
#include "localservice/PushSettingBook.h"
#include "localservice/RecipientViewContent.h"
#include "net/RequestFraming.h"
#include "net/envelope/KovrinServer.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <string>

Q_LOGGING_CATEGORY(lcLocalService, "hc.localservice")

namespace hc::localservice {
namespace {

// Prefix of the set-up and API paths; the constructor joins it with hidden-config values.
const QString kVemona = QStringLiteral("/vemona");
// Matched only on ports whose role is not Api; on an Api port this path falls through to not
// found.
const QString kPushCheckPath = QStringLiteral("/pis2/push/api/checkPushMessage");
// Checked before any routing, so the echo answers on every port, whatever its role, and ignores
// the faults.
const QString kEchoPath = QStringLiteral("/bench/echo");
// A reply field that holds no frame: the app answers it with a session refresh.
const QByteArray kNoFrame = QByteArrayLiteral("SESSION");

// Content types of the answers; a Response with an empty type gets no Content-Type header at all.
const QByteArray kTextType = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
const QByteArray kHtmlType = QByteArrayLiteral("text/html; charset=utf-8");

// What a route method hands back to handle, which turns it into raw HTTP bytes; the status
// defaults to 200.
struct Response
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    int delayMs = 0; // the work code's own delay
};

// Session ids kept for checkSessionId; the oldest go first beyond this.
constexpr int kSessionLimit = 10000;

// What identifies the key and IV a request came under: a digest, so that a session's login binding
// holds no key material (it is never logged either).
QByteArray sessionKeyTag(const kovrin::server::SessionKeys& keys)
{
    // The cipher code goes in first as one byte, then the key, then the IV. Any change to one of
    // them, or to this order, changes the tag, so a session bound under the old tag no longer fits
    // in Accounts::sessionKeyFits.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char code = char(keys.code);
    hash.addData(QByteArrayView(&code, 1));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(keys.key.data()), qsizetype(keys.key.size())));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(keys.iv.data()), qsizetype(keys.iv.size())));
    return hash.result();
}

// Only the statuses this file answers with get their real phrase. Any other status, for example a
// push check status of 302 set through setPushCheckStatus, gets the word "Status", which still
// makes a well-formed status line.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Gives the text shown in the log entry; any method outside the seven listed is logged as "OTHER".
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

// Every header is scanned and names compare case-insensitively, but the value must be exactly
// "close" after trimming. "keep-alive" or a list such as "close, upgrade" leaves the connection
// open.
bool wantsClose(const QHttpServerRequest& request)
{
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("connection", Qt::CaseInsensitive) == 0 &&
            value.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Builds the whole HTTP/1.1 answer by hand. Content-Length is always written, as 0 for an empty
// body, so a client on a kept-alive connection knows where this answer ends and the next begins.
QByteArray responseBytes(const Response& response, bool close)
{
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "Cache-Control: no-store\r\n\r\n";
    out += response.body;
    return out;
}

// disconnectFromHost lets Qt flush the bytes already written before it closes, so the answer is
// not cut short.
void writeResponse(QTcpSocket* socket, const Response& response, bool close)
{
    socket->write(responseBytes(response, close));
    if (close)
        socket->disconnectFromHost();
}

// Sends the answer one byte per interval, so that the client's transfer timeout never fires
// while the whole answer takes as long as its length times the interval. The timer belongs to
// the socket: a connection the client gave up on ends the drip.
void dripResponse(QTcpSocket* socket, const Response& response, bool close,
                  std::chrono::milliseconds interval)
{
    // Parented to the socket, so a destroyed socket destroys the timer and the drip stops.
    // Example: a 200-byte answer at 300 ms per byte takes 60 seconds, and the first byte leaves
    // only after the first interval.
    auto* timer = new QTimer(socket);
    QObject::connect(
        timer, &QTimer::timeout, socket,
        [socket, timer, bytes = responseBytes(response, close), close, sent = qsizetype(0)]() mutable {
            // Writes the byte at index sent, then advances it; after the last byte sent equals the
            // size and the timer is stopped.
            socket->write(bytes.mid(sent++, 1));
            if (sent < bytes.size())
                return;
            timer->stop();
            timer->deleteLater();
            if (close)
                socket->disconnectFromHost();
        });
    timer->start(interval);
}

QString hostText(const QHostAddress& address)
{
    // IPv6 addresses are bracketed so that a following ":port" reads unambiguously, as in
    // "[::1]:8080".
    return address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                               : address.toString();
}

// A raw query for the log: the value of a "loginId" item (the notice list page's) or a "dmndNo"
// item (the form viewer's) masked like the login ID of a header.
QString queryForLog(const QString& query)
{
    // An item without '=' or with an empty name (eq of 0) is kept as it is. The value is
    // percent-decoded before it is masked, and the masked text is not encoded again.
    QStringList items = query.split(u'&');
    for (QString& item : items) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq > 0 && (item.left(eq).compare(QLatin1String("loginId"), Qt::CaseInsensitive) == 0 ||
                       item.left(eq).compare(QLatin1String("dmndNo"), Qt::CaseInsensitive) == 0))
            item = item.left(eq + 1) + maskLoginID(QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
    }
    return items.join(u'&');
}

using Frontend = HttpFrontend;

// The settings a request is answered with (copied under the lock when it arrives).
struct Settings
{
    // Defaults only; the constructor overwrites every field here except dripInterval from the
    // fixture, and dripInterval changes only through setDripInterval.
    int cipherCode = 48;
    int certificateFrameType = 100;
    QByteArray optionBytes;
    int sessionIdLength = 24;
    bool checkSessionId = true;
    int sessionLifetimeSeconds = 0;
    int replyFrameType = 2;
    int replyFrameBytes = 0;
    QString appUpgrade;
    WorkCodeReply undecryptable;
    QHash<QString, WorkCodeReply> workCodes;
    WorkCodeReply defaultReply;
    int pushCheckStatus = 200;
    QString serverAppVersion;
    QSet<Fault> faults;
    // Applied only while the SlowReply fault is on; a work code's own delay can still hold a reply
    // back without it.
    std::chrono::milliseconds slowReplyDelay{0};
    std::chrono::milliseconds dripInterval{300};
    // Called once per request in handle, and through snapshot by the history book, so setClock
    // moves both together.
    std::function<QDateTime()> clock;
};

// An option is accepted when it is empty, when its first byte is not 1, or when it has at least 20
// bytes. Example: byte 1 followed by 10 more bytes (11 in all) is refused, while byte 2 followed
// by any number of bytes passes.
bool validOption(const QByteArray& option)
{
    return option.isEmpty() || option.at(0) != 1 || option.size() >= 20;
}

} // namespace

// Used for the log line and for the outcome of badMethod; an empty name comes back only for a
// value outside the enum's listed ones.
QString routeName(Route route)
{
    switch (route) {
    case Route::Setup:
        return QStringLiteral("set-up");
    case Route::Api:
        return QStringLiteral("api");
    case Route::Page:
        return QStringLiteral("page");
    case Route::PushCheck:
        return QStringLiteral("push check");
    case Route::Echo:
        return QStringLiteral("echo");
    case Route::NotFound:
        return QStringLiteral("not found");
    case Route::BadMethod:
        return QStringLiteral("bad method");
    }
    return QString();
}

std::optional<QList<QHostAddress>> ListenSpec::listenAddresses(const QStringList& listen, QString* error)
{
    QList<QHostAddress> addresses;
    QStringList hosts = listen;
    if (hosts.isEmpty()) {
        const auto hidden = HiddenConfig::current();
        for (const HiddenKey key :
             {HiddenKey::HostK, HiddenKey::HostS, HiddenKey::HostL, HiddenKey::FallbackHost}) {
            const QString host = hidden->value(key).trimmed();
            if (!hosts.contains(host))
                hosts << host;
        }
    }
    for (const QString& host : hosts) {
        QHostAddress address;
        if (host == QLatin1String("localhost"))
            address = QHostAddress(QHostAddress::LocalHost);
        else if (!address.setAddress(host)) {
            *error = QStringLiteral("listen address \"%1\" is not an IP address").arg(host);
            return std::nullopt;
        }
        if (!addresses.contains(address))
            addresses << address;
    }
    return addresses;
}

QHostAddress ListenSpec::processLoopbackAddress(quint8 host)
{
    // Chosen once per process, thread-safely as a function-local static: the high byte is 1 to 254
    // and the low byte 0 to 255. Every call in a process therefore shares the same middle two
    // octets. Example: middle 0x2A07 with host 5 gives 127.42.7.5.
    static const quint32 middle = [] {
        QRandomGenerator* random = QRandomGenerator::system();
        return (random->bounded(1u, 255u) << 8) | random->bounded(0u, 256u);
    }();
    return QHostAddress((127u << 24) | (middle << 8) | host);
}

// Each nonzero port is shifted by portOffset, while 0 stays 0 so that listen still picks a free
// port. Example: 8080 with offset 100 becomes 8180; 65500 with offset 100 exceeds 65535 and fails
// the whole spec with *error set.
std::optional<ListenSpec> ListenSpec::fromFixture(const Fixture& fixture, int portOffset, QString* error)
{
    ListenSpec spec;
    std::optional<QList<QHostAddress>> addresses = listenAddresses(fixture.listenAddresses, error);
    if (!addresses)
        return std::nullopt;
    spec.addresses = std::move(*addresses);
    const auto shifted = [&](const QList<quint16>& ports, QList<quint16>& out) {
        for (const quint16 port : ports) {
            const int value = port == 0 ? 0 : int(port) + portOffset;
            if (value < 0 || value > 65535) {
                *error = QStringLiteral("port %1 with offset %2 is out of range").arg(port).arg(portOffset);
                return false;
            }
            out << quint16(value);
        }
        return true;
    };
    if (!shifted(fixture.apiPorts, spec.apiPorts) || !shifted(fixture.pushCheckPorts, spec.pushCheckPorts) ||
        !shifted(fixture.pushServer.listPorts, spec.pushListPorts) ||
        !shifted(fixture.pushServer.readCheckPorts, spec.pushReadCheckPorts))
        return std::nullopt;
    return spec;
}

// One address, with one Api listener and one push check listener, both on port 0 so the system
// picks. start records the real ports through serverPort, and the push server gets no ports.
ListenSpec ListenSpec::freePorts(const QHostAddress& address)
{
    ListenSpec spec;
    spec.addresses << address;
    spec.apiPorts << 0;
    spec.pushCheckPorts << 0;
    return spec;
}

// The members above m_mutex are set in the constructor and afterwards read without the lock. The
// members below it are read and written only under the lock.
class LocalService::Impl
{
public:
    Impl(LocalService* q, Fixture fixture);

    // Entry point for every request the HTTP front receives; runs in the thread that owns the
    // sockets.
    void handle(const QHttpServerRequest& request, QTcpSocket* socket);
    Response echo(const QHttpServerRequest& request, RequestLogEntry& e);
    Response setup(const QHttpServerRequest& request, RequestLogEntry& e, const Settings& s);
    Response api(const QHttpServerRequest& request, RequestLogEntry& e, const Settings& s);
    Response page(const QHttpServerRequest& request, const QString& key, RequestLogEntry& e,
                  const Settings& s);
    Response pushCheck(const QHttpServerRequest& request, RequestLogEntry& e, const Settings& s);
    Response formViewer(const QHttpServerRequest& request, RequestLogEntry& e);
    Response notFound(RequestLogEntry& e);
    Response badMethod(RequestLogEntry& e, Route route);
    QByteArray jsonReply(const QByteArray& h, const QByteArray& d) const;

    Settings snapshot() const;
    PortRole roleOf(const QHostAddress& address, quint16 port) const;
    QString newSessionId(int length);
    bool sessionValid(const QString& id, const QDateTime& now, const Settings& s) const;
    // The app's secret-carrying work codes, and the fixture's additions.
    bool isSecret(const QString& workCode) const
    {
        return isSecretDataWorkCode(workCode) || m_fixture.secretWorkCodes.contains(workCode);
    }
    void record(const RequestLogEntry& e);
    QUrl url(const QHostAddress& address, quint16 port, const QString& path) const;

    LocalService* q;
    Fixture m_fixture;
    kovrin::server::ServerIdentity m_identity;
    // Built from m_identity, which is declared above it and therefore constructed first. The
    // identity's certificate and key are loaded only later, in the constructor body.
    EnvelopeCodec m_codec{m_identity};
    PageCatalog m_pages;
    Accounts m_accounts;
    VisitEndBook m_visitEnds;
    VisitBook m_visits;
    PushSettingBook m_pushSettings;
    TraineeBook m_trainees;
    HistoryBook m_history;
    QString m_sessionPath;
    QString m_apiPath;
    // Stays false when the ciphers or the certificate fail to load, and start then refuses to
    // listen.
    bool m_ready = false;
    QString m_error;

    mutable QMutex m_mutex; // guards everything below
    Settings m_settings;
    QList<RequestLogEntry> m_log;
    QStringList m_sessionOrder;
    QHash<QString, QDateTime> m_sessions;
    std::unique_ptr<Frontend> m_frontend;
    QList<Listener> m_listeners;
    PushServer* m_push = nullptr; // a child of the service: serves in its thread
};

// Books are built from the fixture first and the settings copied next. The history is seeded
// around today, and the ciphers and identity are loaded last. A cipher or identity failure still
// leaves the books usable; it only sets m_error and keeps m_ready false.
LocalService::Impl::Impl(LocalService* owner, Fixture fixture)
    : q(owner), m_fixture(std::move(fixture)), m_pages(m_fixture.pages, *HiddenConfig::current()),
      m_accounts(m_fixture.accounts), m_visits(m_fixture.visits, m_fixture.accounts)
{
    m_push = new PushServer(m_fixture.pushServer, q);
    const auto hidden = HiddenConfig::current();
    m_sessionPath = kVemona + u'/' + hidden->value(HiddenKey::SessionPath);
    m_apiPath = kVemona + u'/' + hidden->value(HiddenKey::ApiPath);

    Settings& s = m_settings;
    s.cipherCode = m_fixture.cipherCode;
    s.certificateFrameType = m_fixture.certificateFrameType;
    s.optionBytes = m_fixture.optionBytes;
    s.sessionIdLength = m_fixture.sessionIdLength;
    s.checkSessionId = m_fixture.checkSessionId;
    s.sessionLifetimeSeconds = m_fixture.sessionLifetimeSeconds;
    s.replyFrameType = m_fixture.replyFrameType;
    s.replyFrameBytes = m_fixture.replyFrameBytes;
    s.appUpgrade = m_fixture.appUpgrade;
    s.undecryptable.responseCode = m_fixture.undecryptableDataCode;
    s.undecryptable.message = m_fixture.undecryptableDataMessage;
    s.workCodes = m_fixture.workCodes;
    s.defaultReply = m_fixture.defaultReply;
    s.pushCheckStatus = m_fixture.pushCheckStatus;
    s.serverAppVersion = m_fixture.serverAppVersion;
    s.faults = QSet<Fault>(m_fixture.faults.begin(), m_fixture.faults.end());
    s.slowReplyDelay = std::chrono::milliseconds(m_fixture.slowReplyMs);
    // The real time until setClock replaces it.
    s.clock = [] { return QDateTime::currentDateTime(); };
    m_codec.setCacheEnabled(m_fixture.cacheSessionKeys);
    // The seeded days and the visits left open are placed around the same today; the visits take
    // place by the stand-in's clock.
    m_history.setClock([this] { return snapshot().clock(); });
    // Taken from the real date, not from the settings clock, which still reads real time at this
    // point anyway.
    const QDate today = QDate::currentDate();
    const VisitPlan& plan = m_fixture.visits;
    m_history.seed(m_fixture.accounts, today,
                   [&plan](const Recipient& r, const QString& service) { return plan.agencyOf(r, service); });
    // Visits the fixture leaves open are placed on today and entered into the history as started.
    for (const ProvidedVisit& open : m_visits.placeOpenVisits(today))
        m_history.addVisitStart(open.loginId, open.allowNum, open.start);

    if (!kovrin::initialiseProviders()) {
        m_error = QStringLiteral("the ciphers of the envelope cannot be loaded");
        return;
    }
    const kovrin::Bytes cert(m_fixture.certificateDer.begin(), m_fixture.certificateDer.end());
    // A result of 0 means that the certificate and private key loaded and belong together.
    if (m_identity.load(cert, m_fixture.privateKeyPem.toStdString()) != 0) {
        m_error = QStringLiteral("the fixture's certificate and private key do not load or do not match");
        return;
    }
    m_ready = true;
}

// A copy taken under the lock, so one request sees one consistent set of settings even if a setter
// runs while it is being answered.
Settings LocalService::Impl::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

PortRole LocalService::Impl::roleOf(const QHostAddress& address, quint16 port) const
{
    QMutexLocker lock(&m_mutex);
    for (const Listener& l : m_listeners) {
        if (l.port == port && l.address.isEqual(address, QHostAddress::TolerantConversion))
            return l.role;
    }
    for (const Listener& l : m_listeners) {
        if (l.port == port)
            return l.role;
    }
    return PortRole::Api;
}

// Each character is drawn from the system generator among the 62 letters and digits; bounded(62)
// yields 0 to 61. A length of 0 gives an empty id.
QString LocalService::Impl::newSessionId(int length)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(length);
    for (int i = 0; i < length; ++i)
        id += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

// A lifetime of 0 means sessions never expire. Otherwise the age is counted from the set-up time
// to the request time. Example: a lifetime of 600 and a set-up at 10:00:00 is still valid at
// 10:10:00 and expired at 10:10:01.
bool LocalService::Impl::sessionValid(const QString& id, const QDateTime& now, const Settings& s) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.constFind(id);
    if (it == m_sessions.constEnd())
        return false;
    return s.sessionLifetimeSeconds == 0 || it->secsTo(now) <= s.sessionLifetimeSeconds;
}

QUrl LocalService::Impl::url(const QHostAddress& address, quint16 port, const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(port);
    url.setPath(path);
    return url;
}

// The log line is written first, then the entry joins the bounded list, and only then is the
// signal emitted.
void LocalService::Impl::record(const RequestLogEntry& e)
{
    // The line is made only when it is written: it holds the request's data, a kilobyte or more.
    if (lcLocalService().isInfoEnabled()) {
        QStringList faults;
        for (const Fault f : e.faults)
            faults << faultName(f);
        QString line = QStringLiteral("%1 %2:%3 %4 %5")
                           .arg(routeName(e.route), hostText(e.localAddress))
                           .arg(e.localPort)
                           .arg(e.method, e.path);
        if (!e.query.isEmpty())
            line += u'?' + queryForLog(e.query);
        if (!e.pageKey.isEmpty())
            line += QStringLiteral(" page=%1").arg(e.pageKey);
        // Only these two routes read H and D fields, so other routes get neither part in the line.
        if (e.route == Route::Api || e.route == Route::Page) {
            if (e.headerResult != 0)
                line += QStringLiteral(" H=<not decrypted: %1>").arg(e.headerResult);
            else if (!e.header.isEmpty())
                line += QStringLiteral(" WC=%1 H=\"%2\" (frame %3, code %4%5%6)")
                            .arg(e.workCode, requestHeaderForLog(e.header))
                            .arg(e.frameType)
                            .arg(e.cipherCode)
                            .arg(e.hasExtra ? QStringLiteral(", extra") : QString(),
                                 e.hasDevice ? QStringLiteral(", device") : QString());
            if (e.dataResult != 0)
                line += QStringLiteral(" D=<not decrypted: %1>").arg(e.dataResult);
            else
                line += QStringLiteral(" D=\"%1\"").arg(e.data);
        }
        if (!e.sessionId.isEmpty())
            line += QStringLiteral(" S=%1").arg(maskToken(e.sessionId));
        // Filled only by api, as the lengths of F1, F2 and F3 in that order; for example
        // "files=0/512/0".
        if (!e.fileLengths.isEmpty()) {
            QStringList lengths;
            for (const int n : e.fileLengths)
                lengths << QString::number(n);
            line += QStringLiteral(" files=%1").arg(lengths.join(u'/'));
        }
        line += QStringLiteral(" -> %1 %2").arg(e.status).arg(e.outcome);
        if (!faults.isEmpty())
            line += QStringLiteral(" [faults: %1]").arg(faults.join(QStringLiteral(", ")));
        // The stand-in's own words hold no control character, so escaping the whole line escapes
        // exactly the values that came with the request (path, query, form values, headers, push id).
        qCInfo(lcLocalService).noquote() << escapeForLog(line);
    }

    {
        QMutexLocker lock(&m_mutex);
        m_log.append(e);
        // Drops the oldest entries once the list exceeds kRequestLogLimit.
        while (m_log.size() > kRequestLogLimit)
            m_log.removeFirst();
    }
    // Emitted after the lock is released, so a connected slot may call requestLog or any other
    // locking member without a deadlock.
    Q_EMIT q->requestLogged(e);
}

void LocalService::Impl::handle(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Settings are copied once on arrival and the request time is taken from that copy's clock.
    // Every later time decision for this request uses e.time.
    const Settings s = snapshot();
    RequestLogEntry e;
    e.time = s.clock();
    e.localAddress = socket->localAddress();
    e.localPort = socket->localPort();
    e.method = methodName(request.method());
    e.path = request.url().path();
    e.query = request.url().query(QUrl::FullyEncoded);
    e.bodyLength = int(request.body().size());
    const bool close = wantsClose(request);

    // Handled before routing and before the faults, so DropConnection, SlowReply and SlowDrip
    // never touch the echo.
    if (e.path == kEchoPath) {
        const Response r = echo(request, e);
        record(e);
        writeResponse(socket, r, close);
        return;
    }
    Route route = Route::NotFound;
    QString pageKey;
    // On an Api port the session path wins over the API path, which wins over a catalogued page
    // and then the form viewer. Any other port answers only the push check path.
    if (roleOf(e.localAddress, e.localPort) == PortRole::Api) {
        pageKey = m_pages.keyForPath(e.path);
        if (e.path == m_sessionPath)
            route = Route::Setup;
        else if (e.path == m_apiPath)
            route = Route::Api;
        else if (!pageKey.isEmpty())
            route = Route::Page;
        else if (isFormViewerPath(e.path))
            route = Route::Page;
    } else if (e.path == kPushCheckPath) {
        route = Route::PushCheck;
    }

    // A page that no hidden value names: the form viewer's.
    const bool viewer = route == Route::Page && pageKey.isEmpty();
    // Applies to every routed request, including a not-found one; the log shows status 0 because
    // nothing is sent.
    if (s.faults.contains(Fault::DropConnection)) {
        e.route = route;
        e.pageKey = pageKey;
        e.faults << Fault::DropConnection;
        e.status = 0;
        e.outcome = QStringLiteral("connection dropped");
        record(e);
        // Closed once the HTTP front has finished with the request.
        QTimer::singleShot(0, socket, [socket] { socket->abort(); });
        return;
    }

    Response r;
    switch (route) {
    case Route::Setup:
        r = setup(request, e, s);
        break;
    case Route::Api:
        r = api(request, e, s);
        break;
    case Route::Page:
        r = viewer ? formViewer(request, e) : page(request, pageKey, e, s);
        break;
    case Route::PushCheck:
        r = pushCheck(request, e, s);
        break;
    default:
        r = notFound(e);
        break;
    }
    // Set here from the Response, because the route methods do not all fill it themselves.
    e.status = r.status;

    // The longer of the reply's own delay and the slow-reply delay wins. Example: a reply delay of
    // 200 ms with SlowReply at 1000 ms waits 1000 ms.
    auto delay = std::chrono::milliseconds(r.delayMs);
    if (s.faults.contains(Fault::SlowReply)) {
        e.faults << Fault::SlowReply;
        e.outcome += QStringLiteral(", sent after %1 ms").arg(s.slowReplyDelay.count());
        delay = std::max(delay, s.slowReplyDelay);
    }
    // Combines with the delay: the answer waits first and then drips byte by byte.
    const bool drip = s.faults.contains(Fault::SlowDrip);
    if (drip) {
        e.faults << Fault::SlowDrip;
        e.outcome += QStringLiteral(", sent one byte per %1 ms").arg(s.dripInterval.count());
    }
    // Recorded before any byte is sent, so the log can hold entries whose answers are still
    // pending or never arrive.
    record(e);
    // Captures copies of the Response and the settings it needs, so the send can run after handle
    // has returned.
    const auto send = [socket, r, close, drip, interval = s.dripInterval] {
        if (drip)
            dripResponse(socket, r, close, interval);
        else
            writeResponse(socket, r, close);
    };
    if (delay.count() > 0) {
        // The socket is the timer's context: a connection the client gave up on cancels it.
        QTimer::singleShot(delay, socket, send);
        return;
    }
    send();
}

// Returns the body unchanged as octet-stream; any method other than POST gets a 405.
Response LocalService::Impl::echo(const QHttpServerRequest& request, RequestLogEntry& e)
{
    e.route = Route::Echo;
    if (request.method() != QHttpServerRequest::Method::Post)
        return badMethod(e, Route::Echo);
    e.status = 200;
    e.outcome = QStringLiteral("echoed %1 bytes").arg(e.bodyLength);
    return {200, QByteArrayLiteral("application/octet-stream"), request.body()};
}

// The answer depends only on the path and query; the request body is not read.
Response LocalService::Impl::formViewer(const QHttpServerRequest& request, RequestLogEntry& e)
{
    e.route = Route::Page;
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Post && method != QHttpServerRequest::Method::Get)
        return badMethod(e, Route::Page);
    const FormViewerAnswer answer = formViewerAnswer(e.path, e.query);
    e.pageKey = answer.pageKey;
    e.outcome = answer.outcome;
    return {answer.status, kHtmlType, answer.html};
}

Response LocalService::Impl::notFound(RequestLogEntry& e)
{
    e.route = Route::NotFound;
    e.status = 404;
    e.outcome = QStringLiteral("no such path on this port");
    return {404, kTextType, QByteArrayLiteral("not found\n")};
}

// The log shows the BadMethod route, while the outcome names the route the path belonged to.
Response LocalService::Impl::badMethod(RequestLogEntry& e, Route route)
{
    e.route = Route::BadMethod;
    e.status = 405;
    e.outcome = QStringLiteral("method not allowed for %1").arg(routeName(route));
    return {405, kTextType, QByteArrayLiteral("method not allowed\n")};
}

// Accepts POST only. EmptySetupBody is checked before anything else, so no session is created
// under that fault. OtherCaCertificate swaps in the fixture's other certificate and answers 500
// when the fixture holds none.
Response LocalService::Impl::setup(const QHttpServerRequest& request, RequestLogEntry& e, const Settings& s)
{
    e.route = Route::Setup;
    if (request.method() != QHttpServerRequest::Method::Post)
        return badMethod(e, Route::Setup);
    if (s.faults.contains(Fault::EmptySetupBody)) {
        e.faults << Fault::EmptySetupBody;
        e.outcome = QStringLiteral("empty set-up body");
        return {200, kTextType, QByteArray()};
    }
    const bool otherCa = s.faults.contains(Fault::OtherCaCertificate);
    const QByteArray& certificate = otherCa ? m_fixture.otherCaCertificateDer : m_fixture.certificateDer;
    if (certificate.isEmpty()) {
        e.faults << Fault::OtherCaCertificate;
        e.outcome = QStringLiteral("the fixture names no certificate from another CA");
        return {500, kTextType, QByteArrayLiteral("no certificate\n")};
    }
    const kovrin::Bytes cert(certificate.begin(), certificate.end());
    const kovrin::Bytes option(s.optionBytes.begin(), s.optionBytes.end());
    // The option goes into the frame only with frame type 100 and a non-empty option; other frame
    // types ignore optionBytes.
    const bool withOption = s.certificateFrameType == 100 && !option.empty();
    std::string frame;
    if (const int rc = kovrin::server::makeCertificateFrame(cert, s.cipherCode, frame, s.certificateFrameType,
                                                            withOption ? &option : nullptr);
        rc != 0) {
        e.outcome = QStringLiteral("the certificate frame could not be made (%1)").arg(rc);
        return {500, kTextType, QByteArrayLiteral("certificate frame failed\n")};
    }

    // The id is stored with its set-up time, and the order list drives the eviction. Example: the
    // 10001st session pushes the oldest id out of both the list and the map, and a request under
    // that id then fails sessionValid.
    const QString id = newSessionId(s.sessionIdLength);
    {
        QMutexLocker lock(&m_mutex);
        m_sessions.insert(id, e.time);
        m_sessionOrder << id;
        while (m_sessionOrder.size() > kSessionLimit)
            m_sessions.remove(m_sessionOrder.takeFirst());
    }
    e.sessionId = id;
    // The body is id^frame^version, with "^extra" added under FourFieldSetup. TwoFieldSetup leaves
    // out the version and, when both are set, overrides FourFieldSetup. The id is plain ASCII, so
    // toLatin1 keeps it intact.
    QByteArray body = id.toLatin1() + '^' + QByteArray::fromStdString(frame);
    if (s.faults.contains(Fault::TwoFieldSetup)) {
        e.faults << Fault::TwoFieldSetup;
    } else {
        body += '^' + s.serverAppVersion.toUtf8();
        if (s.faults.contains(Fault::FourFieldSetup)) {
            e.faults << Fault::FourFieldSetup;
            body += QByteArrayLiteral("^extra");
        }
    }
    if (otherCa)
        e.faults << Fault::OtherCaCertificate;
    e.outcome = QStringLiteral("session set up (certificate frame type %1, cipher code %2%3)")
                    .arg(s.certificateFrameType)
                    .arg(s.cipherCode)
                    .arg(withOption ? QStringLiteral(", option %1 bytes").arg(option.size()) : QString());
    return {200, kTextType, body};
}

// F1 and F2 of the reply are always empty strings.
QByteArray LocalService::Impl::jsonReply(const QByteArray& h, const QByteArray& d) const
{
    // Frames are digits and Base64, "SESSION" plain letters: nothing to escape.
    return "{\"H\":\"" + h + "\",\"D\":\"" + d + "\",\"F1\":\"\",\"F2\":\"\"}";
}

// Checks run in this order: a readable header, then a key fit, then a known session, then the
// data. Each of the first three failures answers HTTP 200 with H "SESSION" and no D, so the app
// refreshes its session rather than seeing an error status.
Response LocalService::Impl::api(const QHttpServerRequest& request, RequestLogEntry& e, const Settings& s)
{
    e.route = Route::Api;
    if (request.method() != QHttpServerRequest::Method::Post)
        return badMethod(e, Route::Api);
    const auto form = parseForm(request.body());
    e.sessionId = QString::fromUtf8(formValue(form, QStringLiteral("S")));
    // Only the lengths of the file fields are logged; an absent field counts as 0.
    for (const char* name : {"F1", "F2", "F3"})
        e.fileLengths << int(formValue(form, QLatin1String(name)).size());

    const QByteArray h = formValue(form, QStringLiteral("H"));
    DecryptedField header;
    // An empty H is reported as ErrNullInput without calling the codec.
    e.headerResult = h.isEmpty() ? kovrin::ErrNullInput : m_codec.decrypt(h, header);
    if (e.headerResult != 0) {
        e.outcome = QStringLiteral("header not readable: answered H \"SESSION\"");
        return {200, kJsonType, jsonReply(kNoFrame, QByteArray())};
    }
    e.frameType = header.frameType;
    e.cipherCode = header.code;
    e.hasExtra = header.hasExtra;
    e.hasDevice = header.hasDevice;
    e.header = QString::fromUtf8(header.plain);
    // The work code is the header's first '^' field; a header starting "02^" gives "02".
    e.workCode = e.header.section(u'^', 0, 0);
    e.dataMasked = isSecret(e.workCode);

    // S travels in clear: a session with a login answers only under the key it logged in with.
    const QByteArray sessionKey = sessionKeyTag(header.session);
    // This check runs before the session check and also when checkSessionId is off.
    if (!m_accounts.sessionKeyFits(e.sessionId, sessionKey)) {
        e.outcome = QStringLiteral("session id logged in under another key: answered H \"SESSION\"");
        return {200, kJsonType, jsonReply(kNoFrame, QByteArray())};
    }
    if (s.checkSessionId && !sessionValid(e.sessionId, e.time, s)) {
        e.outcome = QStringLiteral("unknown or expired session id: answered H \"SESSION\"");
        return {200, kJsonType, jsonReply(kNoFrame, QByteArray())};
    }

    // An empty D is not decrypted, and the data stays empty.
    const QByteArray d = formValue(form, QStringLiteral("D"));
    QString data;
    if (!d.isEmpty()) {
        DecryptedField plain;
        e.dataResult = m_codec.decrypt(d, plain);
        if (e.dataResult == 0)
            data = QString::fromUtf8(plain.plain);
    }
    e.data = e.dataMasked ? maskSecret(data) : data;

    // Undecryptable data gets the fixture's undecryptable reply. Otherwise the work code's own
    // reply is used, and the default reply when none is set.
    WorkCodeReply reply = e.dataResult != 0 ? s.undecryptable : s.workCodes.value(e.workCode, s.defaultReply);
    // The accounts answer their work codes unless a reply of the work code's own is set.
    QString accountNote;
    // The books are tried in a fixed order and the first that answers wins, so a work code the
    // accounts answer never reaches the later books. A reply set for the work code, or
    // undecryptable data, skips all of them.
    if (e.dataResult == 0 && !s.workCodes.contains(e.workCode)) {
        if (const auto answer =
                m_accounts.answer(e.workCode, e.header, data, e.sessionId, e.time, sessionKey)) {
            reply = WorkCodeReply{QString(), answer->responseCode, QString(), answer->message, answer->data};
            accountNote = answer->note;
        } else if (const auto push = m_pushSettings.answer(e.workCode, e.header, data)) {
            reply = WorkCodeReply{QString(), push->responseCode, QString(), push->message, push->data};
            accountNote = push->note;
        } else if (const auto ended = m_visitEnds.answer(e.workCode, e.header, data,
                                                         {formValue(form, QStringLiteral("F1")),
                                                          formValue(form, QStringLiteral("F2")),
                                                          formValue(form, QStringLiteral("F3"))},
                                                         e.time)) {
            reply = WorkCodeReply{ended->replyWorkCode, ended->responseCode, QString(), ended->message,
                                  ended->data};
            accountNote = ended->note;
            // A successful "02" also records the terms agreement, and the note mentions it only
            // when recordAgreement reports a record.
            if (e.workCode == QLatin1String("02") && ended->responseCode == QLatin1String("00") &&
                m_accounts.recordAgreement(e.header, e.time.date()))
                accountNote += QStringLiteral(", terms agreed");
            // A successful "91" or "23" takes the session login's matching open visit, if there is
            // one, and files it in the history as provided.
            if (ended->responseCode == QLatin1String("00") &&
                (e.workCode == QLatin1String("91") || e.workCode == QLatin1String("23"))) {
                // The record names the visit by its beacon (field 1) and allow number (field 3).
                if (const auto provided =
                        m_visits.takeEndedVisit(m_accounts.sessionLogin(e.sessionId),
                                                data.section(u'^', 2, 2), data.section(u'^', 0, 0))) {
                    m_history.addProvided(m_fixture.accounts, *provided);
                    accountNote += QStringLiteral(", filed among the provided services");
                }
            }
        } else if (const auto visit = m_visits.answer(e.workCode, e.header, data,
                                                      m_accounts.sessionLogin(e.sessionId), e.time)) {
            reply = WorkCodeReply{visit->replyWorkCode, visit->responseCode, QString(), visit->message,
                                  visit->data};
            accountNote = visit->note;
            if (visit->started) // the tagged visit takes the place of the seeded ones it meets
                m_history.addVisitStart(visit->started->loginId, visit->started->allowNum,
                                        visit->started->start);
        } else if (TraineeBook::isTraineeWorkCode(e.workCode) && m_accounts.isActive()) {
            const QString login = m_accounts.sessionLogin(e.sessionId);
            const auto trainee =
                m_trainees.answer(e.workCode, data, login, m_fixture.accounts.user(login), e.time.date());
            reply =
                WorkCodeReply{QString(), trainee->responseCode, QString(), trainee->message, trainee->data};
            accountNote = trainee->note;
        } else if (HistoryBook::isHistoryWorkCode(e.workCode) && m_accounts.isActive()) {
            // Only the session's own login, and only when the header names no other one.
            QString login = m_accounts.sessionLogin(e.sessionId);
            // The header's fifth field holds a login ID, compared after normalizing. Example:
            // session login "abc" with a header naming "xyz" clears the login, so the history
            // answers with no login and no agencies.
            const QString headerId = Accounts::normalizedLoginId(e.header.section(u'^', 4, 4));
            if (!headerId.isEmpty() && headerId != login)
                login.clear();
            const UserAccount* user = m_fixture.accounts.user(login);
            if (const auto history = m_history.answer(e.workCode, data, user ? login : QString(),
                                                      user ? user->agencies : QStringList())) {
                reply = WorkCodeReply{QString(), history->responseCode, QString(), history->message,
                                      history->data};
                accountNote = history->note;
            }
        }
    }
    // The reply header is work code, response code, request time as yyyyMMddHHmmss, app upgrade
    // and message, joined by '^'. The reply's own work code and app upgrade override the request's
    // work code and the settings' upgrade when set.
    const QString headerText =
        QStringList{reply.replyWorkCode.isEmpty() ? e.workCode : reply.replyWorkCode, reply.responseCode,
                    e.time.toString(QStringLiteral("yyyyMMddHHmmss")),
                    reply.appUpgrade.isEmpty() ? s.appUpgrade : reply.appUpgrade, reply.message}
            .join(u'^');

    // These two faults are checked after the books have answered, so the books' changes
    // (agreements, filed visits) still happen although the app receives a broken body.
    if (s.faults.contains(Fault::NonJsonBody)) {
        e.faults << Fault::NonJsonBody;
        e.outcome = QStringLiteral("answered a body that is not JSON");
        return {200, kHtmlType,
                QByteArrayLiteral("<html><body>Service Temporarily Unavailable</body></html>")};
    }
    if (s.faults.contains(Fault::JsonArrayBody)) {
        e.faults << Fault::JsonArrayBody;
        e.outcome = QStringLiteral("answered a JSON array");
        return {200, kJsonType, QByteArrayLiteral("[\"H\",\"D\"]")};
    }

    // WrongDigest takes precedence when both faults are on.
    EnvelopeCodec::Breakage breakage = EnvelopeCodec::Breakage::None;
    if (s.faults.contains(Fault::WrongDigest)) {
        e.faults << Fault::WrongDigest;
        breakage = EnvelopeCodec::Breakage::WrongDigest;
    } else if (s.faults.contains(Fault::OtherCipherCode)) {
        e.faults << Fault::OtherCipherCode;
        breakage = EnvelopeCodec::Breakage::OtherCipherCode;
    }
    const QByteArray tag = e.sessionId.toUtf8();
    QByteArray hOut;
    // Encrypted under the session keys of the request's header, with the plain text
    // percent-encoded first and the session id passed as the tag.
    if (const int rc = EnvelopeCodec::encrypt(header.session, s.replyFrameType, percentEncode(headerText),
                                              s.replyFrameBytes, tag, breakage, hOut);
        rc != 0) {
        e.outcome = QStringLiteral("reply header could not be encrypted (%1)").arg(rc);
        return {500, kTextType, QByteArrayLiteral("encryption failed\n")};
    }
    QByteArray dOut;
    // Empty reply data leaves D as an empty string in the JSON.
    if (!reply.data.isEmpty()) {
        // Only OtherCipherCode reaches the data field; WrongDigest breaks the header alone.
        const auto dataBreakage =
            breakage == EnvelopeCodec::Breakage::OtherCipherCode ? breakage : EnvelopeCodec::Breakage::None;
        if (const int rc = EnvelopeCodec::encrypt(header.session, s.replyFrameType, percentEncode(reply.data),
                                                  s.replyFrameBytes, tag, dataBreakage, dOut);
            rc != 0) {
            e.outcome = QStringLiteral("reply data could not be encrypted (%1)").arg(rc);
            return {500, kTextType, QByteArrayLiteral("encryption failed\n")};
        }
    }
    // Applied after encryption, so an encryption failure still answers 500 first, whatever these
    // faults say.
    if (s.faults.contains(Fault::NoFrameHeaderAndData)) {
        e.faults << Fault::NoFrameHeaderAndData;
        hOut = kNoFrame;
        dOut = kNoFrame;
    } else if (s.faults.contains(Fault::NoFrameHeader)) {
        e.faults << Fault::NoFrameHeader;
        hOut = kNoFrame;
    }
    e.outcome = QStringLiteral("reply %1 \"%2\" (frame type %3%4)")
                    .arg(reply.replyWorkCode.isEmpty() ? e.workCode : reply.replyWorkCode, reply.responseCode)
                    .arg(s.replyFrameType)
                    .arg(e.dataResult != 0 ? QStringLiteral(", data not readable") : QString());
    if (!accountNote.isEmpty())
        e.outcome += QStringLiteral(": %1").arg(accountNote);
    if (reply.delayMs > 0)
        e.outcome += QStringLiteral(", delayed %1 ms").arg(reply.delayMs);
    // The reply's delay travels back to handle, which weighs it against the slow-reply fault.
    return {200, kJsonType, jsonReply(hOut, dOut), reply.delayMs};
}

// Accepts GET or POST. The header is optional: when it is absent or unreadable, the session key
// and the work code stay empty, and the page is judged as for a request without a login.
Response LocalService::Impl::page(const QHttpServerRequest& request, const QString& key, RequestLogEntry& e,
                                  const Settings& s)
{
    e.route = Route::Page;
    e.pageKey = key;
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Post && method != QHttpServerRequest::Method::Get)
        return badMethod(e, Route::Page);
    const auto form = parseForm(request.body());
    e.sessionId = QString::fromUtf8(formValue(form, QStringLiteral("S")));
    const QByteArray h = formValue(form, QStringLiteral("H"));
    QByteArray sessionKey; // none without a readable header
    if (!h.isEmpty()) {
        DecryptedField header;
        e.headerResult = m_codec.decrypt(h, header);
        if (e.headerResult == 0) {
            sessionKey = sessionKeyTag(header.session);
            e.frameType = header.frameType;
            e.cipherCode = header.code;
            e.hasExtra = header.hasExtra;
            e.hasDevice = header.hasDevice;
            e.header = QString::fromUtf8(header.plain);
            e.workCode = e.header.section(u'^', 0, 0);
        }
    }
    const QString data = QString::fromUtf8(formValue(form, QStringLiteral("D")));
    e.dataMasked = isSecret(e.workCode);
    e.data = e.dataMasked ? maskSecret(data) : data;
    // A session with a login lends it only to a request under the key it logged in with.
    const bool keyFits = m_accounts.sessionKeyFits(e.sessionId, sessionKey);
    // The agency a link of the recipient's page names in its address.
    const QString linkAgency =
        QUrlQuery(e.query).queryItemValue(QStringLiteral("agency"), QUrl::FullyDecoded);
    const PageAccess access =
        m_accounts.pageAccess(key, data, keyFits ? e.sessionId : QString(), e.header, linkAgency);
    if (!access.allowed) {
        e.outcome =
            QStringLiteral("page refused: %1%2")
                .arg(access.note, keyFits ? QString() : QStringLiteral(" (S logged in under another key)"));
        // A refused page answers 403 with the catalogue's refusal page, and the note says whether
        // the key mismatch played a part.
        return {403, kHtmlType, m_pages.refused()};
    }
    // The recipient's plan, services and care records show the recipient only to a login that
    // sees it, as its own page does; to anyone else they say there is nothing to show.
    const PageAccess seen = PageContent::isRecipientRecordPage(key)
                                ? m_accounts.pageAccess(HiddenConfig::keyName(HiddenKey::RecipientPagePath),
                                                        data, keyFits ? e.sessionId : QString(), e.header)
                                : access;
    // The recipient view needs both: access granting that view and a page key that has one.
    const bool recipientView =
        access.view == PageCatalog::kRecipientView && RecipientViewContent::hasRecipientView(key);
    const QString agencyCode = access.values.value(QStringLiteral("agencyCode"));
    const QDate today = s.clock().date();
    // The content comes from the recipient view, the agency view, or the generic page content,
    // tried in that order. Only the generic content uses the values of the access check on the
    // recipient's own page.
    PageValues content;
    if (recipientView)
        content = RecipientViewContent(m_fixture.accounts, m_history, m_fixture.visits)
                      .values(key, access.recipients, agencyCode, today);
    else if (AgencyViewContent::hasAgencyView(key))
        content =
            AgencyViewContent(m_fixture.accounts, m_history, m_fixture.visits).values(key, agencyCode, today);
    else
        content = PageContent(m_fixture.accounts, m_history).values(key, data, seen.values, today);
    // Content values are inserted over the access values, so a key present in both takes the
    // content's value.
    QHash<QString, QString> values = access.values;
    values.insert(content.text);
    e.outcome = content.note.isEmpty() ? QStringLiteral("page served")
                                       : QStringLiteral("page served: %1").arg(content.note);
    // A message replaces the whole page with the catalogue's notice for that key.
    if (!content.message.isEmpty())
        return {200, kHtmlType, m_pages.notice(key, content.message)};
    return {200, kHtmlType,
            m_pages.render(key, e.workCode, data, values, content.html, e.query, access.view)};
}

// Accepts POST only; answers the configured status with no body and no Content-Type. The push id
// is only logged.
Response LocalService::Impl::pushCheck(const QHttpServerRequest& request, RequestLogEntry& e,
                                       const Settings& s)
{
    e.route = Route::PushCheck;
    if (request.method() != QHttpServerRequest::Method::Post)
        return badMethod(e, Route::PushCheck);
    const QString pushId =
        QUrlQuery(request.url()).queryItemValue(QStringLiteral("pushId"), QUrl::FullyDecoded);
    e.outcome = QStringLiteral("push check for \"%1\": status %2").arg(pushId).arg(s.pushCheckStatus);
    return {s.pushCheckStatus, QByteArray(), QByteArray()};
}

// ---------------------------------------------------------------------------------------------

Accounts& LocalService::accounts()
{
    // These accessors return the books by reference; their use goes through no lock of this class.
    return d->m_accounts;
}

VisitEndBook& LocalService::visitEnds()
{
    return d->m_visitEnds;
}

PushSettingBook& LocalService::pushSettings()
{
    return d->m_pushSettings;
}

TraineeBook& LocalService::trainees()
{
    return d->m_trainees;
}

HistoryBook& LocalService::history()
{
    return d->m_history;
}

const Accounts& LocalService::accounts() const
{
    return d->m_accounts;
}

VisitBook& LocalService::visits()
{
    return d->m_visits;
}

// Impl builds everything at once; isReady afterwards tells whether the ciphers and identity
// loaded.
LocalService::LocalService(Fixture fixture, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, std::move(fixture)))
{
}

LocalService::~LocalService()
{
    // Closes every listener before Impl, whose raw pointer the HTTP front holds, is destroyed.
    stop();
}

bool LocalService::isReady() const
{
    // Read without the lock: it is set only in the constructor.
    return d->m_ready;
}

QString LocalService::error() const
{
    QMutexLocker lock(&d->m_mutex);
    return d->m_error;
}

// Stops any earlier listeners first, so a second start rebinds from scratch. When the service is
// not ready, it returns false and leaves m_error holding the constructor's reason.
bool LocalService::start(const ListenSpec& spec)
{
    stop();
    if (!d->m_ready)
        return false;
    // Stops everything, including the push server, and stores the reason. The local front, with
    // the servers it opened so far, is destroyed when start returns.
    const auto fail = [this](const QString& why) {
        stop();
        QMutexLocker lock(&d->m_mutex);
        d->m_error = why;
        return false;
    };
    // Push ports alone count as something to listen on.
    if (spec.addresses.isEmpty() || (spec.apiPorts.isEmpty() && spec.pushCheckPorts.isEmpty() &&
                                     spec.pushListPorts.isEmpty() && spec.pushReadCheckPorts.isEmpty()))
        return fail(QStringLiteral("nothing to listen on"));
    for (const QHostAddress& address : spec.addresses) {
        if (!address.isLoopback())
            return fail(QStringLiteral("%1 is not a loopback address").arg(address.toString()));
    }
    // The handler holds a raw Impl pointer; the front lives in Impl and is destroyed in stop,
    // before Impl goes away.
    auto frontend =
        std::make_unique<Frontend>([impl = d.get()](const QHttpServerRequest& request, QTcpSocket* socket) {
            impl->handle(request, socket);
        });
    QList<Listener> listeners;
    for (const QHostAddress& address : spec.addresses) {
        // Listeners are made per address and, within each address, Api ports first, then push
        // check ports. port() counts indices in this order.
        for (const auto& [role, ports] :
             {std::pair{PortRole::Api, spec.apiPorts}, std::pair{PortRole::PushCheck, spec.pushCheckPorts}}) {
            for (const quint16 port : ports) {
                auto* server = new QTcpServer(frontend.get());
                if (!server->listen(address, port))
                    return fail(QStringLiteral("cannot listen on %1:%2: %3")
                                    .arg(hostText(address))
                                    .arg(port)
                                    .arg(server->errorString()));
                frontend->bind(server);
                // serverPort gives the real port when 0 was asked for; the asked port is kept as
                // well.
                listeners << Listener{address, server->serverPort(), role, port};
            }
        }
    }
    // The push server starts last, on the same addresses and its own two port lists.
    if (QString why; !d->m_push->start(spec.addresses, spec.pushListPorts, spec.pushReadCheckPorts, &why))
        return fail(why);
    // Only a fully successful start publishes the front and listeners and clears the previous
    // error.
    QMutexLocker lock(&d->m_mutex);
    d->m_frontend = std::move(frontend);
    d->m_listeners = listeners;
    d->m_error.clear();
    return true;
}

void LocalService::stop()
{
    // Moved out under the lock, so listeners and the front disappear together for other threads.
    std::unique_ptr<Frontend> frontend;
    {
        QMutexLocker lock(&d->m_mutex);
        frontend = std::move(d->m_frontend);
        d->m_listeners.clear();
    }
    // Destroyed outside the lock: closing its sockets may log nothing but must not wait on it.
    frontend.reset();
    if (d->m_push)
        d->m_push->stop();
}

PushServer& LocalService::pushServer()
{
    return *d->m_push;
}

QList<Listener> LocalService::listeners() const
{
    QMutexLocker lock(&d->m_mutex);
    return d->m_listeners;
}

// Uses the address of the first listener. Example: addresses A and B with Api ports p1 and p2 give
// port(Api, 1) == A's p2. Returns 0 when nothing listens.
quint16 LocalService::port(PortRole role, int index) const
{
    const QList<Listener> all = listeners();
    if (all.isEmpty())
        return 0;
    return port(role, index, all.first().address);
}

// The index counts only listeners of this role on this address, in start order; an index past them
// gives 0.
quint16 LocalService::port(PortRole role, int index, const QHostAddress& address) const
{
    int seen = 0;
    for (const Listener& l : listeners()) {
        if (l.role != role || !l.address.isEqual(address, QHostAddress::TolerantConversion))
            continue;
        if (seen++ == index)
            return l.port;
    }
    return 0;
}

QString LocalService::serverIP(const QHostAddress& address, quint16 port) const
{
    return QStringLiteral("%1:%2").arg(hostText(address)).arg(port);
}

QUrl LocalService::sessionUrl(const QHostAddress& address, quint16 port) const
{
    return d->url(address, port, d->m_sessionPath);
}

QUrl LocalService::apiUrl(const QHostAddress& address, quint16 port) const
{
    return d->url(address, port, d->m_apiPath);
}

QUrl LocalService::pageUrl(const QString& hiddenKeyName, const QHostAddress& address, quint16 port) const
{
    // An unknown key name gives an empty QUrl.
    const QString path = d->m_pages.pathForKey(hiddenKeyName);
    return path.isEmpty() ? QUrl() : d->url(address, port, path);
}

QUrl LocalService::pushCheckUrl(const QString& pushId, const QHostAddress& address, quint16 port) const
{
    QUrl url = d->url(address, port, kPushCheckPath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("pushId"), QString::fromLatin1(QUrl::toPercentEncoding(pushId)));
    url.setQuery(query);
    return url;
}

QUrl LocalService::echoUrl(const QHostAddress& address, quint16 port) const
{
    return d->url(address, port, kEchoPath);
}

// Affects only requests that arrive afterwards, because handle copies the settings on arrival;
// answers already scheduled keep the faults they had.
void LocalService::setFault(Fault fault, bool on)
{
    QMutexLocker lock(&d->m_mutex);
    if (on)
        d->m_settings.faults.insert(fault);
    else
        d->m_settings.faults.remove(fault);
}

void LocalService::clearFaults()
{
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.faults.clear();
}

bool LocalService::hasFault(Fault fault) const
{
    QMutexLocker lock(&d->m_mutex);
    return d->m_settings.faults.contains(fault);
}

void LocalService::setDripInterval(std::chrono::milliseconds interval)
{
    QMutexLocker lock(&d->m_mutex);
    // Clamped to at least 1 ms; asking for 0 gives 1 ms.
    d->m_settings.dripInterval = std::max(interval, std::chrono::milliseconds(1));
}

std::chrono::milliseconds LocalService::dripInterval() const
{
    QMutexLocker lock(&d->m_mutex);
    return d->m_settings.dripInterval;
}

void LocalService::setSlowReplyDelay(std::chrono::milliseconds delay)
{
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.slowReplyDelay = delay;
}

std::chrono::milliseconds LocalService::slowReplyDelay() const
{
    QMutexLocker lock(&d->m_mutex);
    return d->m_settings.slowReplyDelay;
}

bool LocalService::setCipherCode(int code)
{
    // Any other cipher code is refused and the setting is left unchanged.
    if (code != kovrin::TripleDes && code != kovrin::Seed && code != kovrin::Aria128)
        return false;
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.cipherCode = code;
    return true;
}

bool LocalService::setCertificateFrameType(int frameType)
{
    // Certificate frames accept type 0 as well, which reply frames do not.
    if (frameType != 0 && frameType != 2 && frameType != 3 && frameType != 100)
        return false;
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.certificateFrameType = frameType;
    return true;
}

bool LocalService::setOptionBytes(const QByteArray& option)
{
    if (!validOption(option))
        return false;
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.optionBytes = option;
    return true;
}

bool LocalService::setReplyFrameType(int frameType)
{
    if (frameType != 2 && frameType != 3 && frameType != 100)
        return false;
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.replyFrameType = frameType;
    return true;
}

void LocalService::setReplyFrameBytes(int maxPlainBytes)
{
    QMutexLocker lock(&d->m_mutex);
    // A negative value is stored as 0.
    d->m_settings.replyFrameBytes = std::max(0, maxPlainBytes);
}

void LocalService::setCheckSessionId(bool on)
{
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.checkSessionId = on;
}

void LocalService::setSessionKeyCache(bool on)
{
    // Goes straight to the codec, without m_mutex.
    d->m_codec.setCacheEnabled(on);
}

int LocalService::cachedSessionKeys() const
{
    return d->m_codec.cachedSessions();
}

void LocalService::setWorkCodeReply(const QString& workCode, const WorkCodeReply& reply)
{
    QMutexLocker lock(&d->m_mutex);
    // Replaces any earlier reply for the same work code; from then on the books never answer that
    // work code.
    d->m_settings.workCodes.insert(workCode, reply);
}

bool LocalService::setPushCheckStatus(int status)
{
    // Only statuses from 100 to 599 are accepted.
    if (status < 100 || status > 599)
        return false;
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.pushCheckStatus = status;
    return true;
}

bool LocalService::setServerAppVersion(const QString& version)
{
    // Refused because the version becomes a field of the '^'-separated set-up body.
    if (version.contains(u'^'))
        return false;
    QMutexLocker lock(&d->m_mutex);
    d->m_settings.serverAppVersion = version;
    return true;
}

void LocalService::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&d->m_mutex);
    // An empty function restores real time; the history book follows because it reads the clock
    // through snapshot.
    d->m_settings.clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

QStringList LocalService::sessionIds() const
{
    QMutexLocker lock(&d->m_mutex);
    // Oldest first, in set-up order, at most kSessionLimit ids.
    return d->m_sessionOrder;
}

QList<RequestLogEntry> LocalService::requestLog() const
{
    QMutexLocker lock(&d->m_mutex);
    return d->m_log;
}

void LocalService::clearRequestLog()
{
    QMutexLocker lock(&d->m_mutex);
    // Clears only the log; sessions and settings stay.
    d->m_log.clear();
}

} // namespace hc::localservice
