// A deal dialog on screen while quotes stream in: 20 instruments, 200 open
// positions, leverage on, the instant controller of the dealing widget
// active. Each quote goes the session's way (positions re-priced, the quote
// signal to every connected dialog), beside a baseline of the same run with
// the dialogs hidden. Per quote the run reports the allocations, the copies
// of the position list (each leverage calculation copies the list once) and
// the paints of the dialog's main button once the posted updates are
// delivered (an offer on screen must not be repainted by quotes).
#include "core/bench/common/alloccount.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/dealing/bench/benchkit.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/quarnedealinst.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/session/leverageinput.h"
#include "modules/dealing/window/standartids.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// The leverage manager keeps its session view to itself; the bench reaches
// it through an explicit instantiation, which may name a private member.
using benchkit::CBenchComponent;
using benchkit::CBenchHost;
using benchkit::packetOf;
using benchkit::quietSend;

namespace {
using InputMember = std::unique_ptr<Leverage::CLeverageInputInterface> Leverage::CLeverageManager::*;
struct InputTag
{
    friend InputMember inputMember(InputTag);
};
template <InputMember Member> struct ExposeInput
{
    friend InputMember inputMember(InputTag) { return Member; }
};
template struct ExposeInput<&Leverage::CLeverageManager::m_input>;

// The session view with every refresh counted: each one copies the
// session's position list.
class CCountingInput : public Leverage::CLeverageInputInterface
{
public:
    explicit CCountingInput(std::unique_ptr<Leverage::CLeverageInputInterface> inner) : m_inner(std::move(inner)) {}
    bool IsLeverageEnable() const override { return m_inner->IsLeverageEnable(); }
    void Update() override
    {
        ++copies;
        m_inner->Update();
    }
    void Update(unsigned char instrument) override
    {
        ++copies;
        m_inner->Update(instrument);
    }
    double GetBaseInstrumentPrice(unsigned instrument) const override
    {
        return m_inner->GetBaseInstrumentPrice(instrument);
    }
    unsigned GetPositionCount() const override { return m_inner->GetPositionCount(); }
    unsigned char GetPositionInstrumentIndicator(unsigned i) const override
    {
        return m_inner->GetPositionInstrumentIndicator(i);
    }
    double GetPositionLot(unsigned i) const override { return m_inner->GetPositionLot(i); }
    double GetInstrumentLot(unsigned char instrument) const override { return m_inner->GetInstrumentLot(instrument); }
    double GetSummOfAllLot() const override { return m_inner->GetSummOfAllLot(); }

    long copies = 0;

private:
    std::unique_ptr<Leverage::CLeverageInputInterface> m_inner;
};

class CPaintCounter : public QObject
{
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Paint events of one window and of every widget in it.
class CWindowPaintCounter : public QObject
{
public:
    QWidget* window = nullptr;
    long paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && window && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget == window || window->isAncestorOf(widget))
                ++paints;
        }
        return false;
    }
};

// A working session in instant execution (its widget made the instant
// dialog set and the controller) with 20 instruments, 200 positions (10 on
// each), leverage tiers for every instrument and leverage enabled; a
// request-quote dialog on the same session besides.
struct Fixture
{
    CBenchHost host;
    CStandartIds* component = nullptr;
    // They outlive the application object, so they are never deleted.
    QWidget* frame = new QWidget;
    QWidget* strip = new QWidget(frame);
    CWidgetIdsStandart* widget = nullptr;
    CIdsObject* session = nullptr;
    CCountingInput* counting = nullptr;
    CMyQuarneDeal* quoteDialog = nullptr;
    CPaintCounter paints;
    CWindowPaintCounter windowPaints;

