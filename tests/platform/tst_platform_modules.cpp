// The app's modules: each one beside the app loads as the app loads it (with the symbols the app
// exports) and answers its entry; one that cannot be loaded (missing, not a library, of another
// version, without its entry) gives one log line and its service's fallback, for every service,
// however often the service is used.
#include "platform/FileSecureStore.h"
#include "platform/PlatformModule.h"
#include "platform/ProfileBleCentral.h"
#include "platform/ProfileNfcReader.h"
#include "platform/SerialQueue.h"
#include "platform/bluetooth/AppBleCentral.h"
#include "platform/bluetooth/BluetoothModule.h"
#include "platform/fake/MachineGroups.h"
#include "platform/keychain/SecureStoreChoice.h"
#include "platform/pcsc/PcscNfcReader.h"
#include "platform/ui/LazySpeechService.h"
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/qrscanner/AppQrScanner.h"
#include "platform/ui/qrscanner/ProfileQrScanner.h"
#include "support/PlatformLogCapture.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace hc;

namespace {

// Every module file the app loads on first use, with its entry (the web engine module, which
// starts the engine's own libraries, is loaded by the web engine's test).
struct ModuleFile
{
    const char* file;
    const char* entry;
};
const ModuleFile kModules[] = {
    {kBluetoothModuleFile, kBluetoothModuleEntry},     {kPcscModuleFile, kPcscModuleEntry},
    {kKeychainModuleFile, kKeychainModuleEntry},       {ui::kSpeechModuleFile, ui::kSpeechModuleEntry},
    {qr::kQrCodecModuleFile, qr::kQrCodecModuleEntry}, {qr::kCameraModuleFile, qr::kCameraModuleEntry},
};

// The failures a module can have, as rows of a table: the folder's content for the module's file.
void addFailureRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "not found";
    QTest::newRow("not a library") << "garbage"
                                   << "cannot load";
    QTest::newRow("other version") << "other"
                                   << "of another version \\(0\\.0\\.0/0";
    QTest::newRow("no entry") << "plain"
                              << "no hc_";
}

// Puts the failing kind of module of the current row under fileName in the folder.
bool placeFailingModule(const QTemporaryDir& folder, const char* fileName)
{
    QFETCH(QString, kind);
    const QString path = folder.filePath(QString::fromLatin1(fileName));
    if (kind == QLatin1String("missing"))
        return true;
    if (kind == QLatin1String("garbage")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("not a shared object") > 0 &&
               file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
    }
    return QFile::copy(
        QString::fromLatin1(kind == QLatin1String("other") ? HC_TEST_MODULE_OTHER : HC_TEST_MODULE_PLAIN),
        path);
}

// Whether the library at path is mapped into this process.
bool mapped(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

// A QR image of the text, made with the real codec module.
QImage qrImage(const QString& text)
{
    return qr::QrCodec(QStringLiteral(HC_MODULE_DIR)).encode(text, 200);
}

class NullBleDelegate : public BleCentralDelegate
{
public:
    void centralManagerDidUpdateState(BleCentral&, BleState) override {}
    void centralManagerDidDiscover(BleCentral&, const BleAdvertisement&) override {}
};

class NullNfcDelegate : public NfcTagReaderSessionDelegate
{
public:
    void tagReaderSessionDidBecomeActive(NfcTagReaderSession&) override {}
    void tagReaderSessionDidDetectTags(NfcTagReaderSession&, const QList<NfcTag>&) override {}
    void tagReaderSessionDidInvalidateWithError(NfcTagReaderSession&, const NfcSessionError&) override {}
};

} // namespace

