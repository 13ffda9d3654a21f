// The command line: how arguments parse into a mode, which application object they need, and the
// built program's console tools run without any display, on the stores of their data folder.
#include "app/CommandLine.h"
#include "net/DeploymentCa.h"
#include "platform/HiddenString.h"
#include "platform/fake/MachineGroups.h"
#include "visit/BeaconConfig.h"
#include "visit/BeaconDecoder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using hc::CommandLine;
using Mode = hc::CommandLine::Mode;

Q_DECLARE_METATYPE(hc::CommandLine::Mode)

namespace {

// Splits line at single spaces, dropping empty pieces, and puts "homecare" in front as the program
// name, as argv would have it; "--once 77" becomes {"homecare", "--once", "77"}, and an empty line
// gives the program name alone.
QStringList words(const QString& line)
{
    QStringList list{QStringLiteral("homecare")};
    list += line.split(u' ', Qt::SkipEmptyParts);
    return list;
}

using Files = QMap<QString, QByteArray>; // data folder file name -> contents

} // namespace

// Two kinds of test: parse and needsGuiApplication called in this process, and the built program
// started through run on a temporary data folder. The second kind is skipped when no executable
// exists at appPath.
class TestCommandLine : public QObject
{
    Q_OBJECT

    static QString appPath()
    {
        // The program is looked for at ../src/homecare, relative to the folder that holds the test
        // executable.
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/homecare"));
    }

private Q_SLOTS:
    // error is a piece the parse error must contain; an empty piece means the parse must succeed
    // with the given mode. Rows that expect an error list Mode::App, but the mode is not compared
    // for them.
    void parsesModesAndArguments_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("error"); // a part of the error; "" none
        QTest::newRow("the app") << "" << Mode::App << "";
        QTest::newRow("exit at login") << "--exit-at-login" << Mode::App << "";
        QTest::newRow("both exits") << "--exit-at-first-paint --exit-at-login" << Mode::App << "";
        QTest::newRow("help") << "--help" << Mode::Help << "";
        // -h after --once still gives Help.
        QTest::newRow("short help wins") << "--once -h" << Mode::Help << "";
        QTest::newRow("version") << "-v" << Mode::Version << "";
        QTest::newRow("version, one dash") << "-version" << Mode::Version << "";
        QTest::newRow("once") << "--once" << Mode::Once << "";
        // The two optional words after --once are the work code and the data.
        QTest::newRow("once, work code and data") << "--once 77 a=1" << Mode::Once << "";
        QTest::newRow("encode hidden") << "--encode-hidden 127.0.0.1" << Mode::EncodeHidden << "";
        QTest::newRow("encode beacon") << "--encode-beacon 100 42" << Mode::EncodeBeacon << "";
        // The third number is the battery; 4 is refused further down, naming BATTERY.
        QTest::newRow("encode beacon, battery") << "--encode-beacon 65535 0 1" << Mode::EncodeBeacon << "";
        QTest::newRow("scan") << "--scan-beacons" << Mode::ScanBeacons << "";
        QTest::newRow("encode qr") << "--encode-qr CODE-1 code.png" << Mode::EncodeQr << "";
        // Without the file argument the parse fails and the error names TEXT FILE.
        QTest::newRow("encode qr, no file") << "--encode-qr CODE-1" << Mode::App << "TEXT FILE";
        QTest::newRow("first start done") << "--mark-first-start-done" << Mode::MarkFirstStartDone << "";
        QTest::newRow("first start pending")
            << "--mark-first-start-pending" << Mode::MarkFirstStartPending << "";
        QTest::newRow("port offset") << "--set-port-offset 10000" << Mode::SetPortOffset << "";
        QTest::newRow("port offset 0") << "--set-port-offset 0" << Mode::SetPortOffset << "";
        // 55735 is the highest offset accepted; 55736, -1 and a word all give the same range
        // message.
        QTest::newRow("port offset, highest") << "--set-port-offset 55735" << Mode::SetPortOffset << "";
        QTest::newRow("port offset too big") << "--set-port-offset 55736" << Mode::App << "0 to 55735";
        // Written as --set-port-offset=-1 so that -1 is the option's value and is not read as an
        // option of its own.
        QTest::newRow("port offset below 0") << "--set-port-offset=-1" << Mode::App << "0 to 55735";
        QTest::newRow("port offset not a number") << "--set-port-offset ten" << Mode::App << "0 to 55735";
        QTest::newRow("port offset, extra") << "--set-port-offset 1 2" << Mode::App << "\"2\"";
        QTest::newRow("server host") << "--set-server-host 127.0.0.5" << Mode::SetServerHost << "";
        QTest::newRow("server host, not loopback")
            << "--set-server-host 10.0.0.5" << Mode::App << "127.x.y.z";
        // An address must have four parts beginning with 127; three parts, another first part and
        // the IPv6 loopback are all refused with the same message.
        QTest::newRow("server host, not an address")
            << "--set-server-host 127.0.0" << Mode::App << "127.x.y.z";
        QTest::newRow("server host, IPv6") << "--set-server-host ::1" << Mode::App << "127.x.y.z";
        QTest::newRow("forget session") << "--forget-session" << Mode::ForgetSession << "";
        QTest::newRow("forget session, extra") << "--forget-session now" << Mode::App << "\"now\"";
        QTest::newRow("port offset with a tool")
            << "--set-port-offset 1 --mark-first-start-done" << Mode::App << "choose one";
        QTest::newRow("unknown option") << "--bogus" << Mode::App << "bogus";
        // parse itself reports -platform as an error; a Qt option is taken into account only when
        // the application object is chosen.
        QTest::newRow("Qt option without a GUI") << "-platform offscreen" << Mode::App << "platform";
        QTest::newRow("stray argument") << "extra" << Mode::App << "\"extra\"";
        QTest::newRow("two tools") << "--once --scan-beacons" << Mode::App << "choose one";
        // --exit-at-login and --exit-at-first-paint belong to the app mode alone, so pairing one
        // with a tool is an error.
        QTest::newRow("exit with a tool") << "--scan-beacons --exit-at-login" << Mode::App << "app only";
        QTest::newRow("once, three arguments") << "--once 77 a b" << Mode::App << "\"b\"";
        QTest::newRow("hidden without text") << "--encode-hidden" << Mode::App << "encode-hidden";
        QTest::newRow("hidden, extra") << "--encode-hidden a b" << Mode::App << "\"b\"";
        QTest::newRow("beacon, one number") << "--encode-beacon 1" << Mode::App << "MAJOR MINOR";
        QTest::newRow("beacon, four numbers") << "--encode-beacon 1 2 3 4" << Mode::App << "MAJOR MINOR";
        QTest::newRow("beacon, major too big") << "--encode-beacon 65536 1" << Mode::App << "0 to 65535";
        QTest::newRow("beacon, minor not a number") << "--encode-beacon 1 x" << Mode::App << "0 to 65535";
        // A leading plus sign is refused like any other non-number.
        QTest::newRow("beacon, plus sign") << "--encode-beacon +1 2" << Mode::App << "0 to 65535";
        QTest::newRow("beacon, battery 4") << "--encode-beacon 1 2 4" << Mode::App << "BATTERY";
        QTest::newRow("scan, extra") << "--scan-beacons now" << Mode::App << "\"now\"";
        QTest::newRow("first start, both")
            << "--mark-first-start-done --mark-first-start-pending" << Mode::App << "choose one";
        QTest::newRow("first start, extra") << "--mark-first-start-done yes" << Mode::App << "\"yes\"";
        QTest::newRow("first start with the app")
            << "--exit-at-login --mark-first-start-done" << Mode::App << "app only";
    }
    // When an error is expected, only its presence in line.error is checked and the method returns
    // without comparing the mode.
    void parsesModesAndArguments()
    {
        QFETCH(QString, arguments);
        QFETCH(Mode, mode);
        QFETCH(QString, error);
        const CommandLine line = CommandLine::parse(words(arguments));
        if (!error.isEmpty()) {
            QVERIFY2(line.error.contains(error), qPrintable(line.error));
            return;
        }
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QCOMPARE(line.mode, mode);
    }

    // Checks the fields each mode fills: --once defaults to work code 96 with no data,
    // --encode-beacon defaults the battery to 3, and --encode-hidden takes -x as its text rather
    // than as an option.
    void keepsEachModesArguments()
    {
        CommandLine line = CommandLine::parse(words(QStringLiteral("--once")));
        QCOMPARE(line.workCode, QStringLiteral("96"));
        QCOMPARE(line.data, std::nullopt);
        line = CommandLine::parse(words(QStringLiteral("--once 77 a=1")));
        QCOMPARE(line.workCode, QStringLiteral("77"));
        QCOMPARE(line.data, std::optional<QString>(QStringLiteral("a=1")));
        line = CommandLine::parse(words(QStringLiteral("--exit-at-login")));
        QVERIFY(line.exitAtLogin && !line.exitAtFirstPaint);
        line = CommandLine::parse(words(QStringLiteral("--encode-hidden -x")));
        QCOMPARE(line.hiddenText, QStringLiteral("-x"));
        line = CommandLine::parse(words(QStringLiteral("--encode-beacon 100 42")));
        QCOMPARE(line.major, quint16(100));
        QCOMPARE(line.minor, quint16(42));
        QCOMPARE(line.battery, 3);
        line = CommandLine::parse(words(QStringLiteral("--encode-beacon 65535 0 1")));
        QCOMPARE(line.major, quint16(65535));
        QCOMPARE(line.minor, quint16(0));
        QCOMPARE(line.battery, 1);
        line = CommandLine::parse(words(QStringLiteral("--set-port-offset 10000")));
        QCOMPARE(line.portOffset, 10000);
    }

    // gui is true only for rows that run the app, Qt options included. Help, version, every tool
    // and every command line with an error give false, so errors are reported without a display
    // even beside a Qt option.
    void choosesTheApplicationObject_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("gui");
        QTest::newRow("the app") << "" << true;
        QTest::newRow("the app, ended at login") << "--exit-at-login" << true;
        QTest::newRow("the app, Qt's platform option") << "-platform offscreen --exit-at-login" << true;
        QTest::newRow("the app, Qt's style option") << "--style=Fusion" << true;
        QTest::newRow("help") << "--help" << false;
        QTest::newRow("version") << "--version" << false;
        QTest::newRow("once") << "--once 77" << false;
        QTest::newRow("encode hidden") << "--encode-hidden a" << false;
        QTest::newRow("encode beacon") << "--encode-beacon 1 2" << false;
        QTest::newRow("scan") << "--scan-beacons" << false;
        QTest::newRow("scan with a Qt option") << "--scan-beacons -platform offscreen" << false;
        QTest::newRow("first start") << "--mark-first-start-done" << false;
        QTest::newRow("port offset") << "--set-port-offset 5" << false;
        QTest::newRow("unknown option: reported without a display") << "--bogus" << false;
        QTest::newRow("unknown beside a Qt option") << "-platform offscreen --bogus" << false;
        QTest::newRow("stray argument") << "extra" << false;
        QTest::newRow("wrong tool arguments") << "--encode-beacon 1" << false;
    }
    void choosesTheApplicationObject()
    {
        QFETCH(QString, arguments);
        QFETCH(bool, gui);
        QCOMPARE(CommandLine::needsGuiApplication(words(arguments)), gui);
    }

    // The built program, with no display and no platform plugin named: every console tool and
    // every answer about the command line runs, and the tools read the stores of the data folder.
    void consoleToolsRunWithoutADisplay_data()
    {
        // Each row gives the arguments, the files written into the data folder before the run, the
        // exit status, a pattern for the whole standard output and a piece of the standard error;
        // in these rows, usage and configuration errors end with status 2.
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<Files>("files");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // a regular expression the whole standard output matches
        QTest::addColumn<QString>("err"); // a part of the standard error; "" anything

        QTest::newRow("help") << "--help" << Files{} << 0 << "(?s)Usage: .*--scan-beacons.*Exit status:.*"
                              << "";
        QTest::newRow("version") << "--version" << Files{} << 0 << "homecare \\d+\\.\\d+\\.\\d+\\n"
                                 << "";
        // The expected output is computed here with encodeHiddenString and escaped, so the program
        // must print the same encoding followed by a newline.
        QTest::newRow("encode hidden")
            << "--encode-hidden 127.0.0.1" << Files{} << 0
            << QRegularExpression::escape(hc::encodeHiddenString(QStringLiteral("127.0.0.1")) + u'\n') << "";
        QTest::newRow("unknown option") << "--bogus" << Files{} << 2 << ""
                                        << "Unknown option 'bogus'";
        QTest::newRow("wrong arguments") << "--once 1 2 3" << Files{} << 2 << ""
                                         << "\"3\"";
        // A beacon configuration from the settings store of the data folder.
        QTest::newRow("scan, damaged beacon UUID")
            << "--scan-beacons" << Files{{"settings.json", R"({"BeaconUUID": "not a UUID"})"}} << 2 << ""
            << "\"BeaconUUID\"";
        // A key that is too short in the secure store stops the encoder with status 2, and the
        // error names BeaconAESKey.
        QTest::newRow("encode beacon, damaged key")
            << "--encode-beacon 1 2" << Files{{"secure-store.json", R"({"BeaconAESKey": "short"})"}} << 2
            << ""
            << "\"BeaconAESKey\"";
        // The trust anchor: there is no built-in one (this build names no deployment CA).
        QTest::newRow("once, no CA certificate")
            << "--once" << Files{} << 2 << ""
            << "configuration error: no CA certificate for the server's certificate: provide ";
        // -platform offscreen alone selects the app mode, and without a CA the app stops with
        // status 2 as well.
        QTest::newRow("the app, no CA certificate") << "-platform offscreen" << Files{} << 2 << ""
                                                    << "server-ca.der (the CA certificate that issued it";
        QTest::newRow("once, CA file not a certificate")
            << "--once" << Files{{"server-ca.der", "hello"}} << 2 << ""
            << "server-ca.der is neither a DER nor a PEM certificate";
        // The expired certificate is read while the rows are built, so if the file is missing, the
        // data function fails before any run.
        QFile expiredCa(QStringLiteral(HC_TEST_DATA_DIR "/pki/ca-expired.der"));
        QVERIFY(expiredCa.open(QIODevice::ReadOnly));
        QTest::newRow("once, expired CA")
            << "--once" << Files{{"server-ca.der", expiredCa.readAll()}} << 2 << ""
            << "server-ca.der expired on 2001-01-01";
        QFile ca(QStringLiteral(HC_TEST_DATA_DIR "/pki/ca.der"));
        QVERIFY(ca.open(QIODevice::ReadOnly));
        // A valid CA is supplied so that the run gets past the certificate check and stops at the
        // pin setting.
        QTest::newRow("once, server key pin of the wrong length")
            << "--once"
            << Files{{"server-ca.der", ca.readAll()},
                     {"settings.json", R"({"NSUserDefaultsServerKeyPin": "abc"})"}}
            << 2 << ""
            << "the setting NSUserDefaultsServerKeyPin is not 64 hexadecimal digits";
        // The device profile of the data folder.
        QTest::newRow("once, screen out of range")
            << "--once" << Files{{"device-profile.json", R"({"screenWidth": 100000})"}} << 2 << ""
            << "\"screenWidth\" must be a whole number of points from 200 to 2000";
    }
    void consoleToolsRunWithoutADisplay()
    {
        QFETCH(QString, arguments);
        QFETCH(Files, files);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        // With a deployment CA in this build, rows about a missing CA cannot fail as expected. The
        // same holds for rows that give server-ca.der when that file does not take the place of
        // the built-in CA, so both kinds are skipped.
        if (hc::deploymentCaCertificate() &&
            (QString::fromLatin1(QTest::currentDataTag()).contains(u"no CA") ||
             (files.contains(QStringLiteral("server-ca.der")) &&
              !hc::deploymentCaCertificate()->dataFolderFileTakesPlace)))
            QSKIP("this build has a deployment CA");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // Each file is made owner-only before it is written, because the program stops on
        // configuration files that others could write.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(data.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            file.write(it.value());
        }
        // mid(1) drops the program name that words adds, since QProcess supplies it itself.
        const auto [code, stdOut, stdErr] = run(data.path(), words(arguments).mid(1));
        QVERIFY2(code == status, qPrintable(QStringLiteral("status %1; %2").arg(code).arg(stdErr)));
        // anchoredPattern makes out match the whole standard output, so an empty out requires
        // empty output.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(stdOut).hasMatch(),
                 qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    }

    // A configuration file of the data folder that others could have written stops the start as
    // any other configuration error does (status 2), naming the file.
    void untrustedConfigurationIsAConfigurationError_data()
    {
        // mode is an octal permission set with chmod after writing: 0664 and 0620 let the group
        // write, and 0646 lets others write.
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        QTest::newRow("group-writable settings") << "--mark-first-start-done"
                                                 << "settings.json" << 0664;
        QTest::newRow("hidden values writable by others") << "--mark-first-start-done"
                                                          << "hidden-values.json" << 0646;
        QTest::newRow("group-writable CA file") << "--once"
                                                << "server-ca.der" << 0620;
    }
    void untrustedConfigurationIsAConfigurationError()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, file);
        QFETCH(int, mode);
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        if (file == QLatin1String("server-ca.der") && hc::deploymentCaCertificate() &&
            !hc::deploymentCaCertificate()->dataFolderFileTakesPlace)
            QSKIP("this build reads its deployment CA only");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile ca(QStringLiteral(HC_TEST_DATA_DIR "/pki/ca.der"));
        QVERIFY(ca.open(QIODevice::ReadOnly));
        QFile out(data.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // server-ca.der gets the real CA so that only its permissions can be at fault; the other
        // files get an empty JSON object.
        out.write(file == QLatin1String("server-ca.der") ? ca.readAll() : QByteArray("{}"));
        out.close();
        // chmod sets the exact mode, for example 0620, which the error message must then quote.
        QVERIFY(::chmod(QFile::encodeName(out.fileName()).constData(), mode_t(mode)) == 0);
        // Writable by its group alone: a group that holds another account (the user's private
        // group would hold nobody else).
        QString writers = QStringLiteral("group or others");
        // When others cannot write, only the group can, so the file is handed to a group that
        // holds another account; a machine without such a group skips the row.
        if ((mode & S_IWOTH) == 0) {
            const hc::fake::MachineGroup shared = hc::fake::groupHoldingAnotherAccount();
            if (!shared.gid)
                QSKIP(qPrintable(QStringLiteral("no such group here: ") + shared.missing));
            QVERIFY(hc::fake::giveToGroup(out.fileName(), *shared.gid));
            writers = QStringLiteral("its group %1 (gid %2), which holds other users")
                          .arg(shared.name)
                          .arg(*shared.gid);
        }
        const auto [code, stdOut, stdErr] = run(data.path(), words(arguments).mid(1));
        QVERIFY2(code == 2, qPrintable(QStringLiteral("status %1; %2").arg(code).arg(stdErr)));
        // The mode is printed as four octal digits padded with zeros: the mode 0620 appears as
        // "0620", and 0646 appears as "0646".
        QVERIFY2(stdErr.contains(QStringLiteral("%1 is not trusted: it is writable by %2 (mode %3)")
                                     .arg(out.fileName(), writers)
                                     .arg(mode, 4, 8, QLatin1Char('0'))),
                 qPrintable(stdErr));
    }

    // --mark-first-start-done and --mark-first-start-pending change only the first set-up's record
    // in the data folder's settings, through the store (a private file), and say what they did.
    void marksTheFirstStartKeepingTheOtherSettings()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString path = data.filePath(QStringLiteral("settings.json"));
        const QJsonObject others{{QStringLiteral("NSUserDefaultslastLoginID"), QStringLiteral("01012345678")},
                                 {QStringLiteral("NSUserDefaultsBeaconLog"), QJsonArray{QStringLiteral("a")}},
                                 {QStringLiteral("NSUserDefaultsTTSEnableYN"), QStringLiteral("N")}};
        QFile file(path); // readable by all: the run makes it private
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
        file.write(QJsonDocument(others).toJson());
        file.close();
        const auto settings = [&path] {
            QFile saved(path);
            return saved.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(saved.readAll()).object()
                                                   : QJsonObject();
        };
        const QString key = QStringLiteral("NSUserDefaultsFirstLaunch");

        // Runs --mark-first-start-done twice: the second run must give the same output and
        // settings, and after each run the file has no group or other permissions left.
        for (int twice = 0; twice < 2; ++twice) {
            const auto [code, stdOut, stdErr] = run(data.path(), {QStringLiteral("--mark-first-start-done")});
            QVERIFY2(code == 0, qPrintable(stdErr));
            QCOMPARE(stdOut, QStringLiteral("first start: done (the app starts at the login screen)\n"));
            QJsonObject expected = others;
            // Only NSUserDefaultsFirstLaunch is added, with the value "PWSetting Once", and the
            // three members written earlier stay as they were.
            expected.insert(key, QStringLiteral("PWSetting Once"));
            QCOMPARE(settings(), expected);
            const QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther;
            QVERIFY(!(QFileInfo(path).permissions() & shared));
        }
        const auto [code, stdOut, stdErr] = run(data.path(), {QStringLiteral("--mark-first-start-pending")});
        QVERIFY2(code == 0, qPrintable(stdErr));
        QCOMPARE(stdOut, QStringLiteral("first start: pending (the app starts at phone certification)\n"));
        // Pending removes the key again, leaving exactly the members written at the start.
        QCOMPARE(settings(), others);
    }

    // --set-port-offset records the offset in the data folder's hidden values, which the next run
    // reads, keeping the other members; 0 takes it out again.
    void setsThePortOffsetKeepingTheOtherHiddenValues()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString path = data.filePath(QStringLiteral("hidden-values.json"));
        const auto members = [&path] {
            QFile saved(path);
            return saved.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(saved.readAll()).object()
                                                   : QJsonObject();
        };
        const auto setOffset = [&data](const char* offset) {
            return run(data.path(), {QStringLiteral("--set-port-offset"), QString::fromLatin1(offset)});
        };
        // With no hidden-values file, an offset of 0 has nothing to record, so no file is created.
        Run r = setOffset("0");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(path)); // nothing to record

        // An existing member, encoded the way the program encodes its own values, which both later
        // runs must keep.
        const QJsonObject host{
            {QStringLiteral("hostK"), hc::encodeHiddenString(QStringLiteral("127.0.0.1"))}};
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        file.write(QJsonDocument(host).toJson());
        file.close();
        r = setOffset("10000");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("port offset: 10000\n"));
        QJsonObject expected = host;
        // The offset is stored as the hidden encoding of its decimal text, beside hostK.
        expected.insert(QStringLiteral("portOffset"), hc::encodeHiddenString(QStringLiteral("10000")));
        QCOMPARE(members(), expected);
        // The next run reads the file with the offset (a damaged one would end it with status 2).
        r = setOffset("0");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(members(), host);
    }

    // --encode-beacon prints a profile entry that the configured key (here one in the secure store
    // of the data folder) makes an authentic beacon of, and no other key does.
    void encodedBeaconUsesTheConfiguredKey()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        // A 16-character key written to the secure store of the data folder under
        // BeaconConfigKey::AESKey; the program must encode with it instead of the default key.
        const QString key = QStringLiteral("Zq3vN8pLw2XcR5tY");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile store(data.filePath(QStringLiteral("secure-store.json")));
        QVERIFY(store.open(QIODevice::WriteOnly));
        QVERIFY(store.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        store.write(QJsonDocument(QJsonObject{{hc::BeaconConfigKey::AESKey, key}}).toJson());
        store.close();

        // Major 100, minor 42 and battery 1; the printed JSON must hold only manufacturerData, in
        // hex, and rssi.
        const auto [code, stdOut, stdErr] =
            run(data.path(), {QStringLiteral("--encode-beacon"), QStringLiteral("100"), QStringLiteral("42"),
                              QStringLiteral("1")});
        QVERIFY2(code == 0, qPrintable(stdErr));
        const QJsonObject entry = QJsonDocument::fromJson(stdOut.toUtf8()).object();
        // QJsonObject keeps its keys sorted, so the two names are compared in alphabetical order.
        QCOMPARE(entry.keys(), (QStringList{QStringLiteral("manufacturerData"), QStringLiteral("rssi")}));
        const hc::BleAdvertisement advertisement{
            QByteArray::fromHex(entry.value(QLatin1String("manufacturerData")).toString().toLatin1()),
            entry.value(QLatin1String("rssi")).toInt(),
            {}};

        const hc::BeaconConfig defaults = hc::BeaconConfig::defaults();
        // The decoding configuration has the default UUID and base IV with the test's key, so it
        // differs from the defaults in the key alone.
        const hc::BeaconConfig configured =
            *hc::BeaconConfig::make(defaults.uuid(), key, QString::fromLatin1(defaults.baseIv())).config;
        const hc::BeaconDecodeResult decoded = hc::BeaconDecoder(configured).decode(advertisement);
        QVERIFY(decoded.reading);
        QCOMPARE(decoded.reading->beaconId, QStringLiteral("6400042"));
        QCOMPARE(decoded.reading->battery, 1);
        // Decoding with the default configuration is refused as WrongUuid, so only the configured
        // key turns the entry into a reading.
        QCOMPARE(hc::BeaconDecoder(defaults).decode(advertisement).refusal, hc::BeaconRefusal::WrongUuid);
    }

    // The console tools that scripts/run.sh runs before the app choose the secure store without
    // logging it, so that a run's output names the choice once, at the app's own start.
    void consoleToolsChooseTheSecureStoreQuietly()
    {
        if (!QFileInfo(appPath()).isExecutable())
            QSKIP("the app is not built beside the tests");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // All the tools run one after another in the same data folder; each must exit with 0 and
        // write no secure-store line to its standard error.
        const QList<QStringList> tools{
            {QStringLiteral("--mark-first-start-done")},
            {QStringLiteral("--set-port-offset"), QStringLiteral("7")},
            {QStringLiteral("--set-server-host"), QStringLiteral("127.0.0.9")},
            {QStringLiteral("--forget-session")},
            {QStringLiteral("--encode-beacon"), QStringLiteral("1"), QStringLiteral("2")}};
        for (const QStringList& tool : tools) {
            const auto [code, stdOut, stdErr] = run(data.path(), tool);
            QVERIFY2(code == 0, qPrintable(tool.first() + u' ' + stdErr));
            QVERIFY2(!stdErr.contains(QLatin1String("secure store: ")),
                     qPrintable(tool.first() + u' ' + stdErr));
        }
    }

private:
    // The outcome of one program run; code stays -1 when the program did not start, did not finish
    // in time or did not exit normally.
    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };

    // Starts the program with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed and with
    // HC_DATA_DIR set to dataDir, so it has no display and reads the given data folder.
    static Run run(const QString& dataDir, const QStringList& arguments)
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HC_DATA_DIR"), dataDir);
        app.setProcessEnvironment(env);
        app.start(appPath(), arguments);
        // The program gets 10 seconds to start and 30 to finish. Otherwise it is killed and waited
        // for, and the default Run is returned, with code -1 and empty output.
        if (!app.waitForStarted(10000) || !app.waitForFinished(30000)) {
            app.kill();
            app.waitForFinished();
            return {};
        }
        Run result;
        // A crash gives -1, so a row that expects 0 or 2 cannot pass after one.
        result.code = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
        result.out = QString::fromUtf8(app.readAllStandardOutput());
        result.err = QString::fromUtf8(app.readAllStandardError());
        return result;
    }
};

// The test runs with a QCoreApplication only, and it needs no display itself.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
