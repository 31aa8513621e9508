// The deal desk's hot paths beside baselines of the same run: a quote on the
// GUI thread revaluing 1, 10 and 100 accounts of 11 positions, beside the
// same quote with no account; a price request's round trip on loopback
// while another client's refresh waits out its pause, beside the same
// round trip with nothing waiting; price requests answered per second
// with the 10 ms pass and with a shortened one; and the processor time and
// context switches per second of a started server with a logged-in dealer
// and nobody dealing, beside the same seconds with no server.
#include "modkit/module/messlog.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/replaydealing/dealdesk.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/replies.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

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

const uint8_t kCodes[] = {0, 1, 2, 3, 4, 5, 8, 9, 11, 14, 15};
const float kPrices[] = {0.9123f, 1.3050f, 1.5010f, 81.23f, 105.17f, 1.2051f,
                         1.0312f, 0.7150f, 0.7611f, 89.12f, 78.45f};

void pushQuote(main_work::CMainWorker& worker, int index, float close)
{
    fxtrUpdateQuote update;
    std::memset(&update, 0, sizeof(update));
    update.candle.close = close;
    worker.ChangeQuote(worker.instruments().getSubsForId(kCodes[index]), &update);
}

// Accounts with a small position in each of the eleven instruments: no
// limit, and far from a margin call.
void openAccounts(main_work::CMainWorker& worker, int accounts)
{
    for (int i = 0; i < 11; ++i)
        pushQuote(worker, i, kPrices[i]);
    for (int a = 0; a < accounts; ++a) {
        main_client::CMainClient* account =
            worker.mc_createClient(QStringLiteral("Bench%1").arg(a), QStringLiteral("x"));
        QMutexLocker lock(&account->mutex());
        for (int i = 0; i < 11; ++i) {
            wire::PositionQNAddEx record;
            record.instrumentId = kCodes[i];
            record.lots = (i % 2) ? 0.1f : -0.1f;
            float price = 0;
            int points = 0;
            worker.instruments().GetValueForId(kCodes[i], price, points);
            record.rate = float(points);
            record.profitLimit = -1;
            record.lossLimit = -1;
            gmdealer::CPositionNlf position = account->makePosition(record);
            gmdealer::ntPositionConfirmComm comm;
            account->AddPosition(position, comm);
        }
    }
}

// One quote of an instrument each time, moving a point up and down.
void BM_QuoteCheck(benchmark::State& state)
{
    BenchHost host;
    main_work::CMainWorker worker(0, 0, host);
    worker.StartWork();
    openAccounts(worker, int(state.range(0)));
    int turn = 0;
    for (auto _ : state) {
        const int i = turn % 11;
        const float step = (turn / 11) % 2 ? 1.0001f : 0.9999f;
        pushQuote(worker, i, kPrices[i] * step);
        ++turn;
    }
    worker.EndWork();
    state.SetLabel(std::to_string(state.range(0)) + " accounts x 11 positions");
}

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
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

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

// MSG_NOSIGNAL: a dealer that has closed the connection is reported as an
// error of the row, not a SIGPIPE that ends every row after it.
bool writeAll(int fd, const QByteArray& bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Reads whole frames (type, 16-bit length, body, check byte) until one of
// the wanted type: a new request for a price also expires the offer the
// client still held, so a refusal of that one comes with the new offer.
bool readFrameOfType(int fd, int type, std::vector<char>& buffer)
{
    for (int frames = 0; frames < 8; ++frames) {
        unsigned char head[3];
        if (!readExactly(fd, reinterpret_cast<char*>(head), sizeof(head)))
            return false;
        const size_t rest = size_t(head[1] | (head[2] << 8)) + 1;
        buffer.resize(rest);
        if (!readExactly(fd, buffer.data(), rest))
            return false;
        if (head[0] == type)
            return true;
    }
    return false;
}

template <typename Record> QByteArray frameOf(int type, const Record& record)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    record.write(out);
    return gmdealer::replies::frame(type, body);
}

// A dealer connection logged in as that login; -1 when the dealer did not answer.
int dealerLogin(main_work::CMainWorker& worker, const char* login)
{
    const int fd = connectTo(worker.dealerPort());
    CBodyLogin body(login, "x", 2);
    std::vector<unsigned char> bytes(body.data(), body.data() + body.wireLength());
    main_client::CMainClient probe(QString::fromLatin1(login), QStringLiteral("x"), 1, gmdealer::DealingParameters());
    const int answer =
        (gmdealer::replies::loginAccept(probe) + gmdealer::replies::versionData() + gmdealer::replies::initBegin() +
         gmdealer::replies::versionData() + gmdealer::replies::quoteType(probe.quoteType()) +
         gmdealer::replies::traderOptions() + gmdealer::replies::initEnd())
            .size();
    std::vector<char> sequence(size_t(answer), 0);
    if (fd < 0 || !writeAll(fd, gmdealer::replies::frame(164, bytes)) ||
        !readExactly(fd, sequence.data(), sequence.size()))
        return -1;
    return fd;
}


