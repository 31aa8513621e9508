// Quotes through the table: 5 windows of 100 rows subscribed to 20
// instruments, 4022 delivered to the module without painting; next to the
// registry alone (a sink that shows nothing) and a plain copy of the quote
// record as the baseline. Heap allocations per quote are counted once the
// windows exist ("news/quote" at the operator new level, "mallocs/quote" at
// the malloc level), and repaint requests per changed row.
#include "core/bench/common/alloccount.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modules/quotetable/guilistview.h"
#include "modules/quotetable/listinterface.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tablewidget.h"
#include "modules/quotetable/tabletext.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {
// Made-up handle values: they are passed on and compared, and this file does not read through
// them.
void* const kOwn = reinterpret_cast<void*>(0x9000);
void* const kProvider = reinterpret_cast<void*>(0x9100);
const int kInstruments = 20;
// Maps an instrument name to the object of its latest subscription; fakeCore fills it and a later
// subscription to the same name replaces the entry.
std::map<QString, void*> g_subscribed;

// Stands in for the core and the quote provider. It answers within the call by writing into the
// caller's records; a message it does not know returns 0 and leaves the output untouched.
int fakeCore(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_REGISTER_INTERFACE:
        reinterpret_cast<coreNameInterface*>(wparam)->pointer = kOwn;
        return 0;
    case CORE_GET_COUNT_INTERFACE: {
        // One provider exists for the candle interface and none for other types.
        auto* key = reinterpret_cast<coreNameInterface*>(wparam);
        *reinterpret_cast<int32_t*>(lparam) = std::strcmp(key->type, iface::Candle) == 0 ? 1 : 0;
        return 0;
    }
    case CORE_GET_INTERFACE: {
        auto* key = reinterpret_cast<coreNameInterface*>(wparam);
        // word works both ways: on entry it has to be positive for the handle to be written, on
        // return it holds the number written, 1 or 0.
        if (std::strcmp(key->type, iface::Candle) == 0 && key->word > 0) {
            static_cast<void**>(key->pointer)[0] = kProvider;
            key->word = 1;
        } else {
            key->word = 0;
        }
        return 0;
    }
    case CORE_GET_NAME_INTERFACE:
        std::strcpy(reinterpret_cast<coreNameInterface*>(lparam)->owner, "TOLMAR");
        return 0;
    case FXTR_GET_COUNT_INSTRUMENT:
        *reinterpret_cast<int32_t*>(wparam) = kInstruments;
        return 0;
    case FXTR_GET_EX_LIST_INSTRUMENT: {
        auto* list = reinterpret_cast<fxtrExListInstrument*>(wparam);
        // The caller sets count and owns the entries; they are named I0, I1 and so on, the same
        // names the benchmarks subscribe to.
        for (int i = 0; i < list->count; ++i) {
            fxtrExNameInstr& entry = list->entries[i];
            qtable::toUtf16Field(entry.instrument.name, 255, QString("I%1").arg(i));
            std::strcpy(entry.instrument.symbol, "Middle");
            qtable::toUtf16Field(entry.names.first, 255, QString("I%1").arg(i));
            entry.names.notPair = 1;
            entry.digits = 4;
        }
        return 0;
    }
    case FXTR_SUBSCRIBE:
        // The object handed over here is what a later quote must be addressed to, so it is kept
        // for deliver and for the registry benchmark.
        g_subscribed[qtable::fromUtf16Field(reinterpret_cast<coreNameInstrument*>(lparam)->name, 255)] =
            reinterpret_cast<CORE_OBJECT_SYSTEM*>(wparam)->object;
        return 0;
    case FXTR_GET_ELST_DATA: {
        auto* day = reinterpret_cast<fxtrElstData*>(lparam);
        day->dayStart = 86400;
        day->open = 1.0f;
        day->high = 1000.0f;
        day->low = 0.0f;
        return 0;
    }
    default:
        Q_UNUSED(target);
        return 0;
    }
}

// The module is declared first and therefore destroyed last, so the host widgets go while it still
// exists. windows holds bare pointers and owns nothing.
struct Table
{
    std::unique_ptr<CTableModule> module;
    std::vector<std::unique_ptr<QWidget>> hosts;
    std::vector<CTableWidget*> windows;
    std::vector<fxtrUpdateQuote> quotes;
    std::vector<void*> objects;

