// A price update through the real core into the chart plug-in's windows:
// 1, 10 and 11 windows that each show the same five candle series, one
// series updated per iteration. Beside it, the same relay to as many idle
// subscribers of a fixture plug-in, so the ratio shows what the chart adds
// to the core's own dispatch. Allocations are counted per update. And the
// way of one update to the screen: from the core's relay to the end of the
// paint event of a shown 1200 x 800 window, beside a plain widget's update()
// to the end of its paint in the same event loop, median and 99th percentile.
#include "core/app/core.h"
#include "core/bench/common/alloccount.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// The plug-in's module object: the chart classes this program runs on the
// plug-in's windows reach their module through it.
CVGraphModule* g_module = nullptr;

constexpr int kSources = 5;

QString fixtureDir()
{
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

class Setup
{
public:
    // windows chart windows, or as many idle subscribers of a fixture.
    Setup(int windows, bool idle, QSize size = QSize(600, 400))
    {
        core = std::make_unique<CCore>();
        for (const char* name : {"fxfix_chartmain", "fxfix_chartcandle"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        if (core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr) != 0)
            return;
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        void* chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        void* candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        void* idleFixture = core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        if (!chart || !candle || !idleFixture)
            return;
        host.resize(size);
        for (int s = 0; s < kSources; ++s) {
            coreDemandsIndicator request;
            std::memset(&request, 0, sizeof(request));
            request.provider = candle;
            const QString name = QString("SYM%1").arg(s);
            std::memcpy(request.instrument.name, name.utf16(), size_t(name.size()) * 2);
            std::strcpy(request.instrument.symbol, "Middle");
            request.instrument.period.letter = 'D';
            request.instrument.period.count = 1;
            send(CORE_CREATE_DPA, &request);
            if (!request.dpa)
                return;
            sources.push_back(request.dpa);
        }
        idleObjects.resize(size_t(windows));
        for (int w = 0; w < windows; ++w) {
            if (idle) {
                CORE_OBJECT_SYSTEM who{idleFixture, &idleObjects[size_t(w)]};
                for (void* dpa : sources)
                    send(CORE_SUBSCRIBE_DPA, dpa, &who);
                continue;
            }
            CREATEWINDOWCOMPONENT record;
            std::memset(&record, 0, sizeof(record));
            record.parentWindow = reinterpret_cast<intptr_t>(&host);
            if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
                return;
            auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
            g_module = window->module();
            window->resize(size);
            first = first ? first : window;
            for (void* dpa : sources) {
                CVIndicator* source = window->AddIndicator(dpa);
                window->SubscribeIndicator(dpa);
                fxDataPointArray* line = nullptr;
                coreOutDpaLine out{1, &line};
                send(CORE_GET_OUT_DPA_LINE, dpa, &out);
                source->AddPrimitive(window->GetArea(0)->LayerAt(0), 0, 0, PT_CANDLES)->CreatePrimitive(line);
            }
        }
        // Warm: texts built, link tables sized.
        for (void* dpa : sources)
            update(dpa);
        ok = true;
    }
    ~Setup()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
    }

    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return core->SendMessage(core.get(), message, FX_WPARAM(wparam), FX_LPARAM(lparam));
    }
    void update(void* dpa) { send(CORE_UPDATE_DPA, dpa, &payload); }

    std::unique_ptr<CCore> core;
    QWidget host;
    std::vector<void*> sources;
    CVGraphWidget* first = nullptr;
    std::vector<int> idleObjects;
    coreUpdateDpa payload{0, nullptr};
    bool ok = false;
};

void run(benchmark::State& state, bool idle)
{
    const int windows = int(state.range(0));
    Setup setup(windows, idle);
    if (!setup.ok) {
        state.SkipWithError("plug-ins not found (FX_FIXTURE_DIR, the chart module)");
        return;
    }
    size_t next = 0;
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        setup.update(setup.sources[next]);
        if (++next == setup.sources.size())
            next = 0;
    }
    allocations.report(state, double(state.iterations()), "update");
    state.SetItemsProcessed(state.iterations() * windows);
}

