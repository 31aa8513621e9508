// What one connection of a select worker carries and how fast it answers,
// each beside the same work done with plain blocking sockets in the same run.
#include "modkit/net/fxclient.h"
#include "modkit/net/workingthread.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

using namespace fx_common;

namespace {

// 4u << 20 is 4194304 bytes, which is exactly 65536 lines of 64 bytes.
const size_t kTransferBytes = 4u << 20;
const size_t kLineBytes = 64;

// 4 MiB of quote-sized lines.
const std::string& transferPayload()
{
    // Built once, on first use, and shared by both transfer benchmarks, which fetch it before
    // their timed loops.
    static const std::string payload = [] {
        std::string line = "Q EURUSD 1.23456 1.23458 20261213 180000 ";
        line.resize(kLineBytes - 2, 'x');
        line += "\r\n";
        std::string all;
        all.reserve(kTransferBytes);
        while (all.size() + line.size() <= kTransferBytes)
            all += line;
        return all;
    }();
    return payload;
}

size_t transferLines()
{
    // The payload holds whole lines only, so the division leaves no remainder.
    return transferPayload().size() / kLineBytes;
}

void sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // send may accept only a part, so the loop goes on from where it stopped. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE that would end the
        // program.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// False means the peer closed or the call failed before size bytes came in. The answering threads
// below rely on this to leave their loops.
bool recvAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A listening socket on 127.0.0.1 with a port the system picks.
class Listener
{
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets bind choose a free one; getsockname then overwrites the
        // address with the port actually taken.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    unsigned port() const { return m_port; }
    int accept() { return ::accept(m_fd, nullptr, nullptr); }
    // Can complete before accept is called, because the kernel queues the connection in the listen
    // backlog. That is why the baselines can call connect and then accept from one thread.
    int connect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(m_port));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        return fd;
    }

private:
    int m_fd = -1;
    unsigned m_port = 0;
};

// Turns off Nagle's algorithm, so a short line is not held back until earlier data is
// acknowledged, which would distort the round-trip times.
void noDelay(int fd)
{
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// Wakes the benchmark thread from the worker thread. A raise that comes before the wait is not
// lost, because m_raised keeps it, and wait clears the flag for the next round. Two raises without
// a wait between them count as one.
class Signal
{
public:
    void raise()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate filters out spurious wake-ups and returns at once when the flag is already
        // set. After 30 seconds without a raise the result is false, so a lost line or answer
        // cannot hang the run.
        const bool raised = m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_raised; });
        m_raised = false;
        return raised;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// A line client that counts streamed lines and answers one command at a time.
class BenchClient : public FxClient
{
public:
    class Stream : public LineReadState
    {
    public:
        // The false argument means no opening OK is expected, so the very first line is already
        // counted.
        explicit Stream(BenchClient& client) : LineReadState(client, 0, false) {}
        void onLineReceived(Tokens&, TokenIterator&, const std::string& line) override
        {
            BenchClient& bench = static_cast<BenchClient&>(m_owner);
            bench.bytes += line.size() + 2;
            // The counter goes back to zero before the raise, since the raise lets the benchmark
            // thread start the next round. While expectedLines is 0, as in the round-trip run, the
            // incremented counter does not match and nothing is raised.
            if (++bench.lines == bench.expectedLines) {
                bench.lines = 0;
                bench.done.raise();
            }
        }
    };
    class Answer : public OkBadReadState
    {
    public:
        explicit Answer(BenchClient& client) : OkBadReadState(client, 10, false) {}
        void onOK(Tokens&, TokenIterator&, const std::string&) override
        {
            BenchClient& bench = static_cast<BenchClient&>(m_owner);
            // Back to idle before waking the benchmark thread, so its next job finds a state that
            // runs jobs.
            bench.switchState(&bench.idle);
            bench.done.raise();
        }
        void onBAD(Tokens&, TokenIterator&, const std::string&) override { onError(); }
    };
    class CommandJob : public FxClientJob<BenchClient>
    {
    public:
        explicit CommandJob(BenchClient& client) : FxClientJob<BenchClient>(client) {}
        using FxClientJob<BenchClient>::doJob;
        void doJob(BenchClient& client) override
        {
            // The data member named stream hides the inherited function of that name, so the base
            // class has to be spelled out.
            client.StateBasedClient::stream() << "PING";
            // Switched within the same job, so the reply is handled by the answer state and not by
            // idle.
            client.switchState(&client.answer);
        }
    };

    // The base receives the address of disconnected before that member is constructed, so the base
    // constructor may keep the pointer but not use the state.
    BenchClient(WorkingThread& thread, const ProxyConnector& connector)
        : FxClient(thread, connector, &disconnected), disconnected(*this), connecting(*this, FxInDataStream::LineMode),
          error(*this), stream(*this), idle(*this), answer(*this)
    {
        disconnected.setJobPolicy(JobDiscard);
        disconnected.m_checkFirstServer = false;
        error.m_checkFirstServer = false;
        // Both idle and stream must run jobs: the client is in stream once connected, so the first
        // CommandJob starts from there, and later ones start from idle.
        idle.setJobPolicy(JobRunNow);
        stream.setJobPolicy(JobRunNow);
        setStandartStates(&disconnected, &connecting, &error, &stream, &stream);
    }
    void onConnected() override {}

    StateDisconnected disconnected;
    StateConnected connecting;
    StateError error;
    Stream stream;
    StateIdle idle;
    Answer answer;
    size_t expectedLines = 0;
    size_t lines = 0;
    size_t bytes = 0;
    Signal done;
};

