// Quote lines per second from the real-time client's receive path to 4022
// delivered on the GUI thread to 10 subscribers, next to a plain copy of the
// same bytes; and the heap allocations per quote once the lists exist (the
// figure "allocs/quote" must stay 0).
#include "core/bench/common/alloccount.h"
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
long long g_delivered = 0;
CQuoteFeedModule* g_module = nullptr;

int countDelivery(void*, int message, FX_WPARAM, FX_LPARAM lparam)
{
    if (message == FXTR_UPDATE_QUOTE && lparam)
        ++g_delivered;
    return 0;
}
} // namespace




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
    fxbench::AllocCounter allocations;
    allocations.stop();
    long long quotes = 0;
    for (auto _ : state) {
        allocations.start();
        for (int at = 0; at < data.size(); at += burst) {
            client.pushData(data.constData() + at, std::min(burst, data.size() - at));
            QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        }
        allocations.stop();
        quotes += kLines;
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["deliveries/quote"] = double(g_delivered) / double(quotes);
    allocations.report(state, double(quotes), "quote");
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
