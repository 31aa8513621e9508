// A chart's request for a past range of news, end to end: the module makes
// the store, its history client logs in to the local news server, reads a
// hundred headlines, fetches each body, and the core hears the update on the
// GUI thread. Wall time: the work crosses threads and the loopback. Beside
// it, the same headline lines and bodies read into a store with no network.
#include "core/bench/common/ratioreporter.h"
#include "modkit/net/nettimings.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/newsrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/newstimings.h"
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/newsserver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// The server's stock, the completeness check, the baseline and both item rates use this one
// number, so the two benchmarks stay comparable when it changes.
constexpr int kHeadlines = 100;
fx_news::CNewsModule* g_module = nullptr;
// The scripted core hands out the address of this variable as the interface pointer; its value is
// not read here.
int g_handle = 0;

QString titleOf(int i)
{
    return QStringLiteral("Headline %1 on rates and markets").arg(i);
}
QString bodyOf(int i)
{
    return QStringLiteral("Body of headline %1.\r\nThe second line of the body, a little longer than the first.").arg(i);
}
} // namespace

// Gives null until ChartFixture has built its module, so also while the CNewsModule constructor
// runs and throughout the baseline.
CModule* GetModule()
{
    return g_module;
}

namespace {

// The local news server of game mode on a thread of its own, holding the
// headlines with their bodies, and the news module in a scripted core that
// reads its servers from a transport.cfg naming it.
class ChartFixture
{
public:
    // The order matters: the server must listen before its port can go into transport.cfg, and the
    // file and the core's answers must be in place before the module gets its first message.
    ChartFixture()
    {
        fx_news::newsTimings() = fx_news::NewsTimings();
        serverThread = std::make_unique<fx_common::WorkingThread>("Th_servsocket", 250, 10, QThread::NormalPriority);
        serverThread->m_ignoreCronActivity = true;
        newsCore = std::make_unique<gms::NewsCore>();
        newsCore->createNewsContainer(QStringLiteral("eng"));
        // The last flag is set for every fifth headline (0, 5, ... 95), twenty of the hundred;
        // BM_StoreSameLines writes a 1 in its lines for the same ones.
        for (int i = 0; i < kHeadlines; ++i)
            newsCore->postNews("eng", gms::RawNews{titleOf(i), bodyOf(i), true, i % 5 == 0});
        newsServer = std::make_shared<gms::NewsServer>(*newsCore, *serverThread, 0, nullptr);
        serverThread->registerClient(newsServer);
        serverThread->startWork();
        QElapsedTimer waited;
        waited.start();
        // The port is set from the server's thread and reads 0 until then, so it is polled, for
        // ten seconds at most.
        while (newsServer->listeningPort() == 0 && waited.elapsed() < 10000)
            QThread::msleep(1);
        const QByteArray port = QByteArray::number(newsServer->listeningPort());

        const QString folder = env.Path() + "/share/etc";
        QDir().mkpath(folder);
        QFile config(folder + "/transport.cfg");
        // Primary and secondary name the same server, so whichever of the two the client picks, it
        // reaches the same port.
        if (config.open(QIODevice::WriteOnly))
            config.write("[News Server]\r\nIP=127.0.0.1\r\nPort=" + port + "\r\nSecondary IP=127.0.0.1\r\nSecondary Port=" +
                         port + "\r\n");
        config.close();
        core.Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &g_handle;
            return 0;
        });
        // Answers every folder query with the same folder, whichever was asked for. The lambda
        // keeps its own copy of the string, since the constructor's local is gone by the time
        // later messages come.
        core.Answer(CORE_GET_FOLDER_PATH, [folder](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(w);
            for (int i = 0; i < folder.size(); ++i)
                record->path[i] = folder.at(i).unicode();
            return 0;
        });
        // Counting comes before quitting, so request() can tell an update from a timeout. An
        // update that arrives while no loop is running is just counted.
        core.Answer(CORE_UPDATE_DPA, [this](void*, FX_WPARAM, FX_LPARAM) {
            ++updates;
            if (waiting)
                waiting->quit();
            return 0;
        });
        module = std::make_unique<fx_news::CNewsModule>();
        g_module = module.get();
        core.Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
    }

    // The module goes first, while its server still runs. The server thread is stopped before the
    // server object is released, and is destroyed after it, because the server was built with a
    // reference to that thread.
    ~ChartFixture()
    {
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        g_module = nullptr;
        serverThread->stopWork(0);
        newsServer.reset();
        serverThread.reset();
    }

    // One chart request of the hundred headlines' range, until the core hears
    // the update; the store is released afterwards, so every request fetches
    // it all again. False when it did not complete or lacks headlines.
    bool request()
    {
        const int before = updates;
        // The range runs (100 + 20) * 3600 = 432000 seconds, five days, from 08:00 local time on 1
        // March 2011. The module receives the address of this local, which stays valid until
        // request() returns.
        coreLimitTimeForData limits{0, int32_t(start.toSecsSinceEpoch()),
                                    int32_t(start.toSecsSinceEpoch() + (kHeadlines + 20) * 3600), 0};
        coreCreateIndicator record;
        // The copy loop below stops before the terminating zero, so the name ends correctly
        // because the record was cleared here.
        std::memset(&record, 0, sizeof(record));
        const char* code = "eng";
        for (int i = 0; code[i]; ++i)
            record.instrument.name[i] = static_cast<unsigned short>(code[i]);
        record.dpa = &dpa;
        record.argument1 = reinterpret_cast<intptr_t>(&limits);
        if (module->ReceiveMessageWrap(module.get(), CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(&record), 0))
            return false;
        // The update may already have come during the message itself; waiting for it then would
        // last until the 30 second timer.
        if (updates == before) {
            QEventLoop loop;
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            waiting = &loop;
            loop.exec();
            // Cleared before the loop goes out of scope, so a later update cannot call quit() on a
            // destroyed object.
            waiting = nullptr;
        }
        auto* store = static_cast<fx_news::NewsContainer*>(record.object);
        // After a timeout the count still equals the earlier one, and the request is reported as
        // incomplete.
        bool complete = updates > before && store;
        if (complete) {
            const fxDataPointArray* view = store->getDpa();
            const auto* points = static_cast<const niDpa*>(view->points);
            // The first update ends the wait, so a body still missing at this moment fails the
            // request, as does any count other than exactly a hundred.
            complete = view->pointCount == kHeadlines && points;
            for (int i = 0; complete && i < kHeadlines; ++i)
                complete = points[i].data->bodyLoaded == 1;
        }
        // Sent for complete and incomplete requests alike, and after the checks, because the view
        // they read belongs to the store.
        module->ReceiveMessageWrap(module.get(), CORE_DELETE_INDICATOR, reinterpret_cast<FX_WPARAM>(store), 0);
        return complete;
    }

