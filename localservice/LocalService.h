#pragma once
// The development stand-in of the service's HTTP servers, on loopback.
//
// One object serves, on every address and port it is started on:
//   API ports (carrier ports and the fallback port):
//     POST /vemona/<sessionPath>   session set-up and refresh: "<sessionId>^<certFrame>^<version>"
//     POST /vemona/<apiPath>       work-code request: form H, D, S, F1, F2, F3 in; JSON
//                                  {"H":..,"D":..,"F1":"","F2":""} out, H and D encrypted under
//                                  the request's session
//     POST|GET /vemona<pagePath>   web pages (plain HTML), one for every page path and link text
//                                  of the hidden values
//   push check ports:
//     POST /pis2/push/api/checkPushMessage?pushId=<id>   status only, empty body
//   every port:
//     POST /bench/echo             the request body back (application/octet-stream)
// On the push ports of the fixture's "pushServer" member, the push server's binary
// conversations (PushServer.h), started and stopped with the HTTP ports.
// With the fixture's "accounts", the account work codes ("06", "98", "81", "86", "34", "01", "03",
// "33", "04", "05") are answered from its users and the agency and recipient pages are served
// only to a session whose login is linked to them (403 otherwise); see Accounts.h. The visit
// end and signature work codes ("91", "23", "43", "02", "64") are answered by VisitEndBook.h, the
// push setting ("96", "97") by PushSettingBook.h, the trainee's day and attendance code ("62",
// "63") by TraineeBook.h, the plans and provided services ("71", "72", "78") by HistoryBook.h. An
// accepted visit end of a visit that a tag of the session's login ended here (VisitBook.h) is
// filed among that login's provided services.
// Paths come from the installed hidden values (hc::HiddenConfig::current() at construction),
// so the stand-in answers exactly where the app's hidden configuration points. Any other path
// or port gives 404, a wrong method 405.
//
// Threading: the object lives in one thread (the one that constructs it, or the one it is moved
// to before start()); sockets are served there, so that thread needs a running event loop.
// Everything below except start()/stop() may be called from any thread.
//
// Every request is appended to the request log (requestLog(), the last kRequestLogLimit
// entries) and printed on the category "hc.localservice" (info): route, port, work code, the
// decrypted header with its login ID masked to the last four digits (so is a "loginId" query
// value), the data (masked for the work codes that carry a PIN, a certification number or a
// birth date), the session id, file lengths and the outcome. Key material is never logged; the
// entries of requestLog() keep the header and query as received. Benchmarks switch the printing off with the
// rule "hc.localservice.info=false". Control characters in what the request brought are escaped
// in the printed line (escapeForLog, LogText.h); the request log keeps them as they came.

#include "localservice/Accounts.h"
#include "localservice/Fixture.h"
#include "localservice/HistoryBook.h"
#include "localservice/PushServer.h"
#include "localservice/PushSettingBook.h"
#include "localservice/TraineeBook.h"
#include "localservice/VisitBook.h"
#include "localservice/VisitEndBook.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace hc::localservice {

enum class PortRole { Api, PushCheck };

// Where to listen. Port 0 asks for a free port (see listeners() for the one chosen).
struct ListenSpec
{
    QList<QHostAddress> addresses; // loopback addresses only (127.0.0.0/8, ::1)
    QList<quint16> apiPorts;
    QList<quint16> pushCheckPorts;
    QList<quint16> pushListPorts;      // push server: message-list ports (none: no push server)
    QList<quint16> pushReadCheckPorts; // push server: message read ports

    // The fixture's listen section: its addresses or, when it names none, the distinct hosts of
    // the installed hidden values (hosts must be IP addresses or "localhost"); its ports and the
    // push server's ("pushServer" member) plus portOffset. Nullopt and *error for a host that is not an
    // address or a port out of range.
    static std::optional<ListenSpec> fromFixture(const Fixture& fixture, int portOffset, QString* error);
    // The addresses for these hosts (IP addresses or "localhost", duplicates dropped) or, when
    // there are none, for the distinct hosts of the installed hidden values. Nullopt and *error
    // for a host that is not an address.
    static std::optional<QList<QHostAddress>> listenAddresses(const QStringList& hosts, QString* error);
    // One address, one free API port and one free push check port: for tests.
    static ListenSpec freePorts(const QHostAddress& address = QHostAddress::LocalHost);
    // A loopback address of this process's own, for tests that listen on the app's fixed ports:
    // 127.A.B.host, where A (1-254) and B (0-255) are drawn at random once per process, so that
    // the test runs of two checkouts on one machine do not meet; host (1-254) keeps the test
    // programs of one run apart.
    static QHostAddress processLoopbackAddress(quint8 host);
};

struct Listener
{
    QHostAddress address;
    quint16 port = 0;
    PortRole role = PortRole::Api;
    quint16 requestedPort = 0; // as asked in the ListenSpec (0: a free port)
};

enum class Route { Setup, Api, Page, PushCheck, Echo, NotFound, BadMethod };
QString routeName(Route route);

