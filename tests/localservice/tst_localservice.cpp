// The local stand-in, in-process on free loopback ports: session set-up with the development
// CA, work-code round trips through the envelope (Korean text both ways), every fault switch,
// the push check, web pages, the echo route, the request log with its masking and escaping, and
// the fixture's checks. The built program too: started with one port of each kind, it answers
// and stops cleanly when asked; two of them run side by side on their own loopback addresses,
// and posts reach their notification services only with the token each keeps in its data folder.
#include "localservice/DevelopmentPki.h"
#include "localservice/EnvelopeCodec.h"
#include "localservice/FormBody.h"
#include "localservice/FormViewerPages.h"
#include "localservice/LocalService.h"
#include "localservice/NotificationRelay.h"
#include "localservice/PageCatalog.h"
#include "localservice/PageContent.h"
#include "net/envelope/Kovrin.h"
#include "net/envelope/KovrinInternal.h"
#include "net/envelope/KovrinServer.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <tuple>

using namespace hc::localservice;

namespace {

// Every Harness listens on this address and every client connects to it. listeningIsLoopbackOnly
// and listenSpecFollowsTheHiddenValues compare against it as the default listen address.
const QHostAddress kLoopback(QHostAddress::LocalHost);
// Each Harness installs this fixed clock, so the time field of every reply header is known in
// advance. roundTrip expects it formatted as fourteen digits, year down to second.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));
// Passed to kovrin::setBundleIdentifier in initTestCase before any envelope call is made.
const char kBundleId[] = "kr.homecare.dev";
// The last number of this program's own loopback addresses (ListenSpec::processLoopbackAddress).
constexpr quint8 kProgramHost = 21;

// Fails the whole run with qFatal instead of one test, because every caller needs the bytes (PKI
// files) before anything else can be checked.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// HC_SOURCE_DIR is a compile-time macro, so the fixture is read from the source tree. Harness and
// the fixture and listen-spec tests all read this default fixture.
QString fixturePath()
{
    return QStringLiteral(HC_SOURCE_DIR "/localservice/fixtures/default.json");
}

// Result of one HTTP exchange. status stays 0 when no HTTP answer came back (the
// dropped-connection case), and body stays empty when the reply was not open.
struct HttpResult
{
    // The Qt network error of the reply; NoError for any HTTP answer, even 404 or 503.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// A made session: its id and the session string of the envelope.
struct ClientSession
{
    QString id;
    QByteArray session;
};

// The app's encrypted field text: a frame text with "+" and " " escaped.
QByteArray encryptField(const QByteArray& session, const QByteArray& plain)
{
    // The library allocates the frame text. It is copied into a QByteArray before Kovrin_Free,
    // because the returned value must outlive that buffer.
    char* out = nullptr;
    const int rc =
        Kovrin_EncData1(session.constData(), reinterpret_cast<const unsigned char*>(plain.constData()),
                        long(plain.size()), &out);
    if (rc != 0)
        qFatal("Kovrin_EncData1: %d", rc);
    QByteArray text(out);
    Kovrin_Free(out);
    // The body is form-urlencoded, so a raw "+" would reach the server as a space. Callers that
    // hand the text straight to EnvelopeCodec undo these two replacements.
    return text.replace("+", "%2B").replace(" ", "%20");
}

// Kovrin_DecData, then the app's percent-decoding of reply plain texts.
int decryptField(const QByteArray& session, const QByteArray& text, QString* plain)
{
    unsigned char* out = nullptr;
    long len = 0;
    const int rc = Kovrin_DecData(session.constData(), text.constData(), &out, &len);
    if (rc == 0)
        *plain =
            QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(reinterpret_cast<char*>(out), len)));
    Kovrin_Free(out);
    return rc;
}

// One LocalService with the default fixture (or a given one) on free loopback ports, a fixed clock
// and its own QNetworkAccessManager. Each test builds its own Harness, so faults, session ids and
// request logs never carry over between tests.
class Harness
{
public:
    // With no fixture given it loads the default file. Any load or start failure is fatal, because
    // no test can go on without a running service.
    explicit Harness(std::optional<Fixture> fixture = std::nullopt)
    {
        QString error;
        if (!fixture)
            fixture = Fixture::fromFile(fixturePath(), &error);
        if (!fixture)
            qFatal("%s", qPrintable(error));
        service = std::make_unique<LocalService>(std::move(*fixture));
        service->setClock([] { return kNow; });
        // freePorts gives ports of each role on kLoopback. The second push-check entry makes
        // port(PortRole::PushCheck, 1) exist, which pushCheck depends on.
        ListenSpec spec = ListenSpec::freePorts(kLoopback);
        spec.pushCheckPorts << 0; // one for "IPNS", one for the others
        if (!service->start(spec))
            qFatal("start: %s", qPrintable(service->error()));
        // Cached because every URL helper needs the API port; push-check ports are looked up by
        // the tests that use them.
        apiPort = service->port(PortRole::Api);
        // makeSession checks the server's certificate frame against this CA, so a certificate from
        // another CA yields a non-zero Kovrin_MakeSessionKey result.
        ca = readFile(developmentPkiFile(QStringLiteral("ca.der")));
    }

    // The content type and its charset parameter match what the app sends. A timeout is set only
    // for positive values, so 0 leaves Qt's default transfer timeout in place.
    HttpResult post(const QUrl& url, const QByteArray& body, int timeoutMs = 0)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF8"));
        if (timeoutMs > 0)
            request.setTransferTimeout(timeoutMs);
        return wait(nam.post(request, body));
    }

    HttpResult get(const QUrl& url) { return wait(nam.get(QNetworkRequest(url))); }

    // The reply may already have finished, and waiting for a signal that has already fired would
    // hang. Ten seconds without an answer is fatal. The body is read only while the reply is open.
    // deleteLater, because nam still owns the reply.
    HttpResult wait(QNetworkReply* reply)
    {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            qFatal("no reply");
        HttpResult result{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          reply->isOpen() ? reply->readAll() : QByteArray()};
        reply->deleteLater();
        return result;
    }

    // An empty POST to the set-up URL. Its answer is '^'-separated: the session id, the
    // certificate frame and a third field.
    HttpResult setup() { return post(service->sessionUrl(kLoopback, apiPort), QByteArray()); }

    // Set-up, then Kovrin_MakeSessionKey against the development CA.
    ClientSession makeSession(int* makeResult = nullptr)
    {
        const HttpResult r = setup();
        const QList<QByteArray> fields = r.body.split('^');
        ClientSession made;
        if (fields.size() != 3)
            return made;
        char* session = nullptr;
        const int rc =
            Kovrin_MakeSessionKey(fields.at(1).constData(), &session,
                                  reinterpret_cast<const unsigned char*>(ca.constData()), long(ca.size()));
        if (makeResult)
            *makeResult = rc;
        if (rc == 0) {
            made.id = QString::fromLatin1(fields.at(0));
            made.session = QByteArray(session);
        }
        Kovrin_Free(session);
        return made;
    }

    // A work-code request as the app makes it: H, D, S, F1, F2, F3.
    HttpResult request(const ClientSession& s, const QString& header, const QString& data,
                       const QStringList& files = {}, int timeoutMs = 0)
    {
        // encryptField already escapes "+" and space, so nothing else is encoded here.
        QByteArray body = "H=" + encryptField(s.session, header.toUtf8());
        body += "&D=" + (data.isEmpty() ? QByteArray() : encryptField(s.session, data.toUtf8()));
        body += "&S=" + s.id.toLatin1();
        for (int i = 0; i < 3; ++i)
            body += "&F" + QByteArray::number(i + 1) + '=' + files.value(i).toLatin1();
        return post(service->apiUrl(kLoopback, apiPort), body, timeoutMs);
    }

    std::unique_ptr<LocalService> service;
    QNetworkAccessManager nam;
    quint16 apiPort = 0;
    QByteArray ca;
};

// The fifth '^' field is the login ID. secretDataIsMaskedInTheLog expects it printed with only its
// last four digits visible.
QString header(const QString& workCode)
{
    return workCode + QStringLiteral("^K^R^^01012345678^iPhone 7^I^13.5^215^");
}

// Non-JSON text and a JSON array both give an empty object, so a later value("H") reads as an
// empty string rather than failing.
QJsonObject jsonObject(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// Two distinct ports that are free on the loopback address right now.
QList<quint16> twoFreePorts()
{
    QTcpServer first;
    QTcpServer second;
    if (!first.listen(kLoopback) || !second.listen(kLoopback))
        qFatal("no free port");
    return {first.serverPort(), second.serverPort()};
}

// Like Harness::post but with its own manager, so it works without a Harness. The reply is deleted
// at once because nam goes out of scope here.
HttpResult postEmpty(const QUrl& url)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = nam.post(request, QByteArray());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        qFatal("no reply");
    HttpResult result{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->readAll()};
    delete reply;
    return result;
}