// One worker with one connected client and the server end of its connection.
struct WorkerRig
{
    // The listener is constructed first, so its port is known and already accepting before the
    // worker starts to connect.
    WorkerRig() : thread("Th_bench", 250, 100, QThread::NormalPriority), connector(nullptr)
    {
        client = std::make_shared<BenchClient>(thread, connector);
        client->session()->addServer(RemoteAddress("127.0.0.1", listener.port()));
        thread.registerClient(client);
        thread.startWork();
        // Blocks until the worker's connection arrives, so a finished rig has both ends connected.
        server = listener.accept();
        noDelay(server);
    }
    ~WorkerRig()
    {
        // The worker stops before the server end closes, so the client does not treat the close as
        // a lost connection.
        thread.stopWork(10);
        ::close(server);
    }
    // Members are destroyed in reverse order, so this pointer to the client goes before the
    // connector and the thread the client was built with.
    Listener listener;
    WorkingThread thread;
    ProxyConnector connector;
    std::shared_ptr<BenchClient> client;
    int server = -1;
};

// Seconds per iteration of the baseline rows. They stay 0 until a baseline is reported, and a
// worker row then gets no ratio, for example when a filter leaves the baseline out.
double g_transferBaseline = 0;
double g_roundTripBaseline = 0;

// Baseline: the same bytes copied through a plain loopback connection by two
// threads with blocking calls.
void BM_Transfer4MiB_PlainLoopback(benchmark::State& state)
{
    Listener listener;
    const int writer = listener.connect();
    const int reader = listener.accept();
    const std::string& payload = transferPayload();
    std::string buffer(payload.size(), '\0');
    for (auto _ : state) {
        // Sending needs its own thread: 4 MiB may not fit into the socket buffers, and a single
        // thread would then block in send with nobody reading.
        std::thread sender([&] { sendAll(writer, payload.data(), payload.size()); });
        recvAll(reader, &buffer[0], buffer.size());
        sender.join();
    }
    ::close(writer);
    ::close(reader);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}

// The same bytes, as lines, read by a line client on a select worker.
void BM_Transfer4MiB_Worker(benchmark::State& state)
{
    WorkerRig rig;
    const std::string& payload = transferPayload();
    // Set before any data is sent, because the worker compares against it as lines arrive.
    rig.client->expectedLines = transferLines();
    for (auto _ : state) {
        std::thread sender([&] { sendAll(rig.server, payload.data(), payload.size()); });
        if (!rig.client->done.wait())
            state.SkipWithError("lines lost");
        // Still reached after SkipWithError, which does not leave the loop body; destroying an
        // unjoined std::thread would terminate the program.
        sender.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}

// Baseline: one command line and its answer between two plain blocking sockets.
void BM_RoundTrip_PlainLoopback(benchmark::State& state)
{
    Listener listener;
    const int client = listener.connect();
    const int server = listener.accept();
    noDelay(client);
    noDelay(server);
    std::thread answerer([server] {
        // Six bytes are PING with its CR LF.
        char line[6];
        while (recvAll(server, line, 6))
            sendAll(server, "OK\r\n", 4);
    });
    char answer[4];
    for (auto _ : state) {
        sendAll(client, "PING\r\n", 6);
        recvAll(client, answer, 4);
    }
    ::shutdown(client, SHUT_RDWR);
    // The shutdown above makes the answerer's blocked recv return, which ends its loop; without it
    // this join would wait forever.
    answerer.join();
    ::close(client);
    ::close(server);
}

// One command queued from another thread, sent by the worker, answered, and
// the answer handled by the client's answer state.
void BM_RoundTrip_Worker(benchmark::State& state)
{
    WorkerRig rig;
    const int server = rig.server;
    std::thread answerer([server] {
        char line[6];
        while (recvAll(server, line, 6))
            sendAll(server, "OK\r\n", 4);
    });
    for (auto _ : state) {
        rig.client->addJob(new BenchClient::CommandJob(*rig.client));
        if (!rig.client->done.wait())
            state.SkipWithError("no answer");
    }
    // Stopped ahead of the shutdown, so the client no longer reacts when its connection ends.
    rig.thread.stopWork(10);
    ::shutdown(server, SHUT_RDWR);
    answerer.join();
}

} // namespace

// Each worker row prints its time as a multiple of the baseline row before it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> copy = runs;
        for (Run& run : copy) {
            // The adjusted time is per iteration in the row's own unit, so 2.5 in a millisecond
            // row becomes 2.5 / 1000 = 0.0025 seconds.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.benchmark_name();
            if (name.find("Transfer4MiB_PlainLoopback") != std::string::npos)
                g_transferBaseline = seconds;
            else if (name.find("RoundTrip_PlainLoopback") != std::string::npos)
                g_roundTripBaseline = seconds;
            else if (name.find("Transfer4MiB_Worker") != std::string::npos && g_transferBaseline > 0)
                run.counters["x_baseline"] = seconds / g_transferBaseline;
            else if (name.find("RoundTrip_Worker") != std::string::npos && g_roundTripBaseline > 0)
                run.counters["x_baseline"] = seconds / g_roundTripBaseline;
        }
        // The copy is reported because the ratio counter was added to it; the runs passed in are
        // const.
        ConsoleReporter::ReportRuns(copy);
    }
};

// Registration order matters, since each baseline must be reported before the worker row that is
// divided by it. Real time is used because much of the work happens on other threads, whose CPU
// time the benchmark thread's own does not include.
BENCHMARK(BM_Transfer4MiB_PlainLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Transfer4MiB_Worker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_PlainLoopback)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_Worker)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The worker writes its log under ./Temp of the working folder.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkpath("Temp");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