private:
    // Members are destroyed in reverse order, so the environment and the core outlive the module,
    // and the news core outlives the server that refers to it.
    fxtest::TestEnvironment env;
    fxtest::CFakeCore core;
    std::unique_ptr<fx_common::WorkingThread> serverThread;
    std::unique_ptr<gms::NewsCore> newsCore;
    std::shared_ptr<gms::NewsServer> newsServer;
    std::unique_ptr<fx_news::CNewsModule> module;
    const QDateTime start = QDateTime(QDate(2011, 3, 1), QTime(8, 0), Qt::LocalTime);
    int dpa = 0;
    int updates = 0;
    QEventLoop* waiting = nullptr;
};

// A freshly started module answers one request per repetition: the
// connection rotation of the client is that of a chart's first request.
void BM_ChartRequest(benchmark::State& state)
{
    // Built outside the timed loop, so starting the server and the module is not part of the
    // figure.
    ChartFixture fixture;
    for (auto _ : state) {
        if (!fixture.request()) {
            state.SkipWithError("the request did not complete with every headline and body");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kHeadlines);
}
// One iteration with ten repetitions calls the function ten times, each with a new fixture, and
// yields the median that ChartReporter looks for. Real time is used because much of the work runs
// on other threads.
BENCHMARK(BM_ChartRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(10);

// Baseline: the lines the server sends and the bodies, stored with no network.
void BM_StoreSameLines(benchmark::State& state)
{
    std::vector<std::string> lines;
    std::vector<std::string> bodies;
    for (int i = 0; i < kHeadlines; ++i) {
        char line[160];
        // For i = 5 this gives "0000000006 08:00:00 01/03/2011 1 1 Headline 5 on rates and
        // markets"; numbering starts at 1.
        std::snprintf(line, sizeof(line), "%010d 08:00:00 01/03/2011 %d 1 %s", i + 1, i % 5 == 0 ? 1 : 0,
                      titleOf(i).toLatin1().constData());
        lines.push_back(line);
        // Line breaks become the visible characters \r and \n, so each body is a single line.
        bodies.push_back(bodyOf(i).replace("\r", "\\r").replace("\n", "\\n").toStdString());
    }
    for (auto _ : state) {
        // A new store for each iteration keeps headlines from piling up across iterations.
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::CHART);
        for (int i = 0; i < kHeadlines; ++i)
            store.createNews(lines[std::size_t(i)])->setBody(bodies[std::size_t(i)]);
        store.refreshDpa();
        benchmark::DoNotOptimize(store.getDpa()->points);
    }
    state.SetItemsProcessed(state.iterations() * kHeadlines);
}
BENCHMARK(BM_StoreSameLines)->Unit(benchmark::kMillisecond)->UseRealTime();

class ChartReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string function = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                // With repetitions of 40, 55 and 48 ms the slowest becomes 55. The emplace below
                // keeps the first time, 40, until the median, 48, overwrites it; a benchmark run
                // once has no median and keeps its single time.
                m_slowest[function] = std::max(m_slowest[function], run.GetAdjustedRealTime());
                m_times.emplace(function, run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                m_times[function] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto row = m_times.find("BM_ChartRequest");
        const auto baseline = m_times.find("BM_StoreSameLines");
        // Either row is missing when a filter left it out or its runs ended in an error; the
        // baseline is also a divisor and must be above zero.
        if (row == m_times.end() || baseline == m_times.end() || baseline->second <= 0) {
            std::printf("BM_ChartRequest: no figure\n");
            return;
        }
        // Both times are in milliseconds because both benchmarks are registered with that unit. A
        // median of 420 ms over a baseline of 2 ms prints "met" and 210 times; exactly 1000 ms
        // counts as missed.
        std::printf("BM_ChartRequest: %.1f ms (median; slowest %.1f ms) for %d headlines with bodies (goal under "
                    "1000 ms): %s; %.0f times the store alone\n",
                    row->second, m_slowest["BM_ChartRequest"], kHeadlines, row->second < 1000.0 ? "met" : "MISSED",
                    row->second / baseline->second);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_slowest;
};
} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ChartReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