// The URL the program printed after "localservice: <label>", or an empty URL.
QUrl printedUrl(const QByteArray& banner, const QByteArray& label)
{
    for (const QByteArray& line : banner.split('\n')) {
        if (line.startsWith("localservice: " + label))
            return QUrl(QString::fromUtf8(line.mid(14 + label.size()).trimmed()));
    }
    return QUrl();
}

// Starts the built program with these arguments (and freed memory filled under AddressSanitizer,
// so that a read of freed memory inside Qt's own, uninstrumented, code fails instead of finding
// the old bytes still in place) and reads its banner up to the line "localservice: <lastLabel>".
// The banner, or empty after a failure (QTest reports it).
QByteArray startProgram(QProcess& program, const QStringList& arguments, const QByteArray& lastLabel)
{
    program.setProgram(QStringLiteral(HC_LOCALSERVICE_PROGRAM));
    program.setArguments(arguments);
    // Any ASAN_OPTIONS already set are kept. The fill option is appended with ':' as the separator
    // only when something precedes it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions +
                                                           (sanitizerOptions.isEmpty() ? "" : ":") +
                                                           QStringLiteral("max_free_fill_size=4096"));
    program.setProcessEnvironment(environment);
    program.start();
    if (!program.waitForStarted()) {
        QTest::qFail(qPrintable(program.errorString()), __FILE__, __LINE__);
        return {};
    }
    // The banner is printed at once.
    QByteArray banner;
    // The banner is complete only when the label's line has arrived and ends in a newline;
    // otherwise a URL cut mid-read could be parsed. Each read may wait up to 20 seconds.
    while (printedUrl(banner, lastLabel).isEmpty() || !banner.endsWith('\n')) {
        if (!program.waitForReadyRead(20000)) {
            QTest::qFail(qPrintable(QStringLiteral("no banner (exit status %1, code %2): %3")
                                        .arg(program.exitStatus())
                                        .arg(program.exitCode())
                                        .arg(QString::fromUtf8(banner + program.readAllStandardError()))),
                         __FILE__, __LINE__);
            // qFail records the failure but cannot leave the caller's test function. Callers check
            // QTest::currentTestFailed right after this call.
            return {};
        }
        banner += program.readAllStandardOutput();
    }
    return banner;
}

// Asks the program to stop (SIGTERM): it shuts down and exits normally. Under the sanitizers,
// that is also where a leak or a bad access at exit would show.
void stopProgram(QProcess& program)
{
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(program.exitCode() == 0, errors.constData());
    // A sanitizer report can appear on stderr even when the exit code is 0, so stderr is searched
    // as well.
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
}

// `localservice --post-message` with these further arguments: its exit code and its output.
QPair<int, QString> postMessage(const QStringList& arguments)
{
    QProcess poster;
    poster.start(QStringLiteral(HC_LOCALSERVICE_PROGRAM),
                 QStringList{QStringLiteral("--post-message"), QStringLiteral("점검 안내")} + arguments);
    if (!poster.waitForFinished(30000))
        return {-1, QStringLiteral("did not end")};
    // The output is read only after the process has ended, so both channels are complete.
    return {poster.exitCode(),
            QString::fromUtf8(poster.readAllStandardOutput() + poster.readAllStandardError())};
}

} // namespace