    Fixture()
    {
        qApp->installEventFilter(&windowPaints);
        dealing::SetHost(&host);
        component = new CStandartIds;
        component->inicParameters(&quietSend, &quietSend, nullptr, nullptr);
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(frame);
        record.clientWindow = reinterpret_cast<intptr_t>(strip);
        component->ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        widget = dynamic_cast<CWidgetIdsStandart*>(component->widgets().front());
        session = widget->session();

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

        // Instant execution with a range of 5 points.
        CIdsStreamPacket ranges = benchkit::rangesPacket(5);
        session->ReciveIDSMessage(ranges, tcDealer);
        CIdsStreamPacket tiers = benchkit::leverageTiersPacket();
        session->ReciveIDSMessage(tiers, tcData);
        widget->CreateWorkWidget();
        if (session->GetStateIds() != 2 || !session->IsLeverageEnabled() ||
            session->getDataPos().live().size() != 200 || !qobject_cast<CMyQuarneDealInst*>(widget->dealDialog()) ||
            !widget->instantClient() || widget->instantClient()->GetState() != ExInstantClient::WS_FREE)
            std::abort();

        auto& input = const_cast<Leverage::CLeverageManager&>(session->leverage()).*inputMember(InputTag{});
        auto wrapped = std::make_unique<CCountingInput>(std::move(input));
        counting = wrapped.get();
        input = std::move(wrapped);

        quoteDialog = new CMyQuarneDeal(session, nullptr, nullptr);
    }
    ~Fixture()
    {
        if (qApp)
            qApp->removeEventFilter(&windowPaints);
        dealing::SetHost(nullptr);
    }

    CInstrument* instrument(int id) const { return session->Instruments()->getInstrumentForId(id); }
    const CPositionNlf* positionOn(int id) const
    {
        for (const CPositionNlf& p : session->getDataPos().live())
            if (p.instrumentId == id)
                return &p;
        return nullptr;
    }

