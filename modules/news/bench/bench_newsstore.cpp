// The news store's hot paths: headline lines read and stored as they stream
// in, oldest first (each goes to the front) and newest first (each goes to
// the back), at a thousand and ten thousand lines so that the cost per line
// shows whether it grows with the store; beside a copy of the same bytes.
// Then the chart view rebuilt from ten thousand headlines beside a plain
// copy of as many points, with the allocations it makes per point.
#include "core/bench/common/alloccount.h"
#include "core/bench/common/ratioreporter.h"
#include "modules/news/model/newscontainer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr int kViewPoints = 10000;

// Headlines a second apart over several days, oldest first.
std::vector<std::string> makeLines(int count)
{
    std::vector<std::string> lines;
    lines.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        char line[128];
        std::snprintf(line, sizeof(line), "%010d %02d:%02d:%02d %02d/03/2011 %d 1 Headline number %d about rates", i + 1,
                      (i / 3600) % 24, (i / 60) % 60, i % 60, 1 + i / 86400, i % 2, i);
        lines.push_back(line);
    }
    return lines;
}

void storeLines(benchmark::State& state, bool newestFirst)
{
    const int count = int(state.range(0));
    std::vector<std::string> lines = makeLines(count);
    if (newestFirst)
        std::reverse(lines.begin(), lines.end());
    for (auto _ : state) {
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::CHART);
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(store.createNews(line));
        state.PauseTiming();
        if (store.size() != std::size_t(count))
            state.SkipWithError("lines lost or merged");
        state.ResumeTiming(); // the store's destruction is timed, as a reset would be
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_StoreOldestFirst(benchmark::State& state)
{
    storeLines(state, false);
}
BENCHMARK(BM_StoreOldestFirst)->Arg(1000)->Arg(10000);

void BM_StoreNewestFirst(benchmark::State& state)
{
    storeLines(state, true);
}
BENCHMARK(BM_StoreNewestFirst)->Arg(1000)->Arg(10000);

// Baseline: a copy of the same bytes.
void BM_CopyLines(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<std::string> lines = makeLines(count);
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += line.size() + 1;
    std::vector<char> target(total);
    for (auto _ : state) {
        char* out = target.data();
        for (const std::string& line : lines) {
            std::memcpy(out, line.c_str(), line.size() + 1);
            out += line.size() + 1;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CopyLines)->Arg(1000)->Arg(10000);

void BM_RebuildView(benchmark::State& state)
{
    const std::vector<std::string> lines = makeLines(kViewPoints);
    fx_news::NewsContainer store("eng", fx_news::NewsContainer::CHART);
    for (const std::string& line : lines)
        store.createNews(line);
    store.refreshDpa(); // the marker records exist from here on
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        store.markViewChanged();
        store.refreshDpa();
        benchmark::DoNotOptimize(store.getDpa()->points);
    }
    allocations.report(state, double(state.iterations()) * kViewPoints, "point");
    if (store.getDpa()->pointCount != kViewPoints)
        state.SkipWithError("points lost");
    state.SetItemsProcessed(state.iterations() * kViewPoints);
}
BENCHMARK(BM_RebuildView);

// Baseline: copying as many points by hand.
void BM_CopyPoints(benchmark::State& state)
{
    std::vector<niDpa> source(kViewPoints);
    std::vector<niDpa> target(kViewPoints);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kViewPoints * sizeof(niDpa));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kViewPoints);
}
BENCHMARK(BM_CopyPoints);

// The ratios with goals, then each row's absolute figure beside its goal.
class StoreReporter : public fxbench::RatioReporter
{
public:
    using fxbench::RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.str()] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration && !m_medians.count(run.run_name.str()))
                m_single[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        fxbench::RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        fxbench::RatioReporter::Finalize();
        for (const auto& single : m_single)
            m_medians.emplace(single.first, single.second);
        for (const char* row : {"BM_StoreOldestFirst", "BM_StoreNewestFirst"}) {
            for (int count : {1000, 10000}) {
                const std::string name = std::string(row) + "/" + std::to_string(count);
                const std::string copy = "BM_CopyLines/" + std::to_string(count);
                if (!m_medians.count(name) || !m_medians.count(copy))
                    continue;
                const double perLine = m_medians[name] / count / 1000.0;
                std::printf("%s: %.2f us per line (goal under 20 us): %s; %.0f times the copy of the same bytes\n",
                            name.c_str(), perLine, perLine < 20.0 ? "met" : "MISSED",
                            m_medians[name] / m_medians[copy]);
            }
        }
        if (m_medians.count("BM_RebuildView") && m_medians.count("BM_CopyPoints")) {
            const double ms = m_medians["BM_RebuildView"] / 1e6;
            std::printf("BM_RebuildView: %.3f ms for %d points (goal under 2 ms): %s; %.0f times the plain copy\n", ms,
                        kViewPoints, ms < 2.0 ? "met" : "MISSED",
                        m_medians["BM_RebuildView"] / m_medians["BM_CopyPoints"]);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_single;
};
} // namespace

int main(int argc, char** argv)
{
    fxbench::InterleavedRepetitions(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Ten times the lines may cost at most eleven times as much: the cost per
    // line at 10,000 within 10 % of that at 1,000.
    StoreReporter reporter({{"BM_StoreOldestFirst/10000", "BM_StoreOldestFirst/1000", 11.0},
                            {"BM_StoreNewestFirst/10000", "BM_StoreNewestFirst/1000", 11.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
