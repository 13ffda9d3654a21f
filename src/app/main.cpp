// Entry point: the app, or one of its console tools; `homecare --help` lists them with the exit
// statuses (CommandLine.h).
//
//   homecare                        the app: the phone-sized window on the intro screen, which sets
//                                   up the end-to-end session with the server that the carrier rules
//                                   choose and moves on to the login stack
//   homecare --exit-at-login        the same, but ends (status 0) once the intro has handed over
//                                   to the login stack, printing the screen reached; status 1
//                                   when that does not happen within 60 seconds
//   homecare --exit-at-first-paint  the same, but ends (status 0) as soon as the intro screen has
//                                   painted for the first time (start-up measurements)
//   homecare --once [WORKCODE [DATA]]
//                                   console run: sets a session up with the server (the local
//                                   stand-in by default), sends one work-code request ("96"
//                                   unless given) and prints the reply header
//   homecare --encode-hidden TEXT   prints the encoded form of TEXT for hidden-values.json
//   homecare --encode-beacon MAJOR MINOR [BATTERY]
//                                   prints a device profile "beacons" entry for a beacon made with
//                                   the configured beacon UUID, key and base IV
//   homecare --scan-beacons         runs one 5-second beacon scan and prints the IDs and battery
//                                   levels found (adapter, else the device profile's "beacons")
//   homecare --encode-qr TEXT FILE  writes a QR code image of TEXT to FILE (PNG), for the device
//                                   profile's "qrImages"
//   homecare --mark-first-start-done
//   homecare --mark-first-start-pending
//                                   records the first set-up (phone certification, PIN, terms) as
//                                   done, or removes that record, in the data folder's settings:
//                                   the app then starts at the login screen, or at phone
//                                   certification; every other setting stays as it was
//   homecare --set-port-offset N    records N as the hidden value "portOffset" in the data folder's
//                                   hidden-values.json (0 takes it out): the app then adds N to
//                                   every port of the service, as `localservice --port-offset N`
//   homecare --set-server-host ADDRESS
//                                   records the loopback ADDRESS as the host of every server in
//                                   hidden-values.json (127.0.0.1 takes them out): the app then
//                                   talks to a stand-in listening there (scripts/run.sh, HC_LOOPBACK)
//   homecare --forget-session       removes the stored session (its id and creation time from the
//                                   settings, its key from the secure store), so the next start
//                                   sets a new session up (run.sh: its stand-in is new)
//
// The console tools make a QCoreApplication, so they run without a display; they install the
// desktop platform services themselves, as the app does.
//
// The data folder is $HC_DATA_DIR, else the platform's application data folder (see
// DesktopPlatform.h). The app has no built-in trust anchor: the server's certificate is verified
// against "server-ca.der" in it, else against the CA compiled in for a deployment
// (HC_SERVER_CA_FILE); with neither, the app and --once stop with a configuration error (status 2).
#include "app/AppScreens.h"
#include "app/CommandLine.h"
#include "app/QVTAppDelegate.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "net/CaCertificateFile.h"
#include "net/OnceRequest.h"
#include "net/QVTHTTPClient.h"
#include "net/ServerKeyPin.h"
#include "platform/DeferredSecureStore.h"
#include "platform/DesktopPlatform.h"
#include "platform/DesktopRemoteNotifications.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/ProcessMemory.h"
#include "platform/bluetooth/AppBleCentral.h"
#include "platform/keychain/SecureStoreChoice.h"
#include "platform/pcsc/PcscNfcReader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/QtPlatformServices.h"
#include "platform/ui/Services.h"
#include "platform/ui/Window.h"
#include "platform/ui/qrscanner/AppQrScanner.h"
#include "report/SignatureImage.h"
#include "visit/BeaconConfig.h"
#include "visit/BeaconEncoder.h"
#include "visit/BeaconScanner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

constexpr int kOnceTimeoutMs = 60000;

QString deviceProfilePath()
{
    return QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("device-profile.json"));
}

