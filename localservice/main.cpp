// localservice: the development stand-in of the service's servers on loopback.
//
//   localservice [--fixture FILE] [--hidden-values FILE] [--listen ADDRESS]...
//                [--port-offset N | --api-ports P,P,.. --push-ports P,P,..]
//                [--push-list-ports P,P,..] [--push-read-ports P,P,..] [--fault NAME]...
//                [--visit-minutes N] [--notification-port P] [--push-register-ports P,P,..]
//                [--download-ports P,P,..] [--download-folder DIR] [--data-folder DIR]
//   localservice --post-message TEXT [--post-program ID] [--post-data RECORD] [--post-url PATH]
//                [--post-payload] [--listen ADDRESS] [--notification-port P] [--port-offset N]
//                [--hidden-values FILE] [--data-folder DIR]
//
// The notification service (NotificationRelay.h) listens on every listen address at the
// notification port plus the offset, like the other ports, and writes its post token into the
// data folder (mode 0600; removed when the stand-in stops). An app registers only with that token
// (scripts/run.sh gives the app a copy).
//
// The second form posts one push message to the running stand-in of the same listen address,
// offset and data folder: it reads the stand-in's token file and sends the post with it; the
// stand-in holds the message for every app registered with the token and notifies them. Exit code 0 when at
// least one app got it, 1 otherwise (also when the token file is missing or the token wrong).
//
// Prints every address and port it listens on and the routes it serves, then serves until it is
// stopped: SIGINT (Ctrl-C), SIGTERM or SIGHUP end it normally (exit code 0). Every request is
// printed with its decrypted header (see README.md). Exit codes: 0 stopped, 1 cannot start (bad
// option, fixture or hidden values, an address that is not loopback, a port that cannot be bound).
#include "localservice/DownloadFileServer.h"
#include "localservice/LocalService.h"
#include "localservice/LogText.h"
#include "localservice/NotificationRelay.h"
#include "localservice/PushRegistrationServer.h"
#include "platform/HiddenConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

using namespace hc::localservice;

namespace {

std::optional<QList<quint16>> parsePorts(const QString& text)
{
    QList<quint16> ports;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint port = piece.trimmed().toUInt(&ok);
        if (!ok || port > 65535)
            return std::nullopt;
        ports << quint16(port);
    }
    return ports;
}

int failWith(const QString& message)
{
    // Messages may quote the command line or a file: escaped like the request log.
    QTextStream(stderr) << "localservice: " << escapeForLog(message) << '\n';
    return 1;
}

// The stop-signal pipe: the handler writes a byte, the event loop reads it.
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Quits the application's event loop when the process receives SIGINT, SIGTERM or SIGHUP, so the
// service is stopped and destroyed as on any normal exit. False (and errno) when the pipe or a
// handler cannot be set up.
bool quitOnStopSignals(QCoreApplication& app)
{
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(g_stopPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(number, &action, nullptr) != 0)
            return false;
    }
    return true;
}

// The push data record of a posted message: program id, title, landing path, then the recipient,
// agency and service fields left empty, the user type "01" and no beacon.
QString postedRecord(const QString& programId, const QString& title, const QString& movePath)
{
    QStringList fields(13);
    fields[0] = programId;
    fields[1] = title;
    fields[2] = movePath;
    fields[11] = QStringLiteral("01");
    return fields.join(u'^') + u'^';
}

