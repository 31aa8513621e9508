// The pickers under load. The instrument picker: one filter keystroke over a
// provider of 500 instruments with 20 (and 40) periods each, beside a rebuild
// without a filter in the same run, with the provider messages per keystroke.
// The indicator picker: one filter keystroke over three providers of 300
// entries, beside building the same lists once, with the My-list file
// writes per keystroke.
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/pickers/fxinterval.h"
#include "modules/mainwindow/legacy/pickers/indicatorlists.h"
#include "modules/mainwindow/legacy/pickers/indicatorswidget.h"
#include "modules/mainwindow/legacy/pickers/tableinterval.h"

#include "core/app/core.h"
#include "core/bench/common/ratioreporter.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/xmlrecords.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// The quote provider: instrument i is "CCY<i>/USD" or "CCY<i>/EUR", in
// Ask; its periods are minutes 1..n-3, hours 60 and 240, and a day.
struct QuoteProvider
{
    int instruments = 500;
    // Shared by the instrument benchmarks, so each sets it from its own argument before building a
    // picker.
    int periods = 20;
    // Counts what reaches answerQuotes. The benchmarks zero it after setup, so loading the picker
    // stays out of the per-iteration figure.
    long messages = 0;
} quotes;

// Three indicator providers of 300 entries each.
char indicatorHandles[3];
constexpr int EntriesPerProvider = 300;
// Documents handed back to the core, which writes each one that changed:
// the My list's own write and the close after reading it.
long fileWrites = 0;

// Built on the first call and never deleted. Xerces has to be initialized before the core handles
// XML, and the static temporary directory keeps the core's paths valid until the program ends.
CCore& xmlCore()
{
    static CCore* core = [] {
        xercesc::XMLPlatformUtils::Initialize();
        static QTemporaryDir dir;
        auto* made = new CCore();
        made->SetPaths(dir.path() + "/root", dir.path());
        return made;
    }();
    return *core;
}

// Even i gives USD and odd i EUR: 8 becomes "CCY8/USD", 7 becomes "CCY7/EUR". At most capacity - 1
// UTF-16 units of two bytes each are copied, and no terminator is written, so whatever follows the
// name is what the caller's record already held.
void instrumentName(int i, unsigned short* units, int capacity)
{
    const QString name = QStringLiteral("CCY%1/%2").arg(i).arg(i % 2 ? QStringLiteral("EUR") : QStringLiteral("USD"));
    std::memcpy(units, name.utf16(), size_t(qMin(name.size(), capacity - 1)) * 2);
}

// The last three indexes are fixed and the rest use k itself as the count. With 20 periods, k 0 to
// 16 give 'I' with counts 0 to 16, 17 gives 'I' 60, 18 gives 'I' 240 and 19 gives 'D' 1.
void periodOf(int k, namePeriod& p)
{
    if (k == quotes.periods - 1) {
        p.letter = 'D';
        p.count = 1;
    } else if (k == quotes.periods - 2) {
        p.letter = 'I';
        p.count = 240;
    } else if (k == quotes.periods - 3) {
        p.letter = 'I';
        p.count = 60;
    } else {
        p.letter = 'I';
        p.count = k; // 0 ticks, then minutes; beyond 59 they are hours
    }
}

int answerQuotes(int message, FX_WPARAM w, FX_LPARAM l)
{
    // Counted before the switch, so messages that fall through to the default are in the figure
    // too.
    ++quotes.messages;
    switch (message) {
    case FXTR_GET_COUNT_INSTRUMENT:
        reinterpret_cast<fxtrExListInstrument*>(w)->count = quotes.instruments;
        return 0;
    case FXTR_GET_EX_LIST_INSTRUMENT: {
        auto* list = reinterpret_cast<fxtrExListInstrument*>(w);
        // The caller's count is the capacity of its array on the way in; filling stops there even
        // when more instruments exist.
        const int n = qMin(list->count, quotes.instruments);
        for (int i = 0; i < n; ++i) {
            fxtrExNameInstr& e = list->entries[i];
            instrumentName(i, e.instrument.name, 255);
            // The symbol is narrow text, unlike the UTF-16 names around it, so its length is in
            // bytes; the terminator is not copied.
            std::memcpy(e.instrument.symbol, "Ask", 3);
            const QString first = QStringLiteral("CCY%1").arg(i);
            std::memcpy(e.names.first, first.utf16(), size_t(first.size()) * 2);
            const QString second = i % 2 ? QStringLiteral("EUR") : QStringLiteral("USD");
            std::memcpy(e.names.second, second.utf16(), size_t(second.size()) * 2);
        }
        // On the way out count holds the number of entries really filled.
        list->count = n;
        return 0;
    }
    // The interval messages carry their record in the second parameter, while the instrument
    // messages above use the first.
    case FXTR_GET_COUNT_INTERVAL:
        reinterpret_cast<fxtrInterval*>(l)->count = quotes.periods;
        return 0;
    case FXTR_GET_LIST_INTERVAL: {
        auto* list = reinterpret_cast<fxtrInterval*>(l);
        const int n = qMin(list->count, quotes.periods);
        for (int k = 0; k < n; ++k)
            periodOf(k, list->entries[k]);
        list->count = n;
        return 0;
    }
    default:
        return 0;
    }
}

