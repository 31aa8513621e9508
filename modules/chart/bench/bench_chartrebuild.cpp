// The rebuild of a chart window's slots and screen positions over 2, 10 and
// 30 series of 100,000 points each (every series on its own minute grid, so
// the slots interleave), beside a plain merge of the same times into one
// sorted list; with heap allocations per rebuild.
#include "core/bench/common/alloccount.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

class CModule;
CModule* GetModule()
{
    return nullptr;
}

namespace {
constexpr int kPoints = 100000;
constexpr int kStart = 1262304000;

struct Series
{
    explicit Series(int count)
    {
        for (int s = 0; s < count; ++s) {
            // Series s has a point every minute, shifted by s seconds: no two series share a time.
            arrays.push_back(charttest::candles(kPoints, kStart + s, 60));
            arrays.back()->setName("EUR/USD", "Middle", 'I', 1);
            times.emplace_back();
            for (int i = 0; i < kPoints; ++i)
                times.back().push_back(kStart + s + 60 * i);
        }
    }
    std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;
    std::vector<std::vector<int>> times;
};

void BM_RebuildPositions(benchmark::State& state)
{
    Series series(int(state.range(0)));
    CVGraphWidget window(nullptr, nullptr, nullptr, nullptr);
    for (auto& array : series.arrays)
        window.AddIndicator(nullptr)
            ->AddPrimitive(window.GetArea(0)->LayerAt(0), 0, 0, PT_BARS)
            ->CreatePrimitive(array->array());
    window.GetScrollBar()->m_nScreenDataPoints = 100;
    const ScreenDataPointsNotUpdate policy;
    window.UpdatePrimitivePositions(policy); // warm: the lists take their size
    fxbench::AllocCounter counter;
    for (auto _ : state)
        window.UpdatePrimitivePositions(policy);
    counter.report(state, double(state.iterations()), "rebuild");
    benchmark::DoNotOptimize(window.GetTimeScale()->GetPosCount());
}
BENCHMARK(BM_RebuildPositions)->Arg(2)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// The floor: the same times merged into one list by a plain k-way merge.
void BM_PlainMerge(benchmark::State& state)
{
    Series series(int(state.range(0)));
    std::vector<int> merged;
    merged.reserve(size_t(kPoints) * series.arrays.size());
    std::vector<size_t> cursor(series.times.size());
    for (auto _ : state) {
        merged.clear();
        std::fill(cursor.begin(), cursor.end(), 0);
        for (;;) {
            int next = INT_MAX;
            for (size_t s = 0; s < series.times.size(); ++s)
                if (cursor[s] < series.times[s].size())
                    next = std::min(next, series.times[s][cursor[s]]);
            if (next == INT_MAX)
                break;
            merged.push_back(next);
            for (size_t s = 0; s < series.times.size(); ++s)
                if (cursor[s] < series.times[s].size() && series.times[s][cursor[s]] == next)
                    ++cursor[s];
        }
        benchmark::DoNotOptimize(merged.data());
    }
}
BENCHMARK(BM_PlainMerge)->Arg(2)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // No two series share a time, so 30 series make 3 million slots and each
    // series holds a position or a gap on every one: 90 million positions,
    // nine times those of 10 series, not three. A time goal three times that
    // of 10 series asks for less than the plain merge of the same times takes
    // (165 ms on a loaded machine); the 30 series are held to that merge.
    chartbench::Reporter reporter({{"BM_RebuildPositions/10", "BM_PlainMerge/10", 10.0},
                                   {"BM_RebuildPositions/30", "BM_PlainMerge/30", 2.0}},
                                  {{"BM_RebuildPositions/2", 1, 30e6, "rebuild", "BM_PlainMerge/2"},
                                   {"BM_RebuildPositions/10", 1, 30e6, "rebuild", "BM_PlainMerge/10"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
