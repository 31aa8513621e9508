// The dealer's hot paths beside baselines of the same run: frames
// reassembled and queued as requests from one read of 1,000 to 100,000
// small frames (the cost per frame must not grow with the read), beside a
// copy of the same bytes; and logins answered per second on loopback,
// beside a plain loopback round trip of the same byte counts.
#include "modkit/module/messlog.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/replies.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Stands in for the module around a worker: start errors are swallowed, there is no quote source,
// and the deal parameters keep their defaults.
class BenchHost : public gmdealer::WorkerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return nullptr; }
    gmdealer::DealingParameters parameters() const override { return gmdealer::DealingParameters(); }
    messLog& log() override { return m_log; }

private:
    messLog m_log{"GmDealing", "", 3};
};

// Serialises one price request once and repeats its frame count times in a single block, so the
// bytes look like one large read that ends exactly on a frame boundary.
std::vector<char> priceFrames(int count)
{
    wire::RequestNlfQuarne request;
    request.instrumentId = 3;
    request.amount = 100;
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    request.write(out);
    const QByteArray frame = gmdealer::replies::frame(146, body);
    std::vector<char> bytes;
    bytes.reserve(size_t(frame.size()) * size_t(count));
    for (int i = 0; i < count; ++i)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

void BM_CopyBaseline(benchmark::State& state)
{
    const std::vector<char> bytes = priceFrames(int(state.range(0)));
    std::vector<char> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // These two calls make the copied bytes count as used; without them the compiler could
        // drop the memcpy and time an empty loop.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    // The rate flag divides the frames handled by the elapsed time, and the invert flag turns that
    // into time per frame: 1,000 frames over 200 iterations in 0.01 s come out as 50 ns.
    state.counters["ns/frame"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The connection's read path: frames taken by offset from the read, each
// complete one checked and queued; the queue is emptied outside the timing.
void BM_ReassembleAndQueue(benchmark::State& state)
{
    // Declared before the worker that is given it, so it is destroyed after the worker.
    BenchHost host;
    // StartWork is not called in this row: packets are handed over directly, without a socket.
    main_work::CMainWorker worker(0, 0, host);
    const std::vector<char> bytes = priceFrames(int(state.range(0)));
    CFrameReader reader;
    reader.stream().setQuiet(true);
    for (auto _ : state) {
        // The block holds only whole frames, so no partial frame is left over and the same bytes
        // can be fed again in the next iteration.
        reader.feed(bytes.data(), int(bytes.size()),
                    [&](CIdsStreamPacket& packet) { worker.PreparePacket(nullptr, 0, packet); });
        state.PauseTiming();
        // The packets were queued with a null connection, so null selects them here. Left in
        // place, they would pile up from one iteration to the next.
        worker.requests().DelQueryForSocket(nullptr);
        state.ResumeTiming();
    }
    state.counters["ns/frame"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Gives a blocking loopback connection that the caller must close, or -1 when connecting fails.
int connectTo(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    // Turns off Nagle's delay, which could hold back small writes and distort the round-trip
    // times.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// TCP may deliver an answer in several pieces, so reading goes on until length bytes are in. False
// means the peer closed or a read failed; the buffer may then be partly filled.
bool readExactly(int fd, char* buffer, size_t length)
{
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, buffer + got, length - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

QByteArray loginFrame()
{
    CBodyLogin body("GameMode", "x", 2);
    std::vector<unsigned char> bytes(body.data(), body.data() + body.wireLength());
    return gmdealer::replies::frame(164, bytes);
}

// The dealer connection's login sequence, its byte count known in advance.
int dealerAnswerLength()
{
    const gmdealer::DealingParameters parameters;
    // Uses the same login and password as loginFrame, so the replies are built for the account
    // that the benchmark logs in.
    main_client::CMainClient account(QStringLiteral("GameMode"), QStringLiteral("x"), 1, parameters);
    // The sum must follow the dealer's real sequence, version data twice included. Too small a
    // length would leave bytes for the next iteration to read as its answer; too large a one would
    // block the read.
    return (gmdealer::replies::loginAccept(account) + gmdealer::replies::versionData() +
            gmdealer::replies::initBegin() + gmdealer::replies::versionData() +
            gmdealer::replies::quoteType(account.quoteType()) + gmdealer::replies::traderOptions() +
            gmdealer::replies::initEnd())
        .size();
}

// Repeats the login on one open connection, so connecting is not part of the time; each iteration
// waits for the full answer before the next login goes out.
void BM_LoginRoundTrip(benchmark::State& state)
{
    BenchHost host;
    main_work::CMainWorker worker(0, 0, host);
    worker.StartWork();
    const int fd = connectTo(worker.dealerPort());
    const QByteArray login = loginFrame();
    std::vector<char> answer(static_cast<size_t>(dealerAnswerLength()));
    for (auto _ : state) {
        if (::write(fd, login.constData(), size_t(login.size())) != login.size() ||
            !readExactly(fd, answer.data(), answer.size())) {
            // Marking the row as failed does not leave the loop, hence the break; the socket and
            // the worker are still shut down below.
            state.SkipWithError("no answer");
            break;
        }
    }
    ::close(fd);
    worker.EndWork();
    state.counters["logins/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Baseline: the same bytes each way through a plain loopback echo thread.
void BM_PlainRoundTrip(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so the system picks a free one.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener, 1);
    // Writes the chosen port back into address, where connectTo gets it from.
    socklen_t size = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const QByteArray login = loginFrame();
    const std::vector<char> reply(size_t(dealerAnswerLength()), 1);
    std::thread server([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::vector<char> request(size_t(login.size()));
        // Answers only after a whole login has arrived, which keeps one reply per iteration, and
        // ends once the client closes its side.
        while (readExactly(peer, request.data(), request.size()))
            if (::write(peer, reply.data(), reply.size()) != ssize_t(reply.size()))
                break;
        ::close(peer);
    });
    const int fd = connectTo(ntohs(address.sin_port));
    std::vector<char> answer(reply.size());
    for (auto _ : state) {
        if (::write(fd, login.constData(), size_t(login.size())) != login.size() ||
            !readExactly(fd, answer.data(), answer.size())) {
            state.SkipWithError("no answer");
            break;
        }
    }
    ::close(fd);
    // Must come after the client's close, because that is what ends the thread's read loop.
    server.join();
    ::close(listener);
    state.counters["logins/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_CopyBaseline)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReassembleAndQueue)->Arg(1000)->Arg(10000)->Arg(100000);
// Most of a round trip is spent waiting on the socket, which costs this thread hardly any
// processor time, so the rates are taken from wall-clock time.
BENCHMARK(BM_PlainRoundTrip)->UseRealTime();
BENCHMARK(BM_LoginRoundTrip)->UseRealTime();

int main(int argc, char** argv)
{
    // Created before any row runs, so the Qt application object exists for as long as the workers
    // do.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
