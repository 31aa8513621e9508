// The chart's hot paths, each beside a baseline of the same run: a column
// read through a series against a plain read of the same bytes, and a price
// update through the module to a window's data source against the
// series' own refresh; allocations per update are counted.
#include "core/bench/common/alloccount.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <cstring>

namespace {
// Null except while an UpdateFixture lives: its constructor sets this and its destructor clears
// it, so two fixtures must not overlap.
CVGraphModule* g_module = nullptr;

// Serves as both callbacks given to InitializeWrap and answers 0 to every message, so no work
// behind them enters the timings.
int quietCore(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}
} // namespace

CModule* GetModule()
{
    return g_module;
}

static void BM_PlainRead(benchmark::State& state)
{
    auto array = charttest::candles(10000);
    const auto* points = static_cast<const unsigned char*>(array->array()->points);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            float close;
            // Row i starts at byte i * 24 and its close is the 4-byte float at offset 16, so row 2
            // is read at byte 64. Copying the bytes avoids reading a float through a pointer that
            // may not be aligned for one.
            std::memcpy(&close, points + size_t(i) * 24 + 16, 4);
            sum += close;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainRead);

static void BM_GetClose(benchmark::State& state)
{
    // Same row count as BM_PlainRead and built outside the timed loop, so the ratio compares the
    // reads alone.
    auto array = charttest::candles(10000);
    CVMDataLine line(array->array());
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i)
            sum += line.GetClose(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetClose);

// Members are destroyed in reverse order after the destructor body has run, so the stop message is
// handled while the host widget, the array and the handle still exist.
struct UpdateFixture
{
    CVGraphModule module;
    QWidget host;
    CVGraphWidget* window;
    std::unique_ptr<charttest::SyntheticArray> array = charttest::candles(1000);
    // Its address, not its value, ties an update to the source: the constructor gives the same
    // pointer to the indicator and to update.dpa.
    int handle = 0;
    coreCoreUpdateDpaData update;

    UpdateFixture()
    {
        g_module = &module;
        module.InitializeWrap(&quietCore, &quietCore, this, this);
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&host);
        module.ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&record), 0);
        // The create message hands the new window back through the record, so this is read only
        // after the call returns.
        window = static_cast<CVGraphWidget*>(record.component);
        auto* source = new CVIndicator(window, &handle);
        source->AddPrimitive(nullptr, 0, 0, PT_CANDLES)->CreatePrimitive(array->array());
        window->m_indicators.push_back(source);
        std::memset(&update, 0, sizeof(update));
        update.dpa = &handle;
        update.subscriber.object = window;
        update.kind = 0;
    }
    ~UpdateFixture()
    {
        module.ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
    }
    int send() { return module.ReceiveMessageWrap(nullptr, CORE_UPDATE_DPA, reinterpret_cast<FX_WPARAM>(&update), 0); }
};

// What an update must do at least: rebind the series and bring its settings up to date.
static void BM_SeriesRefresh(benchmark::State& state)
{
    UpdateFixture f;
    CVPrimitive* series = f.window->m_indicators.front()->primitives().front();
    for (auto _ : state) {
        benchmark::DoNotOptimize(series->Update(f.array->array()));
        series->SyncInternalData();
    }
}
BENCHMARK(BM_SeriesRefresh);

static void BM_PriceUpdate(benchmark::State& state)
{
    UpdateFixture f;
    f.send(); // warm: texts built, tables sized
    // Constructed after the warming send, so the allocations of that first update are left out of
    // the count.
    fxbench::AllocCounter allocations;
    long n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.send());
        ++n;
    }
    allocations.report(state, double(n), "update");
}
BENCHMARK(BM_PriceUpdate);

namespace {
// Prints each figure as a ratio to its baseline after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Kept by name for the ratios, which need both runs; a name reported again replaces its
        // earlier time.
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        ratio("BM_GetClose", "BM_PlainRead");
        ratio("BM_PriceUpdate", "BM_SeriesRefresh");
    }

private:
    void ratio(const std::string& figure, const std::string& baseline)
    {
        // Under a benchmark filter either run may be absent, and then no ratio is printed. Times
        // of 30 and 10 print 3.0.
        if (m_times.count(figure) && m_times.count(baseline) && m_times[baseline] > 0)
            std::printf("%s / %s = %.1f\n", figure.c_str(), baseline.c_str(), m_times[figure] / m_times[baseline]);
    }
    std::map<std::string, double> m_times;
};
} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plug-in when constructed; a value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
