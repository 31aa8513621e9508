// A chart template saved from and applied to an instrument of 10,000
// candles with 10 and 30 indicators on it, and the undo step of a delete of
// 20 lines that carry 50 drawing tools (written, then replayed), through the
// real core and the chart plug-in. Each beside the same number of bare
// element writes through the core's node service; 30 indicators cost at most
// four times 10.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/template.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Times saving and applying chart templates, and writing and replaying the undo step of a delete,
// against writing small XML elements through the same core. The shared Setup loads the modules;
// its window() builds a chart with an instrument and averages, and drop() removes it again. The
// template runs go through files in a temporary folder, and the undo runs work on a scene of lines
// and tools made by prepare(). Selecting the lines comes before the delete command, and for the
// replay the lines are really removed before the core is asked to undo. Setup needs a live
// QApplication at both its start and its end.
CVGraphModule* g_module = nullptr;
constexpr int kCandles = 10000;
constexpr int kLines = 20;
constexpr int kTools = 50;

QString fixtureDir()
{
    // The environment variable overrides the built-in directory; an empty value counts as not set.
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

class Setup
{
public:
    // Returns at the first module or interface that is missing and leaves ok false, which the
    // benchmarks check before they use anything else.
    Setup()
    {
        core = std::make_unique<CCore>();
        for (const char* name : {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_indicators", "fxfix_chartls"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        if (core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr) != 0)
            return;
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        indicators = core->FirstInterface(iface::Indicators, iface::OwnerTolmar, iface::Indicators);
        tools = core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        if (!chart || !candle || !indicators || !tools)
            return;
        // The point counts are set before any window is made, so the windows opened later start
        // with the full 10,000 points.
        command(candle, CHARTFIX_CANDLE_COMMAND, CSC_SET_POINTS, kCandles);
        command(indicators, CHARTFIX_INDICATORS_COMMAND, CSC_SET_POINTS, kCandles);
        // Indicators ask for a source line: the core chains them to the instrument.
        command(indicators, CHARTFIX_INDICATORS_COMMAND, CSC_SET_SOURCES, 1);
        host.resize(1200, 800);
        ok = true;
    }
    ~Setup()
    {
        // Stops the modules while the core, the host and the folder are still there. Clearing
        // g_module afterwards makes GetModule return null from then on.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
    }
    void command(void* target, int message, int kind, int number)
    {
        // The record lives on the stack, so the receiver may use it only until SendMessage
        // returns.
        ChartSeriesCommand record{kind, number, 0, nullptr};
        core->SendMessage(target, message, FX_WPARAM(&record), 0);
    }
    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        // The core is its own target here: these are the undo and XML messages it answers itself.
        return core->SendMessage(core.get(), message, FX_WPARAM(wparam), FX_LPARAM(lparam));
    }
    // A window with an instrument and that many averages on it; null when refused.
    CVGraphWidget* window(const QString& name, int averages)
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&host);
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        // Goes through QWidget* because the record holds an untyped pointer; casting void*
        // straight to the derived class could miss an address offset between the two.
        auto* made = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = made->module();
        made->resize(1200, 800);
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.provider = candle;
        std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(entry.quoteType, "Middle");
        entry.period.letter = 'D';
        entry.period.count = 1;
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        // The instrument has to be in before the averages, since base() takes the first primitive
        // of the first indicator.
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WPARAM(made), FX_LPARAM(&list)) != 0)
            return nullptr;
        // The averages all rest on the instrument's own line and not on one another, so 30 of them
        // make a flat set and no chain.
        for (int i = 0; i < averages; ++i)
            if (!made->CreateIndicator(indicators, "Average", base(made), 0, nullptr, nullptr, false))
                return nullptr;
        return made;
    }
    // The window is gone after this, and with it the indicators and primitives reached through it;
    // callers must not use their pointers again.
    void drop(CVGraphWidget* made) { core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(made), 0); }
    // Needs a window that already has its instrument, as front() on an empty list is undefined.
    static CVPrimitive* base(const CVGraphWidget* made) { return made->m_indicators.front()->primitives().front(); }

    // First member, so it is destroyed last and outlives the core.
    fxtest::XercesScope xerces;
    // Declared before the host, so the widget goes first and the core is still alive while it
    // does.
    std::unique_ptr<CCore> core;
    QWidget host;
    // The template files are written here and are removed together with the folder.
    QTemporaryDir folder;
    void* chart = nullptr;
    void* candle = nullptr;
    void* indicators = nullptr;
    void* tools = nullptr;
    bool ok = false;
};

// Held by a pointer, not as a static inside setup(), so that main can destroy it before the
// application object goes.
std::unique_ptr<Setup> g_setup;

