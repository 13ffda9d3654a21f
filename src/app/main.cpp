// Entry point: the app, or one of its console tools.
//
//   homecare                        starts the app: the phone-sized window on the intro screen,
//                                   which sets up the end-to-end session with the server that
//                                   the carrier rules choose and moves on to the login stack
//   homecare --once                 the same, but ends (status 0) once the intro has handed over
//                                   to the login stack, printing the screen reached; status 1
//                                   when that does not happen within 60 seconds
//   homecare --encode-hidden TEXT   prints the encoded form of TEXT for hidden-values.json
//   homecare --scan-beacons         runs one 5-second beacon scan and prints the IDs and battery
//                                   levels found (adapter, else the device profile's "beacons")
//
// The data folder is $HC_DATA_DIR, else the platform's application data folder (see
// DesktopPlatform.h).
#include "app/QVTAppDelegate.h"
#include "net/HiddenString.h"
#include "platform/DesktopPlatform.h"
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
#include <QTextStream>
#include <QTimer>

namespace {

constexpr int kOnceTimeoutMs = 60000;

QString deviceProfilePath()
{
    return QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("device-profile.json"));
}

int scanBeacons(QApplication& app)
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
// scan on the adapter or the profile, the beacon UUID of the configuration. A beacon
// configuration that cannot be read leaves the app without beacon work (logged), not unusable.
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

// --once: ends the run once the login stack is the window's root.
void quitOnceAtLoginStack(QApplication& app, hc::QVTAppDelegate& delegate)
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

} // namespace

int main(int argc, char* argv[])
{
    // The app's URL scheme must be known to the web engine before the application object exists,
    // or page navigations to it never reach the screens.
    hc::ui::registerWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("homecare"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--encode-hidden")) {
        QTextStream(stdout) << hc::encodeHiddenString(arguments.at(2)) << '\n';
        return 0;
    }
    const bool once = arguments.contains(QLatin1String("--once"));
    const bool scan = arguments.size() == 2 && arguments.at(1) == QLatin1String("--scan-beacons");
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--once") && !scan) {
            QTextStream(stderr) << "homecare: unknown option " << arguments.at(i)
                                << " (options: --once, --scan-beacons, --encode-hidden TEXT)\n";
            return 2;
        }
    }

    const QString error = hc::DesktopPlatform::install();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "homecare: configuration error: " << error << '\n';
        return 2;
    }
    if (scan)
        return scanBeacons(app);

    hc::ui::installQtPlatformServices();
    hc::QVTAppDelegate delegate(appDependencies());
    delegate.didFinishLaunchingWithOptions();
    if (once)
        quitOnceAtLoginStack(app, delegate);
    return app.exec();
}
