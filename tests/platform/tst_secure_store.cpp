/*
 * Checks two secure stores: FileSecureStore, which keeps secrets in one file on disk, and
 * DeferredSecureStore, which builds its inner store from a factory the first time any call needs
 * it. The file tests cover the owner-only modes of the file and its folder, values read back by a
 * new instance, and recovery when the file cannot be read. The deferred tests count factory calls
 * across every kind of first call, a factory that returns nothing, and eight threads racing.
 * storeModeOf and StoreOpenUmask let the mode checks see exactly the permissions the store asks
 * for.
 */
#include "platform/DeferredSecureStore.h"
#include "platform/FileSecureStore.h"
#include "platform/fake/FakeSecureStore.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>

using hc::FileSecureStore;

namespace {

// Keeps only the permission bits (07777 also keeps the setuid, setgid and sticky bits). A failed
// stat gives 0, so a missing file never matches an expected mode such as 0600.
mode_t storeModeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Clears the umask for a test, so a file made wide and narrowed later would show it.
class StoreOpenUmask
{
public:
    // umask returns the previous mask, which is saved here and put back by the destructor so later
    // tests run under the process's usual mask.
    StoreOpenUmask() : m_old(::umask(0)) {}
    ~StoreOpenUmask() { ::umask(m_old); }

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
        // With the mask at 0, a file created with the usual default of 0666 would show 0666. A
        // 0600 result therefore shows that the store itself asked for owner-only access.
        StoreOpenUmask open;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(hc::ensurePrivateDirectory(folder));
        // The folder must come out as 0700 even though no umask narrows it.
        QCOMPARE(storeModeOf(folder), mode_t(0700));

        const QString path = QDir(folder).filePath(QStringLiteral("secure-store.json"));
        FileSecureStore store(path);
        QVERIFY(store.setSecret(QStringLiteral("NSUserDefaultsE2ESessionKey"), QStringLiteral("key^iv")));
        QCOMPARE(storeModeOf(path), mode_t(0600));
        // The second write rewrites an existing file, and the mode is checked again so that a
        // rewrite also keeps 0600.
        QVERIFY(store.setSecret(QStringLiteral("other"), QStringLiteral("x")));
        QCOMPARE(storeModeOf(path), mode_t(0600));
        // No temporary file is left next to it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("secure-store.json")});
    }

