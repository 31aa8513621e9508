// Frame reassembly of a receive buffer and the position-list diff with its
// events, each beside a baseline measured in the same run: a plain copy of
// the same bytes, and the parse of the same packet without the diff. Frames
// delivered to the GUI thread are measured both ways: handed over in one
// event per read with the frames in the connection's reused inbox, and
// (for comparison) one event with a copy per frame.
#include "core/bench/common/alloccount.h"
#include "modkit/records/coremessages.h"
#include "modules/dealing/connection/frameinbox.h"
#include "modules/dealing/eventemitter.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/modelowner.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QCoreApplication>
#include <QObject>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// n frames of 16 to 24 bytes (about 20 on average), as a server streams them.
std::vector<char> frames(int n)
{
    std::vector<char> out;
    out.reserve(size_t(n) * 21);
    for (int i = 0; i < n; ++i) {
        const int body = 12 + i % 9;
        const char type = char(i % 2 ? 172 : 28);
        out.push_back(type);
        out.push_back(char(body));
        out.push_back(0);
        for (int b = 0; b < body; ++b)
            out.push_back(char(b));
        out.push_back(type);
    }
    return out;
}

// Takes the frames as the session does.
class Sink : public QObject
{
public:
    long received = 0;
    long bodyBytes = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (int(event->type()) == ReceiveIdsBatchEvent::EventType) {
            auto* batch = static_cast<ReceiveIdsBatchEvent*>(event);
            TypeConnect connection = tcData;
            while (batch->inbox().takeUpTo(batch->burst(), m_packet, connection)) {
                ++received;
                bodyBytes += m_packet.bodyLength();
            }
            return;
        }
        auto* one = static_cast<ReceiveIdsMessageEvent*>(event);
        CIdsStreamPacket packet(one->packet());
        ++received;
        bodyBytes += packet.bodyLength();
    }

private:
    CIdsStreamPacket m_packet;
};

enum Delivery { None = 0, EventPerFrame = 1, Batched = 2 };

// Reads a buffer as the connection does: frames by offset, the remainder
// moved to the front once per read, and the frames of each read handed to
// the sink.
template <int Post> long readAll(const std::vector<char>& bytes, int readSize, Sink* sink)
{
    static const std::shared_ptr<CFrameInbox> inbox = std::make_shared<CFrameInbox>();
    CFrameReader reader;
    long count = 0;
    auto onPacket = [&](const CIdsStreamPacket& packet) {
        ++count;
        if (Post == EventPerFrame)
            QCoreApplication::postEvent(sink, new ReceiveIdsMessageEvent(tcData, packet));
        else if (Post == Batched)
            inbox->add(tcData, packet);
    };
    auto handOver = [&] {
        if (Post != Batched)
            return;
        if (const uint64_t burst = inbox->closeBurst())
            QCoreApplication::postEvent(sink, new ReceiveIdsBatchEvent(inbox, burst));
    };
    if (size_t(readSize) >= bytes.size()) {
        // One read: the receive buffer is the bytes themselves.
        benchmark::DoNotOptimize(reader.feed(bytes.data(), int(bytes.size()), onPacket));
        handOver();
        if (Post)
            QCoreApplication::sendPostedEvents(sink);
        return count;
    }
    std::vector<char> buffer;
    buffer.reserve(bytes.size());
    size_t offered = 0;
    while (offered < bytes.size()) {
        const size_t n = std::min(size_t(readSize), bytes.size() - offered);
        buffer.insert(buffer.end(), bytes.begin() + long(offered), bytes.begin() + long(offered + n));
        offered += n;
        const int used = reader.feed(buffer.data(), int(buffer.size()), onPacket);
        handOver();
        buffer.erase(buffer.begin(), buffer.begin() + used);
    }
    if (Post)
        QCoreApplication::sendPostedEvents(sink);
    return count;
}

