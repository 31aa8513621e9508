// What a kit message box holds the screen for, from its build to its first
// picture, as the kit runs it (its widths fitted, its break opportunities
// made, then laid out and painted), with a megabyte of text a server or a
// file may hand it: words, short lines, and one run without a break. Each
// row is printed as a multiple of an ordinary two-line box of the same run,
// beside the goal: at most 20 times, and 250 ms on the wall clock.
#include "core/bench/common/ratioreporter.h"
#include "modkit/gui/boxtextfit.h"
#include "modkit/gui/fxmessagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
constexpr int kMegabyte = 1024 * 1024;
constexpr double kGoal = 20;
constexpr double kCeilingMs = 250;

QString ordinary()
{
    return QStringLiteral("Attention! Realtime quotes will not refresh in offline mode.\nGo offline?");
}

QString words()
{
    QString text;
    for (int i = 0; text.size() < kMegabyte; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text;
}

QString shortLines()
{
    QString text;
    for (int i = 0; text.size() < kMegabyte; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

QString unbroken()
{
    return QStringLiteral("The server sent ") + QStringLiteral("A1b2C3d4E5f6G7h8").repeated(kMegabyte / 16);
}

// The kit's road up to exec(): the box built, fitted by the kit, fitted
// again as the provider shows it, laid out and painted.
void shownBox(benchmark::State& state, const QString& text)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
        CFxMessageBox::ResizeWidgets(box);
        fx::BreakLongRuns(box);
        const QImage picture = box.grab().toImage();
        benchmark::DoNotOptimize(picture.constBits());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    struct Row
    {
        const char* name;
        QString text;
    };
    const std::vector<Row> rows = {
        {"BM_MessageBox/words_1MB", words()},
        {"BM_MessageBox/short_lines_1MB", shortLines()},
        {"BM_MessageBox/unbroken_1MB", unbroken()},
    };
    const std::string baseline = "BM_MessageBox/ordinary/manual_time";
    benchmark::RegisterBenchmark("BM_MessageBox/ordinary", shownBox, ordinary())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    std::vector<fxbench::Ratio> ratios;
    for (const Row& row : rows) {
        benchmark::RegisterBenchmark(row.name, shownBox, row.text)->UseManualTime()->Unit(benchmark::kMillisecond);
        ratios.push_back({std::string(row.name) + "/manual_time", baseline, kGoal, true, kCeilingMs});
    }
    fxbench::RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
