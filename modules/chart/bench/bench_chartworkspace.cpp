// Saving and loading the workspace state of 20 chart windows (three areas,
// an instrument and two indicators each) through the real core, as a host
// does with 3021 and 3020, beside as many bare node writes and reads through
// the same core; the core's XML messages per window are printed.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// Opens a set of chart windows in a real core, saves each into its own node of one XML document
// held in memory, and loads those nodes into fresh windows. The modules are given countingSend as
// their way to the core, so their XML messages are tallied, while the nodes the benchmarks open
// themselves use the plain callback and stay out of the tally. The load benchmark saves the
// windows itself first and so does not depend on the save benchmark having run. main owns the
// Setup, and g_setup points to it only while the benchmarks run.
CVGraphModule* g_module = nullptr;
constexpr int kWindows = 20;

QString fixtureDir()
{
    // An empty variable is treated like a missing one and gives the built-in directory.
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

// Counts the modules' XML document messages (3163 to 3173) on their way to the core.
int g_xmlMessages = 0;
int countingSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Both ends belong to the range: 3163 and 3173 count, 3174 does not. The message is passed on
    // unchanged either way.
    if (message >= CORE_OPEN_XML && message <= CORE_TAKE_XML_TEXT)
        ++g_xmlMessages;
    return SendMessageCallback(target, message, wparam, lparam);
}

class Setup
{
public:
    // A failure at any step returns with ok false; the benchmarks are then skipped and main
    // returns 1.
    Setup()
    {
        core = std::make_unique<CCore>();
        for (const char* name : {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_indicators"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        if (core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr) != 0)
            return;
        // The counting callback has to be handed over here, as this is where the modules receive
        // the function they send through.
        core->InitializeModules(&countingSend, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        void* candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        void* indicators = core->FirstInterface(iface::Indicators, iface::OwnerTolmar, iface::Indicators);
        if (!chart || !candle || !indicators)
            return;
        // An empty record asks for a document with no text behind it. All window nodes and bare
        // nodes go into this one document.
        coreXmlText text{0, nullptr, nullptr};
        send(CORE_XML_FROM_BYTES, &text);
        document = text.document;
        if (!document)
            return;
        host.resize(800, 500);
        for (int w = 0; w < kWindows; ++w) {
            CVGraphWidget* window = create();
            if (!window)
                return;
            INDICATOR_DESCRIPTION entry;
            std::memset(&entry, 0, sizeof(entry));
            entry.provider = candle;
            const QString name = QString("EUR/USD");
            std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
            std::strcpy(entry.quoteType, "Middle");
            entry.period.letter = 'D';
            entry.period.count = 1;
            INDICATOR_DESCRIPTION_LIST list{1, &entry};
            if (core->SendMessage(chart, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WPARAM(window), FX_LPARAM(&list)) != 0)
                return;
            // Fetched once the instrument is in, since it is the first primitive of the first
            // indicator; both indicators below are built on it.
            CVPrimitive* base = window->m_indicators.front()->primitives().front();
            window->CreateArea(-1);
            window->CreateArea(-1);
            // Chooses the area for the next indicator: Average is created with area 1 current,
            // Bands with area 2, and the instrument came before the two extra areas.
            window->m_nCurrentArea = 1;
            window->CreateIndicator(indicators, "Average", base, 0, nullptr, nullptr, false);
            window->m_nCurrentArea = 2;
            window->CreateIndicator(indicators, "Bands", base, 0, nullptr, nullptr, false);
            windows.push_back(window);
        }
        ok = true;
    }
    ~Setup()
    {
        // The modules stop while core and host are still alive. The members are then destroyed in
        // reverse order, the host before the core.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
    }
    // Makes a bare window without an instrument. The set-up fills it afterwards, and the load
    // benchmark leaves it empty for the saved state to fill.
    CVGraphWidget* create()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&host);
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        window->resize(800, 500);
        return window;
    }
    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return core->SendMessage(core.get(), message, FX_WPARAM(wparam), FX_LPARAM(lparam));
    }
    // The node of window w under a top node of its own.
    coreSzNode node(int w)
    {
        const QByteArray name = "W" + QByteArray::number(w);
        // The name decides the node: window 3 is "W3" for both saving and loading. The wrapper
        // ends with this function, so the returned handle relies on the node belonging to the
        // document.
        CXMLWorkData top(core.get(), document, name.constData(), &SendMessageCallback);
        return coreSzNode{document, top.node()};
    }

    std::unique_ptr<CCore> core;
    QWidget host;
    void* chart = nullptr;
    void* document = nullptr;
    std::vector<CVGraphWidget*> windows;
    bool ok = false;
};

Setup* g_setup = nullptr;

