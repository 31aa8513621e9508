// History files: writing and reading back a million candles, each beside
// the plain file write or read of the same bytes from the same warm file.
#include "modkit/records/historystorerecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/historystore/sdtfile.h"
#include "modules/historystore/symbol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {
// The fixture, the read buffers and the byte rates share this count, so changing it means
// rechecking the ranges written out in BM_ReadRange.
constexpr int kCandles = 1000000;

// Times rise by 60 seconds from 1000000000, so the series is sorted and free of duplicates. The
// last of a million candles is at 1059999940, which still fits a 32-bit int.
std::vector<fxtrCandle> makeCandles(int count)
{
    std::vector<fxtrCandle> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = fxtrCandle{1000000000 + 60 * i, 1.1f, 1.2f, 1.0f, 1.15f, float(i % 100)};
    return out;
}

// Makes an empty series ready for InsertData: views first, then the file, then opening it. The
// period, 'I' with a count of 1, goes with the 60 second step of makeCandles().
std::unique_ptr<CSymbol> newSeries(const QString& folder, const QString& name)
{
    namePeriod period{};
    period.letter = 'I';
    period.count = 1;
    auto symbol = std::make_unique<CSymbol>(name, period, name, QByteArray("Bid"), QStringLiteral("TOLMAR"), false);
    symbol->InsertStoreViews();
    symbol->Create(folder);
    symbol->OpenFile();
    return symbol;
}

// Members are initialised in declaration order, so dir must stay above folder, whose value is
// built from dir.path().
struct Fixture
{
    QTemporaryDir dir;
    QString folder;
    std::vector<fxtrCandle> candles = makeCandles(kCandles);
    Fixture() : folder(dir.path() + "/TOLMAR/") { QDir().mkpath(folder); }
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes before its timed loop, so generating the
    // candles is not measured.
    static Fixture f;
    return f;
}

// Times the whole life of a series: creating, opening, filling and deleting it. Each round takes a
// fresh name, W0, W1 and so on, so the insert meets an empty series.
void BM_WriteCandles(benchmark::State& state)
{
    Fixture& f = fixture();
    int round = 0;
    for (auto _ : state) {
        auto symbol = newSeries(f.folder, QStringLiteral("W%1").arg(round++));
        if (!symbol->InsertData(kCandles, reinterpret_cast<const char*>(f.candles.data())))
            state.SkipWithError("write failed");
        // The round counter restarts at 0 whenever the library calls this function again, so a
        // file left behind would be met again under the same name.
        QFile::remove(symbol->File()->Path());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCandles * int64_t(sizeof(fxtrCandle)));
}
BENCHMARK(BM_WriteCandles)->Unit(benchmark::kMillisecond);

// Creates, writes and removes its file inside the loop as BM_WriteCandles does, so the difference
// between the two is the cost of the store.
void BM_WriteSameBytesBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.folder + "plain.bin";
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(f.candles.data()), qint64(f.candles.size() * sizeof(fxtrCandle)));
        file.close();
        QFile::remove(path);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCandles * int64_t(sizeof(fxtrCandle)));
}
BENCHMARK(BM_WriteSameBytesBaseline)->Unit(benchmark::kMillisecond);

// Filled once and shared by the three read benchmarks. Its initialiser calls fixture(), so the
// fixture is complete first and destroyed last, and the temporary folder outlives the open series.
CSymbol& readSeries()
{
    static std::unique_ptr<CSymbol> symbol = [] {
        auto s = newSeries(fixture().folder, QStringLiteral("READ"));
        s->InsertData(kCandles, reinterpret_cast<const char*>(fixture().candles.data()));
        return s;
    }();
    return *symbol;
}

void BM_ReadCandles(benchmark::State& state)
{
    CSymbol& symbol = readSeries();
    std::vector<fxtrCandle> buffer(static_cast<size_t>(kCandles));
    for (auto _ : state) {
        // Built anew each round because GetData changes count: it goes in as the room in the
        // buffer and comes back as the number of candles read.
        GET_SYMBOL_DATA_REQUEST request{};
        request.symbol = &symbol;
        request.mode = DS_READ_NEWEST;
        request.count = kCandles;
        request.buffer = buffer.data();
        if (!symbol.GetData(&request) || request.count != kCandles)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCandles * int64_t(sizeof(fxtrCandle)));
}
BENCHMARK(BM_ReadCandles)->Unit(benchmark::kMillisecond);

void BM_ReadRange(benchmark::State& state)
{
    CSymbol& symbol = readSeries();
    std::vector<fxtrCandle> buffer(static_cast<size_t>(kCandles));
    for (auto _ : state) {
        GET_SYMBOL_DATA_REQUEST request{};
        request.symbol = &symbol;
        request.mode = DS_READ_RANGE;
        // Both ends are included: candles 1000 to 301000 make 300001, the count tested below.
        request.from = 1000000000 + 60 * 1000;
        request.to = 1000000000 + 60 * 301000;
        request.count = kCandles;
        request.buffer = buffer.data();
        if (!symbol.GetData(&request) || request.count != 300001)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 300001 * int64_t(sizeof(fxtrCandle)));
}
BENCHMARK(BM_ReadRange)->Unit(benchmark::kMillisecond);

void BM_ReadSameBytesBaseline(benchmark::State& state)
{
    CSymbol& symbol = readSeries();
    const QString path = symbol.File()->Path();
    std::vector<fxtrCandle> buffer(static_cast<size_t>(kCandles));
    const qint64 bytes = qint64(kCandles) * qint64(sizeof(fxtrCandle));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Reads the tail of the series file, so whatever stands before the last million candles is
        // left out of the comparison.
        file.seek(QFileInfo(path).size() - bytes);
        if (file.read(reinterpret_cast<char*>(buffer.data()), bytes) != bytes)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ReadSameBytesBaseline)->Unit(benchmark::kMillisecond);

// A batch in reverse time order into a stored series: one merge and one
// rewrite of the file, not a rewrite per point.
void BM_InsertReversedBatch(benchmark::State& state)
{
    // The batch holds candles 99999 down to 0.
    Fixture& f = fixture();
    const int count = 100000;
    std::vector<fxtrCandle> batch(f.candles.begin(), f.candles.begin() + count);
    std::reverse(batch.begin(), batch.end());
    int round = 0;
    for (auto _ : state) {
        auto symbol = newSeries(f.folder, QStringLiteral("R%1").arg(round++));
        // The seed is candle 100000, later than the whole batch, so the points must go in before
        // one already stored and cannot simply be appended.
        symbol->InsertData(1, reinterpret_cast<const char*>(&f.candles[size_t(count)]));
        if (!symbol->InsertData(count, reinterpret_cast<const char*>(batch.data())))
            state.SkipWithError("insert failed");
        QFile::remove(symbol->File()->Path());
    }
    // Counts only the batch, not the seed point.
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_InsertReversedBatch)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
