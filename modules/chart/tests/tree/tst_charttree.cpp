// The tree of objects on one instrument, written into a node and made
// again in a window, as templates and the strategy tester use it.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/stserialize.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include <memory>

namespace {
// Set by the Rig constructor and cleared by its destructor, so GetModule() answers null between
// tests.
CModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {

// Set up afresh by each test as a local. Two must not be alive at once: they share g_module, so
// the second would replace the first one's module and whichever ended first would leave null for
// the other.
struct Rig
{
    Rig()
    {
        // The members are initialised before this body runs, so the fixture is ready here although
        // it is declared at the end of the struct.
        g_module = &fixture.module();
        candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        indicators = fixture.findInterface(iface::Indicators, iface::Indicators);
        // Each indicator is chained in the core to the series it is built on.
        ChartSeriesCommand command{CSC_SET_SOURCES, 1, 0, nullptr};
        // A failed lookup leaves the pointer null. The message is then skipped and ok() reports
        // the failure.
        if (indicators)
            fixture.core().SendMessage(indicators, CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
    }
    // This body runs before the members are destroyed, so g_module is already null when the
    // fixture goes down.
    ~Rig() { g_module = nullptr; }
    // A failing QVERIFY returns only from the function it stands in, so a check in the constructor
    // could not end the test. Each test therefore verifies ok() first.
    bool ok() const { return fixture.ok() && candle && indicators; }

    // Gives the first primitive of the new series, or null when creation or the handle lookup
    // fails. front() relies on a found indicator having at least one primitive.
    CVPrimitive* instrument(CVGraphWidget* window, const QString& name, CVGraphLayer* layer)
    {
        const namePeriod period{'D', 1, 0};
        void* handle = window->CreateInstrument(candle, layer, name, "Middle", period, 0, nullptr, nullptr);
        CVIndicator* source = handle ? window->FindIndicator(handle) : nullptr;
        return source ? source->primitives().front() : nullptr;
    }
    // The base may be an instrument's primitive or that of another indicator. The second case is
    // what makes the written tree one level deeper.
    CVPrimitive* indicator(CVGraphWidget* window, const QString& name, CVPrimitive* base)
    {
        void* handle = window->CreateIndicator(indicators, name, base, 0, nullptr, nullptr, false);
        CVIndicator* source = handle ? window->FindIndicator(handle) : nullptr;
        return source ? source->primitives().front() : nullptr;
    }
    // The "Primitive" elements of the node's tree, depth by depth along the first child.
    std::vector<std::unique_ptr<CXMLWorkData>> chain(const char* top)
    {
        std::vector<std::unique_ptr<CXMLWorkData>> out;
        auto node = fixture.node(top);
        std::unique_ptr<CXMLWorkData> at(node->getFirstNode("Primitive"));
        while (at) {
            // The child is fetched before its parent moves into the result, because the move
            // leaves the pointer null. An instrument with an Average on it, and an Average on
            // that, gives three entries with the instrument at index 0.
            std::unique_ptr<CXMLWorkData> next(at->getFirstNode("Primitive"));
            out.push_back(std::move(at));
            at = std::move(next);
        }
        return out;
    }
    // Counts direct children, which chain() cannot do: it follows first children and passes over
    // their siblings.
    int childCount(CXMLWorkData& element)
    {
        int n = 0;
        std::unique_ptr<CXMLWorkData> at(element.getFirstNode("Primitive"));
        while (at) {
            ++n;
            // The argument is evaluated before reset() deletes the old element, so the next
            // sibling is asked for while the current one still exists.
            at.reset(element.getNextNode());
        }
        return n;
    }

    // Declared before the two interface pointers, which point at objects Rig looks up but does not
    // own or free.
    charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_indicators"}};
    void* candle = nullptr;
    void* indicators = nullptr;
};

// Puts a handle in the form that readInt64 returns for "hHandle". The pointer goes through an
// integer of its own width before it is widened to 64 bits.
qint64 id(const void* handle)
{
    return qint64(reinterpret_cast<intptr_t>(handle));
}

} // namespace

class TestChartTree : public QObject
{
    Q_OBJECT

private slots:
    // Both instruments carry an indicator of the same name, so the handles, not the names, show
    // whose indicator was written.
    void onlyTheInstrumentsOwnIndicators()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* first = rig.instrument(window, "EUR/USD", window->GetArea(0)->LayerAt(0));
        QVERIFY(first);
        CVGraphArea* other = window->GetArea(window->CreateArea(-1));
        CVPrimitive* second = rig.instrument(window, "USD/JPY", other->LayerAt(0));
        QVERIFY(second);
        CVPrimitive* average = rig.indicator(window, "Average", first);
        QVERIFY(average);
        QVERIFY(rig.indicator(window, "Average", second));
        auto node = rig.fixture.node("TREE");
        QCOMPARE(StSerialize::WriteToXml(window, node.get(), first), 1);
        auto elements = rig.chain("TREE");
        QCOMPARE(int(elements.size()), 2);
        QCOMPARE(elements[0]->readInt64("hHandle", 0), id(first->indicator->GetHandle()));
        QVERIFY(elements[0]->readBool("bInstrument", false));
        // The chain length of 2 would not reveal the other instrument's Average written as a
        // sibling, so the children are counted too.
        QCOMPARE(rig.childCount(*elements[0]), 1);
        QCOMPARE(elements[1]->readInt64("hHandle", 0), id(average->indicator->GetHandle()));
        std::unique_ptr<CXMLWorkData> info(elements[1]->getFirstNode("HandleInfo"));
        QVERIFY(info);
        QString text;
        QCOMPARE(info->readString("sNameInterface.nameIntreface", "", text), QString(iface::Indicators));
        QCOMPARE(info->readInteger("nNumberLine", 0), 1);
        std::unique_ptr<CXMLWorkData> data(elements[1]->getFirstNode("Data"));
        QVERIFY(data);
        // The provider wrote its own keys for that indicator, reached through the core.
        data->readParameters();
        QCOMPARE(data->readString("FixtureName", "", text), QString("Average"));
        QCOMPARE(data->readInteger("FixtureLines", 0), 1);
    }

    void indicatorOnIndicatorNests()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(window, "EUR/USD", window->GetArea(0)->LayerAt(0));
        CVPrimitive* average = rig.indicator(window, "Average", base);
        CVPrimitive* onAverage = rig.indicator(window, "Average", average);
        QVERIFY(onAverage);
        auto node = rig.fixture.node("TREE");
        QCOMPARE(StSerialize::WriteToXml(window, node.get(), base), 1);
        auto elements = rig.chain("TREE");
        QCOMPARE(int(elements.size()), 3);
        QCOMPARE(elements[2]->readInt64("hHandle", 0), id(onAverage->indicator->GetHandle()));
    }