// One received request, as logged.
struct RequestLogEntry
{
    QDateTime time; // the stand-in's clock
    QHostAddress localAddress;
    quint16 localPort = 0;
    QString method;
    QString path;  // without the query
    QString query; // the raw query (push id)
    Route route = Route::NotFound;
    QString pageKey;         // Page: name of the hidden value whose path was asked for
    QString sessionId;       // S as sent (API and pages); the new id for set-up
    QString workCode;        // from the decrypted header (API, pages)
    QString header;          // the decrypted header text
    QString data;            // the decrypted (API) or decoded (pages) data; "****" when masked
    bool dataMasked = false; // the work code carries a secret, so data shows "****"
    int headerResult = 0;    // envelope result code of the header's decryption (0: fine)
    int dataResult = 0;      // of the data's decryption
    int frameType = 0;       // of the header frame (2, 3, 100)
    int cipherCode = 0;      // of the header frame
    bool hasExtra = false;   // type 100: the extra field came and decrypted
    bool hasDevice = false;  // type 100: the device field came and decrypted
    QList<int> fileLengths;  // lengths of F1, F2, F3 as received (API)
    int bodyLength = 0;      // request body bytes
    int status = 0;          // HTTP status answered (0: connection dropped)
    QString outcome;         // what was answered, in words
    QList<Fault> faults;     // faults that shaped the answer
};

class LocalService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRequestLogLimit = 2000;

    // The fixture must be valid (Fixture::fromFile / fromJson). Loads the PKI files it names;
    // check isReady() / error() before start().
    explicit LocalService(Fixture fixture, QObject* parent = nullptr);
    ~LocalService() override;

    bool isReady() const;
    QString error() const; // why not ready, or why start() failed

    // Listens on every address x port of spec. False when an address is not loopback or a port
    // cannot be bound (nothing listens then; error() says which). A second start() first stops.
    bool start(const ListenSpec& spec);
    void stop();
    QList<Listener> listeners() const; // a copy: keep it in a variable before referring into it
    // The push server (listening on the fixture's push ports while started): messages, scripts, events.
    PushServer& pushServer();
    // The port that the index-th requested port of a role ended up on (for the first address,
    // or the given one); 0 when there is none.
    quint16 port(PortRole role, int index = 0) const;
    quint16 port(PortRole role, int index, const QHostAddress& address) const;

    // URLs of the stand-in's routes on a listener ("http://host:port/...").
    QString serverIP(const QHostAddress& address, quint16 port) const; // "host:port" for the app
    QUrl sessionUrl(const QHostAddress& address, quint16 port) const;
    QUrl apiUrl(const QHostAddress& address, quint16 port) const;
    QUrl pageUrl(const QString& hiddenKeyName, const QHostAddress& address, quint16 port) const;
    QUrl pushCheckUrl(const QString& pushId, const QHostAddress& address, quint16 port) const;
    QUrl echoUrl(const QHostAddress& address, quint16 port) const;

    // Faults.
    void setFault(Fault fault, bool on = true);
    void clearFaults();
    bool hasFault(Fault fault) const;
    void setSlowReplyDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds slowReplyDelay() const;
    // The pause between two bytes of an answer under SlowDrip (default 300 ms, at least 1 ms).
    void setDripInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds dripInterval() const;

    // Session and reply settings (initially the fixture's).
    // Each setter refuses (false, nothing changed) a value the fixture would refuse.
    bool setCipherCode(int code);                  // 32, 48 or 64: the code of later set-ups
    bool setCertificateFrameType(int frameType);   // 0, 2, 3 or 100
    bool setOptionBytes(const QByteArray& option); // type 100; empty: no option field
    bool setReplyFrameType(int frameType);         // 2, 3 or 100
    void setReplyFrameBytes(int maxPlainBytes);    // split longer replies into frames; 0: one frame
    void setCheckSessionId(bool on);               // unknown or empty S -> "SESSION" header
    void setSessionKeyCache(bool on);              // off: unwrap the enveloped key every time
    int cachedSessionKeys() const;                 // sessions whose key is in the cache
    void setWorkCodeReply(const QString& workCode, const WorkCodeReply& reply);
    bool setPushCheckStatus(int status);              // 100-599
    bool setServerAppVersion(const QString& version); // without "^"
    // The clock of reply headers, the log and session lifetimes (default: current local time).
    void setClock(std::function<QDateTime()> clock);

    // The users of the fixture's "accounts" and their state (thread-safe): test switches such as
    // the master login, and what tests look at (codes sent, failure counts, logins).
    Accounts& accounts();
    const Accounts& accounts() const;
    // The fixture's visits and their state (thread-safe), for tests.
    VisitBook& visits();

    // The visit ends, terms and trainee signatures received (see VisitEndBook.h).
    VisitEndBook& visitEnds();
    // The push setting kept per user (see PushSettingBook.h).
    PushSettingBook& pushSettings();
    // The trainees' attendances recorded (see TraineeBook.h).
    TraineeBook& trainees();
    // The plans and provided services answered for "71", "72" and "78" (seeded around today).
    HistoryBook& history();

    // Session ids handed out by set-ups (and refreshes), oldest first.
    QStringList sessionIds() const;

    QList<RequestLogEntry> requestLog() const;
    void clearRequestLog();

Q_SIGNALS:
    // Emitted (in the server's thread) after a request was answered or dropped.
    void requestLogged(const hc::localservice::RequestLogEntry& entry);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace hc::localservice

Q_DECLARE_METATYPE(hc::localservice::RequestLogEntry)
