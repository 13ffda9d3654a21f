/*
 * Tests the static hc::Settings accessors against a fake platform that a ScopedFakePlatform
 * installs for each test, and once against the desktop platform writing real files. A table pairs
 * each text setting with its stored key, getter and setter, so one data-driven test checks the
 * key, the difference between empty and absent, and removal by nullopt. Other tests check that
 * secrets go to the secure store rather than the settings, that the session id and key are written
 * and read as one pair, that a beacon log entry must be a list, and how device token reads are
 * logged. cleanup resets the global platform after every test.
 */
#include "model/Settings.h"
#include "platform/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using hc::Settings;

namespace {

// get and set point to static Settings members. The test compares Settings::Text with std::nullopt
// and with optional strings, and set reports whether the store accepted the write.
struct TextAccessor
{
    const char* key;
    Settings::Text (*get)();
    bool (*set)(const Settings::Text&);
};

// Each key must match the stored key character for character, because the test looks the value up
// in the fake settings under this exact spelling.
const TextAccessor kTextAccessors[] = {
    {"NSUserDefaultsMaterLogin", &Settings::isMasterLogin, &Settings::setMasterLogin},
    {"NSUserDefaultsFirstLaunch", &Settings::isFirstLaunch, &Settings::setFirstLaunch},
    {"NSUserDefaultsDeviceToken", &Settings::deviceToken, &Settings::setDeviceToken},
    {"NSUserDefaultsE2ESessionID", &Settings::E2ESessionID, &Settings::setE2ESessionID},
    {"NSUserDefaultslastLoginID", &Settings::lastLoginID, &Settings::setLastLoginID},
    {"NSUserDefaultsTTSEnableYN", &Settings::TTSEnableYN, &Settings::setTTSEnableYN},
    {"NSUserDefaultsServiceStart", &Settings::isServiceStart, &Settings::setServiceStart},
    {"NSUserDefaultsLoginCnt", &Settings::loginCnt, &Settings::setLoginCnt},
    {"NSUserDefaultsPushStatus", &Settings::pushStatus, &Settings::setPushStatus},
    {"NSUserDefaultsNetworkStatus", &Settings::networkStatus, &Settings::setNetworkStatus},
    {"NSUserDefaultsAllowLegacySessionTypes", &Settings::allowLegacySessionTypes,
     &Settings::setAllowLegacySessionTypes},
    {"NSUserDefaultsRequestDeadline", &Settings::requestDeadline, &Settings::setRequestDeadline},
    {"NSUserDefaultsE2ESessionCreatedAt", &Settings::E2ESessionCreatedAt, &Settings::setE2ESessionCreatedAt},
    {"NSUserDefaultsSessionMaxAgeHours", &Settings::sessionMaxAgeHours, &Settings::setSessionMaxAgeHours},
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test function, so neither a fake platform nor the desktop
    // platform installed by the last test carries over.
    void cleanup() { hc::Platform::reset(); }

    void textAccessorsUseTheirExactKeys_data()
    {
        QTest::addColumn<int>("index");
        // Each row is named by its key, so a failing row points straight at the setting.
        for (int i = 0; i < int(std::size(kTextAccessors)); ++i)
            QTest::newRow(kTextAccessors[i].key) << i;
    }
    void textAccessorsUseTheirExactKeys()
    {
        QFETCH(int, index);
        const TextAccessor& accessor = kTextAccessors[index];
        const QString key = QString::fromLatin1(accessor.key);
        hc::fake::ScopedFakePlatform platform;

        // The scoped fake platform starts empty, so each getter first reads nullopt.
        QCOMPARE(accessor.get(), std::nullopt);
        QVERIFY(accessor.set(QStringLiteral("값")));
        QCOMPARE(platform.settings->text(key), std::optional<QString>(QStringLiteral("값")));
        QCOMPARE(accessor.get(), std::optional<QString>(QStringLiteral("값")));
        QVERIFY(accessor.set(QStringLiteral("")));
        // An empty string is stored and read back as empty, which is distinct from absent.
        QCOMPARE(accessor.get(), std::optional<QString>(QStringLiteral(""))); // empty is not absent
        QVERIFY(accessor.set(std::nullopt));
        // Setting nullopt removes the key instead of storing an empty value.
        QVERIFY(!platform.settings->contains(key));
    }

    void sessionKeyLivesInTheSecureStore()
    {
        hc::fake::ScopedFakePlatform platform;
        QVERIFY(Settings::setE2ESessionKey(QStringLiteral("raw-key^iv")));
        QCOMPARE(platform.secureStore->secret(QStringLiteral("NSUserDefaultsE2ESessionKey")),
                 std::optional<QString>(QStringLiteral("raw-key^iv")));
        // The key must not be in the plain settings at all, only in the secure store.
        QVERIFY(!platform.settings->contains(QStringLiteral("NSUserDefaultsE2ESessionKey")));
        QCOMPARE(Settings::E2ESessionKey(), std::optional<QString>(QStringLiteral("raw-key^iv")));
        QVERIFY(Settings::setE2ESessionKey(std::nullopt));
        QCOMPARE(Settings::E2ESessionKey(), std::nullopt);
    }

    // No built-in value: a fresh install has no operation-test passcode (the feature is off).
    void operationTestPasscodeIsASecretWithoutDefault()
    {
        hc::fake::ScopedFakePlatform platform;
        // The secure store starts empty, so the first read returns nullopt.
        QCOMPARE(Settings::operationTestPasscode(), std::nullopt);
        QVERIFY(Settings::setOperationTestPasscode(QStringLiteral("135790")));
        QCOMPARE(platform.secureStore->secret(QStringLiteral("NSUserDefaultsOperationTestPasscode")),
                 std::optional<QString>(QStringLiteral("135790")));
        QVERIFY(!platform.settings->contains(QStringLiteral("NSUserDefaultsOperationTestPasscode")));
        QVERIFY(Settings::setOperationTestPasscode(std::nullopt));
        QCOMPARE(Settings::operationTestPasscode(), std::nullopt);
    }

    // The id and key are stored and read as one value: a reader beside a writer that keeps
    // switching between two sessions only ever sees a whole session. A pair that cannot be
    // stored leaves the stored pair as it was.
    void sessionIsReadAndWrittenWhole()
    {
        hc::fake::ScopedFakePlatform platform;
        QVERIFY(Settings::setE2ESession(QStringLiteral("id-A"), QStringLiteral("key-A")));
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(QStringLiteral("id-A")));
        QCOMPARE(Settings::E2ESessionKey(), std::optional<QString>(QStringLiteral("key-A")));

        // The writer alternates between the A and B pairs until the reader is done. Both values
        // are always present because a pair was stored first and the writer never clears them.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 1; !done; ++i) {
                const QString name = i % 2 ? QStringLiteral("B") : QStringLiteral("A");
                Settings::setE2ESession(QStringLiteral("id-") + name, QStringLiteral("key-") + name);
            }
        });
        int mixed = 0;
        for (int i = 0; i < 20000; ++i) {
            const Settings::E2ESessionSnapshot session = Settings::E2ESession();
            // The suffixes are compared after "id-" (3 characters) and "key-" (4 characters). For
            // example, "id-B".mid(3) is "B" and "key-A".mid(4) is "A", so that read counts as
            // mixed.
            if (session.sessionID->mid(3) != session.sessionKey->mid(4))
                ++mixed;
        }
        done = true;
        writer.join();
        QCOMPARE(mixed, 0);

        // Stores a known pair, since the writer's last write could have been either one.
        QVERIFY(Settings::setE2ESession(QStringLiteral("id-B"), QStringLiteral("key-B")));

        // With writes failing, the setter returns false and both the id and the key still read B,
        // so the secure-store key is not updated on its own.
        platform.settings->failWrites(true);
        QVERIFY(!Settings::setE2ESession(QStringLiteral("id-C"), QStringLiteral("key-C")));
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(QStringLiteral("id-B")));
        QCOMPARE(Settings::E2ESessionKey(), std::optional<QString>(QStringLiteral("key-B")));
    }

    void beaconLogList()
    {
        hc::fake::ScopedFakePlatform platform;
        QCOMPARE(Settings::beaconLogList(), std::nullopt);
        QVERIFY(Settings::setBeaconLogList(QStringList{QStringLiteral("entry")}));
        QCOMPARE(Settings::beaconLogList(), std::optional<QStringList>(QStringList{QStringLiteral("entry")}));
        QVERIFY(Settings::setBeaconLogList(std::nullopt));
        QVERIFY(!platform.settings->contains(QStringLiteral("NSUserDefaultsBeaconLog")));
        // A stored value that is not a list reads as none.
        QVERIFY(
            platform.settings->setText(QStringLiteral("NSUserDefaultsBeaconLog"), QStringLiteral("entry")));
        QCOMPARE(Settings::beaconLogList(), std::nullopt);
    }

    void deviceTokenReadIsLogged()
    {
        hc::fake::ScopedFakePlatform platform;
        // ignoreMessage makes the test fail unless this exact debug line is emitted; an absent
        // token logs "(null)".
        QTest::ignoreMessage(QtDebugMsg, "deviceToken : (null)");
        Settings::deviceToken();
        Settings::setDeviceToken(QStringLiteral("abc"));
        // A short token is logged in full.
        QTest::ignoreMessage(QtDebugMsg, "deviceToken : abc");
        Settings::deviceToken();
        // A whole device token shows only its first 8 characters.
        Settings::setDeviceToken(
            QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
        // The 64-character token is logged as its first 8 characters followed by "...".
        QTest::ignoreMessage(QtDebugMsg, "deviceToken : 9f86d081...");
        Settings::deviceToken();
    }

    // The desktop services end to end: the session key never reaches the settings file, and both
    // survive a reinstall (a restart of the app).
    void desktopFilesKeepTheSecretApart()
    {
        QTemporaryDir dir;
        // HC_DATA_DIR points the desktop platform at a temporary directory, and an empty string
        // from install means success.
        qputenv("HC_DATA_DIR", dir.filePath(QStringLiteral("data")).toUtf8());
        QCOMPARE(hc::DesktopPlatform::install(), QString());
        QVERIFY(Settings::setE2ESessionKey(QStringLiteral("SECRET-KEY-TEXT")));
        QVERIFY(Settings::setBeaconLogList(QStringList{QStringLiteral("한 줄")}));
        // Dropping the installed platform and installing it again makes the reads below come back
        // from the files on disk.
        hc::Platform::reset();

        QCOMPARE(hc::DesktopPlatform::install(), QString());
        QCOMPARE(Settings::E2ESessionKey(), std::optional<QString>(QStringLiteral("SECRET-KEY-TEXT")));
        QCOMPARE(Settings::beaconLogList(), std::optional<QStringList>(QStringList{QStringLiteral("한 줄")}));
        QFile settingsFile(dir.filePath(QStringLiteral("data/settings.json")));
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        // The raw bytes of the settings file are searched, so the secret must not appear there in
        // any form that contains this text.
        QVERIFY(!settingsFile.readAll().contains("SECRET-KEY-TEXT"));
        // Unsetting the variable keeps later tests from using the temporary directory, which is
        // removed when dir goes out of scope.
        qunsetenv("HC_DATA_DIR");
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