class TestPlatformModules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::TimeScale::setFactor(0); }

    // What the app finds beside itself loads with every symbol resolved, of this build's version.
    void everyModuleLoads()
    {
        for (const ModuleFile& module : kModules) {
            const LoadedModule loaded = loadModule(QStringLiteral(HC_MODULE_DIR), module.file, module.entry);
            QVERIFY2(loaded.entry, qPrintable(loaded.error));
        }
        // The app looks beside itself, then in ../lib/homecare from there.
        const QStringList folders = moduleFolders();
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders.at(0), QCoreApplication::applicationDirPath());
        QVERIFY(folders.at(1).endsWith(QLatin1String("/lib/homecare")));
        QCOMPARE(moduleFolders(QStringLiteral("/x")), QStringList{QStringLiteral("/x")});
    }

    // A module file is loaded only when nobody but its user or root could have written it: owned
    // by one of them and writable by nobody else (neither others nor a group that holds anyone but
    // the user), itself or where its link leads, in folders nobody else may change. That is judged
    // before loading: a refused file is never mapped, so its constructors never run.
    void untrustedModuleIsNotLoaded_data()
    {
        QTest::addColumn<uid_t>("owner"); // 0: root; kept as the user's when not running as root
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");      // the module folder holds a link to the file
        QTest::addColumn<int>("folderMode"); // 0, or the module folder's mode
        // "" as made, "private": the file and the folder are given to the user's private group,
        // "shared": to a group that holds another account
        QTest::addColumn<QString>("group");
        // "" loaded, else the reason (%1: the link's target, <shared>: the shared group as named)
        QTest::addColumn<QString>("reason");
        const uid_t user = ::geteuid();
        QTest::newRow("the user's, 0755") << user << 0755 << false << 0 << ""
                                          << "";
        QTest::newRow("root's, 0755") << uid_t(0) << 0755 << false << 0 << ""
                                      << "";
        QTest::newRow("group-writable") << user << 0775 << false << 0 << "shared"
                                        << "it is writable by <shared> (mode 0775)";
        QTest::newRow("writable by the user's private group") << user << 0775 << false << 0 << "private"
                                                              << "";
        QTest::newRow("writable by others") << uid_t(0) << 0757 << false << 0 << ""
                                            << "it is writable by group or others (mode 0757)";
        QTest::newRow("another user's") << uid_t(4242) << 0755 << false << 0 << ""
                                        << "it is owned by another user (uid 4242)";
        QTest::newRow("a link to the user's module") << user << 0755 << true << 0 << ""
                                                     << "";
        QTest::newRow("a link to a 0777 module")
            << user << 0777 << true << 0 << ""
            << "it leads to %1, which is writable by group or others (mode 0777)";
        QTest::newRow("in a 0777 folder")
            << user << 0755 << false << 0777 << ""
            << "its path goes through the folder <folder>, which is writable by group "
               "or others (mode 0777)";
        QTest::newRow("in a sticky 1777 folder") << user << 0755 << false << 01777 << ""
                                                 << "";
        // As a clone and build under umask 002 leave them, for a user with a group of their own.
        QTest::newRow("in a 0775 folder of the user's private group")
            << user << 0775 << false << 0775 << "private"
            << "";
        QTest::newRow("in a 0775 folder of a group that holds another account")
            << user << 0755 << false << 0775 << "shared"
            << "its path goes through the folder <folder>, which is writable by <shared> (mode 0775)";
    }
    void untrustedModuleIsNotLoaded()
    {
        QFETCH(uid_t, owner);
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(int, folderMode);
        QFETCH(QString, group);
        QFETCH(QString, reason);
        if (owner != ::geteuid() && ::geteuid() != 0)
            QSKIP("giving a file to root or another user needs root");
        const fake::MachineGroup given = fake::groupOfRow(group);
        if (!group.isEmpty() && !given.gid)
            QSKIP(qPrintable(QStringLiteral("no such group here: ") + given.missing));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("libhc_test.so"));
        const QString file = link ? folder.filePath(QStringLiteral("elsewhere.so")) : path;
        QVERIFY(QFile::copy(QStringLiteral(HC_TEST_MODULE_PLAIN), file));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        QVERIFY(::chown(QFile::encodeName(file).constData(), owner, owner) == 0 || owner == ::geteuid());
        if (link)
            QVERIFY(QFile::link(file, path));
        if (folderMode != 0)
            QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), mode_t(folderMode)) == 0);
        if (given.gid) {
            QVERIFY(fake::giveToGroup(file, *given.gid));
            QVERIFY(fake::giveToGroup(folder.path(), *given.gid));
        }

        const LoadedModule loaded = loadModule(folder.path(), "libhc_test.so", "hc_test_entry");
        QVERIFY(!loaded.entry);
        if (reason.isEmpty()) {
            // Loaded: this build's version, but no such entry.
            QCOMPARE(loaded.error, QStringLiteral("no hc_test_entry in %1").arg(path));
            QVERIFY(mapped(QFileInfo(file).canonicalFilePath()));
        } else {
            QString why = link ? reason.arg(QFileInfo(file).canonicalFilePath()) : reason;
            why.replace(QStringLiteral("<folder>"), folder.path())
                .replace(QStringLiteral("<shared>"),
                         QStringLiteral("its group %1 (gid %2), which holds other users")
                             .arg(given.name)
                             .arg(given.gid.value_or(0)));
            QCOMPARE(loaded.error, QStringLiteral("%1 is not loaded: %2").arg(path, why));
            QVERIFY(!mapped(QFileInfo(file).canonicalFilePath()));
        }
    }

    void bluetoothFallsBackOnTheDeviceProfile_data() { addFailureRows(); }
    void bluetoothFallsBackOnTheDeviceProfile()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kBluetoothModuleFile));
        const QString profile = folder.filePath(QStringLiteral("device-profile.json"));
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"beacons": [{"manufacturerData": "4c000215", "rssi": -55}]})");
        file.close();
        PlatformLogCapture log;
        const AppBleCentralChoice choice = chooseAppBleCentral(profile, folder.path());
        QVERIFY2(choice.factory, qPrintable(choice.error));
        QCOMPARE(log.lines(), QStringList()); // nothing loaded before first use
        NullBleDelegate delegate;
        for (int i = 0; i < 2; ++i) {
            auto queue = std::make_shared<SerialQueue>(QStringLiteral("test.ble"));
            std::unique_ptr<BleCentral> central = choice.factory->create(delegate, queue);
            QVERIFY(dynamic_cast<ProfileBleCentral*>(central.get()));
        }
        QCOMPARE(choice.factory->description(), QStringLiteral("device profile"));
        QCOMPARE(log.countMatching(
                     QStringLiteral("^Bluetooth: .*%1.*; beacons come from the device profile$").arg(reason)),
                 1);
        QCOMPARE(log.countMatching(QStringLiteral("Bluetooth|beacons")), 1);
    }

    void nfcFallsBackOnTheDeviceProfile_data() { addFailureRows(); }
    void nfcFallsBackOnTheDeviceProfile()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kPcscModuleFile));
        PlatformLogCapture log;
        PcscNfcReader reader(
            PcscApi::system(folder.path()),
            std::make_shared<ProfileNfcReader>(QList<QByteArray>{QByteArray::fromHex("04A10B2C")}));
        QCOMPARE(log.lines(), QStringList());
        NullNfcDelegate delegate;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(reader.readingAvailable());
            QVERIFY(reader.makeTagReaderSession(NfcPollingOption::Iso14443, delegate));
        }
        QCOMPARE(log.countMatching(
                     QStringLiteral("^PC/SC: .*%1.*; NFC tags come from the device profile$").arg(reason)),
                 1);
        QCOMPARE(log.countMatching(QStringLiteral("PC/SC|pcscd|NFC tags")), 1);
    }

    void keychainFallsBackOnTheFileStore_data() { addFailureRows(); }
    void keychainFallsBackOnTheFileStore()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kKeychainModuleFile));
        QTemporaryDir data;
        PlatformLogCapture log;
        const std::shared_ptr<SecureStore> store =
            chooseSecureStoreWith(data.path(), keychainModule(folder.path()));
        QVERIFY(dynamic_cast<FileSecureStore*>(store.get()));
        QVERIFY(store->setSecret(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(store->secret(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(
            log.countMatching(
                QStringLiteral("^secure store: the file .*/secure-store\\.json \\(no keychain: .*%1.*\\)$")
                    .arg(reason)),
            1);
        QCOMPARE(log.lines().size(), 1);
    }

    void speechStaysSilent_data() { addFailureRows(); }
    void speechStaysSilent()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, ui::kSpeechModuleFile));
        PlatformLogCapture log;
        ui::LazySpeechService speech(folder.path());
        speech.stopSpeaking(); // before the first utterance: nothing is loaded
        QCOMPARE(log.lines(), QStringList());
        for (int i = 0; i < 3; ++i) {
            speech.stopSpeaking();
            speech.speak({QStringLiteral("시작중입니다.")});
        }
        QCOMPARE(
            log.countMatching(QStringLiteral("^speech: .*%1.* - spoken guidance stays silent$").arg(reason)),
            1);
        QCOMPARE(log.lines().size(), 1);
    }

    // Without the camera module, the device profile's images are read (with the codec module).
    void qrScannerFallsBackOnTheDeviceProfile_data() { addFailureRows(); }
    void qrScannerFallsBackOnTheDeviceProfile()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, qr::kCameraModuleFile));
        QVERIFY(QFile::copy(QStringLiteral(HC_MODULE_DIR "/") + QString::fromLatin1(qr::kQrCodecModuleFile),
                            folder.filePath(QString::fromLatin1(qr::kQrCodecModuleFile))));
        const QString image = folder.filePath(QStringLiteral("code.png"));
        QVERIFY(qrImage(QStringLiteral("HCEDU-2026-0001-1")).save(image));
        PlatformLogCapture log;
        qr::AppQrScannerFactory factory({image}, folder.path());
        QCOMPARE(log.lines(), QStringList());
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<ui::QrScanner> scanner = factory.create();
            QVERIFY(dynamic_cast<qr::ProfileQrScanner*>(scanner.get()));
            QStringList read;
            QMutex mutex;
            scanner->setHandler([&](const QList<ui::QrCodeObject>& codes) {
                QMutexLocker lock(&mutex);
                for (const ui::QrCodeObject& code : codes)
                    read.append(code.stringValue);
            });
            scanner->startRunning();
            QTRY_COMPARE(([&] {
                             QMutexLocker lock(&mutex);
                             return read;
                         }()),
                         QStringList{"HCEDU-2026-0001-1"});
        }
        QCOMPARE(
            log.countMatching(
                QStringLiteral("^QR scanner: .*%1.*; QR codes come from the device profile$").arg(reason)),
            1);
        QCOMPARE(log.countMatching(QStringLiteral("^QR (scanner|images)")), 1);
    }

    // Without the codec module, no code is read, and no image made.
    void qrImagesReadNothing_data() { addFailureRows(); }
    void qrImagesReadNothing()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, qr::kQrCodecModuleFile));
        const QImage image = qrImage(QStringLiteral("HCEDU-2026-0001-1"));
        QVERIFY(!image.isNull());
        PlatformLogCapture log;
        const qr::QrCodec codec(folder.path());
        for (int i = 0; i < 2; ++i)
            QVERIFY(codec.decode(image).isEmpty());
        QString why;
        QVERIFY(codec.encode(QStringLiteral("x"), 100, &why).isNull());
        QVERIFY2(QRegularExpression(reason).match(why).hasMatch(), qPrintable(why));
        QCOMPARE(log.countMatching(QStringLiteral("^QR images: .*%1.*; no QR code is read$").arg(reason)), 1);
        QCOMPARE(log.lines().size(), 1);
    }

    // The web engine keeps its own path: one error, and web views whose loads fail.
    void webEngineFailsItsLoads_data() { addFailureRows(); }
    void webEngineFailsItsLoads()
    {
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, ui::kWebEngineModuleFile));
        PlatformLogCapture log;
        ui::LazyWebViewFactory factory(folder.path());
        QWidget parent;
        for (int i = 0; i < 2; ++i) {
            ui::WebView* view = factory.create(&parent);
            QSignalSpy failed(view, &ui::WebView::loadFailed);
            ui::WebRequest request;
            request.url = QUrl(QStringLiteral("https://example.invalid/"));
            view->load(request);
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(0).toInt(), ui::WebView::kEngineUnavailable);
        }
        QCOMPARE(
            log.countMatching(QStringLiteral("^web engine: .*%1.*; web pages fail to load$").arg(reason)), 1);
        QCOMPARE(log.lines().size(), 1);
    }
};

QTEST_MAIN(TestPlatformModules)
#include "tst_platform_modules.moc"
