// Lines per second through the quote client's line reader: 100,000 quote
// lines of 60 bytes arriving in bursts of a given size, next to a plain copy
// of the same bytes. The cost per line must not grow with the burst size.
#include "modkit/module/module.h"
#include "modules/quotes/transport/transportclient.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace quotes;

// The client base logs through the module object; none here.
CModule* GetModule()
{
    return nullptr;
}

namespace {
const int kLines = 100000;
const int kLineBytes = 60;

QByteArray stream()
{
    QByteArray out;
    out.reserve(kLines * kLineBytes);
    for (int i = 0; i < kLines; ++i) {
        QByteArray line = "EUR M 12:00:00 27/05/2009 1.3950 1.3952 " + QByteArray::number(i);
        line += QByteArray(kLineBytes - 2 - line.size(), ' ');
        line += "\r\n";
        out += line;
    }
    return out;
}

class CountingClient : public AbstractTransportClient
{
public:
    explicit CountingClient(RemoteSession& session) : AbstractTransportClient(nullptr, session, 0) {}
    bool pushClients() override { return false; }
    void onKeepAlive() override {}
    long long lines = 0;
    long long bytes = 0;

protected:
    bool handleLine(const char* line, int length) override
    {
        ++lines;
        bytes += line[0] + length;
        return true;
    }
};

void BM_LineReader(benchmark::State& state)
{
    static const QByteArray data = stream();
    const int burst = int(state.range(0));
    RemoteSession session;
    CountingClient client(session);
    for (auto _ : state) {
        for (int at = 0; at < data.size(); at += burst)
            client.pushData(data.constData() + at, std::min(burst, data.size() - at));
        benchmark::DoNotOptimize(client.lines);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Baseline: the same bytes copied in the same bursts.
void BM_PlainCopy(benchmark::State& state)
{
    static const QByteArray data = stream();
    const int burst = int(state.range(0));
    QByteArray target(burst, 0);
    for (auto _ : state) {
        for (int at = 0; at < data.size(); at += burst)
            std::memcpy(target.data(), data.constData() + at, size_t(std::min(burst, data.size() - at)));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * data.size());
}
} // namespace

BENCHMARK(BM_PlainCopy)->Arg(2048)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_LineReader)->Arg(2048)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK_MAIN();
