// The data folder's CA certificate file, checked at start: there or not, one DER certificate or a
// configuration error that names the file.
#include "net/CaCertificateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;

namespace {

QByteArray testCa()
{
    QFile file(QStringLiteral(HC_TEST_DATA_DIR "/pki/ca.der"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCaCertificateFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkedAtStart_data()
    {
        QTest::addColumn<QString>("kind"); // "absent", "folder" or "file"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error"); // "" or the error after the file's path
        const QByteArray der = testCa();
        QVERIFY(!der.isEmpty());
        QTest::newRow("no file: the built-in CA") << "absent" << QByteArray() << "";
        QTest::newRow("a DER certificate") << "file" << der << "";
        QTest::newRow("not a certificate") << "file" << QByteArray("hello") << " is not a DER certificate";
        QTest::newRow("an empty file") << "file" << QByteArray() << " is not a DER certificate";
        QTest::newRow("a PEM certificate")
            << "file"
            << "-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n"
            << " is not a DER certificate";
        QTest::newRow("bytes after the certificate") << "file" << der + "x"
                                                     << " is not a DER certificate";
        QTest::newRow("a folder in its place") << "folder" << QByteArray() << ": ";
    }
    void checkedAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("server-ca.der"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        const CaCertificateFile ca = loadCaCertificateFile(path);
        if (error.isEmpty()) {
            QCOMPARE(ca.error, QString());
            QCOMPARE(ca.der,
                     kind == QLatin1String("absent") ? std::nullopt : std::optional<QByteArray>(content));
        } else {
            QCOMPARE(ca.der, std::nullopt);
            QVERIFY2(ca.error.contains(path + error), qPrintable(ca.error)); // names the file
        }
    }
};

QTEST_GUILESS_MAIN(TestCaCertificateFile)
#include "tst_ca_certificate_file.moc"
