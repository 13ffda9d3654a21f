// Entry point. The application shell (window, intro screen, session start) is not built yet:
// for now the program starts Qt, installs the desktop platform services, reports its version and
// ends.
//
//   homecare --encode-hidden TEXT   prints the encoded form of TEXT for hidden-values.json
//   homecare --scan-beacons         runs one 5-second beacon scan and prints the IDs and battery
//                                   levels found (adapter, else the device profile's "beacons")
#include "net/HiddenString.h"
#include "platform/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/bluetooth/AppBleCentral.h"
#include "visit/BeaconScanner.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

namespace {

int scanBeacons(QApplication& app)
{
    const QString profile =
        QDir(hc::DesktopPlatform::dataDirectory()).filePath(QStringLiteral("device-profile.json"));
    const hc::AppBleCentralChoice central = hc::chooseAppBleCentral(profile);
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

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("homecare"));

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--encode-hidden")) {
        QTextStream(stdout) << hc::encodeHiddenString(arguments.at(2)) << '\n';
        return 0;
    }

    const QString error = hc::DesktopPlatform::install();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "homecare: configuration error: " << error << '\n';
        return 2;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--scan-beacons"))
        return scanBeacons(app);
    QTextStream(stdout) << "homecare " << QStringLiteral(PROJECT_VERSION_TEXT)
                        << ": the application shell is not built yet; see README.md\n";
    return 0;
}