Setup& setup()
{
    // Made at the first call. A set-up that failed is kept too, so it is not tried again for each
    // benchmark.
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

// As many elements of three keys each, written through the core's node service.
void BM_BareElementWrites(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("plug-ins not found (FX_FIXTURE_DIR, the chart module)");
        return;
    }
    // No length and no bytes: the core is asked for a document without any text to read, and hands
    // it back in the same record.
    coreXmlText text{0, nullptr, nullptr};
    s.send(CORE_XML_FROM_BYTES, &text);
    void* document = text.document; // the record is packed
    CXMLWorkData root(s.core.get(), document, "BARE", &SendMessageCallback);
    for (auto _ : state) {
        // Starts each iteration from a cleared node; otherwise a run with 30 elements would add 30
        // more to the same parent each time.
        root.clearNode();
        for (int i = 0; i < state.range(0); ++i) {
            std::unique_ptr<CXMLWorkData> element(root.createNode("Node", 1));
            element->writeInteger("ObjectType", 1);
            element->writeInteger("nodeIndex", i);
            element->writeInt64("ObjHandle", i);
            element->writeParameters();
        }
        root.writeParameters();
    }
    text.document = document;
    // Two steps, both outside the timed loop: the first call gives the length, the second fills a
    // buffer of that length plus one byte.
    s.send(CORE_GET_TEXT_SIZE, &text);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(text.length) + 1]);
    text.bytes = bytes.get();
    s.send(CORE_TAKE_XML_TEXT, &text);
}

void BM_TemplateSave(benchmark::State& state)
{
    Setup& s = setup();
    CVGraphWidget* from = s.ok ? s.window("EUR/USD", int(state.range(0))) : nullptr;
    if (!from) {
        state.SkipWithError("no window with its indicators");
        return;
    }
    // The count is part of the file name, so the runs with 10 and 30 indicators keep separate
    // files, while the iterations of one run write to the same one.
    const QString path = s.folder.filePath(QString("save%1.tpl").arg(state.range(0)));
    for (auto _ : state)
        if (!Template::Create(from, path, Setup::base(from))) {
            state.SkipWithError("the template was not written");
            break;
        }
    // Also reached after a failed save, so no window is left behind in the shared set-up to weigh
    // on later benchmarks.
    s.drop(from);
}

void BM_TemplateApply(benchmark::State& state)
{
    Setup& s = setup();
    CVGraphWidget* from = s.ok ? s.window("EUR/USD", int(state.range(0))) : nullptr;
    const QString path = s.folder.filePath(QString("apply%1.tpl").arg(state.range(0)));
    // The template is written once, before the loop, and its source window is dropped, so the
    // iterations time only the applying.
    if (!from || !Template::Create(from, path, Setup::base(from))) {
        state.SkipWithError("no template");
        return;
    }
    s.drop(from);
    for (auto _ : state) {
        state.PauseTiming();
        // A new window for each iteration, with another instrument and no averages, so the
        // indicators counted below can only come from the template.
        CVGraphWidget* to = s.window("USD/JPY", 0);
        state.ResumeTiming();
        Template::Apply(to, path, Setup::base(to));
        state.PauseTiming();
        // The instrument counts as an indicator too: a template with 10 averages has to give 11.
        // Read before the drop, which deletes the window.
        const bool applied = to->GetIndicatorCount() == 1 + state.range(0);
        s.drop(to);
        if (!applied) {
            state.SkipWithError("the template did not apply");
            break;
        }
        // The next iteration begins with PauseTiming, which needs a running timer.
        state.ResumeTiming();
    }
}

// 20 lines with 50 tools on them: the delete's step written, then replayed by the core's undo.
struct UndoScene
{
    CVGraphWidget* window = nullptr;
    // The indicators are kept for the whole run, but their lines are fetched anew with front()
    // each time, because deleteLines takes the lines away.
    std::vector<CVIndicator*> sources;
};

// Fills the scene and returns false if the window is refused or a tool cannot be made. The caller
// passes a set-up whose ok is true.
bool prepare(Setup& s, UndoScene& scene)
{
    scene.window = s.window("EUR/USD", kLines);
    if (!scene.window)
        return false;
    // Index 0 is the instrument, which must not be deleted, so the sources start at 1.
    for (size_t i = 1; i < scene.window->m_indicators.size(); ++i)
        scene.sources.push_back(scene.window->m_indicators[i]);
    for (int t = 0; t < kTools; ++t) {
        // Deals the tools out in turn: with 50 tools and 20 lines, the first ten lines get three
        // each and the other ten get two.
        CVPrimitive* line = scene.sources[size_t(t % kLines)]->primitives().front();
        auto* tool = new CVLineStudy(line, s.tools, QByteArray("Horizontal Line"));
        if (tool->createFailed)
            return false;
        line->AddLineStudy(tool, -1);
        // Leaves the tools unselected, so that selectLines alone decides what the delete command
        // finds selected.
        tool->SetSelected(false);
    }
    return true;
}

