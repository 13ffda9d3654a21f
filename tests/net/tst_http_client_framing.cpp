// The HTTP client's framing without the network: the network kind rule, the request bodies and
// their escaping (each under one whole session while another is being stored), the request
// object and its deadline setting, field encryption and decryption under a real session, the
// reply dictionary, the set-up reply and the words for transport failures.
#include "support/NetTestSupport.h"

#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "net/ReplyHandling.h"
#include "net/RequestFraming.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeReachability.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace hc;

// Registers std::optional<RouteFlags> with Qt's meta-type system so the networkKindRule table can
// hold it in a column and QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<hc::RouteFlags>)

namespace {

// Collects the first member of each entry in iteration order, so replyDictionary checks which keys
// the reply kept and also their order, which a sorted map would hide.
QStringList framingKeysOf(const QVTOrderedDictionary& d)
{
    QStringList keys;
    for (const auto& entry : d)
        keys << entry.first;
    return keys;
}

// Looks "H", "D" and the like up in a parsed form body.
QMap<QString, QString> formFields(const QByteArray& body)
{
    QMap<QString, QString> fields;
    // Values are not percent-decoded, so tests compare fields exactly as sent. A pair without '='
    // gives index -1, making both key and value the whole pair. A repeated key keeps its last
    // value.
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.insert(QString::fromUtf8(pair.left(eq)), QString::fromUtf8(pair.mid(eq + 1)));
    }
    return fields;
}

} // namespace

// Each test gets a new fake platform, app info, client and simulated server from init, so no
// session or setting carries over between slots.
class TestHttpClientFraming : public QObject
{
    Q_OBJECT

    std::unique_ptr<fake::ScopedFakePlatform> m_platform;
    // Lent to the client as a raw pointer through services.appInfo, so it must outlive m_client;
    // cleanup therefore resets the client first.
    std::unique_ptr<QVTAppInfo> m_appInfo;
    std::unique_ptr<QVTHTTPClient> m_client;
    // Plays the service's side: it issues certificate frames, learns the session key the client
    // stored, and encrypts and decrypts fields with it.
    std::unique_ptr<nettest::ServerSide> m_server;

    // Runs the key exchange end to end. The client makes a session key from the server's
    // certificate frame for the given code, the key is read back from Settings, and the server
    // learns it, so both sides share one key afterwards.
    void makeSession(int code = 48)
    {
        QVERIFY(m_client->makeSessionKey(m_server->certificateFrame(code)));
        const auto session = Settings::E2ESessionKey();
        QVERIFY(session);
        QVERIFY(m_server->learnSession(*session));
    }

private Q_SLOTS:
    void init()
    {
        // Made before the app info and client and reset after them in cleanup, so it spans their
        // whole lifetime.
        m_platform = std::make_unique<fake::ScopedFakePlatform>();
        m_appInfo = std::make_unique<QVTAppInfo>();
        QVTHTTPClient::Services services;
        services.appInfo = m_appInfo.get();
        services.reachability = std::make_shared<fake::FakeReachability>();
        // The CA from the test PKI is what lets makeSessionKey accept the server's certificate
        // frame; withoutACaNoSessionIsMade shows the result without it.
        services.caCertificate = nettest::readPki(QStringLiteral("ca.der"));
        m_client = std::make_unique<QVTHTTPClient>(services);
        m_server = std::make_unique<nettest::ServerSide>();
    }
    void cleanup()
    {
        // Client first, because it still points at m_appInfo, then the platform last, the reverse
        // of init.
        m_client.reset();
        m_appInfo.reset();
        m_platform.reset();
    }

    // Flags are given in the order reachable, wwan, required, onDemand, onTraffic, intervention.
    // The expected kind is 0 for rows named not reachable, 1 for Wi-Fi-like routes and 2 for
    // cellular.
    void networkKindRule_data()
    {
        QTest::addColumn<std::optional<RouteFlags>>("flags");
        QTest::addColumn<int>("kind");
        const auto f = [](bool reachable, bool wwan, bool required, bool onDemand, bool onTraffic,
                          bool intervention) {
            return std::optional<RouteFlags>(
                RouteFlags{reachable, wwan, required, onDemand, onTraffic, intervention});
        };
        // Unreadable flags and any unreachable route give 0, whatever the other flags say.
        QTest::newRow("unreadable") << std::optional<RouteFlags>() << 0;
        QTest::newRow("not reachable") << f(false, false, false, false, false, false) << 0;
        QTest::newRow("not reachable even over WWAN") << f(false, true, false, false, false, false) << 0;
        QTest::newRow("cellular") << f(true, true, false, false, false, false) << 2;
        // Once reachable over WWAN, the required and intervention flags no longer matter: still 2.
        QTest::newRow("cellular, connection required") << f(true, true, true, false, false, true) << 2;
        QTest::newRow("Wi-Fi") << f(true, false, false, false, false, false) << 1;
        QTest::newRow("required, on demand") << f(true, false, true, true, false, false) << 1;
        QTest::newRow("required, on traffic") << f(true, false, true, false, true, false) << 1;
        // Without WWAN, a required connection counts as 1 only when it comes up on demand or on
        // traffic with no intervention. Intervention here, or neither automatic flag below, gives
        // 0.
        QTest::newRow("required, on demand, intervention") << f(true, false, true, true, false, true) << 0;
        QTest::newRow("required, nothing automatic") << f(true, false, true, false, false, false) << 0;
        QTest::newRow("required, intervention only") << f(true, false, true, false, false, true) << 0;
        // Intervention is only weighed when a connection is required; here it is not, so the route
        // stays 1.
        QTest::newRow("not required, intervention") << f(true, false, false, false, false, true) << 1;
    }
    void networkKindRule()
    {
        QFETCH(std::optional<RouteFlags>, flags);
        QFETCH(int, kind);
        QCOMPARE(QVTHTTPClient::networkKindFromFlags(flags), kind);
    }

