// A chart window in a saved workspace, through a host as the main window's
// sheets will be: the host's save (3021) and load (3020) with a node of a
// core document, then the end of the workspace load (3062).
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/interfacewidget.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

namespace {
// The test's host of a chart window.
class Host : public CInterfaceWidget
{
public:
    Host(QWidget* parent, void* chart) : CInterfaceWidget(parent, chart) { CreateInterfaceObj(); }
    CVGraphWidget* window() const
    {
        return static_cast<CVGraphWidget*>(static_cast<QWidget*>(componentHandle()));
    }
};
} // namespace

class TestChartWorkspace : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;
    void* document = nullptr;

    std::unique_ptr<CXMLWorkData> top(const char* name)
    {
        return std::make_unique<CXMLWorkData>(&rig->core(), document, name, &SendMessageCallback);
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        coreXmlText text{0, nullptr, nullptr};
        rig->core().SendMessage(&rig->core(), CORE_XML_FROM_BYTES, FX_WPARAM(&text), 0);
        document = text.document;
        QVERIFY(document);
        // The hosts reach the core through the module the first window names.
        rig->destroy(rig->create());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    void roundTrip()
    {
        rig->candleCommand(CSC_SET_POINTS, 500);
        Host saved(rig->host(), rig->chart());
        CVGraphWidget* window = saved.window();
        QVERIFY(window);
        window->resize(800, 400);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->CreateArea(-1);
        window->GetTimeScale()->autoScroll = false;
        window->ChangeZoom(-50);
        window->ApplyScrollValue(300);
        window->m_bCandleInSelftuning = true;
        auto node = top("SAVED");
        coreSzNode where{document, node->node()};
        saved.SerializeSave(&where);

        auto again = top("SAVED");
        again->readParameters();
        std::unique_ptr<CXMLWorkData> graphic(again->getFirstNode("Graphic"));
        QVERIFY(graphic);
        graphic->readParameters();
        QCOMPARE(graphic->readInteger("ScrollBarValue", -1), 300);
        QCOMPARE(graphic->readInteger("ScreenDataPoints", -1), 50);
        QStringList children;
        for (const CCoreSzItem& child : graphic->children())
            children << child.name;
        QCOMPARE(children.count("GraphArea"), 2);
        QVERIFY(children.contains("TradeData") && children.contains("TimeScale"));

        // A second window reads it back; the end of the workspace load applies page and value.
        Host loaded(rig->host(), rig->chart());
        CVGraphWidget* copy = loaded.window();
        QVERIFY(copy);
        copy->resize(800, 400);
        loaded.SerializeLoad(&where);
        QVERIFY(copy->m_bLoading);
        QVERIFY(copy->m_bCandleInSelftuning);
        QCOMPARE(copy->GetAreaCount(), 2);
        QCOMPARE(copy->m_nSavedPage, 50);
        QCOMPARE(copy->m_nSavedScroll, 300);
        const int32_t done = 0;
        rig->core().SendMessage(rig->chart(), CORE_SYSTEM_IS_LOADING, FX_WPARAM(&done), 0);
        QVERIFY(!copy->m_bLoading);
        // The instrument came back with its layer.
        QCOMPARE(copy->GetIndicatorCount(), 1);
        QVERIFY(copy->GetTimeScale()->GetPosCount() > 300);
        QCOMPARE(copy->GetScrollBar()->m_nScreenDataPoints, 50);
        QCOMPARE(copy->GetScrollBar()->value(), 300);
    }
};

QTEST_MAIN(TestChartWorkspace)
#include "tst_chartworkspace.moc"