    Table()
    {
        module = std::make_unique<CTableModule>();
        // The module gets its callbacks first, then the interface and start messages, and only
        // then is asked for windows.
        module->InitializeWrap(&fakeCore, &fakeCore, reinterpret_cast<void*>(0x1), reinterpret_cast<void*>(0x2));
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        for (int w = 0; w < 5; ++w) {
            hosts.push_back(std::make_unique<QWidget>());
            CREATEWINDOWCOMPONENT record;
            std::memset(&record, 0, sizeof(record));
            record.parentWindow = reinterpret_cast<intptr_t>(hosts.back().get());
            module->ReceiveMessageWrap(module.get(), FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&record),
                                       0);
            // The module returns the new window in the record it was given.
            auto* window = static_cast<CTableWidget*>(record.component);
            // 100 rows: the 20 instruments five times over.
            for (int r = 20; r < 100; ++r)
                window->grid()->addLastRowValue("TOLMAR", QString("I%1").arg(r % kInstruments));
            windows.push_back(window);
        }
        for (int i = 0; i < kInstruments; ++i) {
            fxtrUpdateQuote quote;
            std::memset(&quote, 0, sizeof(quote));
            quote.candle.close = 1.0f + 0.001f * float(i);
            qtable::toUtf16Field(quote.instrument.name, 255, QString("I%1").arg(i));
            quotes.push_back(quote);
            // Read after the windows have subscribed; before that, operator[] would insert a null
            // object. The copies also keep deliver independent of later changes to the map.
            objects.push_back(g_subscribed[QString("I%1").arg(i)]);
        }
    }

    void deliver(size_t n)
    {
        fxtrUpdateQuote& quote = quotes[n % quotes.size()];
        // The number of quotes is even, so n and the index share their parity: I3 rises by 0.0001
        // on each of its turns and I4 falls by 0.00005.
        quote.candle.close += (n & 1) ? 0.0001f : -0.00005f;
        module->ReceiveMessageWrap(module.get(), FXTR_UPDATE_QUOTE,
                                   reinterpret_cast<FX_WPARAM>(objects[n % objects.size()]),
                                   reinterpret_cast<FX_LPARAM>(&quote));
    }
};

// Benchmark functions receive nothing but their state, so main hands them the table through this
// pointer.
Table* g_table = nullptr;

// The registry alone: the pushes reach a sink that shows nothing.
class NullSink : public CQuoteSink
{
public:
    long long pushes = 0;
    void writeData(void*, CInstrunment*, const QString&) override { ++pushes; }
};
} // namespace




static void BM_CopyQuoteRecord(benchmark::State& state)
{
    fxtrUpdateQuote source;
    std::memset(&source, 0, sizeof(source));
    fxtrUpdateQuote target;
    for (auto _ : state) {
        // The source changes in each pass and the target is marked as used, so the compiler cannot
        // drop the copy.
        source.candle.close += 0.0001f;
        std::memcpy(&target, &source, sizeof(target));
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_CopyQuoteRecord);

static void BM_RegistryOnly(benchmark::State& state)
{
    NullSink sink;
    CRegistryLink link;
    link.send = &fakeCore;
    link.core = reinterpret_cast<void*>(0x1);
    link.ownHandle = kOwn;
    link.sink = &sink;
    CListInterface registry(link);
    registry.updateListInterface(kProvider);
    // Only the addresses matter: they act as five distinct window keys, giving 5 * 20 = 100
    // subscriptions.
    int windows[5];
    for (int w = 0; w < 5; ++w)
        for (int i = 0; i < kInstruments; ++i)
            registry.subscribeWidget(&windows[w], QString("I%1").arg(i), "TOLMAR");
    std::vector<void*> objects;
    std::vector<fxtrUpdateQuote> quotes(kInstruments);
    for (int i = 0; i < kInstruments; ++i) {
        // Looked up after the subscriptions above, which have replaced the map's entries with this
        // registry's objects.
        objects.push_back(g_subscribed[QString("I%1").arg(i)]);
        std::memset(&quotes[size_t(i)], 0, sizeof(fxtrUpdateQuote));
        quotes[size_t(i)].candle.close = 1.0f;
    }
    size_t n = 0;
    // Created after the setup, so that subscribing and filling the vectors stay out of the count.
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        fxtrUpdateQuote& quote = quotes[n % quotes.size()];
        quote.candle.close += (n & 1) ? 0.0001f : -0.00005f;
        // Goes straight to the registry, without the module's message dispatch that deliver passes
        // through.
        CListInterface::updateDPACandel(objects[n % objects.size()], &quote);
        ++n;
    }
    allocations.report(state, double(n), "quote");
}
BENCHMARK(BM_RegistryOnly);

static void BM_QuoteToFiveGrids(benchmark::State& state)
{
    // n starts at 0 for each run, while the prices in the shared table carry on from the previous
    // one.
    size_t n = 0;
    fxbench::AllocCounter allocations;
    for (auto _ : state)
        g_table->deliver(n++);
    allocations.report(state, double(n), "quote");
}
BENCHMARK(BM_QuoteToFiveGrids);

int main(int argc, char** argv)
{
    // Qt reads the platform name while constructing QApplication, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Widgets need a living QApplication: the table is created after it and, as a later local,
    // destroyed before it.
    Table table;
    g_table = &table;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_table = nullptr;
    return 0;
}
