// The data folder at start: whatever modes an earlier run or another program left, the folder and
// what the app writes in it are private to their owner after DesktopPlatform::install(), and what
// the stores write later is created private. Anything else in it is left as it is (a folder named
// by mistake keeps its scripts runnable), named in one log line. A folder the start makes must stay
// the one it made: a link or another user's folder put in its place before its mode is set is
// refused, neither changed nor filled; so is a data folder that is not the user's own.
#include "model/Settings.h"
#include "platform/DesktopPlatform.h"
#include "platform/FolderMadeHook.h"
#include "platform/Platform.h"
#include "support/PlatformLogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace hc;

namespace {

constexpr uid_t kFolderOwner = 4242; // another user, who owns the folder put in place

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

bool makeWithMode(const QString& path, const QByteArray& content, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Clears the umask, so a file made wide and narrowed later would show it.
class OpenUmask
{
public:
    OpenUmask() : m_old(::umask(0)) {}
    ~OpenUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        setFolderMadeHookForTests({});
        Platform::reset();
        qunsetenv("HC_DATA_DIR");
    }

    void everyStartMakesTheFolderPrivate()
    {
        OpenUmask open;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir data(dir.filePath(QStringLiteral("data")));
        QVERIFY(QDir().mkpath(data.path()));
        QVERIFY(::chmod(QFile::encodeName(data.path()).constData(), 0755) == 0);
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("settings.json")),
                             R"({"NSUserDefaultsE2ESessionID": "SESSION-1"})", 0644));
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("secure-store.json")),
                             R"({"NSUserDefaultsE2ESessionKey": "KEY"})", 0644));
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("vendor-identifier")),
                             "6f1c2a3e-0b4d-4e5f-8a9b-0c1d2e3f4a5b\n", 0664));
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("settings.json.corrupt-20260101T000000000")), "{}",
                             0644));
        // The download cache, the app's too.
        QVERIFY(data.mkpath(QStringLiteral("Documents/saveData/image")));
        for (const char* folder : {"Documents", "Documents/saveData", "Documents/saveData/image"})
            QVERIFY(::chmod(QFile::encodeName(data.filePath(QString::fromLatin1(folder))).constData(),
                            0755) == 0);
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("Documents/saveData/image/page")), "x", 0666));
        // Not the app's: a script, a folder with a file, a device profile.
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("run.sh")), "#!/bin/sh\n", 0755));
        QVERIFY(data.mkdir(QStringLiteral("tools")));
        QVERIFY(::chmod(QFile::encodeName(data.filePath(QStringLiteral("tools"))).constData(), 0775) == 0);
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("tools/build.sh")), "#!/bin/sh\n", 0755));
        QVERIFY(makeWithMode(data.filePath(QStringLiteral("device-profile.json")), "{}", 0600));
        // A link out of the folder is neither followed nor changed.
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(makeWithMode(outside, "x", 0644));
        QVERIFY(QFile::link(outside, data.filePath(QStringLiteral("link"))));

        qputenv("HC_DATA_DIR", QFile::encodeName(data.path()));
        {
            PlatformLogCapture log;
            QCOMPARE(DesktopPlatform::install(), QString());
            QCOMPARE(
                log.count(QStringLiteral("data folder %1: not the app's, left as they are: run.sh (0755), "
                                         "tools/ (0775)")
                              .arg(data.path())),
                1);
        }
        QCOMPARE(modeOf(data.path()), mode_t(0700));
        for (const char* name : {"settings.json", "secure-store.json", "vendor-identifier",
                                 "settings.json.corrupt-20260101T000000000", "Documents/saveData/image/page"})
            QVERIFY2(modeOf(data.filePath(QString::fromLatin1(name))) == 0600, name);
        for (const char* folder : {"Documents", "Documents/saveData", "Documents/saveData/image"})
            QVERIFY2(modeOf(data.filePath(QString::fromLatin1(folder))) == 0700, folder);
        QCOMPARE(modeOf(data.filePath(QStringLiteral("run.sh"))), mode_t(0755));
        QCOMPARE(modeOf(data.filePath(QStringLiteral("tools"))), mode_t(0775));
        QCOMPARE(modeOf(data.filePath(QStringLiteral("tools/build.sh"))), mode_t(0755));
        QCOMPARE(modeOf(outside), mode_t(0644));
        // Nothing is lost, and a file the stores write anew is private from the start.
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(QStringLiteral("SESSION-1")));
        QCOMPARE(Settings::E2ESessionKey(), std::optional<QString>(QStringLiteral("KEY")));
        QVERIFY(QFile::remove(data.filePath(QStringLiteral("settings.json"))));
        QVERIFY(Settings::setPushStatus(QStringLiteral("Y")));
        QCOMPARE(modeOf(data.filePath(QStringLiteral("settings.json"))), mode_t(0600));
        QCOMPARE(data.entryList({QStringLiteral("*.tmp-*")}, QDir::AllEntries | QDir::Hidden), QStringList());

        // The next start puts back what was widened meanwhile.
        Platform::reset();
        QVERIFY(::chmod(QFile::encodeName(data.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(data.filePath(QStringLiteral("settings.json"))).constData(),
                        0644) == 0);
        QCOMPARE(DesktopPlatform::install(), QString());
        QCOMPARE(modeOf(data.path()), mode_t(0700));
        QCOMPARE(modeOf(data.filePath(QStringLiteral("settings.json"))), mode_t(0600));
    }

    // The first start makes the data folder and the folders of its path that are missing 0700,
    // whatever the umask (under umask 002 they would be 0775 else, and under 0, 0777); the folders
    // that were there keep their modes.
    void missingFoldersAreMadePrivate()
    {
        OpenUmask open;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QDir data(dir.filePath(QStringLiteral(".local/share/homecare")));
        qputenv("HC_DATA_DIR", QFile::encodeName(data.path()));
        QCOMPARE(DesktopPlatform::install(), QString());
        for (const char* folder : {".local", ".local/share", ".local/share/homecare"})
            QVERIFY2(modeOf(dir.filePath(QString::fromLatin1(folder))) == 0700, folder);
        QCOMPARE(modeOf(dir.path()), mode_t(0755));
    }

    // A data folder given as a symbolic link: the folder it leads to is made private (the link
    // itself has no mode of its own); when that cannot be done, the start stops with an error that
    // names the link.
    void folderThatIsALink()
    {
        OpenUmask open;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir target(dir.filePath(QStringLiteral("target")));
        QVERIFY(QDir().mkpath(target.path()));
        QVERIFY(::chmod(QFile::encodeName(target.path()).constData(), 0755) == 0);
        QVERIFY(makeWithMode(target.filePath(QStringLiteral("settings.json")),
                             R"({"NSUserDefaultsE2ESessionID": "SESSION-1"})", 0644));
        const QString link = dir.filePath(QStringLiteral("data"));
        QVERIFY(QFile::link(target.path(), link));

        qputenv("HC_DATA_DIR", QFile::encodeName(link));
        QCOMPARE(DesktopPlatform::install(), QString());
        QCOMPARE(modeOf(target.path()), mode_t(0700));
        QCOMPARE(modeOf(target.filePath(QStringLiteral("settings.json"))), mode_t(0600));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(QStringLiteral("SESSION-1")));
        Platform::reset();

        // A folder whose mode nobody may change (not even root): the process's own /proc entry.
        const QString unchangeable = dir.filePath(QStringLiteral("proc-data"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self"), unchangeable));
        qputenv("HC_DATA_DIR", QFile::encodeName(unchangeable));
        const QString error = DesktopPlatform::install();
        QVERIFY2(error.contains(QStringLiteral("the folder %1 is a symbolic link").arg(unchangeable)),
                 qPrintable(error));
    }

    // A data folder that another user made (as anyone may under /tmp), or a link to one, is
    // refused as found: neither made private nor written in.
    void anotherUsersDataFolderIsRefused_data()
    {
        QTest::addColumn<bool>("link");      // the data folder is the user's link to the other's folder
        QTest::addColumn<QString>("reason"); // <theirs>: the other's folder
        QTest::newRow("another user's folder") << false << "it is owned by another user (uid 4242)";
        QTest::newRow("a link to another user's folder")
            << true << "it leads to <theirs>, which is owned by another user (uid 4242)";
    }
    void anotherUsersDataFolderIsRefused()
    {
        QFETCH(bool, link);
        QFETCH(QString, reason);
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString theirs = dir.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs));
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), kFolderOwner, kFolderOwner) == 0);
        QVERIFY(::chmod(QFile::encodeName(theirs).constData(), 0777) == 0);
        const QString data = link ? dir.filePath(QStringLiteral("data")) : theirs;
        if (link)
            QVERIFY(QFile::link(theirs, data));
        qputenv("HC_DATA_DIR", QFile::encodeName(data));

        QCOMPARE(
            DesktopPlatform::install(),
            QStringLiteral("the data folder %1 is not trusted: %2 (it must be the user's own and writable "
                           "by nobody else)")
                .arg(data, QString(reason).replace(QStringLiteral("<theirs>"), theirs)));
        QCOMPARE(modeOf(theirs), mode_t(0777));
        QCOMPARE(
            QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Between the making of a folder of the data folder's path and the setting of its mode, a link
    // or another user's folder takes its place (anyone may do so where they may write; here the
    // test itself does). The start stops, and what was put there keeps its mode and stays empty.
    void aFolderPutInPlaceOfOneJustMadeIsRefused_data()
    {
        QTest::addColumn<bool>("link");      // a link to the folder put there, else the folder itself
        QTest::addColumn<bool>("another");   // the folder put there is another user's (needs root)
        QTest::addColumn<QString>("reason"); // what follows "cannot make the folder <made> private to
                                             // its owner: "
        QTest::newRow("a link to the user's own folder") << true << false << "it is a symbolic link";
        QTest::newRow("another user's folder") << false << true << "it is owned by another user (uid 4242)";
        QTest::newRow("a link to another user's folder") << true << true << "it is a symbolic link";
    }
    void aFolderPutInPlaceOfOneJustMadeIsRefused()
    {
        QFETCH(bool, link);
        QFETCH(bool, another);
        QFETCH(QString, reason);
        if (another && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        OpenUmask open;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString put = dir.filePath(QStringLiteral("put"));
        QVERIFY(QDir().mkdir(put));
        const mode_t putMode = another ? 0777 : 0755;
        QVERIFY(::chmod(QFile::encodeName(put).constData(), putMode) == 0);
        if (another)
            QVERIFY(::chown(QFile::encodeName(put).constData(), kFolderOwner, kFolderOwner) == 0);
        const QString made = dir.filePath(QStringLiteral("made"));
        bool swapped = false;
        setFolderMadeHookForTests([&](const QString& folder) {
            if (folder != made)
                return;
            const QByteArray from = QFile::encodeName(put);
            const QByteArray to = QFile::encodeName(made);
            swapped =
                ::rmdir(to.constData()) == 0 && (link ? ::symlink(from.constData(), to.constData())
                                                      : ::rename(from.constData(), to.constData())) == 0;
        });
        const QString data = QDir(made).filePath(QStringLiteral("data"));
        qputenv("HC_DATA_DIR", QFile::encodeName(data));

        const QString error = DesktopPlatform::install();
        QVERIFY(swapped);
        QCOMPARE(error,
                 QStringLiteral("cannot make the folder %1 private to its owner: %2").arg(made, reason));
        const QString there = link ? put : made;
        QCOMPARE(modeOf(there), putMode);
        QCOMPARE(QDir(there).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
