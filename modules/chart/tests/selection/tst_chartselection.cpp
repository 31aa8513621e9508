// Selection and deletion across a window's sources: what the cut deletes,
// selections kept to one area, and the queries that pass hidden series over.
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QtTest>

#include <cstdlib>
#include <memory>
#include <vector>

class TestChartSelection : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::CoreFixture> fixture;
    std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;

    // A shown series of its own source on the layer.
    CVPrimitive* series(CVGraphWidget* window, CVGraphLayer* layer)
    {
        arrays.push_back(charttest::candles(5));
        CVPrimitive* made = window->AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, PT_LINE);
        made->CreatePrimitive(arrays.back()->array());
        return made;
    }
    static CVLineStudy* tool(CVPrimitive* on)
    {
        auto* made = new CVLineStudy(on, nullptr, nullptr);
        on->AddLineStudy(made, -1);
        return made;
    }

    // A tool drawn over all areas: one vertical line whose extension flag
    // (item byte 8) is set, in a buffer of the announced size.
    static CVLineStudy* allAreasTool(CVPrimitive* on)
    {
        CVLineStudy* made = tool(on);
        const int size = CVLineStudy::ItemSize(4);
        made->outSizes.count = 1;
        made->outSizes.sizes = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
        made->outSizes.sizes[0] = size;
        made->cpShapes.countShapes = 1;
        made->cpShapes.shapes = static_cast<lsShape*>(std::calloc(1, sizeof(lsShape)));
        lsShape& shape = made->cpShapes.shapes[0];
        shape.owner = made;
        shape.type = 4;
        shape.countItems = 1;
        shape.items = std::calloc(1, size_t(size));
        static_cast<unsigned char*>(shape.items)[8] = 1;
        made->shapeCount = 1;
        made->isComplete = true;
        return made;
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<charttest::CoreFixture>(std::initializer_list<const char*>{});
        QVERIFY(fixture->ok());
    }
    void cleanupTestCase()
    {
        fixture.reset();
        arrays.clear();
    }

    void cutDeletesToolsNotSeries()
    {
        std::unique_ptr<CVGraphWidget> window(fixture->newWindow());
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        CVPrimitive* chosen = series(window.get(), layer);
        CVPrimitive* carrier = series(window.get(), layer);
        CVLineStudy* kept = tool(chosen);
        tool(carrier)->selected = true;
        chosen->SetSelected(true);
        window->DeleteObjects();
        QCOMPARE(window->GetIndicatorCount(), 2);
        QCOMPARE(chosen->lineStudies(), std::vector<CVLineStudy*>{kept});
        QVERIFY(carrier->lineStudies().empty());
        // While a tool is made, the cut leaves every layer alone.
        tool(carrier)->selected = true;
        window->m_pCreatingLS = kept;
        window->DeleteObjects();
        window->m_pCreatingLS = nullptr;
        QCOMPARE(int(carrier->lineStudies().size()), 1);
    }

    void selectionKeptToOneArea_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep tools of all areas") << true;
        QTest::newRow("keep none") << false;
    }
    void selectionKeptToOneArea()
    {
        QFETCH(bool, keep);
        std::unique_ptr<CVGraphWidget> window(fixture->newWindow());
        window->CreateArea(-1);
        CVPrimitive* top = series(window.get(), window->GetArea(0)->LayerAt(0));
        CVPrimitive* lower = series(window.get(), window->GetArea(1)->LayerAt(0));
        CVLineStudy* topTool = tool(top);
        CVLineStudy* lowerTool = tool(lower);
        CVLineStudy* lowerAllAreas = allAreasTool(lower);
        QVERIFY(lowerAllAreas->IsExtendToAllAreas() && !lowerTool->IsExtendToAllAreas());
        top->SetSelected(true);
        lower->SetSelected(true);
        topTool->selected = true;
        lowerTool->selected = true;
        lowerAllAreas->selected = true;
        window->RemoveMultipleAreasSelect(window->GetArea(0), keep);
        QVERIFY(top->selected && topTool->selected);
        QVERIFY(!lower->selected);
        // A tool shown in one area only goes either way.
        QVERIFY(!lowerTool->selected);
        // One drawn over all areas stays only when asked to.
        QCOMPARE(lowerAllAreas->selected, keep);
        window->RemoveMultipleSelect(topTool);
        QVERIFY(!top->selected);
        QVERIFY(topTool->selected);
    }

    void deleteSelectedAndHiddenFirsts()
    {
        std::unique_ptr<CVGraphWidget> window(fixture->newWindow());
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        arrays.push_back(charttest::candles(5));
        CVIndicator* source = window->AddIndicator(nullptr);
        for (int k = 0; k < 3; ++k)
            source->AddPrimitive(layer, k, k, PT_LINE)->CreatePrimitive(arrays.back()->array());
        source->primitives()[0]->SetSelected(true);
        source->primitives()[1]->SetSelected(true);
        window->DeleteSelectedPrimitives();
        QCOMPARE(int(source->primitives().size()), 1);
        // A source whose first series is hidden gives no layer, even with a later one shown.
        CVPrimitive* second = source->AddPrimitive(layer, 3, 3, PT_LINE);
        source->primitives().front()->visible = false;
        QVERIFY(second->visible);
        QVERIFY(!window->GetAnyPrimitiveLayer());
        QCOMPARE(window->GetAnyPrimitive(), source->primitives().front());
    }
};

QTEST_MAIN(TestChartSelection)
#include "tst_chartselection.moc"