    void copyAndPasteThroughTheRecord()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* from = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(from, "EUR/USD", from->GetArea(0)->LayerAt(0));
        QVERIFY(base);
        QCOMPARE(base->viewType, 5);
        QVERIFY(rig.indicator(from, "Average", base));
        auto node = rig.fixture.node("TESTER");
        // The record refers to this node's document and node, and serves the write here and the
        // read into the second window, so the node has to outlive both.
        coreStCopyPasteData record{node->document(), node->node(), 0, 2};
        QVERIFY(from->StWriteToXml(&record));

        CVGraphWidget* to = rig.fixture.newWindow();
        QVERIFY(rig.instrument(to, "USD/JPY", to->GetArea(0)->LayerAt(0)));
        QVERIFY(to->StReadFromXml(&record));
        // The USD/JPY series already there plus the pasted Average make 2. The copied EUR/USD
        // series is not added, and the Average lands in the window's existing area.
        QCOMPARE(to->GetIndicatorCount(), 2);
        const CVIndicator* made = to->m_indicators.back();
        QVERIFY(!made->primary());
        QCOMPARE(made->primitives().front()->GetArea(), to->GetArea(0));

        // Two candle series: the copy cannot tell which tree is meant.
        CVGraphWidget* two = rig.fixture.newWindow();
        QVERIFY(rig.instrument(two, "EUR/USD", two->GetArea(0)->LayerAt(0)));
        QVERIFY(rig.instrument(two, "GBP/USD", two->GetArea(0)->LayerAt(0)));
        QVERIFY(!two->StWriteToXml(&record));
        // A node without a tree leaves the window as it was.
        auto empty = rig.fixture.node("EMPTY");
        coreStCopyPasteData nothing{empty->document(), empty->node(), 0, 2};
        QVERIFY(!to->StReadFromXml(&nothing));
        QCOMPARE(to->GetIndicatorCount(), 2);
    }

    void areaIndicesAreBounded_data()
    {
        QTest::addColumn<QString>("areaIndex");
        QTest::addColumn<int>("areas");
        QTest::addColumn<int>("indicators");
        // The target window starts with one area, index 0. Index 3 needs areas 1, 2 and 3
        // appended, which makes 4.
        QTest::newRow("3 appends areas") << "3" << 4 << 2;
        QTest::newRow("2000000000 is past the cap") << "2000000000" << 1 << 2;
        QTest::newRow("-1 is skipped") << "-1" << 1 << 2;
    }
    void areaIndicesAreBounded()
    {
        QFETCH(QString, areaIndex);
        QFETCH(int, areas);
        QFETCH(int, indicators);
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* from = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(from, "EUR/USD", from->GetArea(0)->LayerAt(0));
        QVERIFY(rig.indicator(from, "Average", base));
        auto node = rig.fixture.node("TREE");
        QCOMPARE(StSerialize::WriteToXml(from, node.get(), base), 1);
        auto elements = rig.chain("TREE");
        // Besides checking the tree, this ends the test before elements[1] is used on a shorter
        // list.
        QCOMPARE(int(elements.size()), 2);
        elements[1]->writeString("nAreaIndex", areaIndex);
        // The changed index has to be written back, because the read below opens the node again by
        // name and does not see this object.
        elements[1]->writeParameters();

        CVGraphWidget* to = rig.fixture.newWindow();
        QVERIFY(rig.instrument(to, "USD/JPY", to->GetArea(0)->LayerAt(0)));
        auto again = rig.fixture.node("TREE");
        // The result is 1 for each row, including the two whose index is refused. The area count
        // tells the cases apart.
        QCOMPARE(StSerialize::ReadFromXml(to, again.get(), nullptr), 1);
        QCOMPARE(to->GetAreaCount(), areas);
        // The indicator is made before it is placed; one that cannot be placed keeps its own place.
        QCOMPARE(to->GetIndicatorCount(), indicators);
        // Area 3 exists in the first row alone, so its placement and height are checked just
        // there.
        if (areas == 4) {
            QCOMPARE(to->m_indicators.back()->primitives().front()->GetArea(), to->GetArea(3));
            QVERIFY(to->GetArea(3)->relativeHeight < to->GetArea(1)->relativeHeight);
        }
    }

    void hugeTreesAreReadWithoutExhaustingTheStack()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        QVERIFY(rig.instrument(window, "EUR/USD", window->GetArea(0)->LayerAt(0)));
        {
            // The inner block releases the writing objects before the same node is opened again
            // for reading.
            auto wide = rig.fixture.node("WIDE");
            std::unique_ptr<CXMLWorkData> root(wide->createNode("Primitive", 1));
            root->writeString("bInstrument", "1");
            root->writeParameters();
            // Gives the root 10000 children side by side, with handles 1 to 10000 and each marked
            // as an instrument. This tests width, the second tree depth.
            for (int i = 0; i < 10000; ++i) {
                std::unique_ptr<CXMLWorkData> child(root->createNode("Primitive", 1));
                child->writeString("hHandle", QString::number(i + 1));
                child->writeString("bInstrument", "1");
                child->writeParameters();
            }
        }
        auto wide = rig.fixture.node("WIDE");
        QCOMPARE(StSerialize::ReadFromXml(window, wide.get(), nullptr), 1);
        {
            auto deep = rig.fixture.node("DEEP");
            std::unique_ptr<CXMLWorkData> at(deep->createNode("Primitive", 1));
            for (int i = 0; i < 1000; ++i) {
                at->writeString("bInstrument", "1");
                at->writeParameters();
                // The child is created while its parent object is still held, and only then is the
                // parent released. After 1000 rounds there are 1000 marked elements nested in one
                // another and a bare one at the bottom.
                at.reset(at->createNode("Primitive", 1));
            }
        }
        auto deep = rig.fixture.node("DEEP");
        QCOMPARE(StSerialize::ReadFromXml(window, deep.get(), nullptr), 1);
        // Both reads return 1, yet the count stays at the one series made at the start: elements
        // marked as instruments add no indicator.
        QCOMPARE(window->GetIndicatorCount(), 1);
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in a
// source file, not in a header.
QTEST_MAIN(TestChartTree)
#include "tst_charttree.moc"
