// The round trip of one work-code request with a 1 KiB data string through the HTTP client, the
// envelope and the in-process stand-in on loopback, beside a plain POST of a body of the same size
// to the stand-in's echo route, measured in the same run. After the usual table it prints the
// ratio work-code round trip / plain POST (target: <= 1.3).
#include "localservice/DevelopmentPki.h"
#include "localservice/LocalService.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "net/RequestFraming.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeReachability.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hc;

// Everything the two benchmarks share, made once.
struct Rig
{
    fake::ScopedFakePlatform platform;
    // Members are destroyed in reverse order of declaration, so the client goes before the service
    // and before appInfo, whose raw pointer it is given in make().
    std::unique_ptr<QVTAppInfo> appInfo;
    std::unique_ptr<localservice::LocalService> service;
    std::unique_ptr<QVTHTTPClient> client;
    QNetworkAccessManager network;
    // The 1024-character work-code payload, and a body of 'p' bytes as long as the body the client
    // frames from it, so both benchmarks send the same number of bytes.
    QString data;
    QByteArray plainBody;
    QString echoUrl;

    bool make()
    {
        QString error;
        auto fixture = localservice::Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        if (!fixture) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
            return false;
        }
        service = std::make_unique<localservice::LocalService>(std::move(*fixture));
        // start() is not attempted when the service is not ready, because of short-circuit
        // evaluation.
        if (!service->isReady() || !service->start(localservice::ListenSpec::freePorts())) {
            std::fprintf(stderr, "stand-in: %s\n", qPrintable(service->error()));
            return false;
        }
        const quint16 port = service->port(localservice::PortRole::Api);
        appInfo = std::make_unique<QVTAppInfo>();
        appInfo->setServerIP(service->serverIP(QHostAddress::LocalHost, port));
        appInfo->userInfo().setLoginID(QStringLiteral("01012345678"));
        QVTHTTPClient::Services services;
        services.appInfo = appInfo.get();
        services.reachability = std::make_shared<fake::FakeReachability>();
        services.caCertificate = localservice::developmentCaCertificate();
        client = std::make_unique<QVTHTTPClient>(services);

        // The nested loop blocks until the callback quits it; make() fails unless the certificate
        // reply carried a dictionary.
        QEventLoop loop;
        bool ok = false;
        client->sendASyncRequestServerCert([&](const QString&,
                                               const std::optional<QVTOrderedDictionary>& dictionary,
                                               const std::optional<QString>&) {
            ok = dictionary.has_value();
            loop.quit();
        });
        loop.exec();
        if (!ok) {
            std::fprintf(stderr, "no session with the stand-in\n");
            return false;
        }
        // 1023 'x' plus one '^' gives 1024 characters.
        data = QString(1023, QLatin1Char('x')) + QLatin1Char('^'); // 1 KiB
        // The size comes from the client's own body builder for work code 11, so it includes
        // whatever the framing adds to the 1024 characters.
        const qsizetype bodySize =
            client->getAPIBodyStringWithWorkCode(QStringLiteral("11"), data, std::nullopt).size();
        plainBody = QByteArray(bodySize, 'p');
        echoUrl = service->echoUrl(QHostAddress::LocalHost, port).toString();
        return true;
    }
};

// Set by main before any benchmark runs and cleared afterwards; the benchmarks dereference it
// without a check.
Rig* g_rig = nullptr;

// Each iteration sends one request and spins its own event loop until the reply callback quits it;
// failures are collected and reported once, after the loop.
void BM_WorkCodeRoundTrip(benchmark::State& state)
{
    Rig& rig = *g_rig;
    bool failed = false;
    for (auto _ : state) {
        QEventLoop loop;
        rig.client->sendASyncWithCode(
            QStringLiteral("11"), rig.data, std::nullopt, nullptr,
            [&](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
                const std::optional<QString>&) {
                // A reply counts only if a dictionary came back and its "H" value is non-empty
                // text.
                const auto h = dictionary ? replyValue(*dictionary, QStringLiteral("H")) : std::nullopt;
                // Once set, failed stays true for the rest of the run.
                failed = failed || !h || h->toString().isEmpty();
                loop.quit();
            });
        loop.exec();
    }
    if (failed)
        state.SkipWithError("a reply came without its header");
    state.counters["body_bytes"] = double(rig.plainBody.size());
}

void BM_PlainPost(benchmark::State& state)
{
    Rig& rig = *g_rig;
    bool failed = false;
    for (auto _ : state) {
        QEventLoop loop;
        // The loop ends on the reply's finished signal; an echo is correct when it returns exactly
        // as many bytes as were posted.
        QNetworkReply* reply = rig.network.post(makeRequestWithURL(rig.echoUrl), rig.plainBody);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        failed = failed || reply->readAll().size() != rig.plainBody.size();
        reply->deleteLater();
    }
    if (failed)
        state.SkipWithError("the echo did not come back");
    state.counters["body_bytes"] = double(rig.plainBody.size());
}

// Ten repetitions give the median aggregate that the reporter reads.
BENCHMARK(BM_WorkCodeRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK(BM_PlainPost)->Unit(benchmark::kMicrosecond)->Repetitions(10);

// Keeps the median time per iteration of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Keyed by function name without arguments; runs that ended in error are not stored, so their
    // ratio is never printed.
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (!run.error_occurred && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Created before the rig, because the rig runs event loops and a network manager.
    QCoreApplication app(argc, argv);
    // The per-request log lines of the client and the stand-in are not part of what is measured.
    QLoggingCategory::setFilterRules(
        QStringLiteral("hc.*.debug=false\nhc.*.info=false\nhc.localservice.info=false"));
    Rig rig;
    if (!rig.make())
        return 1;
    g_rig = &rig;

    // The two benchmarks run in alternation, so that a change of machine load hits both alike.
    std::vector<char*> args(argv, argv + argc);
    // Inserted at index 1, so argv[0] stays the program name; the count passed on is the new size.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for a missing benchmark, and the check below then leaves out the ratio
    // line.
    const double workCode = reporter.medians["BM_WorkCodeRoundTrip"];
    const double plain = reporter.medians["BM_PlainPost"];
    if (workCode > 0 && plain > 0) {
        std::printf(
            "\nRatio: work-code round trip / plain POST of %lld body bytes (median; target <= 1.3): %.2f\n",
            static_cast<long long>(rig.plainBody.size()), workCode / plain);
    }
    // Cleared before the rig goes out of scope, so no dangling pointer is left behind.
    g_rig = nullptr;
    return 0;
}