    // Hides every dialog, then shows the one asked for (none for null) on
    // instrument 0 with its position, exposed and painted once.
    void show(BaseDeal* dialog)
    {
        widget->dealDialog()->hide();
        quoteDialog->hide();
        QApplication::processEvents();
        windowPaints.window = dialog;
        if (dialog) {
            dialog->SetPositionData(positionOn(0), instrument(0));
            dialog->ShowDialog();
            QApplication::processEvents();
            dialog->mainButton()->removeEventFilter(&paints);
            dialog->mainButton()->installEventFilter(&paints);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The quote stream: 100 quotes a second over the 20 instruments, round
// robin, each quote a new price. After each quote the posted updates are
// delivered (not timed, not counted as allocations), so that a repaint a
// quote caused shows up as a paint event.
void runQuotes(benchmark::State& state, Fixture& f, BaseDeal* dialog)
{
    fxbench::AllocCounter allocations;
    allocations.stop();
    long copies = 0;
    long laterCopies = 0;
    f.paints.paints = 0;
    f.windowPaints.paints = 0;
    int k = 0;
    for (auto _ : state) {
        CInstrument* instrument = f.instrument(k % 20);
        fxtrUpdateQuote quote;
        std::memset(&quote, 0, sizeof(quote));
        quote.candle.close = 1.3f + float(++k % 7) * 0.0001f;
        const long copiesBefore = f.counting->copies;
        allocations.start();
        instrument->lastValue().SetQuote(quote.candle);
        f.session->ChangeQuote(instrument);
        allocations.stop();
        copies += f.counting->copies - copiesBefore;
        state.PauseTiming();
        const long deferredBefore = f.counting->copies;
        QCoreApplication::sendPostedEvents();
        laterCopies += f.counting->copies - deferredBefore;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    allocations.report(state, n, "quote");
    state.counters["listCopies/quote"] = benchmark::Counter(double(copies) / n);
    // Copies made while the quote's posted updates were delivered.
    state.counters["laterCopies/quote"] = benchmark::Counter(double(laterCopies) / n);
    state.counters["buttonPaints/quote"] = benchmark::Counter(double(f.paints.paints) / n);
    state.counters["dialogPaints/quote"] = benchmark::Counter(double(f.windowPaints.paints) / n);
    state.counters["visible"] = benchmark::Counter(dialog && dialog->isVisible() ? 1 : 0);
}

// Baseline: the same stream with every dialog hidden.
void BM_QuotesNoDialog(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(nullptr);
    runQuotes(state, f, nullptr);
}

void BM_QuotesInstantDialog(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(f.widget->dealDialog());
    runQuotes(state, f, f.widget->dealDialog());
    if (f.widget->instantClient()->GetState() != ExInstantClient::WS_FREE)
        state.SkipWithError("the instant controller is not idle");
}

// The idle request-quote dialog's figures per quote, for the summary.
struct IdleFigures
{
    bool ran = false;
    double paints = 0;
    double mallocs = 0;
} g_idle;

void BM_QuotesRequestQuoteDialogIdle(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(f.quoteDialog);
    runQuotes(state, f, f.quoteDialog);
    g_idle.ran = true;
    g_idle.paints = state.counters["dialogPaints/quote"].value;
    g_idle.mallocs = state.counters["mallocs/quote"].value;
}

// The dealer's offer flashes on the main button; quotes must leave it alone.
void BM_QuotesRequestQuoteOfferShown(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(f.quoteDialog);
    f.quoteDialog->SetStateDeal(DS_WAIT_PRICE);
    CPrice offer;
    offer.instrumentId = 0;
    offer.price = 13456;
    offer.seconds = 5;
    offer.commission = 0.5;
    f.quoteDialog->TakePrice(offer);
    QCoreApplication::sendPostedEvents();
    if (f.quoteDialog->dealState() != DS_PRICE_OFFERED)
        state.SkipWithError("no offer on the button");
    runQuotes(state, f, f.quoteDialog);
    if (f.quoteDialog->dealState() != DS_PRICE_OFFERED)
        state.SkipWithError("the offer did not stay on the button");
    f.quoteDialog->SetStateDeal(DS_IDLE);
}

// The dialog's own share alone: its quote handler for the quote of its
// instrument (the costly case), without the session's re-pricing.
void BM_InstantDialogChangeQuoteOwnInstrument(benchmark::State& state)
{
    Fixture& f = fixture();
    BaseDeal* dialog = f.widget->dealDialog();
    f.show(dialog);
    const long copiesBefore = f.counting->copies;
    fxbench::AllocCounter allocations;
    CInstrument* work = f.instrument(0);
    for (auto _ : state)
        dialog->ChangeQuote(work);
    const double n = double(state.iterations());
    allocations.report(state, n, "quote");
    state.counters["listCopies/quote"] = benchmark::Counter(double(f.counting->copies - copiesBefore) / n);
}

void BM_InstantDialogChangeQuoteOtherInstrument(benchmark::State& state)
{
    Fixture& f = fixture();
    BaseDeal* dialog = f.widget->dealDialog();
    f.show(dialog);
    const long copiesBefore = f.counting->copies;
    fxbench::AllocCounter allocations;
    CInstrument* other = f.instrument(7);
    for (auto _ : state)
        dialog->ChangeQuote(other);
    const double n = double(state.iterations());
    allocations.report(state, n, "quote");
    state.counters["listCopies/quote"] = benchmark::Counter(double(f.counting->copies - copiesBefore) / n);
}
} // namespace

BENCHMARK(BM_QuotesNoDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuotesInstantDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuotesRequestQuoteDialogIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuotesRequestQuoteOfferShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantDialogChangeQuoteOwnInstrument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantDialogChangeQuoteOtherInstrument)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_idle.ran) {
        // The figures of the same stream before a quote's update wrote only
        // what changed (same fixture, same machine): every quote re-enabled
        // and disabled the limit controls, showed and hid the commission
        // lines, and formatted every text again.
        const double paintsBefore = 11;
        const double mallocsBefore = 106;
        std::printf("\nIdle request-quote dialog, per quote (1 quote in 20 is of its pair and changes its result):\n"
                    "  widgets repainted %6.2f   (before: %.0f)\n"
                    "  allocations       %6.2f   (before: %.0f)\n",
                    g_idle.paints, paintsBefore, g_idle.mallocs, mallocsBefore);
    }
    return 0;
}
