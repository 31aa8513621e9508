// Tick to pixel: the whole terminal in this process (the staged tree, game
// mode, offscreen), timed from the replay server's write of a quote line to
// the end of the first paint of the quote table that shows that price, or
// a newer one that replaced it, in its instrument's row, over changed prices
// only; and the time from the switch to game mode to the first replayed
// price on screen. The second half: once logged in, the benchmark deals the
// smallest position in each pair quoted in dollars ("EUR vs. USD") through
// the dealing window's deal dialog, its confirmation page accepted, as long
// as the deals come through, and times the same writes of the pairs held to
// the end of the first paint of the dealing window's position tree whose row
// of that pair shows another profit (such a pair's profit moves with its own
// price only; every price of the pair written before that paint counts as
// shown). Beside them, without a goal: the same writes of EUR, the first
// instrument of the dealing window's mini-chart strip, to the end of the
// first paint of EUR's chart begun after each, and to the end of the first
// such paint that changed the chart's pixels (the chart repaints at once and
// marks the new price on its scale; its line takes the new point only on the
// chart module's one-second rebuild).
// A deal shows the dealt pair's chart in the strip: once the deals are done
// the benchmark presses EUR's button again, and prices written before EUR's
// chart shows again are not counted. Run at the shipped cycle and at a
// 20 ms cycle, each in a process of its own (the cycle is read when the
// replay module loads). The baseline of each run: a plain widget's update()
// to the end of its paint, in the same process.
//
// FX_T2P_PRICES sets how many changed prices each run waits for in each half
// (default 1000), FX_T2P_SECONDS the longest a run may take (default 1800: at
// the shipped cycle the replayed prices change about once a second, and the
// pairs held change far more seldom than all of them together, so the
// position half ends there with fewer). A run fails when it misses the goal
// or ends short of the prices asked for: shortened, both are lowered
// together (about one changed price a second at the shipped cycle).
#include "core/bench/terminal/dealer.h"
#include "core/bench/terminal/terminalhost.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int64_t nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- the server's writes ----------------------------------------------------

struct Written
{
    QString name;
    double price;
    int64_t at;
};

std::mutex g_mutex;
std::vector<Written> g_pending; // written, not yet seen painted
std::vector<Written> g_heldPending; // of the pairs the position tree holds, not yet seen there
std::vector<int64_t> g_chartPending; // of the strip chart's instrument, written before no chart paint yet
std::vector<int64_t> g_chartDrawnPending; // the same, written before no paint that changed the chart
QSet<QString> g_held; // the server's names of the pairs held
std::map<std::string, std::string> g_lastPrice;
std::map<QString, QString> g_shownName; // "EUR" -> "EUR/USD", from the server's instrument list
std::atomic<int> g_quotePort{0};
// The mini chart of the dealing window's first strip button, shown from
// the start: the server's "EUR".
const QString kChartInstrument = QStringLiteral("EUR");

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from < line.size()) {
        size_t end = line.find(' ', from);
        if (end == std::string::npos)
            end = line.size();
        if (end > from)
            out.push_back(line.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// The server's lines: "NAME L <time> <date> <value>" quotes, and the
// instrument list's "NAME LETTERS TYPE SHOWN DIGITS". A price equal to the
// instrument's last one changes no pixel and is not counted.
void noteWrite(int fd, const char* bytes, size_t length, int64_t at)
{
    sockaddr_in local;
    socklen_t size = sizeof(local);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET ||
        ntohs(local.sin_port) != g_quotePort.load())
        return;
    const std::string text(bytes, length);
    size_t from = 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        const std::vector<std::string> word = words(text.substr(from, end - from));
        from = end + 2;
        if (word.size() == 5 && word[2].find(':') == std::string::npos &&
            word[4].find_first_not_of("0123456789") == std::string::npos) {
            g_shownName[QString::fromStdString(word[0])] = QString::fromStdString(word[3]);
            continue;
        }
        if (word.size() < 4 || word[1].size() != 1 || word[2].find(':') == std::string::npos)
            continue;
        const std::string& price = word.back();
        std::string& previous = g_lastPrice[word[0]];
        if (previous == price)
            continue;
        previous = price;
        g_pending.push_back({QString::fromStdString(word[0]), std::atof(price.c_str()), at});
        if (g_held.contains(g_pending.back().name))
            g_heldPending.push_back(g_pending.back());
        if (g_pending.back().name == kChartInstrument) {
            g_chartPending.push_back(at);
            g_chartDrawnPending.push_back(at);
        }
    }
}

} // namespace