// The beacon configuration of the installed stores; prints why on error.
std::optional<hc::BeaconConfig> beaconConfig()
{
    hc::BeaconConfig::LoadResult config =
        hc::BeaconConfig::load(*hc::Platform::settings(), *hc::Platform::secureStore());
    if (!config.config)
        QTextStream(stderr) << "homecare: configuration error: " << config.error << '\n';
    return config.config;
}

int scanBeacons(QCoreApplication& app)
{
    const hc::AppBleCentralChoice central = hc::chooseAppBleCentral(deviceProfilePath());
    if (!central.factory) {
        QTextStream(stderr) << "homecare: configuration error: " << central.error << '\n';
        return hc::kExitWrong;
    }
    const std::optional<hc::BeaconConfig> config = beaconConfig();
    if (!config)
        return hc::kExitWrong;
    hc::BeaconScanner scanner(central.factory, hc::BeaconDecoder(*config),
                              std::make_shared<hc::BeaconLists>());
    QTextStream(stdout) << "scanning for 5 seconds (" << central.factory->description() << ")\n" << Qt::flush;
    scanner.startPBeacon();
    QTimer::singleShot(5000, &app, [&] {
        scanner.stopPBeacon();
        const hc::BeaconLists::Snapshot found = scanner.lists().snapshot();
        QTextStream(stdout) << "beacons: " << found.sBeaconData.value_or(QStringLiteral("(none)")) << '\n'
                            << "battery: " << found.beaconBatteryValue << '\n';
        app.quit();
    });
    return app.exec();
}

// --mark-first-start-done / --mark-first-start-pending: the first set-up's record in the installed
// settings store, which rewrites its file with its own format and modes.
int markFirstStart(bool done)
{
    // The value the completed first set-up stores (Settings::isFirstLaunch).
    const hc::Settings::Text value =
        done ? hc::Settings::Text(QStringLiteral("PWSetting Once")) : std::nullopt;
    if (!hc::Settings::setFirstLaunch(value)) {
        QTextStream(stderr) << "homecare: the settings in " << hc::DesktopPlatform::dataDirectory()
                            << " could not be written\n";
        return hc::kExitFailed;
    }
    QTextStream(stdout) << (done ? "first start: done (the app starts at the login screen)\n"
                                 : "first start: pending (the app starts at phone certification)\n");
    return hc::kExitDone;
}

// --set-port-offset: the hidden value "portOffset" in the data folder's hidden-values.json.
int setPortOffset(int offset)
{
    const QString path =
        QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("hidden-values.json"));
    if (const QString error = hc::HiddenConfig::storePortOffset(path, offset); !error.isEmpty()) {
        QTextStream(stderr) << "homecare: " << error << '\n';
        return hc::kExitFailed;
    }
    QTextStream(stdout) << "port offset: " << offset << '\n';
    return hc::kExitDone;
}

// --set-server-host: the hosts of every server in the data folder's hidden-values.json.
int setServerHost(const QString& host)
{
    const QString path =
        QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("hidden-values.json"));
    if (const QString error = hc::HiddenConfig::storeServerHost(path, host); !error.isEmpty()) {
        QTextStream(stderr) << "homecare: " << error << '\n';
        return hc::kExitFailed;
    }
    QTextStream(stdout) << "server host: " << host << '\n';
    return hc::kExitDone;
}

// --forget-session: the stored session goes, id, key and creation time; the next start sets a
// new session up.
int forgetSession()
{
    if (!hc::StoredSession::discard()) {
        QTextStream(stderr) << "homecare: the stored session could not be removed (the settings in "
                            << hc::DesktopPlatform::dataDirectory() << " or the secure store)\n";
        return hc::kExitFailed;
    }
    QTextStream(stdout) << "session: forgotten (the next start sets a new one up)\n";
    return hc::kExitDone;
}

// --encode-beacon: one "beacons" entry of the device profile, at a signal strength the scan
// accepts; IV number 0.
int encodeBeacon(const hc::CommandLine& line)
{
    const std::optional<hc::BeaconConfig> config = beaconConfig();
    if (!config)
        return hc::kExitWrong;
    const std::optional<QByteArray> data =
        hc::BeaconEncoder(*config).manufacturerData(line.major, line.minor, line.battery, 0);
    if (!data) {
        QTextStream(stderr) << "homecare: the beacon could not be encrypted\n";
        return hc::kExitFailed;
    }
    const QJsonObject entry{{QStringLiteral("manufacturerData"), QString::fromLatin1(data->toHex())},
                            {QStringLiteral("rssi"), -55}};
    QTextStream(stdout) << QJsonDocument(entry).toJson(QJsonDocument::Compact) << '\n';
    return hc::kExitDone;
}