class TestLocalService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test and every data function. It sets up the providers and the bundle
    // ID, loads the development server identity for EnvelopeCodec, and prepares sessions for frame
    // types 100 and 3, which malformedFields_data reads.
    void initTestCase()
    {
        QVERIFY(kovrin::initialiseProviders());
        kovrin::setBundleIdentifier(kBundleId);
        const QByteArray cert = readFile(developmentPkiFile(QStringLiteral("server.der")));
        QCOMPARE(
            m_identity.load(kovrin::Bytes(cert.begin(), cert.end()),
                            readFile(developmentPkiFile(QStringLiteral("server.key.pem"))).toStdString()),
            0);
        // Sessions made directly from the server certificate, with no HTTP. They are keyed by
        // certificate frame type, matching the first column of malformedFields.
        m_sessions.insert(100, makeDirectSession(100));
        m_sessions.insert(3, makeDirectSession(3));
    }

    // Each row sets the service's certificate frame type, cipher code, option bytes, reply frame
    // type, reply frame size and session-key cache before one session runs two requests.
    void roundTrip_data()
    {
        QTest::addColumn<int>("certificateType");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<int>("replyType");
        QTest::addColumn<int>("frameBytes");
        QTest::addColumn<bool>("cache");

        // Twenty zero bytes with the first two set to 1, then eleven more bytes appended: 31
        // bytes. The rows with options expect both the extra and the device flags in the log.
        QByteArray option(20, '\0');
        option[0] = 1;
        option[1] = 1;
        option += "extra bytes";
        // frameBytes 0 leaves the reply frame size at the service's default. Only the second row
        // cuts reply frames into 7-byte pieces.
        QTest::newRow("type 100, SEED, reply type 2") << 100 << 48 << QByteArray() << 2 << 0 << true;
        QTest::newRow("type 100, 3DES, reply type 100 in 7-byte frames")
            << 100 << 32 << QByteArray() << 100 << 7 << true;
        QTest::newRow("type 100, ARIA, options, reply type 3") << 100 << 64 << option << 3 << 0 << true;
        QTest::newRow("type 100, SEED, options, no key cache") << 100 << 48 << option << 2 << 0 << false;
        QTest::newRow("type 3 frame, SEED, reply type 3") << 3 << 48 << QByteArray() << 3 << 0 << true;
        QTest::newRow("type 0 frame, ARIA, no key cache") << 0 << 64 << QByteArray() << 2 << 0 << false;
        QTest::newRow("type 2 frame, 3DES, reply type 100") << 2 << 32 << QByteArray() << 100 << 0 << true;
    }
    void roundTrip()
    {
        QFETCH(int, certificateType);
        QFETCH(int, code);
        QFETCH(QByteArray, option);
        QFETCH(int, replyType);
        QFETCH(int, frameBytes);
        QFETCH(bool, cache);

        // All settings are made before makeSession, because the set-up answer already carries the
        // certificate frame of the chosen type.
        Harness h;
        QVERIFY(h.service->setCertificateFrameType(certificateType));
        QVERIFY(h.service->setCipherCode(code));
        QVERIFY(h.service->setOptionBytes(option));
        QVERIFY(h.service->setReplyFrameType(replyType));
        h.service->setReplyFrameBytes(frameBytes);
        h.service->setSessionKeyCache(cache);
        // The reply data holds '^', '%', '+', '&', '=', '#' and non-ASCII text, so both the
        // percent-encoding of reply plain texts and decryptField's decoding are exercised.
        const QString replyData = QStringLiteral("홍길동^100% 완료 + α & β=γ #1^|김영희^~ok.^");
        h.service->setWorkCodeReply(QStringLiteral("77"),
                                    {QString(), QStringLiteral("00"), QStringLiteral("2"),
                                     QStringLiteral("정상 처리되었습니다."), replyData});

        int made = -1;
        const ClientSession s = h.makeSession(&made);
        QCOMPARE(made, 0);
        // The session id handed out at set-up is 24 ASCII letters or digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{24}$")).match(s.id).hasMatch());

        // Twice: the second request finds the session's key in the cache when it is on.
        const QString data = QStringLiteral("수급자^안녕하세요 & =+%^");
        for (int round = 0; round < 2; ++round) {
            const HttpResult r = h.request(s, header(QStringLiteral("77")), data, {QStringLiteral("QUJD")});
            QCOMPARE(r.status, 200);
            const QJsonObject json = jsonObject(r.body);
            // QJsonObject keeps its keys sorted, so this checks that the reply holds exactly D,
            // F1, F2 and H, and no F3.
            QCOMPARE(json.keys(), (QStringList{"D", "F1", "F2", "H"}));
            QString replyHeader;
            QString replyPlain;
            QCOMPARE(decryptField(s.session, json.value("H").toString().toLatin1(), &replyHeader), 0);
            QCOMPARE(decryptField(s.session, json.value("D").toString().toLatin1(), &replyPlain), 0);
            // The expected header is the work code, "00", the fixed clock's time, "2" and the
            // message, in that order.
            QCOMPARE(replyHeader, QStringLiteral("77^00^20240305140709^2^정상 처리되었습니다."));
            QCOMPARE(replyPlain, replyData);

            const RequestLogEntry logged = h.service->requestLog().last();
            QCOMPARE(logged.route, Route::Api);
            QCOMPARE(logged.workCode, QStringLiteral("77"));
            QCOMPARE(logged.header, header(QStringLiteral("77")));
            QCOMPARE(logged.data, data);
            QCOMPARE(logged.sessionId, s.id);
            QCOMPARE(logged.fileLengths, (QList<int>{4, 0, 0}));
            QCOMPARE(logged.cipherCode, code);
            // A type-100 certificate is logged with frame type 100. Types 0, 2 and 3 are all
            // logged as 3.
            QCOMPARE(logged.frameType, certificateType == 100 ? 100 : 3);
            QCOMPARE(logged.hasExtra, !option.isEmpty());
            QCOMPARE(logged.hasDevice, !option.isEmpty());
        }
        // There is one session, so with the cache on, two requests leave exactly one cached key,
        // and with it off none.
        QCOMPARE(h.service->cachedSessionKeys(), cache ? 1 : 0);
    }

    // The cache-hit path reads frames itself: malformed fields after a good one (which put the
    // session key in the cache) fail with the envelope's codes, never crash.
    void malformedFields_data()
    {
        QTest::addColumn<int>("certificateType");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        for (const int type : {100, 3}) {
            const QByteArray session = m_sessions.value(type);
            // The "+" and space escapes are undone because these rows go straight to
            // EnvelopeCodec::decrypt, not through a form body.
            const QByteArray good = encryptField(session, "77^K^R^").replace("%2B", "+").replace("%20", " ");
            const char* name = type == 100 ? "type 100" : "type 3";
            // Going by these rows, each frame starts with nine decimal digits of length.
            // "000000000" is a zero length, "0000" has too few digits, and an 'x' among the digits
            // is ErrNotDigits rather than a length error.
            QTest::addRow("%s: good", name) << type << good << 0;
            QTest::addRow("%s: two good frames", name) << type << good + good << 0;
            QTest::addRow("%s: a character after the frame", name)
                << type << good + "x" << int(kovrin::ErrFrameLength);
            QTest::addRow("%s: one character short", name)
                << type << good.chopped(1) << int(kovrin::ErrFrameLength);
            QByteArray tampered = good;
            // Swapping between 'A' and 'B' always changes the middle character, so the frame keeps
            // its length but its digest no longer matches.
            tampered[good.size() / 2] = tampered.at(good.size() / 2) == 'A' ? 'B' : 'A';
            QTest::addRow("%s: a changed character", name) << type << tampered << int(kovrin::ErrDigest);
            QTest::addRow("%s: frame of length 0", name)
                << type << QByteArray("000000000") << int(kovrin::ErrFrameLength);
            QTest::addRow("%s: length past the end", name)
                << type << QByteArray("999999999AAAA") << int(kovrin::ErrFrameLength);
            QTest::addRow("%s: short length digits", name)
                << type << QByteArray("0000") << int(kovrin::ErrFrameLength);
            QTest::addRow("%s: letters for digits", name)
                << type << QByteArray("00000000xAAAA") << int(kovrin::ErrNotDigits);
            // Rebuilt with a valid digest: the first field alone, or a cut type-3 session text.
            kovrin::Bytes decoded;
            QCOMPARE(Kovrin_ParseFrame(good.constData(), decoded), 0);
            kovrin::Bytes payload;
            // For type 100 the container is rewritten with only its enveloped-key field and no
            // cipher text, so decrypt yields ErrNullInput. For type 3 the inner payload is cut in
            // half under a valid digest, so the inner frame length fails.
            if (type == 100) {
                std::uint32_t flags = 0;
                std::vector<kovrin::ContainerField> fields;
                QCOMPARE(kovrin::readContainer(decoded.data() + 2, decoded.size() - 2,
                                               {kovrin::TagEnvelopedKey, kovrin::TagCipherText}, flags,
                                               fields),
                         0);
                kovrin::Bytes field;
                QCOMPARE(kovrin::writeContainerHeader(kovrin::TagEnvelopedKey, payload), 0);
                QCOMPARE(Kovrin_WriteField(kovrin::TagEnvelopedKey, fields.front().value.data(),
                                           fields.front().value.size(), field),
                         0);
                payload.insert(payload.end(), field.begin(), field.end());
            } else {
                payload.assign(decoded.begin() + 2, decoded.end());
                payload.resize(payload.size() / 2);
            }
            std::string rebuilt;
            QCOMPARE(Kovrin_BuildFrame(decoded[0], decoded[1], payload.data(), payload.size(), rebuilt), 0);
            QTest::addRow("%s: no cipher text / cut inner frame", name)
                << type << QByteArray::fromStdString(rebuilt)
                << (type == 100 ? int(kovrin::ErrNullInput) : int(kovrin::ErrFrameLength));
        }
    }
    // The first decrypt of a good field puts the session key in the codec's cache (cachedSessions
    // is 1), so the row's text takes the cache-hit path. Only rows expecting 0 check the plain
    // text.
    void malformedFields()
    {
        QFETCH(int, certificateType);
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        EnvelopeCodec codec(m_identity);
        const QByteArray session = m_sessions.value(certificateType);
        DecryptedField field;
        QCOMPARE(codec.decrypt(encryptField(session, "x").replace("%2B", "+").replace("%20", " "), field), 0);
        QCOMPARE(codec.cachedSessions(), 1);
        DecryptedField out;
        QCOMPARE(codec.decrypt(text, out), result);
        if (result == 0)
            QVERIFY(out.plain.startsWith("77^K^R^"));
    }

    // Two frames placed back to back in H decrypt to the two plain texts joined. An empty D is
    // logged with result 0.
    void requestOfSeveralFrames()
    {
        Harness h;
        const ClientSession s = h.makeSession();
        // Both frames come from the same session, and the first ends in "^^", so the joined header
        // keeps the field layout.
        const QByteArray body = "H=" + encryptField(s.session, "55^K^R^^") +
                                encryptField(s.session, "010^x^") + "&D=&S=" + s.id.toLatin1() +
                                "&F1=&F2=&F3=";
        QCOMPARE(h.post(h.service->apiUrl(kLoopback, h.apiPort), body).status, 200);
        QCOMPARE(h.service->requestLog().last().header, QStringLiteral("55^K^R^^010^x^"));
        QCOMPARE(h.service->requestLog().last().dataResult, 0);
    }

    // Rows 06, 98, 01, 03, 04 and 33 expect the data masked; 77 and 93 do not. The page rows check
    // that a form page is masked by its work code too.
    void secretDataIsMaskedInTheLog_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<bool>("page"); // a web page request (data form-escaped) instead of an API one
        QTest::newRow("login") << "06"
                               << "482915^token^token^" << true << false;
        QTest::newRow("master login") << "98"
                                      << "MARKR^token^" << true << false;
        QTest::newRow("certification check") << "01"
                                             << "739104^Y^" << true << false;
        QTest::newRow("first PIN") << "03"
                                   << "19450101^482915^" << true << false;
        QTest::newRow("PIN change") << "04"
                                    << "482915^591837^" << true << false;
        QTest::newRow("PIN reset") << "33"
                                   << "19450101^482915^" << true << false;
        QTest::newRow("other work code") << "77"
                                         << "482915^" << false << false;
        QTest::newRow("web page of a PIN reset") << "33"
                                                 << "19450101^482915^" << true << true;
        QTest::newRow("web page of another work code") << "93"
                                                       << "A009" << false << true;
    }
    void secretDataIsMaskedInTheLog()
    {
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        QFETCH(bool, masked);
        QFETCH(bool, page);
        Harness h;
        const ClientSession s = h.makeSession();

        // Static because the handler is a lambda with no captures, which converts to the plain
        // function pointer qInstallMessageHandler needs. It is cleared for each row.
        static QStringList printed;
        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { printed << message; });
        HttpResult r;
        if (page) {
            // The notice list page carries the login ID in its query as well.
            QUrl url = h.service->pageUrl(QStringLiteral("noticeListPagePath"), kLoopback, h.apiPort);
            url.setQuery(QStringLiteral("loginId=01012345678&pageNo=1"));
            r = h.post(url, "H=" + encryptField(s.session, header(workCode).toUtf8()) +
                                "&D=" + percentEncode(data) + "&S=" + s.id.toLatin1());
        } else {
            r = h.request(s, header(workCode), data);
        }
        // Restored before any QCOMPARE, so failure messages go to the normal handler again.
        qInstallMessageHandler(previous);

        QCOMPARE(r.status, 200);
        const RequestLogEntry logged = h.service->requestLog().last();
        QCOMPARE(logged.dataMasked, masked);
        // A masked entry holds "****" in place of the data. The header is kept whole in the entry;
        // only the printed line masks it.
        QCOMPARE(logged.data, masked ? QStringLiteral("****") : data);
        QCOMPARE(logged.header, header(workCode)); // the entry keeps the header as received
        const QString all = printed.join(u'\n');
        // The printed header shows the login ID's last four digits only, as does the query.
        QVERIFY(all.contains(workCode + QStringLiteral("^K^R^^*******5678^iPhone 7^I^13.5^215^")));
        QVERIFY(!all.contains(QStringLiteral("01012345678")));
        if (page)
            QVERIFY(all.contains(QStringLiteral("?loginId=*******5678&pageNo=1")));
        // The data text appears in the printed lines exactly when it is not masked.
        QCOMPARE(all.contains(data), !masked);
        // Nothing of the session string (key material) is printed.
        QVERIFY(!all.contains(QString::fromLatin1(s.session.mid(9, 40))));
    }

    // Each row is a set-up fault and the number of '^' fields its answer should have. Only the row
    // whose certificate is signed by another CA keeps three fields, and no session can be made
    // from it.
    void setupFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("sessionMade");
        QTest::newRow("empty body") << Fault::EmptySetupBody << 0 << false;
        QTest::newRow("two fields") << Fault::TwoFieldSetup << 2 << false;
        QTest::newRow("four fields") << Fault::FourFieldSetup << 4 << false;
        QTest::newRow("certificate of another CA") << Fault::OtherCaCertificate << 3 << false;
    }
    void setupFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(int, fields);
        QFETCH(bool, sessionMade);
        Harness h;
        h.service->setFault(fault);
        const HttpResult r = h.setup();
        QCOMPARE(r.status, 200);
        // Splitting an empty body gives one element, so an empty body is counted as 0 fields here.
        QCOMPARE(r.body.isEmpty() ? 0 : int(r.body.split('^').size()), fields);
        // makeSession runs a second set-up with the fault still on. made starts at 0, so a session
        // failure must come from Kovrin_MakeSessionKey.
        if (fields == 3) {
            int made = 0;
            h.makeSession(&made);
            QCOMPARE(made == 0, sessionMade);
        }
        QVERIFY(h.service->requestLog().last().faults.contains(fault));
        // Turns off only this fault. The next set-up answers three fields again.
        h.service->setFault(fault, false);
        QCOMPARE(h.setup().body.split('^').size(), 3);
    }

    // Each row is a reply fault and the codes that decrypting the reply's H and D should give. A
    // code of 0 for D means that field is left intact.
    void replyFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("headerResult");
        QTest::addColumn<int>("dataResult");
        QTest::newRow("wrong digest") << Fault::WrongDigest << int(kovrin::ErrDigest) << 0;
        QTest::newRow("H without a frame") << Fault::NoFrameHeader << int(kovrin::ErrNullInput) << 0;
        QTest::newRow("H and D without a frame")
            << Fault::NoFrameHeaderAndData << int(kovrin::ErrNullInput) << int(kovrin::ErrNullInput);
        QTest::newRow("another cipher code")
            << Fault::OtherCipherCode << int(kovrin::ErrCipherCode) << int(kovrin::ErrCipherCode);
    }
    void replyFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(int, headerResult);
        QFETCH(int, dataResult);
        Harness h;
        const ClientSession s = h.makeSession();
        // "81" answers the agencies of the session's login: the fixture's care worker and its PIN.
        QCOMPARE(h.request(s, header(QStringLiteral("06")), QStringLiteral("135790^^^")).status, 200);
        // The fault is switched on only after the login, so the login reply is not affected.
        h.service->setFault(fault);
        const HttpResult r = h.request(s, header(QStringLiteral("81")), QString());
        const QJsonObject json = jsonObject(r.body);
        QString plain;
        QCOMPARE(decryptField(s.session, json.value("H").toString().toLatin1(), &plain), headerResult);
        QCOMPARE(decryptField(s.session, json.value("D").toString().toLatin1(), &plain), dataResult);
        // When D still decrypts, its plain text must hold an agency name from the fixture.
        if (dataResult == 0)
            QVERIFY(plain.contains(QStringLiteral("행복 재가센터")));
        QCOMPARE(json.value("F1").toString(), QString());
        QCOMPARE(json.value("F2").toString(), QString());
    }

    // One fault makes the body not JSON at all, the other makes it a JSON array. clearFaults
    // between them keeps them from combining.
    void bodyFaults()
    {
        Harness h;
        const ClientSession s = h.makeSession();
        h.service->setFault(Fault::NonJsonBody);
        QJsonParseError error;
        QJsonDocument::fromJson(h.request(s, header(QStringLiteral("77")), QString()).body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        h.service->clearFaults();
        h.service->setFault(Fault::JsonArrayBody);
        const QJsonDocument array =
            QJsonDocument::fromJson(h.request(s, header(QStringLiteral("77")), QString()).body, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(array.isArray());
    }

    // A dropped connection gives the client an error and no HTTP status, yet the request is still
    // logged, with status 0 and the API route.
    void connectionFaults()
    {
        Harness h;
        const ClientSession s = h.makeSession();
        h.service->setFault(Fault::DropConnection);
        HttpResult r = h.request(s, header(QStringLiteral("77")), QString());
        QVERIFY(r.error != QNetworkReply::NoError);
        QCOMPARE(r.status, 0);
        QCOMPARE(h.service->requestLog().last().status, 0);
        QCOMPARE(h.service->requestLog().last().route, Route::Api);
        // The echo route is never broken: the benchmark's baseline.
        QCOMPARE(h.post(h.service->echoUrl(kLoopback, h.apiPort), "abc").body, QByteArray("abc"));

        h.service->clearFaults();
        // With a 400 ms delay, a request that allows only 100 ms is cancelled by Qt. A request
        // without a timeout takes at least 350 ms, leaving 50 ms of slack for timer precision.
        h.service->setFault(Fault::SlowReply);
        h.service->setSlowReplyDelay(std::chrono::milliseconds(400));
        r = h.request(s, header(QStringLiteral("77")), QString(), {}, 100);
        QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
        QElapsedTimer timer;
        timer.start();
        r = h.request(s, header(QStringLiteral("77")), QString());
        QCOMPARE(r.status, 200);
        QVERIFY(timer.elapsed() >= 350);
        h.service->clearFaults();
        // After clearFaults the same request answers 200 again.
        QCOMPARE(h.request(s, header(QStringLiteral("77")), QString()).status, 200);
    }

    // Under slowDrip the whole answer arrives, one byte per read, and the connection closes after
    // its last byte when the request asked for that.
    void slowDripSendsTheAnswerByteByByte()
    {
        // A raw socket is used so that individual reads can be counted; QNetworkReply would merge
        // them. The 1 ms drip interval keeps the test short.
        Harness h;
        h.service->setFault(Fault::SlowDrip);
        h.service->setDripInterval(std::chrono::milliseconds(1));
        QTcpSocket socket;
        QByteArray received;
        int reads = 0;
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
            received += socket.readAll();
            ++reads;
        });
        QSignalSpy closed(&socket, &QTcpSocket::disconnected);
        socket.connectToHost(kLoopback, h.apiPort);
        // The path is unknown, so the answer is the 404 "not found" page. "Connection: close" asks
        // the service to close the socket after the last byte.
        socket.write("POST /nowhere HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n\r\n");
        QVERIFY(closed.wait(10000));
        QVERIFY2(received.startsWith("HTTP/1.1 404 Not Found\r\n"), received.constData());
        QVERIFY(received.endsWith("\r\n\r\nnot found\n"));
        // Reads may merge, so requiring more reads than half the bytes still shows that the answer
        // was dripped.
        QVERIFY2(reads > received.size() / 2, qPrintable(QString::number(reads)));
        QVERIFY(h.service->requestLog().last().faults.contains(Fault::SlowDrip));
    }

    // Work code 71 replies 300 ms late, 72 at once. 72 is sent second but must finish first, so
    // the service handles requests concurrently, not in arrival order.
    void workCodeDelayAnswersOutOfOrder()
    {
        Harness h;
        const ClientSession s = h.makeSession();
        WorkCodeReply late;
        late.data = QStringLiteral("늦은 응답");
        late.delayMs = 300;
        h.service->setWorkCodeReply(QStringLiteral("71"), late);
        // Built here rather than with Harness::post, because that call would wait for each reply
        // before the next request was sent.
        const auto send = [&](const QString& workCode) {
            QNetworkRequest request(h.service->apiUrl(kLoopback, h.apiPort));
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            return h.nam.post(request, "H=" + encryptField(s.session, header(workCode).toUtf8()) +
                                           "&D=&S=" + s.id.toLatin1() + "&F1=&F2=&F3=");
        };
        QStringList finished;
        QNetworkReply* first = send(QStringLiteral("71"));
        QNetworkReply* second = send(QStringLiteral("72"));
        // Connected after posting; the replies can only finish once QTRY_COMPARE runs the event
        // loop.
        connect(first, &QNetworkReply::finished, this, [&finished] { finished << QStringLiteral("71"); });
        connect(second, &QNetworkReply::finished, this, [&finished] { finished << QStringLiteral("72"); });
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished, (QStringList{"72", "71"}));
        QString data;
        QCOMPARE(
            decryptField(s.session, jsonObject(first->readAll()).value("D").toString().toLatin1(), &data), 0);
        QCOMPARE(data, late.data);
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        first->deleteLater();
        second->deleteLater();
    }

    // Unreadable headers get H "SESSION" with an empty D. A data field that fails to decrypt gets
    // an error reply under the session's key.
    void undecryptableRequestsAndSessionIds()
    {
        Harness h;
        const ClientSession s = h.makeSession();
        const QUrl api = h.service->apiUrl(kLoopback, h.apiPort);
        // A header that is no frame, and one made for another server key: "SESSION".
        for (const QByteArray& body : {QByteArray("H=abc&D=&S=x&F1=&F2=&F3="), QByteArray()}) {
            const QJsonObject json = jsonObject(h.post(api, body).body);
            QCOMPARE(json.value("H").toString(), QStringLiteral("SESSION"));
            QCOMPARE(json.value("D").toString(), QString());
        }
        // A data field that does not decrypt: the fixture's failure code, under the session.
        const QByteArray broken = "H=" + encryptField(s.session, header("77").toUtf8()) +
                                  "&D=000000004AAAA&S=" + s.id.toLatin1() + "&F1=&F2=&F3=";
        QString plain;
        QCOMPARE(decryptField(s.session,
                              jsonObject(h.post(api, broken).body).value("H").toString().toLatin1(), &plain),
                 0);
        // section(u'^', 1, 1) is the second '^' field, where the fixture's failure code appears.
        QCOMPARE(plain.section(u'^', 1, 1), QStringLiteral("E1"));

        // Under a good key, an S the stand-in never handed out, the empty one too, is refused as a
        // server refusing an unknown session does; with the check off it goes through.
        ClientSession stranger = s;
        // A 24-character id and an empty one are both refused, and each is logged with an outcome
        // naming it unknown.
        for (const QString& id : {QStringLiteral("UnknownSessionId00000000"), QString()}) {
            stranger.id = id;
            QCOMPARE(jsonObject(h.request(stranger, header("77"), QString()).body).value("H").toString(),
                     QStringLiteral("SESSION"));
            QVERIFY(h.service->requestLog().last().outcome.contains(QStringLiteral("unknown")));
        }
        // With the check off, the same unknown id gets a reply that decrypts under the session's
        // key.
        h.service->setCheckSessionId(false);
        QCOMPARE(decryptField(s.session,
                              jsonObject(h.request(stranger, header("77"), QString()).body)
                                  .value("H")
                                  .toString()
                                  .toLatin1(),
                              &plain),
                 0);
        // Turning the check back on leaves the real session id valid, since sessionIds still holds
        // it.
        h.service->setCheckSessionId(true);
        QVERIFY(h.service->sessionIds().contains(s.id));
        QCOMPARE(decryptField(
                     s.session,
                     jsonObject(h.request(s, header("77"), QString()).body).value("H").toString().toLatin1(),
                     &plain),
                 0);
    }

    // Push-check listeners are two distinct non-zero ports. Each answer is logged with the local
    // port it came in on, and each route answers only on the ports of its own role.
    void pushCheck()
    {
        Harness h;
        const quint16 ipns = h.service->port(PortRole::PushCheck, 0);
        const quint16 other = h.service->port(PortRole::PushCheck, 1);
        QVERIFY(ipns != 0 && other != 0 && ipns != other);
        // The name contains a space and '&', which must survive URL encoding: the logged outcome
        // quotes it exactly.
        QCOMPARE(
            h.post(h.service->pushCheckUrl(QStringLiteral("a b&c"), kLoopback, ipns), QByteArray()).status,
            200);
        RequestLogEntry logged = h.service->requestLog().last();
        QCOMPARE(logged.route, Route::PushCheck);
        QCOMPARE(logged.localPort, ipns);
        QVERIFY(logged.outcome.contains(QStringLiteral("\"a b&c\"")));

        // The status set here applies to the push-check answers that follow, on either push port.
        h.service->setPushCheckStatus(503);
        const HttpResult r =
            h.post(h.service->pushCheckUrl(QStringLiteral("7"), kLoopback, other), QByteArray());
        QCOMPARE(r.status, 503);
        QCOMPARE(h.service->requestLog().last().localPort, other);
        // Each route only on its own ports.
        QUrl wrong = h.service->pushCheckUrl(QStringLiteral("7"), kLoopback, h.apiPort);
        QCOMPARE(h.post(wrong, QByteArray()).status, 404);
        QCOMPARE(h.post(h.service->sessionUrl(kLoopback, ipns), QByteArray()).status, 404);
        QCOMPARE(h.get(h.service->sessionUrl(kLoopback, h.apiPort)).status, 405);
    }

    void logEscapesControlCharacters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("printedSession"); // the session id: its first 8 characters
        QTest::newRow("NUL") << QStringLiteral("ab%1cd").arg(QChar(0)) << "ab\\x00cd"
                             << "ab\\x00cd";
        QTest::newRow("carriage return and line feed") << "a\r\nb"
                                                       << "a\\x0D\\x0Ab"
                                                       << "a\\x0D\\x0Ab";
        QTest::newRow("ESC") << "\x1b[31mred\x1b[0m"
                             << "\\x1B[31mred\\x1B[0m"
                             << "\\x1B[31mred...";
        QTest::newRow("DEL and a C1 control") << QStringLiteral("a\x7f b\u009b c") << "a\\x7F b\\x9B c"
                                              << "a\\x7F b\\x9B c";
        QTest::newRow("line separator and right-to-left override")
            << QStringLiteral("a\u2028b\u202ec") << "a\\u2028b\\u202Ec"
            << "a\\u2028b\\u202Ec";
        QTest::newRow("backslash") << "C:\\x00"
                                   << "C:\\\\x00"
                                   << "C:\\\\x00";
        QTest::newRow("Korean text") << QStringLiteral("홍길동 어르신, 방문 완료 (A009)")
                                     << QStringLiteral("홍길동 어르신, 방문 완료 (A009)")
                                     << QStringLiteral("홍길동 어르신,...");
    }
    void logEscapesControlCharacters()
    {
        QFETCH(QString, value);
        QFETCH(QString, printed);
        QFETCH(QString, printedSession);
        Harness h;
        const quint16 push = h.service->port(PortRole::PushCheck, 0);

        static QStringList messages;
        messages.clear();
        // Only the service's own category is collected, so exactly one line per request is
        // expected.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (qstrcmp(context.category, "hc.localservice") == 0)
                    messages << message;
            });
        const HttpResult pushed = h.post(h.service->pushCheckUrl(value, kLoopback, push), QByteArray());
        // D and S are the same raw value, percent-encoded as a form. There is no H, yet the page
        // still answers 200.
        const QByteArray form =
            "D=" + QUrl::toPercentEncoding(value) + "&S=" + QUrl::toPercentEncoding(value);
        const HttpResult paged =
            h.post(h.service->pageUrl(QStringLiteral("noticePagePath"), kLoopback, h.apiPort), form);
        qInstallMessageHandler(previous);

        QCOMPARE(pushed.status, 200);
        QCOMPARE(paged.status, 200);
        // The request log keeps the values as they came; only the printed line is escaped.
        const QList<RequestLogEntry> log = h.service->requestLog();
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(0).outcome.contains(u'"' + value + u'"'));
        QCOMPARE(log.at(1).data, value);
        QCOMPARE(log.at(1).sessionId, value);

        QCOMPARE(messages.size(), 2);
        // Other_Control covers C0 and C1 codes but not U+2028 or U+202E. Those two are checked by
        // the expected escaped forms below.
        for (const QString& message : std::as_const(messages)) {
            for (const QChar c : message)
                QVERIFY2(c.category() != QChar::Other_Control,
                         qPrintable(message.toUtf8().toPercentEncoding()));
        }
        // messages.at(0) belongs to the push check, which was posted first, and messages.at(1) to
        // the page request.
        QVERIFY2(messages.at(0).contains(QStringLiteral("push check for \"%1\": status 200").arg(printed)),
                 qPrintable(messages.at(0)));
        QVERIFY2(messages.at(1).contains(QStringLiteral(" D=\"%1\" S=%2 ").arg(printed, printedSession)),
                 qPrintable(messages.at(1)));
    }

    // An empty port list for a role starts no listener of that role, so each row asks for a
    // different mix of API and push-check listeners.
    void programServesOnePortOfEachKind_data()
    {
        QTest::addColumn<bool>("withApi");
        QTest::addColumn<bool>("withPush");
        QTest::newRow("one API port and one push port") << true << true;
        QTest::newRow("one API port only") << true << false;
        QTest::newRow("one push port only") << false << true;
    }
    void programServesOnePortOfEachKind()
    {
        QFETCH(bool, withApi);
        QFETCH(bool, withPush);
        // Both ports are free at this moment. An empty string for a role gives that role no port,
        // and the push list and push read roles are always left empty.
        const QList<quint16> ports = twoFreePorts();
        const QString api = withApi ? QString::number(ports.at(0)) : QString();
        const QString push = withPush ? QString::number(ports.at(1)) : QString();
        // An address of this run's own: the notification service takes its fixed port there.
        const QHostAddress own = ListenSpec::processLoopbackAddress(kProgramHost);
        QTemporaryDir data;
        QVERIFY(data.isValid());

        QProcess program;
        // The banner ends with the push check's URL (or the notice page's).
        const QByteArray banner = startProgram(
            program,
            {QStringLiteral("--listen"), own.toString(), QStringLiteral("--api-ports"), api,
             QStringLiteral("--push-ports"), push, QStringLiteral("--push-list-ports"), QString(),
             QStringLiteral("--push-read-ports"), QString(), QStringLiteral("--data-folder"), data.path()},
            withPush ? "push " : "notice ");
        // startProgram's qFail cannot leave this function, so the test stops here itself.
        if (QTest::currentTestFailed())
            return;
        const QString host = own.toString() + u':';
        // Each listening line appears exactly when its role was given a port.
        QCOMPARE(banner.contains("listening on " + (host + api).toUtf8() + " (API, set-up, pages)"), withApi);
        QCOMPARE(banner.contains("listening on " + (host + push).toUtf8() + " (push check)"), withPush);

        const QUrl setupUrl = printedUrl(banner, "set-up ");
        QCOMPARE(setupUrl.isEmpty(), !withApi);
        if (withApi) {
            // The set-up answer from the running program has three fields, with a 24-character
            // alphanumeric id and a third field of "2.1.5".
            QCOMPARE(setupUrl.port(), int(ports.at(0)));
            const HttpResult setup = postEmpty(setupUrl);
            QCOMPARE(setup.status, 200);
            const QList<QByteArray> fields = setup.body.split('^');
            QCOMPARE(fields.size(), 3);
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{24}$"))
                        .match(QString::fromLatin1(fields.at(0)))
                        .hasMatch());
            QCOMPARE(fields.at(2), QByteArray("2.1.5"));
        }
        const QUrl pushUrl = printedUrl(banner, "push ");
        QCOMPARE(pushUrl.isEmpty(), !withPush);
        if (withPush) {
            QCOMPARE(pushUrl.port(), int(ports.at(1)));
            const HttpResult checked = postEmpty(pushUrl);
            QCOMPARE(checked.status, 200);
            // The push check answers 200 with an empty body.
            QCOMPARE(checked.body, QByteArray());
        }

        stopProgram(program);
    }

    // Two stand-ins with different listen addresses run side by side on the fixture's own ports
    // (their notification services among them) and share a data folder: each keeps the post
    // token of its own notification service there (0600), and a post reaches the one whose
    // address it names only with that token. A token file that is missing or holds another token:
    // the poster says so and exits 1. A stopped stand-in removes its token file.
    void twoStandInsSideBySide()
    {
        // Two of this program's own loopback addresses, next to each other. Both instances use the
        // fixture's fixed ports, which is possible only because their addresses differ.
        const QHostAddress first = ListenSpec::processLoopbackAddress(kProgramHost);
        const QHostAddress second = ListenSpec::processLoopbackAddress(kProgramHost + 1);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const auto standIn = [&](const QHostAddress& address) {
            return QStringList{QStringLiteral("--listen"), address.toString(),
                               QStringLiteral("--data-folder"), data.path()};
        };
        QProcess one;
        // Each instance's banner ends with the push-check URL, so startProgram waits for "push ".
        const QByteArray bannerOne = startProgram(one, standIn(first), "push ");
        if (QTest::currentTestFailed())
            return;
        QProcess two;
        const QByteArray bannerTwo = startProgram(two, standIn(second), "push ");
        if (QTest::currentTestFailed())
            return;
        // The banners must show the notification service on port 8700 at each instance's own
        // address. Its token file must exist with no read or write rights for group or others.
        for (const auto& [banner, address] : {std::pair{bannerOne, first}, std::pair{bannerTwo, second}}) {
            const QString line =
                QStringLiteral("listening on %1:8700 (notifications").arg(address.toString());
            QVERIFY2(QString::fromUtf8(banner).contains(line), banner.constData());
            const QFileInfo token(NotificationRelay::tokenFilePath(data.path(), address, 8700));
            QVERIFY(token.exists());
            QCOMPARE(token.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
        }

        // With the token: taken (no app is registered, so nobody got it).
        auto [code, output] = postMessage(standIn(second));
        QCOMPARE(code, 1);
        QVERIFY2(output.contains(QStringLiteral("no app is registered")), qPrintable(output));

        // The first stand-in's token file holding the second's token: refused by the first.
        const QString firstToken = NotificationRelay::tokenFilePath(data.path(), first, 8700);
        const QString secondToken = NotificationRelay::tokenFilePath(data.path(), second, 8700);
        // The first instance's file now holds the second instance's token, so the first instance
        // refuses the post.
        QFile::remove(firstToken);
        QVERIFY(QFile::copy(secondToken, firstToken));
        std::tie(code, output) = postMessage(standIn(first));
        QCOMPARE(code, 1);
        QVERIFY2(output.contains(QStringLiteral("wrong token")), qPrintable(output));

        // No token file: said so.
        QFile::remove(firstToken);
        std::tie(code, output) = postMessage(standIn(first));
        QCOMPARE(code, 1);
        QVERIFY2(output.contains(QStringLiteral("token file")), qPrintable(output));

        stopProgram(one);
        stopProgram(two);
        // Stopping the second instance removes its token file. The first one's file was already
        // removed by the test.
        QVERIFY(!QFileInfo::exists(secondToken));
    }

    // Each row is a page key, the D text and fragments the HTML must contain. An unknown notice
    // code is shown escaped inside bold tags. The Base64-looking D texts are passed as they stand.
    void webPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("notice A009") << "noticePagePath"
                                     << "A009" << QStringList{"서버 점검 안내 (A009)"};
        QTest::newRow("notice A001") << "noticePagePath"
                                     << "A001" << QStringList{"서버 연결 안내 (A001)"};
        QTest::newRow("notice, another code, escaped") << "noticePagePath"
                                                       << "<A010>" << QStringList{"<b>&lt;A010&gt;</b>"};
        // The header names a user who has agreed: the terms as agreed, not the agreement form.
        QTest::newRow("terms page") << "termsPagePath"
                                    << "" << QStringList{"<h1>이용약관</h1>", "제1조 (목적)"};
        QTest::newRow("recipient's page without a login")
            << "careRecordPagePath"
            << "UkVDSVAwMQ==^R0001^1^"
            << QStringList{"<h1>급여제공기록지 보기</h1>", "조회할 수 있는 수급자 정보가 없습니다."};
        QTest::newRow("schedule of an agency")
            << "schedulePagePath"
            << "QUdFTkNZMDE=^A0001^20240305^"
            << QStringList{"<p>행복 재가센터, 2024년 3월 5일 (화)</p>", "<th>수급자</th>"};
    }
    void webPages()
    {
        QFETCH(QString, page);
        QFETCH(QString, data);
        QFETCH(QStringList, expected);
        Harness h;
        const ClientSession s = h.makeSession();
        // The header carries work code "00". D goes as percent-encoded plain text, the way page
        // requests send it.
        const QByteArray body = "H=" + encryptField(s.session, header("00").toUtf8()) +
                                "&D=" + percentEncode(data) + "&S=" + s.id.toLatin1();
        const HttpResult r = h.post(h.service->pageUrl(page, kLoopback, h.apiPort), body);
        QCOMPARE(r.status, 200);
        const QString html = QString::fromUtf8(r.body);
        for (const QString& text : expected)
            QVERIFY2(html.contains(text), qPrintable(text));
        // The log records the page key, the work code from the decrypted header, and the data as
        // given.
        const RequestLogEntry logged = h.service->requestLog().last();
        QCOMPARE(logged.pageKey, page);
        QCOMPARE(logged.workCode, QStringLiteral("00"));
        QCOMPARE(logged.data, data);
        // Pages also load by GET, without a body.
        QCOMPARE(h.get(h.service->pageUrl(page, kLoopback, h.apiPort)).status, 200);
    }

    // The next evaluation is a working day: 74 days after today, moved past weekends and public
    // holidays (삼일절, 설날 with its substitute day, 추석, a substitute 개천절).
    void evaluationDateIsAWorkingDay_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("shown");
        // The first row's date is already a working day after 74 days, so it is shown unmoved. The
        // other rows each land on a weekend or a listed holiday and are moved to the next working
        // day.
        QTest::newRow("a Friday") << QDate(2026, 1, 5) << "2026년 3월 20일 (금)";
        QTest::newRow("on 삼일절") << QDate(2026, 12, 17) << "2027년 3월 2일 (화)";
        QTest::newRow("a Sunday before 삼일절") << QDate(2026, 12, 16) << "2027년 3월 2일 (화)";
        QTest::newRow("설날 and its substitute day") << QDate(2026, 11, 24) << "2027년 2월 10일 (수)";
        QTest::newRow("추석 and a weekend") << QDate(2026, 7, 12) << "2026년 9월 28일 (월)";
        QTest::newRow("a Sunday before a substitute 개천절") << QDate(2026, 7, 22) << "2026년 10월 6일 (화)";
    }
    void evaluationDateIsAWorkingDay()
    {
        QFETCH(QDate, today);
        QFETCH(QString, shown);
        // Empty account and history books are enough, since the evaluation date depends only on
        // the given day.
        const AccountBook accounts;
        const HistoryBook history;
        // values is asked for the page of the evaluation-date link, with empty data and no further
        // values, for the row's day.
        const PageValues v = PageContent(accounts, history)
                                 .values(hc::HiddenConfig::keyName(hc::HiddenKey::EvaluationDateLinkText),
                                         QString(), {}, today);
        QCOMPARE(v.text.value(QStringLiteral("evaluationDate")), shown);
    }

    // Every form of the viewer is its blank form under its title: tables of labelled blanks (check
    // boxes kept with their labels), the date and signature lines; never the form code, the
    // requester's number or a "fill in the blanks" note without blanks.
    void formViewerShowsBlankForms()
    {
        // The form coded RE0001 is fetched through the key-view path with a requester number and
        // form code in its query. Every other form goes through the other viewer path with
        // file=<code>.
        for (const ViewerForm& form : viewerForms()) {
            const bool keyView = form.code == QLatin1String("RE0001");
            const FormViewerAnswer answer =
                keyView ? formViewerAnswer(QStringLiteral("/ClipReport4/crtRptKeyView.do"),
                                           QStringLiteral("dmndNo=01012345678&docFormCd=RE0001"))
                        : formViewerAnswer(QStringLiteral("/ClipReport4/pdfView.do"),
                                           QStringLiteral("file=") + form.code);
            QCOMPARE(answer.status, 200);
            const QString html = QString::fromUtf8(answer.html);
            QVERIFY2(html.contains(QStringLiteral("<h1>") + form.title + QStringLiteral("</h1>")),
                     qPrintable(html));
            // At least two tables, a blank cell and the signature line are required of every form.
            QVERIFY2(html.count(QStringLiteral("<table>")) >= 2, qPrintable(html));
            QVERIFY2(html.contains(QStringLiteral("<td class=\"blank\">")), qPrintable(html));
            QVERIFY2(html.contains(QStringLiteral("(서명 또는 인)")), qPrintable(html));
            // Each check box stays on one line with its label ("□ 기타 (　　　)").
            QCOMPARE(html.count(QStringLiteral("<span style=\"white-space:nowrap\">□ ")),
                     html.count(QStringLiteral("□")));
            // Neither the form code nor the requester's number from the key-view query may appear,
            // and neither may the words for form number, request number or blank.
            for (const QString& inner : {form.code, QStringLiteral("서식번호"), QStringLiteral("요청번호"),
                                         QStringLiteral("01012345678"), QStringLiteral("빈칸")})
                QVERIFY2(!html.contains(inner), qPrintable(inner + "\n" + html));
        }
        // Looks up a title by form code, returning an empty string when no form has that code.
        const auto title = [](const char* code) {
            for (const ViewerForm& form : viewerForms()) {
                if (form.code == QLatin1String(code))
                    return form.title;
            }
            return QString();
        };
        QCOMPARE(title("IA0002"), QStringLiteral("복지용구 추가 급여 신청서"));
    }

    // A page the fixture has no HTML for names itself by its title, never by its internal name,
    // and shows nothing of the request; HTML fragments go in as given, texts escaped.
    void builtInPageAndFragments()
    {
        // A catalog with no pages renders its built-in page. The arguments are page key, work code
        // and data, and none of them may show in the page.
        const PageCatalog catalog({}, *hc::HiddenConfig::current());
        const QString page =
            QString::fromUtf8(catalog.render(QStringLiteral("planPagePath"), "88", "x&y^R0001^"));
        QVERIFY2(page.contains(QStringLiteral("<h1>서비스 계획보기</h1>")), qPrintable(page));
        for (const char* inner : {"planPagePath", "x&", "R0001", "88"})
            QVERIFY2(!page.contains(QLatin1String(inner)), inner);

        // In one fragment, {{name}} gets escaped text and {{html:rows}} gets raw HTML, while
        // {{html:none}}, which has no value, stays as written.
        PageSet set;
        set.byData.insert(QString(), "<p>{{name}}</p>{{html:rows}}{{html:none}}");
        const PageCatalog fixed({{QStringLiteral("planPagePath"), set}}, *hc::HiddenConfig::current());
        QCOMPARE(
            fixed.render(QStringLiteral("planPagePath"), "88", "", {{"name", "<b>"}}, {{"rows", "<tr>"}}),
            QByteArray("<p>&lt;b&gt;</p><tr>{{html:none}}"));
    }

    // A page path's pages by the request: its data text first, then an entry for items of the
    // address's query ("?seq=2", every item present), then the entry for any request.
    void pagesByDataAndQuery_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("page");
        QTest::newRow("no query") << ""
                                  << ""
                                  << "any";
        QTest::newRow("seq=1") << ""
                               << "seq=1"
                               << "one";
        QTest::newRow("seq=2") << ""
                               << "seq=2"
                               << "two";
        QTest::newRow("seq=2 among other items") << ""
                                                 << "loginId=01012345678&seq=2"
                                                 << "two";
        QTest::newRow("seq=22") << ""
                                << "seq=22"
                                << "any";
        QTest::newRow("seq without a value") << ""
                                             << "seq"
                                             << "any";
        QTest::newRow("escaped item") << ""
                                      << "s%65q=1"
                                      << "one";
        QTest::newRow("both items of a two-item entry") << ""
                                                        << "seq=3&lang=ko"
                                                        << "three in Korean";
        QTest::newRow("one item of a two-item entry") << ""
                                                      << "seq=3"
                                                      << "any";
        QTest::newRow("data before the query") << "A009"
                                               << "seq=2"
                                               << "code";
        QTest::newRow("unknown data, query") << "A010"
                                             << "seq=2"
                                             << "two";
    }
    void pagesByDataAndQuery()
    {
        QFETCH(QString, data);
        QFETCH(QString, query);
        QFETCH(QString, page);
        PageSet set;
        // The empty key is the entry for any request. Keys starting with '?' match query items,
        // and other keys match the data text.
        set.byData.insert(QString(), "any");
        set.byData.insert(QStringLiteral("?seq=1"), "one");
        set.byData.insert(QStringLiteral("?seq=2"), "two");
        set.byData.insert(QStringLiteral("?seq=3&lang=ko"), "three in Korean");
        set.byData.insert(QStringLiteral("A009"), "code");
        const PageCatalog catalog({{QStringLiteral("noticeLinkPath"), set}}, *hc::HiddenConfig::current());
        QCOMPARE(
            QString::fromUtf8(catalog.render(QStringLiteral("noticeLinkPath"), "93", data, {}, {}, query)),
            page);
        // The "*" entry is chosen the same way for a page of its own.
        const PageCatalog any({{QStringLiteral("*"), set}}, *hc::HiddenConfig::current());
        QCOMPARE(QString::fromUtf8(any.render(QStringLiteral("planPagePath"), "88", data, {}, {}, query)),
                 page);
    }

    // A login's view of a page ("@recipient") comes before its data and query; a page without
    // that view is chosen as for any request.
    void pagesByView()
    {
        // The view comes first: the recipient view chooses "@recipient" over the data "A009". With
        // no view, "A009" is chosen. The agreed view has no entry here, so with empty data the
        // choice falls to "any".
        PageSet set;
        set.byData.insert(QString(), "any");
        set.byData.insert(QStringLiteral("A009"), "code");
        set.byData.insert(QStringLiteral("@recipient"), "recipient view");
        const PageCatalog catalog({{QStringLiteral("contractStatusLinkText"), set}},
                                  *hc::HiddenConfig::current());
        const QString key = QStringLiteral("contractStatusLinkText");
        QCOMPARE(catalog.render(key, "82", "A009", {}, {}, {}, PageCatalog::kRecipientView),
                 QByteArray("recipient view"));
        QCOMPARE(catalog.render(key, "82", "A009", {}, {}, {}, QString()), QByteArray("code"));
        QCOMPARE(catalog.render(key, "82", "", {}, {}, {}, PageCatalog::kAgreedView), QByteArray("any"));
    }

    // A non-loopback address is refused before anything listens. A taken API port makes start fail
    // with that port named in the error, and no listener is left open.
    void listeningIsLoopbackOnly()
    {
        QString error;
        std::optional<Fixture> fixture = Fixture::fromFile(fixturePath(), &error);
        QVERIFY(fixture);
        LocalService service(std::move(*fixture));
        // freePorts takes the address as given; start is what refuses it.
        ListenSpec spec = ListenSpec::freePorts(QHostAddress(QStringLiteral("192.0.2.1")));
        QVERIFY(!service.start(spec));
        QVERIFY(service.error().contains(QStringLiteral("not a loopback address")));

        QTcpServer taken;
        QVERIFY(taken.listen(kLoopback));
        spec = ListenSpec::freePorts(kLoopback);
        // A single API port that the local QTcpServer already holds.
        spec.apiPorts = {taken.serverPort()};
        QVERIFY(!service.start(spec));
        QVERIFY(service.error().contains(QString::number(taken.serverPort())));
        QVERIFY(service.listeners().isEmpty());
    }

    void listenSpecFollowsTheHiddenValues()
    {
        QString error;
        const std::optional<Fixture> fixture = Fixture::fromFile(fixturePath(), &error);
        QVERIFY(fixture);
        // Offset 0 gives the fixture's own ports. Offset 100 moves the push-check ports by 100,
        // 9800 becoming 9900. Offset 60000 fails, since 9800 + 60000 would be past the 16-bit port
        // range.
        std::optional<ListenSpec> spec = ListenSpec::fromFixture(*fixture, 0, &error);
        QVERIFY(spec);
        QCOMPARE(spec->addresses, QList<QHostAddress>{kLoopback});
        QCOMPARE(spec->apiPorts, (QList<quint16>{6001, 6002, 6003, 6011, 6012, 6013, 8002}));
        QCOMPARE(spec->pushCheckPorts, (QList<quint16>{9700, 9800}));
        QCOMPARE(ListenSpec::fromFixture(*fixture, 100, &error)->pushCheckPorts,
                 (QList<quint16>{9800, 9900}));
        QVERIFY(!ListenSpec::fromFixture(*fixture, 60000, &error));

        // Both values pass through encodeHiddenString, as the hidden config expects.
        const QString json = QStringLiteral("{\"hostS\":\"%1\",\"apiPath\":\"%2\"}")
                                 .arg(hc::encodeHiddenString(QStringLiteral("127.0.0.7")),
                                      hc::encodeHiddenString(QStringLiteral("x/api")));
        auto loaded = hc::HiddenConfig::fromJson(json.toUtf8());
        QVERIFY(loaded.config);
        // The config is installed only long enough to build the spec and the service. It is reset
        // before any check, so a failed check cannot leave it in place for later tests.
        hc::HiddenConfig::install(*loaded.config);
        spec = ListenSpec::fromFixture(*fixture, 0, &error);
        LocalService service(*fixture);
        hc::HiddenConfig::resetToDefaults();
        QVERIFY(spec);
        // The extra host from the hidden config is added after the loopback address.
        QCOMPARE(spec->addresses,
                 (QList<QHostAddress>{kLoopback, QHostAddress(QStringLiteral("127.0.0.7"))}));
        // The service was built under the installed config and still gives its API path after the
        // reset.
        QCOMPARE(service.apiUrl(kLoopback, 1).path(), QStringLiteral("/vemona/x/api"));
    }

    // An empty "named" means the JSON must be accepted. Otherwise loading must fail with an error
    // that names that member path.
    void fixtureChecks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("named");
        const QByteArray pki =
            R"("pki":{"certificate":"tests/data/pki/server.der","privateKey":"tests/data/pki/server.key.pem"})";
        QTest::newRow("fine") << "{" + pki + "}" << QString();
        QTest::newRow("not an object") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("unknown member") << "{" + pki + R"(,"sesion":{}})"
                                        << "\"sesion\"";
        // With no "pki" member the fixture falls back to the development PKI, so it loads. A "pki"
        // with only one of its two files is refused.
        QTest::newRow("no pki: the development PKI of the checkout") << QByteArray("{}") << QString();
        QTest::newRow("no private key")
            << QByteArray(R"({"pki":{"certificate":"tests/data/pki/server.der"}})") << "\"pki\"";
        QTest::newRow("no certificate")
            << QByteArray(R"({"pki":{"privateKey":"tests/data/pki/server.key.pem"}})") << "\"pki\"";
        QTest::newRow("missing file")
            << QByteArray(R"({"pki":{"certificate":"nowhere.der"}})") << "\"pki.certificate\"";
        QTest::newRow("cipher code") << "{" + pki + R"(,"session":{"cipherCode":40}})"
                                     << "\"session.cipherCode\"";
        QTest::newRow("short option with the extra field")
            << "{" + pki + R"(,"session":{"optionHex":"0101"}})"
            << "\"session.optionHex\"";
        // Option bytes are refused on a type-3 certificate frame, and a two-byte option is refused
        // together with the extra field.
        QTest::newRow("option on a type-3 frame")
            << "{" + pki + R"(,"session":{"certificateFrameType":3,"optionHex":"0001"}})"
            << "\"session.optionHex\"";
        QTest::newRow("work code of three characters") << "{" + pki + R"(,"workCodes":{"061":{}}})"
                                                       << "\"workCodes.061\"";
        QTest::newRow("message with a field separator")
            << "{" + pki + R"(,"workCodes":{"06":{"message":"a^b"}}})"
            << "\"workCodes.06.message\"";
        QTest::newRow("unknown fault") << "{" + pki + R"(,"faults":{"on":["slow"]}})"
                                       << "\"faults.on\"";
        QTest::newRow("page for a query")
            << "{" + pki +
                   R"(,"pages":{"noticeLinkPath":{"?seq=2":"localservice/fixtures/pages/notice.html"}}})"
            << QString();
        // Query keys need a value, and view keys must be views the catalog knows.
        QTest::newRow("page for a query item without a value")
            << "{" + pki +
                   R"(,"pages":{"noticeLinkPath":{"?seq":"localservice/fixtures/pages/notice.html"}}})"
            << "\"pages.noticeLinkPath.?seq\"";
        QTest::newRow("page for a view")
            << "{" + pki +
                   R"(,"pages":{"termsPagePath":{"@agreed":"localservice/fixtures/pages/notice.html"}}})"
            << QString();
        QTest::newRow("page for an unknown view")
            << "{" + pki +
                   R"(,"pages":{"termsPagePath":{"@manager":"localservice/fixtures/pages/notice.html"}}})"
            << "\"pages.termsPagePath.@manager\"";
    }
    void fixtureChecks()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, named);
        QString error;
        // HC_SOURCE_DIR is passed as the fixture's base directory, the same directory fixturePath
        // uses.
        const std::optional<Fixture> fixture = Fixture::fromJson(json, QStringLiteral(HC_SOURCE_DIR), &error);
        QCOMPARE(fixture.has_value(), named.isEmpty());
        // contains of an empty string is always true, so accepted rows are checked by has_value
        // alone.
        QVERIFY2(error.contains(named), qPrintable(error));
    }

private:
    // A session string made from the development server's certificate frame, without HTTP.
    QByteArray makeDirectSession(int certificateType)
    {
        std::string frame;
        if (kovrin::server::makeCertificateFrame(m_identity.certificate(), kovrin::Seed, frame,
                                                 certificateType) != 0)
            qFatal("certificate frame");
        const QByteArray ca = readFile(developmentPkiFile(QStringLiteral("ca.der")));
        char* session = nullptr;
        if (Kovrin_MakeSessionKey(frame.c_str(), &session,
                                  reinterpret_cast<const unsigned char*>(ca.constData()),
                                  long(ca.size())) != 0)
            qFatal("session");
        const QByteArray text(session);
        Kovrin_Free(session);
        return text;
    }

    // Loaded once in initTestCase from the development server's certificate and key; the
    // EnvelopeCodec in malformedFields decrypts with it.
    kovrin::server::ServerIdentity m_identity;
    // Filled for types 100 and 3 only; value() gives an empty session for any other type.
    QHash<int, QByteArray> m_sessions; // by certificate frame type
};

// Runs the tests under a QCoreApplication, which gives the event loop the network replies,
// QProcess and the signal spies need without a GUI.
QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_localservice.moc"
