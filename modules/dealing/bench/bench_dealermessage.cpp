// The dealer message window with the heaviest texts one packet 47 carries
// (32,767 characters), each new window shown, laid out to its end and
// painted, beside a baseline of the same run: the same length of plain words.
// Measured: the heaviest markup still shown as markup (tables nested as deep
// as allowed, the innermost one filling the packet), a text nested past the
// bound (shown as plain text, once found by the first look at its tags and
// once only by its parse), and one more message in a window that keeps as
// much as it may. Each row prints its ratio to the baseline ("x_plain").
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/widgets/servertextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
constexpr int PacketCharacters = 32767;

QString plainWords()
{
    QString text;
    while (text.size() + 6 <= PacketCharacters)
        text += QStringLiteral("words ");
    return text;
}

// Tables nested as deep as the window shows as markup; the innermost fills
// the packet with rows of two cells.
QString tablesAtTheBound()
{
    QString head;
    QString tail = QStringLiteral("</table>");
    for (int i = 1; i < dealing::MaxServerTableNesting; ++i) {
        head += QStringLiteral("<table><tr><td>");
        tail += QStringLiteral("</td></tr></table>");
    }
    head += QStringLiteral("<table>");
    const QString row = QStringLiteral("<tr><td>EUR</td><td>1.2345</td></tr>");
    while (head.size() + row.size() + tail.size() <= PacketCharacters)
        head += row;
    return head + tail;
}

// Tables nested as deep as the packet allows.
QString deepTables()
{
    QString text;
    while (text.size() + 33 <= PacketCharacters)
        text = QStringLiteral("<table><tr><td>") + text + QStringLiteral("</td></tr></table>");
    return text;
}

// The same depth with every closing tag inside an attribute value, where
// only the parse tells that nothing closes.
QString deepTablesClosedInAttributes()
{
    QString text;
    const QString level = QStringLiteral("<table><tr><td><a title=\"</table>\">x</a>");
    while (text.size() + level.size() <= PacketCharacters)
        text += level;
    return text;
}

double& baselineMs()
{
    static double ms = 0;
    return ms;
}

void layOutAndPaint(CMyDealerMessage& window)
{
    QTextDocument* document = window.view()->document();
    benchmark::DoNotOptimize(document->documentLayout()->pageCount());
    benchmark::DoNotOptimize(window.grab().isNull());
}

template <class Work> void timed(benchmark::State& state, Work work, bool baseline = false)
{
    double total = 0;
    long runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    const double mean = runs ? total / double(runs) : 0;
    if (baseline)
        baselineMs() = mean;
    if (baselineMs() > 0)
        state.counters["x_plain"] = mean / baselineMs();
}

void shownAlone(benchmark::State& state, const QString& text, bool baseline = false)
{
    timed(
        state,
        [&] {
            CMyDealerMessage window(nullptr, text, nullptr);
            window.show();
            layOutAndPaint(window);
        },
        baseline);
    state.counters["characters"] = text.size();
}

void BM_PlainWords(benchmark::State& state)
{
    shownAlone(state, plainWords(), true);
}

void BM_TablesAtTheBound(benchmark::State& state)
{
    shownAlone(state, tablesAtTheBound());
}

void BM_DeepTablesShownPlain(benchmark::State& state)
{
    shownAlone(state, deepTables());
}

void BM_DeepTablesFoundByTheParse(benchmark::State& state)
{
    shownAlone(state, deepTablesClosedInAttributes());
}

// A window that keeps as much as it may, and one more heavy message.
void BM_OneMoreInAFullWindow(benchmark::State& state)
{
    const QString heavy = tablesAtTheBound();
    CMyDealerMessage window(nullptr, heavy, nullptr);
    window.show();
    for (int i = 0; i < 3; ++i)
        window.AddMessage(heavy + QString::number(i));
    layOutAndPaint(window);
    int next = 3;
    timed(state, [&] {
        window.AddMessage(heavy + QString::number(next++));
        layOutAndPaint(window);
    });
    state.counters["kept"] = window.messages().size();
}
} // namespace

#define FX_MESSAGE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(2.0)

FX_MESSAGE_BENCHMARK(BM_PlainWords);
FX_MESSAGE_BENCHMARK(BM_TablesAtTheBound);
FX_MESSAGE_BENCHMARK(BM_DeepTablesShownPlain);
FX_MESSAGE_BENCHMARK(BM_DeepTablesFoundByTheParse);
FX_MESSAGE_BENCHMARK(BM_OneMoreInAFullWindow);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
