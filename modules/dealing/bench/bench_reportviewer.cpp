// The statement window with a 5,000-operation statement: the page built
// (GenerateReport with the statement's real tables) and its first screen laid
// out to its last line in the viewer's page view, beside baselines of the
// same run: a copy of
// the same page text, the same page parsed into a bare document that is
// never laid out, and that document laid out alone at the page view's width.
// A new window is measured too, filled before it is shown, as its opener
// does, and one change of the open window's width, printed beside the
// "laid out alone" baseline, the turn to the next screen, and the whole page
// as printing and saving take it. The peak resident memory of the process during
// each is reported, with its growth over what the process held when the
// benchmark started.
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/tests/reports/statementbytes.h"
#include "modules/dealing/window/viewreportqn.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr int Rows = 5000;

// The session's statement: 5,000 trades on its three pairs, deposits and
// withdrawals among them, in ten packets of the wide form by type.
void fillStatement(CReportData& report)
{
    using namespace statementbytes;
    const char* const pairs[3][2] = {{"EUR", "USD"}, {"USD", "CHF"}, {"EUR", "JPY"}};
    const int packets = 10;
    for (int n = 1; n <= packets; ++n) {
        std::vector<Op> ops;
        for (int i = 0; i < Rows / packets; ++i) {
            const int k = (n - 1) * (Rows / packets) + i;
            Op op = k % 50 == 49 ? Money(100.25 * (k % 3 - 1))
                                 : Trade(pairs[(k / 4) % 3][0], pairs[(k / 4) % 3][1], 1000.0 * (k % 9 + 1),
                                         ((k * 37) % 200 - 100) / 4.0, 0.5);
            op.description = QStringLiteral("Position %1").arg(100000 + k);
            op.time = 46000 + k / 1440.0;
            ops.push_back(op);
        }
        report.InitPacketType_W(Packet(182, WideBody(n, packets, ops, 5000, 4986.5)));
    }
}

// The whole document laid out: the page count waits for the layout to reach
// the end (the page view otherwise lays out the rest lazily, on a timer).
qreal layOutToTheEnd(QTextDocument* document)
{
    benchmark::DoNotOptimize(document->documentLayout()->pageCount());
    return document->size().height();
}

double statusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double peakResidentMiB()
{
    return statusMiB("VmHWM:");
}

// The peak of one benchmark: the kernel starts a new high-water mark at what
// the process holds now.
class CPeakResident
{
public:
    CPeakResident() : m_start(statusMiB("VmRSS:"))
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    void report(benchmark::State& state) const
    {
        const double peak = peakResidentMiB();
        state.counters["peak_MiB"] = peak;
        state.counters["peak_growth_MiB"] = peak - m_start;
    }

private:
    double m_start;
};

// The dealing tests' session and host, in game mode, logged in to the
// scripted dealer for its instruments; the measured work sends nothing.
struct Fixture
{
    dealingtest::CLoggedSession logged;
    CIdsObject* session = logged.session.get();
    std::unique_ptr<CViewReportQN> viewer;
    QString page;

    Fixture()
    {
        logged.host->mode = 1;
        if (!logged.logIn())
            qFatal("the scripted dealer did not log the session in");
        fillStatement(session->reports());
        viewer = std::make_unique<CViewReportQN>(4, session, nullptr);
        viewer->show();
        QCoreApplication::processEvents();
        page = viewer->GenerateReport();
    }
};

// Made and dropped while the application lives.
std::unique_ptr<Fixture>& fixtureSlot()
{
    static std::unique_ptr<Fixture> slot;
    return slot;
}

Fixture& fixture()
{
    if (!fixtureSlot())
        fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

// Baseline: the page text copied.
void BM_PageCopyOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    for (auto _ : state) {
        QString copy(f.page.constData(), f.page.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["page_kB"] = double(f.page.size()) * 2 / 1024;
    peak.report(state);
}

// Baseline: the same page parsed into a document of its own, never laid out.
void BM_PageParsedOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    for (auto _ : state) {
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        document.setHtml(f.page);
        benchmark::DoNotOptimize(document.blockCount());
    }
    peak.report(state);
}

// Baseline: the parsed page laid out alone, at the page view's width and in
// its font, to its last row.
void BM_PageLaidOutOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    QTextDocument* shown = f.viewer->pageView()->document();
    qreal height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(shown->defaultFont());
        document->setDefaultTextOption(shown->defaultTextOption());
        document->setHtml(f.page);
        state.ResumeTiming();
        document->setTextWidth(shown->textWidth());
        height = layOutToTheEnd(document.get());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["page_height_px"] = height;
    peak.report(state);
}

