// The drawing tools' share of a mouse event and of a paint, with 1,000
// horizontal lines of the real drawing-tools plug-in on one series or spread
// over five layers in two areas, called as the layers and areas call them:
// an idle move, a drag of one selected line, a press that hits nothing, a
// tool-tip query, and a paint of the window with the lines and their titles.
// Each row prints its median and 99th percentile per event beside a baseline
// of the same run (as many plain calls, or as many plain line draws).
#include "core/app/core.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// What GetModule() returns: the chart window's module once a Setup has created its window, and
// null before that and after a Setup is destroyed.
CVGraphModule* g_module = nullptr;
// Lines per layout, and also the calls or line draws per iteration in the two baselines, so a
// ratio compares equal counts.
constexpr int kTools = 1000;

// An unset or empty FX_FIXTURE_DIR falls back to the compiled-in directory. Setup reads it after
// main has changed the working directory, so a relative path would be resolved against the
// temporary directory.
QString fixtureDir()
{
    const QByteArray env = qgetenv("FX_FIXTURE_DIR");
    return env.isEmpty() ? QString(FX_BENCH_FIXTURE_DIR) : QString::fromLocal8Bit(env);
}

// Holds a running core with the plug-ins, one chart window and its lines. The constructor returns
// at the first failure and leaves ok false, so a row must test ok before it uses series or all,
// which may then be empty.
class Setup
{
public:
    explicit Setup(bool spread)
    {
        core = std::make_unique<CCore>();
        for (const char* name : {"fxfix_chartmain", "fxfix_chartcandle"})
            if (core->LoadModule(fixtureDir() + "/lib" + name + ".so", nullptr) != 0)
                return;
        if (core->LoadModule(QString::fromUtf8(FX_DRAWINGTOOLS_MODULE), nullptr) != 0
            || core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr) != 0)
            return;
        // Initialization follows the loading of all four modules, and the interface lookups below
        // follow the three broadcasts.
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        void* chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        void* candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        tools = core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        if (!chart || !candle || !tools)
            return;
        host.resize(1200, 800);
        // Zeroed first, because only the parent is filled in here. The parent widget travels as an
        // integer, and the created widget comes back in the same record.
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&host);
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return;
        // Taken as a QWidget first and then cast down, so that any offset between base and derived
        // class is applied. The casts are unchecked: the component must really be a CVGraphWidget.
        window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        coreDemandsIndicator request;
        std::memset(&request, 0, sizeof(request));
        request.provider = candle;
        const QString name("EUR/USD");
        // Copies 7 UTF-16 units, 14 bytes, without a terminator; the memset above supplies the
        // zero after them.
        std::memcpy(request.instrument.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(request.instrument.symbol, "Middle");
        request.instrument.period.letter = 'D';
        request.instrument.period.count = 1;
        // The result is not tested here. request.dpa was zeroed above, so a null there afterwards
        // shows that no data array was delivered.
        send(CORE_CREATE_DPA, &request);
        fxDataPointArray* line = nullptr;
        coreOutDpaLine out{1, &line};
        if (!request.dpa || send(CORE_GET_OUT_DPA_LINE, request.dpa, &out) != 0 || !line)
            return;
        // Five layers in two areas (three and two), one candle series on each; or one series.
        std::vector<CVGraphLayer*> layers{window->GetArea(0)->LayerAt(0)};
        // The new area is used with its layer 0 as it comes, so two extra layers in area 0 and one
        // in area 1 make five. LayerAt may give null, which the loop below tests before use.
        if (spread) {
            window->CreateArea(-1);
            layers.push_back(window->GetArea(0)->LayerAt(window->CreateLayer(0)));
            layers.push_back(window->GetArea(0)->LayerAt(window->CreateLayer(0)));
            layers.push_back(window->GetArea(1)->LayerAt(0));
            layers.push_back(window->GetArea(1)->LayerAt(window->CreateLayer(1)));
        }
        // One indicator feeds every layer: each gets its own candle primitive, but all of them
        // draw the same data line.
        CVIndicator* source = window->AddIndicator(request.dpa);
        window->SubscribeIndicator(request.dpa);
        for (size_t i = 0; i < layers.size(); ++i) {
            if (!layers[i])
                return;
            CVPrimitive* s = source->AddPrimitive(layers[i], int(i), 0, PT_CANDLES);
            s->CreatePrimitive(line);
            series.push_back(s);
        }
        // Qt holds back the resize event of a widget that is not shown, and nothing here shows the
        // host. The event is therefore sent by hand, with the old size taken before the resize.
        const QSize old = window->size();
        window->resize(1200, 800);
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        image = QImage(1200, 800, QImage::Format_ARGB32_Premultiplied);
        paint();
        for (int i = 0; i < kTools; ++i) {
            CVPrimitive* s = series[size_t(i) % series.size()];
            const QRect& r = s->GetLayer()->rcLayer;
            const QPoint at(r.left() + r.width() / 2, r.top() + 5 + (i * 7) % std::max(r.height() - 10, 1));
            auto* tool = new CVLineStudy(s, tools, "Horizontal Line", at);
            if (tool->createFailed)
                return;
            s->AddLineStudy(tool, -1);
            // Every line starts unselected; BM_Drag clears its selection again, so the rows share
            // the same starting state.
            tool->SetSelected(false);
            all.push_back(tool);
        }
        paint();
        // Set last, so it vouches for every step above.
        ok = true;
    }
    // The modules are told to stop while the host and the core still exist, since members are
    // destroyed only after this body.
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
    // Draws straight into the image without a paint event. The painter ends on return, so the
    // pixels are complete when the caller reads them.
    void paint()
    {
        QPainter painter(&image);
        window->DrawAll(painter, true);
    }
    // A point of the first layer no line passes: between two rows of lines, left of the control points.
    QPoint miss() const
    {
        // QRect::bottom() is top + height - 1, so this y is top + height - 3. The lines are placed
        // no lower than top + height - 6 in a layer more than 10 high.
        const QRect& r = series.front()->GetLayer()->rcLayer;
        return QPoint(r.left() + 3, r.bottom() - 2);
    }

    // Declared first and so destroyed last: the host widget goes while the core is still there.
    std::unique_ptr<CCore> core;
    QWidget host;
    void* tools = nullptr;
    CVGraphWidget* window = nullptr;
    std::vector<CVPrimitive*> series;
    std::vector<CVLineStudy*> all;
    QImage image;
    bool ok = false;
};

