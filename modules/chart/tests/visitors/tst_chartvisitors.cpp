// Visitors over a chart's series: selection of series and tools, pen
// styles kept for restoring, object and area searches, the order of data
// sources, the file names the chart makes; a window's areas and layers and
// the hit tests of drawing tools on them.
#include "modkit/module/module.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/visitors.h"
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/pointtests.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QtTest>

#include <cstring>
#include <memory>

// This program's own definition answers null, so the chart code reached by these tests runs
// without a module.
CModule* GetModule()
{
    return nullptr;
}

// Series, tools, layers and windows are built directly here, with null parents and owners and no
// core. Geometry that a layout would produce is written into the layers by hand, which is why the
// expected rows and columns can be worked out on paper.
class TestChartVisitors : public QObject
{
    Q_OBJECT

private slots:
    void selection_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("primitive");
        QTest::addColumn<bool>("tools");
        // Bit 0x01 picks the series and bit 0x10 its tools; 0x11 has both, and the two rows after
        // it take one bit each.
        QTest::newRow("0x11") << 0x11 << true << true;
        QTest::newRow("0x10") << 0x10 << false << true;
        QTest::newRow("0x01") << 0x01 << true << false;
    }
    void selection()
    {
        QFETCH(int, flags);
        QFETCH(bool, primitive);
        QFETCH(bool, tools);
        // The series is declared before its tools and therefore destroyed after them, so the tools
        // have to be off its list before the function ends.
        CVPrimitive series(0, nullptr, 0);
        CVLineStudy first(&series, nullptr, nullptr), second(&series, nullptr, nullptr);
        first.keepInCore = second.keepInCore = true;
        series.AddLineStudy(&first, -1);
        series.AddLineStudy(&second, -1);
        // The second member is the state to set; the flags decide who gets it.
        Visitors::SetSelected visitor{flags, true};
        visitor.Visit(&series);
        QCOMPARE(series.selected, primitive);
        QCOMPARE(first.selected, tools);
        QCOMPARE(second.selected, tools);
        // A second visitor reads the result back, sorted into one list of series and one of tools.
        // For 0x11 that is 1 series and 2 tools, for 0x10 none and 2.
        Visitors::FindSelectedObj found;
        found.Visit(&series);
        QCOMPARE(found.primitives.size(), size_t(primitive ? 1 : 0));
        QCOMPARE(found.tools.size(), size_t(tools ? 2 : 0));
        // The higher index goes first: removing 0 first would move the second tool to 0 and leave
        // nothing at 1.
        series.DeleteLineStudyFromList(1);
        series.DeleteLineStudyFromList(0);
    }

    void penStylesKeepTheFirst()
    {
        // The two series start with the same pen style and differ in view type alone, so the view
        // type explains why one is changed and the other is not.
        CVPrimitive line(0, nullptr, 0), candle(0, nullptr, 0);
        line.viewType = PT_LINE;
        line.penStyle = 1;
        candle.viewType = PT_CANDLES;
        candle.penStyle = 1;
        // One visitor makes both passes, because the remembered styles live in it.
        Visitors::SetIndPenStyle visitor;
        visitor.style = 3;
        visitor.Visit(&line);
        visitor.Visit(&candle);
        visitor.style = 4;
        visitor.Visit(&line);
        QCOMPARE(line.penStyle, 4);
        // The line went from 1 to 3 to 4, and 1 is remembered. If the second pass overwrote the
        // entry with 3, restoring would bring back a passing style instead of the first one.
        QCOMPARE(visitor.oldStyles.value(&line), 1);
        // A candle series is neither changed nor remembered, so restoring has nothing to do for
        // it.
        QVERIFY(!visitor.oldStyles.contains(&candle));
        QCOMPARE(candle.penStyle, 1);
    }

    void objectsAndAreas()
    {
        auto array = charttest::candles(2);
        // The addresses of these three integers serve as handles; their values play no part.
        int handle = 0, toolObject = 0, other = 0;
        // This is the handle by which the series is found; the tool is found by the object given
        // to its constructor.
        array->array()->dpa = &handle;
        // Two areas of no window, so that a layer can look at its area.
        CVGraphArea areaA(nullptr, 1.0f, "A"), areaB(nullptr, 1.0f, "B");
        CVGraphLayer first(&areaA), second(&areaB);
        CVPrimitive series(0, &first, 0);
        series.CreatePrimitive(array->array());
        CVLineStudy tool(&series, nullptr, &toolObject);
        tool.keepInCore = true;
        series.AddLineStudy(&tool, -1);
        // One search covers both kinds: the first handle belongs to the series' data, the second
        // to a tool on the series.
        for (void* sought : {static_cast<void*>(&handle), static_cast<void*>(&toolObject)}) {
            Visitors::FindObject find;
            find.handle = sought;
            find.Visit(&series);
            QVERIFY(find.found);
        }
        // A handle that neither the series nor its tool carries must leave found unset.
        Visitors::FindObject miss;
        miss.handle = &other;
        miss.Visit(&series);
        QVERIFY(!miss.found);

        Visitors::FindEmptyAreas empty;
        // The search starts from the full list of candidates, and a visited series strikes out the
        // area it lies in. The series is on the first layer, so areaB remains.
        empty.areas = {first.area(), second.area()};
        empty.Visit(&series);
        QCOMPARE(empty.areas, std::vector<CVGraphArea*>{second.area()});

        // Letter and count together name the time frame, and they match those of the fixture's
        // candles.
        Visitors::CheckExistTimeFrame frame;
        frame.letter = 'D';
        frame.count = 1;
        frame.Visit(&series);
        QCOMPARE(int(frame.found), 1);
        Visitors::FindPrimByName byName;
        byName.name = "EUR/USD";
        byName.Visit(&series);
        QCOMPARE(byName.list.size(), size_t(1));
        // The tool is a local that dies before the series, so it leaves the list here.
        series.DeleteLineStudyFromList(0);
    }

    // InstrFirst is an ordering predicate: candle sources come before line sources, and a source
    // without series comes last.
    void instrumentsFirst()
    {
        CVIndicator instrument, indicator, empty;
        instrument.AddPrimitive(nullptr, 0, 0, PT_CANDLES);
        indicator.AddPrimitive(nullptr, 0, 0, PT_LINE);
        QVERIFY(Visitors::InstrFirst(&instrument, &indicator));
        QVERIFY(!Visitors::InstrFirst(&indicator, &instrument));
        QVERIFY(Visitors::InstrFirst(&indicator, &empty));
        QVERIFY(!Visitors::InstrFirst(&empty, &instrument));
        // An element must not come before itself; std::sort and its relatives require that of a
        // comparison.
        QVERIFY(!Visitors::InstrFirst(&instrument, &instrument));
    }

    // The rows show that name and view type decide together: "St" counts with view types 0 and 2
    // but not 4, and "Order short" is a sign with 0 but not with 5. "St deal" is not taken for
    // "St", although it begins with it.
    void testerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("st");
        QTest::addColumn<bool>("stDeal");
        QTest::addColumn<bool>("sign");
        QTest::newRow("St line") << "St" << 0 << true << false << false;
        QTest::newRow("St histogram") << "St" << 2 << true << false << false;
        QTest::newRow("St ticks") << "St" << 4 << false << false << false;
        QTest::newRow("St deal") << "St deal" << 0 << false << true << false;
        QTest::newRow("Deal long") << "Deal long" << 0 << false << false << true;
        QTest::newRow("Order short") << "Order short" << 0 << false << false << true;
        QTest::newRow("Order short as bars") << "Order short" << 5 << false << false << false;
        QTest::newRow("EUR/USD") << "EUR/USD" << 0 << false << false << false;
    }
    void testerNames()
    {
        QFETCH(QString, name);
        QFETCH(int, viewType);
        QFETCH(bool, st);
        QFETCH(bool, stDeal);
        QFETCH(bool, sign);
        auto array = charttest::values(1);
        // The name is set before the series is made from the array.
        array->setName(name, "", 'D', 1);
        CVPrimitive series(0, nullptr, 0);
        series.CreatePrimitive(array->array());
        // Set last, so the predicates see the row's view type whatever the series was created
        // with.
        series.viewType = viewType;
        QCOMPARE(CVSign::IsSt(&series), st);
        QCOMPARE(CVSign::IsStDeal(&series), stDeal);
        QCOMPARE(CVSign::IsSign(&series), sign);
    }

    void segments_data()
    {
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hit");
        // Horizontal: the segment runs one pixel lower than given.
        QTest::newRow("horizontal on") << QPoint(0, 10) << QPoint(100, 10) << QPoint(50, 11) << true;
        // The given row 10 is tested as row 11, so a point at row 15 is 4 away and hits with
        // tolerance 5. Row 16 is 5 away and misses: the tolerance itself is already outside.
        QTest::newRow("horizontal 4 off") << QPoint(0, 10) << QPoint(100, 10) << QPoint(50, 15) << true;
        QTest::newRow("horizontal 5 off") << QPoint(0, 10) << QPoint(100, 10) << QPoint(50, 16) << false;
        QTest::newRow("past the end") << QPoint(0, 10) << QPoint(100, 10) << QPoint(107, 11) << false;
        // Beyond the end at column 100 the last column that hits is 106; the row above shows 107
        // missing.
        QTest::newRow("within tolerance of the end") << QPoint(0, 10) << QPoint(100, 10) << QPoint(106, 11) << true;
        QTest::newRow("vertical") << QPoint(20, 0) << QPoint(20, 100) << QPoint(23, 50) << true;
        QTest::newRow("diagonal on") << QPoint(0, 0) << QPoint(99, 99) << QPoint(50, 50) << true;
        // The point is 10 rows below the diagonal, which is about 7.1 pixels measured at right
        // angles and more than the tolerance of 5.
        QTest::newRow("diagonal off") << QPoint(0, 0) << QPoint(99, 99) << QPoint(50, 60) << false;
        // The order of the two ends must not matter, since a line can be drawn in either
        // direction.
        QTest::newRow("reversed ends") << QPoint(99, 99) << QPoint(0, 0) << QPoint(50, 50) << true;
    }
    void segments()
    {
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        QCOMPARE(Util::Point::InLine(a, b, point, 5), hit);
        CVGraphLayer layer;
        // The layer has its own entry to the same test, and the two must agree for each row.
        QCOMPARE(layer.PtInLine(a, b, point, 5), hit);
        // The corners are given in reverse, so the rectangle has a negative size; the layer's test
        // still accepts it and counts the corner itself as inside.
        QVERIFY(layer.PtInRect(QRect(QPoint(10, 10), QPoint(0, 0)), QPoint(10, 10), 0));
        // A QRect of width 10 starting at 0 covers columns 0 to 9, so column 10 is outside.
        QVERIFY(!Util::Point::InRect(QRect(0, 0, 10, 10), QPoint(10, 10)));
    }

    // A price turns into a row counted upwards from one row below the layer's bottom. With the
    // bottom at 100, a minimum of 1.0 and 100 pixels per unit, 1.5 lies 50 rows above row 101 and
    // gives 51.
    void layerRows()
    {
        CVGraphLayer layer;
        layer.rcLayer = QRect(0, 0, 100, 101); // bottom 100
        layer.localMin = 1.0f;
        layer.localMax = 2.0f;
        layer.pixelsPerUnit = 100.0f;
        QCOMPARE(layer.CalcY(1.0f), 101); // one row below the rectangle
        QCOMPARE(layer.CalcY(2.0f), 1);
        QCOMPARE(layer.CalcY(1.5f), 51);
        QCOMPARE(layer.CalcY(0.994f), 101); // truncated toward zero: floor would give 102
        // The float nearest to 0.98 is slightly larger, so the offset is about -1.999998 and is
        // cut to -1; the row is 102, not 103.
        QCOMPARE(layer.CalcY(0.98f), 102);
        // The way back: row 51 is 50 rows above 101, which is 0.5 above the minimum.
        QCOMPARE(layer.CalcPrice(51), 1.5f);
        QCOMPARE(layer.GetValueByPoint(QPoint(10, 51)), 1.5f);
        // Column 200 is outside a layer 100 wide, and the answer is then 0 rather than a price.
        QCOMPARE(layer.GetValueByPoint(QPoint(200, 51)), 0.0f);
    }

    // A new window has its first area over the whole height with one
    // layer; areas and layers know their places.
    void areasAndLayers()
    {
        CVGraphWidget window(nullptr, nullptr, nullptr, nullptr);
        QCOMPARE(window.GetAreaCount(), 1);
        CVGraphArea* area = window.GetArea(0);
        QVERIFY(area);
        // An index past either end gives null instead of reading outside the list.
        QVERIFY(!window.GetArea(1) && !window.GetArea(-1));
        QCOMPARE(area->title, QString("Chart area 1"));
        QCOMPARE(area->relativeHeight, 1.0f);
        QCOMPARE(area->properties.BackgroundColor, 0xffffffu);
        QCOMPARE(area->properties.GridColor, 0xece9d8u);
        QCOMPARE(area->properties.FontColor, 0x7c7b68u);
        QCOMPARE(area->GetIndex(), 0);
        QCOMPARE(area->GetLayerCount(), 1);
        QCOMPARE(area->LayerAt(0)->name, QString("Layer 1"));
        // The window's own first layer is logged like a later one, so the count starts at 1.
        QCOMPARE(window.calls().filter("UndoMilestone Create layer").size(), 1);

        auto* front = new CVGraphLayer(area, "front");
        auto* back = new CVGraphLayer(area, "back");
        // Index -1 appends, 0 inserts at the front and 7, being past the end, appends as well. The
        // order becomes back, Layer 1, front, last, which puts front at index 2.
        area->InsertGraphLayer(-1, front);
        area->InsertGraphLayer(0, back);
        area->InsertGraphLayer(7, new CVGraphLayer(area, "last"));
        QCOMPARE(area->LayerAt(0), back);
        QCOMPARE(front->GetIndex(), 2);
        QCOMPARE(area->LayerAt(3)->name, QString("last"));
        // One entry for the window's first layer and one for each of the three insertions.
        QCOMPARE(window.calls().filter("UndoMilestone Create layer").size(), 4);

        // Shown series of a cleared layer go, with a source left empty; a
        // hidden one stays on the layer (it goes when the layer does).
        auto array = charttest::candles(3);
        // This source has a single series, so it is left empty when the layer is cleared; the
        // other source keeps two and stays.
        auto* price = window.AddIndicator(nullptr);
        CVPrimitive* shown = price->AddPrimitive(front, 0, 0, PT_CANDLES);
        shown->CreatePrimitive(array->array());
        auto* indicator = window.AddIndicator(nullptr);
        CVPrimitive* hidden = indicator->AddPrimitive(front, 0, 0, PT_LINE);
        CVPrimitive* elsewhere = indicator->AddPrimitive(back, 1, 1, PT_LINE);
        hidden->visible = false;
        QCOMPARE(window.GetPrimitiveArea(elsewhere), 0);
        QCOMPARE(window.GetPrimitiveLayer(elsewhere), 0);
        // A hidden series still reports its layer, index 2 in the order built above.
        QCOMPARE(window.GetPrimitiveLayer(hidden), 2);
        window.DeleteLayerPrimitives(front);
        QCOMPARE(window.GetIndicatorCount(), 1);
        QCOMPARE(window.m_indicators.front(), indicator);
        QCOMPARE(indicator->primitives().size(), size_t(2));
        QCOMPARE(hidden->GetLayer(), front);
        QCOMPARE(window.GetPrimitiveArea(hidden), 0);
        // The count leaves hidden series out: front still holds one, yet answers 0.
        QCOMPARE(front->GetPrimitiveCount(), 0);
        QCOMPARE(back->GetPrimitiveCount(), 1);
        // The window goes with a series still on a layer.
    }

    void toolHitTests_data()
    {
        QTest::addColumn<QRect>("layerRect");
        QTest::addColumn<int>("extendLeft");
        QTest::addColumn<int>("extendRight");
        QTest::addColumn<QPoint>("point"); // relative to the layer's top-left corner
        QTest::addColumn<bool>("hit");
        // The second rectangle starts away from the window's corner, so code that mixes window and
        // layer coordinates fails on it.
        const QRect origin(0, 0, 100, 100), inside(40, 200, 100, 100);
        // The line runs from slot 2 to slot 4 at row 50: columns 25 to 45.
        QTest::newRow("on the segment") << origin << 0 << 0 << QPoint(30, 52) << true;
        // The segment ends at column 45, so column 60 is 15 past it.
        QTest::newRow("beside it") << origin << 0 << 0 << QPoint(60, 50) << false;
        QTest::newRow("right edge, no extension") << origin << 0 << 0 << QPoint(100, 50) << false;
        QTest::newRow("right edge, extended right") << origin << 0 << 1 << QPoint(100, 50) << true;
        // Extending to the right must not lengthen the line to the left; the mirrored case is two
        // rows below.
        QTest::newRow("left edge, extended right") << origin << 0 << 1 << QPoint(0, 50) << false;
        QTest::newRow("left edge, extended left") << origin << 1 << 0 << QPoint(0, 50) << true;
        QTest::newRow("right edge, extended left") << origin << 1 << 0 << QPoint(100, 50) << false;
        // A layer below and right of the window's corner extends to its own edges.
        QTest::newRow("lower layer, right edge") << inside << 0 << 1 << QPoint(100, 50) << true;
        QTest::newRow("lower layer, left edge") << inside << 1 << 0 << QPoint(0, 50) << true;
        // Row 58 is 8 away from the line's row 50, so even with both extensions it is no hit.
        QTest::newRow("lower layer, off the row") << inside << 1 << 1 << QPoint(100, 58) << false;
    }
    void toolHitTests()
    {
        QFETCH(QRect, layerRect);
        QFETCH(int, extendLeft);
        QFETCH(int, extendRight);
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        // Times count in seconds, one slot to a day.
        const int start = 1262304000, day = 86400;
        CVGraphWidget window(nullptr, nullptr, nullptr, nullptr);
        // The scale has to know the times before a tool's time can be turned into a slot: slot i
        // holds start + i * day.
        for (int i = 0; i < 10; ++i)
            window.GetTimeScale()->AddTime(start + i * day);
        CVGraphLayer* layer = window.GetArea(0)->LayerAt(0);
        // No layout has run, so the geometry is set by hand. Slot n has its middle at column n *
        // 10 + 5, so slots 2 and 4 give 25 and 45; price 0.5 at 100 pixels per unit is 50 rows
        // above the layer's lower edge.
        layer->rcLayer = layerRect;
        layer->firstSlot = 0;
        layer->visibleSlots = 10;
        layer->slotWidth = 10;
        layer->localMin = 0;
        layer->pixelsPerUnit = 100;
        auto array = charttest::candles(10, start, day);
        CVPrimitive* series = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, PT_CANDLES);
        series->CreatePrimitive(array->array());

        lsShapeLine line{};
        // Time and slot are both filled in and agree with the scale built above.
        line.first = lsPointShape{1, start + 2 * day, 2, 0.5f, 0};
        line.second = lsPointShape{1, start + 4 * day, 4, 0.5f, 0};
        line.extendLeft = extendLeft;
        line.extendRight = extendRight;
        auto shape = std::make_unique<lsShape>();
        // Fields not set below are zero, not whatever the heap held.
        std::memset(shape.get(), 0, sizeof(lsShape));
        shape->countItems = 1;
        // The shape points at the local line, which is declared earlier and so outlives it.
        shape->items = &line;
        // The rows are relative to the layer, the hit test wants window coordinates: (100, 50) in
        // the lower layer becomes (140, 250).
        const QPoint at = layerRect.topLeft() + point;
        QCOMPARE(PointInLine(*shape, series, at), hit);

        // A layer that shows no slots, an unset time and a shape without its line hit nothing.
        shape->items = nullptr;
        // The count still says 1 here, so the null list itself has to be noticed.
        QVERIFY(!PointInLine(*shape, series, at));
        shape->items = &line;
        line.first.time = -1;
        QVERIFY(!PointInLine(*shape, series, at));
        // The time is put back, so that the next misses are due to the missing slots alone.
        line.first.time = start + 2 * day;
        layer->visibleSlots = 0;
        QVERIFY(!PointInLine(*shape, series, at));
        // The point lies exactly on the control point of slot 2, so position cannot be the reason
        // for the miss.
        QVERIFY(!PointInCP(line.first, series, layerRect.topLeft() + QPoint(25, 50)));
    }

    // Two pixels in either direction hit and three miss, so the sensitive square is 5 pixels wide,
    // centred on the point.
    void controlPointHits_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("hit");
        QTest::newRow("on it") << QPoint(0, 0) << true;
        QTest::newRow("2 right, 2 down") << QPoint(2, 2) << true;
        QTest::newRow("2 left, 2 up") << QPoint(-2, -2) << true;
        QTest::newRow("3 right") << QPoint(3, 0) << false;
        QTest::newRow("3 up") << QPoint(0, -3) << false;
    }
    void controlPointHits()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, hit);
        const int start = 1262304000, day = 86400;
        CVGraphWidget window(nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 10; ++i)
            window.GetTimeScale()->AddTime(start + i * day);
        // The first slot keeps its initial value; column 35 for slot 3 relies on that being 0.
        CVGraphLayer* layer = window.GetArea(0)->LayerAt(0);
        layer->rcLayer = QRect(0, 0, 100, 100);
        layer->visibleSlots = 10;
        layer->slotWidth = 10;
        layer->localMin = 0;
        layer->pixelsPerUnit = 100;
        auto array = charttest::candles(10, start, day);
        CVPrimitive* series = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, PT_CANDLES);
        series->CreatePrimitive(array->array());
        const lsPointShape point{1, start + 3 * day, 3, 0.5f, 0}; // column 35, row 50
        QCOMPARE(PointInCP(point, series, QPoint(35, 50) + offset), hit);
    }

    // The name comes bare, without folder or extension, so a caller can add both.
    void randomFileNames()
    {
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString name = GetRandFileName();
            QVERIFY(!name.isEmpty());
            QVERIFY(!name.contains('.') && !name.contains('/') && !name.contains('\\'));
            seen.insert(name);
        }
        // A set drops duplicates, so 50 entries mean that no name came twice.
        QCOMPARE(seen.size(), 50);
        QCOMPARE(InverseColor(0xFFFFFF), 0u);
        // The inverse stays within the three colour bytes: black gives 0xFFFFFF and not
        // 0xFFFFFFFF.
        QCOMPARE(InverseColor(0), 0xFFFFFFu);
    }
};

// The chart window is a widget and needs the application object that QTEST_MAIN creates.
QTEST_MAIN(TestChartVisitors)
#include "tst_chartvisitors.moc"
