/*
 * Tests QVTAppInfo on a fake platform: the server address chosen from the carrier's first letter
 * and the stored server set, the push-host and toast hooks, resetting and its log lines, the
 * initial state, the spoken-guidance default, the request header string, version-number parsing,
 * user type codes, hardware names, and header building while another thread keeps resetting.
 * initTestCase installs a hidden config with a different host for each letter, so each row shows
 * which host was chosen. Before each test function and each data row, init builds a fresh
 * ScopedFakePlatform and installs AppHooks that append to member lists; cleanup removes the hooks
 * and then destroys the platform.
 */
#include "model/AppHooks.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "model/UIDeviceHardware.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/fake/FakePlatform.h"

#include <QLoggingCategory>
#include <QtConcurrent>
#include <QtTest>

#include <climits>
#include <memory>

using hc::QVTAppInfo;

// Each row of a data-driven test runs between init and cleanup, so it starts with a new fake
// platform and empty hook lists.
class TestAppInfo : public QObject
{
    Q_OBJECT

    std::unique_ptr<hc::fake::ScopedFakePlatform> m_platform;
    // Every host handed to the push hook, in call order. Rows compare the whole list, so a second
    // call would show up as a duplicate.
    QStringList m_pushHosts;
    // Every text handed to the toast hook, in call order. The server rows expect one "Real-Test"
    // entry per run in a test set, and none otherwise.
    QStringList m_toasts;

    // Starts from the fake's default facts, so only the carrier and the hardware identifier differ
    // from the defaults. std::nullopt means no carrier at all, which is different from an empty
    // name. These tests always call it before constructing QVTAppInfo, which reads the facts when
    // it is built.
    void setCarrier(const std::optional<QString>& name, const QString& hardware = QStringLiteral("x86_64"))
    {
        hc::DeviceFacts facts = hc::fake::FakeDeviceSource::defaultFacts();
        facts.carrierName = name;
        facts.hardwareModel = hardware;
        m_platform->device->setFacts(facts);
    }

private Q_SLOTS:
    // Silences info and debug output from the model for the whole test case. resettingLogLines
    // switches info on for itself and then puts these rules back.
    void initTestCase()
    {
        // resettingLogLines checks the log lines; elsewhere they would only fill the output.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.model.info=false\nhc.model.debug=false"));
        // Distinct hosts, so that the table's choice is visible.
        const QByteArray json =
            QStringLiteral(R"({"hostK": "%1", "hostS": "%2", "hostL": "%3", "fallbackHost": "%4"})")
                .arg(hc::encodeHiddenString(QStringLiteral("10.0.0.1")),
                     hc::encodeHiddenString(QStringLiteral("10.0.0.2")),
                     hc::encodeHiddenString(QStringLiteral("10.0.0.3")),
                     hc::encodeHiddenString(QStringLiteral("10.0.0.9")))
                .toUtf8();
        // QVERIFY2 ends initTestCase with the parser's error text if the JSON is rejected. In that
        // case no config gets installed.
        hc::HiddenConfig::LoadResult loaded = hc::HiddenConfig::fromJson(json);
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        hc::HiddenConfig::install(*loaded.config);
    }
    // Puts the default hidden config back, so the hosts installed here do not outlive this test
    // case.
    void cleanupTestCase() { hc::HiddenConfig::resetToDefaults(); }

    // Runs before every function and every data row. Each row therefore gets a fresh fake device
    // and empty lists.
    void init()
    {
        m_platform = std::make_unique<hc::fake::ScopedFakePlatform>();
        m_pushHosts.clear();
        m_toasts.clear();
        // Both hooks capture this, so they must be removed before the object goes away; cleanup
        // does that.
        hc::AppHooks::install({[this](const QString& host) { m_pushHosts << host; },
                               [this](const QString& text) { m_toasts << text; }});
    }
    void cleanup()
    {
        // Hooks are removed first and the fake platform is destroyed second.
        hc::AppHooks::reset();
        m_platform.reset();
    }

