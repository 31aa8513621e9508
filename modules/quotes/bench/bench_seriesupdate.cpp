// The price series' hot paths, each beside a baseline measured in the same
// run: 1-minute candles aggregated into 5-minute candles (1,000,000 candles,
// beside a plain copy of the same bytes), and one live quote applied to a
// head series and the last candle of 100 dependent 5-minute series (beside
// the same candle merge on 100 plain records). "mallocs/quote" counts every
// heap allocation per quote, from C++ and from the C allocator, and must
// stay 0 once the arrays exist.
#include "core/bench/common/alloccount.h"
#include "modules/quotes/series/dependentindicator.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
// Monday 1 March 2010, 00:00 UTC.
const int32_t kStart = 1267401600;
// A million minutes is about 694 days of candles, so the aggregation and the plain copy both work
// on far more data than one trading session.
const int kCandles = 1000000;
const int kViews = 100;

// The module as the series need it for these paths: nothing to send to,
// no store, a fixed clock.
struct QuietHost : CSeriesHost
{
    // The int values are not read here; the addresses serve as two distinct handles. The head
    // series is built with &core and the dependent series with &own, so the two members must stay
    // separate objects.
    int core = 0;
    int own = 0;
    int sendTo(void*, int, FX_WPARAM, FX_LPARAM) override { return 0; }
    static int callback(void*, int, FX_WPARAM, FX_LPARAM) { return 0; }
    FX_MESSAGE_CALLBACK sendCallback() const override { return &callback; }
    void* coreHandle() const override { return const_cast<int*>(&core); }
    void* ownInterface() const override { return const_cast<int*>(&own); }
    void* historyStore() const override { return nullptr; }
    void* mainWindow() const override { return nullptr; }
    bool workspaceLoading() const override { return false; }
    int mode() const override { return 0; }
    bool multiUser() const override { return false; }
    // One day after kStart. The 1000 candles of the quote benchmark end at 16:40 on the first day,
    // so that whole history lies before this clock.
    time_t now() const override { return kStart + 86400; }
    int subscribe(const CORE_OBJECT_SYSTEM&, const coreNameInstrument&) override { return 0; }
    int unsubscribe(const CORE_OBJECT_SYSTEM&, const coreNameInstrument&) override { return 0; }
    int deleteExistSubscribe(const CORE_OBJECT_SYSTEM&, const coreNameInstrument&) override { return 0; }
    void requestHistory(const CORE_OBJECT_SYSTEM&, coreDataRequest&) override {}
    int precision(const coreNameInstrument&) override { return 4; }
    QStringList instrumentNames() const override { return {}; }
    QString tr(const char* key) const override { return QString::fromLatin1(key); }
    void log(int, int, const QString&) override {}
    CXMLWorkData* getDefaultXml() override { return nullptr; }
    void saveDefaultXml(CXMLWorkData*) override {}
    int defaultCandleShowType() const override { return 1; }
    void setDefaultCandleShowType(int) override {}
};

// Zeroing the whole struct first ends the one-letter name and leaves no random bytes behind the
// texts. Every series in these benchmarks starts from this 1-minute identity.
coreNameInstrument minutes()
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    std::strcpy(out.symbol, "Middle");
    out.period = {'I', 1, 0};
    return out;
}

// Candle i is stamped kStart + 60 * (i + 1), so the first carries 00:01:00 and the times rise
// without gaps or repeats.
std::vector<fxtrCandle> minuteCandles(int n)
{
    std::vector<fxtrCandle> out(size_t(n), fxtrCandle{});
    for (int i = 0; i < n; ++i) {
        // The price climbs by 0.0001 and starts over every 97 candles: i = 96 gives 1.2096, i = 97
        // gives 1.2000 again. Neighbouring candles therefore differ, yet each run gets the same
        // data.
        const float price = 1.2f + float(i % 97) * 0.0001f;
        out[size_t(i)] = fxtrCandle{kStart + 60 * (i + 1), price, price + 0.0005f, price - 0.0005f, price, 3};
    }
    return out;
}