int answerIndicators(int provider, int message, FX_WPARAM w)
{
    switch (message) {
    case IND_GET_COUNT_INDICATOR:
        reinterpret_cast<indListRequest*>(w)->count = EntriesPerProvider;
        return 0;
    case IND_GET_LIST_INDICATOR: {
        auto* request = reinterpret_cast<indListRequest*>(w);
        const int n = qMin(request->count, EntriesPerProvider);
        for (int i = 0; i < n; ++i) {
            // The provider number is part of the title, so "tor 1" occurs only in the 300 titles
            // of provider 1, while "tor" occurs in all 900. The keystroke benchmark relies on this
            // to change the list each time.
            const QString title = QStringLiteral("Indicator %1-%2").arg(provider).arg(i);
            std::memcpy(request->entries[i].title, title.utf16(), size_t(title.size()) * 2);
            std::memcpy(request->entries[i].name, title.utf16(), size_t(title.size()) * 2);
            // Kinds cycle through 1 to 4: entry 0 gets 1, entry 3 gets 4, entry 4 gets 1 again.
            request->entries[i].kind = 1 + i % 4;
        }
        request->count = n;
        return 0;
    }
    case IND_GET_PROVIDER_PICTURE:
        reinterpret_cast<indPictureRequest*>(w)->size = 0;
        return 0;
    default:
        return 0;
    }
}

// Stands in for the core's message routing. Targets are recognized by address alone: the quote
// provider first, then the three indicator handles. Everything else is handled by message,
// whatever the target, and what is not answered here goes to the real core from xmlCore().
int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (target == &quotes)
        return answerQuotes(message, wparam, lparam);
    for (int p = 0; p < 3; ++p)
        if (target == &indicatorHandles[p])
            return answerIndicators(p, message, wparam);
    switch (message) {
    case CORE_GET_COUNT_INTERFACE:
    case CORE_GET_INTERFACE: {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        // Only a query for this type with an empty name finds the providers; any other query is
        // told there are none.
        const bool indicators = std::strcmp(query->type, "FXINDICATORS") == 0 && !query->name[0];
        const int found = indicators ? 3 : 0;
        if (message == CORE_GET_COUNT_INTERFACE) {
            *reinterpret_cast<int32_t*>(lparam) = found;
        } else {
            // Bounded both by the handles found and by the room the caller gave in word, which
            // then returns the number written: room for 2 gives 2, room for 10 gives 3.
            for (int p = 0; p < found && p < query->word; ++p)
                static_cast<void**>(query->pointer)[p] = &indicatorHandles[p];
            query->word = qMin<intptr_t>(found, query->word);
        }
        return 0;
    }
    // The handle asked about is not looked at; every one gets the same names.
    case CORE_GET_NAME_INTERFACE: {
        auto* names = reinterpret_cast<coreNameInterface*>(lparam);
        std::strcpy(names->type, "FXINDICATORS");
        std::strcpy(names->owner, "BENCH");
        std::strcpy(names->name, "x");
        return 0;
    }
    // Counted and still passed on, so the real core does the closing and its cost stays in the
    // measured time.
    case CORE_CLOSE_XML:
        ++fileWrites;
        return SendMessageCallback(&xmlCore(), message, wparam, lparam);
    default:
        return SendMessageCallback(&xmlCore(), message, wparam, lparam);
    }
}