// Made once per layout and dropped before the application object goes.
std::unique_ptr<Setup> g_setups[2];

// The flag is the index, 0 for one series and 1 for spread. A failed Setup is kept too, so later
// rows skip at once instead of loading the plug-ins again.
Setup& setup(bool spread)
{
    if (!g_setups[spread])
        g_setups[spread] = std::make_unique<Setup>(spread);
    return *g_setups[spread];
}

// Each event timed by itself: the median and the 99th percentile.
class Events
{
public:
    // Room for 65,536 times is made up front, so storing one never reallocates during a run.
    Events() { m_times.reserve(1 << 16); }
    void add(std::chrono::steady_clock::time_point start)
    {
        // Once the room is full, further events are left out of the percentiles. The clock is read
        // before the value is stored, so storing is not part of the sample.
        if (m_times.size() < m_times.capacity())
            m_times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    void report(benchmark::State& state)
    {
        if (m_times.empty())
            return;
        // Sorting allows the percentiles to be read by index: of 1,000 times, the median is
        // element 500 and the 99th percentile element 990.
        std::sort(m_times.begin(), m_times.end());
        state.counters["median_ns"] = m_times[m_times.size() / 2];
        state.counters["p99_ns"] = m_times[std::min(m_times.size() - 1, m_times.size() * 99 / 100)];
    }

private:
    std::vector<double> m_times;
};

// Kept out of line and its argument kept opaque, so the baseline pays for real calls.
[[gnu::noinline]] int plainCall(int value)
{
    benchmark::DoNotOptimize(value);
    return value + 1;
}

void BM_PlainCalls(benchmark::State& state)
{
    Events events;
    int value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTools; ++i)
            value = plainCall(value);
        events.add(start);
    }
    events.report(state);
}