// Source, record and target are made before the loop, so only createDataForTimeFrame is timed. One
// item is one source candle, as in BM_CopyOfTheCandles, which makes the two rates directly
// comparable.
void BM_AggregateToFiveMinutes(benchmark::State& state)
{
    const std::vector<fxtrCandle> source = minuteCandles(kCandles);
    fxDataPointArray record;
    std::memset(&record, 0, sizeof(record));
    record.instrument = minutes();
    record.pointSize = 24;
    record.pointCount = kCandles;
    // The record borrows the vector's memory instead of copying it, so source must outlive every
    // use of record and must not be resized.
    record.points = const_cast<fxtrCandle*>(source.data());
    CCandleDpa target(nullptr, minutes(), CCandleDpa::candleView(), CCandleDpa::CandleColumns);
    const coreLimitTimeForData all{1, 0, 0, 1};
    const time_period five('I', 5, 0);
    for (auto _ : state) {
        target.createDataForTimeFrame(&record, five, all);
        benchmark::DoNotOptimize(target.record()->points);
    }
    state.SetItemsProcessed(state.iterations() * kCandles);
    state.counters["candles out"] = target.count();
}

// Baseline: the same bytes copied once.
void BM_CopyOfTheCandles(benchmark::State& state)
{
    const std::vector<fxtrCandle> source = minuteCandles(kCandles);
    std::vector<fxtrCandle> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(fxtrCandle));
        // Nothing reads target afterwards; without this the compiler could drop the copy and the
        // baseline would measure an empty loop.
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kCandles);
}

// Each iteration changes one quote, applies it to head and then has all 100 views recalculate. The
// views are not handed the quote: they are tied to head through sources, so head has to be updated
// first.
void BM_QuoteToHundredViews(benchmark::State& state)
{
    QuietHost host;
    const coreNameInstrument who = minutes();
    CBaseIndicator head(&host, &host.core, who, nullptr, nullptr, nullptr, 4);
    head.changeWorkForReciveRt(0);
    std::vector<fxtrCandle> history = minuteCandles(1000);
    head.insertDataPoints(history.data(), int(history.size()), false);
    std::vector<std::unique_ptr<CDependetIndicator>> views;
    fxDataPointArray* line = head.data()->record();
    // sources holds the address of the local pointer line, not a copy of the record, so line has
    // to stay in place while the views are being set up.
    coreListCreateData sources{1, &line};
    const namePeriod five{'I', 5, 0};
    for (int i = 0; i < kViews; ++i) {
        views.emplace_back(new CDependetIndicator(&host, &host.own, who, nullptr, &sources, 1));
        views.back()->ChangeNameTimeFrameForOwner(five);
        // This first calculation is done during set-up, before the allocation counter exists, so
        // building the arrays does not count against the quotes.
        views.back()->calculat(1);
    }
    fxtrCandle quote = history.back();
    long long quotes = 0;
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        // The last history candle (i = 999) closes at 1.2029 with its high at 1.2034. After about
        // 50 quotes the close passes that high, and from then on the high has to rise with it.
        quote.close += 0.00001f;
        quote.high = std::max(quote.high, quote.close);
        quote.volume += 1;
        head.updateBaseCandle(&quote);
        for (auto& view : views)
            view->calculat(0);
        ++quotes;
    }
    allocations.report(state, double(quotes), "quote");
    // One item is one quote, however many views it reaches: 1000 quotes count as 1000 items
    // although they cause 100,000 view calculations.
    state.SetItemsProcessed(quotes);
    fxtrCandle last;
    std::memcpy(&last, views.back()->own()->getDataForIndex(views.back()->own()->count() - 1), sizeof(last));
    // Shows that the quotes reached the last view: 1000 quotes of 0.00001 should move the close
    // from 1.2029 to about 1.2129.
    state.counters["last close"] = double(last.close);
}

// Baseline: the same candle merge applied to 100 plain records per quote.
void BM_MergeIntoHundredRecords(benchmark::State& state)
{
    // All records start as copies of the same first candle and lie side by side in one vector, so
    // this baseline holds the bare merge without any series around it.
    std::vector<fxtrCandle> records(kViews, minuteCandles(1).front());
    fxtrCandle quote = records.front();
    for (auto _ : state) {
        quote.close += 0.00001f;
        quote.volume += 1;
        for (fxtrCandle& record : records) {
            record.close = quote.close;
            if (quote.high > record.high)
                record.high = quote.high;
            if (quote.low < record.low)
                record.low = quote.low;
            record.volume += 1;
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// Benchmarks run in the order they are registered, so each baseline is reported just before the
// path it is compared with. The two that handle a million candles per iteration are shown in
// milliseconds, the per-quote ones in the default nanoseconds.
BENCHMARK(BM_CopyOfTheCandles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggregateToFiveMinutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeIntoHundredRecords);
BENCHMARK(BM_QuoteToHundredViews);

int main(int argc, char** argv)
{
    // A main of its own is needed because the Qt application object has to exist before any
    // benchmark runs and must outlive them all.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
