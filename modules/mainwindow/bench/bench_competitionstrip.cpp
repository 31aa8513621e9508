// The competition strip repaints every 60 ms for as long as the mode lasts.
// One repaint step beside a plain fill and text of the same size (the least
// any repaint costs), and the head of the text found from the widths kept
// for the strip's text beside measuring a text afresh, as every repaint did.
#include "modules/mainwindow/competitiontb.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {
const QString kText = "Contest information text: the standings are updated every hour, good luck to every trader";

QApplication* application()
{
    static int argc = 1;
    static char name[] = "bench_competitionstrip";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return &app;
}

struct Strip
{
    QWidget window;
    CompetitionTB* strip;
    QImage image;
    Strip() : strip(new CompetitionTB(CompetitionTB::kHeight, &window, kText)), image(1000, 30, QImage::Format_RGB32)
    {
        strip->timer()->stop();
        strip->setFixedSize(1000, CompetitionTB::kHeight);
    }
};
} // namespace

static void BM_StripRepaintStep(benchmark::State& state)
{
    application();
    Strip s;
    for (auto _ : state) {
        QPainter painter(&s.image);
        s.strip->UpdateText(painter);
        benchmark::DoNotOptimize(s.strip->textX());
    }
}
BENCHMARK(BM_StripRepaintStep);

static void BM_BaselineFillAndText(benchmark::State& state)
{
    application();
    Strip s;
    int x = 1000;
    for (auto _ : state) {
        QPainter painter(&s.image);
        painter.fillRect(s.image.rect(), QColor(250, 240, 200));
        x = x < -1000 ? 1000 : x - 3;
        painter.drawText(QPoint(x, CompetitionTB::kBaseline), kText);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_BaselineFillAndText);

static void BM_HeadFromKeptWidths(benchmark::State& state)
{
    application();
    Strip s;
    int width = 0;
    for (auto _ : state) {
        width = (width + 37) % 600;
        benchmark::DoNotOptimize(s.strip->GetRightStringByLen(kText, width));
    }
}
BENCHMARK(BM_HeadFromKeptWidths);

static void BM_HeadMeasuredAfresh(benchmark::State& state)
{
    application();
    Strip s;
    // Another text of the same length takes the measuring path.
    const QString other = QString(kText).replace('e', 'a');
    int width = 0;
    for (auto _ : state) {
        width = (width + 37) % 600;
        benchmark::DoNotOptimize(s.strip->GetRightStringByLen(other, width));
    }
}
BENCHMARK(BM_HeadMeasuredAfresh);

BENCHMARK_MAIN();
