// localservice: the development stand-in of the service's servers on loopback.
//
//   localservice [--fixture FILE] [--hidden-values FILE] [--listen ADDRESS]...
//                [--port-offset N | --api-ports P,P,.. --push-ports P,P,..] [--fault NAME]...
//
// Prints every address and port it listens on and the routes it serves, then serves until it is
// stopped (Ctrl-C). Every request is printed with its decrypted header (see README.md).
#include "localservice/LocalService.h"
#include "platform/HiddenConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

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
    QTextStream(stderr) << "localservice: " << message << '\n';
    return 1;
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
    const QCommandLineOption faultOption(
        QStringLiteral("fault"), QStringLiteral("Switch a fault on (repeatable), e.g. noFrameHeader."),
        QStringLiteral("name"));
    parser.addOptions({fixtureOption, hiddenOption, listenOption, offsetOption, apiPortsOption,
                       pushPortsOption, faultOption});
    parser.process(app);

    if (parser.isSet(hiddenOption)) {
        auto loaded = hc::HiddenConfig::fromFile(parser.value(hiddenOption));
        if (!loaded.config)
            return failWith(loaded.error);
        hc::HiddenConfig::install(std::move(*loaded.config));
    }

    QString error;
    std::optional<Fixture> fixture = Fixture::fromFile(parser.value(fixtureOption), &error);
    if (!fixture)
        return failWith(error);
    if (parser.isSet(listenOption))
        fixture->listenAddresses = parser.values(listenOption);
    for (const char* name : {"api-ports", "push-ports"}) {
        const QString option = QLatin1String(name);
        if (!parser.isSet(option))
            continue;
        const auto ports = parsePorts(parser.value(option));
        if (!ports)
            return failWith(QStringLiteral("--%1: not a list of ports").arg(option));
        (option == QLatin1String("api-ports") ? fixture->apiPorts : fixture->pushCheckPorts) = *ports;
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

    LocalService service(std::move(*fixture));
    if (!service.isReady())
        return failWith(service.error());
    if (!service.start(*spec))
        return failWith(service.error());

    QTextStream out(stdout);
    for (const Listener& l : service.listeners()) {
        out << "localservice: listening on " << service.serverIP(l.address, l.port)
            << (l.role == PortRole::Api ? " (API, set-up, pages)" : " (push check)") << '\n';
    }
    if (!service.listeners().isEmpty()) {
        const Listener& first = service.listeners().first();
        const quint16 api = service.port(PortRole::Api, 0, first.address);
        const quint16 push = service.port(PortRole::PushCheck, 0, first.address);
        if (api != 0) {
            out << "localservice: set-up " << service.sessionUrl(first.address, api).toString() << '\n';
            out << "localservice: API    " << service.apiUrl(first.address, api).toString() << '\n';
            out << "localservice: notice "
                << service.pageUrl(QStringLiteral("noticePagePath"), first.address, api).toString() << '\n';
        }
        if (push != 0)
            out << "localservice: push   "
                << service.pushCheckUrl(QStringLiteral("ID"), first.address, push).toString() << '\n';
    }
    out.flush();
    return app.exec();
}
