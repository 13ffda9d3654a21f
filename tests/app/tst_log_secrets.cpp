// What the logs never show, through a whole run of the screens and the HTTP client against the
// in-process stand-in with every logging category on (debug included) and every message recorded:
// the intro screen's session set-up, a "06" login with a PIN, a "01" certification check, a "03"
// first PIN with a birth date, a "02" signature upload, web pages with data, a reply that is not
// JSON and a session refresh. No message of any category may hold a PIN, a certification number, a
// birth date, the session key or IV (Base64 or hex), a piece of the session string or of an
// encrypted field, signature data, the full login ID, or a whole set-up body.
#include "app/support/AppTestKit.h"
#include "net/support/NetTestSupport.h"
#include "ui/support/ShellTestKit.h"

#include "app/QVTIntroViewController.h"
#include "model/Settings.h"
#include "net/RequestFraming.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTBaseWebViewController.h"
#include "ui/WebRequestFactory.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QtTest>

using namespace hc;
using hc::test::settle;

namespace {

const QString kLoginID = QStringLiteral("01012345678");
const QString kLoginIDShown = QStringLiteral("*******5678");
const QString kPin = QStringLiteral("482916");
const QString kCertificationNumber = QStringLiteral("739104");
const QString kBirthDate = QStringLiteral("19560412");

// Records every message of every category (and of none), from any thread, while it lives, with
// the rules that switch every "hc.*" category on at every level.
class AllLogCapture
{
public:
    AllLogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("hc.*=true"));
        s_current = this;
        m_previous = qInstallMessageHandler(&AllLogCapture::handle);
    }
    ~AllLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    AllLogCapture(const AllLogCapture&) = delete;
    AllLogCapture& operator=(const AllLogCapture&) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    QString text() const { return messages().join(QLatin1Char('\n')); }
    QSet<QString> categories() const
    {
        QMutexLocker lock(&m_mutex);
        return m_categories;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        AllLogCapture* self = s_current;
        if (!self)
            return;
        QMutexLocker lock(&self->m_mutex);
        self->m_messages.append(message);
        self->m_categories.insert(QString::fromLatin1(context.category ? context.category : "default"));
    }

    inline static AllLogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
    QSet<QString> m_categories;
};

// A screen that sends work codes and hands every reply to the common reply step.
class WorkCodeScreen : public QVTBaseViewController
{
    Q_OBJECT
public:
    void send(const QString& workCode, const QString& data, const std::optional<QStringList>& files = {})
    {
        sendRequest(workCode, data, files,
                    [this](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
                           const std::optional<QString>& error) {
                        responseAPI(code, dictionary, error);
                        ++replies;
                    });
    }
    int replies = 0;
};

// 24-character windows of a text, every 8 characters: no piece of it may be logged.
QStringList pieces(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i + 24 <= text.size(); i += 8)
        out << text.mid(i, 24);
    return out;
}

QStringList keyForms(const kovrin::SecretBytes& bytes)
{
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return {QString::fromLatin1(raw.toBase64()), QString::fromLatin1(raw.toHex()),
            QString::fromLatin1(raw.toHex()).toUpper()};
}

} // namespace

class TestLogSecrets : public QObject
{
    Q_OBJECT

    std::unique_ptr<AllLogCapture> m_log;
    std::unique_ptr<test::ShellFixture> m_shell;
    std::unique_ptr<test::ServiceFixture> m_service;
    QPointer<ui::ViewController> m_root;

    void showRoot(ui::ViewController* root)
    {
        delete m_root.data();
        m_root = root;
        m_shell->window->setRootViewController(root);
        m_shell->window->makeKeyAndVisible();
        settle();
    }
    // Posts a web page body to the stand-in, as the page's web view does.
    void postPage(HiddenKey page, const QByteArray& body)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.post(makeRequestWithURL(m_service->pageURL(page)), body));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