// The replay server's socket writes pass through here (the program exports
// it, so the modules' calls bind to it) on their way to the C library.
extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* buffer, size_t length, int flags)
{
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const Send real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    if (g_quotePort.load() != 0 && length > 0)
        noteWrite(fd, static_cast<const char*>(buffer), length, nowNs());
    return real(fd, buffer, length, flags);
}

namespace {

// ---- the paints -------------------------------------------------------------

class Application : public QApplication
{
public:
    using QApplication::QApplication;
    std::function<void(QObject*, int64_t)> painted;
    std::function<void(QObject*)> shown;
    // When the paint being reported began.
    int64_t paintBegan = 0;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        if (paint)
            paintBegan = nowNs();
        const bool result = QApplication::notify(receiver, event);
        if (paint && painted)
            painted(receiver, nowNs());
        if (event->type() == QEvent::Show && shown)
            shown(receiver);
        return result;
    }
};

bool isQuoteTable(const QTreeWidget* tree)
{
    return tree && std::strcmp(tree->metaObject()->className(), "CGUIListView") == 0;
}

// The row of the instrument (a cell that names it) shows the price in
// another cell, in the instrument's digits.
bool rowShows(const QTreeWidgetItem* item, const QString& name, double price)
{
    bool named = false;
    bool priced = false;
    for (int column = 0; column < item->columnCount(); ++column) {
        const QString cell = item->text(column).trimmed();
        if (cell == name) {
            named = true;
            continue;
        }
        bool number = false;
        const double value = cell.toDouble(&number);
        priced = priced || (number && std::fabs(value - price) <= 1e-7 * std::max(1.0, std::fabs(price)));
    }
    return named && priced;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[at];
}

// ---- the position half ------------------------------------------------------

using fxbench::positionTree;

// The server's name of a dollar pair from its row ("EUR for USD" -> "EUR",
// "USD for JPY" -> "JPY"); empty for a cross, whose profit moves with two prices.
QString dollarPairOf(const QTreeWidgetItem* row)
{
    const QStringList parts = row->text(2).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return QString();
    if (parts[2] == QLatin1String("USD"))
        return parts[0];
    if (parts[0] == QLatin1String("USD"))
        return parts[2];
    return QString();
}

// ---- the chart --------------------------------------------------------------

// The chart the strip shows now, null when none.
QWidget* shownStripChart()
{
    QWidget* strip = fxbench::findWidget("CListGraphArea", true);
    if (!strip)
        return nullptr;
    for (QWidget* chart : strip->findChildren<QWidget*>())
        if (chart->inherits("CVGraphWidget") && chart->isVisible())
            return chart;
    return nullptr;
}

// Shows EUR's chart as the trader does, with its strip button; null when
// the strip or the chart does not show.
QWidget* showChartInstrument()
{
    const QList<QWidget*> buttons = fxbench::chartButtons();
    if (buttons.isEmpty())
        return nullptr;
    fxbench::click(buttons.first());
    return shownStripChart();
}

bool isPartOf(QObject* receiver, const QWidget* chart)
{
    for (QObject* object = receiver; object && chart; object = object->parent())
        if (object == chart)
            return true;
    return false;
}

// The chart's pixels as its own paint left them in its window's backing
// store (the offscreen platform keeps it as an image); null elsewhere.
QImage chartPixels(QWidget* chart)
{
    QBackingStore* store = chart->window()->backingStore();
    const auto* image = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    if (!image)
        return QImage();
    const qreal ratio = image->devicePixelRatio();
    const QPoint at = chart->mapTo(chart->window(), QPoint(0, 0));
    return image->copy(QRect(at * ratio, chart->size() * ratio));
}

int envInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