// 146 → 151 of one client; with arg 1 another client's refresh always
// waits out its pause meanwhile (an instant deal is made whenever none waits).
void BM_PriceRoundTrip(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    gmdealer::timings() = gmdealer::Timings();
    BenchHost host;
    main_work::CMainWorker worker(0, 0, host);
    worker.StartWork();
    pushQuote(worker, 3, kPrices[3]);
    auto* desk = dynamic_cast<gmdealer::CDealDesk*>(&worker.operations());
    const int asker = dealerLogin(worker, "Asker");
    const int dealer = busy ? dealerLogin(worker, "Dealer") : 0;
    if (!desk || asker < 0 || dealer < 0) {
        state.SkipWithError("no dealer");
        return;
    }
    wire::RequestNlfQuarne request;
    request.instrumentId = 3;
    request.amount = 10;
    const QByteArray ask = frameOf(146, request);
    wire::InstantExecuteInfo deal;
    deal.instrumentId = 3;
    deal.amount = 1000;
    std::vector<char> buffer;
    double slowest = 0;
    int32_t id = 0;
    for (auto _ : state) {
        if (busy && desk->refreshes().count() == 0) {
            state.PauseTiming();
            deal.requestId = ++id;
            deal.operation = uint8_t(id % 2 ? 0 : 2);
            if (!writeAll(dealer, frameOf(190, deal)) || !readFrameOfType(dealer, gmdealer::ptInstantExecuted, buffer)) {
                state.SkipWithError("no deal");
                break;
            }
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        if (!writeAll(asker, ask) || !readFrameOfType(asker, gmdealer::ptStartDeal, buffer)) {
            state.SkipWithError("no offer");
            break;
        }
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ::close(asker);
    if (busy)
        ::close(dealer);
    worker.EndWork();
    state.counters["slowest ms"] = slowest;
    state.SetLabel(busy ? "another client's refresh waiting" : "nothing waiting (baseline)");
}

// Price requests answered one after the other, with that pass interval.
void BM_RequestsPerSecond(benchmark::State& state)
{
    gmdealer::timings() = gmdealer::Timings();
    gmdealer::timings().passMs = unsigned(state.range(0));
    BenchHost host;
    main_work::CMainWorker worker(0, 0, host);
    worker.StartWork();
    pushQuote(worker, 3, kPrices[3]);
    const int asker = dealerLogin(worker, "Asker");
    if (asker < 0) {
        state.SkipWithError("no dealer");
        return;
    }
    wire::RequestNlfQuarne request;
    request.instrumentId = 3;
    request.amount = 10;
    const QByteArray ask = frameOf(146, request);
    std::vector<char> buffer;
    for (auto _ : state) {
        if (!writeAll(asker, ask) || !readFrameOfType(asker, gmdealer::ptStartDeal, buffer)) {
            state.SkipWithError("no offer");
            break;
        }
    }
    ::close(asker);
    worker.EndWork();
    gmdealer::timings() = gmdealer::Timings();
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(state.range(0)) + " ms pass");
}

// One second of an idle server per iteration (range 1) or of the bare
// process (range 0, the baseline).
void BM_IdleSecond(benchmark::State& state)
{
    gmdealer::timings() = gmdealer::Timings();
    BenchHost host;
    std::unique_ptr<main_work::CMainWorker> worker;
    int dealer = -1;
    if (state.range(0)) {
        worker = std::make_unique<main_work::CMainWorker>(0, 0, host);
        worker->StartWork();
        pushQuote(*worker, 3, kPrices[3]);
        dealer = dealerLogin(*worker, "Idle");
        if (dealer < 0) {
            state.SkipWithError("no dealer");
            return;
        }
    }
    const auto usage = [] {
        rusage now;
        ::getrusage(RUSAGE_SELF, &now);
        const double cpu = double(now.ru_utime.tv_sec + now.ru_stime.tv_sec) * 1000.0 +
            double(now.ru_utime.tv_usec + now.ru_stime.tv_usec) / 1000.0;
        return std::make_pair(cpu, double(now.ru_nvcsw + now.ru_nivcsw));
    };
    const auto before = usage();
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto after = usage();
    const double seconds = double(state.iterations());
    state.counters["cpu ms/s"] = (after.first - before.first) / seconds;
    state.counters["switches/s"] = (after.second - before.second) / seconds;
    if (dealer >= 0)
        ::close(dealer);
    if (worker)
        worker->EndWork();
    state.SetLabel(state.range(0) ? "server, one dealer logged in, nobody dealing" : "no server (baseline)");
}

} // namespace

BENCHMARK(BM_QuoteCheck)->Arg(0)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_PriceRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RequestsPerSecond)->Arg(10)->Arg(1)->UseRealTime();
BENCHMARK(BM_IdleSecond)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
