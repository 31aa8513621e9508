// The quote worker thread at the shipped intervals: the time from a line
// written to an idle connection (the worker has found nothing to do for
// longer than its busy wait) to the worker handing that line on, beside a
// thread blocked in read() on a loopback socket taking the same line.
#include "modules/quotes/transport/transportclient.h"
#include "modules/quotes/transport/workingthread.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace quotes;
using Clock = std::chrono::steady_clock;

namespace {
// The CR LF pair ends the line for the line reader; writers send sizeof(kLine) - 1 bytes so that
// the terminating zero stays off the wire.
const char kLine[] = "EUR M 12:00:00 27/05/2009 1.3950 1.3952\r\n";
// Longer than the worker's busy wait, so each line finds it idle.
const auto kQuiet = std::chrono::milliseconds(150);

// Carries arrival times from the worker thread to the benchmark thread: handleLine() stamps the
// clock and next() collects the stamp. m_lines and m_at are shared between the two threads, so
// both are touched only with m_mutex held.
class StampClient : public AbstractTransportClient
{
public:
    explicit StampClient(RemoteSession& session) : AbstractTransportClient(nullptr, session, 0) {}
    bool pushClients() override { return false; }
    void onKeepAlive() override {}

    // Waits for the next line; its arrival time.
    Clock::time_point next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested under the lock before the first sleep, so a line handled before
        // next() is entered is still seen. The five second bound keeps a lost line from hanging
        // the run.
        m_signal.wait_for(lock, std::chrono::seconds(5), [this] { return m_lines > 0; });
        // Cleared rather than decremented: several lines handled since the last call count as one
        // wake-up.
        m_lines = 0;
        return m_at;
    }

protected:
    bool handleLine(const char*, int) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The time is taken here on the worker thread, so the benchmark thread's own wake-up
            // after the notify is not part of the measured figure.
            m_at = Clock::now();
            ++m_lines;
        }
        m_signal.notify_all();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    int m_lines = 0;
    Clock::time_point m_at;
};

// Binds to port 0, which lets the kernel pick a free port, then reads the choice back with
// getsockname(). The port is handed out in host byte order, so a caller filling a sockaddr_in has
// to apply htons() again.
int listenLoopback(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd, 1);
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Turns off Nagle's algorithm, which could hold back a short write while earlier data is
// unacknowledged and so add network delay to the measured time.
void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

void BM_LineToIdleWorker(benchmark::State& state)
{
    quint16 port = 0;
    const int listener = listenLoopback(port);
    RemoteSession session(SessionTimings::realTime());
    StampClient client(session);
    WorkingThread worker("Th_bench", ThreadTimings(), QThread::NormalPriority);
    worker.registerClient(&client);
    session.addRemoteServer(RemoteAddress("127.0.0.1", port));
    client.prepareStartConnection();
    // The listener already exists, so the worker's connect can complete through the backlog before
    // accept() is reached below. accept() then blocks until that connection is there.
    worker.startWork();
    const int peer = ::accept(listener, nullptr, nullptr);
    noDelay(peer);
    for (auto _ : state) {
        std::this_thread::sleep_for(kQuiet);
        const auto written = Clock::now();
        (void)!::write(peer, kLine, sizeof(kLine) - 1);
        const auto handled = client.next();
        // Only the span from just before the write to the stamp is reported, in seconds; the quiet
        // sleep stays out. A line stamped 250 microseconds after the write gives 0.00025 and shows
        // as 250 us.
        state.SetIterationTime(std::chrono::duration<double>(handled - written).count());
    }
    worker.stopSignal();
    worker.join();
    // The client is taken off the worker only after join(), when the worker thread can no longer
    // be using it.
    worker.unregisterClient(&client);
    ::close(peer);
    ::close(listener);
}

// Baseline: a thread blocked in read() takes the same line.
void BM_LineToBlockedRead(benchmark::State& state)
{
    quint16 port = 0;
    const int listener = listenLoopback(port);
    const int reader = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(reader, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int peer = ::accept(listener, nullptr, nullptr);
    noDelay(peer);
    std::mutex mutex;
    std::condition_variable signal;
    Clock::time_point at;
    bool got = false;
    // The lambda refers to locals of this function, so the thread has to be joined before they go
    // out of scope.
    std::thread thread([&] {
        char buffer[256];
        while (::read(reader, buffer, sizeof(buffer)) > 0) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                at = Clock::now();
                got = true;
            }
            signal.notify_all();
        }
    });
    for (auto _ : state) {
        std::this_thread::sleep_for(kQuiet);
        const auto written = Clock::now();
        (void)!::write(peer, kLine, sizeof(kLine) - 1);
        std::unique_lock<std::mutex> lock(mutex);
        signal.wait_for(lock, std::chrono::seconds(5), [&] { return got; });
        // Reset while the lock is still held, because the reader thread sets the flag under the
        // same mutex. The lock is released at the end of the iteration, before the next sleep.
        got = false;
        state.SetIterationTime(std::chrono::duration<double>(at - written).count());
    }
    ::shutdown(reader, SHUT_RDWR);
    // The shutdown makes the blocked read() return 0, which ends the reader's loop and lets the
    // join finish. The descriptors are closed only afterwards, so none is closed while the thread
    // still reads from it.
    thread.join();
    ::close(reader);
    ::close(peer);
    ::close(listener);
}
} // namespace

// The count is fixed because the library would otherwise choose it from the manual time, which is
// tiny beside the 150 ms sleep in each iteration. Twenty iterations cost about 3 s of sleeping.
BENCHMARK(BM_LineToBlockedRead)->UseManualTime()->Iterations(20)->Repetitions(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineToIdleWorker)->UseManualTime()->Iterations(20)->Repetitions(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
