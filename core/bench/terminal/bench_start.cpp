// Start-up: the staged tradeterm (offscreen, a private home, the shipped
// configuration) against a Qt Widgets program that shows one main window,
// started alternately, each timed from the exec to the first paint of its
// main window and to the last paint of that window's first second, with the
// repaint passes and paint events of that second, and the processor time
// each used up to its first paint (which a busy machine moves far less than
// the elapsed times). A paint probe preloaded into both notes the paints
// (paintprobe.cpp).
//
// FX_START_RUNS sets the runs of each program (default 7); one run of each
// before them warms the file cache and makes the terminal's per-user files.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int64_t monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start
{
    bool ok = false;
    double firstPaintMs = 0;
    double lastPaintMs = 0;
    int passes = 0;
    int events = 0;
    double cpuToFirstMs = 0;
};

Start run(const QString& program, const QString& home, const QString& work)
{
    const QString report = work + "/paints.txt";
    QFile::remove(report);
    const std::string path = program.toStdString();
    const int64_t started = monotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(work.toLocal8Bit().constData()) != 0)
            _exit(126);
        setenv("HOME", home.toLocal8Bit().constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LD_PRELOAD", FX_PAINT_PROBE, 1);
        setenv("FX_PAINT_PROBE_FILE", report.toLocal8Bit().constData(), 1);
        // The programs' own chatter would drown the table.
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
            (void)quiet;
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout))
            (void)quiet;
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execv(path.c_str(), argv);
        _exit(127);
    }
    Start out;
    if (child < 0)
        return out;
    // The probe ends the program a second after its first paint; one that
    // never paints is ended after a minute.
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 6000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return out;
        }
        usleep(10000);
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    long long first = 0;
    long long last = 0;
    long long cpu = 0;
    if (std::sscanf(file.readAll().constData(), "%lld %lld %d %d %lld", &first, &last, &out.passes, &out.events,
                    &cpu) != 5)
        return out;
    out.cpuToFirstMs = double(cpu) / 1e6;
    out.ok = true;
    out.firstPaintMs = double(first - started) / 1e6;
    out.lastPaintMs = double(last - started) / 1e6;
    return out;
}

template <typename Pick> double median(const std::vector<Start>& runs, Pick pick)
{
    std::vector<double> values;
    for (const Start& start : runs)
        values.push_back(double(pick(start)));
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main()
{
    const char* countText = std::getenv("FX_START_RUNS");
    const int count = countText && std::atoi(countText) > 0 ? std::atoi(countText) : 7;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const QString home = scratch.path() + "/home";
    const QString work = scratch.path() + "/run";
    QDir().mkpath(home);
    QDir().mkpath(work + "/temp");
    QDir().mkpath(work + "/Temp");
    const QString terminal = QStringLiteral(FX_BENCH_ROOT "/bin/tradeterm");
    const QString minimal = QStringLiteral(FX_MINIMAL_WINDOW);

    std::vector<Start> terminalRuns;
    std::vector<Start> minimalRuns;
    run(minimal, home, work);
    run(terminal, home, work);
    for (int i = 0; i < count; ++i) {
        const Start small = run(minimal, home, work);
        const Start full = run(terminal, home, work);
        if (!small.ok || !full.ok) {
            std::fprintf(stderr, "a run did not paint its main window\n");
            return 1;
        }
        minimalRuns.push_back(small);
        terminalRuns.push_back(full);
    }

    const auto first = [](const Start& s) { return s.firstPaintMs; };
    const auto last = [](const Start& s) { return s.lastPaintMs; };
    const auto passes = [](const Start& s) { return s.passes; };
    const auto events = [](const Start& s) { return s.events; };
    const auto cpu = [](const Start& s) { return s.cpuToFirstMs; };
    std::printf("Start, medians of %d runs each (exec to the main window's paints; goal: at most 10 paints in the "
                "first second)\n",
                count);
    std::printf("%-22s %14s %22s %20s %20s %22s\n", "", "first paint", "last paint, 1st second", "repaint passes",
                "paint events", "CPU to the first paint");
    std::printf("%-22s %11.1f ms %19.1f ms %20.0f %20.0f %19.1f ms\n", "one-window Qt program",
                median(minimalRuns, first), median(minimalRuns, last), median(minimalRuns, passes),
                median(minimalRuns, events), median(minimalRuns, cpu));
    std::printf("%-22s %11.1f ms %19.1f ms %20.0f %20.0f %19.1f ms\n", "tradeterm", median(terminalRuns, first),
                median(terminalRuns, last), median(terminalRuns, passes), median(terminalRuns, events),
                median(terminalRuns, cpu));
    const double base = median(minimalRuns, first);
    std::printf("tradeterm / minimal to the first paint: %.2f x\n",
                base > 0 ? median(terminalRuns, first) / base : 0.0);
    const double cpuBase = median(minimalRuns, cpu);
    std::printf("tradeterm / minimal, CPU to the first paint: %.2f x\n",
                cpuBase > 0 ? median(terminalRuns, cpu) / cpuBase : 0.0);
    // The ratio to the one-window program is shown, not judged: the terminal
    // must load its ten plug-ins and the XML library before its first window,
    // which sets the floor of that figure. The paints of the first second are
    // the terminal's own to keep down.
    const double paints = median(terminalRuns, passes);
    const bool met = paints <= 10;
    std::printf("verdict: %s (%.0f repaint passes of the main window in its first second; goal at most 10)\n",
                met ? "met" : "MISSED", paints);
    return met ? 0 : 1;
}
