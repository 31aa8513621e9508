// An outside strategy tester copies a static chart's tree of objects into
// a node of its own and pastes it into another static chart, through the
// chart plug-in and the real core, as a tester would.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include <memory>
#include <vector>

using chartwindowtest::ChartRig;

class TestChartTester : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;
    std::vector<void*> documents;

    // The tester's own node, at the top of a fresh document of the core.
    std::unique_ptr<CXMLWorkData> testerNode()
    {
        coreXmlText text{0, nullptr, nullptr};
        rig->core().SendMessage(&rig->core(), CORE_XML_FROM_BYTES, FX_WPARAM(&text), 0);
        void* document = text.document; // the record is packed
        if (!document)
            return nullptr;
        documents.push_back(document);
        return std::make_unique<CXMLWorkData>(&rig->core(), document, "TESTER", &SendMessageCallback);
    }
    int tester(int message, CVGraphWidget* window, coreStCopyPasteData* record)
    {
        return rig->core().SendMessage(rig->chart(), message, FX_WPARAM(window), FX_LPARAM(record));
    }
    // A window with an instrument and, when asked, an average on it.
    CVGraphWidget* chartWith(int flag, const QString& instrument, bool average)
    {
        CVGraphWidget* window = rig->create(flag);
        if (!window || rig->addInstrument(window, instrument) != 0)
            return nullptr;
        if (average) {
            CVPrimitive* base = window->m_indicators.front()->primitives().front();
            if (!window->CreateIndicator(rig->indicators(), "Average", base, 0, nullptr, nullptr, false))
                return nullptr;
        }
        return window;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void cleanup()
    {
        for (void* document : documents) {
            coreXmlText text{0, nullptr, document};
            rig->core().SendMessage(&rig->core(), CORE_GET_TEXT_SIZE, FX_WPARAM(&text), 0);
            std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(text.length) + 1]);
            text.bytes = bytes.get();
            rig->core().SendMessage(&rig->core(), CORE_TAKE_XML_TEXT, FX_WPARAM(&text), 0);
        }
        documents.clear();
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    void copyAndPasteBetweenStaticCharts()
    {
        // Indicators ask for a source line, so the core chains them to the instrument.
        ChartSeriesCommand sources{CSC_SET_SOURCES, 1, 0, nullptr};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&sources), 0);
        CVGraphWidget* from = chartWith(1, "EUR/USD", true);
        CVGraphWidget* to = chartWith(1, "USD/JPY", false);
        QVERIFY(from && to);
        auto node = testerNode();
        QVERIFY(node);
        coreStCopyPasteData record{node->document(), node->node(), 0, 2};
        QCOMPARE(tester(CORE_ST_COPY_FOR_GRAPH_DATA, from, &record), 0);
        // The tree landed in the tester's node.
        auto written = std::make_unique<CXMLWorkData>(&rig->core(), node->document(), "TESTER", &SendMessageCallback);
        std::unique_ptr<CXMLWorkData> top(written->getFirstNode("Primitive"));
        QVERIFY(top);
        std::unique_ptr<CXMLWorkData> average(top->getFirstNode("Primitive"));
        QVERIFY(average);

        QCOMPARE(tester(CORE_ST_PASTE_FOR_GRAPH_DATA, to, &record), 0);
        QCOMPARE(to->GetIndicatorCount(), 2);
        const CVIndicator* made = to->m_indicators.back();
        QVERIFY(!made->primary());
        QCOMPARE(made->GetName(), QString("Average"));
        // The source chart is as it was.
        QCOMPARE(from->GetIndicatorCount(), 2);
        rig->destroy(from);
        rig->destroy(to);
        rig->reset();
    }

    // Only the module's static charts take part: an ordinary chart and an
    // address that is no chart are refused, and nothing is written.
    void onlyStaticChartsTakePart()
    {
        CVGraphWidget* ordinary = chartWith(0, "EUR/USD", true);
        QVERIFY(ordinary);
        auto node = testerNode();
        QVERIFY(node);
        coreStCopyPasteData record{node->document(), node->node(), 0, 2};
        QCOMPARE(tester(CORE_ST_COPY_FOR_GRAPH_DATA, ordinary, &record), 1);
        QCOMPARE(tester(CORE_ST_PASTE_FOR_GRAPH_DATA, ordinary, &record), 1);
        char notAChart[64] = {};
        QCOMPARE(tester(CORE_ST_COPY_FOR_GRAPH_DATA, reinterpret_cast<CVGraphWidget*>(notAChart), &record), 1);
        auto written = std::make_unique<CXMLWorkData>(&rig->core(), node->document(), "TESTER", &SendMessageCallback);
        std::unique_ptr<CXMLWorkData> top(written->getFirstNode("Primitive"));
        QVERIFY(!top);
        QCOMPARE(ordinary->GetIndicatorCount(), 2);
        rig->destroy(ordinary);
    }
};

QTEST_MAIN(TestChartTester)
#include "tst_charttester.moc"
