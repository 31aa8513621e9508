// Quote lines per second from the real-time client's receive path to 4022
// delivered on the GUI thread to 10 subscribers, next to a plain copy of the
// same bytes; and the heap allocations per quote once the lists exist (the
// figure "allocs/quote" must stay 0).
#include "modules/quotes/clients/realtimeclient.h"
#include "modules/quotes/quotefeedmodule.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace quotes;

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<bool> g_counting{false};
long long g_delivered = 0;
CQuoteFeedModule* g_module = nullptr;

int countDelivery(void*, int message, FX_WPARAM, FX_LPARAM lparam)
{
    if (message == FXTR_UPDATE_QUOTE && lparam)
        ++g_delivered;
    return 0;
}
} // namespace

void* operator new(size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

CModule* GetModule()
{
    return g_module;
}

namespace {
const int kSubscribers = 10;
const int kLines = 100000;
const int kLineBytes = 60;

QByteArray stream()
{
    QByteArray out;
    out.reserve(kLines * kLineBytes);
    for (int i = 0; i < kLines; ++i) {
        // Every line in the same minute of a working day: each one changes
        // the live candle and goes to every subscriber.
        QByteArray line = "EUR M 12:00:30 15/12/2026 1." + QByteArray::number(2000 + i % 997) + " 1";
        line += QByteArray(kLineBytes - 2 - line.size(), '0');
        line += "\r\n";
        out += line;
    }
    return out;
}

struct StreamingClient : RealTimeClient
{
    using RealTimeClient::RealTimeClient;
    void streaming() { m_clientState = Streaming; }
};

coreNameInstrument euroMinutes()
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    out.name[1] = 'U';
    out.name[2] = 'R';
    std::strcpy(out.symbol, "Middle");
    out.period.letter = 'I';
    out.period.count = 1;
    return out;
}

void BM_QuoteDelivery(benchmark::State& state)
{
    static const QByteArray data = stream();
    const int burst = 64 * 1024;
    CQuoteFeedModule module;
    g_module = &module;
    static int coreHandle = 0;
    static int identityHandle = 0;
    module.InitializeWrap(&countDelivery, &countDelivery, &coreHandle, &identityHandle);
    RemoteSession session;
    StreamingClient client(&module, session, QString(), nullptr);
    client.streaming();
    DeliveryObject::getInstance()->m_enabled = true;
    static int handles[kSubscribers];
    const coreNameInstrument identity = euroMinutes();
    for (int i = 0; i < kSubscribers; ++i) {
        const CORE_OBJECT_SYSTEM subscriber = {&handles[i], &handles[i]};
        client.SubscribeSymbolData(&subscriber, &identity);
    }
    // One pass first: the pools and queues reach their working size.
    for (int at = 0; at < data.size(); at += burst) {
        client.pushData(data.constData() + at, std::min(burst, data.size() - at));
        QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
    }
    g_delivered = 0;
    g_allocations = 0;
    long long quotes = 0;
    for (auto _ : state) {
        g_counting = true;
        for (int at = 0; at < data.size(); at += burst) {
            client.pushData(data.constData() + at, std::min(burst, data.size() - at));
            QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        }
        g_counting = false;
        quotes += kLines;
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["deliveries/quote"] = double(g_delivered) / double(quotes);
    state.counters["allocs/quote"] = double(g_allocations.load()) / double(quotes);
    g_module = nullptr;
}

// Baseline: the same bytes copied in the same bursts.
void BM_PlainCopy(benchmark::State& state)
{
    static const QByteArray data = stream();
    const int burst = 64 * 1024;
    QByteArray target(burst, 0);
    for (auto _ : state) {
        for (int at = 0; at < data.size(); at += burst)
            std::memcpy(target.data(), data.constData() + at, size_t(std::min(burst, data.size() - at)));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
} // namespace

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_QuoteDelivery)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