// The end of the paint event of one widget, seen from the application's
// dispatch: the event handler has returned when notify() does.
class PaintWatch : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint && receiver == watched;
        const bool result = QApplication::notify(receiver, event);
        if (paint)
            painted = true;
        return result;
    }
    QObject* watched = nullptr;
    bool painted = false;
};

PaintWatch* paintWatch()
{
    return static_cast<PaintWatch*>(QCoreApplication::instance());
}

// Times from a start to the end of the watched widget's next paint, each
// iteration by itself; the 99th percentile is printed with the goals.
std::map<std::string, double>& percentiles()
{
    static std::map<std::string, double> p99;
    return p99;
}

template <typename Start> void toPixels(benchmark::State& state, const char* row, QWidget* widget, Start start)
{
    PaintWatch* watch = paintWatch();
    watch->watched = widget;
    std::vector<double> times;
    times.reserve(1 << 16);
    auto once = [&] {
        watch->painted = false;
        const auto begin = std::chrono::steady_clock::now();
        start();
        // Bounded: a paint that never comes ends the row with an error.
        for (int pass = 0; !watch->painted && pass < 100000; ++pass)
            QCoreApplication::processEvents();
        return watch->painted ? std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count()
                              : -1.0;
    };
    once(); // warm
    for (auto _ : state) {
        const double ns = once();
        if (ns < 0) {
            state.SkipWithError("no paint followed the update");
            break;
        }
        if (times.size() < times.capacity())
            times.push_back(ns);
    }
    watch->watched = nullptr;
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ns"] = times[times.size() / 2];
    state.counters["p99_ns"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    percentiles()[row] = state.counters["p99_ns"];
}

void BM_UpdateToPixels(benchmark::State& state)
{
    Setup setup(1, false, QSize(1200, 800));
    if (!setup.ok || !setup.first) {
        state.SkipWithError("plug-ins not found (FX_FIXTURE_DIR, the chart module)");
        return;
    }
    setup.host.show();
    for (int pass = 0; pass < 100 && !setup.host.isVisible(); ++pass)
        QCoreApplication::processEvents();
    size_t next = 0;
    toPixels(state, "BM_UpdateToPixels", setup.first, [&] {
        setup.update(setup.sources[next]);
        if (++next == setup.sources.size())
            next = 0;
    });
}

void BM_PlainWidgetUpdate(benchmark::State& state)
{
    QWidget widget;
    widget.resize(1200, 800);
    widget.show();
    for (int pass = 0; pass < 100 && !widget.isVisible(); ++pass)
        QCoreApplication::processEvents();
    toPixels(state, "BM_PlainWidgetUpdate", &widget, [&] { widget.update(); });
}

void BM_ChartWindows(benchmark::State& state)
{
    run(state, false);
}
void BM_IdleSubscribers(benchmark::State& state)
{
    run(state, true);
}
} // namespace

CModule* GetModule()
{
    return g_module;
}

BENCHMARK(BM_ChartWindows)->ArgName("windows")->Arg(1)->Arg(10)->Arg(11);
BENCHMARK(BM_IdleSubscribers)->ArgName("windows")->Arg(1)->Arg(10)->Arg(11);
BENCHMARK(BM_UpdateToPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWidgetUpdate)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The module loader's debug lines would bury the results.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatch app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("temp");
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Each time per window beside the core's relay to idle subscribers.
    std::vector<chartbench::TimeGoal> goals;
    for (int windows : {1, 10, 11}) {
        const std::string suffix = "/windows:" + std::to_string(windows);
        goals.push_back({"BM_ChartWindows" + suffix, double(windows), 5000, "window", "BM_IdleSubscribers" + suffix});
    }
    // The median of the update to pixels; its 99th percentile is checked below.
    goals.push_back({"BM_UpdateToPixels", 1, 5e6, "update", "BM_PlainWidgetUpdate"});
    chartbench::Reporter reporter({}, goals);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& row : percentiles())
        if (row.first.rfind("BM_UpdateToPixels", 0) == 0)
            printf("p99 %s = %.0f ns (goal under 20000000 ns): %s\n", row.first.c_str(), row.second,
                   row.second < 20e6 ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
