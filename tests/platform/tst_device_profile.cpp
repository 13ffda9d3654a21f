/*
 * Exercises ProfileDeviceSource::load, which takes a JSON profile path and a state directory and
 * returns either a source whose facts() describe the device or an error text. A missing profile
 * yields built-in defaults, and the members the profile does give replace those defaults one by
 * one. Malformed members are refused with an error that quotes the member's name. The vendor
 * identifier is generated once and kept in a vendor-identifier file in the state directory, so
 * each test takes its own QTemporaryDir to keep one test's stored identifier away from the next.
 */
#include "platform/ProfileDeviceSource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using hc::ProfileDeviceSource;

namespace {

// Upper-case hex in 8-4-4-4-12 groups with no braces, so a lower-case or braced identifier fails
// the match as well as a malformed one.
const QRegularExpression
    kUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// Writes the bytes exactly as given, so rows can hand load text that is not JSON at all; the path
// is returned whether or not the write succeeded.
QString writeProfile(const QTemporaryDir& dir, const QByteArray& json)
{
    const QString path = dir.filePath(QStringLiteral("device-profile.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(json);
    return path;
}

} // namespace

class TestDeviceProfile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutProfile()
    {
        QTemporaryDir dir;
        // The profile path names a file that is never created, so load takes the defaults path and
        // has to generate a vendor identifier in dir.
        const auto first = ProfileDeviceSource::load(dir.filePath(QStringLiteral("absent.json")), dir.path());
        QVERIFY2(first.source, qPrintable(first.error));
        const hc::DeviceFacts facts = first.source->facts();
        QCOMPARE(facts.hardwareModel, QStringLiteral("x86_64"));
        QCOMPARE(facts.deviceName, QStringLiteral("iPhone"));
        QCOMPARE(facts.osVersion, QStringLiteral("13.5"));
        QCOMPARE(facts.appShortVersion, QStringLiteral("2.1.5"));
        // The default is no carrier at all rather than an empty name.
        QCOMPARE(facts.carrierName, std::nullopt);
        QCOMPARE(facts.mainScreenSize, QSize(375, 667));
        QVERIFY2(kUuid.match(facts.vendorIdentifier).hasMatch(), qPrintable(facts.vendorIdentifier));

        // The generated vendor identifier stays the same across runs.
        const auto second =
            ProfileDeviceSource::load(dir.filePath(QStringLiteral("absent.json")), dir.path());
        // Same directory, so this load reads back the identifier the first load stored instead of
        // generating a fresh one.
        QVERIFY(second.source);
        QCOMPARE(second.source->facts().vendorIdentifier, facts.vendorIdentifier);
    }

    void profileOverridesDefaults()
    {
        QTemporaryDir dir;
        const QString path = writeProfile(dir, R"({
            "hardwareModel": "iPhone9,3", "osVersion": "14.2", "carrierName": "SKTelecom",
            "vendorIdentifier": "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}", "appShortVersion": "3.0",
            "bundleIdentifier": "test.bundle", "screenWidth": 414, "screenHeight": 896 })");
        const auto loaded = ProfileDeviceSource::load(path, dir.path());
        QVERIFY2(loaded.source, qPrintable(loaded.error));
        const hc::DeviceFacts facts = loaded.source->facts();
        QCOMPARE(facts.hardwareModel, QStringLiteral("iPhone9,3"));
        QCOMPARE(facts.osVersion, QStringLiteral("14.2"));
        QCOMPARE(facts.carrierName, std::optional<QString>(QStringLiteral("SKTelecom")));
        // Braces are dropped and the hex is upper-cased: "{e621e1f8-…}" becomes "E621E1F8-…",
        // which matches kUuid.
        QCOMPARE(facts.vendorIdentifier, QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
        QCOMPARE(facts.bundleIdentifier, QStringLiteral("test.bundle"));
        QCOMPARE(facts.mainScreenSize, QSize(414, 896));
        QCOMPARE(facts.deviceName, QStringLiteral("iPhone")); // not in the profile: default
        // An identifier taken from the profile is not written to the state directory.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vendor-identifier"))));
    }

    // Each row is a malformed profile and the text the error must contain; a member naming the
    // wrong type or an unknown name is refused, not ignored.
    void badProfileIsAConfigurationError_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("not JSON") << QByteArray("{") << "not a JSON object";
        QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("unknown member") << QByteArray(R"({"carrier": "KT"})") << "\"carrier\"";
        // 13.5 written as a JSON number is refused where text is required, even though it reads
        // the same as the default "13.5".
        QTest::newRow("number as text") << QByteArray(R"({"osVersion": 13.5})") << "\"osVersion\"";
        QTest::newRow("carrier number") << QByteArray(R"({"carrierName": 1})") << "\"carrierName\"";
        QTest::newRow("bad UUID") << QByteArray(R"({"vendorIdentifier": "abc"})") << "\"vendorIdentifier\"";
        QTest::newRow("zero width") << QByteArray(R"({"screenWidth": 0})") << "\"screenWidth\"";
        QTest::newRow("fractional height") << QByteArray(R"({"screenHeight": 1.5})") << "\"screenHeight\"";
    }
    // Every row must fail to load, and the error must carry the row's text, which is a quoted
    // member name or the whole-document message.
    void badProfileIsAConfigurationError()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const auto loaded = ProfileDeviceSource::load(writeProfile(dir, json), dir.path());
        QVERIFY(!loaded.source);
        QVERIFY2(loaded.error.contains(mentions), qPrintable(loaded.error));
    }

    // The screen is the window's size: each side a whole number of points from 200 to 2000,
    // anything else a configuration error that names the member and the range.
    void screenSizeIsCheckedAgainstARange_data()
    {
        QTest::addColumn<QByteArray>("width");
        QTest::addColumn<QByteArray>("height");
        QTest::addColumn<QString>("refused"); // the member named by the error; "" accepted
        QTest::newRow("default") << QByteArray("375") << QByteArray("667") << "";
        QTest::newRow("smallest") << QByteArray("200") << QByteArray("200") << "";
        QTest::newRow("largest") << QByteArray("2000") << QByteArray("2000") << "";
        QTest::newRow("tablet sideways") << QByteArray("1366") << QByteArray("1024") << "";
        // A JSON number with a zero fraction counts as whole, so 414.0 is accepted as 414.
        QTest::newRow("whole number written as a fraction") << QByteArray("414.0") << QByteArray("896") << "";
        QTest::newRow("width below") << QByteArray("199") << QByteArray("667") << "screenWidth";
        QTest::newRow("height above") << QByteArray("375") << QByteArray("2001") << "screenHeight";
        // Both out of range: the members are checked in name order, so the height is named.
        QTest::newRow("huge") << QByteArray("100000") << QByteArray("100000") << "screenHeight";
        // A value far beyond int range is still reported as a range error on the member rather
        // than as some other failure.
        QTest::newRow("beyond int") << QByteArray("375") << QByteArray("1e300") << "screenHeight";
        QTest::newRow("negative") << QByteArray("-375") << QByteArray("667") << "screenWidth";
        QTest::newRow("fraction") << QByteArray("375") << QByteArray("667.5") << "screenHeight";
        QTest::newRow("text") << QByteArray("\"375\"") << QByteArray("667") << "screenWidth";
    }
    void screenSizeIsCheckedAgainstARange()
    {
        QFETCH(QByteArray, width);
        QFETCH(QByteArray, height);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        const auto loaded = ProfileDeviceSource::load(
            writeProfile(dir, "{\"screenWidth\": " + width + ", \"screenHeight\": " + height + "}"),
            dir.path());
        if (refused.isEmpty()) {
            QVERIFY2(loaded.source, qPrintable(loaded.error));
            // The accepted rows are all whole, so the doubles convert exactly; "414.0" gives
            // QSize(414, 896).
            QCOMPARE(loaded.source->facts().mainScreenSize, QSize(width.toDouble(), height.toDouble()));
            return;
        }
        QVERIFY(!loaded.source);
        // The member must appear in quotes, e.g. refused "screenHeight" looks for
        // "\"screenHeight\"".
        QVERIFY2(loaded.error.contains(u'"' + refused + u'"'), qPrintable(loaded.error));
        QVERIFY2(loaded.error.contains(QStringLiteral("from 200 to 2000")), qPrintable(loaded.error));
    }

    // A vendor-identifier file that does not hold a UUID makes load fail with an error naming that
    // file, instead of being replaced by a new identifier.
    void damagedVendorIdentifierIsAnError()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("vendor-identifier")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();
        const auto loaded =
            ProfileDeviceSource::load(dir.filePath(QStringLiteral("absent.json")), dir.path());
        QVERIFY(!loaded.source);
        QVERIFY(loaded.error.contains(QStringLiteral("vendor-identifier")));
    }
};

QTEST_GUILESS_MAIN(TestDeviceProfile)
#include "tst_device_profile.moc"
