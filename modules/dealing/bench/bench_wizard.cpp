// The order wizard while quotes stream in and while the trader drags its
// amount slider. A working session in instant execution with 20
// instruments and 200 open positions (none on the wizard's pair); 100
// quotes a second for the wizard's pair while page two (whose quote handler
// works out the free margin) and then page five (whose price button
// follows the quote) is current, beside a baseline of the session's own
// quote handling with the wizard closed. Then 500 drag steps of the amount
// slider, each re-checking pages three and four, beside the same steps on a
// plain QSlider. Each figure is printed as a ratio to its baseline.
#include "core/bench/common/alloccount.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/dealing/bench/benchkit.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/standartids.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/wizardsteptwo.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using benchkit::CBenchHost;
using benchkit::packetOf;
using benchkit::quietSend;

namespace {
struct Fixture
{
    CBenchHost host;
    CStandartIds* component = nullptr;
    QWidget* frame = new QWidget;
    QWidget* strip = new QWidget(frame);
    CWidgetIdsStandart* widget = nullptr;
    CIdsObject* session = nullptr;

    Fixture()
    {
        // A form here means the wizard would not open: the run stops.
        dealing::setModalRunner([](QDialog& dialog) {
            std::fprintf(stderr, "unexpected modal %s %s\n", dialog.metaObject()->className(),
                         qPrintable(dialog.property("text").toString() + dialog.windowTitle()));
            std::abort();
            return 0;
        });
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
        w.u8(8);
        const CIdsStreamPacket login = packetOf(192, b);
        session->ReciveIDSMessage(const_cast<CIdsStreamPacket&>(login), tcDealer);
        session->ReciveIDSMessage(const_cast<CIdsStreamPacket&>(login), tcData);
        b.clear();
        for (int i = 0; i < 20; ++i) {
            wire::Instrum r;
            std::snprintf(r.name, sizeof(r.name), "I%02u", unsigned(i) % 20u);
            r.pointScale = 10000;
            r.usdQuote = 1;
            r.digits = 4;
            r.id = uint8_t(i);
            std::memcpy(r.symbol, "XXXXXX", 6);
            r.write(w);
        }
        CIdsStreamPacket instruments = packetOf(90, b);
        session->ReciveIDSMessage(instruments, tcData);
        // 200 positions on instruments 1 to 19: the wizard offers no pair held.
        b.clear();
        for (int i = 0; i < 200; ++i) {
            wire::Position p;
            p.instrumentId = uint8_t(1 + i % 19);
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
        w.f64(10000000); // enough free margin beside the 200 positions
        for (int i = 0; i < 70 - 32; ++i)
            w.u8(0);
        CIdsStreamPacket user = packetOf(213, b);
        session->ReciveIDSMessage(user, tcData);
        CIdsStreamPacket ranges = benchkit::rangesPacket(5);
        session->ReciveIDSMessage(ranges, tcDealer);
        CIdsStreamPacket tiers = benchkit::leverageTiersPacket();
        session->ReciveIDSMessage(tiers, tcData);
        widget->CreateWorkWidget();
        fxtrCandle quote{};
        quote.close = 1.3f;
        instrument(0)->lastValue().SetQuote(quote);
        if (session->GetStateIds() != 2 || session->getDataPos().live().size() != 200 || !widget->wizardDialog())
            std::abort();
    }

    CInstrument* instrument(int id) const { return session->Instruments()->getInstrumentForId(id); }
    CMyWizardDlg* wizard() const { return widget->wizardDialog(); }

    // The wizard on the given page (0 to 4), or closed for -1.
    void show(int page)
    {
        CMyWizardDlg* w = wizard();
        w->hide();
        QApplication::processEvents();
        if (page < 0)
            return;
        w->SetPositionData(instrument(0));
        w->ShowDialog();
        if (!w->isVisible())
            std::abort();
        while (w->currentPage() < page) {
            w->GetNext()->click();
            QApplication::processEvents();
        }
        if (w->currentPage() != page)
            std::abort();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::map<std::string, double>& baselines()
{
    static std::map<std::string, double> values;
    return values;
}

void ratio(benchmark::State& state, const std::string& baseline, double perIteration)
{
    const auto found = baselines().find(baseline);
    if (found != baselines().end() && found->second > 0)
        state.counters["ratioToBaseline"] = benchmark::Counter(perIteration / found->second);
}

// 100 quotes a second for the wizard's pair: each quote runs the session's
// re-pricing and its signal to the wizard's page; posted updates are
// delivered outside the timing.
double runQuotes(benchmark::State& state, Fixture& f)
{
    fxbench::AllocCounter allocations;
    allocations.stop();
    CInstrument* pair = f.instrument(0);
    int k = 0;
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        fxtrCandle quote{};
        quote.close = 1.3f + float(++k % 7) * 0.0001f;
        allocations.start();
        clock.start();
        pair->lastValue().SetQuote(quote);
        f.session->ChangeQuote(pair);
        total += clock.nsecsElapsed();
        allocations.stop();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    allocations.report(state, n, "quote");
    return double(total) / n;
}

void BM_QuotesSessionOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(-1);
    baselines()["quotes"] = runQuotes(state, f);
}

void BM_QuotesWizardPageTwo(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(1);
    ratio(state, "quotes", runQuotes(state, f));
    state.counters["goalMsPerQuote"] = benchmark::Counter(0.5);
}

void BM_QuotesWizardPageFiveInstant(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(4);
    ratio(state, "quotes", runQuotes(state, f));
    state.counters["goalMsPerQuote"] = benchmark::Counter(0.5);
}

// One drag step: a mouse move with the left button held over the track,
// back and forth across it, 500 steps a round.
double runDrag(benchmark::State& state, QWidget* target)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 30), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QElapsedTimer clock;
    qint64 total = 0;
    long steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            const int x = 10 + (i * 7) % (target->width() - 20);
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            clock.start();
            QCoreApplication::sendEvent(target, &move);
            total += clock.nsecsElapsed();
            ++steps;
        }
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 30), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    return double(total) / double(steps);
}

void BM_DragPlainSlider(benchmark::State& state)
{
    QSlider slider(Qt::Horizontal);
    slider.setGeometry(15, 180, 360, 104);
    slider.setRange(1000, 100000);
    slider.setSingleStep(1000);
    slider.show();
    QApplication::processEvents();
    baselines()["drag"] = runDrag(state, &slider);
    state.counters["nsPerStep"] = benchmark::Counter(baselines()["drag"]);
}

void BM_DragWizardSlider(benchmark::State& state)
{
    Fixture& f = fixture();
    f.show(1);
    CMySlider* slider = f.wizard()->stepTwo()->slider();
    const double perStep = runDrag(state, slider);
    state.counters["nsPerStep"] = benchmark::Counter(perStep);
    state.counters["goalMsPerStep"] = benchmark::Counter(2.0);
    ratio(state, "drag", perStep);
    f.show(-1);
}
} // namespace

BENCHMARK(BM_QuotesSessionOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuotesWizardPageTwo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuotesWizardPageFiveInstant)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragPlainSlider)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_DragWizardSlider)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