int runCycle(int argc, char** argv, int cycleMs)
{
    const int wanted = envInt("FX_T2P_PRICES", 1000);
    const int longestMs = envInt("FX_T2P_SECONDS", 1800) * 1000;
    fxbench::TerminalHost terminal;
    Application application(argc, argv);
    if (!terminal.start(application, argc, argv)) {
        std::fprintf(stderr, "%s\n", qPrintable(terminal.error()));
        return 1;
    }
    fxbench::runEventLoop(2000);

    std::vector<double> latencies;
    std::vector<double> settled; // of prices written a second or more after the switch
    int64_t switched = 0;
    int64_t firstOnScreen = 0;
    int overtaken = 0; // reached the screen as a newer price of its instrument
    int neverShown = 0;
    int heldNeverShown = 0;
    std::vector<double> held; // the position half
    std::map<QString, QString> shownProfit; // pair -> its row's profit at the last paint
    std::vector<double> charted; // EUR's chart: each price to the end of the first paint begun after it
    std::vector<double> drawn; // and to the end of the first paint begun after it that changed the chart
    int chartNeverShown = 0;
    int chartNeverDrawn = 0;
    QPointer<QWidget> chart = showChartInstrument();
    bool chartSeen = !chart.isNull();
    QImage chartShown; // the chart's pixels after its last paint
    bool pixelsRead = true;
    const auto positionPainted = [&](QTreeWidget* tree, int64_t at) {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = tree->topLevelItem(row);
            const QString pair = dollarPairOf(item);
            if (!g_held.contains(pair))
                continue;
            QString& shown = shownProfit[pair];
            const QString profit = item->text(4);
            if (profit == shown)
                continue;
            shown = profit;
            // The row shows a new price: every price of the pair written
            // before this paint has reached it.
            auto kept = g_heldPending.begin();
            for (const Written& written : g_heldPending) {
                if (written.name == pair && written.at < at)
                    held.push_back(double(at - written.at) / 1e6);
                else
                    *kept++ = written;
            }
            g_heldPending.erase(kept, g_heldPending.end());
        }
    };
    // A deal shows the dealt pair's chart in the strip: what was written while
    // EUR's chart was not shown does not count.
    application.shown = [&](QObject* receiver) {
        if (receiver != chart)
            return;
        std::lock_guard<std::mutex> lock(g_mutex);
        g_chartPending.clear();
        g_chartDrawnPending.clear();
    };
    application.painted = [&](QObject* receiver, int64_t at) {
        auto* viewport = qobject_cast<QWidget*>(receiver);
        auto* tree = viewport ? qobject_cast<QTreeWidget*>(viewport->parentWidget()) : nullptr;
        if (tree && tree->viewport() == viewport && tree->inherits("CPositionTree")) {
            positionPainted(tree, at);
            return;
        }
        if (isPartOf(receiver, chart)) {
            if (!chart->isVisible())
                return;
            std::lock_guard<std::mutex> lock(g_mutex);
            const int64_t began = application.paintBegan;
            const auto reached = [&](std::vector<int64_t>& pending, std::vector<double>& into) {
                auto kept = pending.begin();
                for (const int64_t written : pending) {
                    if (written < began)
                        into.push_back(double(at - written) / 1e6);
                    else
                        *kept++ = written;
                }
                pending.erase(kept, pending.end());
            };
            reached(g_chartPending, charted);
            if (receiver != chart)
                return;
            QImage pixels = chartPixels(chart);
            pixelsRead = pixelsRead && !pixels.isNull();
            if (pixels != chartShown) {
                chartShown = std::move(pixels);
                reached(g_chartDrawnPending, drawn);
            }
            return;
        }
        if (!isQuoteTable(tree) || tree->viewport() != viewport)
            return;
        std::lock_guard<std::mutex> lock(g_mutex);
        // The newest written price each row shows now; it and every older
        // one of its instrument have reached the screen with this paint.
        std::map<QString, size_t> reached;
        for (size_t i = 0; i < g_pending.size(); ++i) {
            const Written& written = g_pending[i];
            const auto shownName = g_shownName.find(written.name);
            const QString& name = shownName == g_shownName.end() ? written.name : shownName->second;
            for (int row = 0; row < tree->topLevelItemCount(); ++row)
                if (rowShows(tree->topLevelItem(row), name, written.price)) {
                    reached[written.name] = i + 1;
                    break;
                }
        }
        // Instruments the table has no row for (it lists what its
        // configuration names) are not waited for.
        QSet<QString> rows;
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            for (int column = 0; column < tree->topLevelItem(row)->columnCount(); ++column)
                rows.insert(tree->topLevelItem(row)->text(column).trimmed());
        auto kept = g_pending.begin();
        for (size_t i = 0; i < g_pending.size(); ++i) {
            const auto shownName = g_shownName.find(g_pending[i].name);
            if (!rows.contains(shownName == g_shownName.end() ? g_pending[i].name : shownName->second))
                continue;
            const auto upTo = reached.find(g_pending[i].name);
            if (upTo != reached.end() && i < upTo->second) {
                if (firstOnScreen == 0)
                    firstOnScreen = at;
                latencies.push_back(double(at - g_pending[i].at) / 1e6);
                if (g_pending[i].at - switched >= 1000000000LL)
                    settled.push_back(latencies.back());
                if (i + 1 < upTo->second)
                    ++overtaken;
            } else {
                *kept++ = g_pending[i];
            }
        }
        g_pending.erase(kept, g_pending.end());
    };
    g_quotePort = fxbench::stagedQuotePort();
    switched = nowNs();
    if (!terminal.switchToGameMode()) {
        std::fprintf(stderr, "%s\n", qPrintable(terminal.error()));
        return 1;
    }
    // Every trade confirmation page is accepted as soon as it shows.
    auto confirmer = std::make_unique<fxbench::ConfirmationAcceptor>();
    bool dealt = false;
    QElapsedTimer clock;
    clock.start();
    while ((int(latencies.size()) < wanted || int(held.size()) < wanted) && clock.elapsed() < longestMs) {
        fxbench::runEventLoop(200);
        if (!chart && !dealt)
            chart = showChartInstrument();
        chartSeen = chartSeen || !chart.isNull();
        if (!dealt && positionTree()) {
            dealt = true;
            // The trader deals through the deal dialog, not the order wizard.
            fxbench::useDealDialog();
            // One position in each pair quoted in dollars that the deal
            // dialog lists; a deal that does not come through ends the round.
            QStringList dollarPairs;
            for (const QString& pair : fxbench::dealablePairs())
                if (pair.endsWith(QLatin1String(" vs. USD")))
                    dollarPairs << pair;
            for (const QString& pair : dollarPairs)
                if (!fxbench::dealPair(pair)) {
                    std::fprintf(stderr, "the deal of %s did not come through\n", qPrintable(pair));
                    break;
                }
            // The trader goes back to EUR's chart.
            chart = showChartInstrument();
            chartSeen = chartSeen || !chart.isNull();
            std::lock_guard<std::mutex> lock(g_mutex);
            if (QTreeWidget* tree = positionTree())
                for (int row = 0; row < tree->topLevelItemCount(); ++row)
                    if (!dollarPairOf(tree->topLevelItem(row)).isEmpty())
                        g_held.insert(dollarPairOf(tree->topLevelItem(row)));
            g_heldPending.clear();
            if (g_held.isEmpty()) {
                std::fprintf(stderr, "no dollar pair could be dealt\n");
                break;
            }
        }
        // A price no paint has shown for 10 s is not waited for.
        std::lock_guard<std::mutex> lock(g_mutex);
        const int64_t now = nowNs();
        const auto dropStale = [now](std::vector<int64_t>& pending) {
            const auto stale = std::remove_if(pending.begin(), pending.end(),
                                              [now](int64_t written) { return now - written > 10000000000LL; });
            const int dropped = int(pending.end() - stale);
            pending.erase(stale, pending.end());
            return dropped;
        };
        chartNeverShown += dropStale(g_chartPending);
        chartNeverDrawn += dropStale(g_chartDrawnPending);
        const auto stale = std::remove_if(g_pending.begin(), g_pending.end(),
                                          [now](const Written& written) { return now - written.at > 10000000000LL; });
        neverShown += int(g_pending.end() - stale);
        g_pending.erase(stale, g_pending.end());
        const auto heldStale = std::remove_if(g_heldPending.begin(), g_heldPending.end(), [now](const Written& written) {
            return now - written.at > 10000000000LL;
        });
        heldNeverShown += int(g_heldPending.end() - heldStale);
        g_heldPending.erase(heldStale, g_heldPending.end());
    }
    confirmer.reset();
    g_quotePort = 0;
    application.painted = nullptr;
    application.shown = nullptr;

    // The baseline: a plain widget's update() to the end of its paint.
    std::vector<double> base;
    {
        QWidget plain;
        plain.resize(200, 100);
        plain.show();
        fxbench::runEventLoop(200);
        int64_t asked = 0;
        bool done = false;
        application.painted = [&](QObject* receiver, int64_t at) {
            if (receiver == &plain && asked != 0 && !done) {
                base.push_back(double(at - asked) / 1e6);
                done = true;
            }
        };
        for (int i = 0; i < wanted; ++i) {
            done = false;
            asked = nowNs();
            plain.update();
            QElapsedTimer wait;
            wait.start();
            while (!done && wait.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        application.painted = nullptr;
    }
    terminal.stop();

    std::printf("cycle %5d ms: game mode switched on to the first replayed price on screen %.0f ms\n", cycleMs,
                firstOnScreen ? double(firstOnScreen - switched) / 1e6 : -1.0);
    std::printf(
        "cycle %5d ms: %5zu changed prices on screen (%d of them first as a newer price, %d never)"
        "  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms | baseline update() to paint: median %7.3f ms"
        "  p99 %7.3f ms\n",
        cycleMs, latencies.size(), overtaken, neverShown, percentile(latencies, 0.5), percentile(latencies, 0.9),
        percentile(latencies, 0.99), percentile(latencies, 1.0), percentile(base, 0.5), percentile(base, 0.99));
    std::printf("cycle %5d ms: the %zu of them written a second or more after the switch: median %7.3f ms  p99 %7.3f ms"
                "  max %7.3f ms\n",
                cycleMs, settled.size(), percentile(settled, 0.5), percentile(settled, 0.99), percentile(settled, 1.0));
    QStringList pairs = g_held.values();
    pairs.sort();
    std::printf("cycle %5d ms: position rows of %s: %5zu changed prices on screen (%d never)  median %7.3f ms"
                "  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
                cycleMs, qPrintable(pairs.join(QLatin1Char(','))), held.size(), heldNeverShown, percentile(held, 0.5),
                percentile(held, 0.9), percentile(held, 0.99), percentile(held, 1.0));
    if (!chartSeen)
        std::printf("cycle %5d ms: the dealing window's mini chart of %s did not show\n", cycleMs,
                    qPrintable(kChartInstrument));
    std::printf("cycle %5d ms: the dealing window's mini chart of %s (no goal): %5zu changed prices to the end of the "
                "first paint of it begun after them (%d never)  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms"
                "  max %7.3f ms\n",
                cycleMs, qPrintable(kChartInstrument), charted.size(), chartNeverShown, percentile(charted, 0.5),
                percentile(charted, 0.9), percentile(charted, 0.99), percentile(charted, 1.0));
    if (pixelsRead)
        std::printf("cycle %5d ms: the same chart, to the end of the first paint begun after them that changed its "
                    "pixels (the price's mark on the scale; the line takes the new point on the chart module's "
                    "one-second rebuild): %5zu (%d never)  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
                    cycleMs, drawn.size(), chartNeverDrawn, percentile(drawn, 0.5), percentile(drawn, 0.9),
                    percentile(drawn, 0.99), percentile(drawn, 1.0));
    else
        std::printf("cycle %5d ms: the chart's pixels cannot be read on this platform\n", cycleMs);
    // The goal holds for the quote table and for the position rows alike.
    const auto meets = [](const std::vector<double>& values) {
        return !values.empty() && percentile(values, 0.5) <= 5.0 && percentile(values, 0.99) <= 20.0;
    };
    const bool met = meets(latencies) && meets(held);
    std::printf("cycle %5d ms: verdict: %s (quote table median %.3f ms, p99 %.3f ms; position rows median %.3f ms, "
                "p99 %.3f ms; goal: median <= 5 ms, p99 <= 20 ms)\n",
                cycleMs, met ? "met" : "MISSED", percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(held, 0.5), percentile(held, 0.99));
    // Two held pairs change a few hundred times in the longest run at the
    // shipped cycle: the position half fails the run only when it measured nothing.
    const bool enough = int(latencies.size()) >= wanted;
    if (!enough)
        std::printf("cycle %5d ms: only %zu of the %d changed prices asked for (FX_T2P_PRICES) came within the %d s "
                    "allowed (FX_T2P_SECONDS)\n",
                    cycleMs, latencies.size(), wanted, longestMs / 1000);
    if (held.empty())
        std::printf("cycle %5d ms: no changed price of a held pair reached the position rows\n", cycleMs);
    std::fflush(stdout);
    return enough && !held.empty() && met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* cycle = std::getenv("FX_T2P_CYCLE"))
        return runCycle(argc, argv, std::atoi(cycle));
    std::printf("Tick to pixel: the replay server's write of a quote line to the end of the quote table's paint "
                "showing it, and of the position tree's paint showing the row of a held pair at that price (goal: "
                "median <= 5 ms, p99 <= 20 ms)\n");
    std::fflush(stdout);
    int result = 0;
    for (const int cycle : {1000, 20}) {
        const pid_t child = fork();
        if (child == 0) {
            const std::string value = std::to_string(cycle);
            setenv("FX_T2P_CYCLE", value.c_str(), 1);
            setenv("FX_GM_REPLAY_CYCLE_MS", value.c_str(), 1);
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result = 1;
    }
    return result;
}