private Q_SLOTS:
    void init()
    {
        m_log = std::make_unique<AllLogCapture>(); // first: the whole run is recorded
        m_shell = std::make_unique<test::ShellFixture>();
        m_service = std::make_unique<test::ServiceFixture>();
        m_service->appInfo->userInfo().setLoginID(kLoginID);
        QVTBaseViewController::setLogsReplyText(true); // the most the reply log ever shows
    }
    void cleanup()
    {
        QVTBaseViewController::setLogsReplyText(false);
        delete m_root.data();
        settle();
        m_service.reset();
        m_shell.reset();
        m_log.reset();
    }

    void logShowsNoSecrets_data()
    {
        QTest::addColumn<int>("frameType");
        QTest::newRow("container session") << 100;
        QTest::newRow("type-3 session (key in clear in every message)") << 3;
    }
    void logShowsNoSecrets()
    {
        QFETCH(int, frameType);
        if (frameType != 100)
            QVERIFY(Settings::setAllowLegacySessionTypes(QStringLiteral("Y")));
        QVERIFY(m_service->service->setCertificateFrameType(frameType));
        QStringList secrets{kPin, kCertificationNumber, kBirthDate, kLoginID};
        QStringList secretPieces; // of key material and file data: no 24-character window may show
        nettest::ServerSide server{localservice::developmentPkiBytes(QStringLiteral("server.der")),
                                   localservice::developmentPkiBytes(QStringLiteral("server.key.pem"))};

        // Session set-up by the intro screen.
        int handedOver = 0;
        showRoot(new QVTIntroViewController(true, [&handedOver] { ++handedOver; }));
        QTRY_COMPARE_WITH_TIMEOUT(handedOver, 1, 10000);
        const QString session = *Settings::E2ESessionKey();
        QVERIFY(server.learnSession(session));
        secrets << keyForms(server.keys().key) << keyForms(server.keys().iv);
        secretPieces << pieces(session.right(72)); // the key and IV, before the digest

        // Work codes that carry secrets, and a signature upload, through a screen.
        auto* screen = new WorkCodeScreen;
        showRoot(new ui::NavigationController(screen));
        const QString signature = QString::fromLatin1(
            (QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("signature strokes ").repeated(20)).toBase64());
        secretPieces << pieces(signature);
        const QString loginData = QStringLiteral("%1^token-abc^token-abc^").arg(kPin);
        screen->send(QStringLiteral("06"), loginData);
        screen->send(QStringLiteral("01"), QStringLiteral("%1^Y^").arg(kCertificationNumber));
        screen->send(QStringLiteral("03"), QStringLiteral("%1^%2^").arg(kBirthDate, kPin));
        screen->send(QStringLiteral("02"), QStringLiteral("Y^Y^N^"), QStringList{signature});
        QTRY_COMPARE_WITH_TIMEOUT(screen->replies, 4, 10000);
        for (const localservice::RequestLogEntry& entry : m_service->service->requestLog()) {
            if (entry.workCode == QLatin1String("02"))
                QCOMPARE(entry.fileLengths.value(0), signature.size()); // the signature was sent
        }
        for (const QByteArray& pair :
             m_service->client->getAPIBodyStringWithWorkCode(QStringLiteral("06"), loginData, std::nullopt)
                 .split('&')) {
            if (pair.startsWith("H=") || pair.startsWith("D="))
                secretPieces << pieces(QString::fromUtf8(pair.mid(2)).right(48)); // cipher text, digest
        }

        // Web pages with data: one shown in a web screen, one of a secret-carrying work code.
        const QByteArray notice =
            m_service->client->getURLBodyStringWithWorkCode(QStringLiteral("93"), QStringLiteral("A009"));
        showRoot(new QVTBaseWebViewController(
            makeWebRequestWithURL(m_service->pageURL(HiddenKey::NoticePagePath), notice),
            QStringLiteral("웹")));
        QCOMPARE(m_shell->webViews->created.last()->loads.value(0).body, notice);
        postPage(HiddenKey::NoticePagePath, notice);
        postPage(HiddenKey::NoticePagePath,
                 m_service->client->getURLBodyStringWithWorkCode(
                     QStringLiteral("33"), QStringLiteral("%1^%2^").arg(kBirthDate, kPin)));

        // A reply that is not JSON, then a reply field without a frame, which makes a new session.
        auto* second = new WorkCodeScreen;
        showRoot(new ui::NavigationController(second));
        m_service->service->setFault(localservice::Fault::NonJsonBody);
        second->send(QStringLiteral("06"), loginData);
        QTRY_COMPARE_WITH_TIMEOUT(second->replies, 1, 10000);
        m_service->service->clearFaults();
        m_service->service->setFault(localservice::Fault::NoFrameHeader);
        const QString firstID = *Settings::E2ESessionID();
        second->send(QStringLiteral("11"), QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(second->replies, 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Settings::E2ESessionID() != firstID, 10000);
        m_service->service->clearFaults();
        QTRY_VERIFY(Settings::E2ESessionKey() != session);
        nettest::ServerSide renewed{localservice::developmentPkiBytes(QStringLiteral("server.der")),
                                    localservice::developmentPkiBytes(QStringLiteral("server.key.pem"))};
        QVERIFY(renewed.learnSession(*Settings::E2ESessionKey()));
        secrets << keyForms(renewed.keys().key) << keyForms(renewed.keys().iv);
        secretPieces << pieces(Settings::E2ESessionKey()->right(72));
        settle();

        const QString log = m_log->text();
        // Every category of the app that took part was recorded, the stand-in's too.
        for (const char* category : {"hc.app", "hc.model", "hc.net", "hc.ui", "hc.localservice"})
            QVERIFY2(m_log->categories().contains(QLatin1String(category)), category);
        for (const QString& secret : std::as_const(secrets))
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        for (const QString& piece : std::as_const(secretPieces))
            QVERIFY2(!log.contains(piece), qPrintable(piece));
        // The masked forms are there instead.
        const QString header = requestHeaderForLog(m_service->appInfo->headerInfo(QStringLiteral("06")));
        QVERIFY(header.contains(kLoginIDShown));
        QVERIFY(log.contains(QStringLiteral("\n  H : ") + header));     // the client's
        QVERIFY(log.contains(QStringLiteral(" H=\"%1\"").arg(header))); // the stand-in's
        QVERIFY(log.contains(QStringLiteral("\n  D : ****")));
        QVERIFY(log.contains(QStringLiteral("\n  D : A009")));
        QVERIFY(log.contains(QStringLiteral("\n  allUrl : ")));
        QVERIFY(log.contains(QStringLiteral("Response Data : (57 bytes) <html><body>")));
        QVERIFY(log.contains(QStringLiteral("\n  response : (")));
        // No body is logged whole: a certificate frame alone is longer than any line.
        for (const QString& message : m_log->messages())
            QVERIFY2(message.size() <= 400, qPrintable(message.left(100)));
        for (const localservice::RequestLogEntry& entry : m_service->service->requestLog()) {
            if (isSecretDataWorkCode(entry.workCode))
                QCOMPARE(entry.data, QStringLiteral("****"));
        }
    }
};

QTEST_MAIN(TestLogSecrets)
#include "tst_log_secrets.moc"