// --encode-qr: the QR image of the text, written as PNG.
int encodeQr(const hc::CommandLine& line)
{
    QString unavailable;
    const QImage image = hc::qr::QrCodec().encode(line.qrText, 240, &unavailable);
    if (!unavailable.isEmpty()) {
        QTextStream(stderr) << "homecare: QR images cannot be made: " << unavailable << '\n';
        return hc::kExitFailed;
    }
    if (image.isNull()) {
        QTextStream(stderr) << "homecare: the text does not fit in a QR code\n";
        return hc::kExitWrong;
    }
    if (!image.save(line.qrFile, "PNG")) {
        QTextStream(stderr) << "homecare: " << line.qrFile << " could not be written\n";
        return hc::kExitFailed;
    }
    QTextStream(stdout) << line.qrFile << '\n';
    return hc::kExitDone;
}

// The beacon services of this machine: the beacon scan, the beacon UUID of the configuration and
// the BLE central. A beacon configuration that cannot be read leaves the app without beacon work
// (logged), not unusable.
void installBeaconServices(hc::QVTAppDelegate& delegate)
{
    hc::BeaconConfig::LoadResult config =
        hc::BeaconConfig::load(*hc::Platform::settings(), *hc::Platform::secureStore());
    if (!config.config) {
        qCWarning(lcApp).noquote() << "beacon configuration:" << config.error << "(no beacon scan)";
        return;
    }
    const hc::AppBleCentralChoice central = hc::chooseAppBleCentral(deviceProfilePath());
    if (!central.factory) {
        qCWarning(lcApp).noquote() << "beacon central:" << central.error << "(no beacon scan)";
        delegate.setBeaconServices(nullptr, config.config->uuid(), nullptr);
        return;
    }
    delegate.setBeaconServices(std::make_unique<hc::BeaconScanner>(central.factory,
                                                                   hc::BeaconDecoder(*config.config),
                                                                   std::make_shared<hc::BeaconLists>()),
                               config.config->uuid(), central.factory);
}

// The QR scanner of this machine: the camera, else the device profile's images (chosen on the
// first scan). A damaged "qrImages" member leaves the default scanner, which reads nothing (logged).
void installQrScanner()
{
    hc::qr::AppQrScannerChoice choice = hc::qr::chooseAppQrScanner(deviceProfilePath());
    if (!choice.factory) {
        qCWarning(lcApp).noquote() << "QR scanner:" << choice.error << "(no QR codes)";
        return;
    }
    hc::ui::Services::setQrScanners(std::move(choice.factory));
}

// The desktop's notification service is the stand-in's, at the app's server: the chosen server's
// host, on the service's port moved by as much as the server's port is (unless
// $HC_NOTIFICATION_SERVICE names the service).
void locateNotificationsAtTheServer()
{
    auto desktop =
        std::dynamic_pointer_cast<hc::DesktopRemoteNotifications>(hc::Platform::remoteNotifications());
    if (!desktop)
        return;
    desktop->setServiceLocator([]() -> std::optional<hc::DesktopRemoteNotifications::Address> {
        const hc::QVTAppInfo& info = hc::QVTAppInfo::sharedQVTAppInfo();
        const QString host = QUrl(QStringLiteral("http://") + info.serverIP()).host();
        const int port = hc::DesktopRemoteNotifications::kDefaultPort + info.serverPortOffset();
        if (host.isEmpty() || port < 1 || port > 65535)
            return std::nullopt;
        return hc::DesktopRemoteNotifications::Address{host, quint16(port)};
    });
}