    // The rows encode the selection rule. The letter is the first character of the carrier name,
    // upper-cased. K, S and L have real ports 6002, 6001 and 6003. Server set "1", "0" or an empty
    // string selects the test port, which is 10 higher, and raises one "Real-Test" toast. Set "2",
    // or no stored set, selects the real port. When there is no carrier, an empty name or an
    // unknown letter, the fallback host with port 8002 and telecom "K" are used, with no push host
    // and no toast, even in a test set.
    void serverTable_data()
    {
        QTest::addColumn<bool>("hasCarrier");
        QTest::addColumn<QString>("carrierName");
        QTest::addColumn<bool>("hasServerSet");
        QTest::addColumn<QString>("serverSet");
        QTest::addColumn<QString>("telecom");
        QTest::addColumn<QString>("serverIP");
        QTest::addColumn<QStringList>("pushHosts");
        QTest::addColumn<QStringList>("toasts");
        const QStringList none;
        // The hook list expected whenever a test port is chosen.
        const QStringList realTest{QStringLiteral("Real-Test")};
        // clang-format off
        QTest::newRow("K, set absent")   << true << "KT" << false << "" << "K" << "10.0.0.1:6002" << QStringList{"10.0.0.1"} << none;
        // "kt olleh" starts with 'k', which upper-cases to K, so the K host and its real port 6002
        // are chosen.
        QTest::newRow("K, set 2, lower-case name") << true << "kt olleh" << true << "2" << "K" << "10.0.0.1:6002" << QStringList{"10.0.0.1"} << none;
        QTest::newRow("K, test set")     << true << "KT" << true << "1" << "K" << "10.0.0.1:6012" << QStringList{"10.0.0.1"} << realTest;
        QTest::newRow("S, real set")     << true << "SKTelecom" << true << "2" << "S" << "10.0.0.2:6001" << QStringList{"10.0.0.2"} << none;
        QTest::newRow("S, test set")     << true << "SKTelecom" << true << "1" << "S" << "10.0.0.2:6011" << QStringList{"10.0.0.2"} << realTest;
        QTest::newRow("L, real set")     << true << "LG U+" << false << "" << "L" << "10.0.0.3:6003" << QStringList{"10.0.0.3"} << none;
        QTest::newRow("L, test set")     << true << "LG U+" << true << "0" << "L" << "10.0.0.3:6013" << QStringList{"10.0.0.3"} << realTest;
        // An empty stored set counts as a test set, unlike a set that was never stored (first
        // row), which counts as real.
        QTest::newRow("empty set selects TEST") << true << "KT" << true << "" << "K" << "10.0.0.1:6012" << QStringList{"10.0.0.1"} << realTest;
        QTest::newRow("no carrier, real") << false << "" << false << "" << "K" << "10.0.0.9:8002" << none << none;
        QTest::newRow("no carrier, test") << false << "" << true << "1" << "K" << "10.0.0.9:8002" << none << none;
        // An empty name behaves exactly like no carrier: fallback host, no hooks called.
        QTest::newRow("empty carrier name") << true << "" << true << "1" << "K" << "10.0.0.9:8002" << none << none;
        QTest::newRow("unknown letter, real") << true << "Vodafone" << false << "" << "K" << "10.0.0.9:8002" << none << none;
        // "olleh" starts with 'O', which is not K, S or L, so the fallback is used even though the
        // stored set asks for test ports.
        QTest::newRow("unknown letter, test") << true << "olleh" << true << "1" << "K" << "10.0.0.9:8002" << none << none;
        // clang-format on
    }
    void serverTable()
    {
        QFETCH(bool, hasCarrier);
        QFETCH(QString, carrierName);
        QFETCH(bool, hasServerSet);
        QFETCH(QString, serverSet);
        QFETCH(QString, telecom);
        QFETCH(QString, serverIP);
        QFETCH(QStringList, pushHosts);
        QFETCH(QStringList, toasts);

        // When hasCarrier is false, carrierName is ignored and the device reports no carrier at
        // all.
        setCarrier(hasCarrier ? std::optional<QString>(carrierName) : std::nullopt);
        // Only rows that store a set write one, so the "absent" rows rely on init's fresh
        // platform.
        if (hasServerSet)
            QVERIFY(hc::Settings::setNetworkStatus(serverSet));
        QVTAppInfo info;
        QCOMPARE(info.deviceInfo().telecom, telecom);
        QCOMPARE(info.serverIP(), serverIP);
        QCOMPARE(m_pushHosts, pushHosts);
        QCOMPARE(m_toasts, toasts);
        // sCarrierName keeps the upper-cased first letter even when the letter is unknown. For
        // example, "Vodafone" gives "V" while telecom falls back to "K". It is nullopt only when
        // there is no carrier or the name is empty.
        if (hasCarrier && !carrierName.isEmpty())
            QCOMPARE(info.sCarrierName(), std::optional<QString>(carrierName.left(1).toUpper()));
        else
            QCOMPARE(info.sCarrierName(), std::nullopt);
    }

