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
#include "platform/keychain/SecureStoreChoice.h"
#include "platform/pcsc/PcscNfcReader.h"
#include "platform/ui/LazySpeechService.h"
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/qrscanner/AppQrScanner.h"
#include "platform/ui/qrscanner/ProfileQrScanner.h"

#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace hc;

namespace {

// Every message logged while it lives.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogRecorder::handle);
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // The lines that match the pattern.
    int count(const QString& pattern) const
    {
        QMutexLocker lock(&m_mutex);
        const QRegularExpression re(pattern);
        int n = 0;
        for (const QString& line : m_lines)
            n += re.match(line).hasMatch() ? 1 : 0;
        return n;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (LogRecorder* self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(text);
        }
    }
    static inline LogRecorder* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Every module file the app loads, with its entry.
struct ModuleFile
{
    const char* file;
    const char* entry;
};
const ModuleFile kModules[] = {
    {kBluetoothModuleFile, kBluetoothModuleEntry},     {kPcscModuleFile, kPcscModuleEntry},
    {kKeychainModuleFile, kKeychainModuleEntry},       {ui::kSpeechModuleFile, ui::kSpeechModuleEntry},
    {qr::kQrCodecModuleFile, qr::kQrCodecModuleEntry}, {qr::kCameraModuleFile, qr::kCameraModuleEntry},
    {ui::kWebEngineModuleFile, ui::kWebEngineEntry},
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

// Puts the failing kind of module under fileName in the folder.
bool placeFailingModule(const QTemporaryDir& folder, const QString& kind, const char* fileName)
{
    const QString path = folder.filePath(QString::fromLatin1(fileName));
    if (kind == QLatin1String("missing"))
        return true;
    if (kind == QLatin1String("garbage")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("not a shared object") > 0;
    }
    return QFile::copy(
        QString::fromLatin1(kind == QLatin1String("other") ? HC_TEST_MODULE_OTHER : HC_TEST_MODULE_PLAIN),
        path);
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

    void bluetoothFallsBackOnTheDeviceProfile_data() { addFailureRows(); }
    void bluetoothFallsBackOnTheDeviceProfile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, kBluetoothModuleFile));
        const QString profile = folder.filePath(QStringLiteral("device-profile.json"));
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"beacons": [{"manufacturerData": "4c000215", "rssi": -55}]})");
        file.close();
        LogRecorder log;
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
        QCOMPARE(log.count(
                     QStringLiteral("^Bluetooth: .*%1.*; beacons come from the device profile$").arg(reason)),
                 1);
        QCOMPARE(log.count(QStringLiteral("Bluetooth|beacons")), 1);
    }

    void nfcFallsBackOnTheDeviceProfile_data() { addFailureRows(); }
    void nfcFallsBackOnTheDeviceProfile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, kPcscModuleFile));
        LogRecorder log;
        PcscNfcReader reader(
            PcscApi::system(folder.path()),
            std::make_shared<ProfileNfcReader>(QList<QByteArray>{QByteArray::fromHex("04A10B2C")}));
        QCOMPARE(log.lines(), QStringList());
        NullNfcDelegate delegate;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(reader.readingAvailable());
            QVERIFY(reader.makeTagReaderSession(NfcPollingOption::Iso14443, delegate));
        }
        QCOMPARE(
            log.count(QStringLiteral("^PC/SC: .*%1.*; NFC tags come from the device profile$").arg(reason)),
            1);
        QCOMPARE(log.count(QStringLiteral("PC/SC|pcscd|NFC tags")), 1);
    }

    void keychainFallsBackOnTheFileStore_data() { addFailureRows(); }
    void keychainFallsBackOnTheFileStore()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, kKeychainModuleFile));
        QTemporaryDir data;
        LogRecorder log;
        const std::shared_ptr<SecureStore> store =
            chooseSecureStoreWith(data.path(), keychainModule(folder.path()));
        QVERIFY(dynamic_cast<FileSecureStore*>(store.get()));
        QVERIFY(store->setSecret(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(store->secret(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(log.count(QStringLiteral(
                               "^secure store: the file .*/secure-store\\.json \\(no keychain: .*%1.*\\)$")
                               .arg(reason)),
                 1);
        QCOMPARE(log.lines().size(), 1);
    }

    void speechStaysSilent_data() { addFailureRows(); }
    void speechStaysSilent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, ui::kSpeechModuleFile));
        LogRecorder log;
        ui::LazySpeechService speech(folder.path());
        speech.stopSpeaking(); // before the first utterance: nothing is loaded
        QCOMPARE(log.lines(), QStringList());
        for (int i = 0; i < 3; ++i) {
            speech.stopSpeaking();
            speech.speak({QStringLiteral("시작중입니다.")});
        }
        QCOMPARE(log.count(QStringLiteral("^speech: .*%1.* - spoken guidance stays silent$").arg(reason)), 1);
        QCOMPARE(log.lines().size(), 1);
    }

    // Without the camera module, the device profile's images are read (with the codec module).
    void qrScannerFallsBackOnTheDeviceProfile_data() { addFailureRows(); }
    void qrScannerFallsBackOnTheDeviceProfile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, qr::kCameraModuleFile));
        QVERIFY(QFile::copy(QStringLiteral(HC_MODULE_DIR "/") + QString::fromLatin1(qr::kQrCodecModuleFile),
                            folder.filePath(QString::fromLatin1(qr::kQrCodecModuleFile))));
        const QString image = folder.filePath(QStringLiteral("code.png"));
        QVERIFY(qrImage(QStringLiteral("HCEDU-2026-0001-1")).save(image));
        LogRecorder log;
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
            log.count(
                QStringLiteral("^QR scanner: .*%1.*; QR codes come from the device profile$").arg(reason)),
            1);
        QCOMPARE(log.count(QStringLiteral("^QR (scanner|images)")), 1);
    }

    // Without the codec module, no code is read, and no image made.
    void qrImagesReadNothing_data() { addFailureRows(); }
    void qrImagesReadNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, qr::kQrCodecModuleFile));
        const QImage image = qrImage(QStringLiteral("HCEDU-2026-0001-1"));
        QVERIFY(!image.isNull());
        LogRecorder log;
        const qr::QrCodec codec(folder.path());
        for (int i = 0; i < 2; ++i)
            QVERIFY(codec.decode(image).isEmpty());
        QString why;
        QVERIFY(codec.encode(QStringLiteral("x"), 100, &why).isNull());
        QVERIFY2(QRegularExpression(reason).match(why).hasMatch(), qPrintable(why));
        QCOMPARE(log.count(QStringLiteral("^QR images: .*%1.*; no QR code is read$").arg(reason)), 1);
        QCOMPARE(log.lines().size(), 1);
    }

    // The web engine keeps its own path: one error, and web views whose loads fail.
    void webEngineFailsItsLoads_data() { addFailureRows(); }
    void webEngineFailsItsLoads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(placeFailingModule(folder, kind, ui::kWebEngineModuleFile));
        LogRecorder log;
        ui::LazyWebViewFactory factory(folder.path());
        QWidget parent;
        for (int i = 0; i < 2; ++i) {
            ui::WebView* view = factory.create(&parent);
            QSignalSpy failed(view, &ui::WebView::loadFailed);
            view->load({QUrl(QStringLiteral("https://example.invalid/"))});
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(0).toInt(), ui::WebView::kEngineUnavailable);
        }
        QCOMPARE(log.count(QStringLiteral("^web engine: .*%1.*; web pages fail to load$").arg(reason)), 1);
        QCOMPARE(log.lines().size(), 1);
    }
};

QTEST_MAIN(TestPlatformModules)
#include "tst_platform_modules.moc"
