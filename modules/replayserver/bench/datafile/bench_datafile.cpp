// Reading the shipped demo data whole, as game mode does twice when it
// starts (the core's test of the file, then the replay's load), beside a
// plain read of the same bytes.
#include "modules/replayserver/gamemodefile.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {
void BM_Baseline_ReadAllBytes(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(QStringLiteral(FX_GM_DATA));
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no demo data");
            return;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
        state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    }
}

void BM_ReadDemoData(benchmark::State& state)
{
    for (auto _ : state) {
        FileProcess::MainHeader header;
        FileProcess::HeaderList heads;
        std::vector<FileProcess::TimeObject> steps;
        FileProcess::GameMode(QStringLiteral(FX_GM_DATA)).Read(header, heads, steps);
        benchmark::DoNotOptimize(steps.data());
        state.counters["steps"] = double(steps.size());
    }
}
} // namespace

BENCHMARK(BM_Baseline_ReadAllBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDemoData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
