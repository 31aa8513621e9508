// The chart window's share of the user's input: mouse moves over three areas
// holding five series of 100,000 (and 10,000) points, with the status-bar
// texts for each move, beside moves delivered to an empty widget; and the
// Right key, which keeps the slots (no rebuild) and paints at most once,
// beside keys delivered to an empty widget. Moves time each event and give
// their 99th percentile (move_p99_ns); the status-bar fields have no labels
// here, so their texts are computed up to the labels.
// And a scroll step (arrow key), a zoom step (plus and minus) and a wheel
// step at a page of 100 over histories of 10,000, 100,000 and 1,000,000
// one-minute candles, each with its paint, beside the paint of the same page
// alone: a step must cost what the page needs, not what the history holds
// (median at most 2 ms and 95th percentile at most 16 ms over 1,000,000
// candles, and the 1,000,000 row at most twice the 10,000 row). The program
// ends with 1 when a step misses its goal.
#include "core/bench/common/alloccount.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/textstatusbar.h"
#include "modules/chart/window/timescrollbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CModule;
CModule* GetModule()
{
    return nullptr;
}

namespace {
constexpr int kStart = 1262304000;
constexpr int kMoves = 2000;

struct Chart
{
    explicit Chart(int points)
    {
        window.resize(900, 600);
        window.CreateArea(-1);
        window.CreateArea(-1);
        for (int s = 0; s < 5; ++s) {
            arrays.push_back(charttest::candles(points, kStart, 60));
            arrays.back()->setName("EUR/USD", "Middle", 'I', 1);
            window.AddIndicator(nullptr)
                ->AddPrimitive(window.GetArea(s % 3)->LayerAt(0), 0, 0, PT_BARS)
                ->CreatePrimitive(arrays.back()->array());
        }
        window.GetTimeScale()->autoScroll = false;
        window.UpdatePrimitivePositions();
        window.SetScrollbarValues(true);
        window.show();
        // Shown and exposed before anything is timed, so that paints count.
        for (int i = 0; i < 20 && !window.windowHandle(); ++i)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        window.grab(); // lays the areas and layers out
    }
    std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;
    CVGraphWidget window{nullptr, nullptr, nullptr, nullptr};
};

double percentile(std::vector<double>& samples, double share)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(share * double(samples.size())))];
}

