// Entry point: the app, or one of its console tools.
//
//   homecare                        starts the app: the phone-sized window on the intro screen,
//                                   which sets up the end-to-end session with the server that
//                                   the carrier rules choose and moves on to the login stack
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
//   homecare --scan-beacons         runs one 5-second beacon scan and prints the IDs and battery
//                                   levels found (adapter, else the device profile's "beacons")
//
// The data folder is $HC_DATA_DIR, else the platform's application data folder (see
// DesktopPlatform.h). A "server-ca.der" in it replaces the built-in CA certificate that the
// server's certificate is verified against.
#include "app/QVTAppDelegate.h"
#include "net/OnceRequest.h"
#include "net/QVTHTTPClient.h"
#include "platform/DesktopPlatform.h"
#include "platform/HiddenString.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/bluetooth/AppBleCentral.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/QtPlatformServices.h"
#include "ui/QVTPlaceholderViewController.h"
#include "visit/BeaconConfig.h"
#include "visit/BeaconScanner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTextStream>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

constexpr int kOnceTimeoutMs = 60000;

QString deviceProfilePath()
{
    return QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("device-profile.json"));
}

int scanBeacons(QCoreApplication& app)
{
    const hc::AppBleCentralChoice central = hc::chooseAppBleCentral(deviceProfilePath());
    if (!central.factory) {
        QTextStream(stderr) << "homecare: configuration error: " << central.error << '\n';
        return 2;
    }
    hc::BeaconConfig::LoadResult config =
        hc::BeaconConfig::load(*hc::Platform::settings(), *hc::Platform::secureStore());
    if (!config.config) {
        QTextStream(stderr) << "homecare: configuration error: " << config.error << '\n';
        return 2;
    }
    hc::BeaconScanner scanner(central.factory, hc::BeaconDecoder(*config.config),
                              std::make_shared<hc::BeaconLists>());
    QTextStream(stdout) << "scanning for 5 seconds (" << central.description << ")\n" << Qt::flush;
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

// The delegate's dependencies on this machine: the window size of the device profile, the beacon
// scan, the beacon UUID of the configuration. A beacon configuration that cannot be read leaves
// the app without beacon work (logged), not unusable.
hc::QVTAppDelegate::Dependencies appDependencies()
{
    hc::QVTAppDelegate::Dependencies deps;
    const QSize screen = hc::Platform::device()->facts().mainScreenSize;
    if (screen.isValid() && !screen.isEmpty())
        deps.windowSize = screen;
    hc::BeaconConfig::LoadResult config =
        hc::BeaconConfig::load(*hc::Platform::settings(), *hc::Platform::secureStore());
    if (!config.config) {
        qCWarning(lcApp).noquote() << "beacon configuration:" << config.error << "(no beacon scan)";
        return deps;
    }
    deps.beaconUuid = config.config->uuid();
    const hc::AppBleCentralChoice central = hc::chooseAppBleCentral(deviceProfilePath());
    if (!central.factory) {
        qCWarning(lcApp).noquote() << "beacon central:" << central.error << "(no beacon scan)";
        return deps;
    }
    deps.beaconScanner = std::make_unique<hc::BeaconScanner>(
        central.factory, hc::BeaconDecoder(*config.config), std::make_shared<hc::BeaconLists>());
    return deps;
}

// The client's services for this run: the data folder's CA certificate, when there is one.
QString configureClient()
{
    QFile ca(QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("server-ca.der")));
    if (!ca.exists())
        return {};
    if (!ca.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(ca.fileName(), ca.errorString());
    hc::QVTHTTPClient::Services services;
    services.caCertificate = ca.readAll();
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
        hc::ui::ViewController* top = stack->topViewController();
        auto* placeholder = qobject_cast<hc::QVTPlaceholderViewController*>(top);
        QTextStream(stdout) << "reached: " << (placeholder ? placeholder->screenName() : top->className())
                            << '\n'
                            << Qt::flush;
        poll->stop();
        app.exit(0);
    });
    poll->start();
    QTimer::singleShot(kOnceTimeoutMs, &app, [&app] {
        QTextStream(stderr) << "homecare: the login stack was not reached in time\n";
        app.exit(1);
    });
}

// --exit-at-first-paint: ends the run once the intro's splash has painted.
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
    // The console run needs no window system.
    const bool once = argc >= 2 && std::strcmp(argv[1], "--once") == 0;
    // The web engine, loaded with the first web screen, shares OpenGL contexts with the window;
    // that has to be asked for before the application object exists.
    if (!once)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::unique_ptr<QCoreApplication> application =
        once ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("homecare"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--encode-hidden")) {
        QTextStream(stdout) << hc::encodeHiddenString(arguments.at(2)) << '\n';
        return 0;
    }
    const bool scan = arguments.size() == 2 && arguments.at(1) == QLatin1String("--scan-beacons");
    const bool exitAtLogin = arguments.contains(QLatin1String("--exit-at-login"));
    const bool firstPaint = arguments.contains(QLatin1String("--exit-at-first-paint"));
    if (!once && !scan) {
        for (int i = 1; i < arguments.size(); ++i) {
            const QString& argument = arguments.at(i);
            if (argument != QLatin1String("--exit-at-login") &&
                argument != QLatin1String("--exit-at-first-paint")) {
                QTextStream(stderr) << "homecare: unknown option " << argument
                                    << " (options: --exit-at-login, --exit-at-first-paint, --once [WORKCODE "
                                       "[DATA]], --scan-beacons, --encode-hidden TEXT)\n";
                return 2;
            }
        }
    }

    QString error = hc::DesktopPlatform::install();
    if (error.isEmpty())
        error = configureClient();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "homecare: configuration error: " << error << '\n';
        return 2;
    }
    if (scan)
        return scanBeacons(*application);

    if (once) {
        if (arguments.size() > 4) {
            QTextStream(stderr) << "usage: homecare --once [WORKCODE [DATA]]\n";
            return 2;
        }
        const QString workCode = arguments.size() > 2 ? arguments.at(2) : QStringLiteral("96");
        const std::optional<QString> data =
            arguments.size() > 3 ? std::optional<QString>(arguments.at(3)) : std::nullopt;
        QTextStream out(stdout);
        QTextStream err(stderr);
        return hc::runOnceRequest(hc::QVTHTTPClient::sharedQVTHTTPClient(), workCode, data, out, err);
    }

    // The app.
    auto& app = static_cast<QApplication&>(*application);
    hc::ui::installQtPlatformServices();
    FirstPaintProbe probe;
    if (firstPaint)
        app.installEventFilter(&probe);
    hc::QVTAppDelegate delegate(appDependencies());
    delegate.didFinishLaunchingWithOptions();
    if (exitAtLogin)
        exitAtLoginStack(app, delegate);
    return app.exec();
}
