// The chart window's share of the user's input: mouse moves over three areas
// holding five series of 100,000 (and 10,000) points, with the status-bar
// texts for each move, beside moves delivered to an empty widget; and the
// Right key, one rebuild and at most one paint per key, beside keys delivered
// to an empty widget. Moves time each event and give their 99th percentile
// (move_p99_ns); the status-bar fields have no labels here, so their texts
// are computed up to the labels.
#include "core/bench/common/alloccount.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/textstatusbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
    return 0;
}