    // The hidden value "portOffset" moves the port of every row of the table.
    void portOffsetMovesTheServerPorts()
    {
        // Kept so the distinct hosts from initTestCase can be put back at the end for the tests
        // that follow.
        const std::shared_ptr<const hc::HiddenConfig> saved = hc::HiddenConfig::current();
        // Only hostK and the fallback host are given, because the rows below only reach those two.
        const QByteArray json = QStringLiteral(R"({"hostK": "%1", "fallbackHost": "%2", "portOffset": "%3"})")
                                    .arg(hc::encodeHiddenString(QStringLiteral("10.0.0.1")),
                                         hc::encodeHiddenString(QStringLiteral("10.0.0.9")),
                                         hc::encodeHiddenString(QStringLiteral("1000")))
                                    .toUtf8();
        hc::HiddenConfig::LoadResult loaded = hc::HiddenConfig::fromJson(json);
        QVERIFY2(loaded.config, qPrintable(loaded.error));
        hc::HiddenConfig::install(*loaded.config);
        setCarrier(QStringLiteral("KT"));
        // The K real port plus the offset: 6002 + 1000 = 7002.
        QCOMPARE(QVTAppInfo().serverIP(), QStringLiteral("10.0.0.1:7002"));
        QVERIFY(hc::Settings::setNetworkStatus(QStringLiteral("1")));
        // The K test port plus the offset: 6012 + 1000 = 7012.
        QCOMPARE(QVTAppInfo().serverIP(), QStringLiteral("10.0.0.1:7012"));
        setCarrier(std::nullopt);
        // The fallback port plus the offset: 8002 + 1000 = 9002. The offset also applies on the
        // no-carrier path.
        QCOMPARE(QVTAppInfo().serverIP(), QStringLiteral("10.0.0.9:9002"));
        // Reinstalls the config saved at the start, undoing the offset for the tests that follow.
        hc::HiddenConfig::install(*saved);
    }

    void resettingFollowsTheServerSetEachTime()
    {
        setCarrier(QStringLiteral("SKT"));
        QVERIFY(hc::Settings::setNetworkStatus(QStringLiteral("1")));
        QVTAppInfo info;
        // The constructor already ran resetting once, so this is the second run.
        info.resetting(); // the launch sequence runs it a second time
        // One toast from the constructor's run and one from this explicit call, both while set "1"
        // is stored.
        QCOMPARE(m_toasts, QStringList({QStringLiteral("Real-Test"), QStringLiteral("Real-Test")}));
        QVERIFY(hc::Settings::setNetworkStatus(QStringLiteral("2")));
        info.resetting();
        // After the set changes to "2", the same object moves to the S real port, 6001.
        QCOMPARE(info.serverIP(), QStringLiteral("10.0.0.2:6001"));
        // Still two: a run in the real set raises no toast.
        QCOMPARE(m_toasts.size(), 2);
    }