    void secretsSurviveAFreshInstance()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secure-store.json"));
        {
            FileSecureStore store(path);
            // The values cover non-ASCII text, a null QString and a key that is later removed, so
            // the new instance below checks each of these round trips.
            QVERIFY(store.setSecret(QStringLiteral("a"), QStringLiteral("비밀 키")));
            QVERIFY(store.setSecret(QStringLiteral("empty"), QString()));
            QVERIFY(store.setSecret(QStringLiteral("b"), QStringLiteral("x")));
            QVERIFY(store.removeSecret(QStringLiteral("b")));
        }
        FileSecureStore again(path);
        QCOMPARE(again.secret(QStringLiteral("a")), std::optional<QString>(QStringLiteral("비밀 키")));
        // A null QString that was stored comes back as a present value equal to an empty string,
        // not as nullopt.
        QCOMPARE(again.secret(QStringLiteral("empty")), std::optional<QString>(QStringLiteral("")));
        // The removal must also have reached the file, not only the first instance's memory.
        QCOMPARE(again.secret(QStringLiteral("b")), std::nullopt);
    }

    // A file that cannot be read is moved aside (its content kept for a look) and the store starts
    // empty, so that the session it held is made again instead of blocking every start.
    void unreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a folder in the file's place
        QTest::newRow("not JSON") << QByteArray("not json");
        QTest::newRow("a JSON array") << QByteArray("[\"key\"]");
        QTest::newRow("a folder in its place") << QByteArray();
    }
    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secure-store.json"));
        // An empty content row selects the folder case. mkdir puts a directory at the store's
        // path, so opening it as a file fails.
        if (content.isEmpty()) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        // QtTest fails the test if no matching critical message arrives. The pattern needs a
        // reason in parentheses and a target name made of the file name plus ".corrupt-".
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "^secure store file cannot be read \\(.+\\); moved "
                                                "aside to .*secure-store\\.json\\.corrupt-")));
        FileSecureStore store(path);
        QVERIFY(store.isWritable());
        QCOMPARE(store.keys(), QStringList());
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("secure-store.json.corrupt-*")}, QDir::AllEntries);
        QCOMPARE(aside.size(), 1);
        // Only real files have bytes to compare, so the folder row skips this check.
        if (!content.isEmpty()) {
            QFile kept(dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        }
        QVERIFY(store.setSecret(QStringLiteral("k"), QStringLiteral("v")));
        // A fresh instance reading "v" shows the new file was written at the original path and not
        // into the moved-aside copy.
        QCOMPARE(FileSecureStore(path).secret(QStringLiteral("k")),
                 std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(storeModeOf(path), mode_t(0600));
    }

    // The deferred store makes its store at the first need, whichever it is, and only once.
    void deferredStoreIsMadeAtTheFirstNeed_data()
    {
        QTest::addColumn<QString>("first");
        for (const char* first : {"read", "write", "remove", "resolve"})
            QTest::newRow(first) << QString::fromLatin1(first);
    }
    void deferredStoreIsMadeAtTheFirstNeed()
    {
        QFETCH(QString, first);
        auto inner = std::make_shared<hc::fake::FakeSecureStore>();
        QVERIFY(inner->setSecret(QStringLiteral("kept"), QStringLiteral("v1")));
        int made = 0;
        // The factory is captured by reference and counts its calls in made, so the test can see
        // when and how often it runs.
        hc::DeferredSecureStore store([&] {
            ++made;
            return inner;
        });
        // Building the deferred store must not call the factory yet.
        QCOMPARE(made, 0);
        QVERIFY(!store.isResolved());
        if (first == QLatin1String("read"))
            QCOMPARE(store.secret(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("v1")));
        else if (first == QLatin1String("write"))
            QVERIFY(store.setSecret(QStringLiteral("new"), QStringLiteral("v2")));
        else if (first == QLatin1String("remove"))
            QVERIFY(store.removeSecret(QStringLiteral("kept")));
        else
            QCOMPARE(store.resolve(), std::shared_ptr<hc::SecureStore>(inner));
        QCOMPARE(made, 1);
        QVERIFY(store.isResolved());
        // Every later call reaches the same store without making another.
        QVERIFY(store.setSecret(QStringLiteral("later"), QStringLiteral("v3")));
        // Reading inner directly shows that the write went to the resolved store.
        QCOMPARE(inner->secret(QStringLiteral("later")), std::optional<QString>(QStringLiteral("v3")));
        QCOMPARE(store.secret(QStringLiteral("later")), std::optional<QString>(QStringLiteral("v3")));
        // An explicit resolve after resolution must not call the factory again.
        store.resolve();
        QCOMPARE(made, 1);
    }

    void deferredStoreWithoutAStoreHoldsNothing()
    {
        // The factory returns a null pointer: reads give nullopt, and writes and removes return
        // false. The store still reports itself as resolved.
        hc::DeferredSecureStore store([] { return std::shared_ptr<hc::SecureStore>(); });
        QCOMPARE(store.secret(QStringLiteral("key")), std::nullopt);
        QVERIFY(!store.setSecret(QStringLiteral("key"), QStringLiteral("value")));
        QVERIFY(!store.removeSecret(QStringLiteral("key")));
        QVERIFY(store.isResolved());
    }

    // Requests on worker threads may be the first need: the store is still made once.
    void deferredStoreFirstNeededOnManyThreads()
    {
        // The counter is atomic because the factory is called from whichever worker thread is
        // first, and the test expects exactly one call.
        std::atomic<int> made{0};
        auto inner = std::make_shared<hc::fake::FakeSecureStore>();
        hc::DeferredSecureStore store([&] {
            ++made;
            QThread::msleep(20); // the others arrive while it is being made
            return inner;
        });
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < 8; ++i) {
            // Each thread i writes key "k<i>" with value "<i>", so each of the eight writes can be
            // checked on inner afterwards.
            threads.emplace_back(QThread::create([&store, i] {
                QVERIFY(store.setSecret(QStringLiteral("k%1").arg(i), QString::number(i)));
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));
        QCOMPARE(made.load(), 1);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(inner->secret(QStringLiteral("k%1").arg(i)), std::optional<QString>(QString::number(i)));
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