    void requestObject()
    {
        // With no deadline argument the transfer timeout is 30000 ms. The cache load is always
        // network, and cookie load and save are both manual, so Qt neither answers from its cache
        // nor attaches or stores cookies by itself.
        const QNetworkRequest request = makeRequestWithURL(QStringLiteral("http://127.0.0.1:8002/vemona/x"));
        QCOMPARE(request.url(), QUrl(QStringLiteral("http://127.0.0.1:8002/vemona/x")));
        QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/x-www-form-urlencoded; charset=UTF8"));
        QCOMPARE(request.transferTimeout(), 30000);
        QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
                 int(QNetworkRequest::AlwaysNetwork));
        QCOMPARE(request.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(),
                 int(QNetworkRequest::Manual));
        QCOMPARE(request.attribute(QNetworkRequest::CookieSaveControlAttribute).toInt(),
                 int(QNetworkRequest::Manual));
        // An explicit deadline replaces the default: 250 ms in, transferTimeout 250 out.
        QCOMPARE(
            makeRequestWithURL(QStringLiteral("http://h/"), std::chrono::milliseconds(250)).transferTimeout(),
            250);
    }

    void webDataEscapesAllButUnreserved()
    {
        // Only letters, digits and "-._~" pass through. Everything else becomes %XX of its UTF-8
        // bytes, space included (%20, not '+'); "가" is the three bytes EA B0 80.
        QCOMPARE(escapeWebData(QStringLiteral("aZ09-._~")), QStringLiteral("aZ09-._~"));
        QCOMPARE(escapeWebData(QStringLiteral("a&b=c#d%e+f g/h?")),
                 QStringLiteral("a%26b%3Dc%23d%25e%2Bf%20g%2Fh%3F"));
        QCOMPARE(escapeWebData(QStringLiteral("가")), QStringLiteral("%EA%B0%80"));
        // escapeEncryptedField escapes only '+' and ' '. '/' and '=' stay as they are, unlike
        // escapeWebData, which would give %2F and %3D.
        QCOMPARE(escapeEncryptedField(QStringLiteral("000000008ab+c d/e=")),
                 QStringLiteral("000000008ab%2Bc%20d/e="));
        // Escapes at the ends and back to back; a text with nothing to escape comes back as it is.
        QCOMPARE(escapeEncryptedField(QStringLiteral("+ab++ +")), QStringLiteral("%2Bab%2B%2B%20%2B"));
        QCOMPARE(escapeEncryptedField(QStringLiteral("000000004QUJD")), QStringLiteral("000000004QUJD"));
        QCOMPARE(escapeEncryptedField(QString()), QString());
    }

    void apiBodyShape()
    {
        // The body always has the six fields H, D, S, F1, F2, F3 in that order. No list gives
        // three empty F fields, two items fill F1 and F2, and a fourth item is dropped.
        QCOMPARE(apiRequestBody(QStringLiteral("h"), QString(), QStringLiteral("S1"), std::nullopt),
                 QByteArray("H=h&D=&S=S1&F1=&F2=&F3="));
        QCOMPARE(apiRequestBody(QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("S1"),
                                QStringList{QStringLiteral("f1"), QStringLiteral("f2")}),
                 QByteArray("H=h&D=d&S=S1&F1=f1&F2=f2&F3="));
        QCOMPARE(apiRequestBody(QString(), QString(), QString(),
                                QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                            QStringLiteral("4")}),
                 QByteArray("H=&D=&S=&F1=1&F2=2&F3=3"));
        // Each value is replaced by its length in parentheses, keeping keys and order, e.g.
        // "12345" becomes "(5)", so no value text is shown.
        QCOMPARE(bodyFieldLengths("H=abc&D=&S=S1&F1=12345&F2=&F3="),
                 QStringLiteral("H=(3)&D=(0)&S=(2)&F1=(5)&F2=(0)&F3=(0)"));
    }

    void clientBodiesEncryptHeaderAndData()
    {
        // makeSession stores only the key; the session ID is set on its own and travels in S as
        // plain text.
        makeSession();
        Settings::setE2ESessionID(QStringLiteral("SESSIONID0123456789"));
        // The expected header is read back through headerInfo rather than spelled out, so the test
        // holds whatever the app info puts into it.
        m_appInfo->userInfo().setLoginID(QStringLiteral("01012345678"));

        // Longer than 511 bytes of UTF-8 and holding "+" and " ": nothing is cut, nothing splits.
        const QString data = QStringLiteral("한글 데이터+%1^").arg(QString(600, QLatin1Char('x')));
        // "한글 데이터+" is 17 UTF-8 bytes (five syllables of 3 bytes, a space and '+'). With 600 'x'
        // and '^' that makes 618, past 511.
        QVERIFY(data.toUtf8().size() > 511);
        const QByteArray body =
            m_client->getAPIBodyStringWithWorkCode(QStringLiteral("11"), data, std::nullopt);
        const auto fields = formFields(body);
        // QMap returns keys sorted, hence D, F1, F2, F3, H, S rather than the body's order; the
        // check is that there are exactly these six.
        QCOMPARE(fields.keys(), (QStringList{"D", "F1", "F2", "F3", "H", "S"}));
        QCOMPARE(fields.value("S"), QStringLiteral("SESSIONID0123456789"));
        for (const QString& key : {QStringLiteral("H"), QStringLiteral("D")}) {
            QVERIFY(!fields.value(key).isEmpty());
            // In a form body a raw '+' reads as a space, so encrypted fields must carry neither;
            // escapeEncryptedField turns them into %2B and %20.
            QVERIFY(!fields.value(key).contains(QLatin1Char('+')));
            QVERIFY(!fields.value(key).contains(QLatin1Char(' ')));
        }
        // The server decrypts with the shared key. H gives the header for work code "11", and D
        // gives all 618 bytes of the data unchanged.
        QCOMPARE(m_server->decryptRequestField(fields.value("H")),
                 m_appInfo->headerInfo(QStringLiteral("11")));
        QCOMPARE(m_server->decryptRequestField(fields.value("D")), data);

        // An empty data string is an empty D, not encrypted.
        const auto empty =
            formFields(m_client->getAPIBodyStringWithWorkCode(QStringLiteral("11"), QString(), std::nullopt));
        QCOMPARE(empty.value("D"), QString());
        // Only D is left empty; H is still encrypted even with no data.
        QVERIFY(!empty.value("H").isEmpty());
    }

    // A body is built under one session: while another thread keeps storing one of two sessions,
    // every body's S names the session whose key encrypted its H and D.
    void bodiesNeverMixTwoSessions()
    {
        // Sessions from codes 48 and 64 give two different keys, checked below. This test decrypts
        // with decryptField itself rather than through the server, which only knows the last one.
        makeSession();
        const QString keyA = *Settings::E2ESessionKey();
        makeSession(64);
        const QString keyB = *Settings::E2ESessionKey();
        QVERIFY(keyA != keyB);
        // Start from session A, with ID and key stored in one call, as the writer thread does
        // below.
        QVERIFY(Settings::setE2ESession(QStringLiteral("id-A"), keyA));
        const QString header = m_appInfo->headerInfo(QStringLiteral("11"));
        // Undoes the client's framing for one field: percent-decode first, then decrypt under the
        // given key. .text is empty or std::nullopt when the key does not fit.
        const auto plainUnder = [](const QString& key, const QString& field) {
            return decryptField(key.toUtf8(),
                                QString::fromUtf8(QByteArray::fromPercentEncoding(field.toUtf8())))
                .text;
        };

        std::atomic<bool> done{false};
        // Alternates between id-A with keyA and id-B with keyB as fast as it can until done is
        // set, each time storing ID and key together.
        std::thread writer([&] {
            for (int i = 0; !done; ++i)
                Settings::setE2ESession(i % 2 ? QStringLiteral("id-B") : QStringLiteral("id-A"),
                                        i % 2 ? keyB : keyA);
        });
        int mixed = 0;
        QSet<QString> seen;
        for (int i = 0; i < 300; ++i) {
            const auto fields = formFields(m_client->getAPIBodyStringWithWorkCode(
                QStringLiteral("11"), QStringLiteral("데이터"), std::nullopt));
            seen << fields.value("S");
            // S picks the key to try. A body whose H or D does not decrypt to the expected text
            // under that key counts as mixed, e.g. S is "id-A" but H was encrypted with keyB.
            const QString& key = fields.value("S") == QLatin1String("id-A") ? keyA : keyB;
            if (plainUnder(key, fields.value("H")) != header ||
                plainUnder(key, fields.value("D")) != QStringLiteral("데이터"))
                ++mixed;
        }
        // Stop and join before any QCOMPARE can return from the slot, so the thread never outlives
        // the locals it captures by reference.
        done = true;
        writer.join();
        QCOMPARE(mixed, 0);
        // The writer did switch sessions while the bodies were built.
        QCOMPARE(seen, (QSet<QString>{QStringLiteral("id-A"), QStringLiteral("id-B")}));
    }

    void webBodyShape()
    {
        makeSession();
        Settings::setE2ESessionID(QStringLiteral("S123"));
        // The web body has only H, D and S. D is escaped with escapeWebData, not encrypted:
        // "A009&x=1#y %z+" becomes "A009%26x%3D1%23y%20%25z%2B", so the split on '&' still gives
        // three parts.
        const QByteArray body =
            m_client->getURLBodyStringWithWorkCode(QStringLiteral("Z1"), QStringLiteral("A009&x=1#y %z+"));
        const QList<QByteArray> parts = body.split('&');
        QCOMPARE(parts.size(), 3);
        QVERIFY(parts[0].startsWith("H="));
        QCOMPARE(parts[1], QByteArray("D=A009%26x%3D1%23y%20%25z%2B"));
        QCOMPARE(parts[2], QByteArray("S=S123"));
        // mid(2) drops the "H=" prefix before the server decrypts the field.
        QCOMPARE(m_server->decryptRequestField(QString::fromUtf8(parts[0].mid(2))),
                 m_appInfo->headerInfo(QStringLiteral("Z1")));
        // Absent data gives an empty D, as in the API body.
        QCOMPARE(
            formFields(m_client->getURLBodyStringWithWorkCode(QStringLiteral("Z1"), std::nullopt)).value("D"),
            QString());
    }

    void encryptionWithoutSessionGivesEmptyText()
    {
        // init stores no session key, so encryption yields an empty text for real, empty and
        // absent input alike.
        QCOMPARE(m_client->e2eEncData(QStringLiteral("abc")), QString());
        QCOMPARE(m_client->e2eEncData(QString()), QString());
        QCOMPARE(m_client->e2eEncData(std::nullopt), QString());
    }

    void fieldDecryption_data()
    {
        // The server encrypts these bytes as a reply field would be. Decryption must then
        // percent-decode them and accept only valid UTF-8.
        QTest::addColumn<QByteArray>("plain"); // the bytes the service encrypts
        QTest::addColumn<std::optional<QString>>("expected");
        // Percent-encoded and raw UTF-8 both decode. '+' is never turned into a space; only %2B
        // becomes '+'. A trailing '%', a one-digit or non-hex escape, and bad UTF-8 (raw, escaped,
        // an escaped surrogate or an overlong form) give std::nullopt.
        QTest::newRow("percent-encoded Korean") << QUrl::toPercentEncoding(QStringLiteral("응답 메시지^00"))
                                                << std::optional<QString>(QStringLiteral("응답 메시지^00"));
        QTest::newRow("plus stays plus")
            << QByteArray("a+b%2Bc") << std::optional<QString>(QStringLiteral("a+b+c"));
        QTest::newRow("raw UTF-8") << QStringLiteral("가나").toUtf8()
                                   << std::optional<QString>(QStringLiteral("가나"));
        QTest::newRow("malformed escape") << QByteArray("100%") << std::optional<QString>();
        QTest::newRow("escape with one digit") << QByteArray("a%4") << std::optional<QString>();
        QTest::newRow("escape not hex") << QByteArray("a%ZZb") << std::optional<QString>();
        QTest::newRow("invalid UTF-8") << QByteArray("a\xff\xfe") << std::optional<QString>();
        QTest::newRow("escaped invalid UTF-8") << QByteArray("a%FF") << std::optional<QString>();
        QTest::newRow("escaped surrogate") << QByteArray("%ED%A0%80") << std::optional<QString>();
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << std::optional<QString>();
    }
    void fieldDecryption()
    {
        QFETCH(QByteArray, plain);
        QFETCH(std::optional<QString>, expected);
        makeSession();
        const QString frame = m_server->encryptBytes(plain);
        QCOMPARE(m_client->e2eDecData(frame), expected);
        // decryptField is the same path without the client, and it also exposes the code. The code
        // is 0 even when decoding fails, so a decoding failure shows only as a std::nullopt text.
        const DecryptedField field = decryptField(Settings::E2ESessionKey()->toUtf8(), frame);
        QCOMPARE(field.code, 0);
        QCOMPARE(field.text, expected);
    }

    void fieldDecryptionFailures()
    {
        makeSession(64);
        const QString good = m_server->encryptReplyText(QStringLiteral("x"));
        // With no key the code is -201 and the text is an empty string, not std::nullopt.
        QCOMPARE(decryptField(std::nullopt, good).code, -201); // no session stored
        QCOMPARE(decryptField(std::nullopt, good).text, std::optional<QString>(QString()));
        const QByteArray session = Settings::E2ESessionKey()->toUtf8();
        // A text that is not a frame at all gives the same -201 as a missing key.
        QCOMPARE(decryptField(session, QStringLiteral("SESSION")).code, -201); // no frame
        QString damaged = good;
        // Swaps the character at index 20 (A to B, anything else to A), damaging the frame's
        // content. Decryption then gives a non-zero code and an empty text; the frame must be
        // longer than 21 characters.
        damaged[20] = damaged[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        const DecryptedField bad = decryptField(session, damaged);
        QVERIFY(bad.code != 0);
        QCOMPARE(bad.text, std::optional<QString>(QString()));
        QCOMPARE(decryptField(session, QString()).text, std::optional<QString>(QString()));
        // Reply frames of every type, and two frames back to back, are read.
        for (int type : {2, 100}) {
            // Frames encrypted as type 2 and as type 100 both decrypt to their own text.
            const QString frame = m_server->encryptReplyText(QStringLiteral("타입 %1").arg(type), true, type);
            QCOMPARE(decryptField(session, frame).text,
                     std::optional<QString>(QStringLiteral("타입 %1").arg(type)));
        }
        // The two frames decrypt one after the other, and their bytes are joined before
        // percent-decoding: "ab%2" + "0cd" makes "ab%20cd", which decodes to "ab cd".
        const QString two = m_server->encryptBytes("ab%2") + m_server->encryptBytes("0cd");
        QCOMPARE(decryptField(session, two).text, std::optional<QString>(QStringLiteral("ab cd")));
    }

    // The decryptor used below turns "h" into "H:h", "" into an empty text and "bad" into
    // std::nullopt, so each value shows whether it went through decryption. F1 and F2 come out
    // exactly as given.
    void replyDictionary_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values"); // of the keys present, as texts
        QTest::addColumn<bool>("hasError");
        QTest::newRow("all four") << QByteArray(R"({"H":"h","D":"d","F1":"f1","F2":"f2"})")
                                  << QStringList{"H", "D", "F1", "F2"}
                                  << QStringList{"H:h", "D:d", "f1", "f2"} << false;
        // F2 is kept only after F1; with F1 missing the dictionary stops at D.
        QTest::newRow("no F1 drops F2") << QByteArray(R"({"H":"h","D":"d","F2":"f2"})")
                                        << QStringList{"H", "D"} << QStringList{"H:h", "D:d"} << false;
        // A missing D is passed to decryption as an empty text and kept as empty.
        QTest::newRow("no D is empty")
            << QByteArray(R"({"H":"h","F1":"","F2":""})") << QStringList{"H", "D", "F1", "F2"}
            << QStringList{"H:h", "", "", ""} << false;
        // A failed H decryption leaves the dictionary empty. A failed D keeps only H. Neither case
        // sets an error.
        QTest::newRow("undecodable H ends it") << QByteArray(R"({"H":"bad","D":"d","F1":"","F2":""})")
                                               << QStringList{} << QStringList{} << false;
        QTest::newRow("undecodable D ends it") << QByteArray(R"({"H":"h","D":"bad","F1":"","F2":""})")
                                               << QStringList{"H"} << QStringList{"H:h"} << false;
        // Unparsable bodies (not JSON, empty, truncated, or invalid UTF-8) give an empty H and D
        // and set an error text.
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << QStringList{"H", "D"}
                                  << QStringList{"", ""} << true;
        QTest::newRow("empty body") << QByteArray() << QStringList{"H", "D"} << QStringList{"", ""} << true;
        QTest::newRow("truncated") << QByteArray(R"({"H":"h","D":)") << QStringList{"H", "D"}
                                   << QStringList{"", ""} << true;
        // A JSON array parses but is not an object: H and D come out empty with no error.
        QTest::newRow("array") << QByteArray(R"(["H","D"])") << QStringList{"H", "D"} << QStringList{"", ""}
                               << false;
        // A non-string H and a null D are both read as empty texts. F1 is kept because it is
        // present; F2 is not in the body and so is absent.
        QTest::newRow("H not a text") << QByteArray(R"({"H":12,"D":null,"F1":""})")
                                      << QStringList{"H", "D", "F1"} << QStringList{"", "", ""} << false;
        QTest::newRow("not UTF-8") << QByteArray("{\"H\":\"\xff\"}") << QStringList{"H", "D"}
                                   << QStringList{"", ""} << true;
    }
    void replyDictionary()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        QFETCH(bool, hasError);
        QStringList decrypted;
        const ApiReply reply =
            buildApiReply(body, [&decrypted](const QString& text) -> std::optional<QString> {
                decrypted << text;
                if (text == QLatin1String("bad"))
                    return std::nullopt;
                return text.isEmpty() ? QString() : text.toUpper() + QLatin1Char(':') + text;
            });
        QCOMPARE(decrypted.size(), 2); // H and D are each decrypted once, whatever the dictionary keeps
        QCOMPARE(framingKeysOf(reply.dictionary), keys);
        QStringList got;
        for (const auto& entry : reply.dictionary)
            got << entry.second.toString();
        QCOMPARE(got, values);
        QCOMPARE(reply.error.has_value(), hasError);
        if (hasError)
            QVERIFY(!reply.error->isEmpty());
    }

    void setupReply()
    {
        // Splits on '^' and returns any number of parts as they are (2, 3 or 4). A part that is
        // not valid UTF-8 empties the whole result.
        QCOMPARE(setupReplyFields("id^frame^1.0"), (QStringList{"id", "frame", "1.0"}));
        QCOMPARE(setupReplyFields("id^frame").size(), 2);
        QCOMPARE(setupReplyFields("a^b^c^d").size(), 4);
        QCOMPARE(setupReplyFields("id^\xff^1").size(), 0);
    }

    void replyBodyLogShowsLengthsOnly()
    {
        // For a JSON object each value is replaced by its length, with keys in sorted order:
        // "000000008secret==" is 17 characters and D is 0.
        QCOMPARE(replyBodyForLog(R"({"H":"000000008secret==","D":""})"),
                 QStringLiteral(R"({"D": (0), "H": (17)})"));
        // Anything but a JSON object: its length and first bytes only.
        QCOMPARE(replyBodyForLog("not json"), QStringLiteral("(8 bytes) not json"));
        // An array is not an object, so it gets the byte-count form too.
        QCOMPARE(replyBodyForLog(R"(["H","D"])"), QStringLiteral(R"((9 bytes) ["H","D"])"));
        // The page is 12 + 100000 + 6 + 14 = 100032 bytes. Only its first 64 bytes are shown
        // ("<html><body>" plus 52 'x'), then "...", so the digits near the end never appear.
        const QByteArray page = "<html><body>" + QByteArray(100000, 'x') + "482916</body></html>";
        QCOMPARE(replyBodyForLog(page),
                 QStringLiteral("(%1 bytes) <html><body>").arg(page.size()) + QString(52, 'x') + "...");
    }

    void requestLogForms_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("headerShown");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("dataShown");
        // The login ID field of the header keeps only its last four characters: eleven characters
        // become seven stars and "5678". Data under a secret work code such as 06 or 01 is shown
        // as "****" whatever it holds.
        QTest::newRow("login") << "06"
                               << "06^K^R^^01012345678^iPhone 7^I^13.5^215^"
                               << "06^K^R^^*******5678^iPhone 7^I^13.5^215^"
                               << "482916^token^token^"
                               << "****";
        QTest::newRow("certification check, no user yet") << "01"
                                                          << "01^K^R^^^iPhone 7^I^13.5^215^"
                                                          << "01^K^R^^^iPhone 7^I^13.5^215^"
                                                          << "739104^Y^"
                                                          << "****";
        // Work code 93 is not secret, so its data "A009" is shown as sent.
        QTest::newRow("web page of another work code") << "93"
                                                       << "93^S^T^500001^01099998888^iPhone 7^I^13.5^215^"
                                                       << "93^S^T^500001^*******8888^iPhone 7^I^13.5^215^"
                                                       << "A009"
                                                       << "A009";
        // A four-character login ID is masked whole. Empty data stays empty even under a secret
        // code.
        QTest::newRow("secret work code, empty data") << "33"
                                                      << "33^K^R^^0101^x^"
                                                      << "33^K^R^^****^x^"
                                                      << ""
                                                      << "";
        {
            // The care worker's visit end: the remark (field 33 of 59) shows its length only.
            QStringList fields(59, QStringLiteral(" "));
            // Work code 91 with 59 fields replaces only index 32 with its length. "김씨 식사 잘 하심" is
            // 7 syllables and 3 spaces, 10 characters.
            fields[32] = QStringLiteral("김씨 식사 잘 하심");
            QStringList shown = fields;
            shown[32] = QStringLiteral("(remark: 10 characters)");
            QTest::newRow("visit end, remark")
                << "91"
                << "91^K^R^01^^x^"
                << "91^K^R^01^^x^" << fields.join('^') + '^' << shown.join('^') + '^';
            // Only eleven fields, so there is no remark field and the data is shown unchanged.
            const QString eleven = QStringLiteral("B^T^A^0^0^0^ ^3^ ^Y^20190612^");
            QTest::newRow("visit end without a report") << "91"
                                                        << "91^K^R^01^^x^"
                                                        << "91^K^R^01^^x^" << eleven << eleven;
        }
        // "a^b^c^d" has too few fields to be read as a header and passes unchanged. Code 77 is not
        // secret.
        QTest::newRow("not a header") << "77"
                                      << "a^b^c^d"
                                      << "a^b^c^d"
                                      << "x"
                                      << "x";
    }
    void requestLogForms()
    {
        QFETCH(QString, workCode);
        QFETCH(QString, header);
        QFETCH(QString, headerShown);
        QFETCH(QString, data);
        QFETCH(QString, dataShown);
        QCOMPARE(requestHeaderForLog(header), headerShown);
        QCOMPARE(requestDataForLog(workCode, data), dataShown);
    }

    void pushCheckUrl()
    {
        // Only exact "IPNS" gives port 9700. Lower-case "ipns", an empty type or any other gives
        // 9800, and pushId is escaped like web data.
        QCOMPARE(pushCheckURL(QStringLiteral("10.0.0.1"), QStringLiteral("IPNS"), QStringLiteral("P1")),
                 QStringLiteral("http://10.0.0.1:9700/pis2/push/api/checkPushMessage?pushId=P1"));
        QCOMPARE(pushCheckURL(QStringLiteral("10.0.0.1"), QStringLiteral("ipns"), QStringLiteral("P1")),
                 QStringLiteral("http://10.0.0.1:9800/pis2/push/api/checkPushMessage?pushId=P1"));
        QCOMPARE(pushCheckURL(QStringLiteral("h"), QString(), QStringLiteral("a&b=c d#e")),
                 QStringLiteral("http://h:9800/pis2/push/api/checkPushMessage?pushId=a%26b%3Dc%20d%23e"));
        // An empty host gives an empty URL rather than one with no host.
        QCOMPARE(pushCheckURL(QString(), QStringLiteral("IPNS"), QStringLiteral("P1")), QString());

        // The hidden value "portOffset" moves both ports.
        const HiddenConfig::LoadResult moved =
            HiddenConfig::fromJson(QStringLiteral(R"({"portOffset": "%1"})")
                                       .arg(encodeHiddenString(QStringLiteral("20000")))
                                       .toUtf8());
        QVERIFY2(moved.config, qPrintable(moved.error));
        HiddenConfig::install(*moved.config);
        const QString ipns = pushCheckURL(QStringLiteral("h"), QStringLiteral("IPNS"), QStringLiteral("P1"));
        const QString other = pushCheckURL(QStringLiteral("h"), QStringLiteral("APNS"), QStringLiteral("P1"));
        // Reset before the QCOMPAREs, so a failing check cannot return with the offset still
        // installed for later tests.
        HiddenConfig::resetToDefaults();
        QCOMPARE(ipns, QStringLiteral("http://h:29700/pis2/push/api/checkPushMessage?pushId=P1"));
        QCOMPARE(other, QStringLiteral("http://h:29800/pis2/push/api/checkPushMessage?pushId=P1"));
    }

    void secretWorkCodes()
    {
        // These codes mask request data in logs (see requestLogForms). Neighbours such as 05 and
        // 34 do not, so membership is by listed code, not by range.
        for (const char* code : {"01", "03", "04", "06", "33", "98"})
            QVERIFY2(isSecretDataWorkCode(QLatin1String(code)), code);
        for (const char* code : {"00", "05", "34", "81", "96"})
            QVERIFY2(!isSecretDataWorkCode(QLatin1String(code)), code);
    }

    void requestDeadlineSetting_data()
    {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<int>("milliseconds");
        // The setting is read as whole seconds after trimming blanks. Values from 1 to 86400 give
        // that many seconds in milliseconds, e.g. " 90 " gives 90000. Anything else, including
        // absent, 0, negatives, 86401, units or a fraction, falls back to 60000.
        QTest::newRow("absent") << std::optional<QString>() << 60000;
        QTest::newRow("empty") << std::optional<QString>(QString()) << 60000;
        QTest::newRow("15") << std::optional<QString>(QStringLiteral("15")) << 15000;
        QTest::newRow("blanks around") << std::optional<QString>(QStringLiteral(" 90 ")) << 90000;
        QTest::newRow("one") << std::optional<QString>(QStringLiteral("1")) << 1000;
        QTest::newRow("a day") << std::optional<QString>(QStringLiteral("86400")) << 86400000;
        QTest::newRow("zero") << std::optional<QString>(QStringLiteral("0")) << 60000;
        QTest::newRow("negative") << std::optional<QString>(QStringLiteral("-5")) << 60000;
        QTest::newRow("above a day") << std::optional<QString>(QStringLiteral("86401")) << 60000;
        QTest::newRow("not a number") << std::optional<QString>(QStringLiteral("30s")) << 60000;
        QTest::newRow("fraction") << std::optional<QString>(QStringLiteral("1.5")) << 60000;
    }
    void requestDeadlineSetting()
    {
        QFETCH(std::optional<QString>, setting);
        QFETCH(int, milliseconds);
        QCOMPARE(requestDeadlineFromSetting(setting).count(), milliseconds);
    }

    void transportFailureTexts_data()
    {
        using E = QNetworkReply::NetworkError;
        QTest::addColumn<E>("error");
        QTest::addColumn<QString>("text");
        // NoError maps to an empty text, so nothing is shown to the user.
        QTest::newRow("no error") << E::NoError << QString();
        QTest::newRow("connection closed")
            << E::RemoteHostClosedError << QStringLiteral("서버와 연결이 끊어졌습니다.");
        QTest::newRow("connection refused") << E::ConnectionRefusedError << kConnectionRefusedText;
        QTest::newRow("host not found") << E::HostNotFoundError << kHostNotFoundText;
        QTest::newRow("timeout") << E::TimeoutError << kRequestTimedOutText;
        // Qt reports a reply that hits its transferTimeout as OperationCanceledError, so that
        // error gets the same text as a plain timeout.
        QTest::newRow("cancelled (transfer timeout)") << E::OperationCanceledError << kRequestTimedOutText;
        QTest::newRow("TLS handshake") << E::SslHandshakeFailedError << kSecureConnectionFailedText;
        QTest::newRow("temporary network failure")
            << E::TemporaryNetworkFailureError << kNetworkUnavailableText;
        QTest::newRow("network session") << E::NetworkSessionFailedError << kNetworkUnavailableText;
        QTest::newRow("background not allowed")
            << E::BackgroundRequestNotAllowedError << kNetworkUnavailableText;
        QTest::newRow("unknown network") << E::UnknownNetworkError << kNetworkUnavailableText;
        QTest::newRow("proxy refused") << E::ProxyConnectionRefusedError << kProxyFailedText;
        QTest::newRow("proxy timeout") << E::ProxyTimeoutError << kProxyFailedText;
        QTest::newRow("unknown proxy") << E::UnknownProxyError << kProxyFailedText;
        QTest::newRow("too many redirects") << E::TooManyRedirectsError << kTransportFailedText;
        QTest::newRow("insecure redirect") << E::InsecureRedirectError << kTransportFailedText;
        QTest::newRow("unknown protocol (empty URL)") << E::ProtocolUnknownError << kTransportFailedText;
        QTest::newRow("protocol failure") << E::ProtocolFailure << kTransportFailedText;
        QTest::newRow("content not found") << E::ContentNotFoundError << kTransportFailedText;
        QTest::newRow("server error") << E::InternalServerError << kTransportFailedText;
        // Any code without a text of its own (a value outside the enumeration would be undefined
        // behaviour, which the sanitizer build refuses).
        QTest::newRow("service unavailable") << E::ServiceUnavailableError << kTransportFailedText;
        QTest::newRow("unknown server error") << E::UnknownServerError << kTransportFailedText;
    }
    void transportFailureTexts()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(QString, text);
        QCOMPARE(transportFailureText(error), text);
        // Every failure the user sees is in Korean.
        if (!text.isEmpty())
            QVERIFY(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00; }));
    }

    // There is no built-in trust anchor: a client made without a CA certificate makes no session
    // from any certificate frame (the server's certificate is never taken unchecked), and the
    // shared clients' CA is empty until one is configured.
    void withoutACaNoSessionIsMade()
    {
        // An absent CA and an empty byte array are both treated as no CA. makeSessionKey fails and
        // no key reaches Settings.
        for (const std::optional<QByteArray>& ca :
             {std::optional<QByteArray>(), std::optional(QByteArray())}) {
            QVTHTTPClient::Services services;
            services.appInfo = m_appInfo.get();
            services.reachability = std::make_shared<fake::FakeReachability>();
            services.caCertificate = ca;
            QVTHTTPClient client(services);
            QVERIFY(!client.makeSessionKey(m_server->certificateFrame(kovrin::Seed)));
            QCOMPARE(Settings::E2ESessionKey(), std::nullopt);
        }
        // The same certificate frame succeeds with the test CA, so the failures above come from
        // the CA alone. Making that session still leaves sharedCaCertificate empty.
        QVERIFY(m_client->makeSessionKey(m_server->certificateFrame(kovrin::Seed))); // with its CA
        QCOMPARE(QVTHTTPClient::sharedCaCertificate(), QByteArray());
    }
};

// Runs every private slot with a QCoreApplication and no GUI, calling init before and cleanup
// after each one.
QTEST_GUILESS_MAIN(TestHttpClientFraming)
#include "tst_http_client_framing.moc"
