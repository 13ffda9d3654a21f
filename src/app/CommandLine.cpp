/*
 * Turns the program's arguments into one CommandLine value. A QCommandLineParser set up by
 * configure() does the raw parse, and parse() then checks that at most one console tool is chosen,
 * that the app-only flags come without a tool, and that each mode gets the right number of
 * positional arguments with numbers and addresses in range. The first problem found is written to
 * error and parsing stops, so later members keep their defaults. needsGuiApplication() reuses
 * parse() and, when it fails, parses again to tell Qt's own GUI options apart from real mistakes.
 * helpText() builds the same parser, so the help lists exactly the options that are parsed.
 */
#include "app/CommandLine.h"

#include "platform/HiddenConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHostAddress>

#include <algorithm>

namespace hc {
namespace {

// Option names shared by configure(), parse() and needsGuiApplication(), so renaming one here
// renames it in all three.
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kExitAtLogin = QStringLiteral("exit-at-login");
const QString kExitAtFirstPaint = QStringLiteral("exit-at-first-paint");
const QString kNativeTerms = QStringLiteral("native-terms");
const QString kOnce = QStringLiteral("once");
const QString kEncodeHidden = QStringLiteral("encode-hidden");
const QString kEncodeBeacon = QStringLiteral("encode-beacon");
const QString kScanBeacons = QStringLiteral("scan-beacons");
const QString kEncodeQr = QStringLiteral("encode-qr");
const QString kMarkFirstStartDone = QStringLiteral("mark-first-start-done");
const QString kMarkFirstStartPending = QStringLiteral("mark-first-start-pending");
const QString kSetPortOffset = QStringLiteral("set-port-offset");
const QString kSetServerHost = QStringLiteral("set-server-host");
const QString kForgetSession = QStringLiteral("forget-session");

// The options Qt's GUI and widget application objects read and take out of the arguments.
const QStringList kQtGuiOptions = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("title"),
    QStringLiteral("qwindowicon"),     QStringLiteral("icon"),
    QStringLiteral("reverse"),         QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("name"),
    QStringLiteral("style"),           QStringLiteral("stylesheet"),
    QStringLiteral("widgetcount"),     QStringLiteral("qmljsdebugger"),
    QStringLiteral("testability"),     QStringLiteral("nograb"),
    QStringLiteral("dograb"),          QStringLiteral("sync"),
};

// Free text shown above the option list by helpText(); it is not built from the options, so a new
// tool must also be added here by hand.
const QString kDescription =
    QStringLiteral("Home care visits: the app, or one of its console tools.\n"
                   "\n"
                   "  homecare [--exit-at-login] [--exit-at-first-paint] [--native-terms]\n"
                   "      the app: the phone-sized window on the intro screen (needs a display)\n"
                   "  homecare --once [WORKCODE [DATA]]\n"
                   "  homecare --encode-hidden TEXT\n"
                   "  homecare --encode-beacon MAJOR MINOR [BATTERY]\n"
                   "  homecare --scan-beacons\n"
                   "  homecare --encode-qr TEXT FILE\n"
                   "  homecare --mark-first-start-done | --mark-first-start-pending\n"
                   "  homecare --set-port-offset N\n"
                   "  homecare --set-server-host ADDRESS\n"
                   "  homecare --forget-session\n"
                   "      console tools: no display needed, one at a time");

// The exit statuses (ExitStatus) and the files, after the options.
QString epilogue(const QString& dataDirectory)
{
    // Only %1 is filled in, with the data folder passed by the caller; the statuses listed here
    // are literal text and must be kept in step with ExitStatus and with the code that returns
    // them.
    return QStringLiteral(
               "\n"
               "Exit status:\n"
               "  0  done: the app was closed, or the console tool did its work\n"
               "  1  the run failed: --once set up no session or got no readable reply;\n"
               "     --exit-at-login did not reach the login screens within 60 seconds;\n"
               "     --mark-first-start-... or --forget-session could not write the settings,\n"
               "     --set-port-offset or --set-server-host the hidden values\n"
               "  2  the command line or the configuration is wrong (the message says which):\n"
               "     an unknown option or argument, a damaged device profile, hidden-values.json,\n"
               "     server-ca.der or beacon configuration, no CA certificate for the server\n"
               "     (server-ca.der), a bad server key pin, a data folder that cannot be made\n"
               "     or that others could have made or could change (judged as a file below),\n"
               "     a settings.json, hidden-values.json or server-ca.der that others could have\n"
               "     written (not the user's own, or writable by others or by a group that\n"
               "     holds other users)\n"
               "\n"
               "Data folder: %1\n"
               "  ($HC_DATA_DIR when set, else the platform's application data folder)\n"
               "  holds settings.json, secure-store.json, device-profile.json, vendor-identifier,\n"
               "  server-ca.der (the CA of the server's certificate; read only when the build\n"
               "  has none built in, or opts in) and, when given, hidden-values.json.\n")
        .arg(dataDirectory);
}

// Registers every option and the positional list. parse(), needsGuiApplication() and helpText()
// each build a fresh parser through this function, so all three see the same set.
void configure(QCommandLineParser& parser)
{
    // Without this, a one-dash word such as "-platform" would be split into the letters -p -l -a
    // …; with it, Qt's one-dash GUI options show up as whole unknown option names that
    // needsGuiApplication() can look up in kQtGuiOptions, and "-h" still matches the alias "h".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(kDescription);
    // Options given a value name (TEXT, N, ADDRESS) take the next word as their value; all others
    // are flags. For --encode-qr, TEXT is the option's value and FILE is the one positional
    // argument.
    parser.addOptions({
        {{QStringLiteral("h"), kHelp}, QStringLiteral("Shows this help, then ends.")},
        {{QStringLiteral("v"), kVersion}, QStringLiteral("Shows the version, then ends.")},
        {kExitAtLogin,
         QStringLiteral("Runs the app and ends it (status 0) once the intro has handed over to the login "
                        "screens, printing the screen reached; status 1 when that does not happen within "
                        "60 seconds.")},
        {kExitAtFirstPaint,
         QStringLiteral("Runs the app and ends it (status 0) as soon as the intro screen has painted for "
                        "the first time (start-up measurements).")},
        {kNativeTerms,
         QStringLiteral("Runs the app with the native terms-agreement screen (check boxes) in the first "
                        "set-up instead of the terms page.")},
        {kOnce,
         QStringLiteral("Console: sets a session up with the server (the local stand-in by default), sends "
                        "one request with WORKCODE (\"96\" unless given) and DATA, and prints the reply "
                        "header.")},
        {kEncodeHidden, QStringLiteral("Console: prints the encoded form of TEXT for hidden-values.json."),
         QStringLiteral("TEXT")},
        {kEncodeBeacon,
         QStringLiteral("Console: prints a \"beacons\" entry for the device profile: a beacon with MAJOR and "
                        "MINOR (0-65535) and the battery level BATTERY (0-3, 3 unless given), made with "
                        "the configured beacon UUID, key and base IV.")},
        {kScanBeacons,
         QStringLiteral("Console: runs one 5-second beacon scan and prints the beacon IDs and battery "
                        "levels found (on the Bluetooth adapter, else on the device profile's "
                        "\"beacons\").")},
        {kEncodeQr,
         QStringLiteral("Console: writes a QR code image of TEXT to FILE (PNG), for the device profile's "
                        "\"qrImages\"."),
         QStringLiteral("TEXT")},
        {kMarkFirstStartDone,
         QStringLiteral("Console: records in the data folder's settings that the first set-up (phone "
                        "certification, PIN, terms) is done, so the app starts at the login screen; "
                        "the other settings stay as they are.")},
        {kMarkFirstStartPending,
         QStringLiteral("Console: removes that record, so the app starts at phone certification again.")},
        {kSetPortOffset,
         QStringLiteral(
             "Console: records N (0 to %1) as the hidden value \"portOffset\" in the data folder's "
             "hidden-values.json (0 takes it out), so the app adds N to every port of the service, "
             "as a stand-in started with --port-offset N does; the other members stay as they are.")
             .arg(HiddenConfig::kMaxPortOffset),
         QStringLiteral("N")},
        {kSetServerHost,
         QStringLiteral("Console: records ADDRESS (a loopback address 127.x.y.z) as the host of every server "
                        "in the data folder's hidden-values.json (the hidden values \"hostK\", \"hostS\", "
                        "\"hostL\" and \"fallbackHost\"; 127.0.0.1 takes them out), so the app talks to a "
                        "stand-in listening there; the other members stay as they are."),
         QStringLiteral("ADDRESS")},
        {kForgetSession,
         QStringLiteral("Console: removes the stored session (its id and creation time from the data "
                        "folder's settings, its key from the secure store), so the next start sets a new "
                        "session up (for a server that never handed out the stored one, such as a stand-in "
                        "started afresh).")},
    });
    // One entry, used only for the help text: the parser collects every positional word, and
    // parse() checks the count separately for each mode.
    parser.addPositionalArgument(QStringLiteral("arguments"),
                                 QStringLiteral("WORKCODE [DATA] after --once, MAJOR MINOR [BATTERY] after "
                                                "--encode-beacon, FILE after --encode-qr."),
                                 QStringLiteral("[arguments...]"));
}

// Base-10 only. toUInt fails on a negative value, a non-digit or an overflow, and a leading '+' is
// refused here because toUInt would accept it. With max 0xFFFF, "65535" gives 65535, "65536" gives
// nullopt, and "007" gives 7.
std::optional<int> wholeNumber(const QString& text, int max)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value > uint(max) || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return int(value);
}

} // namespace

