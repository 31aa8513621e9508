// The strategy tester's lines with the terminal's own drawing tools, which
// make only the horizontal line: the tester's "Vertical Line" and "Line"
// cannot be made, so 5029 and 5030 answer 1 and leave the chart as it was,
// while a tool the user drew stays.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

// Each data row sends one line request through the core to the chart and compares the window with
// its state just before. The rig and the Xerces scope are made once and shared by the rows, while
// each row makes and destroys its own window. The series is first put in the state a tester line
// needs, so that the answer 1 can come from the tool that cannot be made.
class TestChartTesterTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    // Returns the chart's own answer, 0 when the request is carried out and 1 when it is refused.
    int tester(int message, CVGraphWidget* window, void* record)
    {
        return rig->core().SendMessage(rig->chart(), message, FX_WPARAM(window), FX_LPARAM(record));
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>(false, std::initializer_list<const char*>{FX_DRAWINGTOOLS_MODULE});
        QVERIFY(rig->valid());
        QVERIFY(rig->tools());
    }
    void cleanupTestCase()
    {
        // The reverse of the order in initTestCase, so the rig is gone before the Xerces scope it
        // was built under.
        rig.reset();
        xerces.reset();
    }

    void refused_data()
    {
        QTest::addColumn<int>("message");
        QTest::newRow("event line") << int(FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE);
        QTest::newRow("deal line") << int(FX_WINDOWCOMPONENT_CREATE_ST_DEAL_LINE);
    }
    void refused()
    {
        QFETCH(int, message);
        CVGraphWidget* window = rig->create(1);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        const QSize old = window->size();
        window->resize(800, 500);
        // Qt holds back the resize event of a widget that is not shown, so it is delivered by hand
        // before positions are computed.
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        QImage image(window->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        window->DrawAll(painter, true);
        CVPrimitive* candles = window->m_indicators.front()->primitives().front();
        // A series that is not the tester's, or not in candle view, is also answered with 1;
        // without these two lines the test would pass for the wrong reason.
        candles->tester = true;
        candles->viewType = PT_CANDLES;
        // The user's own line, which the terminal's tools do make.
        auto* own = new CVLineStudy(candles, rig->tools(), "Horizontal Line", candles->GetLayer()->rcLayer.center());
        QVERIFY(!own->createFailed);
        candles->AddLineStudy(own, -1);
        // Read after layout and drawing, so that only the request could move it.
        const int scroll = window->GetScrollBar()->value();

        const int t1 = candles->GetIndexVirtualTime(20), t2 = candles->GetIndexVirtualTime(40);
        stDealLine deal{t1, 1.1f, t2, 1.2f};
        stEventLine event{t1};
        // The cast gives both branches the common type void*, as the two record types are
        // unrelated.
        void* record = message == FX_WINDOWCOMPONENT_CREATE_ST_DEAL_LINE ? static_cast<void*>(&deal) : &event;
        QCOMPARE(tester(message, window, record), 1);
        QVERIFY(!window->m_pStLine);
        QCOMPARE(candles->lineStudies().size(), size_t(1));
        QCOMPARE(candles->lineStudies().front(), own);
        // The core's count must agree with the chart's list: a tool left behind by the failed
        // attempt would make it 2.
        QCOMPARE(rig->module()->core().GetCountLs(candles), 1);
        QCOMPARE(window->GetScrollBar()->value(), scroll);
        // Clearing only forgets; the user's line stays.
        QCOMPARE(tester(FX_WINDOWCOMPONENT_CLEAR_ST_LINE, window, nullptr), 0);
        QCOMPARE(candles->lineStudies().size(), size_t(1));
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartTesterTools)
#include "tst_charttestertools.moc"
