// The chart's data reads, each beside a baseline of the same run: candle
// columns read through a series against a plain read of the same floats, a
// column's maximum against a plain loop, slots one year past the last of
// 500,000 one-minute points against the bisection inside them, and a price
// update through the module to a window's data source against the series'
// own refresh, with allocations per update.
#include "core/bench/common/alloccount.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
CVGraphModule* g_module = nullptr;

int quietCore(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

constexpr int kCandles = 1000000;
constexpr int kMaxPoints = 100000;
constexpr int kMinutes = 500000;
constexpr int kStart = 1262304000;

const charttest::SyntheticArray& millionCandles()
{
    static std::unique_ptr<charttest::SyntheticArray> array = charttest::candles(kCandles, kStart, 60);
    return *array;
}

float floatAt(const unsigned char* points, int index, int offset)
{
    float value;
    std::memcpy(&value, points + size_t(index) * 24 + size_t(offset), 4);
    return value;
}
} // namespace

CModule* GetModule()
{
    return g_module;
}

// The same three floats of every candle, read in place.
static void BM_PlainHighLowClose(benchmark::State& state)
{
    auto& array = const_cast<charttest::SyntheticArray&>(millionCandles());
    const auto* points = static_cast<const unsigned char*>(array.array()->points);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kCandles; ++i)
            sum += double(floatAt(points, i, 8)) + double(floatAt(points, i, 12)) + double(floatAt(points, i, 16));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCandles);
}
BENCHMARK(BM_PlainHighLowClose)->Unit(benchmark::kMillisecond);

static void BM_GetHighLowClose(benchmark::State& state)
{
    auto& array = const_cast<charttest::SyntheticArray&>(millionCandles());
    CVMDataLine line(array.array());
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kCandles; ++i)
            sum += line.GetHigh(i) + line.GetLow(i) + line.GetClose(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCandles);
}
BENCHMARK(BM_GetHighLowClose)->Unit(benchmark::kMillisecond);

static void BM_PlainMaxClose(benchmark::State& state)
{
    auto& array = const_cast<charttest::SyntheticArray&>(millionCandles());
    const auto* points = static_cast<const unsigned char*>(array.array()->points);
    for (auto _ : state) {
        double result = -1.7e308;
        for (int i = 0; i < kMaxPoints; ++i)
            result = std::max(result, double(floatAt(points, i, 16)));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PlainMaxClose)->Unit(benchmark::kMicrosecond);

static void BM_FindMaxElementClose(benchmark::State& state)
{
    auto& array = const_cast<charttest::SyntheticArray&>(millionCandles());
    CVMDataLine line(array.array());
    const QString close = QStringLiteral("CLOSE");
    for (auto _ : state)
        benchmark::DoNotOptimize(line.FindMaxElement(close, 0, kMaxPoints - 1));
}
BENCHMARK(BM_FindMaxElementClose)->Unit(benchmark::kMicrosecond);

namespace {
struct MinuteSeries
{
    std::unique_ptr<charttest::SyntheticArray> array = charttest::candles(kMinutes, kStart, 60);
    CVPrimitive series{0, nullptr, 0};
    MinuteSeries()
    {
        array->setName("EUR/USD", "Middle", 'I', 1);
        series.CreatePrimitive(array->array());
    }
};
} // namespace

// The slot of a time inside the series: a bisection over its points.
static void BM_GetTimeNearestIndex(benchmark::State& state)
{
    MinuteSeries minutes;
    int time = kStart + 17;
    for (auto _ : state) {
        benchmark::DoNotOptimize(minutes.series.GetTimeNearestIndex(time));
        time += 7919 * 60;
        if (time > kStart + (kMinutes - 1) * 60)
            time -= (kMinutes - 1) * 60;
    }
}
BENCHMARK(BM_GetTimeNearestIndex);

// One year past the last point: found without stepping.
static void BM_GetTimeVirtualIndexYearAhead(benchmark::State& state)
{
    MinuteSeries minutes;
    const int last = kStart + (kMinutes - 1) * 60;
    int time = last + 365 * 86400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(minutes.series.GetTimeVirtualIndex(time));
        time ^= 60; // two times, so the call is not folded away
    }
}
BENCHMARK(BM_GetTimeVirtualIndexYearAhead);

namespace {
struct UpdateFixture
{
    CVGraphModule module;
    QWidget host;
    CVGraphWidget* window;
    std::unique_ptr<charttest::SyntheticArray> array = charttest::candles(1000);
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
} // namespace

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
    fxbench::AllocCounter allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.send());
    allocations.report(state, double(state.iterations()), "update");
}
BENCHMARK(BM_PriceUpdate);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("temp");
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The search past the last point is put beside the bisection inside the
    // points; its own goal is a time per call.
    chartbench::Reporter reporter({{"BM_GetHighLowClose", "BM_PlainHighLowClose", 2.0},
                                   {"BM_FindMaxElementClose", "BM_PlainMaxClose", 2.0},
                                   {"BM_GetTimeVirtualIndexYearAhead", "BM_GetTimeNearestIndex", 2.0}},
                                  {{"BM_GetTimeVirtualIndexYearAhead", 1, 1000, "call", "BM_GetTimeNearestIndex"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