// Starts from a default CommandLine whose mode is App and returns at the first error. Callers must
// check error before trusting any other member.
CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    QCommandLineParser parser;
    configure(parser);
    // Unknown options and options missing their value end up here, with the parser's message and
    // mode still App.
    if (!parser.parse(arguments)) {
        line.error = parser.errorText();
        return line;
    }
    // Once the raw parse succeeds, help and version win over everything else: "--help --once a b
    // c" gives Help with no error.
    if (parser.isSet(kHelp)) {
        line.mode = Mode::Help;
        return line;
    }
    if (parser.isSet(kVersion)) {
        line.mode = Mode::Version;
        return line;
    }

    // The order of this table has no effect, because choosing more than one tool is an error.
    const std::pair<const QString*, Mode> tools[] = {
        {&kOnce, Mode::Once},
        {&kEncodeHidden, Mode::EncodeHidden},
        {&kEncodeBeacon, Mode::EncodeBeacon},
        {&kScanBeacons, Mode::ScanBeacons},
        {&kEncodeQr, Mode::EncodeQr},
        {&kMarkFirstStartDone, Mode::MarkFirstStartDone},
        {&kMarkFirstStartPending, Mode::MarkFirstStartPending},
        {&kSetPortOffset, Mode::SetPortOffset},
        {&kSetServerHost, Mode::SetServerHost},
        {&kForgetSession, Mode::ForgetSession},
    };
    // When no tool is set, mode stays App; when exactly one is set, the loop leaves mode at that
    // tool.
    int chosen = 0;
    for (const auto& [name, mode] : tools) {
        if (parser.isSet(*name)) {
            line.mode = mode;
            ++chosen;
        }
    }
    if (chosen > 1) {
        line.error = QStringLiteral("choose one of --once, --encode-hidden, --encode-beacon, --scan-beacons, "
                                    "--encode-qr, --mark-first-start-done, --mark-first-start-pending, "
                                    "--set-port-offset, --set-server-host and --forget-session");
        return line;
    }
    line.exitAtLogin = parser.isSet(kExitAtLogin);
    line.exitAtFirstPaint = parser.isSet(kExitAtFirstPaint);
    line.nativeTerms = parser.isSet(kNativeTerms);
    // For example, "--once --native-terms" is refused here before any positional argument is
    // looked at.
    if (line.mode != Mode::App && (line.exitAtLogin || line.exitAtFirstPaint || line.nativeTerms)) {
        line.error =
            QStringLiteral("--exit-at-login, --exit-at-first-paint and --native-terms go with the app only");
        return line;
    }

    const QStringList positional = parser.positionalArguments();
    // Builds the message from the first surplus word at index from, for example "unexpected
    // argument \"x\"".
    auto unexpected = [&](qsizetype from) {
        return QStringLiteral("unexpected argument \"%1\"").arg(positional.at(from));
    };
    switch (line.mode) {
    // Zero to two positional words. A missing WORKCODE keeps kDefaultWorkCode. data stays nullopt
    // unless a second word is given, so an explicitly empty DATA can be told apart from no DATA.
    case Mode::Once:
        if (positional.size() > 2) {
            line.error = unexpected(2) + QStringLiteral(" (--once takes WORKCODE and DATA at most)");
            break;
        }
        if (!positional.isEmpty())
            line.workCode = positional.at(0);
        if (positional.size() > 1)
            line.data = positional.at(1);
        break;
    case Mode::EncodeHidden:
        line.hiddenText = parser.value(kEncodeHidden);
        if (!positional.isEmpty())
            line.error = unexpected(0);
        break;
    case Mode::EncodeBeacon: {
        // The count is checked first, so "--encode-beacon 1" gets the usage message instead of a
        // number error.
        if (positional.size() < 2 || positional.size() > 3) {
            line.error = QStringLiteral("--encode-beacon takes MAJOR MINOR [BATTERY]");
            break;
        }
        const std::optional<int> major = wholeNumber(positional.at(0), 0xFFFF);
        const std::optional<int> minor = wholeNumber(positional.at(1), 0xFFFF);
        // A missing BATTERY takes kDefaultBattery (3); a given one must be 0 to 3, so
        // "--encode-beacon 10 20 4" gives nullopt here and the BATTERY error below.
        const std::optional<int> battery =
            positional.size() > 2 ? wholeNumber(positional.at(2), 3) : std::optional<int>(kDefaultBattery);
        // A bad MAJOR or MINOR is reported before a bad BATTERY.
        if (!major || !minor) {
            line.error =
                QStringLiteral("--encode-beacon: MAJOR and MINOR must be whole numbers from 0 to 65535");
            break;
        }
        if (!battery) {
            line.error = QStringLiteral("--encode-beacon: BATTERY must be 0, 1, 2 or 3");
            break;
        }
        // These narrowing casts cannot lose bits, because wholeNumber() capped both values at
        // 0xFFFF.
        line.major = quint16(*major);
        line.minor = quint16(*minor);
        line.battery = *battery;
        break;
    }
    case Mode::EncodeQr:
        line.qrText = parser.value(kEncodeQr);
        if (positional.size() != 1)
            line.error = QStringLiteral("--encode-qr takes TEXT FILE");
        else
            line.qrFile = positional.at(0);
        break;
    case Mode::SetPortOffset: {
        // The range check comes before the positional check, so "--set-port-offset x extra"
        // reports the bad N.
        const std::optional<int> offset =
            wholeNumber(parser.value(kSetPortOffset), HiddenConfig::kMaxPortOffset);
        if (!offset)
            line.error = QStringLiteral("--set-port-offset: N must be a whole number from 0 to %1")
                             .arg(HiddenConfig::kMaxPortOffset);
        else if (!positional.isEmpty())
            line.error = unexpected(0);
        else
            line.portOffset = *offset;
        break;
    }
    case Mode::SetServerHost: {
        const QString text = parser.value(kSetServerHost);
        const QHostAddress address(text);
        if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback() ||
            address.toString() != text)
            line.error = QStringLiteral("--set-server-host: ADDRESS must be a loopback address 127.x.y.z, "
                                        "not \"%1\"")
                             .arg(text);
        else if (!positional.isEmpty())
            line.error = unexpected(0);
        else
            line.serverHost = text;
        break;
    }
    // These modes take no positional words at all.
    case Mode::App:
    case Mode::ForgetSession:
    case Mode::ScanBeacons:
    case Mode::MarkFirstStartDone:
    case Mode::MarkFirstStartPending:
        if (!positional.isEmpty())
            line.error = unexpected(0);
        break;
    // Already returned above; listed only so the switch covers every Mode.
    case Mode::Help:
    case Mode::Version:
        break;
    }
    return line;
}

