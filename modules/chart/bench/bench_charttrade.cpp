// The trade overlay's share of a repaint: the trade lines of one layer with
// 10, 100 and 500 positions and orders, in one window and in 20 windows
// that share them (each window's settings applied once per window), beside
// the same number of plain line and text draws, with heap allocations per
// redraw.
#include "core/bench/common/alloccount.h"
#include "modules/chart/bench/chartreporter.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// Fills one chart module's trade lists with positions and orders, gives it windows whose layers
// are laid by hand, and times painting the trade lines into an off-screen image. Scene holds the
// module, the windows and plain pointers to their layers, and redrawRow paints it once before it
// counts and times the same redraw. The plain line and text draws go into an image of the same
// size and serve the reporter as the yardstick. The application object in main has to exist before
// a benchmark runs, because the windows are widgets and the texts need fonts.
class CModule;
CModule* GetModule()
{
    // No module is published here: the scene passes its own module straight to the windows and
    // trade objects.
    return nullptr;
}

namespace {
constexpr int kWidth = 1200;
constexpr int kHeight = 400;

// A module whose overlay holds the lines, windows with hand-laid layers.
struct Scene
{
    // Half of the objects become positions and half orders, so 10 gives five of each; an odd
    // number would lose one to the integer division.
    Scene(int objects, int windows)
    {
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        std::strcpy(account.login, "bench");
        // Only the address of this int matters, as the session handle shared by the account, the
        // positions and the orders. Being static, it stays valid after the constructor returns.
        static int session;
        account.session = &session;
        for (int i = 0; i < objects / 2; ++i) {
            fxdPosition position;
            std::memset(&position, 0, sizeof(position));
            std::memcpy(position.name, "EUR/USD", 7);
            position.digits = 4;
            position.lots = i % 2 ? 0.1f : -0.2f;
            // The index stays below half of objects, so the offset stays below 0.15: 10 objects
            // give 1.20, 1.23, 1.26, 1.29 and 1.32, all inside the layer's range.
            position.openPrice = 1.2f + 0.3f * float(i) / float(objects);
            module.trade().positions().emplace_back(new CTradePosition(&module, &account, &session, &position));
            fxdOrder order;
            std::memset(&order, 0, sizeof(order));
            std::memcpy(order.name, "EUR/USD", 7);
            order.digits = 4;
            order.kind = uint8_t(i % 2);
            order.amount = 12.5f;
            // The extra 0.01 puts an order ten pixels away from the position of the same index, at
            // 1000 pixels per unit.
            order.price = 1.21f + 0.3f * float(i) / float(objects);
            module.trade().orders().emplace_back(new CTradeOrder(&module, &account, &session, &order));
        }
        for (int i = 0; i < windows; ++i) {
            auto window = std::make_unique<CVGraphWidget>(&module, nullptr, nullptr, nullptr);
            window->m_nRightScaleWidth = 60;
            CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
            layer->rcLayer = QRect(0, 0, kWidth, kHeight);
            layer->localMin = 1.2f;
            // Range, height and scale have to agree: 400 pixels at 1000 per unit cover 0.4, so the
            // layer runs from 1.2 to 1.6.
            layer->localMax = 1.2f + float(kHeight) / 1000.f;
            layer->pixelsPerUnit = 1000.f;
            layers.push_back(layer);
            // The parameter hides the member of the same name, hence this->. Moving the pointer
            // leaves the widget in place, so the layer stored above stays valid.
            this->windows.push_back(std::move(window));
        }
    }
    void redraw(QPainter& painter)
    {
        for (CVGraphLayer* layer : layers) {
            for (auto& position : module.trade().positions())
                position->Draw(painter, layer);
            for (auto& order : module.trade().orders())
                order->Draw(painter, layer);
            // The painter is shared, so a clip left by one layer's draws would also cut the next
            // layer.
            painter.setClipping(false);
        }
    }
    // Declared before the windows and so destroyed after them, since they were given its address.
    CVGraphModule module;
    std::vector<std::unique_ptr<CVGraphWidget>> windows;
    std::vector<CVGraphLayer*> layers;
};

void redrawRow(benchmark::State& state, int windows)
{
    Scene scene(int(state.range(0)), windows);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    scene.redraw(painter); // warm: fonts, glyphs, settings applied once
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        scene.redraw(painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    allocations.report(state, double(state.iterations()), "redraw");
}

void BM_TradeRedraw(benchmark::State& state)
{
    redrawRow(state, 1);
}

void BM_TradeRedraw20Windows(benchmark::State& state)
{
    redrawRow(state, 20);
}

// What any overlay pays at least: one line and one short text per object.
void BM_PlainLinesAndTexts(benchmark::State& state)
{
    const int objects = int(state.range(0));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QString text = QStringLiteral("Bought 100000 at 1.2345");
    const QPen pen(QColor(132, 185, 231), 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        for (int i = 0; i < objects; ++i) {
            // Keeps the lines between 10 and 389: object 60 gives 420 % 380 = 40, so y is 50.
            const int y = 10 + (i * 7) % (kHeight - 20);
            painter.setPen(pen);
            painter.drawLine(0, y, kWidth - 1, y);
            // The overlay measures each title before it places it.
            benchmark::DoNotOptimize(
                painter.boundingRect(QRect(0, 0, kWidth, kHeight), Qt::AlignLeft | Qt::AlignTop, text));
            painter.drawText(QPoint(kWidth - 200, y - 3), text);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    allocations.report(state, double(state.iterations()), "redraw");
}

BENCHMARK(BM_TradeRedraw)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TradeRedraw20Windows)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLinesAndTexts)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plug-in while it is constructed. A
    // value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Linear in the objects: 500 within 10 % of 50 times 10; the plain draws show the floor.
    chartbench::Reporter reporter({{"BM_TradeRedraw/500", "BM_TradeRedraw/10", 55.0},
                                   {"BM_TradeRedraw20Windows/500", "BM_TradeRedraw20Windows/10", 55.0},
                                   {"BM_TradeRedraw/500", "BM_PlainLinesAndTexts/500", 10.0},
                                   {"BM_TradeRedraw/100", "BM_PlainLinesAndTexts/100", 10.0}},
                                  {});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
