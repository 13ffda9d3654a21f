// The configuration the app reads from its data folder (settings.json, hidden-values.json,
// server-ca.der) is trusted only when nobody but the user could have written it: the file, or the
// file its link leads to, must be the user's own and writable by neither group nor others, and
// nobody else may change a folder on its way or a link it is reached through. Writable by its group
// counts as writable by nobody else when the group holds nobody but the user (the user's private
// group, as made under umask 002). Else the start stops with a configuration error naming the file
// and the reason, and nothing is narrowed to make it fit.
#include "net/CaCertificateFile.h"
#include "platform/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/fake/MachineGroups.h"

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
        QTest::addColumn<QString>("otherOwns"); // "file", "link" or "folder" is another user's (needs root)
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");      // the data folder holds a link to the file
        QTest::addColumn<int>("folderMode"); // 0, or the mode of the folder the file is in (with a link:
                                             // a folder of its own beside the data folder)
        QTest::addColumn<bool>("hop");       // the link leads to a second link in that folder, which
                                             // leads on (relatively) to the file beside the data folder
        // "" as made, "private": the file (and that folder) is given to the user's private group,
        // "shared": to a group that holds another account
        QTest::addColumn<QString>("group");
        // "" trusted, else the error's reason (%1: the link's target, <folder>: the file's folder,
        // <shared>: the shared group as named in the reason)
        QTest::addColumn<QString>("reason");
        const QString openFolder =
            QStringLiteral("its path goes through the folder <folder>, which is writable by group or others");
        QTest::newRow("the user's, 0600") << "" << 0600 << false << 0 << false << ""
                                          << "";
        QTest::newRow("the user's, 0644") << "" << 0644 << false << 0 << false << ""
                                          << "";
        QTest::newRow("group-writable") << "" << 0660 << false << 0 << false << "shared"
                                        << "it is writable by <shared> (mode 0660)";
        QTest::newRow("writable by the user's private group")
            << "" << 0660 << false << 0 << false << "private"
            << "";
        QTest::newRow("writable by others") << "" << 0602 << false << 0 << false << ""
                                            << "it is writable by group or others (mode 0602)";
        QTest::newRow("another user's") << "file" << 0600 << false << 0 << false << ""
                                        << "it is owned by another user (uid 4242)";
        QTest::newRow("a link to the user's 0600 file") << "" << 0600 << true << 0 << false << ""
                                                        << "";
        QTest::newRow("a link to a 0666 file")
            << "" << 0666 << true << 0 << false << ""
            << "it leads to %1, which is writable by group or others (mode 0666)";
        QTest::newRow("a link to another user's file")
            << "file" << 0644 << true << 0 << false << ""
            << "it leads to %1, which is owned by another user (uid 4242)";
        // Whoever may change a folder on the way could put another file in the trusted one's place.
        QTest::newRow("in a 0777 data folder")
            << "" << 0600 << false << 0777 << false << "" << openFolder + " (mode 0777)";
        QTest::newRow("in a 0770 data folder")
            << "" << 0600 << false << 0770 << false << "shared"
            << "its path goes through the folder <folder>, which is writable by <shared> (mode 0770)";
        QTest::newRow("in a 0775 data folder of the user's private group")
            << "" << 0600 << false << 0775 << false << "private"
            << "";
        QTest::newRow("a link into a 0770 folder of the user's private group")
            << "" << 0660 << true << 0770 << false << "private"
            << "";
        QTest::newRow("a link into a 0755 folder") << "" << 0600 << true << 0755 << false << ""
                                                   << "";
        QTest::newRow("a link into a 0777 folder")
            << "" << 0600 << true << 0777 << false << "" << openFolder + " (mode 0777)";
        QTest::newRow("a link into a sticky 1777 folder") << "" << 0600 << true << 01777 << false << ""
                                                          << "";
        QTest::newRow("a link through a link in a 0777 folder")
            << "" << 0600 << true << 0777 << true << "" << openFolder + " (mode 0777)";
        QTest::newRow("a link through a link in a sticky 1777 folder")
            << "" << 0600 << true << 01777 << true << ""
            << "";
        QTest::newRow("a link into another user's folder")
            << "folder" << 0600 << true << 0755 << false << ""
            << "its path goes through the folder <folder>, which is owned by another user (uid 4242)";
        QTest::newRow("another user's link")
            << "link" << 0600 << true << 0 << false << ""
            << "its path goes through the link <link>, which is owned by another user (uid 4242)";
        QTest::newRow("another user's link in a sticky 1777 folder")
            << "link" << 0600 << true << 01777 << true << ""
            << "its path goes through the link <link>, which is owned by another user (uid 4242)";
    }
    void judgedAtStart()
    {
        QFETCH(QString, otherOwns);
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(int, folderMode);
        QFETCH(bool, hop);
        QFETCH(QString, group);
        QFETCH(QString, reason);
        if (!otherOwns.isEmpty() && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const fake::MachineGroup given = fake::groupOfRow(group);
        if (!group.isEmpty() && !given.gid)
            QSKIP(qPrintable(QStringLiteral("no such group here: ") + given.missing));
        for (const QString& name : {QStringLiteral("settings.json"), QStringLiteral("hidden-values.json"),
                                    QStringLiteral("server-ca.der")}) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString data = dir.filePath(QStringLiteral("data"));
            QVERIFY(QDir().mkpath(data));
            const QString path = QDir(data).filePath(name);
            // The folder the file (or with hop, the second link) is in.
            const QString folder = !link             ? data
                                   : folderMode != 0 ? dir.filePath(QStringLiteral("elsewhere"))
                                                     : dir.path();
            QVERIFY(QDir().mkpath(folder));
            const QString file = !link ? path
                                 : hop ? dir.filePath(QStringLiteral("elsewhere-") + name)
                                       : QDir(folder).filePath(QStringLiteral("elsewhere-") + name);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(trustedFileContent(name)) > 0);
            out.close();
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
            if (otherOwns == QLatin1String("file"))
                QVERIFY(::chown(QFile::encodeName(file).constData(), kOtherUser, kOtherUser) == 0);
            const QString second = QDir(folder).filePath(QStringLiteral("hop-") + name);
            if (hop) // a relative link, as "ln -s ../elsewhere-<name>" makes
                QVERIFY(::symlink(QFile::encodeName(QStringLiteral("../elsewhere-") + name).constData(),
                                  QFile::encodeName(second).constData()) == 0);
            if (link)
                QVERIFY(QFile::link(hop ? second : file, path));
            const QString otherLink = hop ? second : path;
            if (otherOwns == QLatin1String("link"))
                QVERIFY(::lchown(QFile::encodeName(otherLink).constData(), kOtherUser, kOtherUser) == 0);
            if (otherOwns == QLatin1String("folder"))
                QVERIFY(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser) == 0);
            if (folderMode != 0)
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
            if (given.gid) {
                QVERIFY(fake::giveToGroup(file, *given.gid));
                if (folderMode != 0)
                    QVERIFY(fake::giveToGroup(folder, *given.gid));
            }

            const QString error = startError(data, name);
            if (reason.isEmpty()) {
                QVERIFY2(error.isEmpty(), qPrintable(name + QStringLiteral(": ") + error));
            } else {
                QString expected = reason;
                expected.replace(QStringLiteral("<folder>"), folder)
                    .replace(QStringLiteral("<link>"), otherLink)
                    .replace(QStringLiteral("<shared>"),
                             QStringLiteral("its group %1 (gid %2), which holds other users")
                                 .arg(given.name)
                                 .arg(given.gid.value_or(0)));
                if (expected.contains(QLatin1String("%1")))
                    expected = expected.arg(QFileInfo(file).canonicalFilePath());
                QVERIFY2(error.contains(path) &&
                             error.contains(QStringLiteral(" is not trusted: ") + expected),
                         qPrintable(name + QStringLiteral(": ") + error));
                QCOMPARE(modeAt(file), mode_t(mode)); // refused as found, not narrowed
                if (folderMode != 0)
                    QCOMPARE(modeAt(folder), mode_t(folderMode));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTrustedFiles)
#include "tst_trusted_files.moc"
