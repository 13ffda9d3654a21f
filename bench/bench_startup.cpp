// Start-up cost of the app beside an empty Qt Widgets window: the time from process start to the
// first paint of the intro screen, and the private anonymous memory at that paint, against a
// program that shows one empty phone-sized QWidget window (this benchmark run with
// --empty-window). Both print "first paint: anonymous <n> kB, threads <t>" while they paint
// (`homecare --exit-at-first-paint`, ProcessMemory::anonymousKb) and end right after; the time
// is taken when that line arrives, so the end of the process is not counted. Both run offscreen
// with a fresh data folder, interleaved in the same run, HC_STARTUP_RUNS times (default 10).
//
// It prints the counters "app_ms", "empty_ms", "time_ratio", "app_anon_kb", "empty_anon_kb" and
// "memory_ratio" (medians; each ratio is the median of the per-run ratios), then three lines
//   time to first paint: ratio min/median/max ...
//   anonymous memory at first paint: ratio min/median/max ...
//   threads at first paint: app ..., empty window ...
// Target: both ratios at most 1.5.
//
// The app is looked for at ../src/homecare beside this program's folder (the same build tree), or
// at $HC_APP; without it the benchmark is skipped. $HC_SERVER_CA, else the development CA of the
// same build tree (../pki/ca.der) when it exists, is copied into each fresh data folder as
// server-ca.der (the CA the app trusts; without one the app stops with a configuration error).
#include "platform/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string g_self;
std::string g_app;
const char kLine[] = "first paint: anonymous ";

struct Run
{
    bool ok = false;
    double ms = 0;
    double anonymousKb = 0;
    double threads = 0;
};

// Starts the program with its arguments and the extra environment; the time until it prints the
// first-paint line and the memory the line gives; then waits for its end.
Run runToFirstPaint(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> env;
    for (std::string& s : envStrings)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Run run;
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    std::string text;
    bool seen = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
        const std::size_t at = text.find(kLine);
        if (!seen && at != std::string::npos && text.find('\n', at) != std::string::npos) {
            seen = true;
            run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            run.anonymousKb = std::atof(text.c_str() + at + std::strlen(kLine));
            if (const std::size_t t = text.find("threads ", at); t != std::string::npos)
                run.threads = std::atof(text.c_str() + t + 8);
        }
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return {};
    run.ok = seen && run.anonymousKb > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printSpread(const char* what, const std::vector<double>& app, const std::vector<double>& empty,
                 const std::vector<double>& ratios, const char* unit)
{
    const auto [appMin, appMax] = std::minmax_element(app.begin(), app.end());
    const auto [emptyMin, emptyMax] = std::minmax_element(empty.begin(), empty.end());
    const auto [ratioMin, ratioMax] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%s: ratio min/median/max %.2f/%.2f/%.2f (app %.1f/%.1f/%.1f %s, empty window %.1f/%.1f/%.1f %s, "
                "%zu runs; target <= 1.5)\n",
                what, *ratioMin, median(ratios), *ratioMax, *appMin, median(app), *appMax, unit, *emptyMin,
                median(empty), *emptyMax, unit, ratios.size());
}

// $HC_SERVER_CA, else the development CA beside the app's build tree when there is one.
QString serverCa()
{
    if (const QString ca = qEnvironmentVariable("HC_SERVER_CA"); !ca.isEmpty())
        return ca;
    const QString development = QDir(QFileInfo(QString::fromStdString(g_self)).absolutePath())
                                    .filePath(QStringLiteral("../pki/ca.der"));
    return QFileInfo::exists(development) ? development : QString();
}

void BM_StartupToFirstPaint(benchmark::State& state)
{
    if (g_app.empty() || !QFileInfo(QString::fromStdString(g_app)).isExecutable()) {
        state.SkipWithError("the app (../src/homecare or $HC_APP) is not built");
        return;
    }
    const std::vector<std::string> common{"QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1"};
    const QString ca = serverCa();
    std::vector<double> appMs, emptyMs, appKb, emptyKb, timeRatios, memoryRatios, appThreads, emptyThreads;
    for (auto _ : state) {
        QTemporaryDir data;
        if (!ca.isEmpty() && !QFile::copy(ca, QDir(data.path()).filePath(QStringLiteral("server-ca.der")))) {
            state.SkipWithError("the server CA cannot be copied");
            return;
        }
        std::vector<std::string> env = common;
        env.push_back("HC_DATA_DIR=" + data.path().toStdString());
        const Run empty = runToFirstPaint(g_self, {"--empty-window"}, common);
        const Run app = runToFirstPaint(g_app, {"--exit-at-first-paint"}, env);
        if (!empty.ok || !app.ok) {
            state.SkipWithError(!app.ok ? "the app did not report its first paint" : "the empty window failed");
            return;
        }
        state.SetIterationTime(app.ms / 1000.0);
        appMs.push_back(app.ms);
        emptyMs.push_back(empty.ms);
        appKb.push_back(app.anonymousKb);
        emptyKb.push_back(empty.anonymousKb);
        timeRatios.push_back(app.ms / empty.ms);
        memoryRatios.push_back(app.anonymousKb / empty.anonymousKb);
        appThreads.push_back(app.threads);
        emptyThreads.push_back(empty.threads);
    }
    if (appMs.empty())
        return;
    state.counters["app_ms"] = median(appMs);
    state.counters["empty_ms"] = median(emptyMs);
    state.counters["time_ratio"] = median(timeRatios);
    state.counters["app_anon_kb"] = median(appKb);
    state.counters["empty_anon_kb"] = median(emptyKb);
    state.counters["memory_ratio"] = median(memoryRatios);
    printSpread("time to first paint", appMs, emptyMs, timeRatios, "ms");
    printSpread("anonymous memory at first paint", appKb, emptyKb, memoryRatios, "kB");
    std::printf("threads at first paint: app %.0f, empty window %.0f (medians)\n", median(appThreads),
                median(emptyThreads));
}

int runs()
{
    const int n = qEnvironmentVariableIntValue("HC_STARTUP_RUNS");
    return n > 0 ? n : 10;
}

// The empty window: one phone-sized QWidget, ended at its first paint with the same line.
class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_done = true;
            std::printf("%s%lld kB, threads %lld\n", kLine,
                        static_cast<long long>(hc::ProcessMemory::anonymousKb().value_or(-1)),
                        static_cast<long long>(hc::ProcessMemory::threads().value_or(-1)));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

int emptyWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 667);
    FirstPaint probe;
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--empty-window") == 0)
            return emptyWindow(argc, argv);
    }
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = length > 0 ? std::string(self, std::size_t(length)) : std::string(argv[0]);
    if (const char* app = std::getenv("HC_APP"))
        g_app = app;
    else
        g_app = QDir(QFileInfo(QString::fromStdString(g_self)).absolutePath())
                    .filePath(QStringLiteral("../src/homecare"))
                    .toStdString();
    benchmark::RegisterBenchmark("BM_StartupToFirstPaint", BM_StartupToFirstPaint)
        ->UseManualTime()
        ->Iterations(runs())
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
