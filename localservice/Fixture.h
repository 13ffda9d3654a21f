#pragma once
// The stand-in's fixture: a JSON file that says where it listens, which PKI it uses, how it
// sets sessions up, what it answers for each work code and which web pages it serves. Format in
// localservice/README.md; localservice/fixtures/default.json is the development fixture.
//
// Fixture::fromFile / fromJson check everything once (types, ranges, referenced files) and
// report the first problem by its JSON member name; a fixture that loaded is valid.

#include "localservice/AccountBook.h"
#include "localservice/PushFixture.h"
#include "localservice/VisitBook.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace hc::localservice {

// Faults a test switches on (fixture "faults" or setFault()). Each one changes what the
// stand-in answers until it is switched off again.
enum class Fault {
    SlowReply,            // every reply (but /bench/echo) is sent only after slowReplyDelay()
    DropConnection,       // every request (but /bench/echo) is answered by closing the connection
    EmptySetupBody,       // set-up: 200 with an empty body
    TwoFieldSetup,        // set-up: "<sessionId>^<certFrame>"
    FourFieldSetup,       // set-up: "<sessionId>^<certFrame>^<version>^<extra>"
    OtherCaCertificate,   // set-up: certificate frame with a certificate issued by another CA
    NonJsonBody,          // API: a body that is not JSON at all
    JsonArrayBody,        // API: a JSON array instead of an object
    WrongDigest,          // API: the H frame with one byte of its SHA-1 digest changed
    NoFrameHeader,        // API: H is "SESSION" (no frame; the app refreshes its session)
    NoFrameHeaderAndData, // API: H and D are both "SESSION" (two refreshes)
    OtherCipherCode,      // API: H and D encrypted under a cipher code other than the session's
    SlowDrip,             // every answer (but /bench/echo) is sent one byte per dripInterval()
};
// Fixture names of the faults ("slowReply", "dropConnection", ...), and back.
QString faultName(Fault fault);
std::optional<Fault> faultFromName(const QString& name);
QList<Fault> allFaults();

// What the stand-in answers for one work code.
struct WorkCodeReply
{
    QString replyWorkCode; // reply header field 0; empty: the request's work code
    QString responseCode = QStringLiteral("00");
    QString appUpgrade; // empty: the fixture's reply.appUpgrade
    QString message;
    QString data;    // the reply data text ("" sends an empty D)
    int delayMs = 0; // the reply is sent this much later (requests answered out of order)
};

// The HTML of the pages of one page path: by the request's data text (a notice code such as
// "A009"), by the query of the request's address (a key "?seq=2", items joined by "&"), with ""
// as the page for any other request.
struct PageSet
{
    QMap<QString, QByteArray> byData;
};

struct Fixture
{
    QString sourcePath; // the fixture file (empty for fromJson)

    QString serverAppVersion = QStringLiteral("1.0.0");

    // listen
    QStringList listenAddresses; // empty: the hosts of the app's hidden values
    QList<quint16> apiPorts;
    QList<quint16> pushCheckPorts;

    // pki (read when loaded): the files the fixture names, else the development PKI of this
    // checkout (DevelopmentPki.h)
    QByteArray certificateDer;
    QByteArray privateKeyPem;
    QByteArray otherCaCertificateDer; // for the OtherCaCertificate fault (may be empty)

    // session
    int certificateFrameType = 100;
    int cipherCode = 48;
    QByteArray optionBytes; // empty: no option field
    int sessionIdLength = 24;
    bool checkSessionId = true;     // refuse an S it never handed out (or the empty S)
    int sessionLifetimeSeconds = 0; // 0: sessions never expire
    bool cacheSessionKeys = true;

    // reply
    int replyFrameType = 2;
    int replyFrameBytes = 0;
    QString appUpgrade = QStringLiteral("0");
    QString undecryptableDataCode = QStringLiteral("E1");
    QString undecryptableDataMessage = QStringLiteral("요청 데이터를 해독할 수 없습니다.");

    QHash<QString, WorkCodeReply> workCodes; // by work code
    WorkCodeReply defaultReply;

    // pages, by hidden value name ("noticePagePath", ...); "*" is the page of any other path
    QHash<QString, PageSet> pages;

    int pushCheckStatus = 200;

    // The push server: its ports, frame choices and the messages held per device token.
    PushServerFixture pushServer;

    QList<Fault> faults; // switched on at start
    int slowReplyMs = 35000;

    // Work codes whose data carries a PIN, a certification number or a birth date: their data
    // is masked in the log.
    QStringList secretWorkCodes;

    // users and their rules ("accounts"; absent: the work codes get the replies above)
    AccountBook accounts;
    // beacons, NFC tags and scripted visits ("visits", after "accounts"; absent: the tagging
    // work codes get the replies above)
    VisitPlan visits;

    static std::optional<Fixture> fromFile(const QString& path, QString* error);
    // Relative file names inside json are resolved against baseDir.
    static std::optional<Fixture> fromJson(const QByteArray& json, const QString& baseDir, QString* error);

    // The reply for a work code: its own entry or the default one.
    WorkCodeReply replyFor(const QString& workCode) const;
};

} // namespace hc::localservice
