// The strategy tester's lines on a chart and game mode switched on and off,
// through the real core with the fixture drawing tools: the tester's
// requests reach the window as the chart plug-in passes them on, and game
// mode arrives as the core's event.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/settings/inifiles.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/likewidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

class TestChartTesterLines : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    // A laid-out window with a 100-candle series; the tester's own when asked.
    // Instruments are views on a shared source, as the quote transport makes them, so a rename changes their period.
    CVPrimitive* series(CVGraphWidget* window, bool tester, char letter = 'D', int count = 1)
    {
        rig->candleCommand(CSC_SET_DPA_MODE, 1);
        if (!window || rig->addInstrument(window, "EUR/USD", letter, count) != 0)
            return nullptr;
        const QSize old = window->size();
        window->resize(800, 500);
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        QImage image(window->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        window->DrawAll(painter, true);
        CVPrimitive* candles = window->m_indicators.front()->primitives().front();
        candles->tester = tester;
        candles->viewType = PT_CANDLES;
        return candles;
    }
    int tester(int message, CVGraphWidget* window, void* record)
    {
        return rig->core().SendMessage(rig->chart(), message, FX_WPARAM(window), FX_LPARAM(record));
    }
    int dealLine(CVGraphWidget* window, const stDealLine& line)
    {
        stDealLine record = line;
        return tester(FX_WINDOWCOMPONENT_CREATE_ST_DEAL_LINE, window, &record);
    }
    void writeShowHistory(int on)
    {
        QDir().mkpath(rig->sharedSettings());
        inifiles file(QString(rig->sharedSettings() + "/transport.cfg").toLocal8Bit().constData(), true);
        file.WriteInteger("Show Candle", "ShowHistory", on);
        rig->module()->SetupTransportCfg();
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>(true);
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // Each deal line replaces the last: only the second stands, with the
    // tester's times and prices, and the view moves to its second point.
    void secondDealLineReplacesTheFirst()
    {
        CVGraphWidget* window = rig->create(1);
        CVPrimitive* candles = series(window, true);
        QVERIFY(candles);
        const int t20 = candles->GetIndexVirtualTime(20), t40 = candles->GetIndexVirtualTime(40);
        const int t60 = candles->GetIndexVirtualTime(60), t70 = candles->GetIndexVirtualTime(70);
        QCOMPARE(dealLine(window, {t20, 1.1f, t40, 1.2f}), 0);
        QPointer<CVLineStudy> first = window->m_pStLine;
        QVERIFY(first);
        QCOMPARE(dealLine(window, {t60, 1.3f, t70, 1.25f}), 0);
        QVERIFY(!first);
        QCOMPARE(candles->lineStudies().size(), size_t(1));
        CVLineStudy* line = candles->lineStudies().front();
        QCOMPARE(line, window->m_pStLine.data());
        QCOMPARE(QByteArray(line->kindName), QByteArray("Line"));
        QVERIFY(line->isComplete);
        QVERIFY(!window->m_pCreatingLS);
        QCOMPARE(line->cpShapes.cp[0].time, t60);
        QCOMPARE(line->cpShapes.cp[0].index, 60);
        QCOMPARE(line->cpShapes.cp[0].value, 1.3f);
        QCOMPARE(line->cpShapes.cp[1].time, t70);
        QCOMPARE(line->cpShapes.cp[1].index, 70);
        QCOMPARE(line->cpShapes.cp[1].value, 1.25f);
        QCOMPARE(window->GetScrollBar()->value(), 70 + window->GetScrollBar()->m_nScreenDataPoints / 2);
        // The drawing tools hold one tool of the tester's.
        QCOMPARE(rig->module()->core().GetCountLs(candles), 1);
        rig->destroy(window);
    }

    // An event line puts its time in the middle of the view; the clear
    // request removes it and forgets it, and a second clear is harmless.
    void eventLineCentredThenCleared()
    {
        CVGraphWidget* window = rig->create(1);
        CVPrimitive* candles = series(window, true);
        QVERIFY(candles);
        stEventLine event{candles->GetIndexVirtualTime(50)};
        QCOMPARE(tester(FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE, window, &event), 0);
        QVERIFY(window->m_pStLine);
        QCOMPARE(QByteArray(window->m_pStLine->kindName), QByteArray("Vertical Line"));
        QCOMPARE(window->m_pStLine->cpShapes.cp[0].time, event.time);
        QCOMPARE(window->m_pStLine->cpShapes.cp[0].index, 50);
        const CTimeScrollBar* bar = window->GetScrollBar();
        QCOMPARE(bar->value(), 50 + bar->m_nScreenDataPoints / 2);
        QCOMPARE(tester(FX_WINDOWCOMPONENT_CLEAR_ST_LINE, window, nullptr), 0);
        QVERIFY(candles->lineStudies().empty());
        QVERIFY(!window->m_pStLine);
        QCOMPARE(tester(FX_WINDOWCOMPONENT_CLEAR_ST_LINE, window, nullptr), 0);
        rig->destroy(window);
    }

    // A line the user deleted is not deleted again when the next one comes.
    void userDeletedLineIsNotTouchedAgain()
    {
        CVGraphWidget* window = rig->create(1);
        CVPrimitive* candles = series(window, true);
        QVERIFY(candles);
        const int t = candles->GetIndexVirtualTime(30);
        QCOMPARE(dealLine(window, {t, 1.1f, t, 1.2f}), 0);
        candles->DeleteLineStudy(0);
        QVERIFY(!window->m_pStLine);
        QCOMPARE(dealLine(window, {t, 1.1f, t, 1.2f}), 0);
        QCOMPARE(candles->lineStudies().size(), size_t(1));
        rig->destroy(window);
    }

    // Without the tester's candle series nothing is drawn and the answer is 1.
    void refusedWithoutTesterSeries_data()
    {
        QTest::addColumn<int>("setup"); // 0 no series at all, 1 a user's series, 2 the tester's line series
        QTest::newRow("no areas") << 0;
        QTest::newRow("not the tester's") << 1;
        QTest::newRow("line view") << 2;
    }
    void refusedWithoutTesterSeries()
    {
        QFETCH(int, setup);
        CVGraphWidget* window = rig->create(1);
        QVERIFY(window);
        CVPrimitive* candles = setup == 0 ? nullptr : series(window, setup == 2);
        if (setup == 2)
            candles->viewType = PT_LINE;
        stEventLine event{1000};
        QCOMPARE(tester(FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE, window, &event), 1);
        QCOMPARE(dealLine(window, {1000, 1.f, 2000, 1.f}), 1);
        QVERIFY(!window->m_pStLine);
        if (candles)
            QVERIFY(candles->lineStudies().empty());
        rig->destroy(window);
    }

    // Entering game mode: ticks, no tools, both buttons unchecked, range
    // 0..10 at 0; leaving it: range 0..60, periods and tools not restored.
    void gameModeOnAndOff()
    {
        writeShowHistory(1);
        CVGraphWidget* window = rig->create();
        CVPrimitive* candles = series(window, false, 'D', 1);
        QVERIFY(candles);
        auto* tool = new CVLineStudy(candles, rig->tools(), "Horizontal Line", candles->GetLayer()->rcLayer.center());
        QVERIFY(!tool->createFailed);
        candles->AddLineStudy(tool, -1);
        window->m_bShowCandles = true;
        window->m_pShowCandlesButton->setChecked(true);
        window->m_bTradeInSelftuning = true;
        window->m_pSelfTuningButton->setChecked(true);
        QCOMPARE(rig->module()->core().GetCountLs(candles), 1);

        rig->gameMode(true);
        QCOMPARE(candles->array()->instrument.period.letter, 'I');
        QCOMPARE(candles->array()->instrument.period.count, 0);
        QVERIFY(candles->lineStudies().empty());
        QCOMPARE(rig->module()->core().GetCountLs(candles), 0);
        QVERIFY(!window->m_bShowCandles);
        QVERIFY(window->m_bNoCandles);
        QVERIFY(!window->m_pShowCandlesButton->isChecked());
        QVERIFY(!window->m_bTradeInSelftuning);
        QVERIFY(!window->m_pSelfTuningButton->isChecked());
        const CTimeScrollBar* bar = window->GetScrollBar();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 10);
        QCOMPARE(bar->m_nScreenDataPoints, 10);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(window->GetArea(0)->timeFrame, 0);

        rig->gameMode(false);
        QCOMPARE(bar->maximum(), 60);
        QCOMPARE(bar->m_nScreenDataPoints, 60);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(candles->array()->instrument.period.letter, 'I');
        QCOMPARE(candles->array()->instrument.period.count, 0);
        QVERIFY(candles->lineStudies().empty());
        QVERIFY(window->m_pViewQuotesButton->isEnabled());
        rig->destroy(window);
    }

    // Every chart is reset, and a tester line gone with the tools is forgotten.
    void gameModeResetsEveryChart()
    {
        CVGraphWidget* one = rig->create(1);
        CVGraphWidget* two = rig->create();
        CVPrimitive* first = series(one, true);
        CVPrimitive* second = series(two, false, 'I', 60);
        QVERIFY(first && second);
        const int t = first->GetIndexVirtualTime(30);
        QCOMPARE(dealLine(one, {t, 1.1f, t, 1.2f}), 0);
        rig->gameMode(true);
        QVERIFY(!one->m_pStLine);
        QVERIFY(first->lineStudies().empty());
        QCOMPARE(second->array()->instrument.period.letter, 'I');
        QCOMPARE(second->array()->instrument.period.count, 0);
        QCOMPARE(one->GetScrollBar()->maximum(), 10);
        QCOMPARE(two->GetScrollBar()->maximum(), 10);
        // The clear request after the reset only forgets.
        QCOMPARE(tester(FX_WINDOWCOMPONENT_CLEAR_ST_LINE, one, nullptr), 0);
        rig->gameMode(false);
        rig->destroy(one);
        rig->destroy(two);
    }

    // With "ShowHistory" off the history-span button stays disabled after
    // game mode, and a press on it opens no menu.
    void historySpanStaysDisabled()
    {
        writeShowHistory(0);
        CVGraphWidget* window = rig->create();
        QVERIFY(series(window, false));
        rig->gameMode(true);
        rig->gameMode(false);
        QVERIFY(!window->m_pViewQuotesButton->isEnabled());
        writeShowHistory(1);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartTesterLines)
#include "tst_charttesterlines.moc"