// A screen holds its rows, the column heads and, on the first, the
// statement's head: at least ten pixels a row.
bool screenLaidOut(const CViewReportQN& viewer, qreal height)
{
    return height >= CViewReportQN::RowsPerScreen * 10 && viewer.screenCount() >= Rows / CViewReportQN::RowsPerScreen;
}

// The viewer's page built from the session and its first screen shown to
// its last row.
void BM_StatementBuiltAndLaidOut(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    const int sentBefore = f.logged.host->messages.size();
    qreal height = 0;
    for (auto _ : state) {
        f.viewer->InitData();
        height = layOutToTheEnd(f.viewer->pageView()->document());
        if (!screenLaidOut(*f.viewer, height)) {
            state.SkipWithError("the screen was not laid out to its end");
            break;
        }
    }
    state.counters["rows"] = Rows;
    state.counters["screens"] = f.viewer->screenCount();
    state.counters["page_height_px"] = height;
    state.counters["core_messages"] = f.logged.host->messages.size() - sentBefore;
    peak.report(state);
}

// A new window as the opener makes it: the page put in before the window is
// shown, then shown and its first screen laid out to its last row.
void BM_NewWindowBuiltAndLaidOut(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    const int sentBefore = f.logged.host->messages.size();
    qreal height = 0;
    for (auto _ : state) {
        auto viewer = std::make_unique<CViewReportQN>(4, f.session, nullptr);
        viewer->InitData();
        viewer->show();
        QCoreApplication::processEvents();
        height = layOutToTheEnd(viewer->pageView()->document());
        const bool laidOut = screenLaidOut(*viewer, height);
        state.PauseTiming();
        viewer.reset();
        state.ResumeTiming();
        if (!laidOut) {
            state.SkipWithError("the screen was not laid out to its end");
            break;
        }
    }
    state.counters["rows"] = Rows;
    state.counters["page_height_px"] = height;
    state.counters["core_messages"] = f.logged.host->messages.size() - sentBefore;
    peak.report(state);
}
// One change of the open window's width, the statement laid out in it.
void BM_WidthChanged(benchmark::State& state)
{
    Fixture& f = fixture();
    f.viewer->InitData();
    layOutToTheEnd(f.viewer->pageView()->document());
    const CPeakResident peak;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        f.viewer->resize(wide ? 1100 : 1000, 540);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(layOutToTheEnd(f.viewer->pageView()->document()));
    }
    peak.report(state);
}

// The next screen of the open window shown and laid out to its last row,
// from the first screen to the last and round again.
void BM_NextScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    f.viewer->InitData();
    layOutToTheEnd(f.viewer->pageView()->document());
    const CPeakResident peak;
    qreal height = 0;
    for (auto _ : state) {
        f.viewer->ShowScreen((f.viewer->currentScreen() + 1) % f.viewer->screenCount());
        height = layOutToTheEnd(f.viewer->pageView()->document());
    }
    state.counters["screens"] = f.viewer->screenCount();
    state.counters["page_height_px"] = height;
    peak.report(state);
}

// The whole page as printing and saving take it from the open window.
void BM_PageForPrintAndSave(benchmark::State& state)
{
    Fixture& f = fixture();
    f.viewer->InitData();
    const CPeakResident peak;
    int size = 0;
    for (auto _ : state) {
        const QString html = f.viewer->PageHtml(QByteArrayLiteral("utf-8"));
        size = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    state.counters["html_kB"] = double(size) * 2 / 1024;
    peak.report(state);
}
} // namespace

// On a shared machine the least of five runs comes nearest to the work
// itself; the median shows how much the load moved it.
static double leastOf(const std::vector<double>& runs)
{
    return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end());
}

#define FX_STATEMENT_BENCHMARK(name)    \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)    \
        ->ComputeStatistics("min", leastOf)

FX_STATEMENT_BENCHMARK(BM_PageCopyOnly);
FX_STATEMENT_BENCHMARK(BM_PageParsedOnly);
FX_STATEMENT_BENCHMARK(BM_PageLaidOutOnly);
FX_STATEMENT_BENCHMARK(BM_StatementBuiltAndLaidOut);
FX_STATEMENT_BENCHMARK(BM_NewWindowBuiltAndLaidOut);
FX_STATEMENT_BENCHMARK(BM_WidthChanged);
FX_STATEMENT_BENCHMARK(BM_NextScreen);
FX_STATEMENT_BENCHMARK(BM_PageForPrintAndSave);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    return 0;
}
