// Update relay of the data-point-array registry: updates per second and heap
// allocations per update, for 50 to 500 registered arrays with three
// subscribers each and dependency chains 1 to 4 deep, through the real core
// and the fixture plug-ins.
#include "core/app/core.h"
#include "core/bench/common/alloccount.h"
#include "core/bench/common/ratioreporter.h"
#include "modkit/records/coremessages.h"
#include "core/tests/dpa/registry/fixtures/dpafixture.h"
#include "modkit/records/dparecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>








namespace {
// Overwritten by each matching report, so the constructor must read it after one chain is built
// and before the next begins.
void* g_lastSource = nullptr;

void recordSource(const char*, int message, intptr_t a, intptr_t b, intptr_t)
{
    if (message == CORE_CREATE_INDICATOR && b == 0)
        g_lastSource = reinterpret_cast<void*>(a);
}

// An FX_FIXTURE_DIR that is set but empty counts as unset and gives the compiled-in directory.
// main() changes the current directory before any Setup runs, so an absolute path is the
// dependable choice.
QString fixtureDir()
{
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

// Returns the first handle found. The array starts zeroed, so a lookup that writes nothing yields
// null, which the constructor tests for. strcpy checks no length: type and name must fit the
// fields of q.
void* findInterface(CCore& core, const char* type, const char* name)
{
    coreNameInterface q;
    std::memset(&q, 0, sizeof(q));
    std::strcpy(q.type, type);
    std::strcpy(q.name, name);
    void* handles[2] = {};
    q.word = 2;
    q.pointer = handles;
    core.GetInterfaces(&q);
    return handles[0];
}

// The constructor does all the work and reports through ok: each early return leaves it false, so
// a benchmark must test ok before it touches sources.
class Setup
{
public:
    // unrelated: standalone arrays registered before the measured chains,
    // which nobody watches and no update reaches.
    Setup(int arrays, int depth, int unrelated = 0)
    {
        core.reset(new CCore());
        for (const char* name : {"fxfix_dpaprovider", "fxfix_dpasuba", "fxfix_dpasubb"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        // Only set-up is recorded: it names the source made for each view.
        core->BroadcastMessage(FIXTURE_RESET, reinterpret_cast<FX_WPARAM>(&recordSource), 0);
        // These lookups come after the CORE_CREATE_INTERFACE broadcast; a null for any of the four
        // ends the set-up.
        void* candle = findInterface(*core, "CANDLE", "CANDLE");
        void* indicators = findInterface(*core, "FXINDICATORS", "FXINDICATORS");
        void* subscribers[2] = {findInterface(*core, "DPATEST", "SubA"), findInterface(*core, "DPATEST", "SubB")};
        if (!candle || !indicators || !subscribers[0] || !subscribers[1])
            return;
        for (int u = 0; u < unrelated; ++u) {
            coreDemandsIndicator d;
            std::memset(&d, 0, sizeof(d));
            d.provider = indicators;
            const QByteArray symbol = "OTHER" + QByteArray::number(u);
            std::strncpy(d.instrument.symbol, symbol.constData(), 254);
            d.instrument.period.letter = 'D';
            d.instrument.period.count = 1;
            send(CORE_CREATE_DPA, &d);
            if (!d.dpa)
                return;
        }
        // Each chain: a source, a view on it and depth - 1 indicators stacked
        // on the view; every array but the source has three subscribers.
        const int chains = std::max(1, arrays / (depth + 1));
        // Sized once, before any subscription, because the addresses of its elements are handed
        // out below and a later reallocation would leave them dangling. For 50 arrays at depth 3
        // there are 50 / 4 = 12 chains, 48 arrays in all, and 12 * 3 * 3 = 108 objects, one for
        // each subscription.
        objects.resize(size_t(chains * depth * 3));
        size_t nextObject = 0;
        for (int c = 0; c < chains; ++c) {
            coreDemandsIndicator d;
            std::memset(&d, 0, sizeof(d));
            d.provider = candle;
            const QByteArray symbol = "SYM" + QByteArray::number(c);
            std::strncpy(d.instrument.symbol, symbol.constData(), 254);
            // Copied element by element, through unsigned char so that no character can turn
            // negative; the zeros after the text come from the memset.
            for (int i = 0; i < symbol.size(); ++i)
                d.instrument.name[i] = static_cast<unsigned char>(symbol[i]);
            d.instrument.period.letter = 'D';
            d.instrument.period.count = 1;
            send(CORE_CREATE_DPA, &d);
            void* top = d.dpa;
            if (!top)
                return;
            std::vector<void*> chain{top};
            for (int level = 1; level < depth; ++level) {
                // The copy keeps the chain's symbol and period; only the provider changes.
                coreDemandsIndicator ind = d;
                ind.provider = indicators;
                send(CORE_CREATE_DPA, &ind);
                // The output line is asked of the current top and becomes the new indicator's
                // source, so this must happen before top moves up. At depth 3 the chain ends as
                // view, indicator on the view, indicator on that indicator.
                fxDataPointArray* line = nullptr;
                coreOutDpaLine request = {1, &line};
                send(CORE_GET_OUT_DPA_LINE, top, &request);
                fxDataPointArray* lines[1] = {line};
                coreListCreateData list = {1, lines};
                send(CORE_ADD_SOURCE_DPA, ind.dpa, &list);
                top = ind.dpa;
                chain.push_back(top);
            }
            for (void* dpa : chain)
                for (int s = 0; s < 3; ++s) {
                    // s % 2 gives SubA, SubB, SubA: SubA subscribes twice to the same array, told
                    // apart by the object.
                    CORE_OBJECT_SYSTEM who = {subscribers[s % 2], &objects[nextObject++]};
                    send(CORE_SUBSCRIBE_DPA, dpa, &who);
                }
            // The source stays out of chain, so it gets no subscribers; it is kept as the array to
            // send updates to.
            sources.push_back(g_lastSource);
        }
        // A null callback ends the recording before any update is timed.
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        ok = true;
    }

    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return core->SendMessage(core.get(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                 reinterpret_cast<FX_LPARAM>(lparam));
    }

    std::unique_ptr<CCore> core;
    std::vector<int> objects;
    std::vector<void*> sources;
    bool ok = false;
};

void BM_UpdateRelay(benchmark::State& state)
{
    fxbench::AllocCounter setupCount;
    Setup setup(int(state.range(0)), int(state.range(1)));
    // Shows that the counters are the ones in use.
    setupCount.report(state, 1, "setup");
    if (!setup.ok) {
        state.SkipWithError("fixture modules not found (FX_FIXTURE_DIR)");
        return;
    }
    coreUpdateDpa payload = {0, nullptr};
    // One update through every chain before counting starts keeps first-time work out of the
    // figures.
    for (void* source : setup.sources)
        setup.send(CORE_UPDATE_DPA, source, &payload);
    size_t next = 0;
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        // Takes the sources in turn: with 500 arrays at depth 4 there are 100 chains, and the
        // 101st update returns to the first.
        setup.send(CORE_UPDATE_DPA, setup.sources[next], &payload);
        if (++next == setup.sources.size())
            next = 0;
    }
    // Read after the loop, when the iteration count is final.
    allocations.report(state, double(state.iterations()), "update");
    state.SetItemsProcessed(state.iterations());
    state.counters["updates_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["chains"] = double(setup.sources.size());
}
// One view with three subscribers, updated through its source, registered
// after the given number of unrelated arrays: the cost of an update must not
// grow with arrays it does not touch.
void BM_UpdateBesideUnrelated(benchmark::State& state)
{
    // 2 / (1 + 1) makes exactly one chain, so sources holds a single entry.
    Setup setup(2, 1, int(state.range(0)));
    if (!setup.ok) {
        state.SkipWithError("fixture modules not found (FX_FIXTURE_DIR)");
        return;
    }
    coreUpdateDpa payload = {0, nullptr};
    void* source = setup.sources.front();
    setup.send(CORE_UPDATE_DPA, source, &payload);
    fxbench::AllocCounter allocations;
    for (auto _ : state)
        setup.send(CORE_UPDATE_DPA, source, &payload);
    allocations.report(state, double(state.iterations()), "update");
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// Sixteen combinations. The library may call the function several times for each while it settles
// the iteration count, and every call builds a fresh Setup.
BENCHMARK(BM_UpdateRelay)->ArgsProduct({{50, 100, 250, 500}, {1, 2, 3, 4}})->ArgNames({"arrays", "depth"});
BENCHMARK(BM_UpdateBesideUnrelated)->ArgName("unrelated")->Arg(50)->Arg(5000);

int main(int argc, char** argv)
{
    // The module loader's debug lines would bury the results.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Home and current directory move to the temporary directory before any core is created; the
    // relative "temp" below lands there only because setCurrent comes first.
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("temp");
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever is left is a mistyped
    // option and ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The names must match those the library builds from function, ArgName and Arg, so a change to
    // the registration above has to be repeated here.
    fxbench::RatioReporter reporter(
        {{"BM_UpdateBesideUnrelated/unrelated:5000", "BM_UpdateBesideUnrelated/unrelated:50", 1.10}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