    void resettingLogLines()
    {
        // Turns info messages on so the resetting lines are emitted. Each QTest::ignoreMessage
        // below expects one message; the test fails if an expected message never arrives.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.model.info=true"));
        setCarrier(QStringLiteral("SKT"));
        QVERIFY(hc::Settings::setNetworkStatus(QStringLiteral("1")));
        QTest::ignoreMessage(
            QtInfoMsg, "-------------------------------- resetting -------------------------------------");
        QTest::ignoreMessage(QtInfoMsg, "svrStatus : 1");
        QTest::ignoreMessage(QtInfoMsg, "kIP_KT : 10.0.0.1");
        QTest::ignoreMessage(QtInfoMsg, "kIP_SK : 10.0.0.2");
        QTest::ignoreMessage(QtInfoMsg, "kIP_LG : 10.0.0.3");
        // The logged kPort reads 6002 here, even though the S test port 6011 is the one chosen.
        QTest::ignoreMessage(QtInfoMsg, "kPort  : 6002");
        QTest::ignoreMessage(QtInfoMsg, " realTest serverIP : 10.0.0.2:6011");
        QVTAppInfo info;
        QCOMPARE(info.serverIP(), QStringLiteral("10.0.0.2:6011"));
        // Restores the rules from initTestCase so later tests stay quiet.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.model.info=false\nhc.model.debug=false"));
    }

    // Everything except the device token comes from the fake's default facts or from build
    // constants. The token is read from Settings at construction. The user state starts empty and
    // not logged in.
    void creationFillsTheState()
    {
        QVERIFY(hc::Settings::setDeviceToken(QStringLiteral("token-1")));
        QVTAppInfo info;
        const hc::QVTDeviceInfo device = info.deviceInfo();
        QCOMPARE(device.osName, QStringLiteral("ios"));
        QCOMPARE(device.model, QStringLiteral("Simulator"));
        QCOMPARE(device.deviceName, QStringLiteral("iPhone"));
        QCOMPARE(device.appVersion, QStringLiteral("2.1.5"));
        QCOMPARE(device.appName, QStringLiteral("HomeCare"));
        // The uuid is the fake's vendor identifier, compared against the same default facts rather
        // than a literal.
        QCOMPARE(device.uuid, hc::fake::FakeDeviceSource::defaultFacts().vendorIdentifier);
        QCOMPARE(device.deviceToken, std::optional<QString>(QStringLiteral("token-1")));
        QCOMPARE(info.userInfo().loginID(), QStringLiteral(""));
        QCOMPARE(info.userInfo().selectUserType(), int(hc::QVTUserType_None));
        QCOMPARE(info.exitFlag(), QStringLiteral(""));
        QCOMPARE(info.sessionID(), QStringLiteral(""));
        QVERIFY(!info.isLogin());
    }

