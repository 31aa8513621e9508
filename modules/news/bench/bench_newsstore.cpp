// The news store's hot path: a thousand headline lines read and stored as
// they stream in (newest last, so each goes to the front without a walk),
// beside reading the same lines into headlines that are not stored, and the
// chart view rebuilt once beside a plain copy of as many points.
#include "modules/news/model/newscontainer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kLines = 1000;

std::vector<std::string> makeLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        char line[128];
        std::snprintf(line, sizeof(line), "%010d %02d:%02d:%02d 01/03/2011 %d 1 Headline number %d about rates", i + 1,
                      (i / 3600) % 24, (i / 60) % 60, i % 60, i % 2, i);
        lines.push_back(line);
    }
    return lines;
}

void BM_StoreStreamedLines(benchmark::State& state)
{
    const std::vector<std::string> lines = makeLines();
    for (auto _ : state) {
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::CHART);
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(store.createNews(line));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StoreStreamedLines);

// Baseline: the same lines read into headlines that no store keeps.
void BM_ReadLinesOnly(benchmark::State& state)
{
    const std::vector<std::string> lines = makeLines();
    fx_news::NewsContainer store("eng", fx_news::NewsContainer::CHART);
    for (auto _ : state) {
        for (const std::string& line : lines) {
            fx_news::News news(line, &store);
            benchmark::DoNotOptimize(news.getId());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ReadLinesOnly);

void BM_RebuildView(benchmark::State& state)
{
    const std::vector<std::string> lines = makeLines();
    fx_news::NewsContainer store("eng", fx_news::NewsContainer::CHART);
    for (const std::string& line : lines)
        store.createNews(line);
    std::vector<fx_news::NewsPtr> held(store.headlines().begin(), store.headlines().end());
    for (auto _ : state) {
        // A body that the records cannot absorb makes the next refresh rebuild.
        held.front()->setBody("changed");
        store.refreshDpa();
        benchmark::DoNotOptimize(store.getDpa()->points);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RebuildView);

// Baseline: copying as many points by hand.
void BM_CopyPoints(benchmark::State& state)
{
    std::vector<niDpa> source(kLines);
    std::vector<niDpa> target(kLines);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kLines * sizeof(niDpa));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CopyPoints);
} // namespace

BENCHMARK_MAIN();