void BM_IdleMove(benchmark::State& state)
{
    Setup& s = setup(state.range(0) != 0);
    if (!s.ok) {
        state.SkipWithError("plug-ins not found (FX_FIXTURE_DIR, the chart and drawing-tools modules)");
        return;
    }
    // No button is held, which makes this a hover. The event is built once, outside the timing,
    // and handed to every line.
    QMouseEvent event(QEvent::MouseMove, s.miss(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    Events events;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (CVPrimitive* series : s.series)
            for (CVLineStudy* tool : series->lineStudies())
                tool->mouseMoveEvent(&event);
        // The window keeps a separate list of extended lines, which gets the move as well.
        for (CVLineStudy* tool : s.window->GetAllExtendLineStudies())
            tool->mouseMoveEvent(&event);
        events.add(start);
    }
    events.report(state);
}

void BM_Drag(benchmark::State& state)
{
    Setup& s = setup(state.range(0) != 0);
    if (!s.ok) {
        state.SkipWithError("plug-ins not found");
        return;
    }
    CVLineStudy* tool = s.all[kTools / 2];
    CVGraphLayer* layer = tool->GetLayer();
    // The height comes from the control point's current value, not from the pixel used at
    // creation, so the grip still fits after an earlier run has moved the line.
    const int y = layer->CalcY(tool->cpShapes.cp[0].value);
    const QPoint grip(layer->rcLayer.left() + 20, y);
    QMouseEvent press(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Only this line is pressed, before the timing starts; the moves then go to all lines, as in
    // the idle row.
    tool->mousePressEvent(&press);
    if (!tool->moving) {
        state.SkipWithError("the press did not start a drag");
        return;
    }
    Events events;
    int step = 0;
    for (auto _ : state) {
        // Up and down by a pixel: the line stays where the layers have room.
        const QPoint at = grip + QPoint(0, (step++ & 1) ? 0 : 1);
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        const auto start = std::chrono::steady_clock::now();
        for (CVPrimitive* series : s.series)
            for (CVLineStudy* each : series->lineStudies())
                each->mouseMoveEvent(&event);
        for (CVLineStudy* each : s.window->GetAllExtendLineStudies())
            each->mouseMoveEvent(&event);
        events.add(start);
    }
    // The Setup is shared by later runs, so the drag is ended, the line deselected and any pending
    // command taken out of its area.
    tool->mouseReleaseEvent();
    tool->SetSelected(false);
    if (auto pending = tool->primitive->GetArea()->TakePendingCommand())
        benchmark::DoNotOptimize(pending.get());
    events.report(state);
}

void BM_PressMiss(benchmark::State& state)
{
    Setup& s = setup(state.range(0) != 0);
    if (!s.ok) {
        state.SkipWithError("plug-ins not found");
        return;
    }
    const QPoint at = s.miss();
    Events events;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool any = false;
        // The |= does not short-circuit, so every line is tested even after a hit.
        for (CVLineStudy* tool : s.all)
            any |= tool->PtInLS(at);
        benchmark::DoNotOptimize(any);
        events.add(start);
    }
    events.report(state);
}

void BM_ToolTip(benchmark::State& state)
{
    Setup& s = setup(state.range(0) != 0);
    if (!s.ok) {
        state.SkipWithError("plug-ins not found");
        return;
    }
    const QPoint at = s.miss();
    Events events;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A fresh string for each event, so its growth is part of the measured time.
        QString text;
        for (CVLineStudy* tool : s.all)
            text += tool->GetToolTipInfo(at);
        benchmark::DoNotOptimize(text.size());
        events.add(start);
    }
    events.report(state);
}

void BM_Paint(benchmark::State& state)
{
    Setup& s = setup(state.range(0) != 0);
    if (!s.ok) {
        state.SkipWithError("plug-ins not found");
        return;
    }
    Events events;
    for (auto _ : state) {
        // Times the whole window, candles included, not the lines alone.
        const auto start = std::chrono::steady_clock::now();
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
        events.add(start);
    }
    events.report(state);
}

void BM_PlainLines(benchmark::State& state)
{
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    Events events;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        painter.setPen(QPen(QColor(0, 0, 255), 1));
        // 1,000 lines on 800 rows: the modulo wraps, so rows 0 to 199 are drawn twice.
        for (int i = 0; i < kTools; ++i)
            painter.drawLine(0, i % 800, 1199, i % 800);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        events.add(start);
    }
    events.report(state);
}
} // namespace

// Outside the unnamed namespace, so that code linked into the program can call it.
CModule* GetModule()
{
    return g_module;
}

BENCHMARK(BM_PlainCalls);
// ArgName puts the argument into the row's name, as in BM_IdleMove/spread:0; the goals in main are
// built from the same text and must match it.
BENCHMARK(BM_IdleMove)->ArgName("spread")->Arg(0)->Arg(1);
BENCHMARK(BM_Drag)->ArgName("spread")->Arg(0)->Arg(1);
BENCHMARK(BM_PressMiss)->ArgName("spread")->Arg(0)->Arg(1);
BENCHMARK(BM_ToolTip)->ArgName("spread")->Arg(0)->Arg(1);
BENCHMARK(BM_PlainLines);
BENCHMARK(BM_Paint)->ArgName("spread")->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    // Must come before QApplication, which picks its platform plug-in when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // HOME and the working directory point into a directory that is removed at exit, so files
    // written relative to either do not stay behind.
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("temp");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::vector<chartbench::TimeGoal> goals;
    // Both layouts get the same goals: the event rows are set beside BM_PlainCalls, the paint
    // beside BM_PlainLines.
    for (const char* spread : {"/spread:0", "/spread:1"}) {
        for (const char* row : {"BM_IdleMove", "BM_Drag", "BM_PressMiss", "BM_ToolTip"})
            goals.push_back({std::string(row) + spread, 1, 1e6, "event", "BM_PlainCalls"});
        goals.push_back({std::string("BM_Paint") + spread, 1, 16e6, "paint", "BM_PlainLines"});
    }
    // Each time beside its baseline of the same run, as a ratio; the 99th percentiles are the rows' p99_ns.
    chartbench::Reporter reporter({}, goals);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The windows and plug-ins go before the application.
    for (auto& made : g_setups)
        made.reset();
    return 0;
}
