// The per-quote path of a logged-in session (a quote to the window
// component, the widget's check of the quote's object, the positions
// re-priced and the session's quote signal) and the largest-amount
// calculation of the leverage tiers, each beside a baseline of the same run:
// the quote stored alone, and the copy of the position list alone.
#include "core/bench/common/alloccount.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/dealing/bench/benchkit.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/standartids.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

using benchkit::CBenchComponent;
using benchkit::CBenchHost;
using benchkit::packetOf;
using benchkit::quietSend;

namespace {
// A working session with 20 instruments, 200 positions (10 on each) without
// limits, leverage tiers for every instrument and leverage enabled.
struct Fixture
{
    CBenchHost host;
    CBenchComponent component;
    // The main window's frame and its client strip: the component makes
    // widgets only for widgets of this application. They outlive the
    // application object, so they are never deleted.
    QWidget* frame = new QWidget;
    QWidget* strip = new QWidget(frame);
    CIdsObject* session = nullptr;

    Fixture()
    {
        dealing::SetHost(&host);
        component.inicParameters(&quietSend, &quietSend, nullptr, nullptr);
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(frame);
        record.clientWindow = reinterpret_cast<intptr_t>(strip);
        component.ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        session = dynamic_cast<CWidgetIdsStandart*>(component.widgets().front())->session();

        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        w.i32(1);
        w.u16(2);
        w.u8(8); // leverage on
        const CIdsStreamPacket login = packetOf(192, b);
        session->ReciveIDSMessage(const_cast<CIdsStreamPacket&>(login), tcDealer);
        session->ReciveIDSMessage(const_cast<CIdsStreamPacket&>(login), tcData);

        b.clear();
        for (int i = 0; i < 20; ++i) {
            wire::Instrum r;
            std::snprintf(r.name, sizeof(r.name), "I%02d", i);
            r.pointScale = 10000;
            r.usdQuote = 1;
            r.digits = 4;
            r.id = uint8_t(i);
            std::memcpy(r.symbol, "XXXXXX", 6);
            r.write(w);
        }
        CIdsStreamPacket instruments = packetOf(90, b);
        session->ReciveIDSMessage(instruments, tcData);

        b.clear();
        for (int i = 0; i < 200; ++i) {
            wire::Position p;
            p.instrumentId = uint8_t(i % 20);
            p.amount = (i % 2 ? -1 : 1) * int64_t(100000 + 1000 * i);
            p.openRate = 13000 + i;
            p.digits = 4;
            p.openTime = 1000 - i;
            wire::WritePosition(w, 209, p);
        }
        CIdsStreamPacket positions = packetOf(209, b);
        session->ReciveIDSMessage(positions, tcData);

        b.clear();
        w.i64(1000);
        w.i64(50000000);
        w.i64(1000);
        w.f64(100000);
        for (int i = 0; i < 70 - 32; ++i)
            w.u8(0);
        CIdsStreamPacket user = packetOf(213, b);
        session->ReciveIDSMessage(user, tcData);

        CIdsStreamPacket ranges = benchkit::rangesPacket(-1);
        session->ReciveIDSMessage(ranges, tcDealer);
        CIdsStreamPacket tiers = benchkit::leverageTiersPacket();
        session->ReciveIDSMessage(tiers, tcData);
        if (session->GetStateIds() != 2 || !session->IsLeverageEnabled())
            std::abort();
    }
    ~Fixture() { dealing::SetHost(nullptr); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Baseline: the quote stored in its subscription record, nothing else.
void BM_QuoteStoredOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    fxtrUpdateQuote quote;
    std::memset(&quote, 0, sizeof(quote));
    int k = 0;
    for (auto _ : state) {
        CInstrument* instrument = (*f.session->Instruments())[k++ % 20];
        quote.candle.close = 1.3f + float(k % 7) * 0.0001f;
        instrument->lastValue().SetQuote(quote.candle);
        benchmark::DoNotOptimize(instrument);
    }
}

void BM_QuoteThroughTheComponent(benchmark::State& state)
{
    Fixture& f = fixture();
    fxtrUpdateQuote quote;
    std::memset(&quote, 0, sizeof(quote));
    int k = 0;
    fxbench::AllocCounter allocations;
    for (auto _ : state) {
        CInstrument* instrument = (*f.session->Instruments())[k++ % 20];
        quote.candle.close = 1.3f + float(k % 7) * 0.0001f;
        f.component.ChangeQuote(&instrument->lastValue(), &quote);
    }
    if (f.session->getDataPos().profitTotal == 0)
        state.SkipWithError("the positions were not re-priced");
    allocations.report(state, double(state.iterations()), "quote");
}

// Baseline: the copy of the 200 positions that each calculation starts with.
void BM_PositionCopyOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        CListPositionNlf copy;
        copy = f.session->getDataPos();
        benchmark::DoNotOptimize(copy.live().data());
    }
}

void BM_InstrumentMaxLot(benchmark::State& state)
{
    Fixture& f = fixture();
    int k = 0;
    for (auto _ : state) {
        double reverse = 0;
        const float lots = f.session->GetMaxFreeAmmountProf(uint8_t(k++ % 20), Leverage::osBuy, reverse);
        benchmark::DoNotOptimize(lots);
    }
}
} // namespace

BENCHMARK(BM_QuoteStoredOnly);
BENCHMARK(BM_QuoteThroughTheComponent);
BENCHMARK(BM_PositionCopyOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstrumentMaxLot)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
