// The stand-in's users against the default fixture, in-process on free loopback ports: login
// outcomes and failure counts, the master login switch, the SMS code limits, the certification
// that the first PIN and the PIN reset need (with its ten-minute window on an injected clock),
// PIN change, the agency and recipient lists, page access by the session's login, PIN records
// that never hold the PIN, and the fixture's checks of its "accounts" section.
#include "localservice/DevelopmentPki.h"
#include "localservice/FormBody.h"
#include "localservice/LocalService.h"
#include "localservice/PinHash.h"
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace hc::localservice;

namespace {

// Every server address and URL in these tests is on loopback, so the harness listens on free local
// ports and nothing leaves the machine.
const QHostAddress kAccountsLoopback(QHostAddress::LocalHost);
// Passed to kovrin::setBundleIdentifier once in initTestCase, before any harness makes a session
// key.
const char kAccountsBundleId[] = "kr.homecare.dev";

// Fixture users (PINs as in localservice/README.md).
const QString kAccountsCareWorker = QStringLiteral("01012345678");
// The login IDs are eleven digits with no separators. Some tests send them with hyphens or spaces
// to check that the service files both forms under the same normalized ID.
const QString kManager = QStringLiteral("01022223333");
const QString kRecipient = QStringLiteral("01033334444");
const QString kTrainee = QStringLiteral("01044445555");
const QString kAccountsMulti = QStringLiteral("01055556666");
const QString kSuspended = QStringLiteral("01066667777");
const QString kFirstSetup = QStringLiteral("01077778888");
const QString kNotAgreed = QStringLiteral("01088889999");
const QString kLocked = QStringLiteral("01099990000");
const QString kTestRoles = QStringLiteral("01013572468");
const QString kNoRole = QStringLiteral("01000001111");

// Each agency entry has three caret-separated fields: the encoded code, the code and the name. The
// "81" list reply joins entries like these with '|', which is how lists_data builds its expected
// data.
const QString kAgency1 = QStringLiteral("QUdFTkNZMDE=^A0001^행복 재가센터");
const QString kAgency2 = QStringLiteral("QUdFTkNZMDI=^A0002^사랑 방문요양");
const QString kAgency3 = QStringLiteral("QUdFTkNZMDM=^A0003^푸른 노인복지센터");

// userType: the header's user type ("02" recipient, "03" agency manager; "" none chosen).
QString accountsHeader(const QString& workCode, const QString& loginId, const QString& userType = QString())
{
    // QString::arg fills placeholders by number, not by position. So userType (%3) goes into the
    // fourth field and loginId (%2) into the fifth. For example, accountsHeader("06",
    // "01012345678") gives "06^K^R^^01012345678^iPhone 7^I^13.5^215^", with an empty fourth field
    // when no user type is chosen.
    return QStringLiteral("%1^K^R^%3^%2^iPhone 7^I^13.5^215^").arg(workCode, loginId, userType);
}

// Encrypts one form field under the session key. A nonzero return from Kovrin_EncData1 aborts the
// whole run, so no test proceeds with a half-built body. The library's buffer is copied into a
// QByteArray and then released with Kovrin_Free.
QByteArray encryptAccountField(const QByteArray& session, const QByteArray& plain)
{
    char* out = nullptr;
    if (Kovrin_EncData1(session.constData(), reinterpret_cast<const unsigned char*>(plain.constData()),
                        long(plain.size()), &out) != 0)
        qFatal("Kovrin_EncData1");
    QByteArray text(out);
    Kovrin_Free(out);
    // The body is sent as application/x-www-form-urlencoded, where a bare '+' would be read back
    // as a space. Escaping '+' and ' ' keeps the ciphertext byte-exact on the server side.
    return text.replace("+", "%2B").replace(" ", "%20");
}

// Reverses encryptAccountField for reply fields. The decrypted bytes are percent-decoded and then
// read as UTF-8.
QString decryptAccountField(const QByteArray& session, const QByteArray& text)
{
    // An absent H or D in the JSON reply turns into an empty string here rather than a decryption
    // failure. Expectations such as "no data" can therefore compare against an empty QString.
    if (text.isEmpty())
        return QString();
    unsigned char* out = nullptr;
    long len = 0;
    // If decryption fails, this placeholder is returned instead of an empty string. A comparison
    // with an expected empty reply then fails visibly rather than passing by accident.
    QString plain = QStringLiteral("<not decrypted>");
    if (Kovrin_DecData(session.constData(), text.constData(), &out, &len) == 0)
        plain =
            QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(reinterpret_cast<char*>(out), len)));
    Kovrin_Free(out);
    return plain;
}

// A decrypted reply. The header is split on '^', and data stays as one caret-separated string for
// the tests to take apart.
struct Reply
{
    QStringList header; // replyWC, code, time, appUpgrade, message
    QString data;
    // value(1) yields an empty string when the header has fewer fields. For example, a failed
    // decryption leaves the single field "<not decrypted>", so code() returns "".
    QString code() const { return header.value(1); }
};

// One web page response. The body is read as UTF-8 and status is the HTTP status code.
struct Page
{
    // Stays 0 when the reply carries no HTTP status attribute, because the invalid QVariant
    // converts to 0.
    int status = 0;
    QString html;
};

// The stand-in with the default fixture and a clock the test moves.
class AccountsHarness
{
public:
    // Loads the default fixture from the compile-time path, aborting the run on any fixture error.
    // It starts the service on free loopback ports and then opens a first session. Every test
    // therefore begins with a valid session key and no login.
    AccountsHarness()
    {
        QString error;
        auto fixture = Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        if (!fixture)
            qFatal("%s", qPrintable(error));
        service = std::make_unique<LocalService>(std::move(*fixture));
        // The clock lambda captures this, so any later change to now, through advance or direct
        // assignment, is seen by the service on its next request. The clock is installed before
        // start, so no request is ever answered on the real clock.
        service->setClock([this] { return now; });
        if (!service->start(ListenSpec::freePorts(kAccountsLoopback)))
            qFatal("start: %s", qPrintable(service->error()));
        // Only the API port is kept; page URLs are built from this same port through pageUrl and
        // linkUrl.
        port = service->port(PortRole::Api);
        newSession();
    }

    // Moves only the injected clock. For example, advance(600) from the initial 14:07:09 makes the
    // service see 14:17:09.
    void advance(int seconds) { now = now.addSecs(seconds); }

    // Makes the asynchronous QNetworkAccessManager call synchronous by spinning the event loop
    // through QSignalSpy::wait, for at most ten seconds. The isFinished check covers a reply that
    // completed before the spy was connected, where waiting would otherwise time out.
    QByteArray post(const QUrl& url, const QByteArray& body, int* status = nullptr)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = nam.post(request, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            qFatal("no reply");
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray out = reply->readAll();
        // deleteLater frees the reply the next time the event loop runs, which the next post's
        // wait provides.
        reply->deleteLater();
        return out;
    }

    // A new session (set-up and session string), made the current one.
    void newSession()
    {
        // The session URL answers an empty POST with three '^'-separated fields. Field 0 is the
        // session ID, later sent in clear as S. Field 1 is the set-up material that
        // Kovrin_MakeSessionKey turns into the key used for H and D.
        const QList<QByteArray> fields =
            post(service->sessionUrl(kAccountsLoopback, port), QByteArray()).split('^');
        // Reads the development CA certificate each time a session is made. It is handed to
        // Kovrin_MakeSessionKey with the set-up field.
        const QByteArray ca = [] {
            QFile file(developmentPkiFile(QStringLiteral("ca.der")));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        char* made = nullptr;
        // Any reply that is not exactly three fields, or a key derivation failure, aborts the run,
        // so later calls never run with a stale or empty key.
        if (fields.size() != 3 ||
            Kovrin_MakeSessionKey(fields.at(1).constData(), &made,
                                  reinterpret_cast<const unsigned char*>(ca.constData()),
                                  long(ca.size())) != 0)
            qFatal("session");
        // Replacing both the ID and the key drops the previous session from the harness. Tests use
        // this to show that a login belongs to a session, not to a login ID.
        sessionId = QString::fromLatin1(fields.at(0));
        session = QByteArray(made);
        Kovrin_Free(made);
    }

    // Builds an API request the way the app sends one. H is the encrypted header, D is the
    // encrypted data or empty, S is the session ID in clear, and F1 to F3 are empty. The JSON
    // reply's H and D are decrypted with the same session key.
    Reply call(const QString& workCode, const QString& loginId, const QString& data)
    {
        const QByteArray body =
            "H=" + encryptAccountField(session, accountsHeader(workCode, loginId).toUtf8()) +
            "&D=" + (data.isEmpty() ? QByteArray() : encryptAccountField(session, data.toUtf8())) +
            "&S=" + sessionId.toLatin1() + "&F1=&F2=&F3=";
        const QJsonObject json =
            QJsonDocument::fromJson(post(service->apiUrl(kAccountsLoopback, port), body)).object();
        Reply r;
        r.header =
            decryptAccountField(session, json.value(QStringLiteral("H")).toString().toLatin1()).split(u'^');
        r.data = decryptAccountField(session, json.value(QStringLiteral("D")).toString().toLatin1());
        // A different reply work code only logs a warning. Tests that care, such as loginOutcomes
        // and lists, compare header field 0 themselves.
        if (r.header.value(0) != workCode)
            qWarning("reply work code %s to %s", qPrintable(r.header.value(0)), qPrintable(workCode));
        return r;
    }

    // A login is work code "06" with the PIN followed by three empty fields, matching the data
    // loginOutcomes sends for a plain attempt. The reply is returned unchecked, so callers that
    // need success must test its code.
    Reply login(const QString& loginId, const QString& pin)
    {
        return call(QStringLiteral("06"), loginId, pin + QStringLiteral("^^^"));
    }

    // A web page as the app posts it: H encrypted, D plain and escaped, S.
    Page page(const QString& key, const QString& workCode, const QString& loginId, const QString& data)
    {
        // Resolves a page key to its URL on the service and posts to it like any other page
        // address.
        return pageAt(service->pageUrl(key, kAccountsLoopback, port), workCode, loginId, data);
    }
    // Unlike call, D goes out as plain percent-encoded text rather than encrypted, and no F fields
    // are sent. The header carries the userType member, so page requests can name a user type that
    // API calls never do.
    Page pageAt(const QUrl& url, const QString& workCode, const QString& loginId, const QString& data)
    {
        const QByteArray body =
            "H=" + encryptAccountField(session, accountsHeader(workCode, loginId, userType).toUtf8()) +
            "&D=" + percentEncode(data) + "&S=" + sessionId.toLatin1();
        Page p;
        p.html = QString::fromUtf8(post(url, body, &p.status));
        return p;
    }
    // An address on the stand-in's page port for a link of one of its pages (an href, unescaped).
    QUrl linkUrl(const QString& href) const
    {
        return service->pageUrl(QStringLiteral("noticePagePath"), kAccountsLoopback, port)
            .resolved(QUrl(href, QUrl::TolerantMode));
    }

    // The fixed starting time of every harness. Tests that need fixture data seeded around the
    // real current day overwrite it.
    QDateTime now{QDate(2024, 3, 5), QTime(14, 7, 9)};
    // Destroyed before now, since members are destroyed in reverse order, so the clock lambda
    // never outlives the value it reads.
    std::unique_ptr<LocalService> service;
    QNetworkAccessManager nam;
    quint16 port = 0;
    QString sessionId;
    QByteArray session;
    // Empty by default, so page requests leave the header's fourth field empty unless a test sets
    // a user type.
    QString userType; // the user type of the page requests' headers
};

// One request of a scenario: after moving the clock on, work code, login ID and data ("{code}"
// stands for the certification code last sent to the login ID, "{wrong}" for another one).
struct Step
{
    // Added to the harness clock before the request, so the steps of a scenario add up. For
    // example, 0, then 60, then 60 puts the third request two minutes after the first.
    int advanceSeconds;
    QString workCode;
    QString loginId;
    QString data;
    // Compared with header field 1 of the reply.
    QString expectedCode;
};

} // namespace

// Needed so QTest::addColumn can hold a QList<Step> and QFETCH can read it back in scenarios.
Q_DECLARE_METATYPE(QList<Step>)

class TestLocalServiceAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other slot. The crypto providers and the bundle identifier must be in
    // place before any harness derives a session key.
    void initTestCase()
    {
        QVERIFY(kovrin::initialiseProviders());
        kovrin::setBundleIdentifier(kAccountsBundleId);
    }

    // Each row is a run of "06" attempts on a fresh harness, with the reply code and fail count of
    // every attempt. It also gives the final data, the fail count the service keeps and whether
    // the session ends up bound to the login.
    void loginOutcomes_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QStringList>("datas");  // "06" data of each attempt
        QTest::addColumn<QStringList>("codes");  // response code of each reply
        QTest::addColumn<QStringList>("counts"); // loginFailCnt of each reply ("" without data)
        QTest::addColumn<QString>("lastData");
        QTest::addColumn<int>("failCount"); // kept by the stand-in afterwards
        QTest::addColumn<bool>("bound");    // the session holds the login afterwards

        // A single successful attempt with code "00" and count "0", leaving no failures. Only the
        // suspended row overrides bound to false.
        const auto ok = [](const char* name, const QString& id, const QString& pin, const QString& data,
                           bool bound = true) {
            QTest::newRow(name) << id << QStringList{pin + "^^^"} << QStringList{"00"} << QStringList{"0"}
                                << data << 0 << bound;
        };
        // The reply data has five fields. The second is the fail count, the third is "Y" only on
        // the suspended row and the fifth is "N" only on the terms-not-agreed row. The fourth
        // field differs with each user's roles in the fixture.
        ok("care worker", kAccountsCareWorker, "135790", "N^0^N^1000000000^Y");
        ok("agency manager", kManager, "246813", "N^0^N^0000100000^Y");
        ok("recipient or guardian", kRecipient, "860213", "N^0^N^0010000000^Y");
        ok("trainee", kTrainee, "314159", "N^0^N^0000000010^Y");
        ok("care worker, recipient and agency manager", kAccountsMulti, "470258", "N^0^N^1010100000^Y");
        ok("test-only roles", kTestRoles, "918273", "N^0^N^0100000100^Y");
        ok("no role", kNoRole, "357913", "N^0^N^0000000000^Y");
        // A suspended user still gets "00" with its data, but the session holds no login
        // afterwards.
        ok("suspended: not bound", kSuspended, "592736", "N^0^Y^1000000000^Y", false);
        ok("terms not agreed", kNotAgreed, "620481", "N^0^N^1000000000^N");

        // Hyphens in the typed ID still find the user, and the session is bound to the normalized
        // ID. The two trailing fields carry a device token and do not change the outcome.
        QTest::newRow("typed with hyphens and a device token")
            << "010-1234-5678" << QStringList{"135790^tok^tok^"} << QStringList{"00"} << QStringList{"0"}
            << "N^0^N^1000000000^Y" << 0 << true;
        // One failure gives P3 with count 1. The next correct PIN gives count 0, and the service
        // keeps 0, so a success resets the counter.
        QTest::newRow("wrong, then right: the count starts again")
            << kAccountsCareWorker << QStringList{"000000^^^", "135790^^^"} << QStringList{"P3", "00"}
            << QStringList{"1", "0"} << "N^0^N^1000000000^Y" << 0 << true;
        // Failures one to four give P3. The fifth gives P4, and from then on the reply data
        // carries only the count, in its second field.
        QTest::newRow("five wrong: P3 four times, then P4")
            << kAccountsCareWorker << QStringList(5, QStringLiteral("111111^^^"))
            << QStringList{"P3", "P3", "P3", "P3", "P4"} << QStringList{"1", "2", "3", "4", "5"} << "^5^^^"
            << 5 << false;
        // Once the count reaches five, even the correct PIN gets P5 and the count stays at five. A
        // locked login is not checked against its PIN.
        QTest::newRow("the right PIN after five wrong: P5, not checked")
            << kAccountsCareWorker << QStringList(5, QStringLiteral("111111^^^")) + QStringList{"135790^^^"}
            << QStringList{"P3", "P3", "P3", "P3", "P4", "P5"} << QStringList{"1", "2", "3", "4", "5", "5"}
            << "^5^^^" << 5 << false;
        // A user stored in the fixture with a full fail count is refused with P5 on the first
        // attempt.
        QTest::newRow("locked in the fixture") << kLocked << QStringList{"739152^^^"} << QStringList{"P5"}
                                               << QStringList{"5"} << "^5^^^" << 5 << false;
        // Five digits, seven digits, letters and an empty PIN are all counted as wrong PINs (P3),
        // not rejected as malformed input.
        QTest::newRow("PINs of other lengths and characters count as wrong")
            << kAccountsCareWorker << QStringList{"13579^^^", "1357900^^^", "abcdef^^^", "^^^"}
            << QStringList{"P3", "P3", "P3", "P3"} << QStringList{"1", "2", "3", "4"} << "^4^^^" << 4
            << false;
        // A known user without a PIN gets L2, no data and no counted failure.
        QTest::newRow("no PIN set yet") << kFirstSetup << QStringList{"135790^^^"} << QStringList{"L2"}
                                        << QStringList{""} << "" << 0 << false;
        // For an unknown ID the service keeps no count, and loginFailCount reports -1 as this row
        // expects.
        QTest::newRow("unknown login ID") << "01011112222" << QStringList{"135790^^^"} << QStringList{"L1"}
                                          << QStringList{""} << "" << -1 << false;
        // An empty D gets E2 and is not counted as a failed attempt.
        QTest::newRow("no data: not counted") << kAccountsCareWorker << QStringList{""} << QStringList{"E2"}
                                              << QStringList{""} << "" << 0 << false;
    }
    // Each row gets its own harness, so fail counts and locks never carry over between rows. The
    // last reply of the loop is kept for the lastData check.
    void loginOutcomes()
    {
        QFETCH(QString, loginId);
        QFETCH(QStringList, datas);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, counts);
        QFETCH(QString, lastData);
        QFETCH(int, failCount);
        QFETCH(bool, bound);
        AccountsHarness h;
        Reply r;
        for (qsizetype i = 0; i < datas.size(); ++i) {
            r = h.call(QStringLiteral("06"), loginId, datas.at(i));
            QCOMPARE(r.header.value(0), QStringLiteral("06"));
            QCOMPARE(r.code(), codes.at(i));
            // Field 1 of the reply data is the fail count. section returns an empty string when
            // the data is empty, which matches the "" rows.
            QCOMPARE(r.data.section(u'^', 1, 1), counts.at(i));
        }
        QCOMPARE(r.data, lastData);
        QCOMPARE(h.service->accounts().loginFailCount(loginId), failCount);
        // The session is compared with the normalized form of the typed ID, so the hyphenated row
        // expects the same login as kAccountsCareWorker.
        QCOMPARE(h.service->accounts().sessionLogin(h.sessionId),
                 bound ? Accounts::normalizedLoginId(loginId) : QString());
        // The request log never shows the PIN.
        QCOMPARE(h.service->requestLog().last().data,
                 datas.last().isEmpty() ? QString() : QStringLiteral("****"));
    }

    // "98" logs in with a marker instead of a PIN, and only while the master login is switched on.
    // Its success data has the same shape as an "06" reply.
    void masterLogin_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("replyData");
        // The fixture leaves the switch off, so even a well-formed marker gets M1.
        QTest::newRow("off, as in the fixture") << false << "" << kManager << "ABCDE^^"
                                                << "M1"
                                                << "";
        // The marker is the first data field. The second field (here "tok") does not affect the
        // outcome.
        QTest::newRow("on, its marker") << true << "ABCDE" << kManager << "ABCDE^tok^"
                                        << "00"
                                        << "N^0^N^0000100000^Y";
        QTest::newRow("on, another marker") << true << "ABCDE" << kManager << "ABCDF^^"
                                            << "M1"
                                            << "";
        // The marker comparison is case-sensitive: the lower-case form of an accepted marker is
        // refused.
        QTest::newRow("on, lower case") << true << "ABCDE" << kManager << "abcde^^"
                                        << "M1"
                                        << "";
        QTest::newRow("on, no data") << true << "ABCDE" << kManager << ""
                                     << "M1"
                                     << "";
        QTest::newRow("on, unknown login ID") << true << "ABCDE"
                                              << "01011112222"
                                              << "ABCDE^^"
                                              << "L1"
                                              << "";
        // A master login succeeds even for a login locked by failures. Its reply data still
        // carries the fail count of 5.
        QTest::newRow("on, locked user keeps its count") << true << "ABCDE" << kLocked << "ABCDE^^"
                                                         << "00"
                                                         << "N^5^N^1000000000^Y";
    }
    // setMasterLogin returns whether the marker was accepted, so every "on" row first asserts that
    // its marker was taken. On success the session is bound to the login ID as sent, which is
    // already normalized in every row.
    void masterLogin()
    {
        QFETCH(bool, on);
        QFETCH(QString, marker);
        QFETCH(QString, loginId);
        QFETCH(QString, data);
        QFETCH(QString, code);
        QFETCH(QString, replyData);
        AccountsHarness h;
        if (on)
            QVERIFY(h.service->accounts().setMasterLogin(true, marker));
        const Reply r = h.call(QStringLiteral("98"), loginId, data);
        QCOMPARE(r.code(), code);
        QCOMPARE(r.data, replyData);
        QCOMPARE(h.service->accounts().sessionLogin(h.sessionId), code == "00" ? loginId : QString());
    }

    // A marker is accepted only when it is exactly five ASCII letters A to Z. Every other row
    // breaks exactly one of these conditions.
    void masterMarkerMustBeFiveUpperCaseLetters_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("five letters") << "QWERT" << true;
        QTest::newRow("four letters") << "QWER" << false;
        QTest::newRow("six letters") << "QWERTY" << false;
        QTest::newRow("lower case") << "qwert" << false;
        QTest::newRow("digit") << "QWER1" << false;
        QTest::newRow("non-ASCII") << "QWERÄ" << false;
        QTest::newRow("empty") << "" << false;
    }
    // After the attempt the switch is turned off again, which must succeed. A "98" with the same
    // marker then gets M1, so neither a refused marker nor a switched-off one can log anyone in.
    void masterMarkerMustBeFiveUpperCaseLetters()
    {
        QFETCH(QString, marker);
        QFETCH(bool, accepted);
        AccountsHarness h;
        QCOMPARE(h.service->accounts().setMasterLogin(true, marker), accepted);
        QVERIFY(h.service->accounts().setMasterLogin(false));
        QCOMPARE(h.call(QStringLiteral("98"), kManager, marker + "^^").code(), QStringLiteral("M1"));
    }

    // Certification ("34", "01"), first PIN and reset ("03", "33"), PIN change ("04"), logout.
    void scenarios_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // "03" and "33" data is the birth date, then the new PIN, each followed by '^'. This birth
        // date is the one the fixture holds for kFirstSetup.
        const QString set = QStringLiteral("19850917^482915^"); // kFirstSetup's birth date
        // Setting a first PIN without a verified code ("01") gets C7.
        QTest::newRow("03 without 01") << QList<Step>{{0, "03", kFirstSetup, set, "C7"}};
        QTest::newRow("33 without 01")
            << QList<Step>{{0, "33", kAccountsCareWorker, "19700315^482915^", "C7"}};
        // Verifying a code ("01") when no code was sent ("34") gets C3.
        QTest::newRow("01 without 34") << QList<Step>{{0, "01", kFirstSetup, "123456^Y^", "C3"}};
        // The 30-second gaps stay inside both the code lifetime of "34" and the window that "01"
        // opens for "03". The last step shows the new PIN works for "06".
        QTest::newRow("first set-up, then login") << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                                                                 {30, "01", kFirstSetup, "{code}^Y^", "00"},
                                                                 {30, "03", kFirstSetup, set, "00"},
                                                                 {0, "06", kFirstSetup, "482915^^^", "00"}};
        // The code is sent to the hyphenated form, found by lastSentCode for the plain ID and
        // accepted for the space-separated form. All three spellings share one record.
        QTest::newRow("typed with hyphens: the same login ID")
            << QList<Step>{{0, "34", "010-7777-8888", "", "00"},
                           {0, "01", kFirstSetup, "{code}^Y^", "00"},
                           {0, "03", "010 7777 8888", set, "00"}};
        // The locked login first gets P5. After a reset through "33", the old PIN gets P3 (checked
        // and counted) and the new PIN logs in, so a reset clears the lock.
        QTest::newRow("reset unlocks a locked login") << QList<Step>{
            {0, "06", kLocked, "739152^^^", "P5"}, {0, "34", kLocked, "", "00"},
            {0, "01", kLocked, "{code}^N^", "00"}, {0, "33", kLocked, "19660725^518406^", "00"},
            {0, "06", kLocked, "739152^^^", "P3"}, {0, "06", kLocked, "518406^^^", "00"}};
        // Together with the next row, this pins down a window that ends before 600 s. With "01" at
        // 14:07:09, "03" at 14:17:08 is accepted and at 14:17:09 is refused.
        QTest::newRow("03 at 599 s after 01") << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                                                             {0, "01", kFirstSetup, "{code}^Y^", "00"},
                                                             {599, "03", kFirstSetup, set, "00"}};
        QTest::newRow("03 at 600 s after 01") << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                                                             {0, "01", kFirstSetup, "{code}^Y^", "00"},
                                                             {600, "03", kFirstSetup, set, "C7"}};
        // "33" has the same 600-second limit after "01" as "03".
        QTest::newRow("33 at 600 s after 01")
            << QList<Step>{{0, "34", kAccountsCareWorker, "", "00"},
                           {0, "01", kAccountsCareWorker, "{code}^N^", "00"},
                           {600, "33", kAccountsCareWorker, "19700315^482915^", "C7"}};
        // A second "33" after a successful one gets C7, so each verified certification allows
        // exactly one PIN to be set.
        QTest::newRow("one certification sets one PIN")
            << QList<Step>{{0, "34", kAccountsCareWorker, "", "00"},
                           {0, "01", kAccountsCareWorker, "{code}^N^", "00"},
                           {0, "33", kAccountsCareWorker, "19700315^482915^", "00"},
                           {0, "33", kAccountsCareWorker, "19700315^591826^", "C7"}};
        // A certification completed for one login ID does not let a different login ID reset its
        // PIN.
        QTest::newRow("another login ID's certification does not count")
            << QList<Step>{{0, "34", kAccountsCareWorker, "", "00"},
                           {0, "01", kAccountsCareWorker, "{code}^N^", "00"},
                           {0, "33", kManager, "19750822^482915^", "C7"}};
        // A wrong birth date gets B1 and leaves the certification in place, so a corrected request
        // still succeeds.
        QTest::newRow("wrong birth date keeps the certification")
            << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                           {0, "01", kFirstSetup, "{code}^Y^", "00"},
                           {0, "03", kFirstSetup, "19000101^482915^", "B1"},
                           {0, "03", kFirstSetup, set, "00"}};
        // A new PIN that is not six digits gets W1 without using up the certification. A missing
        // new PIN field gets E2 rather than C7.
        QTest::newRow("new PIN not six digits")
            << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                           {0, "01", kFirstSetup, "{code}^Y^", "00"},
                           {0, "03", kFirstSetup, "19850917^48291^", "W1"},
                           {0, "03", kFirstSetup, "19850917^48291a^", "W1"},
                           {0, "03", kFirstSetup, "19850917^", "E2"}};
        // A code sent by "34" is still accepted 299 seconds later.
        QTest::newRow("a code is good for 299 s")
            << QList<Step>{{0, "34", kFirstSetup, "", "00"}, {299, "01", kFirstSetup, "{code}^Y^", "00"}};
        // At 300 seconds the code gets C4 and is removed, so repeating it gets C3 as if no code
        // had ever been sent.
        QTest::newRow("a code expires at 300 s") << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                                                                {300, "01", kFirstSetup, "{code}^Y^", "C4"},
                                                                {0, "01", kFirstSetup, "{code}^Y^", "C3"}};
        // The first four wrong codes get C5 and the fifth gets C6. The correct code then gets C3,
        // because the code was dropped.
        QTest::newRow("five wrong codes drop it") << QList<Step>{
            {0, "34", kFirstSetup, "", "00"},           {0, "01", kFirstSetup, "{wrong}^Y^", "C5"},
            {0, "01", kFirstSetup, "{wrong}^Y^", "C5"}, {0, "01", kFirstSetup, "{wrong}^Y^", "C5"},
            {0, "01", kFirstSetup, "{wrong}^Y^", "C5"}, {0, "01", kFirstSetup, "{wrong}^Y^", "C6"},
            {0, "01", kFirstSetup, "{code}^Y^", "C3"}};
        // A code is removed once verified, so the same code a second time gets C3.
        QTest::newRow("a used code is gone") << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                                                            {0, "01", kFirstSetup, "{code}^Y^", "00"},
                                                            {0, "01", kFirstSetup, "{code}^Y^", "C3"}};
        // The second field of "01" must be Y or N. Any other value, or no second field at all,
        // gets E2.
        QTest::newRow("01 with a flag other than Y or N")
            << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                           {0, "01", kFirstSetup, "{code}^X^", "E2"},
                           {0, "01", kFirstSetup, "{code}", "E2"}};
        // "34" for an ID not in the accounts, including an empty ID, gets L1 and sends nothing.
        QTest::newRow("34 for an unknown number")
            << QList<Step>{{0, "34", "01011112222", "", "L1"}, {0, "34", "", "", "L1"}};

        // "34": one per 60 s and five per hour, per login ID.
        QTest::newRow("34 again within 60 s") << QList<Step>{{0, "34", kAccountsCareWorker, "", "00"},
                                                             {59, "34", kAccountsCareWorker, "", "C1"},
                                                             {1, "34", kAccountsCareWorker, "", "00"}};
        // The hyphenated spelling of the same ID falls under the same 60-second limit, while a
        // different login ID is not limited at all.
        QTest::newRow("34 limits are per login ID") << QList<Step>{{0, "34", kAccountsCareWorker, "", "00"},
                                                                   {0, "34", "010-1234-5678", "", "C1"},
                                                                   {0, "34", kManager, "", "00"}};
        // Sends happen at 0, 60, 120, 180 and 240 s. The sixth at 300 s gets C2, and so does one
        // at 3599 s. At 3600 s the first send leaves the hour, so the next is accepted.
        QTest::newRow("34 five per hour") << QList<Step>{
            {0, "34", kAccountsCareWorker, "", "00"},    {60, "34", kAccountsCareWorker, "", "00"},
            {60, "34", kAccountsCareWorker, "", "00"},   {60, "34", kAccountsCareWorker, "", "00"},
            {60, "34", kAccountsCareWorker, "", "00"},   {60, "34", kAccountsCareWorker, "", "C2"},
            {3299, "34", kAccountsCareWorker, "", "C2"}, {1, "34", kAccountsCareWorker, "", "00"}};
        // A "34" refused by the 60-second limit neither replaces nor drops the code already sent.
        QTest::newRow("refused 34 keeps the code sent")
            << QList<Step>{{0, "34", kFirstSetup, "", "00"},
                           {10, "34", kFirstSetup, "", "C1"},
                           {0, "01", kFirstSetup, "{code}^Y^", "00"}};

        // "04" needs the session's login and the current PIN.
        QTest::newRow("04 changes the PIN")
            << QList<Step>{{0, "06", kAccountsCareWorker, "135790^^^", "00"},
                           {0, "04", kAccountsCareWorker, "135790^246802^", "00"},
                           {0, "05", kAccountsCareWorker, "", "00"},
                           {0, "06", kAccountsCareWorker, "135790^^^", "P3"},
                           {0, "06", kAccountsCareWorker, "246802^^^", "00"}};
        // "04" without any login on the session gets L9.
        QTest::newRow("04 without a login")
            << QList<Step>{{0, "04", kAccountsCareWorker, "135790^246802^", "L9"}};
        // A session logged in as one user cannot change another user's PIN: L9.
        QTest::newRow("04 for another login than the session's") << QList<Step>{
            {0, "06", kAccountsCareWorker, "135790^^^", "00"}, {0, "04", kManager, "246813^246802^", "L9"}};
        // A wrong current PIN gets W2. A correct current PIN with a new PIN that is not six digits
        // gets W1. A later wrong "06" still gets P3.
        QTest::newRow("04 with a wrong current PIN counts it")
            << QList<Step>{{0, "06", kAccountsCareWorker, "135790^^^", "00"},
                           {0, "04", kAccountsCareWorker, "000000^246802^", "W2"},
                           {0, "04", kAccountsCareWorker, "135790^24680^", "W1"},
                           {0, "06", kAccountsCareWorker, "000000^^^", "P3"}};
        // A session set up anew without a login (as after a restart of the stand-in): every work
        // code of a logged-in user, the trainee's among them, asks for the login.
        QTest::newRow("trainee codes without a login")
            << QList<Step>{{0, "63", kTrainee, "HCEDU-2026-0001-1", "L9"},
                           {0, "62", kTrainee, "", "L9"},
                           {0, "06", kTrainee, "314159^^^", "00"},
                           {0, "63", kTrainee, "HCEDU-2026-0001-1", "00"}};
        // Logout ("05") ends the session's login, so "04" afterwards gets L9.
        QTest::newRow("04 after logout")
            << QList<Step>{{0, "06", kAccountsCareWorker, "135790^^^", "00"},
                           {0, "05", kAccountsCareWorker, "", "00"},
                           {0, "04", kAccountsCareWorker, "135790^246802^", "L9"}};
    }
    // Each row runs on a fresh harness. Before each step, the code last sent to that step's login
    // ID replaces "{code}", and a variant of it replaces "{wrong}". Both become empty when no code
    // has been sent.
    void scenarios()
    {
        QFETCH(QList<Step>, steps);
        AccountsHarness h;
        for (const Step& step : steps) {
            h.advance(step.advanceSeconds);
            // Read before the request, so a step that sends a new code ("34") does not use the
            // code it is itself producing.
            const QString code = h.service->accounts().lastSentCode(step.loginId);
            QString wrong = code;
            // Changes only the first digit, wrapping 9 to 0. For example, "482915" becomes
            // "582915" and "982915" becomes "082915", so the result is always a six-digit code
            // that differs from the real one.
            if (!wrong.isEmpty())
                wrong[0] = QChar(char16_t(u'0' + (wrong.at(0).digitValue() + 1) % 10));
            QString data = step.data;
            data.replace(QStringLiteral("{code}"), code).replace(QStringLiteral("{wrong}"), wrong);
            const Reply r = h.call(step.workCode, step.loginId, data);
            // The failure message shows the work code, the data actually sent, the reply code and
            // header field 4, the reply's message.
            QVERIFY2(
                r.code() == step.expectedCode,
                qPrintable(
                    QStringLiteral("%1 %2: %3 (%4)").arg(step.workCode, data, r.code(), r.header.value(4))));
            // Each successful "34" must leave a six-digit code to verify.
            if (step.workCode == "34" && r.code() == "00")
                QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$"))
                            .match(h.service->accounts().lastSentCode(step.loginId))
                            .hasMatch());
        }
    }

    // The message handler cannot capture locals, so output goes to a static list, cleared first in
    // case the slot runs more than once. The previous handler is restored before any assertion, so
    // failures are reported normally.
    void sentCodeIsPrintedForTheDeveloper()
    {
        AccountsHarness h;
        static QStringList printed;
        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { printed << message; });
        const Reply r = h.call(QStringLiteral("34"), kAccountsCareWorker, QString());
        qInstallMessageHandler(previous);
        QCOMPARE(r.code(), QStringLiteral("00"));
        const QString code = h.service->accounts().lastSentCode(kAccountsCareWorker);
        // Exactly one captured line must carry the code. That line shows the number with its
        // middle digits masked and never the full login ID.
        const QStringList lines = printed.filter(QStringLiteral("certification code ") + code);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("010****5678")), qPrintable(lines.first()));
        QVERIFY(!lines.first().contains(kAccountsCareWorker));
    }

    // "81" lists a login's agencies and "86" its recipients, with entries joined by '|'. The rows
    // cover which roles get which entries, and when the list is refused with L9.
    void lists_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<bool>("logout");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("data");
        QTest::newRow("agency manager: two agencies") << kManager << "246813"
                                                      << "81" << false << "00" << kAgency1 + "|" + kAgency2;
        QTest::newRow("multi-role: agencies") << kAccountsMulti << "470258"
                                              << "81" << false << "00" << kAgency1 + "|" + kAgency3;
        QTest::newRow("multi-role: recipients")
            << kAccountsMulti << "470258"
            << "86" << false << "00"
            << "UkVDSVAwMg==^R0002^2^19380505^김영희|UkVDSVAwMw==^R0003^3^19451120^박순자";
        QTest::newRow("recipient: one") << kRecipient << "860213"
                                        << "86" << false << "00"
                                        << "UkVDSVAwMQ==^R0001^1^19400101^홍길동";
        QTest::newRow("care worker: its agency") << kAccountsCareWorker << "135790"
                                                 << "81" << false << "00" << kAgency1;
        // A trainee is logged in but holds no agency, so "81" succeeds with empty data.
        QTest::newRow("trainee: no agency") << kTrainee << "314159"
                                            << "81" << false << "00"
                                            << "";
        // An empty PIN means lists skips the login, so the session has none.
        QTest::newRow("without login") << kManager << ""
                                       << "81" << false << "L9"
                                       << "";
        // A failed login leaves the session without a login, so the list is refused.
        QTest::newRow("after a wrong PIN") << kManager << "000000"
                                           << "81" << false << "L9"
                                           << "";
        // A suspended user's "06" succeeds but binds no login, as in loginOutcomes, so lists are
        // refused.
        QTest::newRow("suspended: no login") << kSuspended << "592736"
                                             << "81" << false << "L9"
                                             << "";
        QTest::newRow("after logout") << kAccountsMulti << "470258"
                                      << "86" << true << "L9"
                                      << "";
    }
    // The login result is not checked here; rows that expect L9 depend on the login failing or not
    // being tried. After the main check, a new session is opened for the same login ID and must
    // get L9, even when the first session was logged in.
    void lists()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, workCode);
        QFETCH(bool, logout);
        QFETCH(QString, code);
        QFETCH(QString, data);
        AccountsHarness h;
        if (!pin.isEmpty())
            h.login(loginId, pin);
        if (logout)
            QCOMPARE(h.call(QStringLiteral("05"), loginId, QString()).code(), QStringLiteral("00"));
        const Reply r = h.call(workCode, loginId, QString());
        QCOMPARE(r.header.value(0), workCode);
        QCOMPARE(r.code(), code);
        QCOMPARE(r.data, data);
        // Another session of the same login ID has no login.
        h.newSession();
        QCOMPARE(h.call(workCode, loginId, QString()).code(), QStringLiteral("L9"));
    }

    // S travels in clear. A request that brings the S of a logged-in session under a key of its
    // own (here: the key of another set-up, which the stand-in can unwrap) is answered as one on an
    // unknown session, for every work code and the login itself, and pages treat it as having no
    // login; the key that logged in keeps working throughout.
    void otherKeyOnALoggedInSessionIsRefused()
    {
        AccountsHarness h;
        // The saved ID and key of this logged-in session are reused below: first to try the ID
        // under another key, then to show the original pair still works.
        QCOMPARE(h.login(kManager, QStringLiteral("246813")).code(), QStringLiteral("00"));
        const QString victimId = h.sessionId;
        const QByteArray victimKey = h.session;
        // Kept to compare with the list given once the original key is back in use.
        const QString agencies = h.call(QStringLiteral("81"), kManager, QString()).data;
        QVERIFY(!agencies.isEmpty());
        // Page data for the agency page: encoded code, code, name and a selector field, each
        // followed by '^'.
        const QString agency = QStringLiteral("QUdFTkNZMDE=^A0001^행복 재가센터^0^");
        QCOMPARE(
            h.page(QStringLiteral("agencyManagerPagePath"), QStringLiteral("81"), kManager, agency).status,
            200);

        // The new set-up gives the harness a different key, which the service can unwrap. Only the
        // session ID is then put back.
        h.newSession();         // a key of its own ...
        h.sessionId = victimId; // ... with the logged-in S
        // The login ("06"), PIN change ("04") and logout ("05") are included, so a second key can
        // neither take over the session nor end it.
        const QList<std::pair<QString, QString>> requests{
            {QStringLiteral("81"), QString()},
            {QStringLiteral("86"), QString()},
            {QStringLiteral("06"), QStringLiteral("246813^^^")},
            {QStringLiteral("04"), QStringLiteral("246813^111111^")},
            {QStringLiteral("05"), QString()}};
        for (const auto& [workCode, data] : requests) {
            // The body is built by hand so the raw JSON can be read. The refusal comes back as
            // clear text, "SESSION" in H and an empty D, which call would try to decrypt.
            const QByteArray body =
                "H=" + encryptAccountField(h.session, accountsHeader(workCode, kManager).toUtf8()) +
                "&D=" + (data.isEmpty() ? QByteArray() : encryptAccountField(h.session, data.toUtf8())) +
                "&S=" + victimId.toLatin1() + "&F1=&F2=&F3=";
            const QJsonObject json =
                QJsonDocument::fromJson(h.post(h.service->apiUrl(kAccountsLoopback, h.port), body)).object();
            QCOMPARE(json.value(QStringLiteral("H")).toString(), QStringLiteral("SESSION"));
            QCOMPARE(json.value(QStringLiteral("D")).toString(), QString());
            QVERIFY2(h.service->requestLog().last().outcome.contains(u"another key"),
                     qPrintable(h.service->requestLog().last().outcome));
            // kManager is already in normalized form, so this shows the session is still bound to
            // the same login after each refused request.
            QCOMPARE(h.service->accounts().sessionLogin(victimId), kManager); // neither ended nor taken
        }
        // The page request also carries the victim's S under the other key. It is refused with
        // 403, and the log records the key mismatch.
        const Page refused =
            h.page(QStringLiteral("agencyManagerPagePath"), QStringLiteral("81"), kManager, agency);
        QCOMPARE(refused.status, 403);
        QVERIFY(h.service->requestLog().last().outcome.contains(u"another key"));

        // With the original key and the same S, the list and the page work again, and the list is
        // identical to the one given before.
        h.session = victimKey; // the key that logged in
        const Reply r = h.call(QStringLiteral("81"), kManager, QString());
        QCOMPARE(r.code(), QStringLiteral("00"));
        QCOMPARE(r.data, agencies);
        QCOMPARE(
            h.page(QStringLiteral("agencyManagerPagePath"), QStringLiteral("81"), kManager, agency).status,
            200);
    }

    // A fixed work code reply takes precedence over the accounts. The correct PIN gets the
    // configured P3 and data, and the service records no failure, because the accounts are never
    // consulted.
    void fixedReplyOverridesTheAccounts()
    {
        AccountsHarness h;
        // The fifth entry is the reply data, and the second is the response code.
        h.service->setWorkCodeReply(QStringLiteral("06"), {QString(), QStringLiteral("P3"), QString(),
                                                           QString(), QStringLiteral("N^4^N^^")});
        const Reply r = h.login(kAccountsCareWorker, QStringLiteral("135790"));
        QCOMPARE(r.code(), QStringLiteral("P3"));
        QCOMPARE(r.data, QStringLiteral("N^4^N^^"));
        QCOMPARE(h.service->accounts().loginFailCount(kAccountsCareWorker), 0);
    }

    void pageAccess_data()
    {
        // Each row optionally logs in on the session, then requests a page whose header may name a
        // different login ID. It checks the HTTP status and which texts appear or must not appear.
        QTest::addColumn<QString>("loginId"); // logged in on the session ("" none)
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("headerId"); // login ID of the page request's header
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("texts"); // shown; "!text": not shown

        // The links the agency page must carry. '&' appears escaped as "&amp;" because these are
        // compared with the HTML source, and the title query is percent-encoded UTF-8.
        const QStringList bridgeLinks{
            "href=\"/vemona/page/contractStatus\"", "href=\"/vemona/page/tagApplicationStatus\"",
            "href=\"/vemona/page/evaluationDate\"",
            "href=\"/vemona/page/info?seq=1&amp;title=%EA%B8%B0%EA%B4%80%20%EC%95%88%EB%82%B4\""};
        // The refusal text expected on every 403 row.
        const QStringList refused{"접근 권한이 없습니다."};
        // Wraps a text in the no-wrap span that pageAccess checks for around every time range.
        const auto whole = [](const QString& text) {
            return QStringLiteral("<span style=\"white-space:nowrap\">") + text + QStringLiteral("</span>");
        };
        const QString agency1 = QStringLiteral("QUdFTkNZMDE=^A0001^행복 재가센터^0^");
        QTest::newRow("agency page of the manager's agency")
            << kManager << "246813" << kManager << "agencyManagerPagePath"
            << "81" << agency1 << 200
            << QStringList{"<h1>행복 재가센터</h1>", "이관리", "<h2>오늘의 서비스 현황</h2>"} + bridgeLinks;
        // The same manager's second agency, with selector 2, produces a page with a different
        // section.
        QTest::newRow("agency page, selector 2")
            << kManager << "246813" << kManager << "agencyManagerPagePath"
            << "81"
            << "QUdFTkNZMDI=^A0002^사랑 방문요양^2^" << 200
            << QStringList{"사랑 방문요양", "<h2>알림으로 온 소식</h2>"};
        // An agency the manager does not hold is refused even with a consistent encoded code and
        // code.
        QTest::newRow("agency page of another agency")
            << kManager << "246813" << kManager << "agencyManagerPagePath"
            << "81"
            << "QUdFTkNZMDM=^A0003^푸른 노인복지센터^0^" << 403 << refused;
        // The encoded code of one agency paired with the code of another is refused. Both fields
        // must name the same agency the login holds.
        QTest::newRow("agency page, code and encrypted code of two agencies")
            << kManager << "246813" << kManager << "agencyManagerPagePath"
            << "81"
            << "QUdFTkNZMDI=^A0001^행복 재가센터^0^" << 403 << refused;
        QTest::newRow("agency page without login") << ""
                                                   << "" << kManager << "agencyManagerPagePath"
                                                   << "81" << agency1 << 403 << refused;
        // A care worker of the same agency may not see the agency manager's page.
        QTest::newRow("agency page for a care worker of that agency")
            << kAccountsCareWorker << "135790" << kAccountsCareWorker << "agencyManagerPagePath"
            << "81" << agency1 << 403 << refused;
        // The session is logged in as the manager but the header names another login, so the page
        // is refused.
        QTest::newRow("agency page, header of another login")
            << kManager << "246813" << kAccountsMulti << "agencyManagerPagePath"
            << "81" << agency1 << 403 << refused;
        QTest::newRow("agency page, suspended login")
            << kSuspended << "592736" << kSuspended << "agencyManagerPagePath"
            << "81"
            << "QUdFTkNZMDI=^A0002^사랑 방문요양^0^" << 403 << refused;
        // Data that does not parse as an agency is refused rather than shown as an error page.
        QTest::newRow("agency page, garbage data")
            << kManager << "246813" << kManager << "agencyManagerPagePath"
            << "81"
            << "^^^|%" << 403 << refused;
        // Recipient page data is the encoded number, the number and a sequence number. Each link
        // the page renders carries the recipient's agency as a query parameter.
        QTest::newRow("recipient page of the guardian's recipient")
            << kRecipient << "860213" << kRecipient << "recipientPagePath"
            << "87"
            << "UkVDSVAwMQ==^R0001^1^" << 200
            << QStringList{
                   "최근 서비스 내용",
                   "홍길동 (1940년)",
                   "이용 기관: 행복 재가센터",
                   "href=\"/vemona/page/contractStatus?agency=A0001\"",
                   "href=\"/vemona/page/tagApplicationStatus?agency=A0001\"",
                   "href=\"/vemona/page/evaluationDate?agency=A0001\"",
                   "href=\"/vemona/page/info?seq=1&amp;agency=A0001&amp;title=%EA%B8%B0%EA%B4%80%20%EC%"
                   "95%88%EB%82%B4\""};
        QTest::newRow("recipient page of another recipient")
            << kRecipient << "860213" << kRecipient << "recipientPagePath"
            << "87"
            << "UkVDSVAwMg==^R0002^2^" << 403 << refused;
        // The right recipient with the wrong sequence number is refused, so all three fields must
        // match one of the login's recipients.
        QTest::newRow("recipient page, wrong sequence number")
            << kRecipient << "860213" << kRecipient << "recipientPagePath"
            << "87"
            << "UkVDSVAwMQ==^R0001^2^" << 403 << refused;
        QTest::newRow("recipient page of the multi-role login")
            << kAccountsMulti << "470258" << kAccountsMulti << "recipientPagePath"
            << "87"
            << "UkVDSVAwMw==^R0003^3^" << 200
            << QStringList{"박순자 (1945년)", "이용 기관: 푸른 노인복지센터"};
        // The recipient's plan, received services and care records: the recipient's own data for
        // a login that sees it, nothing of anyone for another (never the data text itself).
        const QString recipient1 = QStringLiteral("UkVDSVAwMQ==^R0001^1^");
        // The plan, received-services and care-record pages answer with this empty-state text and
        // status 200 instead of a 403 refusal.
        const QStringList noRecipient{"조회할 수 있는 수급자 정보가 없습니다."};
        // The plan data adds a start day in yyyyMMdd form. The expected week runs from that day
        // for seven days, and its one row is the schedule pageAccess seeds for the harness's day.
        QTest::newRow("plan of the guardian's recipient")
            << kRecipient << "860213" << kRecipient << "planPagePath"
            << "88" << recipient1 + "20240305^" << 200
            << QStringList{"<h1>홍길동 님의 서비스 계획</h1>", "<th>급여종류</th>",
                           whole("2024년 3월 5일 (화)") + " ~ " + whole("2024년 3월 11일 (월)"),
                           "<td>" + whole("03.05") + "</td><td>" + whole("09:00-12:00") +
                               "</td><td>방문요양</td>"};
        // The one service shown is the offer pageAccess seeds for the day before the harness's
        // day.
        QTest::newRow("received services of the guardian's recipient")
            << kRecipient << "860213" << kRecipient << "receivedServicesPagePath"
            << "89" << recipient1 << 200
            << QStringList{"<h1>홍길동 님이 받은 서비스</h1>", "1건, 모두 60분",
                           "<td>" + whole("03.04") + "</td><td>" + whole("09:00-10:00") +
                               "</td><td>방문목욕</td><td>" + whole("60분") + "</td><td>김요양</td>"};
        QTest::newRow("care records of the guardian's recipient")
            << kRecipient << "860213" << kRecipient << "careRecordPagePath"
            << "90" << recipient1 << 200
            << QStringList{"<h1>급여제공기록지</h1>", "홍길동 (1940년생)", "2024년 3월 4일 (월) 방문목욕",
                           "요양보호사 김요양", "목욕 전 건강 상태 확인"};
        QTest::newRow("received services of another recipient")
            << kRecipient << "860213" << kRecipient << "receivedServicesPagePath"
            << "89"
            << "UkVDSVAwMg==^R0002^2^" << 200 << noRecipient;
        // Without a login, the care records give the empty-state text with status 200, not a
        // refusal.
        QTest::newRow("care records without login") << ""
                                                    << "" << kRecipient << "careRecordPagePath"
                                                    << "90" << recipient1 << 200 << noRecipient;
        // Link pages are keyed by their link-text names. Contract status ("82") takes two more
        // data fields than the tag and evaluation pages ("83").
        QTest::newRow("contract status of the manager's agency")
            << kManager << "246813" << kManager << "contractStatusLinkText"
            << "82"
            << "QUdFTkNZMDE=^A0001^1^1^^" << 200 << QStringList{"계약 및 서비스현황", "행복 재가센터"};
        QTest::newRow("tag applications of another agency")
            << kAccountsMulti << "470258" << kAccountsMulti << "tagApplicationLinkText"
            << "83"
            << "QUdFTkNZMDI=^A0002^^" << 403 << refused;
        QTest::newRow("evaluation dates of the login's agency")
            << kAccountsMulti << "470258" << kAccountsMulti << "evaluationDateLinkText"
            << "83"
            << "QUdFTkNZMDM=^A0003^^" << 200 << QStringList{"평가 예정일 조회", "푸른 노인복지센터"};
        // The title link page without any agency in its data still opens for a logged-in user and
        // shows its no-agency text.
        QTest::newRow("title link page without an agency")
            << kRecipient << "860213" << kRecipient << "infoPage"
            << ""
            << "^^^" << 200 << QStringList{"기관 안내", "기관 미선택"};
        QTest::newRow("title link page without login") << ""
                                                       << "" << kRecipient << "infoPage"
                                                       << ""
                                                       << "^^^" << 403 << refused;
        // Without a login (the login screen's side menu) nobody could agree: the terms alone.
        QTest::newRow("terms page needs no login, a user who has not agreed")
            << ""
            << "" << kNotAgreed << "termsPagePath"
            << "Z1"
            << "" << 200
            << QStringList{"<h1>이용약관</h1>", "아래 약관의 내용을 안내합니다.", "제1조 (목적)",
                           "!set_param", "!동의</button>"};
        // The terms page: the agreement form for a user who has not agreed, the terms as agreed
        // for one who has.
        QTest::newRow("terms page of a login that has agreed")
            << kAccountsCareWorker << "135790" << kAccountsCareWorker << "termsPagePath"
            << "Z1"
            << "" << 200
            << QStringList{"<h1>이용약관</h1>", "이용약관에 동의하셨습니다.", "제1조 (목적)", "!set_param",
                           "!동의</button>"};
        QTest::newRow("terms page of a login that has not agreed")
            << kNotAgreed << "620481" << kNotAgreed << "termsPagePath"
            << "Z1"
            << "" << 200
            << QStringList{"function set_param()", "vemo://?result=", "href=\"/vemona/page/termsDetail\""};
        // Without a login, the header's user having agreed does not matter: only the plain terms
        // are shown.
        QTest::newRow("terms page, no login, header of a user who has agreed")
            << ""
            << "" << kAccountsCareWorker << "termsPagePath"
            << "Z1"
            << "" << 200
            << QStringList{"<h1>이용약관</h1>", "아래 약관의 내용을 안내합니다.", "!동의하셨습니다",
                           "!set_param"};
        // The notice page is open without a login and shows the notice its data names.
        QTest::newRow("notice page needs no login") << ""
                                                    << "" << kFirstSetup << "noticePagePath"
                                                    << "00"
                                                    << "A009" << 200 << QStringList{"A009"};
    }
    // Every row starts a fresh harness with the same seeded history, so pages that list services
    // have one plan row and one past service to render.
    void pageAccess()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, headerId);
        QFETCH(QString, page);
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        QFETCH(int, status);
        QFETCH(QStringList, texts);
        AccountsHarness h;
        // A plan of the harness's day and a service of the day before, for the recipient's pages.
        const QDate today = h.now.date();
        // Used to build the seeded offer's start and end as yyyyMMddHHmmss, nine to ten o'clock on
        // the day before the harness's day. The received-services row expects exactly this hour.
        const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
        h.service->history().addSchedule(kAccountsCareWorker, today,
                                         {"0900", "1200", "홍길동", "L1403021587", "001", "행복 재가센터"});
        h.service->history().addOffer(kAccountsCareWorker, "A0001", today.addDays(-1),
                                      {"홍길동", "L1403021587", yesterday + "090000", yesterday + "100000",
                                       "060", "002", " ", "행복 재가센터"});
        if (!loginId.isEmpty())
            h.login(loginId, pin);
        const Page p = h.page(page, workCode, headerId, data);
        QCOMPARE(p.status, status);
        for (const QString& text : texts) {
            const bool shown = !text.startsWith(u'!');
            // A text starting with '!' must not appear. On failure the text is printed along with
            // the whole page.
            QVERIFY2(p.html.contains(shown ? text : text.mid(1)) == shown, qPrintable(text + "\n" + p.html));
        }
        // A page reads as the service's: none of its internal names, none of the encoded data.
        for (const QString& inner :
             {page, QStringLiteral("{{"), QStringLiteral("QUdFTkNZ"), QStringLiteral("UkVDSVAw")})
            QVERIFY2(!p.html.contains(inner), qPrintable(inner + "\n" + p.html));
        // Its times never wrap inside a number, however narrow their column.
        static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d-(\\d\\d:\\d\\d|진행 중)"));
        // Every time range, such as "09:00-12:00", must follow directly after the no-wrap span's
        // opening tag. A bare range anywhere fails.
        for (auto it = time.globalMatch(p.html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QVERIFY2(
                p.html.left(m.capturedStart()).endsWith(QLatin1String("<span style=\"white-space:nowrap\">")),
                qPrintable(m.captured() + "\n" + p.html));
        }
        const RequestLogEntry logged = h.service->requestLog().last();
        QCOMPARE(logged.pageKey, page);
        // The log marks a page as refused exactly when the status is 403, and it records the page
        // key for allowed and refused requests alike.
        QCOMPARE(logged.outcome.startsWith(QStringLiteral("page refused: ")), status == 403);
    }

    // Every link of the recipient's page, opened as the app's web bridge opens it (the chosen
    // agency's codes in D, empty for a recipient; a "title" link decoded first), names the
    // recipient's agency, also when the login chose another agency in another role before.
    void recipientLinksNameTheRecipientsAgency_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("recipient"); // D of the recipient's page
        // The agency fields the app has chosen. "^^" means none is chosen, and a recipient page
        // gives none.
        QTest::addColumn<QString>("chosen");    // codes of the agency the app has chosen ("^^": none)
        QTest::addColumn<QString>("agencyName");
        QTest::newRow("guardian") << kRecipient << "860213"
                                  << "UkVDSVAwMQ==^R0001^1^"
                                  << "^^"
                                  << "행복 재가센터";
        QTest::newRow("multi-role login, recipient of another agency") << kAccountsMulti << "470258"
                                                                       << "UkVDSVAwMw==^R0003^3^"
                                                                       << "^^"
                                                                       << "푸른 노인복지센터";
        // A login that also manages an agency and chose it earlier must still be shown its
        // recipient's own agency on the recipient's links.
        QTest::newRow("multi-role login, an agency chosen as manager before") << kAccountsMulti << "470258"
                                                                              << "UkVDSVAwMw==^R0003^3^"
                                                                              << "QUdFTkNZMDE=^A0001^"
                                                                              << "푸른 노인복지센터";
    }
    // Opens each link of the recipient's page the way the app's bridge would. Contract status gets
    // "82" with "1^1^^" appended, title links go without a work code after percent-decoding, and
    // other links get "83". Every page must name the recipient's agency, and the sorted page keys
    // must be exactly the four expected links.
    void recipientLinksNameTheRecipientsAgency()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, recipient);
        QFETCH(QString, chosen);
        QFETCH(QString, agencyName);
        AccountsHarness h;
        h.login(loginId, pin);
        const Page main =
            h.page(QStringLiteral("recipientPagePath"), QStringLiteral("87"), loginId, recipient);
        QCOMPARE(main.status, 200);
        QVERIFY2(main.html.contains(QStringLiteral("이용 기관: ") + agencyName), qPrintable(main.html));
        // Matches only simple anchors, with no quotes in the href and no tags in the text, which
        // is the form the recipient page's links take.
        static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
        QStringList opened;
        for (auto it = link.globalMatch(main.html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The href comes from HTML source, so "&amp;" must go back to '&' before it can be
            // used as an address.
            const QString href = QString(m.captured(1)).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            QString workCode = QStringLiteral("83");
            // The default "83" data is the chosen agency's fields plus one empty field. For a
            // recipient with no agency chosen this gives "^^^".
            QString data = chosen + u'^';
            QUrl url = h.linkUrl(href);
            if (href.contains(QLatin1String("contractStatus"))) {
                workCode = QStringLiteral("82");
                data = chosen + QStringLiteral("1^1^^");
            } else if (href.contains(QLatin1String("title"))) {
                workCode.clear();
                url = h.linkUrl(QUrl::fromPercentEncoding(href.toUtf8()));
            }
            const Page p = h.pageAt(url, workCode, loginId, data);
            QCOMPARE(p.status, 200);
            QVERIFY2(p.html.contains(QStringLiteral("기관: ") + agencyName),
                     qPrintable(href + "\n" + p.html));
            QVERIFY2(!p.html.contains(QStringLiteral("기관 미선택")), qPrintable(href));
            opened << h.service->requestLog().last().pageKey;
        }
        opened.sort();
        QCOMPARE(opened, (QStringList{"contractStatusLinkText", "evaluationDateLinkText", "infoPage",
                                      "tagApplicationLinkText"}));
    }

    // The agency a link names in its address is shown only to a login that sees it: one of its
    // own agencies, or the agency of one of its recipients for a login with the recipient role.
    void linkAgencyAccess_data()
    {
        QTest::addColumn<QString>("loginId"); // "" no login
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("agency"); // the link's agency code
        QTest::addColumn<QString>("shown");  // the agency name shown, "" refused
        QTest::newRow("guardian, the recipient's agency") << kRecipient << "860213"
                                                          << "contractStatusLinkText"
                                                          << "A0001"
                                                          << "행복 재가센터";
        QTest::newRow("guardian, another agency") << kRecipient << "860213"
                                                  << "contractStatusLinkText"
                                                  << "A0002"
                                                  << "";
        // An agency that visits the recipient without holding its contract does not count as the
        // recipient's agency.
        QTest::newRow("guardian, an agency that visits but holds no contract") << kRecipient << "860213"
                                                                               << "infoPage"
                                                                               << "A0003"
                                                                               << "";
        QTest::newRow("guardian, unknown agency") << kRecipient << "860213"
                                                  << "tagApplicationLinkText"
                                                  << "A9999"
                                                  << "";
        QTest::newRow("care worker, own agency") << kAccountsCareWorker << "135790"
                                                 << "evaluationDateLinkText"
                                                 << "A0001"
                                                 << "행복 재가센터";
        QTest::newRow("care worker, another agency") << kAccountsCareWorker << "135790"
                                                     << "evaluationDateLinkText"
                                                     << "A0003"
                                                     << "";
        QTest::newRow("manager, another agency") << kManager << "246813"
                                                 << "tagApplicationLinkText"
                                                 << "A0003"
                                                 << "";
        QTest::newRow("multi-role login, its recipient's agency") << kAccountsMulti << "470258"
                                                                  << "contractStatusLinkText"
                                                                  << "A0003"
                                                                  << "푸른 노인복지센터";
        QTest::newRow("no login") << ""
                                  << ""
                                  << "contractStatusLinkText"
                                  << "A0001"
                                  << "";
    }
    // Every page here is requested with "83" and data "^^^", so the agency can come only from the
    // address's query. Without a login, the header still names a recipient's login ID.
    void linkAgencyAccess()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, page);
        QFETCH(QString, agency);
        QFETCH(QString, shown);
        AccountsHarness h;
        if (!loginId.isEmpty())
            h.login(loginId, pin);
        QUrl url = h.service->pageUrl(page, kAccountsLoopback, h.port);
        url.setQuery(QStringLiteral("agency=") + agency);
        const Page p = h.pageAt(url, QStringLiteral("83"), loginId.isEmpty() ? kRecipient : loginId,
                                QStringLiteral("^^^"));
        QCOMPARE(p.status, shown.isEmpty() ? 403 : 200);
        if (!shown.isEmpty())
            QVERIFY2(p.html.contains(QStringLiteral("기관: ") + shown), qPrintable(p.html));
        QCOMPARE(h.service->requestLog().last().pageKey, page);
    }

    // An agency's pages reached from the recipient's page show a login in its recipient role only
    // its own recipients of that agency; an agency manager still sees the agency's figures.
    void recipientSeesOnlyTheirOwn_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("userType"); // of the header
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("texts"); // shown; "!text": not shown
        // Agency-wide figures that must never appear on a recipient's view.
        const QStringList agencyFigures{"!계약 수급자", "!설치 완료 3건"};
        QTest::newRow("guardian, contract status")
            << kRecipient << "860213"
            << "02"
            << "contractStatusLinkText"
            << "agency=A0001"
            << "^^1^1^^"
            << QStringList{"홍길동 (1940년)", "계약 기관: 행복 재가센터", "이용 급여: 방문요양, 방문목욕",
                           "이번 달 받은 서비스: 1건, 모두 60분"} +
                   agencyFigures;
        QTest::newRow("guardian, tag applications")
            << kRecipient << "860213"
            << "02"
            << "tagApplicationLinkText"
            << "agency=A0001"
            << "^^^"
            << QStringList{"홍길동 (1940년)", "<td>비콘</td><td>1025100042</td><td>설치 완료</td>"} +
                   agencyFigures;
        // The view follows what the login may see, not the user type its header names.
        for (const char* type : {"", "02", "03"}) {
            // What is shown follows the session's login, not the header's user type. The guardian
            // gets the same recipient view with an empty, "02" or "03" user type.
            QTest::addRow("guardian, no agency chosen, user type \"%s\"", type)
                << kRecipient << "860213" << type << "contractStatusLinkText"
                << ""
                << "^^1^1^^"
                << QStringList{"기관 미선택", "홍길동 (1940년)", "계약 기관: 행복 재가센터"} + agencyFigures;
        }
        // Naming the manager's user type in the header does not give a care worker the agency's
        // figures.
        QTest::newRow("care worker naming the agency manager's user type")
            << kAccountsCareWorker << "135790"
            << "03"
            << "tagApplicationLinkText"
            << ""
            << "QUdFTkNZMDE=^A0001^^" << QStringList{"행복 재가센터"} + agencyFigures;
        // Although the multi-role login manages this agency, choosing the recipient user type
        // shows only its own recipient there and none of the agency's other recipients.
        QTest::newRow("multi-role login as recipient, an agency it also manages")
            << kAccountsMulti << "470258"
            << "02"
            << "contractStatusLinkText"
            << "agency=A0001"
            << "^^1^1^^"
            << QStringList{"김영희 (1938년)", "이용 급여: 방문요양, 방문간호", "!홍길동"} + agencyFigures;
        // As manager, the same login sees the agency's recipient count and no individual recipient
        // from the recipient view.
        QTest::newRow("multi-role login as agency manager")
            << kAccountsMulti << "470258"
            << "03"
            << "contractStatusLinkText"
            << ""
            << "QUdFTkNZMDE=^A0001^1^1^^" << QStringList{"계약 수급자 2명", "!김영희"};
        QTest::newRow("agency manager, tag applications")
            << kManager << "246813"
            << "03"
            << "tagApplicationLinkText"
            << ""
            << "QUdFTkNZMDE=^A0001^^" << QStringList{"신청 0건, 설치 완료 3건"};
    }
    // Seeds the same past service as pageAccess, requires a successful login and sets the header's
    // user type before the page request. Every row expects status 200 and checks only which texts
    // appear.
    void recipientSeesOnlyTheirOwn()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, userType);
        QFETCH(QString, page);
        QFETCH(QString, query);
        QFETCH(QString, data);
        QFETCH(QStringList, texts);
        AccountsHarness h;
        const QString yesterday = h.now.date().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
        h.service->history().addOffer(
            kAccountsCareWorker, "A0001", h.now.date().addDays(-1),
            {"홍길동", "L1403021587", yesterday + "090000", yesterday + "100000", "060", "002", " ", "행복 재가센터"});
        QCOMPARE(h.login(loginId, pin).code(), QStringLiteral("00"));
        h.userType = userType;
        QUrl url = h.service->pageUrl(page, kAccountsLoopback, h.port);
        url.setQuery(query);
        // Contract status is requested with "82", the other link pages with "83".
        const Page p = h.pageAt(url, page == "contractStatusLinkText" ? "82" : "83", loginId, data);
        QCOMPARE(p.status, 200);
        for (const QString& text : texts) {
            const bool shown = !text.startsWith(u'!');
            QVERIFY2(p.html.contains(shown ? text : text.mid(1)) == shown, qPrintable(text + "\n" + p.html));
        }
        QVERIFY2(!p.html.contains(QStringLiteral("{{")), qPrintable(p.html));
    }

    // Each service of a recipient comes from one agency, and every page says which: the plan, the
    // received services (their care workers are of that agency, and the start screen offers each
    // of them the service at that agency), the care records and the recipient's contract page
    // (the services it lists, and this month's services it counts).
    void eachServiceHasOneAgencyOnEveryPage_data()
    {
        QTest::addColumn<QString>("loginId"); // a login that sees the recipient
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("recipient"); // allowNum
        // The tag as "10" data: an identifier and a code, each followed by '^'.
        QTest::addColumn<QString>("tag");       // a beacon or tag of the recipient, as "10" sends it
        QTest::newRow("홍길동") << kRecipient << "860213"
                                << "R0001"
                                << "1025100042^05^";
        QTest::newRow("김영희") << kAccountsMulti << "470258"
                                << "R0002"
                                << "04A10B2C3D4E80^02^";
        QTest::newRow("박순자") << kAccountsMulti << "470258"
                                << "R0003"
                                << "04A10B2C3D4E81^02^";
    }
    // Checks one recipient across the plan, received services, care records and contract pages. It
    // also checks that the start screen offers each received service's care worker that service at
    // the planned agency.
    void eachServiceHasOneAgencyOnEveryPage()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, recipient);
        QFETCH(QString, tag);
        AccountsHarness h;
        // Late today: the seeded days hold two weeks of services before it and a week of plans
        // from it, and every service of today has ended.
        const QDate day = QDate::currentDate();
        // Late on the real current day, because the fixture's seeded services and plans are placed
        // around that day. At 23:00 every service of the day has ended.
        h.now = QDateTime(day, QTime(23, 0));
        QString error;
        // A second copy of the fixture, read only to look up names, codes and users; the harness's
        // service keeps its own.
        const Fixture fixture = *Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        const AccountBook& book = fixture.accounts;
        // The recipient numbers in the rows must exist in the fixture, since the result is
        // dereferenced unchecked.
        const Recipient& r = *book.recipient(recipient);
        const QString d = r.allowNumEnc + u'^' + r.allowNum + u'^' + r.num + u'^';
        // The order matters. A service's position here decides where its count and agency code sit
        // in the "11" start reply.
        const QString services[] = {"방문요양", "방문목욕", "방문간호"};
        // Maps an agency name shown on a page back to its code, or to an empty string when no
        // agency has that name.
        const auto agencyNamed = [&book](const QString& name) {
            for (const Agency& a : book.agencies) {
                if (a.name == name)
                    return a.code;
            }
            return QString();
        };
        QCOMPARE(h.login(loginId, pin).code(), QStringLiteral("00"));

        // The plan of the week: one agency per service.
        static const QRegularExpression planRow(
            QStringLiteral("<tr><td>%1</td><td>%1</td><td>([^<]*)</td><td>([^<]*)</td></tr>")
                .arg(QStringLiteral("<span style=\"white-space:nowrap\">([^<]*)</span>")));
        const Page plan = h.page(QStringLiteral("planPagePath"), QStringLiteral("88"), loginId,
                                 d + day.toString(QStringLiteral("yyyyMMdd")) + u'^');
        QHash<QString, QSet<QString>> agencyOf; // service name -> agency codes
        for (auto it = planRow.globalMatch(plan.html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            agencyOf[m.captured(3)] << agencyNamed(m.captured(4));
        }
        QVERIFY2(agencyOf.contains(QStringLiteral("방문요양")), qPrintable(plan.html));
        // Each planned service must map to exactly one known agency. An empty code means the page
        // named an agency missing from the fixture.
        for (auto it = agencyOf.cbegin(); it != agencyOf.cend(); ++it)
            QVERIFY2(it.value().size() == 1 && !it.value().begin()->isEmpty(),
                     qPrintable(it.key() + "\n" + plan.html));
        // Only called for services already checked to have exactly one agency, so begin() is
        // always valid here.
        const auto agencyOfService = [&agencyOf](const QString& service) {
            return *agencyOf.value(service).begin();
        };

        // The services received: every service of the plan, each by a care worker of its agency,
        // whom the start screen offers that service at that agency.
        static const QRegularExpression receivedRow(
            QStringLiteral("<tr><td>%1</td><td>%1</td><td>([^<]*)</td><td>%1</td><td>([^<]*)</td></tr>")
                .arg(QStringLiteral("<span style=\"white-space:nowrap\">([^<]*)</span>")));
        const Page received =
            h.page(QStringLiteral("receivedServicesPagePath"), QStringLiteral("89"), loginId, d);
        QSet<QString> receivedServices;
        for (auto it = receivedRow.globalMatch(received.html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString what = m.captured(0);
            const QString service = m.captured(3);
            QVERIFY2(agencyOf.contains(service), qPrintable(what + "\n" + plan.html));
            receivedServices << service;
            // The worker is found by the name shown, so names must be unique among fixture users
            // for the check to be meaningful.
            const auto worker = std::find_if(book.users.cbegin(), book.users.cend(),
                                             [&m](const UserAccount& u) { return u.name == m.captured(5); });
            QVERIFY2(worker != book.users.cend(), qPrintable(what));
            QVERIFY2(worker->agencies.contains(agencyOfService(service)), qPrintable(what));
            // The start screen request uses user type "01" and the worker's own login ID.
            const QString header = QStringLiteral("10^K^R^01^%1^iPhone 7^I^13.5^215^").arg(worker->loginId);
            std::optional<VisitReply> offer =
                h.service->visits().answer("10", header, tag, worker->loginId, h.now);
            // If the worker has a visit left open, "10" answers "31". The visit is closed with
            // that reply's data and then "10" is asked again, so the next check sees a start
            // offer.
            if (offer && offer->replyWorkCode == QLatin1String("31")) { // a visit left open: closed first
                h.service->visits().answer("31", header, offer->data, worker->loginId, h.now);
                offer = h.service->visits().answer("10", header, tag, worker->loginId, h.now);
            }
            QVERIFY(offer);
            QCOMPARE(offer->replyWorkCode, QStringLiteral("11"));
            const QStringList start = offer->data.split(u'^');
            // The start data gives three fields per service from field 4 on. Service index 0 uses
            // fields 4 and 5, index 1 fields 7 and 8, and index 2 fields 10 and 11. The first of
            // each pair must be at least 1 and the second must be the planned agency's code.
            const qsizetype at =
                4 + 3 * (std::find(std::begin(services), std::end(services), service) - services);
            QVERIFY2(start.value(at).toInt() >= 1 && start.value(at + 1) == agencyOfService(service),
                     qPrintable(what + "\n" + offer->data));
        }
        // Every planned service appears among the received ones and none beyond them.
        QCOMPARE(receivedServices, QSet<QString>(agencyOf.keyBegin(), agencyOf.keyEnd()));

        // The care records name the same agency.
        static const QRegularExpression record(
            QStringLiteral("<h2>[^<]* (방문\\S+)</h2>\n<p>제공시간 .*, 요양보호사 [^,<]*, ([^<]*)</p>"));
        const Page records = h.page(QStringLiteral("careRecordPagePath"), QStringLiteral("90"), loginId, d);
        int recordCount = 0;
        for (auto it = record.globalMatch(records.html); it.hasNext(); ++recordCount) {
            const QRegularExpressionMatch m = it.next();
            QCOMPARE(agencyNamed(m.captured(2)), agencyOfService(m.captured(1)));
        }
        // Every recipient row has exactly five records in the seeded period.
        QCOMPARE(recordCount, 5);

        // The contract page of the recipient's agency lists the services of that agency and counts
        // this month's services received from it, as the agency's provided services of each day
        // (for its manager) hold them.
        const QString manager = r.agency == QLatin1String("A0001") ? kManager : kAccountsMulti;
        int thisMonth = 0;
        // A fresh session, so the manager's login does not reuse the recipient's.
        h.newSession();
        QCOMPARE(h.login(manager, manager == kManager ? "246813" : "470258").code(), QStringLiteral("00"));
        // Walks each day from the first of the month up to the current day. For each day it pages
        // through "78" until an empty page, counting rows whose second field is the recipient's
        // recognition number.
        for (QDate d(day.year(), day.month(), 1); d <= day; d = d.addDays(1)) {
            for (int page = 1;; ++page) {
                const Reply reply = h.call(QStringLiteral("78"), manager,
                                           d.toString(QStringLiteral("yyyyMMdd")) +
                                               QStringLiteral("^%1^").arg(page) + r.agency + u'^');
                QCOMPARE(reply.code(), QStringLiteral("00"));
                if (reply.data.isEmpty())
                    break;
                for (const QString& row : reply.data.split(u'|'))
                    thisMonth += row.section(u'^', 1, 1) == r.recognitionNumber;
            }
        }
        // Back on a new session as the recipient's login, using the recipient user type, for the
        // contract page of the recipient's agency.
        h.newSession();
        QCOMPARE(h.login(loginId, pin).code(), QStringLiteral("00"));
        h.userType = QStringLiteral("02");
        QUrl url = h.service->pageUrl(QStringLiteral("contractStatusLinkText"), kAccountsLoopback, h.port);
        url.setQuery(QStringLiteral("agency=") + r.agency);
        const Page contract = h.pageAt(url, QStringLiteral("82"), loginId, QStringLiteral("^^1^1^^"));
        // Cuts out the recipient's own section: from its heading, named after the recipient, up to
        // the next section end.
        const QString mine = contract.html.section(QStringLiteral("<h2>%1 (").arg(r.name), 1)
                                 .section(QStringLiteral("</section>"), 0, 0);
        QStringList listed;
        // The services the agency provides to this recipient, kept in the order of services.
        for (const QString& service : services) {
            if (agencyOf.value(service).contains(r.agency))
                listed << service;
        }
        QVERIFY2(mine.contains(QStringLiteral("이용 급여: ") + listed.join(QStringLiteral(", ")) +
                               QStringLiteral("</p>")),
                 qPrintable(mine));
        QVERIFY2(mine.contains(QStringLiteral("이번 달 받은 서비스: %1건,").arg(thisMonth)),
                 qPrintable(mine));
    }

    // The agency's own figures on its contract and tag pages are counted from what the stand-in
    // holds: its contract recipients, this month's services it gave (as the manager's provided
    // services of each day list them) and the beacons and tags of its recipients' homes.
    void agencyFiguresAreCounted_data()
    {
        QTest::addColumn<QString>("loginId"); // a manager of the agency
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("agency");
        QTest::newRow("행복 재가센터") << kManager << "246813"
                                       << "A0001";
        QTest::newRow("푸른 노인복지센터") << kAccountsMulti << "470258"
                                           << "A0003";
    }
    // Sets the clock to the twelfth of the month after the real current month, then compares the
    // agency's contract and tag figures with counts made independently. Recipients and tags come
    // from the fixture, and services come from the manager's "78" pages.
    void agencyFiguresAreCounted()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, pin);
        QFETCH(QString, agency);
        AccountsHarness h;
        const QDate today = QDate::currentDate();
        // For example, if the current month is M, this gives the twelfth of month M+1, so the "78"
        // walk covers the twelve days of that month.
        const QDate day = QDate(today.year(), today.month(), 1).addMonths(1).addDays(11);
        h.now = QDateTime(day, QTime(23, 0));
        QString error;
        const Fixture fixture = *Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        const Agency& a = *fixture.accounts.agency(agency);
        QCOMPARE(h.login(loginId, pin).code(), QStringLiteral("00"));
        h.userType = QStringLiteral("03");

        int recipients = 0;
        int tags = 0;
        // Counts the fixture recipients of this agency, plus every beacon and tag whose number
        // matches one of them.
        for (const Recipient& r : fixture.accounts.recipients) {
            if (r.agency != agency)
                continue;
            ++recipients;
            for (const VisitPlan::Beacon& b : fixture.visits.beacons)
                tags += b.allowNum == r.allowNum;
            for (const VisitPlan::Tag& t : fixture.visits.tags)
                tags += t.allowNum == r.allowNum;
        }
        int services = 0;
        for (QDate d(day.year(), day.month(), 1); d <= day; d = d.addDays(1)) {
            for (int page = 1;; ++page) {
                const Reply r = h.call(QStringLiteral("78"), loginId,
                                       d.toString(QStringLiteral("yyyyMMdd")) +
                                           QStringLiteral("^%1^").arg(page) + agency + u'^');
                QCOMPARE(r.code(), QStringLiteral("00"));
                if (r.data.isEmpty())
                    break;
                // Counts every row except the one whose first field is HistoryBook::kMoreName.
                for (const QString& row : r.data.split(u'|'))
                    services += row.section(u'^', 0, 0) != HistoryBook::kMoreName;
            }
        }

        // The agency's encoded code and code, the data both link pages start from.
        const QString d = a.codeEnc + u'^' + a.code + u'^';
        const Page contract = h.page(QStringLiteral("contractStatusLinkText"), QStringLiteral("82"), loginId,
                                     d + QStringLiteral("1^1^^"));
        QVERIFY2(contract.html.contains(
                     QStringLiteral("계약 수급자 %1명, 이번 달 서비스 %2건.").arg(recipients).arg(services)),
                 qPrintable(contract.html));
        // Guards against a figure check that passes only because both counts are zero.
        QVERIFY(services > 0);
        const Page tagPage =
            h.page(QStringLiteral("tagApplicationLinkText"), QStringLiteral("83"), loginId, d);
        QVERIFY2(tagPage.html.contains(QStringLiteral("신청 0건, 설치 완료 %1건.").arg(tags)),
                 qPrintable(tagPage.html));
    }

    // The terms as agreed name the day of an agreement made while the stand-in runs; before it the
    // same login is given the agreement form.
    void termsPageNamesTheDayOfAgreement()
    {
        AccountsHarness h;
        QCOMPARE(h.login(kNotAgreed, QStringLiteral("620481")).code(), QStringLiteral("00"));
        const QString page = QStringLiteral("termsPagePath");
        QVERIFY(h.page(page, QStringLiteral("Z1"), kNotAgreed, QString())
                    .html.contains(QStringLiteral("set_param()")));
        QVERIFY(h.service->accounts().recordAgreement(accountsHeader(QStringLiteral("02"), kNotAgreed),
                                                      h.now.date()));
        const Page agreed = h.page(page, QStringLiteral("Z1"), kNotAgreed, QString());
        QVERIFY2(agreed.html.contains(QStringLiteral("2024년 3월 5일에 이용약관에 동의하셨습니다.")),
                 qPrintable(agreed.html));
        QVERIFY(!agreed.html.contains(QStringLiteral("set_param")));
    }

    // Without a login the agreement form goes to the first set-up only: after its first PIN
    // ("03"), on that session, until it has agreed.
    void termsFormFollowsTheFirstPin()
    {
        // The form lambda warns, without failing, about an unexpected status or heading. It
        // reports only whether the agreement form is present.
        AccountsHarness h;
        const QString page = QStringLiteral("termsPagePath");
        const auto form = [&] {
            const Page p = h.page(page, QStringLiteral("Z1"), kFirstSetup, QString());
            if (p.status != 200 || !p.html.contains(QStringLiteral("<h1>이용약관")))
                qWarning("%d %s", p.status, qPrintable(p.html));
            return p.html.contains(QStringLiteral("function set_param()"));
        };
        // Neither a sent code nor a verified one is enough: the form appears only after "03" sets
        // the first PIN.
        QVERIFY(!form());
        QCOMPARE(h.call(QStringLiteral("34"), kFirstSetup, QString()).code(), QStringLiteral("00"));
        const QString code = h.service->accounts().lastSentCode(kFirstSetup);
        QCOMPARE(h.call(QStringLiteral("01"), kFirstSetup, code + QStringLiteral("^Y^")).code(),
                 QStringLiteral("00"));
        QVERIFY(!form());
        QCOMPARE(h.call(QStringLiteral("03"), kFirstSetup, QStringLiteral("19850917^357913^")).code(),
                 QStringLiteral("00"));
        QVERIFY(form());
        // Saves the set-up session, so the form can be shown to belong to that session and not to
        // the login ID.
        const auto setUp = std::make_pair(h.sessionId, h.session);
        h.newSession();
        QVERIFY(!form());
        std::tie(h.sessionId, h.session) = setUp;
        QVERIFY(form());
        // Recording the agreement without a date argument is enough to remove the form from the
        // first set-up's session.
        QVERIFY(h.service->accounts().recordAgreement(accountsHeader(QStringLiteral("02"), kFirstSetup)));
        QVERIFY(!form());
    }

    // The notice list as the stand-in serves it: every link is the service's own (a notice on the
    // service's host, or the phone link), and each notice link opens that notice's own text.
    void noticeLinksOpenTheirOwnNotices()
    {
        // Reads the notice list, requires every link to be a phone link or a path under
        // "/vemona/", and opens each link on the notice route. Each opened page's heading must
        // equal the list title with its bracketed prefix removed.
        AccountsHarness h;
        const QString route =
            h.service->pageUrl(QStringLiteral("noticeLinkPath"), kAccountsLoopback, h.port).path();
        const Page list = h.page(QStringLiteral("noticeListPagePath"), QStringLiteral("93"),
                                 kAccountsCareWorker, QString());
        QCOMPARE(list.status, 200);
        static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
        static const QRegularExpression tag(QStringLiteral("^\\[[^\\]]*\\] "));
        static const QRegularExpression heading(QStringLiteral("<h1>([^<]*)</h1>"));
        QStringList titles;
        for (auto it = link.globalMatch(list.html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString href = m.captured(1);
            // The phone link is the only address allowed outside the service's own paths.
            if (href.startsWith(QLatin1String("http://call.local/?=")))
                continue; // the phone link
            QVERIFY2(href.startsWith(QLatin1String("/vemona/")), qPrintable(href));
            // Other internal links on the list page are allowed but are not opened as notices.
            if (!href.startsWith(route))
                continue;
            const Page notice =
                h.pageAt(h.linkUrl(href), QStringLiteral("93"), kAccountsCareWorker, QString());
            QCOMPARE(notice.status, 200);
            // Removes a leading "[...] " tag from the list title before comparing it with the
            // notice's heading.
            const QString title = QString(m.captured(2)).remove(tag);
            QCOMPARE(heading.match(notice.html).captured(1), title);
            titles << title;
            // Opened in a screen of its own, "목록" goes back to the list, never loads the list
            // inside the notice's screen (offered only when the page's view has the list before it).
            QVERIFY2(
                notice.html.contains(QStringLiteral("onclick=\"history.back(); return false;\">목록</a>")),
                qPrintable(notice.html));
            QVERIFY2(notice.html.contains(QStringLiteral("if (history.length <= 1)")),
                     qPrintable(notice.html));
        }
        // At least three notices are opened, and no two share a title, so a page that always
        // showed the same notice would fail.
        QVERIFY2(titles.size() >= 3, qPrintable(list.html));
        QCOMPARE(QSet<QString>(titles.cbegin(), titles.cend()).size(), titles.size());
        // A notice the list does not hold opens none of the others.
        QUrl unknown = h.linkUrl(route);
        unknown.setQuery(QStringLiteral("seq=99"));
        const Page none = h.pageAt(unknown, QStringLiteral("93"), kAccountsCareWorker, QString());
        QCOMPARE(none.status, 200);
        QVERIFY(!titles.contains(heading.match(none.html).captured(1)));
    }

    // The next evaluation date lies ahead of the stand-in's today, on a working day.
    void evaluationDateLiesAhead_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("the harness's day") << QDate(2024, 3, 5);
        QTest::newRow("a later year") << QDate(2031, 8, 1);
        QTest::newRow("a Friday before a year's end") << QDate(2027, 12, 31);
    }
    // Moves the clock to each row's day and reads the agency's evaluation date. The date must be
    // after that day, within a year of it, and on Monday to Friday (dayOfWeek 1 to 5).
    void evaluationDateLiesAhead()
    {
        QFETCH(QDate, today);
        AccountsHarness h;
        h.now = QDateTime(today, QTime(10, 0));
        h.login(kManager, QStringLiteral("246813"));
        const Page p = h.page(QStringLiteral("evaluationDateLinkText"), QStringLiteral("83"), kManager,
                              QStringLiteral("QUdFTkNZMDE=^A0001^^"));
        QCOMPARE(p.status, 200);
        static const QRegularExpression date(QStringLiteral("예정일: (\\d{4})년 (\\d{1,2})월 (\\d{1,2})일"));
        const QRegularExpressionMatch m = date.match(p.html);
        QVERIFY2(m.hasMatch(), qPrintable(p.html));
        const QDate next(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        QVERIFY2(next > today && next < today.addYears(1), qPrintable(next.toString(Qt::ISODate)));
        QVERIFY(next.dayOfWeek() <= 5);
    }

    // Sets the same new PIN through both "03" (first PIN) and "33" (reset), then checks the stored
    // records. Both must be well formed, must differ because of their salts, must verify the PIN
    // and must reject a PIN one digit away.
    void pinsAreKeptAsSaltedHashes()
    {
        AccountsHarness h;
        const QString pin = QStringLiteral("482915");
        for (const auto& [id, birthday, workCode] :
             {std::tuple{kFirstSetup, QStringLiteral("19850917"), QStringLiteral("03")},
              std::tuple{kAccountsCareWorker, QStringLiteral("19700315"), QStringLiteral("33")}}) {
            QCOMPARE(h.call(QStringLiteral("34"), id, QString()).code(), QStringLiteral("00"));
            const QString code = h.service->accounts().lastSentCode(id);
            QCOMPARE(h.call(QStringLiteral("01"), id, code + QStringLiteral("^Y^")).code(),
                     QStringLiteral("00"));
            QCOMPARE(h.call(workCode, id, birthday + u'^' + pin + u'^').code(), QStringLiteral("00"));
        }
        const QString first = h.service->accounts().pinRecord(kFirstSetup);
        const QString second = h.service->accounts().pinRecord(kAccountsCareWorker);
        QVERIFY2(first.startsWith(QStringLiteral("pbkdf2-sha256$100000$")), qPrintable(first));
        QVERIFY(pinhash::isWellFormed(first) && pinhash::isWellFormed(second));
        QVERIFY(first != second); // salted
        QVERIFY(pinhash::verify(pin, first) && pinhash::verify(pin, second));
        QVERIFY(!pinhash::verify(QStringLiteral("482916"), first));
        // Nothing the accounts hold is a PIN: neither the new one nor the fixture's.
        const QString state = h.service->accounts().stateText();
        for (const QString& plain :
             {pin, QStringLiteral("135790"), QStringLiteral("246813"), QStringLiteral("470258")})
            QVERIFY2(!state.contains(plain), qPrintable(plain));
        QVERIFY(state.contains(first));
        QCOMPARE(h.login(kFirstSetup, pin).code(), QStringLiteral("00"));
    }

    // A record has four '$'-separated fields: scheme, iteration count, hex salt and lower-case hex
    // hash. Each refused row breaks one of these rules, or is not a record at all.
    void pinRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("wellFormed");
        const QString salt = QStringLiteral("6da466fb95cca3e5689ce7ed2bbd1fa5");
        const QString hash =
            QStringLiteral("97d567ea7c79d6adc52276d48e868b71c6c34060c5c187d0dbaa57570fd90d20");
        QTest::newRow("made by the OpenSSL command line")
            << "pbkdf2-sha256$100000$" + salt + "$" + hash << true;
        QTest::newRow("other digest") << "pbkdf2-sha1$100000$" + salt + "$" + hash << false;
        QTest::newRow("too few iterations") << "pbkdf2-sha256$999$" + salt + "$" + hash << false;
        QTest::newRow("iterations not a number") << "pbkdf2-sha256$1e5$" + salt + "$" + hash << false;
        QTest::newRow("short salt") << "pbkdf2-sha256$100000$" + salt.left(30) + "$" + hash << false;
        QTest::newRow("upper-case hash") << "pbkdf2-sha256$100000$" + salt + "$" + hash.toUpper() << false;
        QTest::newRow("a fifth field") << "pbkdf2-sha256$100000$" + salt + "$" + hash + "$" << false;
        QTest::newRow("the PIN itself") << "135790" << false;
        QTest::newRow("empty") << "" << false;
    }
    // A record verifies the PIN exactly when it is well formed, and no record verifies a different
    // PIN. For a well-formed row, rebuilding the record from the PIN, its salt field and 100000
    // iterations must reproduce it character for character.
    void pinRecords()
    {
        QFETCH(QString, record);
        QFETCH(bool, wellFormed);
        QCOMPARE(pinhash::isWellFormed(record), wellFormed);
        QCOMPARE(pinhash::verify(QStringLiteral("135790"), record), wellFormed);
        QVERIFY(!pinhash::verify(QStringLiteral("135791"), record));
        if (wellFormed)
            QCOMPARE(pinhash::make(QStringLiteral("135790"),
                                   QByteArray::fromHex(record.section(u'$', 2, 2).toLatin1()), 100000),
                     record);
    }

    // Each row is an "accounts" section. The error must name the JSON path of the faulty member,
    // and an accepted section must hold exactly one user.
    void fixtureAccountChecks_data()
    {
        QTest::addColumn<QByteArray>("accounts");
        QTest::addColumn<QString>("named");
        // The user fragment is left open so rows can append more members before closing it with
        // '}'.
        const QByteArray agency = R"("agencies":[{"codeEnc":"QQ==","code":"A1","name":"기관"}])";
        const QByteArray user =
            R"({"loginId":"01012345678","name":"가","birthday":"19700101","permission":"1000000000")";
        QTest::newRow("fine") << "{" + agency + R"(,"users":[)" + user + R"(,"agencies":["A1"]}]})"
                              << QString();
        QTest::newRow("unknown member") << QByteArray(R"({"user":[]})") << "\"accounts.user\"";
        QTest::newRow("login ID with hyphens")
            << QByteArray(R"({"users":[{"loginId":"010-1234-5678","name":"가","birthday":"19700101",)"
                          R"("permission":"1000000000"}]})")
            << "\"accounts.users[0].loginId\"";
        // Two users with the same login ID: the error names the second one.
        QTest::newRow("login ID twice") << R"({"users":[)" + user + "}," + user + "}]}"
                                        << "\"accounts.users[1].loginId\"";
        QTest::newRow("permission of nine characters")
            << QByteArray(R"({"users":[{"loginId":"01012345678","name":"가","birthday":"19700101",)"
                          R"("permission":"100000000"}]})")
            << "\"accounts.users[0].permission\"";
        QTest::newRow("unknown agency") << R"({"users":[)" + user + R"(,"agencies":["A9"]}]})"
                                        << "\"accounts.users[0].agencies\"";
        // A pinHash that is not a well-formed record, here a bare PIN, is rejected.
        QTest::newRow("plain PIN instead of a record") << R"({"users":[)" + user + R"(,"pinHash":"135790"}]})"
                                                       << "\"accounts.users[0].pinHash\"";
        // '|' separates list entries in replies, so a name containing it is refused.
        QTest::newRow("name with a list separator")
            << QByteArray(R"({"agencies":[{"codeEnc":"QQ==","code":"A1","name":"가|나"}]})")
            << "\"accounts.agencies[0].name\"";
        QTest::newRow("birthday of seven digits")
            << QByteArray(R"({"recipients":[{"allowNumEnc":"QQ==","allowNum":"R1","num":"1",)"
                          R"("birthday":"1940010","name":"가"}]})")
            << "\"accounts.recipients[0].birthday\"";
        QTest::newRow("master login on without a marker")
            << QByteArray(R"({"masterLogin":{"on":true}})") << "\"accounts.masterLogin.marker\"";
        QTest::newRow("SMS limit of 0 per hour")
            << QByteArray(R"({"sms":{"perHour":0}})") << "\"accounts.sms.perHour\"";
        const QByteArray recipient =
            R"({"recipients":[{"allowNumEnc":"QQ==","allowNum":"R1","num":"1","birthday":"19400101","name":"가")";
        QTest::newRow("recipient without a recognition number")
            << recipient + "}]}"
            << "\"accounts.recipients[0].recognitionNumber\"";
        // Recognition numbers are checked for their form, so a sequence number or a value one
        // character short is refused.
        QTest::newRow("recognition number of a sequence number")
            << recipient + R"(,"recognitionNumber":"1"}]})"
            << "\"accounts.recipients[0].recognitionNumber\"";
        QTest::newRow("recognition number of nine digits")
            << recipient + R"(,"recognitionNumber":"L140302158"}]})"
            << "\"accounts.recipients[0].recognitionNumber\"";
        QTest::newRow("recipient of an unknown agency")
            << "{" + agency +
                   R"(,"recipients":[{"allowNumEnc":"QQ==","allowNum":"R1","num":"1",)"
                   R"("birthday":"19400101","name":"가","agency":"A2"}]})"
            << "\"accounts.recipients[0].agency\"";
    }
    void fixtureAccountChecks()
    {
        QFETCH(QByteArray, accounts);
        QFETCH(QString, named);
        // Wraps the section in a fixture with PKI paths resolved against HC_SOURCE_DIR, so only
        // the accounts section decides the outcome.
        const QByteArray json =
            R"({"pki":{"certificate":"tests/data/pki/server.der","privateKey":"tests/data/pki/server.key.pem"},)"
            R"("accounts":)" +
            accounts + "}";
        QString error;
        const std::optional<Fixture> fixture = Fixture::fromJson(json, QStringLiteral(HC_SOURCE_DIR), &error);
        QCOMPARE(fixture.has_value(), named.isEmpty());
        QVERIFY2(error.contains(named), qPrintable(error));
        if (fixture)
            QCOMPARE(fixture->accounts.users.size(), 1);
    }

    // Without an "accounts" section the work codes keep the fixture's replies.
    void fixtureWithoutAccounts()
    {
        QString error;
        auto fixture = Fixture::fromJson(
            R"({"pki":{"certificate":"tests/data/pki/server.der","privateKey":"tests/data/pki/server.key.pem"},)"
            R"("workCodes":{"default":{"responseCode":"00","data":"x^"}}})",
            QStringLiteral(HC_SOURCE_DIR), &error);
        QVERIFY2(fixture, qPrintable(error));
        QVERIFY(!fixture->accounts.present);
        // An Accounts built from a fixture with no accounts section is inactive. Its answer
        // returns nothing, which leaves "06" to the fixture's work code replies, and its
        // pageAccess allows a page even with no login.
        Accounts accounts(fixture->accounts);
        QVERIFY(!accounts.isActive());
        QVERIFY(!accounts.answer(QStringLiteral("06"), accountsHeader("06", kAccountsCareWorker),
                                 QStringLiteral("135790^^^"), QStringLiteral("S"),
                                 QDateTime::currentDateTime()));
        QVERIFY(accounts.pageAccess(QStringLiteral("agencyManagerPagePath"), QString(), QString(), QString())
                    .allowed);
    }
};

// Runs the tests without a GUI application. The network and event loop still work, which the
// harness's synchronous posts need.
QTEST_GUILESS_MAIN(TestLocalServiceAccounts)
#include "tst_localservice_accounts.moc"
