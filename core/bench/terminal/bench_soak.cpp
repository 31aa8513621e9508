// Soak: the whole terminal in this process (the staged tree, game mode at the
// shipped one-second replay, offscreen) left running with the quote table,
// the news panel and the dealing window's mini charts on screen and one
// position open, dealt through the deal dialog. Measured meanwhile:
// - resident memory once the first minutes have settled and at the end (the
//   growth between them), against the process's own resident memory with
//   only Qt and one shown window, before the terminal started;
// - a 50 ms timer on the GUI thread: the latest any pass came;
// - the replay's steps, from the replay server's writes of quote lines: how
//   far they ran behind one per second over the run;
// - the processor time of the whole process after the settling, against a
//   bare Qt event loop of the same process.
// Every minute the mini chart shown switches between the strip's first two
// instruments, as a trader glancing at both does.
//
// FX_SOAK_SECONDS sets the run (default 3600), FX_SOAK_SETTLE_SECONDS the
// settling (default 300).
#include "core/bench/terminal/dealer.h"
#include "core/bench/terminal/terminalhost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int64_t nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- the replay's steps -----------------------------------------------------

const int64_t kStepNs = 1000000000LL;
std::atomic<int> g_quotePort{0};

// A step writes its prices together; writes further apart than half a step
// are steps apart, as many as the gap rounds to. What the gaps miss of whole
// steps is the drift.
struct Steps
{
    std::mutex mutex;
    int64_t first = 0;
    int64_t last = 0;
    int64_t steps = 0;
    double worstGapMs = 0;

    void note(int64_t at)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (first == 0) {
            first = last = at;
            return;
        }
        const int64_t gap = at - last;
        if (gap < kStepNs / 2)
            return;
        steps += (gap + kStepNs / 2) / kStepNs;
        worstGapMs = std::max(worstGapMs, double(gap) / 1e6);
        last = at;
    }
    // Seconds the replay fell behind (positive) one step per second.
    double driftSeconds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return double(last - first - steps * kStepNs) / 1e9;
    }
};
Steps g_steps;

// A quote line: "NAME L <time> <date> <value>".
bool hasQuoteLine(const char* bytes, size_t length)
{
    const std::string text(bytes, length);
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 2;
        const size_t space = line.find(' ');
        if (space != std::string::npos && line.size() > space + 3 && line[space + 2] == ' ' &&
            line.find(':', space) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// The replay server's socket writes pass through here (the program exports
// it, so the modules' calls bind to it) on their way to the C library.
extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* buffer, size_t length, int flags)
{
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const Send real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    const int port = g_quotePort.load();
    if (port != 0 && length > 0) {
        const int64_t at = nowNs();
        sockaddr_in local;
        socklen_t size = sizeof(local);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 && local.sin_family == AF_INET &&
            ntohs(local.sin_port) == port && hasQuoteLine(static_cast<const char*>(buffer), length))
            g_steps.note(at);
    }
    return real(fd, buffer, length, flags);
}

namespace {

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double cpuMs()
{
    rusage use;
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
        double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

int envSeconds(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// The GUI thread's lateness: how much later than its 50 ms each pass came.
class Watchdog
{
public:
    Watchdog()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const int64_t now = nowNs();
            const double late = double(now - m_last) / 1e6 - 50.0;
            m_last = now;
            if (late > m_worstMs) {
                m_worstMs = late;
                m_worstAt = double(now - m_started) / 1e9;
            }
            if (late > 250.0)
                ++m_over;
        });
    }
    void start()
    {
        m_started = m_last = nowNs();
        m_timer.start(50);
    }
    double worstMs() const { return m_worstMs; }
    double worstAtSeconds() const { return m_worstAt; }
    int over() const { return m_over; }

private:
    QTimer m_timer;
    int64_t m_started = 0;
    int64_t m_last = 0;
    double m_worstMs = 0;
    double m_worstAt = 0;
    int m_over = 0;
};

