// A full repaint of a chart window over 1,000,000 one-minute candles (about
// two years), at pages of 100 to all slots, alone and with a moving average
// and an oscillator area; beside the floor of any repaint (filling the
// image) and what a repaint that visits every candle pays at least (one
// plain loop over the highs and lows), with heap allocations per frame, the
// median and 95th percentile of single frames, and the slot-by-slot
// reference drawing and time-axis scan of the tests beside the program's;
// and a window of three areas with five lines at page 100 over 10,000 and
// 100,000 candles, whose paint must not grow with the history.
#include "core/bench/common/alloccount.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/canvasfixture.h"
#include "modules/chart/tests/common/referenceaxis.h"
#include "modules/chart/tests/common/referencedraw.h"
#include "modules/chart/tests/common/syntheticarray.h"

#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

class CModule;
CModule* GetModule()
{
    return nullptr;
}

namespace {
constexpr int kCandles = 1000000;
constexpr int kStart = 1262304000;

struct Data
{
    Data()
        : candles(charttest::walk(kCandles, kStart, 60, 1.3, 11)), average(charttest::movingAverage(*candles, 50)),
          oscillator(charttest::values(kCandles, kStart, 60, 0))
    {
        for (int i = 0; i < kCandles; ++i)
            oscillator->setFloat(i, 4, float(std::sin(i / 500.0)));
    }
    std::unique_ptr<charttest::SyntheticArray> candles;
    std::unique_ptr<charttest::SyntheticArray> average;
    std::unique_ptr<charttest::SyntheticArray> oscillator;
};

Data& data()
{
    static Data d;
    return d;
}

std::unique_ptr<charttest::CanvasFixture> makeCanvas(bool full)
{
    auto canvas = std::make_unique<charttest::CanvasFixture>(
        QSize(1200, 800), full ? std::vector<float>{0.7f, 0.3f} : std::vector<float>{1.0f});
    canvas->addSeries(0, data().candles->array(), 5, QColor(200, 30, 30), QColor(30, 150, 30));
    if (full) {
        canvas->addSeries(0, data().average->array(), 0, QColor(30, 30, 220), QColor(30, 30, 220));
        canvas->addSeries(1, data().oscillator->array(), 0, QColor(150, 0, 150), QColor(150, 0, 150));
    }
    canvas->rebuildSlots(30, 60);
    return canvas;
}

void paintRow(benchmark::State& state, bool full)
{
    const int page = int(state.range(0));
    auto canvas = makeCanvas(full);
    canvas->setPage(page, kCandles);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    canvas->paint(image); // warm: lists sized, fonts loaded
    // Each frame timed by itself; the room is made before the count starts.
    std::vector<double> frames;
    frames.reserve(1 << 16);
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        canvas->paint(image);
        benchmark::DoNotOptimize(image.constBits());
        if (frames.size() < frames.capacity())
            frames.push_back(
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    allocations.report(state, double(state.iterations()), "frame");
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        state.counters["median_ns"] = frames[frames.size() / 2];
        state.counters["p95_ns"] = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
    }
}

// Three areas at page 100: an instrument of the given length with two
// averages over it, an oscillator below it and two more lines under that.
struct ThreeAreas
{
    explicit ThreeAreas(int n)
        : candles(charttest::walk(n, kStart, 60, 1.3, 7)), fast(charttest::movingAverage(*candles, 20)),
          slow(charttest::movingAverage(*candles, 100)), oscillator(charttest::values(n, kStart, 60, 0)),
          upper(charttest::values(n, kStart, 60, 0)), lower(charttest::values(n, kStart, 60, 0))
    {
        for (int i = 0; i < n; ++i) {
            oscillator->setFloat(i, 4, float(std::sin(i / 300.0)));
            upper->setFloat(i, 4, float(50 + 30 * std::sin(i / 700.0)));
            lower->setFloat(i, 4, float(50 - 30 * std::cos(i / 900.0)));
        }
    }
    std::unique_ptr<charttest::SyntheticArray> candles, fast, slow, oscillator, upper, lower;
};

void threeAreasRow(benchmark::State& state)
{
    const int n = int(state.range(0));
    ThreeAreas series(n);
    charttest::CanvasFixture canvas(QSize(1200, 800), std::vector<float>{0.5f, 0.25f, 0.25f});
    canvas.addSeries(0, series.candles->array(), 6, QColor(200, 30, 30), QColor(30, 150, 30));
    canvas.addSeries(0, series.fast->array(), 0, QColor(30, 30, 220), QColor(30, 30, 220));
    canvas.addSeries(0, series.slow->array(), 0, QColor(220, 120, 0), QColor(220, 120, 0));
    canvas.addSeries(1, series.oscillator->array(), 2, QColor(150, 0, 150), QColor(150, 0, 150));
    canvas.addSeries(2, series.upper->array(), 0, QColor(0, 120, 120), QColor(0, 120, 120));
    canvas.addSeries(2, series.lower->array(), 0, QColor(120, 120, 0), QColor(120, 120, 0));
    canvas.rebuildSlots(30, 60);
    canvas.setPage(100, n);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    canvas.paint(image); // warm
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        canvas.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    allocations.report(state, double(state.iterations()), "frame");
}

// The layers alone, by the program's drawing or by the tests' slot-by-slot
// reference, over a window laid out once.
void layersRow(benchmark::State& state, bool reference)
{
    const int page = int(state.range(0));
    auto canvas = makeCanvas(true);
    canvas->setPage(page, kCandles);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    canvas->paint(image);
    std::vector<std::pair<CVGraphLayer*, QRect>> layers;
    for (int a = 0; a < canvas->window().GetAreaCount(); ++a)
        for (CVGraphLayer* layer : canvas->area(a)->layers())
            layers.emplace_back(layer, layer->rcLayer);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (auto& layer : layers) {
            if (reference)
                charttest::ReferenceDraw(*layer.first, painter, layer.second);
            else
                layer.first->Draw(painter, layer.second);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The labels and ticks of the time axis over all slots: the boundary search
// or the tests' scan with a date per slot.
void axisRow(benchmark::State& state, bool scan)
{
    auto canvas = makeCanvas(false);
    canvas->setPage(kCandles, kCandles);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    canvas->paint(image);
    QPainter painter(&image);
    painter.setFont(canvas->area(0)->properties.Font);
    const QFontMetrics metrics(painter.font());
    CVTimeScale* scale = canvas->window().GetTimeScale();
    TimeAxisLayout layout;
    for (auto _ : state) {
        if (scan)
            charttest::ReferenceAxis(*scale, canvas->window(), metrics, layout);
        else
            scale->LayoutAxis(metrics, layout);
        benchmark::DoNotOptimize(layout.ticks.data());
    }
    state.counters["ticks"] = double(layout.ticks.size());
    state.counters["labels"] = double(layout.labels.size());
}
} // namespace

// The floor of any repaint.
static void BM_FillImage(benchmark::State& state)
{
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FillImage)->Unit(benchmark::kMillisecond);

// What a repaint that visits every candle pays at least.
static void BM_PlainHighLow(benchmark::State& state)
{
    const auto* points = static_cast<const unsigned char*>(data().candles->array()->points);
    for (auto _ : state) {
        float high = -1e30f, low = 1e30f;
        for (int i = 0; i < kCandles; ++i) {
            float h, l;
            std::memcpy(&h, points + size_t(i) * 24 + 8, 4);
            std::memcpy(&l, points + size_t(i) * 24 + 12, 4);
            high = std::max(high, h);
            low = std::min(low, l);
        }
        benchmark::DoNotOptimize(high);
        benchmark::DoNotOptimize(low);
    }
}
BENCHMARK(BM_PlainHighLow)->Unit(benchmark::kMillisecond);

// Like work for the paint of a page of 100 candles: the last 100 candles of
// the same history drawn as bodies and wicks into the same image with a
// plain QPainter loop, the background filled first.
static void BM_PlainCandles(benchmark::State& state)
{
    const auto* points = static_cast<const unsigned char*>(data().candles->array()->points);
    const int page = int(state.range(0));
    const int first = kCandles - page;
    const auto at = [points](int i, int offset) {
        float value;
        std::memcpy(&value, points + size_t(i) * 24 + size_t(offset), 4);
        return value;
    };
    float high = -1e30f, low = 1e30f;
    for (int i = first; i < kCandles; ++i) {
        high = std::max(high, at(i, 8));
        low = std::min(low, at(i, 12));
    }
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    const double width = 1200.0 / page;
    const double scale = 800.0 / std::max(1e-6f, high - low);
    const auto y = [high, scale](float value) { return (double(high) - double(value)) * scale; };
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int i = first; i < kCandles; ++i) {
            const double x = (i - first) * width;
            const float open = at(i, 4), close = at(i, 16);
            painter.setPen(Qt::black);
            painter.drawLine(QPointF(x + width / 2, y(at(i, 8))), QPointF(x + width / 2, y(at(i, 12))));
            painter.fillRect(QRectF(x + 1, y(std::max(open, close)), std::max(1.0, width - 2),
                                    std::max(1.0, std::abs(y(open) - y(close)))),
                             close >= open ? QColor(30, 150, 30) : QColor(200, 30, 30));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainCandles)->Arg(100)->Unit(benchmark::kMillisecond);

static void BM_PaintCandles(benchmark::State& state)
{
    paintRow(state, false);
}
BENCHMARK(BM_PaintCandles)->Arg(100)->Arg(10000)->Arg(100000)->Arg(kCandles)->Unit(benchmark::kMillisecond);

static void BM_PaintCandlesAverageOscillator(benchmark::State& state)
{
    paintRow(state, true);
}
BENCHMARK(BM_PaintCandlesAverageOscillator)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(kCandles)
    ->Unit(benchmark::kMillisecond);

// A paint at page 100 costs the same over 10,000 and 100,000 candles: no walk of the whole history.
static void BM_PaintThreeAreas(benchmark::State& state)
{
    threeAreasRow(state);
}
BENCHMARK(BM_PaintThreeAreas)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_LayersProgram(benchmark::State& state)
{
    layersRow(state, false);
}
BENCHMARK(BM_LayersProgram)->Arg(10000)->Arg(kCandles)->Unit(benchmark::kMillisecond);

static void BM_LayersReference(benchmark::State& state)
{
    layersRow(state, true);
}
BENCHMARK(BM_LayersReference)->Arg(10000)->Arg(kCandles)->Unit(benchmark::kMillisecond);

static void BM_AxisSearch(benchmark::State& state)
{
    axisRow(state, false);
}
BENCHMARK(BM_AxisSearch)->Unit(benchmark::kMillisecond);

static void BM_AxisScan(benchmark::State& state)
{
    axisRow(state, true);
}
BENCHMARK(BM_AxisScan)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // One display frame is the goal of a zoomed-out repaint.
    const double frame = 16e6;
    // The reference and the scan are no goals: their ratios show what the fast paths save.
    chartbench::Reporter reporter({{"BM_PaintCandles/100", "BM_PlainCandles/100", 8.0},
                                   {"BM_LayersProgram/10000", "BM_LayersReference/10000", 1.0},
                                   {"BM_LayersProgram/1000000", "BM_LayersReference/1000000", 1.0},
                                   {"BM_AxisSearch", "BM_AxisScan", 1.0},
                                   {"BM_PaintThreeAreas/100000", "BM_PaintThreeAreas/10000", 1.2}},
                                  {{"BM_PaintCandles/100", 1, frame, "frame", "BM_FillImage"},
                                   {"BM_PaintCandles/10000", 1, frame, "frame", "BM_FillImage"},
                                   {"BM_PaintCandles/100000", 1, frame, "frame", "BM_PlainHighLow"},
                                   {"BM_PaintCandles/1000000", 1, frame, "frame", "BM_PlainHighLow"},
                                   {"BM_PaintCandlesAverageOscillator/1000000", 1, frame, "frame", "BM_PlainHighLow"},
                                   {"BM_PaintThreeAreas/10000", 1, 10e6, "frame", "BM_FillImage"},
                                   {"BM_PaintThreeAreas/100000", 1, 10e6, "frame", "BM_FillImage"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
