// The configuration the app reads from its data folder (settings.json, hidden-values.json,
// server-ca.der) is trusted only when nobody but the user could have written it: the file, or the
// file its link leads to, must be the user's own and writable by neither group nor others. Else
// the start stops with a configuration error naming the file and the reason, and nothing is
// narrowed to make it fit.
#include "net/CaCertificateFile.h"
#include "platform/DesktopPlatform.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace hc;

namespace {

constexpr uid_t kOtherUser = 4242;

QByteArray trustedFileContent(const QString& name)
{
    if (name == QLatin1String("server-ca.der")) {
        QFile ca(QStringLiteral(HC_TEST_DATA_DIR "/pki/ca.der"));
        return ca.open(QIODevice::ReadOnly) ? ca.readAll() : QByteArray();
    }
    return "{}";
}

mode_t modeAt(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The configuration error a start meets with the data folder as it is: the desktop platform's
// install for the settings and hidden values, the trust anchor (no CA built in) for the CA file.
QString startError(const QString& data, const QString& name)
{
    if (name == QLatin1String("server-ca.der"))
        return loadServerTrustAnchor(data, std::nullopt).error;
    qputenv("HC_DATA_DIR", QFile::encodeName(data));
    const QString error = DesktopPlatform::install();
    Platform::reset();
    qunsetenv("HC_DATA_DIR");
    return error;
}

} // namespace

class TestTrustedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void judgedAtStart_data()
    {
        QTest::addColumn<bool>("otherOwner"); // owned by another user (needs root to set up)
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");      // the data folder holds a link to the file
        QTest::addColumn<QString>("reason"); // "" trusted, else the error's reason (%1: the link's target)
        QTest::newRow("the user's, 0600") << false << 0600 << false << "";
        QTest::newRow("the user's, 0644") << false << 0644 << false << "";
        QTest::newRow("group-writable")
            << false << 0660 << false << "it is writable by group or others (mode 0660)";
        QTest::newRow("writable by others")
            << false << 0602 << false << "it is writable by group or others (mode 0602)";
        QTest::newRow("another user's") << true << 0600 << false << "it is owned by another user (uid 4242)";
        QTest::newRow("a link to the user's 0600 file") << false << 0600 << true << "";
        QTest::newRow("a link to a 0666 file")
            << false << 0666 << true << "it leads to %1, which is writable by group or others (mode 0666)";
        QTest::newRow("a link to another user's file")
            << true << 0644 << true << "it leads to %1, which is owned by another user (uid 4242)";
    }
    void judgedAtStart()
    {
        QFETCH(bool, otherOwner);
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(QString, reason);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        for (const QString& name : {QStringLiteral("settings.json"), QStringLiteral("hidden-values.json"),
                                    QStringLiteral("server-ca.der")}) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString data = dir.filePath(QStringLiteral("data"));
            QVERIFY(QDir().mkpath(data));
            const QString path = QDir(data).filePath(name);
            const QString file = link ? dir.filePath(QStringLiteral("elsewhere-") + name) : path;
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(trustedFileContent(name)) > 0);
            out.close();
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
            if (otherOwner)
                QVERIFY(::chown(QFile::encodeName(file).constData(), kOtherUser, kOtherUser) == 0);
            if (link)
                QVERIFY(QFile::link(file, path));

            const QString error = startError(data, name);
            if (reason.isEmpty()) {
                QVERIFY2(error.isEmpty(), qPrintable(name + QStringLiteral(": ") + error));
            } else {
                const QString expected = link ? reason.arg(QFileInfo(file).canonicalFilePath()) : reason;
                QVERIFY2(error.contains(path) &&
                             error.contains(QStringLiteral(" is not trusted: ") + expected),
                         qPrintable(name + QStringLiteral(": ") + error));
                QCOMPARE(modeAt(file), mode_t(mode)); // refused as found, not narrowed
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTrustedFiles)
#include "tst_trusted_files.moc"