// When the parse succeeds, only App needs the GUI object. When it fails, the arguments are parsed
// again to see what was asked. Any console tool, --help or --version means no GUI, so that path
// can print the error. Otherwise the GUI object is made only when every unknown option is one of
// Qt's: "homecare -platform offscreen" gives true, while "homecare stray" gives false because it
// has no unknown options.
bool CommandLine::needsGuiApplication(const QStringList& rawArguments)
{
    const CommandLine line = parse(rawArguments);
    if (line.error.isEmpty())
        return line.mode == Mode::App;
    // A second parser is needed because parse() keeps its parser local and returns only the
    // CommandLine.
    QCommandLineParser parser;
    configure(parser);
    parser.parse(rawArguments);
    for (const QString& name :
         {kHelp, kVersion, kOnce, kEncodeHidden, kEncodeBeacon, kScanBeacons, kEncodeQr, kMarkFirstStartDone,
          kMarkFirstStartPending, kSetPortOffset, kSetServerHost, kForgetSession}) {
        if (parser.isSet(name))
            return false;
    }
    // An empty list gives false: the failure came from something other than an option, and the
    // console path reports it.
    const QStringList unknown = parser.unknownOptionNames();
    return !unknown.isEmpty() && std::all_of(unknown.begin(), unknown.end(), [](const QString& name) {
        return kQtGuiOptions.contains(name);
    });
}

// The option and usage part comes from the same configure(), and the exit statuses and data folder
// are appended after it.
QString CommandLine::helpText(const QString& dataDirectory)
{
    QCommandLineParser parser;
    configure(parser);
    return parser.helpText() + epilogue(dataDirectory);
}

} // namespace hc