// The delegate's dependencies on this machine: the window size of the device profile; after the
// first paint, the envelope's ciphers, the secure store's choice (which may ask the keychain over
// D-Bus), the QR scanner (which looks for a camera) and the beacon services (which look for a
// Bluetooth adapter).
hc::QVTAppDelegate::Dependencies appDependencies(std::shared_ptr<hc::DeferredSecureStore> secureStore)
{
    hc::QVTAppDelegate::Dependencies deps;
    const QSize screen = hc::Platform::device()->facts().mainScreenSize;
    if (screen.isValid() && !screen.isEmpty())
        deps.windowSize = screen;
    deps.startAfterFirstPaint = true;
    deps.startsAfterFirstPaint = [secureStore](hc::QVTAppDelegate& delegate) {
        (void)hc::QVTHTTPClient::loadEnvelopeCiphers(); // logged when they cannot be had
        if (secureStore)
            secureStore->resolve();
        installQrScanner();
        installBeaconServices(delegate);
    };
    return deps;
}

// The client's services for this run: the trust anchor (the CA compiled in for a deployment, else
// the data folder's server-ca.der; see CaCertificateFile.h; none is a configuration error) and the
// server key pin of the settings, when one is set.
QString configureClient()
{
    hc::CaCertificateFile ca = hc::loadServerTrustAnchor(hc::DesktopPlatform::dataDirectory());
    if (!ca.der)
        return ca.error;
    hc::ServerKeyPin pin = hc::parseServerKeyPin(hc::Settings::serverKeyPin());
    if (!pin.error.isEmpty())
        return pin.error;
    hc::QVTHTTPClient::Services services;
    services.caCertificate = std::move(ca.der);
    services.serverKeyPin = std::move(pin.sha256);
    hc::QVTHTTPClient::setSharedServices(std::move(services));
    return {};
}

// --exit-at-login: ends the run once the login stack is the window's root.
void exitAtLoginStack(QApplication& app, hc::QVTAppDelegate& delegate)
{
    auto* poll = new QTimer(&app);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, &app, [&app, &delegate, poll] {
        hc::ui::Window* window = delegate.window();
        hc::ui::NavigationController* stack = delegate.loginNavigationController();
        if (!window || !stack || window->rootViewController() != stack || !stack->topViewController())
            return;
        QTextStream(stdout) << "reached: " << stack->topViewController()->className() << '\n' << Qt::flush;
        poll->stop();
        app.exit(0);
    });
    poll->start();
    QTimer::singleShot(kOnceTimeoutMs, &app, [&app] {
        QTextStream(stderr) << "homecare: the login stack was not reached in time\n";
        app.exit(hc::kExitFailed);
    });
}

