// The statement window with a 5,000-row statement: the page built
// (GenerateReport and the statement's rows) and laid out to its last line in
// the viewer's page view, beside two baselines of the same run: a copy of
// the same page text, the same page parsed into a bare document that is
// never laid out, and that document laid out alone at the page view's width.
// A new window is measured too, filled before it is shown, as its opener
// does. The peak resident memory of the process during each is reported, with
// its growth over what the process held when the benchmark started.
//
// The statement's tables are still empty in the report data, so the rows
// are made here, one per operation, in the shape a statement table has
// (text cells of class corrData, so a spreadsheet keeps them as text).
#include "modules/dealing/tests/dealbase/loggedsession.h"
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

// The statement's operations as table rows.
QString statementRows()
{
    static const char* const pairs[] = {"EUR/USD", "GBP/USD", "USD/JPY", "USD/CHF", "AUD/USD", "EUR/JPY"};
    QString html;
    html.reserve(Rows * 360);
    html += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\"><tr><th>Time</th><th>Ticket</th>"
                           "<th>Operation</th><th>Currency pair</th><th>Trade size</th><th>Price</th>"
                           "<th>P/L</th><th>Balance</th></tr>");
    double balance = 5000;
    for (int i = 0; i < Rows; ++i) {
        const double profit = ((i * 37) % 200 - 100) / 4.0;
        balance += profit;
        html += QStringLiteral("<tr><td class=\"corrData\">14.12.2026 %1:%2:%3</td><td>%4</td><td>%5</td>"
                               "<td class=\"corrData\">%6</td><td>%7</td><td>%8</td><td>%9</td><td>%10</td></tr>")
                    .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(100000 + i)
                    .arg(i % 2 ? QStringLiteral("Sell") : QStringLiteral("Buy"))
                    .arg(QLatin1String(pairs[i % 6]))
                    .arg((i % 9 + 1) * 10000)
                    .arg(1.2 + (i % 500) / 10000.0, 0, 'f', 4)
                    .arg(profit, 0, 'f', 2)
                    .arg(balance, 0, 'f', 2);
    }
    html += QStringLiteral("</table>");
    return html;
}

// The page with its rows: the viewer's page, the rows before the end of the
// document.
QString pageWithRows(const QString& page, const QString& rows)
{
    QString out = page;
    out.insert(out.size() - int(std::strlen("</html>")), rows);
    return out;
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

// The dealing tests' session and host, in game mode; the session is not
// logged in, and the measured work sends nothing through the host.
struct Fixture
{
    dealingtest::CLoggedSession logged;
    CIdsObject* session = logged.session.get();
    std::unique_ptr<CViewReportQN> viewer;
    QString rows;
    QString page;

    Fixture()
    {
        logged.host->mode = 1;
        session->reports().startBalance = 5000;
        session->reports().endBalance = 4986.5;
        viewer = std::make_unique<CViewReportQN>(4, session, nullptr);
        viewer->show();
        QCoreApplication::processEvents();
        rows = statementRows();
        page = pageWithRows(viewer->GenerateReport(), rows);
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

// The viewer's page built from the session and shown to its last row.
void BM_StatementBuiltAndLaidOut(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    const int sentBefore = f.logged.host->messages.size();
    qreal height = 0;
    for (auto _ : state) {
        const QString page = pageWithRows(f.viewer->GenerateReport(), statementRows());
        f.viewer->pageView()->setHtml(page);
        height = layOutToTheEnd(f.viewer->pageView()->document());
        if (height < Rows * 10) {
            state.SkipWithError("the statement was not laid out to its end");
            break;
        }
    }
    state.counters["rows"] = Rows;
    state.counters["page_height_px"] = height;
    state.counters["core_messages"] = f.logged.host->messages.size() - sentBefore;
    peak.report(state);
}

// A new window as the opener makes it: the page put in before the window is
// shown, then shown and laid out to its last row.
void BM_NewWindowBuiltAndLaidOut(benchmark::State& state)
{
    Fixture& f = fixture();
    const CPeakResident peak;
    const int sentBefore = f.logged.host->messages.size();
    qreal height = 0;
    for (auto _ : state) {
        auto viewer = std::make_unique<CViewReportQN>(4, f.session, nullptr);
        viewer->pageView()->setHtml(pageWithRows(viewer->GenerateReport(), statementRows()));
        viewer->show();
        QCoreApplication::processEvents();
        height = layOutToTheEnd(viewer->pageView()->document());
        state.PauseTiming();
        viewer.reset();
        state.ResumeTiming();
        if (height < Rows * 10) {
            state.SkipWithError("the statement was not laid out to its end");
            break;
        }
    }
    state.counters["rows"] = Rows;
    state.counters["page_height_px"] = height;
    state.counters["core_messages"] = f.logged.host->messages.size() - sentBefore;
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
