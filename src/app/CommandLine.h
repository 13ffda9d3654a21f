#pragma once
// The command line of `homecare`: one mode, its arguments, the help text and the exit statuses.
//
//   homecare [--exit-at-login] [--exit-at-first-paint] [--native-terms]   the app: needs a display
//   homecare --once [WORKCODE [DATA]]                 console tools: no display, no window
//   homecare --encode-hidden TEXT
//   homecare --encode-beacon MAJOR MINOR [BATTERY]
//   homecare --scan-beacons
//   homecare --encode-qr TEXT FILE
//   homecare --mark-first-start-done | --mark-first-start-pending
//   homecare --set-port-offset N
//   homecare --set-server-host ADDRESS
//   homecare --forget-session
//   homecare --help | --version
//
// Options are read by QCommandLineParser; a word after one dash is an option name as after two
// ("-help" is "--help"), and "--" ends the options. Only the app takes Qt's own GUI options
// ("-platform offscreen"): the GUI application object takes them out of the arguments, so the
// arguments are parsed after it exists, and needsGuiApplication() tells from the raw arguments
// which application object to make.
#include <QString>
#include <QStringList>

#include <optional>

namespace hc {

// The process's exit statuses, listed in the help text.
enum ExitStatus : int {
    kExitDone = 0,   // the app was closed, or the console tool did its work
    kExitFailed = 1, // the run failed (--once, --exit-at-login)
    kExitWrong = 2,  // the command line or the configuration is wrong
};

struct CommandLine
{
    enum class Mode {
        App,
        Once,
        EncodeHidden,
        EncodeBeacon,
        ScanBeacons,
        EncodeQr,
        MarkFirstStartDone,
        MarkFirstStartPending,
        SetPortOffset,
        SetServerHost,
        ForgetSession,
        Help,
        Version
    };

    static constexpr int kDefaultBattery = 3;
    static inline const QString kDefaultWorkCode = QStringLiteral("96");

    Mode mode = Mode::App;
    // The app: end once the intro handed over to the login screens, or at its first paint.
    bool exitAtLogin = false;
    bool exitAtFirstPaint = false;
    // The app: the first set-up's terms step on the native screen.
    bool nativeTerms = false;
    // --once
    QString workCode = kDefaultWorkCode;
    std::optional<QString> data;
    // --encode-hidden
    QString hiddenText;
    // --encode-beacon
    quint16 major = 0;
    quint16 minor = 0;
    int battery = kDefaultBattery;
    // --encode-qr
    QString qrText;
    QString qrFile;
    // --set-port-offset
    int portOffset = 0;
    // --set-server-host: a loopback IPv4 address as written ("127.0.0.2")
    QString serverHost;
    // Not empty: the command line is wrong (the text says why) and the members above mean nothing.
    QString error;

    // arguments: the program's arguments, the program itself first.
    static CommandLine parse(const QStringList& arguments);
    // Whether the raw arguments (before any application object took its options out) ask for the
    // app: true when they parse as the app, or fail only on options of Qt's GUI application.
    static bool needsGuiApplication(const QStringList& rawArguments);
    // The help: usage, modes, options, exit statuses and the data folder. Needs a
    // QCoreApplication (the usage line names the program).
    static QString helpText(const QString& dataDirectory);
};

} // namespace hc
