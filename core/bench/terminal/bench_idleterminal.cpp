// What an idle terminal costs the machine: the staged tree's program start
// (every module, the main window, offscreen), left alone first offline and
// then in game mode with the replay running and nobody dealing. Each figure
// stands beside a bare Qt event loop of the same process, idle as long.
//
// FX_IDLE_SECONDS sets the game-mode span (default 120), FX_IDLE_BASE_SECONDS
// the baseline and offline spans (default 10).
#include "core/bench/terminal/terminalhost.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

struct Usage
{
    double cpuMs = 0;
    long switches = 0;

    static Usage now()
    {
        rusage use;
        getrusage(RUSAGE_SELF, &use);
        Usage out;
        out.cpuMs = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
            double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
        out.switches = use.ru_nvcsw + use.ru_nivcsw;
        return out;
    }
};

struct Figure
{
    const char* what;
    int seconds;
    double cpuMsPerSecond;
    double switchesPerSecond;
};

// Runs the event loop for the span and measures the whole process meanwhile.
Figure idleFor(const char* what, int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const Usage before = Usage::now();
    loop.exec();
    const Usage after = Usage::now();
    return {what, seconds, (after.cpuMs - before.cpuMs) / seconds, double(after.switches - before.switches) / seconds};
}

int envSeconds(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

void print(const Figure& figure, const Figure& base)
{
    std::printf("%-34s %5d s %10.2f ms/s %7.3f %% of a core %9.1f switches/s   (%.1f x the bare loop)\n", figure.what,
                figure.seconds, figure.cpuMsPerSecond, figure.cpuMsPerSecond / 10.0, figure.switchesPerSecond,
                base.cpuMsPerSecond > 0 ? figure.cpuMsPerSecond / base.cpuMsPerSecond : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const int gameSeconds = envSeconds("FX_IDLE_SECONDS", 120);
    const int baseSeconds = envSeconds("FX_IDLE_BASE_SECONDS", 10);
    fxbench::TerminalHost terminal;
    QApplication application(argc, argv);

    const Figure base = idleFor("bare Qt event loop", baseSeconds);

    if (!terminal.start(application, argc, argv)) {
        std::fprintf(stderr, "%s\n", qPrintable(terminal.error()));
        return 1;
    }
    fxbench::runEventLoop(3000);
    const Figure offline = idleFor("terminal offline", baseSeconds);

    if (!terminal.switchToGameMode()) {
        std::fprintf(stderr, "%s\n", qPrintable(terminal.error()));
        return 1;
    }
    fxbench::runEventLoop(5000);
    const Figure game = idleFor("terminal in game mode, no dealing", gameSeconds);

    std::printf("Idle cost of the whole process (CPU time of all its threads per second of wall time)\n");
    print(base, base);
    print(offline, base);
    print(game, base);
    const bool met = game.cpuMsPerSecond < 10.0;
    std::printf("verdict: %s (game mode %.2f ms/s, %.3f %% of a core; goal under 10 ms/s, 1 %% of a core)\n",
                met ? "met" : "MISSED", game.cpuMsPerSecond, game.cpuMsPerSecond / 10.0);
    std::fflush(stdout);
    terminal.stop();
    return met ? 0 : 1;
}