// --exit-at-first-paint: ends the run once the intro's splash has painted, printing
// "first paint: anonymous <n> kB, threads <t>" (the private anonymous memory and the threads then;
// -1 when they cannot be read)
// for the start-up benchmark, which times the run to this line.
class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1String("introImageView")) {
            m_done = true;
            QTextStream(stdout) << "first paint: anonymous " << hc::ProcessMemory::anonymousKb().value_or(-1)
                                << " kB, threads " << hc::ProcessMemory::threads().value_or(-1) << '\n'
                                << Qt::flush;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    // Only the app needs the window system. The web engine, loaded with the first web screen,
    // shares OpenGL contexts with the window; that has to be asked for before the application
    // object exists.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const bool gui = hc::CommandLine::needsGuiApplication(rawArguments);
    if (gui)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::unique_ptr<QCoreApplication> application =
        gui ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("homecare"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    const hc::CommandLine line = hc::CommandLine::parse(QCoreApplication::arguments());
    if (!line.error.isEmpty()) {
        QTextStream(stderr) << "homecare: " << line.error << "\n(homecare --help lists the options)\n";
        return hc::kExitWrong;
    }
    switch (line.mode) {
    case hc::CommandLine::Mode::Help:
        QTextStream(stdout) << hc::CommandLine::helpText(hc::DesktopPlatform::dataDirectory());
        return hc::kExitDone;
    case hc::CommandLine::Mode::Version:
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return hc::kExitDone;
    case hc::CommandLine::Mode::EncodeHidden:
        QTextStream(stdout) << hc::encodeHiddenString(line.hiddenText) << '\n';
        return hc::kExitDone;
    case hc::CommandLine::Mode::EncodeQr:
        return encodeQr(line);
    default:
        break;
    }

    // The app chooses its secure store after the first paint (or at the first secret it needs);
    // the console tools at once. The runs that keep a session key there (the app, --once) log the
    // choice; the other tools choose quietly (SecureStoreChoiceLog).
    const bool usesServer =
        line.mode == hc::CommandLine::Mode::App || line.mode == hc::CommandLine::Mode::Once;
    const hc::SecureStoreChoiceLog choiceLog =
        usesServer ? hc::SecureStoreChoiceLog::Announced : hc::SecureStoreChoiceLog::Quiet;
    std::shared_ptr<hc::DeferredSecureStore> deferredSecureStore;
    hc::DesktopPlatform::SecureStoreFactory secureStoreFactory = [choiceLog](const QString& dataDirectory) {
        return hc::chooseSecureStore(dataDirectory, choiceLog);
    };
    if (line.mode == hc::CommandLine::Mode::App) {
        secureStoreFactory = [&deferredSecureStore](const QString& dataDirectory) {
            deferredSecureStore = std::make_shared<hc::DeferredSecureStore>(
                [dataDirectory] { return hc::chooseSecureStore(dataDirectory); });
            return deferredSecureStore;
        };
    }
    QString error = hc::DesktopPlatform::install(secureStoreFactory);
    if (error.isEmpty() && usesServer)
        error = configureClient();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "homecare: configuration error: " << error << '\n';
        return hc::kExitWrong;
    }
    if (line.mode == hc::CommandLine::Mode::MarkFirstStartDone ||
        line.mode == hc::CommandLine::Mode::MarkFirstStartPending)
        return markFirstStart(line.mode == hc::CommandLine::Mode::MarkFirstStartDone);
    if (line.mode == hc::CommandLine::Mode::SetPortOffset)
        return setPortOffset(line.portOffset);
    if (line.mode == hc::CommandLine::Mode::SetServerHost)
        return setServerHost(line.serverHost);
    if (line.mode == hc::CommandLine::Mode::ForgetSession)
        return forgetSession();
    // NFC tags from a PC/SC reader when pcscd lists one, else from the device profile's list
    // (the reader DesktopPlatform installed).
    hc::Platform::Services tagReader;
    tagReader.nfc = std::make_shared<hc::PcscNfcReader>(hc::PcscApi::system(), hc::Platform::nfc());
    hc::Platform::install(std::move(tagReader));
    switch (line.mode) {
    case hc::CommandLine::Mode::ScanBeacons:
        return scanBeacons(*application);
    case hc::CommandLine::Mode::EncodeBeacon:
        return encodeBeacon(line);
    case hc::CommandLine::Mode::Once: {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return hc::runOnceRequest(hc::QVTHTTPClient::sharedQVTHTTPClient(), line.workCode, line.data, out,
                                  err);
    }
    default:
        break;
    }

    // The app.
    auto* guiApplication = qobject_cast<QApplication*>(application.get());
    if (!guiApplication) { // not expected: needsGuiApplication() and parse() read the same options
        QTextStream(stderr) << "homecare: internal error: the app has no GUI application object\n";
        return hc::kExitWrong;
    }
    QApplication& app = *guiApplication;
    // Signatures travel as JPEG: without Qt's "jpeg" image writer every signature would fail.
    if (!hc::SignatureImageText::jpegWriterAvailable()) {
        QTextStream(stderr) << "homecare: configuration error: the JPEG image writer (Qt's \"jpeg\" "
                               "image format plugin) is missing\n";
        return hc::kExitWrong;
    }
    hc::ui::installQtPlatformServices();
    locateNotificationsAtTheServer();
    hc::installBuiltScreens(hc::QVTScreenFactory::shared());
    hc::QVTScreenFactory::shared().useNativeTermsAgreement = line.nativeTerms;
    FirstPaintProbe probe;
    if (line.exitAtFirstPaint)
        app.installEventFilter(&probe);
    hc::QVTAppDelegate delegate(appDependencies(deferredSecureStore));
    delegate.didFinishLaunchingWithOptions();
    if (line.exitAtLogin)
        exitAtLoginStack(app, delegate);
    return app.exec();
}
