// The app's trust anchor, checked at start: the data folder's CA certificate file (DER or PEM, a
// CA, not expired), else the CA compiled in for a deployment, else a configuration error that names
// the file to provide. A file that is there but unusable is an error naming it, never a fallback.
#include "net/CaCertificateFile.h"
#include "net/DeploymentCa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;

namespace {

// Reads a file of the test PKI folder, or returns an empty array when it cannot be opened, so a
// missing file shows up as an empty certificate rather than a fatal error.
QByteArray pki(const char* name)
{
    QFile file(QStringLiteral(HC_TEST_DATA_DIR "/pki/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Wraps DER bytes as one PEM certificate, with the Base64 text cut into lines of 64 characters; a
// 100-byte DER gives 136 Base64 characters, in lines of 64, 64 and 8.
QByteArray pem(const QByteArray& der)
{
    QByteArray text = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray base64 = der.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 64)
        text += base64.mid(i, 64) + '\n';
    return text + "-----END CERTIFICATE-----\n";
}

} // namespace

// Tests loadServerTrustAnchor and checkCaCertificate; every case writes its file into a new
// temporary folder, so cases never see one another's files.
class TestCaCertificateFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the kind of thing placed at the file's path, its content, the DER expected
    // when accepted, and a fragment of the error text with %1 where the path goes.
    void checkedAtStart_data()
    {
        QTest::addColumn<QString>("kind"); // "absent", "folder", "dangling link" or "file"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("der"); // the anchor when accepted
        QTest::addColumn<QString>("error");  // "" or the error's text around the file's path
        const QByteArray ca = pki("ca.der");
        // The rows below read ca.der; a missing test PKI would otherwise make every row fail for
        // another reason.
        QVERIFY(!ca.isEmpty());
        QTest::newRow("a DER certificate") << "file" << ca << ca << "";
        // A PEM file is accepted and its anchor is the same DER bytes as the DER row's.
        QTest::newRow("a PEM certificate") << "file" << pem(ca) << ca << "";
        QTest::newRow("an intermediate CA")
            << "file" << pki("intermediate-ca.der") << pki("intermediate-ca.der") << "";
        // With nothing built in and no file, the error tells what file to provide.
        QTest::newRow("no file: nothing to trust")
            << "absent" << QByteArray() << QByteArray() << "provide %1 (the CA certificate";
        QTest::newRow("an empty file") << "file" << QByteArray() << QByteArray() << "%1 is empty";
        QTest::newRow("not a certificate")
            << "file" << QByteArray("hello") << QByteArray() << "%1 is neither a DER nor a PEM certificate";
        // A single trailing byte after a valid DER certificate is enough for a refusal, so the
        // whole file must be one certificate.
        QTest::newRow("bytes after the DER certificate")
            << "file" << ca + "x" << QByteArray() << "%1 is neither a DER nor a PEM certificate";
        QTest::newRow("a PEM file of two certificates")
            << "file" << pem(ca) + pem(pki("other-ca.der")) << QByteArray()
            << "%1 holds more than one certificate";
        // Two DER certificates back to back are told apart from trailing garbage: the error names
        // more than one certificate.
        QTest::newRow("two DER certificates one after the other")
            << "file" << ca + pki("other-ca.der") << QByteArray() << "%1 holds more than one certificate";
        QTest::newRow("a PEM private key")
            << "file" << pki("ca.key.pem") << QByteArray() << "%1 is neither a DER nor a PEM certificate";
        QTest::newRow("a server certificate, not a CA")
            << "file" << pki("server.der") << QByteArray() << "the certificate in %1 is not a CA certificate";
        // The expiry is checked at the time of the check, and the date in the error comes from the
        // certificate.
        QTest::newRow("an expired CA") << "file" << pki("ca-expired.der") << QByteArray()
                                       << "the CA certificate in %1 expired on 2001-01-01";
        // A folder at the path gives a read error; the text that follows the colon is left
        // unchecked.
        QTest::newRow("a folder in its place")
            << "folder" << QByteArray() << QByteArray() << "cannot read the CA certificate file %1: ";
        QTest::newRow("a link that leads nowhere")
            << "dangling link" << QByteArray() << QByteArray() << "the CA certificate file %1";
    }
    // Builds the path for the row's kind, then loads the anchor from the temporary folder.
    void checkedAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, der);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The data folder's file is always named server-ca.der.
        const QString path = dir.filePath(QStringLiteral("server-ca.der"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("dangling link")) {
            // The link points at nowhere.der, which is never created, so the path exists as a link
            // but cannot be opened.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere.der")), path));
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        // With no deployment CA, the data folder's file is the only possible source of the anchor.
        const CaCertificateFile anchor = loadServerTrustAnchor(dir.path(), std::nullopt); // no CA built in
        if (error.isEmpty()) {
            QCOMPARE(anchor.error, QString());
            QCOMPARE(anchor.der, std::optional<QByteArray>(der)); // DER, also from a PEM file
        } else {
            QCOMPARE(anchor.der, std::nullopt);
            // error.arg(path) puts the full path in place of %1, and contains is used so that text
            // around the fragment, such as a system reason, may vary.
            QVERIFY2(anchor.error.contains(error.arg(path)), qPrintable(anchor.error)); // names the file
        }
    }

    // A build with a CA built in trusts that CA only, whatever the data folder holds, unless the
    // build lets the data folder's file take its place; a build without one reads the data folder.
    void builtInCaAndTheDataFolder_data()
    {
        // built: none gives no DeploymentCa, only a built-in CA that ignores the folder, data
        // folder first lets a readable folder file win.
        QTest::addColumn<QString>("built");  // "none", "only" or "data folder first"
        QTest::addColumn<QString>("file");   // the data folder's server-ca.der: "none", "other CA", "damaged"
        // The anchor column says which CA should win: the built-in ca.der, the folder's
        // other-ca.der, or none with an error.
        QTest::addColumn<QString>("anchor"); // "built", "other CA" or "error"
        QTest::newRow("built only, no file") << "only"
                                             << "none"
                                             << "built";
        QTest::newRow("built only, another CA in the data folder") << "only"
                                                                   << "other CA"
                                                                   << "built";
        QTest::newRow("built only, a damaged file in the data folder") << "only"
                                                                       << "damaged"
                                                                       << "built";
        QTest::newRow("built, data folder first, no file") << "data folder first"
                                                           << "none"
                                                           << "built";
        QTest::newRow("built, data folder first, another CA") << "data folder first"
                                                              << "other CA"
                                                              << "other CA";
        QTest::newRow("built, data folder first, a damaged file") << "data folder first"
                                                                  << "damaged"
                                                                  << "error";
        QTest::newRow("nothing built, another CA") << "none"
                                                   << "other CA"
                                                   << "other CA";
        QTest::newRow("nothing built, no file") << "none"
                                                << "none"
                                                << "error";
    }
    void builtInCaAndTheDataFolder()
    {
        QFETCH(QString, built);
        QFETCH(QString, file);
        QFETCH(QString, anchor);
        const QByteArray ca = pki("ca.der");
        const QByteArray otherCa = pki("other-ca.der");
        // The third field of DeploymentCa is true only for data folder first, the case where a
        // file in the folder is read before the built-in CA.
        std::optional<DeploymentCa> deployment;
        if (built != QLatin1String("none"))
            deployment = DeploymentCa{ca, QStringLiteral("/build/service-ca.der"),
                                      built == QLatin1String("data folder first")};
        QTemporaryDir dir;
        if (file != QLatin1String("none")) {
            QFile out(dir.filePath(QStringLiteral("server-ca.der")));
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Damaged stands for bytes that are not a certificate; with data folder first they
            // make an error, with only they are never read.
            out.write(file == QLatin1String("other CA") ? otherCa : QByteArray("damaged"));
        }
        const CaCertificateFile result = loadServerTrustAnchor(dir.path(), deployment);
        if (anchor == QLatin1String("error")) {
            QCOMPARE(result.der, std::nullopt);
            // The error names the data folder's file, even when a CA is built in.
            QVERIFY(result.error.contains(dir.filePath(QStringLiteral("server-ca.der"))));
        } else {
            QCOMPARE(result.error, QString());
            // An accepted anchor is ca.der when built wins, otherwise other-ca.der.
            QCOMPARE(result.der, std::optional<QByteArray>(anchor == QLatin1String("built") ? ca : otherCa));
        }
    }

    // The expiry is checked against the time of the start.
    void expiryFollowsTheClock()
    {
        const QByteArray expired = pki("ca-expired.der");
        // During lies before the certificate's expiry; after lies one second past the start of
        // 2001-01-01 UTC, the date the expired row's error names.
        const QDateTime during(QDate(2000, 6, 1), QTime(0, 0), Qt::UTC);
        const QDateTime after(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC);
        // The same certificate is accepted or refused only by the time passed in, so the check
        // reads no clock of its own.
        QCOMPARE(checkCaCertificate(expired, QStringLiteral("x.der"), during).der,
                 std::optional<QByteArray>(expired));
        QVERIFY(checkCaCertificate(expired, QStringLiteral("x.der"), after).error.contains(u"expired"));
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCaCertificateFile)
#include "tst_ca_certificate_file.moc"
