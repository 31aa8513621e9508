// One replay step (a quote of each of the 11 demo instruments) written by the
// local quote server to 50 streaming clients, measured until the last client
// has read its 11 lines; the baseline writes the same lines straight into 50
// loopback sockets and reads them back the same way.
#include "modules/replayserver/rtcore.h"
#include "modules/replayserver/rtserver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace gms;

namespace {

// Both benchmarks hold 50 loopback connections open, write 11 lines to each per iteration and stop
// the round when readLines() has counted them all, so their figures can be compared. In the served
// case Served sets up the core, the server and its thread, and logs the clients in before timing
// starts; quotes posted to the core then come back as lines. The baseline does the writing itself
// on the measuring thread. Each round must read exactly what it caused, or leftover lines would
// count towards the next.
const int kClients = 50;
const char* const kNames[] = {"CHF", "EUR", "GBP", "JPY", "EURJPY", "EURCHF", "CAD", "NZD", "AUD", "CHFJPY", "CADJPY"};
// Must equal the number of entries in kNames. If it were larger, readLines() would wait for lines
// that never come and time out; if smaller, lines would spill into the next iteration.
const int kInstruments = 11;

// Tells the server that servers are running and ignores both notifications.
class Host : public ServerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    void startIsNotRun() override {}
    bool serversRunning() const override { return true; }
};

// Returns a connected descriptor that the caller must close, or -1 with nothing left open.
// TCP_NODELAY keeps the short command lines from being held back to be merged.
int connectTo(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// Reads until each socket has delivered the given number of line ends.
bool readLines(const std::vector<int>& sockets, int lines)
{
    // Line ends still owed per socket; lines must be at least 1, since a socket counts as done
    // when its number drops to 0. Only line ends are counted, so a line split over two reads does
    // no harm.
    std::vector<int> left(sockets.size(), lines);
    size_t done = 0;
    std::vector<pollfd> polls(sockets.size());
    char buffer[8192];
    while (done < sockets.size()) {
        // poll() skips negative descriptors, so a finished socket is no longer read and cannot
        // wake the loop.
        for (size_t i = 0; i < sockets.size(); ++i)
            polls[i] = pollfd{left[i] > 0 ? sockets[i] : -1, POLLIN, 0};
        // The five seconds apply to each wait, not to the whole call: they start again whenever
        // data arrives.
        if (::poll(polls.data(), polls.size(), 5000) <= 0)
            return false;
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (!(polls[i].revents & POLLIN))
                continue;
            const ssize_t n = ::recv(sockets[i], buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            for (ssize_t k = 0; k < n; ++k)
                if (buffer[k] == '\n' && --left[i] == 0)
                    ++done;
        }
    }
    return true;
}

// MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE that
// would end the process.
void sendLine(int fd, const std::string& line)
{
    const std::string data = line + "\r\n";
    (void)!::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
}

struct Served
{
    Host host;
    fx_common::WorkingThread thread{"Th_servsocket", 250, 10, QThread::LowestPriority};
    RtCore core;
    std::shared_ptr<RtServer> server;
    std::vector<int> clients;

    bool start()
    {
        thread.m_ignoreCronActivity = true;
        for (const char* name : kNames)
            core.createCoreInstrument(name, "FX", name, 4, "M", {{'M', 1.0}});
        server = std::make_shared<RtServer>(thread, core, 0, &host);
        thread.registerClient(server);
        thread.startWork();
        // The port is 0 until the server listens on its own thread, so poll for it, for about 5
        // seconds at most.
        for (int i = 0; i < 1000 && !server->listeningPort(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string requ = "REQU\r\n";
        for (const char* name : kNames)
            requ += std::string(name) + " M\r\n";
        // The closing dot gets its line end from sendLine(), so the whole request goes out in one
        // send.
        requ += ".";
        for (int i = 0; i < kClients; ++i) {
            const int fd = connectTo(server->listeningPort());
            if (fd < 0)
                return false;
            clients.push_back(fd);
            sendLine(fd, "USER demo quillset");
            sendLine(fd, requ);
            sendLine(fd, "STAR");
        }
        // greeting, login, REQU and STAR answers
        return readLines(clients, 4);
    }
    ~Served()
    {
        // The thread is stopped before the client sockets are closed, and before the members it
        // works with are destroyed. This also runs when start() gave up halfway, closing the
        // clients connected so far.
        thread.stopWork(0);
        for (int fd : clients)
            ::close(fd);
    }
};

void BM_Step11To50Clients(benchmark::State& state)
{
    Served served;
    if (!served.start()) {
        state.SkipWithError("clients did not start");
        return;
    }
    double price = 1.0;
    for (auto _ : state) {
        // Moves the price every round, so no quote repeats the one before: the first round posts
        // 1.0001, the second 1.0002.
        price += 0.0001;
        for (const char* name : kNames)
            served.core.postQuotes(name, {{'M', price}});
        if (!readLines(served.clients, kInstruments)) {
            state.SkipWithError("lines missing");
            return;
        }
    }
    // An item is one line delivered to one client, which makes 11 * 50 = 550 per iteration.
    state.SetItemsProcessed(state.iterations() * kInstruments * kClients);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * kInstruments * kClients, benchmark::Counter::kIsRate);
}

// The same lines written straight into 50 loopback connections.
void BM_Baseline_PlainSockets(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener, 64);
    // The port was left 0 for the system to choose, so it has to be read back before clients can
    // connect.
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> clients, servers;
    // Connecting and accepting can alternate on one thread because the backlog completes a
    // connection before accept() is called.
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(connectTo(ntohs(address.sin_port)));
        servers.push_back(::accept(listener, nullptr, nullptr));
    }
    std::vector<std::string> lines;
    for (const char* name : kNames)
        lines.push_back(std::string(name) + " M 09:30:00 01/03/2010 1.000100\r\n");
    for (auto _ : state) {
        // One send per line, all before any reading. A client's share is about 400 bytes, which
        // fits the socket buffers, so the sends do not block.
        for (int fd : servers)
            for (const std::string& line : lines)
                (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        if (!readLines(clients, kInstruments)) {
            state.SkipWithError("lines missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstruments * kClients);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * kInstruments * kClients, benchmark::Counter::kIsRate);
    // A failed read leaves the loop by break rather than return, so the descriptors are closed in
    // that case too.
    for (int fd : clients)
        ::close(fd);
    for (int fd : servers)
        ::close(fd);
    ::close(listener);
}

} // namespace

// Wall time is used because the server in the other benchmark works on its own thread, which the
// CPU time of the measuring thread would leave out.
BENCHMARK(BM_Baseline_PlainSockets)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Step11To50Clients)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