CModule& module()
{
    static CModule* made = [] {
        auto* m = new CModule("MainWindow", 1, 0, 0, "MainWindow", "MainWindow");
        m->InitializeWrap(&send, &send, &xmlCore(), nullptr);
        return m;
    }();
    return *made;
}

CLegacyHost host;

class NoOwner : public intervalOwner
{
public:
    void createDataForSplithFrame(INDICATOR_DESCRIPTION_LIST&) override {}
    typeShowComboBox* viewTypeBox() const override { return nullptr; }
} owner;
} // namespace

// Outside the unnamed namespace, so that code in other source files can link to it.
CModule* GetModule()
{
    return &module();
}

namespace {
void BM_InstrumentRebuild(benchmark::State& state)
{
    quotes.periods = int(state.range(0));
    fxInterval picker(nullptr, &owner);
    picker.resize(200, 300);
    picker.setSourceStr(&quotes, false);
    // Zeroed only after setSourceStr, whose own messages would otherwise be spread over the
    // iterations.
    quotes.messages = 0;
    for (auto _ : state)
        picker.reBuildList();
    state.counters["messages"] = double(quotes.messages) / double(state.iterations());
    state.counters["rows"] = picker.grid(0)->rowCount();
}
// The argument becomes part of the name, as in "BM_InstrumentRebuild/20". The ratio pairs in main
// use these names, so a changed argument has to be changed there too.
BENCHMARK(BM_InstrumentRebuild)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// One keystroke: the filter alternates between "usd" and "us", as typing
// and deleting the last letter would.
void BM_InstrumentKeystroke(benchmark::State& state)
{
    quotes.periods = int(state.range(0));
    fxInterval picker(nullptr, &owner);
    picker.resize(200, 300);
    picker.setSourceStr(&quotes, true);
    quotes.messages = 0;
    bool longer = false;
    for (auto _ : state) {
        // The first pass sets "us", the next "usd". Ignoring case, both occur in the same names,
        // those of the 250 even instruments.
        picker.setFiltrSignal(longer ? QStringLiteral("usd") : QStringLiteral("us"));
        longer = !longer;
    }
    state.counters["messages"] = double(quotes.messages) / double(state.iterations());
    state.counters["rows"] = picker.grid(0)->rowCount();
}
BENCHMARK(BM_InstrumentKeystroke)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_IndicatorBuild(benchmark::State& state)
{
    fileWrites = 0;
    for (auto _ : state) {
        // The picker lives for one iteration, so its destruction is timed along with its
        // construction.
        indicatorsWidget picker(nullptr, QStringLiteral("FXINDICATORS"));
        benchmark::DoNotOptimize(picker.pages()->allList()->topLevelItemCount());
    }
    state.counters["writes"] = double(fileWrites) / double(state.iterations());
}
BENCHMARK(BM_IndicatorBuild)->Unit(benchmark::kMillisecond);

void BM_IndicatorKeystroke(benchmark::State& state)
{
    indicatorsWidget picker(nullptr, QStringLiteral("FXINDICATORS"));
    // Zeroed after the picker is built, so closes made during construction are not charged to the
    // keystrokes.
    fileWrites = 0;
    bool longer = false;
    for (auto _ : state) {
        picker.pages()->setFiltrSignal(longer ? QStringLiteral("tor 1") : QStringLiteral("tor"));
        longer = !longer;
    }
    state.counters["writes"] = double(fileWrites) / double(state.iterations());
    state.counters["entries"] = picker.pages()->allList()->topLevelItemCount();
}
BENCHMARK(BM_IndicatorKeystroke)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Creates the module, and with it the core, up front, so that their one-time setup falls into
    // no benchmark's time.
    module();
    legacy::SetHost(&host);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; anything left over ends the run before
    // a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A keystroke redoes the rebuild with fewer rows: at most the rebuild's
    // time; twice the periods may take at most twice the time (10 % slack).
    fxbench::RatioReporter reporter({{"BM_InstrumentKeystroke/20", "BM_InstrumentRebuild/20", 1.0},
                                     {"BM_InstrumentKeystroke/40", "BM_InstrumentKeystroke/20", 2.2},
                                     {"BM_IndicatorKeystroke", "BM_IndicatorBuild", 1.5}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    legacy::SetHost(nullptr);
    return 0;
}
