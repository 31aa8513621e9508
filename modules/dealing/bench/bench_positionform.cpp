// The dealing window's position form under load, each beside a baseline of
// the same run:
// - the rows rebuilt from a 209 list of 256 positions (one per instrument
//   id, the most an 8-bit id allows) and the repaint of the window, against
//   the session taking the same list with nobody listening;
// - one quote (4022) of an instrument that 50 rows convert their profit
//   with, through the window component, the session, the rows and the
//   band, against a quote of an instrument no row holds; and the paints per
//   pass of the event loop when 1, 10 or 100 such quotes arrive in it.
// The form is the dealing widget's own, in the component's frame: each
// quote reaches it after the session, as the widget hands it on.
#include "core/bench/common/alloccount.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/dealing/bench/benchkit.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/positiontree.h"
#include "modules/dealing/window/standartids.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using benchkit::CBenchComponent;
using benchkit::CBenchHost;
using benchkit::packetOf;
using benchkit::quietSend;

namespace {
// Paint events of the form and of every widget in it.
class CPaintCounter : public QObject
{
public:
    QWidget* window = nullptr;
    long paints = 0;
    long formPaints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && window && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget == window)
                ++formPaints;
            if (widget == window || window->isAncestorOf(widget))
                ++paints;
        }
        return false;
    }
};

// 256 instruments: "JPY" (USD/JPY, id 0), 50 crosses "Cnn"/"JPY" (ids 1 to
// 50) whose profit is converted with it, and plain pairs for the other ids
// up to 255; id 255 is quoted by the baseline and held by no row in the
// quote benchmarks.
const int Conversion = 0;
const int Crosses = 50;
const int Unheld = 255;

std::vector<unsigned char> instrumentList()
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    for (int i = 0; i < 256; ++i) {
        wire::Instrum r;
        if (i == Conversion)
            std::snprintf(r.name, sizeof(r.name), "JPY");
        else if (i <= Crosses)
            std::snprintf(r.name, sizeof(r.name), "C%02dJPY", i);
        else
            std::snprintf(r.name, sizeof(r.name), "P%03d", i);
        if (i >= 1 && i <= Crosses)
            std::snprintf(r.secondName, sizeof(r.secondName), "JPY");
        r.pointScale = i <= Crosses ? 100 : 10000;
        r.usdQuote = 1;
        r.digits = i <= Crosses ? 2 : 4;
        r.id = uint8_t(i);
        std::memcpy(r.symbol, "XXXXXX", 6);
        r.write(w);
    }
    return b;
}

// One position on each of the given instruments; round tells the lists
// apart (amounts and rates differ), so that every row changes.
std::vector<unsigned char> positionList(int first, int count, int round)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    for (int i = first; i < first + count; ++i) {
        wire::Position p;
        p.instrumentId = uint8_t(i);
        p.amount = (i % 2 ? -1 : 1) * int64_t(100000 + 1000 * i + 10000 * round);
        p.openRate = (i <= Crosses ? 11000 : 13000) + i + round;
        p.digits = i <= Crosses ? 2 : 4;
        p.openTime = 1000 - i;
        p.takeProfitFlag = uint8_t(i % 3 == 0);
        p.takeProfit = 5000;
        wire::WritePosition(w, 209, p);
    }
    return b;
}

// A working session of the dealing widget that the component made in a
// frame on screen, its position form showing the rows.
struct Fixture
{
    CBenchHost host;
    CBenchComponent component;
    // They outlive the application object, so they are never deleted.
    QWidget* frame = new QWidget;
    QWidget* strip = new QWidget(frame);
    CWidgetIdsStandart* widget = nullptr;
    CIdsObject* session = nullptr;
    CMyPositionForm* form = nullptr;
    CPaintCounter paints;

    void receive(int type, const std::vector<unsigned char>& body, TypeConnect connection)
    {
        CIdsStreamPacket packet = packetOf(type, body);
        session->ReciveIDSMessage(packet, connection);
    }

    Fixture()
    {
        dealing::SetHost(&host);
        frame->resize(1200, 700);
        component.inicParameters(&quietSend, &quietSend, nullptr, nullptr);
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(frame);
        record.clientWindow = reinterpret_cast<intptr_t>(strip);
        component.ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        widget = dynamic_cast<CWidgetIdsStandart*>(component.widgets().front());
        session = widget->session();
        form = widget->positionForm();
        frame->show();

        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        w.i32(1);
        w.u16(2);
        w.u8(0);
        receive(192, b, tcDealer);
        receive(192, b, tcData);
        receive(90, instrumentList(), tcData);
        receive(209, positionList(1, Crosses, 0), tcData);
        b.clear();
        w.i64(1000);
        w.i64(50000000);
        w.i64(1000);
        w.f64(100000);
        for (int i = 0; i < 70 - 32; ++i)
            w.u8(0);
        receive(213, b, tcData);
        b.clear();
        w.i32(-1);
        w.u16(1);
        w.i16(-1);
        w.u16(0);
        w.u16(99);
        receive(185, b, tcDealer);
        form->ChangeShowState(pfssWork);
        QApplication::processEvents();
        if (!form || session->GetStateIds() != 2 || !form->tree()->isVisible() ||
            form->tree()->topLevelItemCount() != Crosses)
            std::abort();
        // Every instrument quoted once, so that each row shows a profit.
        for (int i = 0; i < 256; ++i)
            quote(i, 1.0f);
        QApplication::processEvents();
        paints.window = form;
        if (std::getenv("BENCH_GEOMETRY"))
            std::fprintf(stderr, "form %dx%d tree %dx%d\n", form->width(), form->height(), form->tree()->width(), form->tree()->height());
        qApp->installEventFilter(&paints);
    }
    ~Fixture()
    {
        if (qApp)
            qApp->removeEventFilter(&paints);
        dealing::SetHost(nullptr);
    }