void BM_WindowMove(benchmark::State& state)
{
    Chart chart(int(state.range(0)));
    CTextStatusBar texts(nullptr, nullptr);
    CVGraphWidget& window = chart.window;
    std::vector<QMouseEvent> moves;
    for (int i = 0; i < kMoves; ++i) {
        const QPoint at(20 + (i * 7) % 800, 40 + (i * 13) % 500);
        moves.emplace_back(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    }
    std::vector<double> samples;
    samples.reserve(size_t(kMoves) * 64);
    fxbench::AllocCounter counter;
    for (auto _ : state) {
        for (QMouseEvent& move : moves) {
            const auto begin = std::chrono::steady_clock::now();
            QApplication::sendEvent(&window, &move);
            // The status-bar texts the area under the pointer asks for.
            for (int a = 0; a < window.GetAreaCount(); ++a) {
                CVGraphArea* area = window.GetArea(a);
                if (area->rect.contains(move.pos())) {
                    texts.setTextStatusBar(&window, area->LayerAt(0), move.pos());
                    break;
                }
            }
            samples.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now() - begin)
                                         .count()));
        }
    }
    counter.report(state, double(state.iterations()) * kMoves, "move");
    // Per move, not per iteration.
    state.counters["move_p99_ns"] = percentile(samples, 0.99);
    state.counters["move_p95_ns"] = percentile(samples, 0.95);
}
BENCHMARK(BM_WindowMove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same moves delivered to an empty widget.
void BM_PlainMove(benchmark::State& state)
{
    QWidget widget;
    widget.resize(900, 600);
    widget.setMouseTracking(true);
    std::vector<QMouseEvent> moves;
    for (int i = 0; i < kMoves; ++i) {
        const QPoint at(20 + (i * 7) % 800, 40 + (i * 13) % 500);
        moves.emplace_back(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    }
    fxbench::AllocCounter counter;
    for (auto _ : state)
        for (QMouseEvent& move : moves)
            QApplication::sendEvent(&widget, &move);
    counter.report(state, double(state.iterations()) * kMoves, "move");
}
BENCHMARK(BM_PlainMove)->Unit(benchmark::kMillisecond);

void BM_RightKeys(benchmark::State& state)
{
    Chart chart(100000);
    CVGraphWidget& window = chart.window;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    unsigned rebuilds = 0, paints = 0, keys = 0;
    for (auto _ : state) {
        QApplication::sendEvent(&window, &home);
        for (int i = 0; i < 1000; ++i) {
            const unsigned before = window.m_nPositionRebuilds, painted = window.m_nPaintSerial;
            QApplication::sendEvent(&window, &right);
            // The key's paint, and the scroll bar's own with it, come in one pass of the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            rebuilds += window.m_nPositionRebuilds - before;
            paints += window.m_nPaintSerial - painted;
            ++keys;
        }
    }
    state.counters["rebuilds_per_key"] = double(rebuilds) / keys;
    state.counters["paints_per_key"] = double(paints) / keys;
}
BENCHMARK(BM_RightKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: as many keys to an empty widget.
void BM_PlainKeys(benchmark::State& state)
{
    QWidget widget;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            QApplication::sendEvent(&widget, &right);
}
BENCHMARK(BM_PlainKeys)->Unit(benchmark::kMillisecond);

// ---- scroll and zoom steps over a long history ----------------------------------

constexpr int kPage = 100;

// A window of two areas: candles of the given length with a moving average
// over them, and the average again below; auto-scroll off.
struct History
{
    explicit History(int points)
        : candles(charttest::walk(points, kStart, 60, 1.3, 5)), average(charttest::movingAverage(*candles, 50))
    {
        candles->setName("EUR/USD", "Middle", 'I', 1);
        window.resize(900, 600);
        window.CreateArea(-1);
        CVIndicator* instrument = window.AddIndicator(nullptr);
        instrument->AddPrimitive(window.GetArea(0)->LayerAt(0), 0, 0, PT_CANDLES)->CreatePrimitive(candles->array());
        CVIndicator* line = window.AddIndicator(nullptr);
        line->AddPrimitive(window.GetArea(0)->LayerAt(0), 0, 0, PT_LINE)->CreatePrimitive(average->array());
        line->AddPrimitive(window.GetArea(1)->LayerAt(0), 1, 1, PT_LINE)->CreatePrimitive(average->array());
        window.GetTimeScale()->autoScroll = false;
        window.UpdatePrimitivePositions();
        window.SetScrollbarValues(true);
        window.show();
        for (int i = 0; i < 20 && !window.windowHandle(); ++i)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        window.grab();
    }
    // Page 100 in the middle of the history, painted.
    void reset()
    {
        window.ChangeZoom(-kPage);
        CTimeScrollBar* bar = window.GetScrollBar();
        window.ApplyScrollValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 2);
        window.update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    std::unique_ptr<charttest::SyntheticArray> candles;
    std::unique_ptr<charttest::SyntheticArray> average;
    CVGraphWidget window{nullptr, nullptr, nullptr, nullptr};
};

// Made once per length and shared by the rows; gone before the application.
std::map<int, std::unique_ptr<History>> g_histories;
// Every step's time per row, over all repetitions.
std::map<std::string, std::vector<double>> g_steps;

History& history(int points)
{
    std::unique_ptr<History>& made = g_histories[points];
    if (!made)
        made = std::make_unique<History>(points);
    made->reset();
    return *made;
}

enum class Step { Paint, Scroll, Zoom, Wheel };

void stepRow(benchmark::State& state, Step kind, const char* row)
{
    CVGraphWidget& window = history(int(state.range(0))).window;
    CTimeScrollBar* bar = window.GetScrollBar();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier);
    const QPointF at(450, 200);
    QWheelEvent later(at, window.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QWheelEvent earlier(at, window.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    std::vector<double>& samples = g_steps[std::string(row) + "/" + std::to_string(state.range(0))];
    samples.reserve(samples.size() + (1 << 16));
    bool forward = true;
    const unsigned rebuilds = window.m_nPositionRebuilds, paints = window.m_nPaintSerial;
    for (auto _ : state) {
        // Back and forth inside the history; the page swings about 100.
        if (bar->value() >= bar->maximum() - 10)
            forward = false;
        else if (bar->value() <= bar->minimum() + 10)
            forward = true;
        QEvent* event = nullptr;
        switch (kind) {
        case Step::Paint:
            break;
        case Step::Scroll:
            event = forward ? &right : &left;
            break;
        case Step::Zoom:
            event = bar->m_nScreenDataPoints > kPage ? &plus : &minus;
            break;
        case Step::Wheel:
            event = forward ? &later : &earlier;
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        if (event)
            QApplication::sendEvent(&window, event);
        else
            window.update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        samples.push_back(
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count());
    }
    const double steps = double(state.iterations());
    state.counters["rebuilds_per_step"] = double(window.m_nPositionRebuilds - rebuilds) / steps;
    state.counters["paints_per_step"] = double(window.m_nPaintSerial - paints) / steps;
}

void BM_PagePaint(benchmark::State& state)
{
    stepRow(state, Step::Paint, "BM_PagePaint");
}
void BM_ScrollStep(benchmark::State& state)
{
    stepRow(state, Step::Scroll, "BM_ScrollStep");
}
void BM_ZoomStep(benchmark::State& state)
{
    stepRow(state, Step::Zoom, "BM_ZoomStep");
}
void BM_WheelStep(benchmark::State& state)
{
    stepRow(state, Step::Wheel, "BM_WheelStep");
}
BENCHMARK(BM_PagePaint)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelStep)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

double quantile(const std::string& row, double share)
{
    std::vector<double>& samples = g_steps[row];
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(share * double(samples.size())))];
}

// The steps' verdict: each step over 1,000,000 candles against its goals,
// beside the paint of the same page, and its growth from 10,000 candles.
// Answers whether every measured step met them.
bool stepVerdict()
{
    constexpr double kMedianGoal = 2e6, kP95Goal = 16e6, kFlatGoal = 2.0;
    bool met = true;
    for (const char* row : {"BM_ScrollStep", "BM_ZoomStep", "BM_WheelStep"}) {
        const std::string deep = std::string(row) + "/1000000", shallow = std::string(row) + "/10000";
        const double median = quantile(deep, 0.5), p95 = quantile(deep, 0.95), small = quantile(shallow, 0.5);
        const double paint = quantile("BM_PagePaint/1000000", 0.5);
        if (median < 0 || small <= 0)
            continue;
        const double flat = median / small;
        const bool ok = median <= kMedianGoal && p95 <= kP95Goal && flat <= kFlatGoal;
        met = met && ok;
        std::printf("step %s: median %.3f ms, 95th percentile %.3f ms (goals at most %.0f and %.0f ms); paint of "
                    "the page alone %.3f ms; 1,000,000 / 10,000 candles = %.2f (goal at most %.1f): %s\n",
                    deep.c_str(), median / 1e6, p95 / 1e6, kMedianGoal / 1e6, kP95Goal / 1e6, paint / 1e6, flat,
                    kFlatGoal, ok ? "met" : "MISSED");
        for (const char* length : {"/10000", "/100000"}) {
            const std::string other = std::string(row) + length;
            std::printf("  %s: median %.3f ms, 95th percentile %.3f ms\n", other.c_str(),
                        quantile(other, 0.5) / 1e6, quantile(other, 0.95) / 1e6);
        }
    }
    std::fflush(stdout);
    return met;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    chartbench::Reporter reporter({{"BM_WindowMove/100000", "BM_WindowMove/10000", 1.2}},
                                  {{"BM_WindowMove/100000", kMoves, 200e3, "move", "BM_PlainMove"},
                                   {"BM_WindowMove/10000", kMoves, 200e3, "move", "BM_PlainMove"},
                                   {"BM_RightKeys/iterations:1", 1000, 20e6, "key", "BM_PlainKeys"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool met = stepVerdict();
    g_histories.clear();
    return met ? 0 : 1;
}