void BM_CopyBaseline(benchmark::State& state)
{
    const std::vector<char> bytes = frames(int(state.range(0)));
    std::vector<char> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

template <int Post> void BM_Reassembly(benchmark::State& state)
{
    const std::vector<char> bytes = frames(int(state.range(0)));
    const int readSize = int(state.range(1));
    Sink sink;
    readAll<Post>(bytes, readSize, &sink); // the buffers reach their working size
    fxbench::AllocCounter allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll<Post>(bytes, readSize, &sink));
    allocations.report(state, double(state.range(0)) * double(state.iterations()), "frame");
    if (Post && sink.received != long(state.range(0)) * long(state.iterations() + 1))
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetComplexityN(state.range(0));
}

// The core as far as one "DealingEvent" subscriber sees it.
long g_delivered = 0;
int deliver(void*, int message, FX_WPARAM, FX_LPARAM lparam)
{
    if (message == CORE_EMIT_EVENT && lparam)
        g_delivered += reinterpret_cast<const FXEvent*>(lparam)->code;
    return 0;
}

class Session : public IModelOwner
{
public:
    Session() : instruments(nullptr)
    {
        emitter.SetCore(&deliver, nullptr);
        std::vector<unsigned char> out;
        dealproto::ByteWriter w(out);
        for (int id = 0; id < 200; ++id) {
            wire::Instrum r;
            std::snprintf(r.name, sizeof(r.name), "I%03d", id);
            r.pointScale = 10000;
            r.usdQuote = 1;
            r.digits = 4;
            r.id = uint8_t(id);
            r.write(w);
        }
        instruments.fillArray(out.data(), int(out.size()));
    }
    int GetStateIds() const override { return 2; }
    bool IsInitialisedOnce() const override { return initialised; }
    const CListInstrument* Instruments() const override { return &instruments; }
    void* SessionHandle() const override { return const_cast<Session*>(this); }
    void EmitEventOrder(fxdOrder* r, int code) override { emitter.EmitEventOrder(SessionHandle(), r, code); }
    void EmitEventPosition(fxdPosition* r, int code) override { emitter.EmitEventPosition(SessionHandle(), r, code); }

    CListInstrument instruments;
    CDealingEmitter emitter;
    bool initialised = true;
};

std::vector<unsigned char> positions(bool changed)
{
    std::vector<unsigned char> out;
    dealproto::ByteWriter w(out);
    for (int id = 0; id < 200; ++id) {
        wire::Position p;
        p.instrumentId = uint8_t(id);
        p.amount = 1000000;
        p.openRate = 13456;
        p.digits = 4;
        p.takeProfitFlag = 1;
        p.takeProfit = 5000;
        if (changed && id % 10 == 0) // 10 % of the positions changed
            p.takeProfit = 6000;
        wire::WritePosition(w, 209, p);
    }
    return out;
}

template <bool Diff> void BM_PositionList(benchmark::State& state)
{
    Session session;
    session.initialised = Diff;
    CListPositionNlf list;
    list.setOwner(&session);
    const std::vector<unsigned char> a = positions(false);
    const std::vector<unsigned char> b = positions(true);
    list.fillArray(209, a.data(), int(a.size()));
    list.setInstrument(session.instruments);
    bool flip = false;
    for (auto _ : state) {
        const std::vector<unsigned char>& next = flip ? a : b;
        list.fillArray(209, next.data(), int(next.size()));
        flip = !flip;
    }
    benchmark::DoNotOptimize(g_delivered);
}
} // namespace

BENCHMARK(BM_CopyBaseline)->Arg(50000);
BENCHMARK_TEMPLATE(BM_Reassembly, None)->Args({25000, 1 << 30})->Args({50000, 1 << 30})->Args({100000, 1 << 30});
BENCHMARK_TEMPLATE(BM_Reassembly, None)->Args({50000, 1});
BENCHMARK_TEMPLATE(BM_Reassembly, Batched)->Args({50000, 1 << 30})->Args({50000, 1460})->Args({50000, 1});
BENCHMARK_TEMPLATE(BM_Reassembly, EventPerFrame)->Args({50000, 1 << 30})->Args({50000, 1});
// Baseline: the same packet parsed and linked, without the diff and its events.
BENCHMARK_TEMPLATE(BM_PositionList, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PositionList, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