void selectLines(UndoScene& scene)
{
    for (CVIndicator* source : scene.sources)
        source->primitives().front()->SetSelected(true);
}

// What the window does after the step is written: the tools and lines go.
void deleteLines(UndoScene& scene)
{
    for (CVIndicator* source : scene.sources) {
        CVPrimitive* line = source->primitives().front();
        // Always takes the last tool anew, because Delete() shortens the list and would spoil an
        // iterator over it. The tools go before the line that carries them.
        while (!line->lineStudies().empty())
            line->lineStudies().back()->Delete();
        line->SetSelected(false);
        source->DeletePrimitive(line);
    }
}

void BM_UndoDeleteWrite(benchmark::State& state)
{
    Setup& s = setup();
    UndoScene scene;
    if (!s.ok || !prepare(s, scene)) {
        state.SkipWithError("no window with its lines and tools");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        selectLines(scene);
        state.ResumeTiming();
        // Only this call is timed. It writes the step but leaves the lines in place, which is why
        // the next iteration can select them again.
        CommandFactory::Instance().Create(0)->Execute(0, scene.window, nullptr, nullptr, nullptr);
        state.PauseTiming();
        for (CVIndicator* source : scene.sources)
            source->primitives().front()->SetSelected(false);
        // Drops the step just written, so the undo store does not grow with the number of
        // iterations.
        s.send(CORE_CLEAR_UNDO, nullptr);
        state.ResumeTiming();
    }
    s.drop(scene.window);
}

void BM_UndoDeleteReplay(benchmark::State& state)
{
    Setup& s = setup();
    UndoScene scene;
    if (!s.ok || !prepare(s, scene)) {
        state.SkipWithError("no window with its lines and tools");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        selectLines(scene);
        CommandFactory::Instance().Create(0)->Execute(0, scene.window, nullptr, nullptr, nullptr);
        // The command has only written the step, so the lines and tools must be removed here for
        // the undo to have something to bring back.
        deleteLines(scene);
        state.ResumeTiming();
        s.send(CORE_DO_UNDO, nullptr);
        state.PauseTiming();
        int tools = 0;
        for (CVIndicator* source : scene.sources)
            for (CVPrimitive* line : source->primitives())
                tools += int(line->lineStudies().size());
        // Checks the result and also guards the loop: each iteration deletes what the last undo
        // restored, so a missing tool would make the later ones cheaper.
        if (tools != kTools) {
            fprintf(stderr, "tools back: %d of %d, lines %d\n", tools, kTools, int(scene.window->m_indicators.size()));
            state.SkipWithError("the undo did not bring the tools back");
            break;
        }
        state.ResumeTiming();
    }
    s.drop(scene.window);
}
} // namespace

CModule* GetModule()
{
    // Null before the first window is created and again after the set-up is destroyed.
    return g_module;
}

BENCHMARK(BM_BareElementWrites)->ArgName("elements")->Arg(10)->Arg(30)->Arg(kLines + kTools);
BENCHMARK(BM_TemplateSave)->ArgName("indicators")->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateApply)->ArgName("indicators")->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteReplay)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Installed before the application object, so its start-up messages are filtered too: debug
    // and info are dropped, warnings and worse go to stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Points the home and the working directory at a temporary folder, so files written relative
    // to either disappear with it.
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("temp");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Gives "BM_BareElementWrites/elements:70", the name the library forms from ArgName and Arg.
    // The goals find their rows by such names, so a changed registration needs the same change
    // here.
    const std::string lines = "BM_BareElementWrites/elements:" + std::to_string(kLines + kTools);
    std::vector<chartbench::TimeGoal> goals{
        {"BM_TemplateSave/indicators:30", 1, 100e6, "save", "BM_BareElementWrites/elements:30"},
        {"BM_TemplateApply/indicators:30", 1, 100e6, "apply", "BM_BareElementWrites/elements:30"},
        {"BM_TemplateSave/indicators:10", 1, 100e6, "save", "BM_BareElementWrites/elements:10"},
        {"BM_TemplateApply/indicators:10", 1, 100e6, "apply", "BM_BareElementWrites/elements:10"},
        {"BM_UndoDeleteWrite", 1, 100e6, "step", lines},
        {"BM_UndoDeleteReplay", 1, 100e6, "undo", lines},
    };
    // 30 indicators cost at most four times 10.
    chartbench::Reporter reporter({{"BM_TemplateSave/indicators:30", "BM_TemplateSave/indicators:10", 4.0},
                                   {"BM_TemplateApply/indicators:30", "BM_TemplateApply/indicators:10", 4.0}},
                                  goals);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The set-up owns a widget, so it must go while the QApplication still exists.
    g_setup.reset();
    return 0;
}