    // Constructing QVTAppInfo stores "Y" when the setting is absent or empty, and leaves an
    // explicit "N" alone.
    void spokenGuidanceDefault_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("absent") << false << ""
                                << "Y";
        QTest::newRow("empty") << true << ""
                               << "Y";
        QTest::newRow("off stays off") << true << "N"
                                       << "N";
    }
    void spokenGuidanceDefault()
    {
        QFETCH(bool, stored);
        QFETCH(QString, before);
        QFETCH(QString, after);
        if (stored)
            QVERIFY(hc::Settings::setTTSEnableYN(before));
        QVTAppInfo info;
        // Settings is read after construction, so this checks what the constructor wrote back.
        QCOMPARE(hc::Settings::TTSEnableYN(), std::optional<QString>(after));
    }

    // Fields are joined by '^' and end with one: request code, telecom letter, R/T flag, user type
    // code, login ID, model name, "I", OS version, app version number, then an empty field. The
    // hardware identifier goes through UIDeviceHardware::platformString. "2.1.5" becomes 215. The
    // user type is left at its default, whose code is empty.
    void headerExample()
    {
        setCarrier(QStringLiteral("KT"), QStringLiteral("iPhone9,3"));
        QVTAppInfo info;
        info.userInfo().setPermission(QStringLiteral("1000000000"));
        info.userInfo().setLoginID(QStringLiteral("01000000000"));
        QCOMPARE(info.headerInfo(QStringLiteral("06")),
                 QStringLiteral("06^K^R^^01000000000^iPhone 7^I^13.5^215^"));
    }

    // The rows show the R/T flag and the code. A permission ending in '1' gives T. A permission
    // with '1' in second place gives T when the master login is empty. With master "Y", both the
    // flag and the code become a single blank.
    void header_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("userType");
        QTest::addColumn<QString>("loginID");
        QTest::addColumn<bool>("hasMaster");
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("hardware");
        QTest::addColumn<QString>("header");
        // clang-format off
        QTest::newRow("before login") << "0000000000" << 500004 << "" << false << "" << "x86_64" << "11^K^R^^^Simulator^I^13.5^215^";
        QTest::newRow("test user, trainee") << "0000000001" << 500005 << "010" << false << "" << "x86_64" << "11^K^T^05^010^Simulator^I^13.5^215^";
        QTest::newRow("care worker") << "1000000000" << 500000 << "010" << false << "" << "x86_64" << "11^K^R^01^010^Simulator^I^13.5^215^";
        QTest::newRow("service manager") << "0000001000" << 500003 << "010" << false << "" << "x86_64" << "11^K^R^04^010^Simulator^I^13.5^215^";
        QTest::newRow("master login") << "0100000000" << 500000 << "010" << true << "Y" << "x86_64" << "11^K^ ^ ^010^Simulator^I^13.5^215^";
        QTest::newRow("empty master login is off") << "0100000000" << 500000 << "010" << true << "" << "x86_64" << "11^K^T^01^010^Simulator^I^13.5^215^";
        // Each '^' typed into the login ID is dropped, so the header always keeps its nine
        // separators.
        QTest::newRow("a typed login ID cannot add fields") << "1000000000" << 500000 << "010^1234^5678" << false << "" << "x86_64" << "11^K^R^01^01012345678^Simulator^I^13.5^215^";
        // A line break is dropped the same way, keeping the header on one line.
        QTest::newRow("nor a line break in it") << "1000000000" << 500000 << "010\n1234" << false << "" << "x86_64" << "11^K^R^01^0101234^Simulator^I^13.5^215^";
        // An identifier unknown to platformString is sent unchanged as the model field.
        QTest::newRow("unknown hardware sent as is") << "0000000000" << 500004 << "010" << false << "" << "iPhone14,2" << "11^K^R^^010^iPhone14,2^I^13.5^215^";
        // clang-format on
    }
    void header()
    {
        QFETCH(QString, permission);
        QFETCH(int, userType);
        QFETCH(QString, loginID);
        QFETCH(bool, hasMaster);
        QFETCH(QString, master);
        QFETCH(QString, hardware);
        QFETCH(QString, header);
        // The carrier is fixed to K in every row, so only the permission, the type, the login, the
        // master flag and the hardware vary.
        setCarrier(QStringLiteral("KT"), hardware);
        if (hasMaster)
            QVERIFY(hc::Settings::setMasterLogin(master));
        QVTAppInfo info;
        info.userInfo().setPermission(permission);
        info.userInfo().setSelectUserType(userType);
        info.userInfo().setLoginID(loginID);
        QCOMPARE(info.headerInfo(QStringLiteral("11")), header);
    }

    // The rows match dropping the dots and then reading a leading signed integer. "1.10.0" gives
    // 1100. "02.0" gives 20, because the leading zero is lost. Reading stops at the first letter,
    // so "2.1.5b3" gives 215. A leading blank is skipped. A leading 'v' gives 0. Values too large
    // clamp to INT_MAX or INT_MIN.
    void appVersionNumber_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("number");
        QTest::newRow("2.1.5") << "2.1.5" << 215;
        QTest::newRow("1.10.0") << "1.10.0" << 1100;
        QTest::newRow("02.0") << "02.0" << 20;
        QTest::newRow("1.0") << "1.0" << 10;
        QTest::newRow("1.0.10") << "1.0.10" << 1010;
        QTest::newRow("trailing letters") << "2.1.5b3" << 215;
        QTest::newRow("leading blank") << " 3.1" << 31;
        QTest::newRow("sign") << "-1.2" << -12;
        QTest::newRow("no leading digit") << "v2.1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("saturates") << "99999999999.9" << INT_MAX;
        QTest::newRow("saturates negative") << "-99999999999" << INT_MIN;
    }
    void appVersionNumber()
    {
        QFETCH(QString, version);
        QFETCH(int, number);
        QCOMPARE(QVTAppInfo::appVersionNumber(version), number);
    }

    // Only types 500000 to 500003 and 500005 have codes ("01" to "05"). 500004 (the none type) and
    // every other value map to an empty string.
    void userTypeCode_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<QString>("code");
        QTest::newRow("500000") << 500000 << "01";
        QTest::newRow("500001") << 500001 << "02";
        QTest::newRow("500002") << 500002 << "03";
        QTest::newRow("500003") << 500003 << "04";
        QTest::newRow("500004 none") << 500004 << "";
        QTest::newRow("500005") << 500005 << "05";
        QTest::newRow("500006") << 500006 << "";
        QTest::newRow("499999") << 499999 << "";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("INT_MIN") << INT_MIN << "";
        QTest::newRow("INT_MAX") << INT_MAX << "";
    }
    void userTypeCode()
    {
        QFETCH(int, userType);
        QFETCH(QString, code);
        QCOMPARE(QVTAppInfo::userTypeCode(userType), code);
    }

    // The identifier must match exactly, including case. Both simulator identifiers give
    // "Simulator". Anything unmatched, including an empty string, is returned unchanged.
    void platformString_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("model");
        QTest::newRow("iPhone9,3") << "iPhone9,3"
                                   << "iPhone 7";
        QTest::newRow("iPhone9,4") << "iPhone9,4"
                                   << "iPhone 7 Plus";
        QTest::newRow("iPhone8,4") << "iPhone8,4"
                                   << "iPhone SE";
        QTest::newRow("iPod7,1") << "iPod7,1"
                                 << "iPod Touch 6G";
        QTest::newRow("iPad2,5") << "iPad2,5"
                                 << "iPad mini";
        QTest::newRow("iPad5,4") << "iPad5,4"
                                 << "iPad AIR 2";
        QTest::newRow("iPad6,8") << "iPad6,8"
                                 << "iPad PRO 9.7";
        QTest::newRow("i386") << "i386"
                              << "Simulator";
        QTest::newRow("x86_64") << "x86_64"
                                << "Simulator";
        QTest::newRow("case matters") << "iphone9,3"
                                      << "iphone9,3";
        QTest::newRow("unknown") << "iPhone14,2"
                                 << "iPhone14,2";
        QTest::newRow("empty") << ""
                               << "";
    }
    void platformString()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, model);
        QCOMPARE(hc::UIDeviceHardware::platformString(identifier), model);
    }

    // 200 header builds run on the global pool while this thread keeps flipping the server set,
    // re-running resetting and changing the login ID. Every header must still have exactly nine
    // '^', that is, none may be torn by a concurrent update.
    void headerIsSafeFromBackgroundThreads()
    {
        setCarrier(QStringLiteral("KT"));
        QVTAppInfo info;
        // Only the size of the list matters; each element is a zero that the lambda ignores.
        QList<int> runs(200);
        QFuture<QString> headers =
            QtConcurrent::mapped(runs, [&info](int) { return info.headerInfo(QStringLiteral("06")); });
        for (int i = 0; i < 50; ++i) {
            // Odd turns store "1" and even turns store "2", so resetting switches between the test
            // and real ports while headers are being built.
            hc::Settings::setNetworkStatus(i % 2 ? QStringLiteral("1") : QStringLiteral("2"));
            info.resetting();
            // "010" followed by a number never contains '^', so any other separator count would
            // mean a torn header.
            info.userInfo().setLoginID(QStringLiteral("010%1").arg(i));
        }
        headers.waitForFinished();
        for (const QString& header : headers.results())
            QCOMPARE(header.count(QLatin1Char('^')), 9);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_app_info.moc"