void BM_SaveWindows(benchmark::State& state)
{
    Setup& setup = *g_setup;
    if (!setup.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // The library may call this function several times while it looks for an iteration count, and
    // the set-up sends messages too, so each call starts from zero.
    g_xmlMessages = 0;
    for (auto _ : state)
        for (int w = 0; w < kWindows; ++w) {
            coreSzNode where = setup.node(w);
            setup.core->SendMessage(setup.chart, CORE_SAVE_REQUEST, FX_WPARAM(setup.windows[size_t(w)]),
                                    FX_LPARAM(&where));
        }
    // Divides by iterations and then by windows: 400 messages in 2 iterations make 10 per window.
    state.counters["xml_per_window"] = double(g_xmlMessages) / double(state.iterations()) / kWindows;
}

void BM_LoadWindows(benchmark::State& state)
{
    Setup& setup = *g_setup;
    if (!setup.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Writes the state to be loaded once, outside the timed loop; the counter is reset after it so
    // that only the loop's messages are counted.
    for (int w = 0; w < kWindows; ++w) {
        coreSzNode where = setup.node(w);
        setup.core->SendMessage(setup.chart, CORE_SAVE_REQUEST, FX_WPARAM(setup.windows[size_t(w)]),
                                FX_LPARAM(&where));
    }
    g_xmlMessages = 0;
    for (auto _ : state) {
        // Pausing stops the clock but not the message counter, so XML messages sent while windows
        // are created or deleted would still be counted.
        state.PauseTiming();
        std::vector<CVGraphWidget*> copies;
        for (int w = 0; w < kWindows; ++w)
            copies.push_back(setup.create());
        state.ResumeTiming();
        for (int w = 0; w < kWindows; ++w) {
            coreSzNode where = setup.node(w);
            setup.core->SendMessage(setup.chart, CORE_LOAD_REQUEST, FX_WPARAM(copies[size_t(w)]), FX_LPARAM(&where));
        }
        const int32_t done = 0;
        // Sent once after all copies have their state, with the value 0 to say that loading is
        // over. It lies inside the timed part, so work the windows put off until then is measured
        // too.
        setup.core->SendMessage(setup.chart, CORE_SYSTEM_IS_LOADING, FX_WPARAM(&done), 0);
        state.PauseTiming();
        // Removes the copies again, so each iteration loads into 20 new windows beside the
        // original 20.
        for (CVGraphWidget* copy : copies)
            setup.core->SendMessage(setup.chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(copy), 0);
        state.ResumeTiming();
    }
    state.counters["xml_per_window"] = double(g_xmlMessages) / double(state.iterations()) / kWindows;
}

// The floor: as many bare parameter writes and reads of nodes through the same core.
void BM_BareNodes(benchmark::State& state)
{
    Setup& setup = *g_setup;
    if (!setup.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
        for (int w = 0; w < kWindows; ++w) {
            // These names start with B and the window nodes with W, so the bare nodes never
            // overwrite a saved window.
            const QByteArray name = "B" + QByteArray::number(w);
            CXMLWorkData top(setup.core.get(), setup.document, name.constData(), &SendMessageCallback);
            std::unique_ptr<CXMLWorkData> child(top.createNode("Graphic", 0));
            child->clearNode();
            // Ten keys, K0 to K9, are written together and read back once for each of the 20
            // nodes.
            for (int k = 0; k < 10; ++k)
                child->writeInteger(QByteArray("K" + QByteArray::number(k)).constData(), k);
            child->writeParameters();
            child->readParameters();
        }
}
} // namespace

CModule* GetModule()
{
    // Set by create(), so it is null until the first window exists, and null again once the set-up
    // is gone.
    return g_module;
}

BENCHMARK(BM_SaveWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNodes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Keeps debug and info messages out of the printed results; warnings and errors still reach
    // stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Home and current directory both move to a temporary folder that is removed when main ends.
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("temp");
    // Lives outside the block below, so XML support lasts until the set-up and its core have been
    // destroyed.
    fxtest::XercesScope xerces;
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int result = 0;
    {
        // The block ends the set-up before the application object, which its widgets need, and
        // before the library is shut down.
        Setup setup;
        g_setup = &setup;
        chartbench::Reporter reporter({}, {{"BM_SaveWindows", 1, 100e6, "20 windows", "BM_BareNodes"},
                                           {"BM_LoadWindows", 1, 100e6, "20 windows", "BM_BareNodes"}});
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_setup = nullptr;
        // Skipped benchmarks would not fail the program by themselves, so a failed set-up is
        // turned into exit code 1.
        result = setup.ok ? 0 : 1;
    }
    benchmark::Shutdown();
    return result;
}
