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
        top->SetSelected(true);
        lower->SetSelected(true);
        topTool->selected = true;
        lowerTool->selected = true;
        window->RemoveMultipleAreasSelect(window->GetArea(0), keep);
        QVERIFY(top->selected && topTool->selected);
        QVERIFY(!lower->selected);
        // A tool shown in one area only goes either way.
        QVERIFY(!lowerTool->selected);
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
