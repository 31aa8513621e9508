// Undo steps of a chart window through the core's history: what a delete
// or a zoom writes, and what the core's undo (3146) brings back.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timescrollbar.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

class TestChartUndo : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    int steps()
    {
        int32_t count = -1;
        rig->core().SendMessage(&rig->core(), CORE_GET_UNDO_STEP_COUNT, FX_WPARAM(&count), 0);
        return count;
    }
    void undo() { rig->core().SendMessage(&rig->core(), CORE_DO_UNDO, 0, 0); }
    int indicatorCount(int message)
    {
        ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
        return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
    }
    QString newestStep()
    {
        coreUndoStepInfo info;
        std::memset(&info, 0, sizeof(info));
        rig->core().SendMessage(&rig->core(), CORE_GET_LAST_UNDO_STEP, FX_WPARAM(&info), 0);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(info.name));
    }
    // An instrument with a three-line band on it; the band's source.
    CVIndicator* withBand(CVGraphWidget* window)
    {
        if (rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        void* band = window->CreateIndicator(rig->indicators(), "Bands", base, 0, nullptr, nullptr, false);
        return band ? window->FindIndicator(band) : nullptr;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }
    void init() { rig->core().SendMessage(&rig->core(), CORE_CLEAR_UNDO, 0, 0); }

    void factoryMakesTheFiveKinds()
    {
        for (int kind = 0; kind < 5; ++kind)
            QVERIFY(CommandFactory::Instance().Create(kind));
        QVERIFY(!CommandFactory::Instance().Create(5));
        QVERIFY(!CommandFactory::Instance().Create(-1));
    }

    void nothingSelectedOpensNoStep()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(withBand(window));
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 0);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    void deletedLineComesBack()
    {
        CVGraphWidget* window = rig->create();
        CVIndicator* band = withBand(window);
        QVERIFY(band);
        rig->reset();
        CVPrimitive* middle = band->FindByLineIndex(1);
        CVGraphLayer* layer = middle->GetLayer();
        middle->SetSelected(true);
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0134"));
        // The provider kept its data under the line's sub-item.
        QCOMPARE(indicatorCount(CORE_UNDO_COPY), 1);
        band->DeletePrimitive(middle);
        QVERIFY(!band->FindByLineIndex(1));

        undo();
        CVPrimitive* back = band->FindByLineIndex(1);
        QVERIFY(back);
        QCOMPARE(back->GetLayer(), layer);
        QVERIFY(back->array());
        QCOMPARE(int(band->primitives().size()), 3);
        QCOMPARE(window->GetIndicatorCount(), 2);
        // The source lived on: the provider is not asked to restore anything.
        QCOMPARE(indicatorCount(CORE_UNDO_PASTE), 0);
        // The replayed step is dropped.
        QCOMPARE(steps(), 0);
        QVERIFY(window->calls().contains("UndoPop"));
        rig->destroy(window);
    }

    void deletedAreaComesBackBeforeItsLine()
    {
        CVGraphWidget* window = rig->create();
        CVIndicator* band = withBand(window);
        QVERIFY(band);
        CVPrimitive* instrument = window->m_indicators.front()->primitives().front();
        // The middle line alone in a second area; the other lines stay with the instrument.
        const int second = window->CreateArea(-1);
        QCOMPARE(second, 1);
        CVPrimitive* middle = band->FindByLineIndex(1);
        middle->SetLayer(window->GetArea(1)->LayerAt(0));
        instrument->SetSelected(true);
        QCOMPARE(CommandFactory::Instance().Create(2)->Execute(1, window, nullptr, nullptr, nullptr), 1);
        // Exactly the area's series are selected.
        QVERIFY(middle->selected);
        QVERIFY(!instrument->selected);
        QVERIFY(!band->FindByLineIndex(0)->selected);
        QCOMPARE(newestStep(), rig->module()->tr("G0135"));
        window->DeleteGraphArea(1);
        QCOMPARE(window->GetAreaCount(), 1);
        QVERIFY(!band->FindByLineIndex(1));

        undo();
        QCOMPARE(window->GetAreaCount(), 2);
        CVPrimitive* back = band->FindByLineIndex(1);
        QVERIFY(back);
        QCOMPARE(back->GetArea(), window->GetArea(1));
        QCOMPARE(window->GetPrimitiveArea(band->FindByLineIndex(0)), 0);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    void zoomStepRoundTrips_data()
    {
        QTest::addColumn<bool>("in");
        QTest::newRow("zoom in") << true;
        QTest::newRow("zoom out") << false;
    }
    void zoomStepRoundTrips()
    {
        QFETCH(bool, in);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        const int before = window->GetScrollBar()->m_nScreenDataPoints;
        if (in)
            window->ZoomIn(true);
        else
            window->ZoomOut(true);
        const int zoomed = window->GetScrollBar()->m_nScreenDataPoints;
        QVERIFY(zoomed != before);
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0138"));
        undo();
        // The replay zooms the other way from the page it finds; the page is
        // whole slots, so it comes back to within the rounding of one step.
        const int slotCount = window->GetTimeScale()->GetPosCount();
        const int expected = std::min(in ? int(zoomed * 1.3) : int(zoomed / 1.3), slotCount);
        QCOMPARE(window->GetScrollBar()->m_nScreenDataPoints, expected);
        QVERIFY(qAbs(expected - before) <= 4);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartUndo)
#include "tst_chartundo.moc"