    // A 4022 for the instrument, as the quote transport sends it.
    void quote(int id, float close)
    {
        CInstrument* instrument = session->Instruments()->getInstrumentForId(id);
        fxtrUpdateQuote record;
        std::memset(&record, 0, sizeof(record));
        record.candle.open = record.candle.high = record.candle.low = record.candle.close = close;
        component.ChangeQuote(&instrument->lastValue(), &record);
    }
    int rows() const { return form->tree()->topLevelItemCount(); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Baseline: the same lists taken by the session with its signals blocked,
// so that no row is touched and nothing is painted.
void BM_PositionList256SessionOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<unsigned char> lists[2] = {positionList(0, 256, 1), positionList(0, 256, 2)};
    int k = 0;
    for (auto _ : state) {
        const QSignalBlocker quiet(f.session);
        f.receive(209, lists[k++ % 2], tcData);
    }
    f.receive(209, positionList(1, Crosses, 0), tcData);
    QApplication::processEvents();
}

// Every one of the 256 rows changes: updated in place, then painted.
void BM_PositionList256RowsChanged(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<unsigned char> lists[2] = {positionList(0, 256, 1), positionList(0, 256, 2)};
    f.receive(209, lists[1], tcData);
    QApplication::processEvents();
    f.paints.paints = f.paints.formPaints = 0;
    int k = 0;
    for (auto _ : state) {
        f.receive(209, lists[k++ % 2], tcData);
        QApplication::processEvents();
    }
    if (f.rows() != 256)
        state.SkipWithError("not one row per position");
    state.counters["rows"] = benchmark::Counter(f.rows());
    state.counters["formPaints/list"] = benchmark::Counter(double(f.paints.formPaints) / double(state.iterations()));
    f.receive(209, positionList(1, Crosses, 0), tcData);
    QApplication::processEvents();
}

// The 256 rows made anew from an empty tree (the empty list before each
// is not timed).
void BM_PositionList256RowsMade(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<unsigned char> full = positionList(0, 256, 1);
    const std::vector<unsigned char> empty;
    for (auto _ : state) {
        state.PauseTiming();
        f.receive(209, empty, tcData);
        QApplication::processEvents();
        state.ResumeTiming();
        f.receive(209, full, tcData);
        QApplication::processEvents();
    }
    if (f.rows() != 256)
        state.SkipWithError("not one row per position");
    state.counters["rows"] = benchmark::Counter(f.rows());
    f.receive(209, positionList(1, Crosses, 0), tcData);
    QApplication::processEvents();
}

// Baseline: a 4022 of an instrument that no row holds.
void BM_QuoteOfAnUnheldInstrument(benchmark::State& state)
{
    Fixture& f = fixture();
    int k = 0;
    for (auto _ : state)
        f.quote(Unheld, 1.0f + float(++k % 7) * 0.001f);
    QApplication::processEvents();
}

// One 4022 that 50 rows convert their profit with: the rows re-priced and
// the repaint asked for; the paint itself is the next benchmark's.
void BM_QuoteHeldBy50Rows(benchmark::State& state)
{
    Fixture& f = fixture();
    if (f.rows() != Crosses)
        state.SkipWithError("not 50 rows");
    fxbench::AllocCounter allocations;
    int k = 0;
    for (auto _ : state)
        f.quote(Conversion, 100.0f + float(++k % 7) * 0.01f);
    allocations.report(state, double(state.iterations()), "quote");
    QApplication::processEvents();
}

// A pass of the event loop after range(0) quotes of that instrument, with
// its paints: one paint of the form per pass however many quotes came.
void BM_QuotesThenOnePass(benchmark::State& state)
{
    Fixture& f = fixture();
    const int quotes = int(state.range(0));
    QApplication::processEvents();
    f.paints.paints = f.paints.formPaints = 0;
    int k = 0;
    for (auto _ : state) {
        for (int i = 0; i < quotes; ++i)
            f.quote(Conversion, 100.0f + float(++k % 7) * 0.01f);
        QApplication::processEvents();
    }
    const double passes = double(state.iterations());
    state.counters["formPaints/pass"] = benchmark::Counter(double(f.paints.formPaints) / passes);
    state.counters["widgetPaints/pass"] = benchmark::Counter(double(f.paints.paints) / passes);
}
} // namespace

BENCHMARK(BM_PositionList256SessionOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionList256RowsChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionList256RowsMade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuoteOfAnUnheldInstrument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuoteHeldBy50Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuotesThenOnePass)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
