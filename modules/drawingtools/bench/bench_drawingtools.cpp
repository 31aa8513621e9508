// The drawing tools' hot paths through the real core: a chart's shape
// request (4510) for a ready horizontal line, beside a plain call through a
// function pointer; and the calculation function of kept lines on a reload of
// a 300,000-point series, with the change notice the core hands to the
// series' subscriber. Also the lookup of the candle of a time in a
// 300,000-point series, and of a monthly slot fifty years past a series'
// last point, beside a binary search over the same times.
#include "core/app/core.h"
#include "core/bench/common/ratioreporter.h"
#include "core/tests/dpa/registry/fixtures/dpafixture.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modules/drawingtools/datadpa.h"
#include "modules/drawingtools/tests/module/chartside.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {
int g_recreated = 0;

void countRecreate(const char*, int message, intptr_t, intptr_t, intptr_t)
{
    if (message == PROPERTY_RECREATE_GROUP)
        ++g_recreated;
}

intptr_t P(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

QString fixtureDir()
{
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

typedef int (*ReceiveFunction)(void*, int, FX_WPARAM, FX_LPARAM);

struct Setup
{
    Setup()
    {
        core.reset(new CCore());
        for (const char* name : {"fxfix_dtmain", "fxfix_dpaprovider", "fxfix_dpasuba"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        if (core->LoadModule(QStringLiteral(DRAWINGTOOLS_MODULE_PATH), nullptr) != 0)
            return;
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(FIXTURE_RESET, P(reinterpret_cast<void*>(&countRecreate)), 0);
        tools = core->FirstInterface(iface::LineStudies, "", iface::LineStudiesObject);
        candle = core->FirstInterface("CANDLE", "", "CANDLE");
        subscriber = core->FirstInterface("DPATEST", "", "SubA");
        QLibrary library(QStringLiteral(DRAWINGTOOLS_MODULE_PATH));
        receive = reinterpret_cast<ReceiveFunction>(library.resolve("ReceiveMessage"));
        ok = tools && candle && subscriber && receive;
    }
    ~Setup()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    }
    int send(int message, const void* w, const void* l = nullptr)
    {
        return core->SendMessage(core.get(), message, P(w), P(l));
    }
    void* line(charttest::Series& series, float price)
    {
        lsCreateObject request;
        std::memset(&request, 0, sizeof(request));
        std::strcpy(request.name, "Horizontal Line");
        request.dpa = &series.record;
        core->SendMessage(tools, LS_CREATE_OBJECT, P(&request), 0);
        charttest::ShapeCall click(charttest::placed(series.last(), price, int32_t(series.candles.size()) - 1));
        core->SendMessage(tools, LS_GET_CP_SHAPE, P(request.tool), P(&click.record));
        return request.tool;
    }
    // An array of the provider with the subscriber watching it.
    void* watchedArray(int number)
    {
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        demand.provider = candle;
        demand.instrument.period.letter = 'I';
        demand.instrument.period.count = 1;
        const QByteArray symbol = "SYM" + QByteArray::number(number);
        std::strncpy(demand.instrument.symbol, symbol.constData(), 254);
        send(CORE_CREATE_DPA, &demand);
        objects.push_back(std::make_unique<int>(number));
        const CORE_OBJECT_SYSTEM who{subscriber, objects.back().get()};
        send(CORE_SUBSCRIBE_DPA, demand.dpa, &who);
        return demand.dpa;
    }

    std::unique_ptr<CCore> core;
    void* tools = nullptr;
    void* candle = nullptr;
    void* subscriber = nullptr;
    ReceiveFunction receive = nullptr;
    std::vector<std::unique_ptr<int>> objects;
    bool ok = false;
};

std::vector<int32_t> minutes(int count)
{
    std::vector<int32_t> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back(1000000000 + i * 60);
    return out;
}

int plainTarget(void* object, int message, FX_WPARAM wparam, FX_LPARAM)
{
    return object ? message + int(wparam & 1) : 0;
}

void BM_PlainCall(benchmark::State& state)
{
    ReceiveFunction volatile target = &plainTarget;
    charttest::ShapeCall call(charttest::placed(1, 1.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize(target(&call, LS_GET_CP_SHAPE, P(&call), P(&call.record)));
}

void BM_ShapeOfReadyLine(benchmark::State& state)
{
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("plug-in or fixtures not found");
        return;
    }
    charttest::Series series('I', 1, 4, minutes(1000));
    void* tool = setup.line(series, 1.2345f);
    charttest::ShapeCall call(charttest::placed(series.last(), 1.2345f, 999));
    g_recreated = 0;
    for (auto _ : state) {
        call.cp[0].value += 0.0001f; // a drag
        setup.receive(nullptr, LS_GET_CP_SHAPE, P(tool), P(&call.record));
    }
    // A drag must not rebuild a shown page.
    state.counters["recreate_group_sent"] = double(g_recreated);
}

// One update of kind 1 reaches every kept line: lines / series lines on each.
void BM_CalculationPerLine(benchmark::State& state)
{
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("plug-in or fixtures not found");
        return;
    }
    const int seriesCount = int(state.range(0));
    const int linesPerSeries = int(state.range(1));
    std::vector<std::unique_ptr<charttest::Series>> series;
    std::vector<std::pair<void*, FX_LS_CALC_FUNCTION>> lines;
    const std::vector<int32_t> candles = minutes(300000);
    for (int s = 0; s < seriesCount; ++s) {
        series.push_back(std::make_unique<charttest::Series>('I', 1, 4, candles));
        void* dpa = setup.watchedArray(s);
        series.back()->record.dpa = dpa;
        fxDataPointArray* providerLine = nullptr;
        coreOutDpaLine request = {1, &providerLine};
        setup.send(CORE_GET_OUT_DPA_LINE, dpa, &request);
        for (int l = 0; l < linesPerSeries; ++l) {
            void* tool = setup.line(*series.back(), 1.0f + 0.01f * float(l));
            coreLsBinding binding{providerLine, {setup.tools, tool}};
            setup.send(CORE_ADD_LS, dpa, &binding);
            FX_LS_CALC_FUNCTION calc = nullptr;
            setup.core->SendMessage(setup.tools, LS_GET_CALC_FUNCTION, P(tool), P(&calc));
            lines.push_back({tool, calc});
        }
    }
    for (auto _ : state)
        for (const auto& line : lines)
            line.second(line.first, 1);
    // The time is that of one update reaching every line; ten such updates a
    // second take ten times it of each second of one core.
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
    state.counters["lines"] = double(lines.size());
}

constexpr int kLookupPoints = 300000;
constexpr int kLookups = 1024;

// One-minute candles, a minute apart, from 2 January 2012.
std::vector<int32_t> minuteTimes()
{
    const int32_t first = int32_t(QDateTime(QDate(2012, 1, 2), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    std::vector<int32_t> times(kLookupPoints);
    for (int i = 0; i < kLookupPoints; ++i)
        times[size_t(i)] = first + 60 * i;
    return times;
}

// Times inside the series, between candles, in an order the cache cannot guess.
std::vector<long> insideTargets(const std::vector<int32_t>& times)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kLookupPoints - 1);
    std::vector<long> targets(kLookups);
    for (long& target : targets)
        target = long(times[size_t(pick(random))]) + 17;
    return targets;
}

void BM_FindIndexForTimeInside(benchmark::State& state)
{
    const std::vector<int32_t> times = minuteTimes();
    charttest::Series series('I', 1, 4, times);
    lsdata::CDataDpa view(nullptr, &series.record);
    const std::vector<long> targets = insideTargets(times);
    size_t k = 0;
    for (auto _ : state) {
        long t = targets[k++ % targets.size()];
        benchmark::DoNotOptimize(view.findIndexForTime(t));
    }
    state.SetItemsProcessed(state.iterations());
}

// Fifty years of months, and targets fifty years beyond the last of them.
void BM_FindIndexForTimeMonthlyFarAhead(benchmark::State& state)
{
    std::vector<int32_t> months;
    for (int m = 0; m < 50 * 12; ++m)
        months.push_back(int32_t(QDateTime(QDate(1970 + m / 12, 1 + m % 12, 1), QTime(0, 0), Qt::UTC)
                                     .toSecsSinceEpoch()));
    charttest::Series series('M', 1, 4, months);
    lsdata::CDataDpa view(nullptr, &series.record);
    std::vector<long> targets;
    for (int d = 0; d < kLookups; ++d)
        targets.push_back(long(QDateTime(QDate(2070, 1 + d % 12, 1 + d % 28), QTime(12, 0), Qt::UTC)
                                   .toSecsSinceEpoch()));
    size_t k = 0;
    for (auto _ : state) {
        long t = targets[k++ % targets.size()];
        benchmark::DoNotOptimize(view.findIndexForTime(t));
    }
    state.SetItemsProcessed(state.iterations());
}

// Baseline: a binary search over the same 300,000 times.
void BM_BinarySearchTimes(benchmark::State& state)
{
    const std::vector<int32_t> times = minuteTimes();
    const std::vector<long> targets = insideTargets(times);
    size_t k = 0;
    for (auto _ : state) {
        const long t = targets[k++ % targets.size()];
        benchmark::DoNotOptimize(std::upper_bound(times.begin(), times.end(), int32_t(t)) - times.begin());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_PlainCall);
BENCHMARK(BM_ShapeOfReadyLine);
BENCHMARK(BM_CalculationPerLine)->Args({1, 1})->Args({5, 10})->ArgNames({"series", "lines"});
BENCHMARK(BM_FindIndexForTimeInside);
BENCHMARK(BM_FindIndexForTimeMonthlyFarAhead);
BENCHMARK(BM_BinarySearchTimes);

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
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
    // The goals are absolute (5 us a call, 5 us a line, 1 us a lookup, about
    // a hundred binary searches of these times); the ratio to a plain
    // indirect call or a binary search shows how much of it the module spends.
    fxbench::RatioReporter reporter({{"BM_ShapeOfReadyLine", "BM_PlainCall", 5000.0},
                                     {"BM_CalculationPerLine/series:1/lines:1", "BM_PlainCall", 5000.0},
                                     {"BM_FindIndexForTimeInside", "BM_BinarySearchTimes", 100.0},
                                     {"BM_FindIndexForTimeMonthlyFarAhead", "BM_BinarySearchTimes", 100.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