QWidget* visibleWidget(const char* className)
{
    return fxbench::findWidget(className, true);
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = envSeconds("FX_SOAK_SECONDS", 3600);
    const int settleSeconds = std::min(envSeconds("FX_SOAK_SETTLE_SECONDS", 300), seconds);
    fxbench::TerminalHost terminal;
    QApplication application(argc, argv);

    // The baselines: this process with Qt and one shown window, idle.
    double baseResidentMb = 0;
    double baseCpuMsPerSecond = 0;
    {
        QWidget plain;
        plain.resize(200, 100);
        plain.show();
        fxbench::runEventLoop(500);
        const double before = cpuMs();
        fxbench::runEventLoop(10000);
        baseCpuMsPerSecond = (cpuMs() - before) / 10.0;
        baseResidentMb = residentMb();
    }

    // The modules stop while the application still lives.
    const auto fail = [&terminal](const QString& why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        terminal.stop();
        return 1;
    };
    if (!terminal.start(application, argc, argv))
        return fail(terminal.error());
    fxbench::runEventLoop(2000);
    if (!terminal.switchToGameMode())
        return fail(terminal.error());
    Watchdog watchdog;
    watchdog.start();
    QElapsedTimer clock;
    clock.start();

    // The position, once the dealing window has logged in.
    fxbench::ConfirmationAcceptor acceptor;
    if (!fxbench::waitFor([] { return fxbench::positionTree() != nullptr; }, 60000))
        return fail(QStringLiteral("the dealing window did not log in"));
    fxbench::useDealDialog();
    const QStringList pairs = fxbench::dealablePairs();
    const QString pair = pairs.contains(QStringLiteral("EUR vs. USD")) ? QStringLiteral("EUR vs. USD")
                                                                        : (pairs.isEmpty() ? QString() : pairs.first());
    if (pair.isEmpty() || !fxbench::dealPair(pair))
        return fail(QStringLiteral("the deal of %1 did not come through").arg(pair));
    const char* missing = nullptr;
    if (!visibleWidget("CGUIListView"))
        missing = "the quote table";
    else if (!visibleWidget("fx_news::CNewsListView"))
        missing = "the news panel";
    else if (fxbench::chartButtons().size() < 2 || !visibleWidget("CListGraphArea"))
        missing = "the mini charts";
    if (missing) {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->isVisible())
                std::fprintf(stderr, "shown: %s\n", widget->metaObject()->className());
        return fail(QStringLiteral("%1 did not show").arg(QLatin1String(missing)));
    }
    // The steps are counted from here: the first quotes after the switch
    // answer the connections, not the replay's clock.
    g_quotePort = fxbench::stagedQuotePort();
    std::printf("Soak: %d s of game mode at the one-second replay; %s dealt, %d position row(s)\n", seconds,
                qPrintable(pair), fxbench::positionTree()->topLevelItemCount());
    std::fflush(stdout);

    int shownChart = 0;
    QTimer charts;
    QObject::connect(&charts, &QTimer::timeout, [&shownChart] {
        const QList<QWidget*> buttons = fxbench::chartButtons();
        if (buttons.size() < 2)
            return;
        QWidget* strip = buttons[0]->parentWidget();
        const auto shown = [strip] {
            for (QWidget* child : strip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (!child->inherits("CGraphButton") && child->isVisible())
                    return child;
            return static_cast<QWidget*>(nullptr);
        };
        QWidget* before = shown();
        shownChart = 1 - shownChart;
        fxbench::click(buttons[shownChart]);
        if (shown() == before)
            std::printf("the strip's button %d did not change the chart shown\n", shownChart + 1);
    });
    charts.start(60000);

    double settledResidentMb = 0;
    double settledCpuMs = 0;
    int64_t settledAt = 0;
    double peakResidentMb = 0;
    int minute = 0;
    while (clock.elapsed() < int64_t(seconds) * 1000) {
        fxbench::runEventLoop(1000);
        const double resident = residentMb();
        peakResidentMb = std::max(peakResidentMb, resident);
        if (settledAt == 0 && clock.elapsed() >= int64_t(settleSeconds) * 1000) {
            settledAt = nowNs();
            settledCpuMs = cpuMs();
            settledResidentMb = resident;
            std::printf("%6.0f s: resident %.1f MB (settled)\n", clock.elapsed() / 1e3, resident);
            std::fflush(stdout);
        }
        if (clock.elapsed() / 60000 > minute) {
            minute = int(clock.elapsed() / 60000);
            std::printf("%6.0f s: resident %.1f MB, watchdog worst %.1f ms late, replay drift %+.3f s\n",
                        clock.elapsed() / 1e3, resident, watchdog.worstMs(), g_steps.driftSeconds());
            std::fflush(stdout);
        }
    }
    const double endCpuMs = cpuMs();
    const double endResidentMb = residentMb();
    const double spanSeconds = double(nowNs() - settledAt) / 1e9;
    const double cpuPercent = (endCpuMs - settledCpuMs) / spanSeconds / 10.0;
    const double growth = settledResidentMb > 0 ? (endResidentMb - settledResidentMb) / settledResidentMb * 100.0 : 0;
    const double drift = g_steps.driftSeconds();
    g_quotePort = 0;
    charts.stop();

    std::printf("resident after %d s     %8.1f MB | baseline (Qt and one window) %.1f MB\n", settleSeconds,
                settledResidentMb, baseResidentMb);
    std::printf("resident at the end     %8.1f MB (peak %.1f MB), growth %+.1f %%  goal: growth < 10 %% and "
                "under 150 MB: %s\n",
                endResidentMb, peakResidentMb, growth, verdict(growth < 10.0 && peakResidentMb < 150.0));
    std::printf("watchdog (50 ms)        worst pass %.1f ms late at %.0f s, %d pass(es) over 250 ms  goal: none "
                "over 250 ms: %s\n",
                watchdog.worstMs(), watchdog.worstAtSeconds(), watchdog.over(), verdict(watchdog.over() == 0));
    std::printf("replay                  %lld steps, drift %+.3f s, longest gap %.0f ms  goal: drift under 1 s: %s\n",
                static_cast<long long>(g_steps.steps), drift, g_steps.worstGapMs, verdict(std::fabs(drift) < 1.0));
    std::printf("CPU after the settling  %8.2f %% of a core | baseline (bare Qt loop) %.2f %%  goal: under 3 %%: "
                "%s\n",
                cpuPercent, baseCpuMsPerSecond / 10.0, verdict(cpuPercent < 3.0));
    std::fflush(stdout);
    terminal.stop();
    return 0;
}
