// One dealing event through the real core with 20 chart windows of one
// instrument and 200 trade lines: the change of a position, the rebuild of
// every layer's trade lists and the repaint requests, beside the 20 repaint
// requests alone.
#include "core/app/core.h"
#include "core/bench/common/alloccount.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {
// Runs a real core with the chart plug-in and three fixture modules, fills the dealing fixture
// with an account, positions and orders, and then opens the chart windows. Setup does this once,
// at the first call of setup(), and its ok flag decides whether the benchmarks run or are skipped.
// Dealing records travel through command(), which wraps them in a TradeDealingCommand for the
// dealing interface; the timed event takes the same way. The module pointer comes from the windows
// as they are created, and GetModule and the benchmarks read it from here.
CVGraphModule* g_module = nullptr;
constexpr int kWindows = 20;
constexpr int kLines = 200;

// An empty FX_FIXTURE_DIR counts as unset and falls back to the directory built into the program.
QString fixtureDir()
{
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

struct Setup
{
    // Each early return leaves ok false, so a missing plug-in ends in skipped benchmarks and not
    // in a crash.
    Setup()
    {
        core = std::make_unique<CCore>();
        if (core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr) != 0)
            return;
        for (const char* name : {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_tradedealing"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        void* chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        void* candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        dealing = core->FirstInterface(iface::Dealing, iface::OwnerTolmar, "");
        if (!chart || !candle || !dealing)
            return;
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        std::strcpy(account.login, "bench");
        // The account goes in before the positions and orders, and all of them before the first
        // window is created.
        command(TDC_ADD_ACCOUNT, 0, &account, sizeof(account));
        for (int i = 0; i < kLines / 2; ++i) {
            fxdPosition position;
            std::memset(&position, 0, sizeof(position));
            std::memcpy(position.name, "EUR/USD", 7);
            position.digits = 4;
            position.lots = 0.1f;
            position.openPrice = 1.2f + 0.001f * float(i);
            command(TDC_ADD_POSITION, 0, &position, sizeof(position));
            fxdOrder order;
            std::memset(&order, 0, sizeof(order));
            std::memcpy(order.name, "EUR/USD", 7);
            // Numbers run from 1 to 100, so no order has number zero and no two share one.
            order.orderNumber = uint32_t(i + 1);
            order.price = 1.25f + 0.001f * float(i);
            command(TDC_ADD_ORDER, 0, &order, sizeof(order));
        }
        host.resize(600, 400);
        for (int i = 0; i < kWindows; ++i) {
            CREATEWINDOWCOMPONENT record;
            std::memset(&record, 0, sizeof(record));
            record.parentWindow = reinterpret_cast<intptr_t>(&host);
            if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
                return;
            // The component arrives as void* and is read back as QWidget* first; a direct cast to
            // the derived class would be wrong if its QWidget part did not start at the same
            // address.
            auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
            g_module = window->module();
            INDICATOR_DESCRIPTION entry;
            std::memset(&entry, 0, sizeof(entry));
            entry.provider = candle;
            const QString name = QStringLiteral("EUR/USD");
            // The name field takes UTF-16, two bytes a character: 14 bytes for the seven
            // characters here. The record was zeroed before, so no terminator is copied.
            std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
            std::strcpy(entry.quoteType, "Middle");
            entry.period.letter = 'D';
            entry.period.count = 1;
            INDICATOR_DESCRIPTION_LIST list{1, &entry};
            core->SendMessage(chart, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WPARAM(window), FX_LPARAM(&list));
            // Renders the window into a pixmap that is thrown away, so layout and a first paint
            // are done before timing starts.
            window->grab();
        }
        // The set-up counts as good only when the chart module itself holds all 100 positions,
        // which shows that the records went through the core to the chart.
        ok = g_module && int(g_module->trade().positions().size()) == kLines / 2;
    }
    // Modules are told to stop while the core and the host widget still exist; the members go
    // afterwards, host before core.
    ~Setup()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    }
    // Copies the bytes into a zeroed record, so size must not exceed the room in record.bytes. For
    // TDC_EMIT the number carries the event code, while the adding commands pass 0.
    int command(int kind, int number, const void* bytes, size_t size)
    {
        TradeDealingCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = kind;
        record.number = number;
        record.size = int(size);
        std::memcpy(record.bytes, bytes, size);
        return core->SendMessage(dealing, CHARTFIX_DEALING_COMMAND, FX_WPARAM(&record), 0);
    }
    std::unique_ptr<CCore> core;
    QWidget host;
    void* dealing = nullptr;
    bool ok = false;
};

Setup& setup()
{
    // Built at the first call, which comes from a running benchmark and so after main has made the
    // QApplication that the host widget needs.
    static Setup s;
    return s;
}

void BM_PositionChangeEvent(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no chart or dealing fixture");
        return;
    }
    fxdPosition position;
    std::memset(&position, 0, sizeof(position));
    std::memcpy(position.name, "EUR/USD", 7);
    position.digits = 4;
    // Takes the session from the account the chart module holds, so the event refers to an account
    // the module knows.
    position.session = g_module->trade().accounts().front().account.session;
    fxbench::AllocCounter allocations;
    int i = 0;
    for (auto _ : state) {
        // The price differs from one event to the next: 1.2001, 1.2002 and so on to 1.2099, then
        // 1.2000 at the hundredth.
        position.openPrice = 1.2f + 0.0001f * float(++i % 100);
        s.command(TDC_EMIT, FXD_CHANGE_POSITION, &position, sizeof(position));
    }
    allocations.report(state, double(state.iterations()), "event");
}

// Calls the module directly, past the core and the dealing fixture, so only the repaint requests
// are timed.
void BM_RepaintRequestsAlone(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no chart or dealing fixture");
        return;
    }
    for (auto _ : state)
        g_module->UpdateScreenFromTrade();
}

BENCHMARK(BM_PositionChangeEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintRequestsAlone)->Unit(benchmark::kMicrosecond);
} // namespace

CModule* GetModule()
{
    // Null until the set-up has created its first window.
    return g_module;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Under 1 ms per event, printed beside the repaint requests alone.
    chartbench::Reporter reporter({}, {{"BM_PositionChangeEvent", 1, 1e6, "event", "BM_RepaintRequestsAlone"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