// Posts to the notification service on address:port with the token from its file in dataFolder.
int postMessage(const QCommandLineParser& parser, const QHostAddress& address, quint16 port,
                const QString& dataFolder)
{
    QString error;
    const std::optional<QString> token =
        NotificationRelay::readTokenFile(NotificationRelay::tokenFilePath(dataFolder, address, port), &error);
    if (!token)
        return failWith(error + QStringLiteral("; is the stand-in running with the same --listen, "
                                               "--port-offset and --data-folder?"));
    const QString text = parser.value(QStringLiteral("post-message"));
    const QString program = parser.value(QStringLiteral("post-program"));
    const QString url = parser.value(QStringLiteral("post-url"));
    QJsonObject post;
    if (parser.isSet(QStringLiteral("post-payload"))) {
        const QJsonObject data{
            {QStringLiteral("Type"), program},
            {QStringLiteral("LandingUrl"), url},
            {QStringLiteral("Receiver"), QStringLiteral("01")},
            {QStringLiteral("PushId"), QStringLiteral("N%1").arg(QDateTime::currentMSecsSinceEpoch())},
            {QStringLiteral("ServerType"), QStringLiteral("IPNS")}};
        post = {{QStringLiteral("payload"),
                 QJsonObject{{QStringLiteral("aps"), QJsonObject{{QStringLiteral("alert"), text}}},
                             {QStringLiteral("data"), data}}},
                {QStringLiteral("alert"), text}};
    } else {
        const QString record = parser.isSet(QStringLiteral("post-data"))
                                   ? parser.value(QStringLiteral("post-data"))
                                   : postedRecord(program, QStringLiteral("알림"), url);
        post = {{QStringLiteral("message"), text}, {QStringLiteral("data"), record}};
    }
    const std::optional<int> delivered = postToRelay(address, port, *token, post, 5000, &error);
    if (!delivered)
        return failWith(error);
    if (*delivered == 0)
        return failWith(
            QStringLiteral("no app is registered with the notification service (is the app running, "
                           "with the stand-in's token in its data folder?)"));
    QTextStream(stdout) << "localservice: posted to " << *delivered << " app(s)\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("localservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development stand-in of the service's servers on loopback."));
    parser.addHelpOption();
    const QCommandLineOption fixtureOption(QStringLiteral("fixture"), QStringLiteral("Fixture file (JSON)."),
                                           QStringLiteral("file"), QStringLiteral(HC_LOCALSERVICE_FIXTURE));
    const QCommandLineOption hiddenOption(QStringLiteral("hidden-values"),
                                          QStringLiteral("The app's hidden values file (encoded texts)."),
                                          QStringLiteral("file"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Loopback address to listen on (repeatable)."),
                                          QStringLiteral("address"));
    const QCommandLineOption offsetOption(QStringLiteral("port-offset"),
                                          QStringLiteral("Added to every port of the fixture."),
                                          QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption apiPortsOption(
        QStringLiteral("api-ports"), QStringLiteral("API ports instead of the fixture's (comma list)."),
        QStringLiteral("ports"));
    const QCommandLineOption pushPortsOption(QStringLiteral("push-ports"),
                                             QStringLiteral("Push check ports instead of the fixture's."),
                                             QStringLiteral("ports"));
    const QCommandLineOption pushListPortsOption(
        QStringLiteral("push-list-ports"),
        QStringLiteral("Push server message-list ports instead of the fixture's (comma list; empty: none)."),
        QStringLiteral("ports"));
    const QCommandLineOption pushReadPortsOption(
        QStringLiteral("push-read-ports"),
        QStringLiteral("Push server message read ports instead of the fixture's (comma list; empty: none)."),
        QStringLiteral("ports"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"), QStringLiteral("Switch a fault on (repeatable), e.g. noFrameHeader."),
        QStringLiteral("name"));
    const QCommandLineOption visitMinutesOption(
        QStringLiteral("visit-minutes"),
        QStringLiteral("The minimum time of every visit in minutes (0 to 600) instead of the services' own "
                       "(30, bath 40), so that a visit can be ended by hand soon after its start."),
        QStringLiteral("N"));
    const QCommandLineOption notificationPortOption(
        QStringLiteral("notification-port"),
        QStringLiteral("Port of the notification service the app connects to (plus --port-offset)."),
        QStringLiteral("port"), QString::number(NotificationRelay::kDefaultPort));
    const QCommandLineOption postMessageOption(
        QStringLiteral("post-message"),
        QStringLiteral("Post a push message with this alert text to the running stand-in, then exit."),
        QStringLiteral("text"));
    const QCommandLineOption postProgramOption(
        QStringLiteral("post-program"), QStringLiteral("The posted message's program id (001 to 008)."),
        QStringLiteral("id"), QStringLiteral("008"));
    const QCommandLineOption postDataOption(
        QStringLiteral("post-data"),
        QStringLiteral("The posted message's whole data record (\"^\"-separated)."),
        QStringLiteral("record"));
    const QCommandLineOption postUrlOption(
        QStringLiteral("post-url"), QStringLiteral("The posted message's landing path (e.g. /vemona/...)."),
        QStringLiteral("path"));
    const QCommandLineOption postPayloadOption(
        QStringLiteral("post-payload"),
        QStringLiteral("Send the message as a notification payload instead of through the message list."));
    const QCommandLineOption registerPortsOption(
        QStringLiteral("push-register-ports"),
        QStringLiteral(
            "Device registration ports over TLS, e.g. 9610 (comma list; none unless given; the port "
            "offset is added)."),
        QStringLiteral("ports"));
    const QCommandLineOption downloadPortsOption(
        QStringLiteral("download-ports"),
        QStringLiteral("Static file ports for downloads, /files/<name>, e.g. 9620 (comma list; none unless "
                       "given; the port offset is added)."),
        QStringLiteral("ports"));
    const QCommandLineOption downloadFolderOption(
        QStringLiteral("download-folder"),
        QStringLiteral("The folder the download ports serve (default: files/ beside the fixture)."),
        QStringLiteral("dir"));
    const QCommandLineOption dataFolderOption(
        QStringLiteral("data-folder"),
        QStringLiteral("The stand-in's own data folder, where the notification service's post token is "
                       "kept (default: %1).")
            .arg(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)),
        QStringLiteral("dir"));
    parser.addOptions({fixtureOption, hiddenOption, listenOption, offsetOption, apiPortsOption,
                       pushPortsOption, pushListPortsOption, pushReadPortsOption, faultOption,
                       visitMinutesOption, notificationPortOption, postMessageOption, postProgramOption,
                       postDataOption, postUrlOption, postPayloadOption, registerPortsOption,
                       downloadPortsOption, downloadFolderOption, dataFolderOption});
    parser.process(app);

    quint16 notificationPort = 0; // 0: no notification service
    {
        bool portOk = false, offsetOk = false;
        const uint port = parser.value(notificationPortOption).toUInt(&portOk);
        const int offset = parser.value(offsetOption).toInt(&offsetOk);
        if (!portOk || !offsetOk || port > 65535 || (port != 0 && (int(port) + offset < 1 || int(port) + offset > 65535)))
            return failWith(QStringLiteral("--notification-port: not a port (with the offset)"));
        notificationPort = port == 0 ? 0 : quint16(int(port) + offset);
    }
    const QString dataFolder = parser.isSet(dataFolderOption)
                                   ? parser.value(dataFolderOption)
                                   : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);

    if (parser.isSet(hiddenOption)) {
        auto loaded = hc::HiddenConfig::fromFile(parser.value(hiddenOption));
        if (!loaded.config)
            return failWith(loaded.error);
        hc::HiddenConfig::install(std::move(*loaded.config));
    }

    QString error;
    if (parser.isSet(postMessageOption)) {
        // The stand-in's first listen address, as it chose it.
        const std::optional<QList<QHostAddress>> addresses =
            ListenSpec::listenAddresses(parser.values(listenOption), &error);
        if (!addresses)
            return failWith(error);
        if (notificationPort == 0)
            return failWith(QStringLiteral("--post-message needs a notification port"));
        return postMessage(parser, addresses->first(), notificationPort, dataFolder);
    }

    // Before anything is printed: whoever reads the first line may stop the stand-in at once.
    if (!quitOnStopSignals(app))
        return failWith(QStringLiteral("cannot handle stop signals: %1").arg(qt_error_string(errno)));

    std::optional<Fixture> fixture = Fixture::fromFile(parser.value(fixtureOption), &error);
    if (!fixture)
        return failWith(error);
    if (parser.isSet(listenOption))
        fixture->listenAddresses = parser.values(listenOption);
    for (const auto& [name, target] :
         {std::pair{"api-ports", &fixture->apiPorts}, std::pair{"push-ports", &fixture->pushCheckPorts},
          std::pair{"push-list-ports", &fixture->pushServer.listPorts},
          std::pair{"push-read-ports", &fixture->pushServer.readCheckPorts}}) {
        const QString option = QLatin1String(name);
        if (!parser.isSet(option))
            continue;
        const auto ports = parsePorts(parser.value(option));
        if (!ports)
            return failWith(QStringLiteral("--%1: not a list of ports").arg(option));
        *target = *ports;
    }
    bool offsetOk = false;
    const int offset = parser.value(offsetOption).toInt(&offsetOk);
    if (!offsetOk)
        return failWith(QStringLiteral("--port-offset: not a number"));
    for (const QString& name : parser.values(faultOption)) {
        const auto fault = faultFromName(name);
        if (!fault)
            return failWith(QStringLiteral("unknown fault \"%1\"").arg(name));
        fixture->faults << *fault;
    }

    const auto spec = ListenSpec::fromFixture(*fixture, offset, &error);
    if (!spec)
        return failWith(error);

    std::optional<int> visitMinutes;
    if (parser.isSet(visitMinutesOption)) {
        bool ok = false;
        const int minutes = parser.value(visitMinutesOption).toInt(&ok);
        if (!ok || minutes < 0 || minutes > 600)
            return failWith(QStringLiteral("--visit-minutes needs a whole number from 0 to 600"));
        visitMinutes = minutes;
    }

    QList<quint16> extraPorts[2];
    for (int i = 0; i < 2; ++i) {
        const QCommandLineOption& option = i == 0 ? registerPortsOption : downloadPortsOption;
        const auto ports = parsePorts(parser.value(option));
        if (!ports)
            return failWith(QStringLiteral("--%1: not a list of ports").arg(option.names().first()));
        for (const quint16 port : *ports) {
            if (port != 0 && (port + offset < 1 || port + offset > 65535))
                return failWith(QStringLiteral("--%1: a port plus the offset is out of range")
                                    .arg(option.names().first()));
            extraPorts[i] << quint16(port == 0 ? 0 : port + offset);
        }
    }
    const QString downloadFolder =
        parser.isSet(downloadFolderOption)
            ? parser.value(downloadFolderOption)
            : QFileInfo(parser.value(fixtureOption)).dir().filePath(QStringLiteral("files"));
    PushRegistrationServer registration(fixture->certificateDer, fixture->privateKeyPem);
    DownloadFileServer downloads(downloadFolder);

    LocalService service(std::move(*fixture));
    if (!service.isReady())
        return failWith(service.error());
    service.visits().setMinimumMinutes(visitMinutes);
    if (!service.start(*spec))
        return failWith(service.error());
    NotificationRelay relay(service.pushServer());
    QString tokenFile;
    if (notificationPort != 0) {
        if (!relay.start(spec->addresses, notificationPort, &error))
            return failWith(error);
        tokenFile = NotificationRelay::tokenFilePath(dataFolder, spec->addresses.first(), relay.port());
        if (!relay.writeTokenFile(tokenFile, &error))
            return failWith(QStringLiteral("the notification service's token: %1").arg(error));
    }

    if (!extraPorts[0].isEmpty() && !registration.start(spec->addresses, extraPorts[0], &error))
        return failWith(error);
    if (!extraPorts[1].isEmpty() && !downloads.start(spec->addresses, extraPorts[1], &error))
        return failWith(error);

    // listeners() answers a copy: keep it for the lines below, which refer into it.
    const QList<Listener> listeners = service.listeners();
    QTextStream out(stdout);
    for (const Listener& l : listeners) {
        out << "localservice: listening on " << service.serverIP(l.address, l.port)
            << (l.role == PortRole::Api ? " (API, set-up, pages)" : " (push check)") << '\n';
    }
    for (const PushListener& l : service.pushServer().listeners()) {
        out << "localservice: listening on " << service.serverIP(l.address, l.port)
            << (l.role == PushPortRole::MessageList ? " (push message list)" : " (push read check)") << '\n';
    }
    for (const QHostAddress& address : relay.addresses())
        out << "localservice: listening on " << service.serverIP(address, relay.port())
            << " (notifications, post token in " << tokenFile << ")\n";
    for (int i = 0; i < extraPorts[0].size() * int(spec->addresses.size()); ++i)
        out << "localservice: listening on "
            << service.serverIP(spec->addresses[i / extraPorts[0].size()], registration.port(i))
            << " (push device registration, TLS)\n";
    for (int i = 0; i < extraPorts[1].size() * int(spec->addresses.size()); ++i)
        out << "localservice: listening on "
            << service.serverIP(spec->addresses[i / extraPorts[1].size()], downloads.port(i))
            << " (downloads /files/<name> from " << downloadFolder << ")\n";
    if (!listeners.isEmpty()) {
        const QHostAddress first = listeners.first().address;
        const quint16 api = service.port(PortRole::Api, 0, first);
        const quint16 push = service.port(PortRole::PushCheck, 0, first);
        if (api != 0) {
            out << "localservice: set-up " << service.sessionUrl(first, api).toString() << '\n';
            out << "localservice: API    " << service.apiUrl(first, api).toString() << '\n';
            out << "localservice: notice "
                << service.pageUrl(QStringLiteral("noticePagePath"), first, api).toString() << '\n';
        }
        if (push != 0)
            out << "localservice: push   "
                << service.pushCheckUrl(QStringLiteral("ID"), first, push).toString() << '\n';
    }
    out.flush();
    const int status = app.exec();
    if (!tokenFile.isEmpty())
        relay.removeTokenFile(tokenFile);
    return status;
}
