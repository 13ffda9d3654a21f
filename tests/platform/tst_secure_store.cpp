#include "platform/FileSecureStore.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using hc::FileSecureStore;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Clears the umask for a test, so a file made wide and narrowed later would show it.
class OpenUmask
{
public:
    OpenUmask() : m_old(::umask(0)) {}
    ~OpenUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class TestSecureStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileIsOwnerOnlyFromTheStart()
    {
        OpenUmask open;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(hc::ensurePrivateDirectory(folder));
        QCOMPARE(modeOf(folder), mode_t(0700));

        const QString path = QDir(folder).filePath(QStringLiteral("secure-store.json"));
        FileSecureStore store(path);
        QVERIFY(store.setSecret(QStringLiteral("NSUserDefaultsE2ESessionKey"), QStringLiteral("key^iv")));
        QCOMPARE(modeOf(path), mode_t(0600));
        QVERIFY(store.setSecret(QStringLiteral("other"), QStringLiteral("x")));
        QCOMPARE(modeOf(path), mode_t(0600));
        // No temporary file is left next to it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("secure-store.json")});
    }

    void secretsSurviveAFreshInstance()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secure-store.json"));
        {
            FileSecureStore store(path);
            QVERIFY(store.setSecret(QStringLiteral("a"), QStringLiteral("비밀 키")));
            QVERIFY(store.setSecret(QStringLiteral("empty"), QString()));
            QVERIFY(store.setSecret(QStringLiteral("b"), QStringLiteral("x")));
            QVERIFY(store.removeSecret(QStringLiteral("b")));
        }
        FileSecureStore again(path);
        QCOMPARE(again.secret(QStringLiteral("a")), std::optional<QString>(QStringLiteral("비밀 키")));
        QCOMPARE(again.secret(QStringLiteral("empty")), std::optional<QString>(QStringLiteral("")));
        QCOMPARE(again.secret(QStringLiteral("b")), std::nullopt);
    }

    void damagedFileIsNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secure-store.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not json");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("damaged")));
        FileSecureStore store(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("secret not stored")));
        QVERIFY(!store.setSecret(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not json"));
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
