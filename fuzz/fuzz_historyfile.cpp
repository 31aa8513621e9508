// A stored history file (".cjd") as the history store reads it at every
// start: the header loaded into a series, the points counted and read back
// read-only, then the file reopened for writing and a point merged in, as
// when the store is allowed to write.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modkit/records/quoterecords.h"
#include "modules/historystore/sdtfile.h"
#include "modules/historystore/symbol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

CModule* GetModule()
{
    return nullptr;
}

namespace {
namePeriod period(char letter, int count)
{
    namePeriod p{};
    p.letter = letter;
    p.count = count;
    return p;
}

// Real files of both layouts, written by the store itself.
void writeSeeds()
{
    const QString folder = fuzz::scratchFolder() + "/seeds";
    QDir().mkpath(folder);
    {
        CSymbol symbol("EURUSD", period('I', 5), "EURUSD", "Bid", "TOLMAR", false);
        symbol.InsertStoreViews();
        symbol.addDescription("Source", "server");
        if (!symbol.Create(folder) || !symbol.OpenFile())
            std::abort();
        const fxtrCandle candles[] = {{1797325200, 1.25f, 1.26f, 1.24f, 1.255f, 12},
                                      {1797325500, 1.255f, 1.27f, 1.25f, 1.265f, 7},
                                      {1797325800, 1.265f, 1.265f, 1.26f, 1.26f, 3}};
        if (!symbol.InsertData(3, reinterpret_cast<const char*>(candles)))
            std::abort();
        fuzz::writeSeed("candles.cjd", fuzz::readFile(symbol.File()->Path()));
    }
    {
        CSymbol symbol("USD/JPY", period('I', 0), "USDJPY", "Ask", "TOLMAR", false);
        symbol.InsertStoreViews();
        if (!symbol.Create(folder) || !symbol.OpenFile())
            std::abort();
        struct Tick
        {
            int32_t time;
            float value;
            float volume;
        };
        static_assert(sizeof(Tick) == 12, "tick");
        const Tick ticks[] = {{1797325201, 143.12f, 1}, {1797325202, 143.13f, 2}};
        if (!symbol.InsertData(2, reinterpret_cast<const char*>(ticks)))
            std::abort();
        fuzz::writeSeed("ticks.cjd", fuzz::readFile(symbol.File()->Path()));
    }
    std::exit(0);
}

void readBack(CSymbol& symbol, int32_t mode, int32_t from, int32_t to)
{
    const int capacity = 16;
    std::vector<char> buffer(size_t(symbol.GetDataPointSize()) * capacity);
    GET_SYMBOL_DATA_REQUEST request{};
    request.mode = mode;
    request.from = from;
    request.to = to;
    request.count = capacity;
    request.buffer = buffer.data();
    symbol.GetData(&request);
    FUZZ_REQUIRE(request.count >= 0 && request.count <= capacity);
    request.count = capacity;
    symbol.GetDataCount(&request);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("EURUSD_I5_Bid.cjd");
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    fuzz::writeFile(path, bytes);
    {
        CSymbol symbol(path, true);
        if (!symbol.LoadProperties())
            return 0;
        FUZZ_REQUIRE(symbol.GetDataPointSize() >= 4);
        // The header read lies inside the file; the four bytes between it
        // and the points may be missing (the series then has no points).
        FUZZ_REQUIRE(symbol.File()->DataStart() - 4 <= qint64(size));
        if (!symbol.OpenFile())
            return 0;
        FUZZ_REQUIRE(symbol.GetDataPointCount() >= 0);
        readBack(symbol, DS_READ_NEWEST, 0, 0);
        readBack(symbol, DS_READ_OLDEST, 0, 0);
        readBack(symbol, DS_READ_RANGE, 1797325300, 1797326000);
        readBack(symbol, DS_READ_RANGE, INT32_MIN, INT32_MAX);
        // A read-only series never changes its file.
        FUZZ_REQUIRE(fuzz::readFile(path) == bytes);
    }
    CSymbol symbol(path, false);
    if (!symbol.LoadProperties() || !symbol.OpenFile())
        return 0;
    const qint64 before = symbol.GetDataPointCount();
    std::vector<char> point(size_t(symbol.GetDataPointSize()), '\0');
    const int32_t time = 1797325500;
    std::memcpy(point.data(), &time, sizeof(time));
    if (symbol.InsertData(1, point.data()))
        FUZZ_REQUIRE(symbol.GetDataPointCount() >= 1 && symbol.GetDataPointCount() <= before + 1);
    return 0;
}
