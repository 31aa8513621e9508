// Message dispatch: a send to an interface handle must stay a couple of
// pointer reads and a call, within twice a plain indirect call; a broadcast
// one walk over the module list.
#include "core/app/core.h"
#include "core/bench/common/ratioreporter.h"
#include "modkit/records/coremessages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

int PlainReceive(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

namespace {
std::unique_ptr<CCore> makeCore(int modules, const char* path = FX_BENCH_SINK)
{
    std::unique_ptr<CCore> core(new CCore());
    for (int i = 0; i < modules; ++i)
        core->LoadModule(path, nullptr);
    core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
    return core;
}

// Registers an interface of the core's first module and answers its handle.
void* registerHandle(CCore& core, void* object)
{
    coreNameInterface record;
    std::memset(&record, 0, sizeof(record));
    std::strcpy(record.type, "CANDLE");
    std::strcpy(record.owner, "TOLMAR");
    std::strcpy(record.name, "bench");
    record.word = reinterpret_cast<intptr_t>(core.Modules().getItemOne(0));
    record.pointer = object;
    SendMessageCallback(&core, CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
    return record.pointer;
}

// Calls through a function pointer that the compiler cannot see through.
void callLoop(benchmark::State& state, FX_MESSAGE_CALLBACK call, void* target)
{
    benchmark::DoNotOptimize(call);
    benchmark::DoNotOptimize(target);
    if (call(target, 4000, 1, 2) != 0)
        state.SkipWithError("the receiver did not answer");
    for (auto _ : state)
        benchmark::DoNotOptimize(call(target, 4000, 1, 2));
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// The baseline: a plain call through a function pointer with the signature
// of the message callbacks, to a function in another translation unit.
static void PlainIndirectCall(benchmark::State& state)
{
    int object = 0;
    callLoop(state, &PlainReceive, &object);
}
BENCHMARK(PlainIndirectCall);

// A module's send (or post) to an interface handle of a plug-in that answers
// in its entry point, through the callback the module was given: the core's
// side of a delivery plus the baseline's call.
static void SendToInterfaceHandle(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(1, FX_BENCH_RAW_SINK);
    int object = 0;
    void* handle = registerHandle(*core, &object);
    callLoop(state, state.range(0) ? &PostMessageCallback : &SendMessageCallback, handle);
}
BENCHMARK(SendToInterfaceHandle)->ArgName("post")->Arg(0)->Arg(1);

// The same for a receiver built on the module base, beside a call straight
// to that receiver's entry point: the ratio is what the bus adds to it.
static void ModuleBaseEntry(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(1);
    int object = 0;
    callLoop(state, core->Modules().getItemOne(0)->ReceiveEntry(), &object);
}
BENCHMARK(ModuleBaseEntry);

static void SendToModuleBase(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(1);
    int object = 0;
    void* handle = registerHandle(*core, &object);
    callLoop(state, &SendMessageCallback, handle);
}
BENCHMARK(SendToModuleBase);

static void CoreMessage(benchmark::State& state)
{
    std::unique_ptr<CCore> core = makeCore(1);
    int32_t build = 0;
    FX_MESSAGE_CALLBACK send = &SendMessageCallback;
    benchmark::DoNotOptimize(send);
    for (auto _ : state)
        benchmark::DoNotOptimize(send(core.get(), CORE_GET_BUILD_NUMBER, reinterpret_cast<FX_WPARAM>(&build), 0));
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

int main(int argc, char** argv)
{
    // The module loader's debug lines would bury the results.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    fxbench::InterleavedRepetitions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fxbench::RatioReporter reporter({{"SendToInterfaceHandle/post:0", "PlainIndirectCall", 2.0},
                                     {"SendToInterfaceHandle/post:1", "PlainIndirectCall", 2.0},
                                     {"SendToModuleBase", "ModuleBaseEntry", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
