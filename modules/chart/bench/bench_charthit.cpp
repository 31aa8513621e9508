// Mouse moves and tool tips over a 1200 x 800 chart window with 1,000,000
// candles in view on one layer, one line of every other view type on a
// second layer and 50 drawing tools, beside the same number of plain event
// deliveries to an empty widget; the candles also as bands (view type 7).
// Each call is timed by itself for the 95th percentile.
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/canvasfixture.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Builds chart windows off screen, keeps them across runs, and calls the mouse-move handler and
// the tool-tip lookup of their areas directly, outside the event loop. A Window prepares one
// chart, paints it once and picks the pointer positions from the painted area. The rows then hand
// a callable and those positions to timed(), which cycles through them and records each call.
// BM_PlainEvent runs through the same loop, so its row carries the same timing overhead as the
// chart rows.
class CModule;
CModule* GetModule()
{
    return nullptr;
}

namespace {
constexpr int kCandles = 1000000;
constexpr int kStart = 1262304000;
constexpr int kPoints = 64;

// Built on first use and shared by every window and series, so the million candles exist once
// however many rows run.
charttest::SyntheticArray& candles()
{
    static auto data = charttest::walk(kCandles, kStart, 60, 1.3, 11);
    return *data;
}

struct Window
{
    explicit Window(int candleType)
    {
        canvas = std::make_unique<charttest::CanvasFixture>(QSize(1200, 800), std::vector<float>{1.0f});
        CVPrimitive* main = canvas->addSeries(0, candles().array(), candleType, QColor(200, 30, 30), QColor(30, 150, 30));
        CVGraphArea* area = canvas->area(0);
        area->AddGraphLayer(new CVGraphLayer(area));
        // View type 5 is not in this list: with candleType 5 all nine lines are added, with
        // candleType 7 that entry is skipped and eight remain.
        for (int type : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
            if (type == candleType)
                continue;
            CVPrimitive* line = canvas->addSeries(0, candles().array(), type, QColor(30, 30, 220), QColor(30, 30, 220));
            // Each line is created in area 0 and then moved to the layer added above, so that
            // layer must exist before this loop.
            line->SetLayer(area->LayerAt(1));
        }
        for (int i = 0; i < 50; ++i)
            main->AddLineStudy(new CVLineStudy(main, nullptr, nullptr), -1);
        canvas->rebuildSlots(30, 60);
        canvas->setPage(kCandles);
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        canvas->paint(image);
        // Read only after the paint, so the points follow the area as it was painted.
        const QRect r = area->rect;
        // x runs evenly from the left edge (i = 0) to left + width - 1 (i = 63). y jumps about: i
        // = 1 gives 37/64 of the height, i = 2 gives 74 % 64 = 10/64. As 37 and 64 share no
        // factor, each of the 64 heights comes up once.
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(r.left() + (r.width() - 1) * i / (kPoints - 1), r.top() + (r.height() * (i * 37 % kPoints)) / kPoints);
    }
    std::unique_ptr<charttest::CanvasFixture> canvas;
    std::vector<QPoint> points;
};

// Samples stop when the reserved space is full, so the vector never reallocates between calls;
// later calls still run and count in the benchmark's own time. With 200 samples the 95th
// percentile is the sorted entry at index 190.
void timed(benchmark::State& state, const std::function<void(const QPoint&)>& call, const std::vector<QPoint>& points)
{
    std::vector<double> calls;
    calls.reserve(1 << 16);
    size_t i = 0;
    for (auto _ : state) {
        const QPoint& at = points[i++ % points.size()];
        const auto start = std::chrono::steady_clock::now();
        call(at);
        if (calls.size() < calls.capacity())
            calls.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    if (!calls.empty()) {
        std::sort(calls.begin(), calls.end());
        state.counters["p95_ns"] = calls[std::min(calls.size() - 1, calls.size() * 95 / 100)];
    }
}
} // namespace

static void BM_PlainEvent(benchmark::State& state)
{
    QWidget empty;
    empty.resize(1200, 800);
    std::vector<QPoint> points;
    // The last point is (1134, 756), still inside the 1200 x 800 widget.
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(i * 18, i * 12);
    timed(state, [&empty](const QPoint& at) {
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&empty, &event);
    }, points);
}
BENCHMARK(BM_PlainEvent)->Unit(benchmark::kMicrosecond);

static void BM_MouseMove(benchmark::State& state)
{
    // Indexed by view type, so an Arg must stay below 8. The library may enter this function
    // several times per row; the static array keeps the costly window from being rebuilt each
    // time.
    static Window* windows[8] = {};
    const int type = int(state.range(0));
    if (!windows[type])
        windows[type] = new Window(type);
    Window& window = *windows[type];
    CVGraphWidget& chart = window.canvas->window();
    timed(state, [&chart](const QPoint& at) {
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // One timed call covers every area, whether or not the point lies in it.
        for (int a = 0; a < chart.GetAreaCount(); ++a)
            chart.GetArea(a)->mouseMoveEvent(&event);
    }, window.points);
}
BENCHMARK(BM_MouseMove)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

static void BM_ToolTip(benchmark::State& state)
{
    // Separate from the windows of BM_MouseMove, so nothing the moves change there reaches this
    // row.
    static Window* windows[8] = {};
    const int type = int(state.range(0));
    if (!windows[type])
        windows[type] = new Window(type);
    Window& window = *windows[type];
    CVGraphWidget& chart = window.canvas->window();
    timed(state, [&chart](const QPoint& at) {
        // DoNotOptimize keeps the compiler from dropping a result that nobody reads.
        for (int a = 0; a < chart.GetAreaCount(); ++a)
            benchmark::DoNotOptimize(chart.GetArea(a)->GetToolTipInfo(at));
    }, window.points);
}
BENCHMARK(BM_ToolTip)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, which picks the platform then; a value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The row names must match the registered ones: the function name, a slash and its Arg.
    chartbench::Reporter reporter({},
                                  {{"BM_MouseMove/5", 1, 4e6, "move", "BM_PlainEvent"},
                                   {"BM_MouseMove/7", 1, 4e6, "move", "BM_PlainEvent"},
                                   {"BM_ToolTip/5", 1, 16e6, "tool tip", "BM_PlainEvent"},
                                   {"BM_ToolTip/7", 1, 16e6, "tool tip", "BM_PlainEvent"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
