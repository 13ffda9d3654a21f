// Start-up cost of the app beside an empty Qt Widgets window: the time from process start to the
// first paint of the intro screen (`homecare --exit-at-first-paint`, which ends right then) and the
// peak memory (maximum resident set) at that point, against a program that shows one empty
// phone-sized QWidget window and ends at its first paint (this benchmark run with
// --empty-window). Both run offscreen with a fresh data folder, interleaved in the same run; the
// counters "app_ms", "empty_ms", "time_ratio", "app_kb", "empty_kb" and "memory_ratio" follow.
// Target: both ratios at most 1.5 (no web engine starts before the first web screen).
//
// The app is looked for at ../src/homecare beside this program's folder (the same build tree), or
// at $HC_APP; without it the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string g_self;
std::string g_app;

struct Run
{
    bool ok = false;
    double ms = 0;
    long maxRssKb = 0;
};

// Starts the program with its arguments and the extra environment, waits for it and reports its
// wall time and peak resident set.
Run runOnce(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const std::string& extra : extraEnvironment)
        envStrings.push_back(extra);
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_StartupToFirstPaint(benchmark::State& state)
{
    if (g_app.empty() || !QFileInfo(QString::fromStdString(g_app)).isExecutable()) {
        state.SkipWithError("the app (../src/homecare or $HC_APP) is not built");
        return;
    }
    const std::vector<std::string> common{"QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1"};
    double appMs = 0, emptyMs = 0;
    double appKb = 0, emptyKb = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir data;
        std::vector<std::string> env = common;
        env.push_back("HC_DATA_DIR=" + data.path().toStdString());
        const Run empty = runOnce(g_self, {"--empty-window"}, common);
        const Run app = runOnce(g_app, {"--exit-at-first-paint"}, env);
        if (!empty.ok || !app.ok) {
            state.SkipWithError(!app.ok ? "the app did not reach its first paint"
                                        : "the empty window failed");
            return;
        }
        state.SetIterationTime(app.ms / 1000.0);
        appMs += app.ms;
        emptyMs += empty.ms;
        appKb += double(app.maxRssKb);
        emptyKb += double(empty.maxRssKb);
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["app_ms"] = appMs / runs;
    state.counters["empty_ms"] = emptyMs / runs;
    state.counters["time_ratio"] = appMs / emptyMs;
    state.counters["app_kb"] = appKb / runs;
    state.counters["empty_kb"] = emptyKb / runs;
    state.counters["memory_ratio"] = appKb / emptyKb;
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The empty window: one phone-sized QWidget, ended at its first paint.
class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return QObject::eventFilter(watched, event);
    }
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
