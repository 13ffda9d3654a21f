// Entry point. The application shell (window, intro screen, session start) is not built yet:
// for now the program starts Qt, installs the desktop platform services, reports its version and
// ends.
//
//   homecare --encode-hidden TEXT         prints the encoded form of TEXT for hidden-values.json
//   homecare --scan-beacons               runs one 5-second beacon scan and prints the IDs and
//                                         battery levels found (adapter, else the device profile's
//                                         "beacons")
//   homecare --once [WORKCODE [DATA]]     console run: sets a session up with the server (the local
//                                         stand-in by default), sends one work-code request ("96"
//                                         unless given) and prints the reply header
//
// A "server-ca.der" in the data folder replaces the built-in CA certificate that the server's
// certificate is verified against.
#include "net/HiddenString.h"
#include "net/OnceRequest.h"
#include "net/QVTHTTPClient.h"
#include "platform/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/bluetooth/AppBleCentral.h"
#include "visit/BeaconScanner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

int scanBeacons(QCoreApplication& app)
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

} // namespace

int main(int argc, char* argv[])
{
    // The console run needs no window system.
    const bool once = argc >= 2 && std::strcmp(argv[1], "--once") == 0;
    std::unique_ptr<QCoreApplication> app =
        once ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("homecare"));

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--encode-hidden")) {
        QTextStream(stdout) << hc::encodeHiddenString(arguments.at(2)) << '\n';
        return 0;
    }

    QString error = hc::DesktopPlatform::install();
    if (error.isEmpty())
        error = configureClient();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "homecare: configuration error: " << error << '\n';
        return 2;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--scan-beacons"))
        return scanBeacons(*app);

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
        const int result =
            hc::runOnceRequest(hc::QVTHTTPClient::sharedQVTHTTPClient(), workCode, data, out, err);
        return result;
    }

    QTextStream(stdout) << "homecare " << QStringLiteral(PROJECT_VERSION_TEXT)
                        << ": the application shell is not built yet; see README.md\n";
    return 0;
}
