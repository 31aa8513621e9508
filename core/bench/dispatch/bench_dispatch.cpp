// Message dispatch: a send to an interface handle must stay a couple of
// pointer reads and a call; a broadcast one walk over the module list.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {
std::unique_ptr<CCore> makeCore(int modules)
{
    std::unique_ptr<CCore> core(new CCore());
    for (int i = 0; i < modules; ++i)
        core->LoadModule(FX_BENCH_SINK, nullptr);
    core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
    return core;
}
} // namespace

static void SendToInterfaceHandle(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(1);
    int object = 0;
    coreNameInterface record;
    std::memset(&record, 0, sizeof(record));
    std::strcpy(record.type, "CANDLE");
    std::strcpy(record.owner, "TOLMAR");
    std::strcpy(record.name, "bench");
    record.word = reinterpret_cast<intptr_t>(core->Modules().getItemOne(0));
    record.pointer = &object;
    SendMessageCallback(core.get(), CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
    void* handle = record.pointer;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageCallback(handle, 4000, 1, 2));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SendToInterfaceHandle);

static void CoreMessage(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(1);
    int32_t build = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SendMessageCallback(core.get(), CORE_GET_BUILD_NUMBER, reinterpret_cast<FX_WPARAM>(&build), 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CoreMessage);

static void BroadcastToModules(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(core->BroadcastMessage(4000, 0, 0));
    state.SetItemsProcessed(state.iterations());
    state.counters["modules"] = double(state.range(0));
}
BENCHMARK(BroadcastToModules)->Arg(1)->Arg(10)->Arg(50);

BENCHMARK_MAIN();
