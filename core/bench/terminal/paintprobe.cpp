// Loaded into a program started by bench_start (LD_PRELOAD): from the
// moment the application object exists it notes every paint of the first
// main window (a QMainWindow) for one second after its first paint, then
// writes the first and last paint, the repaint passes and the paint events
// of that second and the processor time the process had used up to its first
// paint to FX_PAINT_PROBE_FILE, and ends the process. Times are on the
// system's monotonic clock, shared with the benchmark that started it; the
// processor time is the one figure a busy machine hardly moves.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int64_t monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class Probe : public QObject
{
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            // Each starts a repaint pass of its window.
            if (m_window && (receiver == m_window || receiver == m_window->windowHandle()))
                m_newPass = true;
            break;
        case QEvent::Paint:
            notePaint(receiver);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void notePaint(QObject* receiver)
    {
        if (!receiver->isWidgetType())
            return;
        QWidget* top = static_cast<QWidget*>(receiver)->window();
        if (!m_window) {
            if (!qobject_cast<QMainWindow*>(top))
                return;
            m_window = top;
            m_first = monotonicNs();
            m_cpuToFirst = cpuNs();
            m_newPass = true;
            QTimer::singleShot(1000, this, [this] { finish(); });
        }
        if (top != m_window)
            return;
        const int64_t at = monotonicNs();
        if (at - m_first > 1000000000LL)
            return;
        m_last = at;
        ++m_events;
        if (m_newPass) {
            ++m_passes;
            m_newPass = false;
        }
    }

    void finish()
    {
        if (const char* path = std::getenv("FX_PAINT_PROBE_FILE")) {
            if (FILE* out = std::fopen(path, "w")) {
                std::fprintf(out, "%lld %lld %d %d %lld\n", static_cast<long long>(m_first),
                             static_cast<long long>(m_last), m_passes, m_events, static_cast<long long>(m_cpuToFirst));
                std::fclose(out);
            }
        }
        // Only the start is measured: the rest of the program's life is not.
        _exit(0);
    }

    // User and system time of every thread so far.
    static int64_t cpuNs()
    {
        rusage usage;
        if (getrusage(RUSAGE_SELF, &usage) != 0)
            return 0;
        return (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL +
            (int64_t(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
    }

    QPointer<QWidget> m_window;
    int64_t m_first = 0;
    int64_t m_cpuToFirst = 0;
    int64_t m_last = 0;
    int m_passes = 0;
    int m_events = 0;
    bool m_newPass = false;
};

void installProbe()
{
    static Probe probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
