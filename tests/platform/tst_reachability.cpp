// The desktop reachability layer: the route named by the device profile's "networkKind".
#include "platform/DesktopReachability.h"
#include "platform/ProfileDeviceSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;

class TestReachability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a profile text with the reachable and isWWAN flags expected for it; the first
    // row shows that a profile with no "networkKind" member reads as cellular.
    void profileNamesTheRoute_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("wwan");
        QTest::newRow("no member: cellular") << QByteArray("{}") << true << true;
        QTest::newRow("cellular") << QByteArray(R"({"networkKind": "cellular"})") << true << true;
        QTest::newRow("wifi") << QByteArray(R"({"networkKind": "wifi"})") << true << false;
        QTest::newRow("none") << QByteArray(R"({"networkKind": "none"})") << false << false;
    }
    void profileNamesTheRoute()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, reachable);
        QFETCH(bool, wwan);
        // The profile goes into a fresh temporary directory that is removed with dir when the test
        // ends, so the rows never see each other's file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device-profile.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile);
        file.close();
        // load takes the profile path and the directory; on failure source is empty and error says
        // why, which QVERIFY2 prints.
        const auto loaded = ProfileDeviceSource::load(path, dir.path());
        QVERIFY2(loaded.source, qPrintable(loaded.error));
        // routeFlags gives a value that tests false when there are no flags; every row expects
        // flags, and no row needs a connection.
        const auto flags = DesktopReachability(loaded.source).routeFlags(QStringLiteral("www.example.com"));
        QVERIFY(flags);
        QCOMPARE(flags->reachable, reachable);
        QCOMPARE(flags->isWWAN, wwan);
        QVERIFY(!flags->connectionRequired);
    }

    void unknownKindIsAConfigurationError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device-profile.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "lte" is not an accepted kind, so loading fails outright instead of falling back to
        // cellular.
        file.write(R"({"networkKind": "lte"})");
        file.close();
        const auto loaded = ProfileDeviceSource::load(path, dir.path());
        QVERIFY(!loaded.source);
        QVERIFY(loaded.error.contains(QStringLiteral("networkKind")));
    }
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
