// The secure store in the platform keychain against a real Secret Service, and the choice made at
// start: the keychain when it answers, else the file. The CTest test runs this program through
// with-secret-service.sh (a private session bus with gnome-keyring of its own).
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "platform/DesktopPlatform.h"
#include "platform/FileSecureStore.h"
#include "platform/Platform.h"
#include "platform/PrivateFile.h"
#include "platform/keychain/KeychainSecureStore.h"
#include "platform/keychain/SecureStoreChoice.h"
#include "visit/BeaconConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;

namespace {

// The keychain module's stores, made here by the module's code that this test links.
KeychainSource keychainStores()
{
    return {[](const QString& service) { return std::make_shared<KeychainSecureStore>(service); }, {}};
}

const QString kSessionKey = QStringLiteral("SESSION-KEY-TEXT^IV-TEXT");

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for a scope and restores it afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestKeychainStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Platform::reset(); }

    // Runs first, before anything has reached the real session bus.
    void fileWhenNoKeychainAnswers()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS",
                                  "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
            QTest::ignoreMessage(
                QtInfoMsg, QRegularExpression(QStringLiteral("^secure store: the file .*/secure-store\\.json "
                                                             "\\(no keychain: write: .+\\)$")));
            const std::shared_ptr<SecureStore> store = chooseSecureStoreWith(dir.path(), keychainStores());
            QVERIFY(dynamic_cast<FileSecureStore*>(store.get()));
            QVERIFY(store->setSecret(SettingsKey::E2ESessionKey, kSessionKey));
        }
        QVERIFY(
            fileContent(dir.filePath(QStringLiteral("secure-store.json"))).contains(kSessionKey.toUtf8()));
    }

    void sessionRoundTripInTheKeychain()
    {
        if (qEnvironmentVariableIsEmpty("HC_SECRET_SERVICE"))
            QSKIP("needs the Secret Service that with-secret-service.sh starts (the CTest test runs it so)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("data"));
        ScopedEnvironment dataDir("HC_DATA_DIR", QFile::encodeName(data));
        const QString service = keychainServiceFor(data);
        QCOMPARE(service, QStringLiteral("homecare:") + data);

        // A secret left in the file by a run without a keychain moves into the keychain.
        QVERIFY(ensurePrivateDirectory(data));
        const QString file = QDir(data).filePath(QStringLiteral("secure-store.json"));
        QVERIFY(FileSecureStore(file).setSecret(BeaconConfigKey::AESKey, QStringLiteral("0123456789abcdef")));
        QTest::ignoreMessage(
            QtInfoMsg,
            qPrintable(QStringLiteral("secure store: the platform keychain (service %1)").arg(service)));
        QCOMPARE(DesktopPlatform::install(
                     [](const QString& folder) { return chooseSecureStoreWith(folder, keychainStores()); }),
                 QString());
        QVERIFY(dynamic_cast<KeychainSecureStore*>(Platform::secureStore().get()));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(KeychainSecureStore(service).secret(BeaconConfigKey::AESKey),
                 std::optional<QString>(QStringLiteral("0123456789abcdef")));

        // Store the session, read it back from the keychain itself (a fresh store has no cache).
        const QDateTime made = QDateTime::currentDateTimeUtc();
        QVERIFY(StoredSession::save(QStringLiteral("SESSION-1"), kSessionKey, made));
        QCOMPARE(StoredSession::whyNotUsable(made), std::nullopt);
        KeychainSecureStore reader(service);
        QCOMPARE(reader.secret(SettingsKey::E2ESessionKey), std::optional<QString>(kSessionKey));
        QCOMPARE(KeychainSecureStore(QStringLiteral("homecare:/another/folder"))
                     .secret(SettingsKey::E2ESessionKey),
                 std::nullopt);
        // An empty text is a value of its own.
        QVERIFY(reader.setSecret(QStringLiteral("empty"), QString()));
        QCOMPARE(KeychainSecureStore(service).secret(QStringLiteral("empty")),
                 std::optional<QString>(QString("")));
        QVERIFY(reader.removeSecret(QStringLiteral("empty")));
        // The key is in no file of the data folder.
        const QByteArray settings = fileContent(QDir(data).filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.contains("SESSION-1"));
        QVERIFY(!settings.contains(kSessionKey.toUtf8()));
        QVERIFY(!QFile::exists(file));

        // Delete it.
        QVERIFY(StoredSession::discard());
        QCOMPARE(KeychainSecureStore(service).secret(SettingsKey::E2ESessionKey), std::nullopt);
        QVERIFY(KeychainSecureStore(service).removeSecret(BeaconConfigKey::AESKey));
        QVERIFY(KeychainSecureStore(service).removeSecret(SettingsKey::E2ESessionKey)); // absent already
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
