// What a point of a chart hits: each view type's shapes, the data point in
// the slot under the mouse, and the layer's tool tip.
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/chartpattern.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/patternrecord.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/canvasfixture.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/trade/tradeprimitive.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cstring>
#include <memory>

class CModule;
CModule* GetModule()
{
    return nullptr;
}

namespace {
QPoint cursorPoint;
constexpr int kStart = 1262304000;
constexpr int kDay = 86400;
constexpr int kSlots = 20;

// Rows stand for values: the layer maps value v to row 200 - v, so a test
// writes the row it wants a value drawn on.
float valueOfRow(int row)
{
    return float(200 - row);
}

// One window layer 200 px wide showing kSlots daily slots of 10 px, slot j
// centred at x = 5 + 10 j; every series has one point per slot unless a test
// empties slots.
struct HitFixture
{
    explicit HitFixture(CVGraphModule* module = nullptr) : window(module, nullptr, nullptr, nullptr)
    {
        for (int i = 0; i < kSlots; ++i)
            window.GetTimeScale()->AddTime(kStart + i * kDay);
        layer = window.GetArea(0)->LayerAt(0);
    }
    CVPrimitive* add(charttest::SyntheticArray& array, int viewType)
    {
        CVPrimitive* series = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, viewType);
        series->CreatePrimitive(array.array());
        series->viewType = viewType;
        series->penStyle = 1;
        series->pointSize = 1e-4f;
        series->weight = 1;
        series->caption = QStringLiteral("Title");
        series->ClearPos();
        for (int i = 0; i < array.array()->pointCount; ++i)
            series->AddPos(i);
        return series;
    }
    void frame(int visible = kSlots, int first = 0)
    {
        layer->UpdatePrimitivesData();
        layer->selfTuning = false;
        layer->rcLayer = QRect(0, 0, 200, 200);
        layer->visibleSlots = visible;
        layer->firstSlot = first;
        layer->slotWidth = 200.0f / float(visible);
        layer->localMin = 0;
        layer->localMax = 200;
        layer->pixelsPerUnit = 1;
        layer->point = 1e-4f;
    }
    CVGraphWidget window;
    CVGraphLayer* layer = nullptr;
};

// Candles whose OPEN, HIGH, LOW and CLOSE sit on the given rows at every point.
std::unique_ptr<charttest::SyntheticArray> candlesOnRows(int open, int high, int low, int close, char letter = 'D')
{
    auto array = charttest::candles(kSlots, kStart, kDay);
    array->setName(QStringLiteral("EURUSD"), "Middle", letter, 1);
    for (int i = 0; i < kSlots; ++i) {
        array->setFloat(i, 4, valueOfRow(open));
        array->setFloat(i, 8, valueOfRow(high));
        array->setFloat(i, 12, valueOfRow(low));
        array->setFloat(i, 16, valueOfRow(close));
    }
    return array;
}

// {TIME, HIGH, LOW, flag byte} records for view type 8.
std::unique_ptr<charttest::SyntheticArray> markersOnRows(int high, int low, unsigned char flag)
{
    auto array = std::make_unique<charttest::SyntheticArray>(
        std::vector<std::pair<int, QString>>{{DPT_INT32, "TIME"}, {DPT_FLOAT, "High"}, {DPT_FLOAT, "Low"}, {DPT_INT8, "FLAG"}});
    array->grow(kSlots);
    array->setName(QStringLiteral("Fractals"), "Middle", 'D', 1);
    for (int i = 0; i < kSlots; ++i) {
        array->setInt(i, 0, kStart + i * kDay);
        array->setFloat(i, 4, valueOfRow(high));
        array->setFloat(i, 8, valueOfRow(low));
        std::memcpy(static_cast<unsigned char*>(array->array()->points) + size_t(i) * 13 + 12, &flag, 1);
    }
    return array;
}

std::unique_ptr<charttest::SyntheticArray> valuesOnRow(int row, const QString& name = QStringLiteral("MA"))
{
    auto array = charttest::values(kSlots, kStart, kDay);
    array->setName(name, "Middle", 'D', 1);
    for (int i = 0; i < kSlots; ++i)
        array->setFloat(i, 4, valueOfRow(row));
    return array;
}
} // namespace

class TestChartHitTest : public QObject
{
    Q_OBJECT

private slots:
    // Shapes of the slot-based view types, in slot 10 (centre x = 105, cells 100 .. 109).
    void shapes_data()
    {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<QVector<int>>("rows"); // OPEN, HIGH, LOW, CLOSE
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hit");
        // A bar's open tick from (100, 50) to (105, 50); its wick and close tick far below.
        const QVector<int> tick{50, 150, 150, 150};
        QTest::newRow("bar open tick, y 46") << 6 << tick << QPoint(103, 46) << true;
        QTest::newRow("bar open tick, y 56") << 6 << tick << QPoint(103, 56) << true;
        QTest::newRow("bar open tick, y 45") << 6 << tick << QPoint(103, 45) << false;
        QTest::newRow("bar open tick, y 57") << 6 << tick << QPoint(103, 57) << false;
        QTest::newRow("bar open tick, left of the cell start") << 6 << tick << QPoint(100, 50) << true;
        QTest::newRow("bar open tick, right end of the cell") << 6 << tick << QPoint(109, 50) << true;
        // A candle wick from (105, 40) to (105, 80), its flat body on row 120.
        const QVector<int> wick{120, 40, 80, 120};
        QTest::newRow("candle wick, x 101") << 5 << wick << QPoint(101, 60) << true;
        QTest::newRow("candle wick, x 109") << 5 << wick << QPoint(109, 60) << true;
        QTest::newRow("candle wick, x 100") << 5 << wick << QPoint(100, 60) << false;
        QTest::newRow("candle wick, y 35") << 5 << wick << QPoint(105, 35) << true;
        QTest::newRow("candle wick, y 34") << 5 << wick << QPoint(105, 34) << false;
        QTest::newRow("candle wick, y 86") << 5 << wick << QPoint(105, 86) << true;
        QTest::newRow("candle wick, y 87") << 5 << wick << QPoint(105, 87) << false;
        QTest::newRow("flat candle body is one row") << 5 << QVector<int>{120, 120, 120, 120} << QPoint(100, 120) << true;
        QTest::newRow("flat candle, beyond the wick's reach")
            << 5 << QVector<int>{120, 120, 120, 120} << QPoint(100, 126) << false;
        // Points drawn as a square from 5 px of slot width: (103, 47) .. (107, 51) for row 50.
        QTest::newRow("point square corner") << 1 << QVector<int>{0, 0, 0, 50} << QPoint(103, 48) << true;
        QTest::newRow("point square far corner") << 1 << QVector<int>{0, 0, 0, 50} << QPoint(107, 52) << true;
        QTest::newRow("point above the square") << 1 << QVector<int>{0, 0, 0, 50} << QPoint(103, 47) << false;
        QTest::newRow("point beside the square") << 1 << QVector<int>{0, 0, 0, 50} << QPoint(108, 50) << false;
    }
    void shapes()
    {
        QFETCH(int, viewType);
        QFETCH(QVector<int>, rows);
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        HitFixture fixture;
        auto array = candlesOnRows(rows[0], rows[1], rows[2], rows[3]);
        CVPrimitive* series = fixture.add(*array, viewType);
        fixture.frame();
        QCOMPARE(fixture.layer->IsPrimitiveUnderMouse(series, point), hit);
        QCOMPARE(series->m_nIndexUnderMouse, 10);
        QCOMPARE(fixture.layer->toolTip.isEmpty(), !hit);
    }

    // The leftmost visible slot: columns and points are never hit there,
    // candles, bars and markers are.
    void leftmostSlot_data()
    {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("hit");
        QTest::newRow("histogram") << 2 << false;
        QTest::newRow("points on closes") << 1 << false;
        QTest::newRow("points on values") << 9 << false;
        QTest::newRow("candles") << 5 << true;
        QTest::newRow("bars") << 6 << true;
        QTest::newRow("markers") << 8 << true;
    }
    void leftmostSlot()
    {
        QFETCH(int, viewType);
        QFETCH(bool, hit);
        HitFixture fixture;
        std::unique_ptr<charttest::SyntheticArray> array;
        if (viewType == 2 || viewType == 9)
            array = valuesOnRow(50);
        else if (viewType == 8)
            array = markersOnRows(50, 50, 0);
        else
            array = candlesOnRows(50, 40, 60, 50);
        CVPrimitive* series = fixture.add(*array, viewType);
        if (viewType == 8)
            array->array()->show.viewType = 4;
        fixture.frame(kSlots, 5);
        QCOMPARE(fixture.layer->IsPrimitiveUnderMouse(series, QPoint(5, 50)), hit);
        // The histogram column of the next slot is hit.
        if (viewType == 2)
            QVERIFY(fixture.layer->IsPrimitiveUnderMouse(series, QPoint(15, 100)));
    }

    // A high-low marker with flag 0 is hit only on its vertical stroke, and
    // only where the array shows it (line show type 4); flagged marks are hit above and below.
    void markers_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("showType");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hit");
        QTest::newRow("flag 0, stroke, show type 4") << 0 << 4 << QPoint(105, 60) << true;
        QTest::newRow("flag 0, stroke, show type 0") << 0 << 0 << QPoint(105, 60) << false;
        QTest::newRow("flag 0, above") << 0 << 4 << QPoint(105, 38) << false;
        // Mark above: from (100, 42) to (105, 40) and back, for the high on row 50.
        QTest::newRow("flag 1, mark above") << 1 << 0 << QPoint(102, 41) << true;
        QTest::newRow("flag 1, nothing below") << 1 << 0 << QPoint(102, 79) << false;
        QTest::newRow("flag 2, mark below") << 2 << 0 << QPoint(102, 79) << true;
        QTest::newRow("flag 3, both marks") << 3 << 0 << QPoint(102, 41) << true;
        QTest::newRow("flag 5, no mark") << 5 << 0 << QPoint(102, 41) << false;
    }
    void markers()
    {
        QFETCH(int, flag);
        QFETCH(int, showType);
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        HitFixture fixture;
        auto array = markersOnRows(50, 70, static_cast<unsigned char>(flag));
        array->array()->show.viewType = showType;
        CVPrimitive* series = fixture.add(*array, 8);
        fixture.frame();
        QCOMPARE(fixture.layer->IsPrimitiveUnderMouse(series, point), hit);
    }

    // Lines point to point: the segment between the filled slots around the
    // point, and the data point the index names.
    void lines()
    {
        HitFixture fixture;
        auto array = valuesOnRow(100);
        // Slots 11 .. 13 empty: the line runs from (105, 100) to (145, 140).
        array->setFloat(14, 4, valueOfRow(140));
        CVPrimitive* series = fixture.add(*array, 0);
        series->ClearPos();
        for (int i = 0; i < kSlots; ++i)
            series->AddPos(i >= 11 && i <= 13 ? -1 : i);
        fixture.frame();
        CVGraphLayer& layer = *fixture.layer;
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(112, 107)));
        QCOMPARE(series->m_nIndexUnderMouse, 10); // nearer to slot 10 than to slot 14
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(137, 132)));
        QCOMPARE(series->m_nIndexUnderMouse, 14);
        QVERIFY(!layer.IsPrimitiveUnderMouse(series, QPoint(115, 130)));
        // The closes of a price series: the left point of the cell under the mouse.
        auto candles = candlesOnRows(100, 90, 110, 100);
        CVPrimitive* closes = fixture.add(*candles, 3);
        fixture.frame();
        QVERIFY(layer.IsPrimitiveUnderMouse(closes, QPoint(108, 100)));
        QCOMPARE(closes->m_nIndexUnderMouse, 10);
        QVERIFY(layer.toolTip.contains(QStringLiteral("Title\n1/11/2010\nCLOSE 100.0000")));
    }

    // Bands (view type 7) from one data point to the next.
    void bands()
    {
        HitFixture fixture;
        auto array = candlesOnRows(60, 40, 80, 60);
        CVPrimitive* series = fixture.add(*array, 7);
        series->ClearPos();
        // Points in slots 0, 4, 8 .. 16: bands 40 px wide.
        for (int i = 0; i < kSlots; ++i)
            series->AddPos(i % 4 == 0 ? i : -1);
        fixture.frame();
        CVGraphLayer& layer = *fixture.layer;
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(95, 60)));
        QCOMPARE(series->m_nIndexUnderMouse, 8); // the band from x = 80
        QVERIFY(layer.toolTip.contains(QStringLiteral("\nOpen 140.0000\nHigh 160.0000\nLow 120.0000\nClose 140.0000")));
        QVERIFY(!layer.IsPrimitiveUnderMouse(series, QPoint(95, 30)));

        // Slots narrower than a pixel: the zero-width bands are skipped and the band of the pixel is hit.
        HitFixture narrow;
        auto many = candlesOnRows(60, 40, 80, 60);
        CVPrimitive* dense = narrow.add(*many, 7);
        narrow.frame(400);
        QVERIFY(narrow.layer->IsPrimitiveUnderMouse(dense, QPoint(5, 60)));
        QCOMPARE(dense->m_nIndexUnderMouse, 10);
    }

    // Where no data point lies in the slot under the mouse the index is -1.
    void emptySlot()
    {
        HitFixture fixture;
        auto array = candlesOnRows(50, 40, 60, 50);
        CVPrimitive* series = fixture.add(*array, 5);
        series->ClearPos();
        for (int i = 0; i < kSlots; ++i)
            series->AddPos(i == 10 ? -1 : i);
        fixture.frame();
        series->m_nIndexUnderMouse = 3;
        QVERIFY(!fixture.layer->IsPrimitiveUnderMouse(series, QPoint(105, 50)));
        QCOMPARE(series->m_nIndexUnderMouse, -1);
        // Beyond the slot map as well.
        fixture.layer->firstSlot = 15;
        QVERIFY(!fixture.layer->IsPrimitiveUnderMouse(series, QPoint(105, 50)));
        QCOMPARE(series->m_nIndexUnderMouse, -1);
        // A view type outside the known ones is a miss.
        series->viewType = 11;
        fixture.layer->firstSlot = 0;
        QVERIFY(!fixture.layer->IsPrimitiveUnderMouse(series, QPoint(5, 50)));
        QCOMPARE(series->m_nIndexUnderMouse, -1);
    }

    // The tool tip: hints on the scales, entries of several hits, trade lines, decimals.
    void toolTips()
    {
        CVGraphModule module;
        HitFixture fixture(&module);
        auto candles = candlesOnRows(50, 40, 60, 50, 'I');
        // A deal sign (picture 0) standing on row 50 of slot 10.
        auto line = charttest::markers(kSlots, kStart, kDay);
        line->setName(QStringLiteral("Deal long"), "Middle", 'D', 1);
        for (int i = 0; i < kSlots; ++i) {
            line->setFloat(i, 4, valueOfRow(50));
            static_cast<unsigned char*>(line->array()->points)[size_t(i) * 13 + 8] = 0;
        }
        CVPrimitive* first = fixture.add(*candles, 5);
        CVPrimitive* second = fixture.add(*line, 0);
        // A drawing tool that is not under the point adds no text and no separator.
        first->AddLineStudy(new CVLineStudy(first, nullptr, nullptr), -1);
        fixture.frame();
        CVGraphLayer& layer = *fixture.layer;
        const QPoint at(102, 52);
        // Two hits joined by an empty line; the deal sign's entry shows its position.
        const QString text = layer.GetToolTipInfo(at);
        QCOMPARE(text, QStringLiteral("Title\n1/11/2010\n0:00:00\nOpen 150.0000\nHigh 160.0000\nLow 140.0000\nClose 150.0000"
                                      "\n\nDeal long 10\n1/11/2010\nVALUE 150.0000"));
        QCOMPARE(first->m_nIndexUnderMouse, 10);
        QCOMPARE(second->m_nIndexUnderMouse, 10);
        // The next tool tip starts afresh.
        QCOMPARE(layer.GetToolTipInfo(at), text);

        // Decimals follow the largest point size, rounded: 0.001 gives 3.
        layer.point = 0.001f;
        QVERIFY(layer.GetToolTipInfo(at).contains(QStringLiteral("Open 150.000\n")));
        layer.point = 0.01f;
        QVERIFY(layer.GetToolTipInfo(at).contains(QStringLiteral("Open 150.00\n")));
        layer.point = 1e-4f;

        // "Order long" is a sign name but not a deal: no position.
        line->setName(QStringLiteral("Order long"), "Middle", 'D', 1);
        QVERIFY(layer.GetToolTipInfo(at).endsWith(QStringLiteral("\n\nOrder long\n1/11/2010\nVALUE 150.0000")));

        // Outside the layer, nothing.
        QVERIFY(layer.GetToolTipInfo(QPoint(250, 50)).isEmpty());
    }

    void scaleHints_data()
    {
        QTest::addColumn<int>("layerIndex");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("selfTuning");
        QTest::addColumn<QString>("text");
        QTest::newRow("auto button") << 0 << QPoint(205, 195) << true << "G0109Message";
        QTest::newRow("right scale of the first layer") << 0 << QPoint(230, 100) << false << "G0112Message";
        QTest::newRow("right scale, self-tuning on") << 0 << QPoint(230, 100) << true << "";
        QTest::newRow("right scale, top 20 px") << 0 << QPoint(230, 20) << false << "";
        QTest::newRow("left scale of the first layer") << 0 << QPoint(-20, 100) << false << "";
        QTest::newRow("left scale of the second layer") << 1 << QPoint(-20, 100) << false << "G0112Message";
        QTest::newRow("right scale of the second layer") << 1 << QPoint(230, 100) << false << "";
    }
    void scaleHints()
    {
        QFETCH(int, layerIndex);
        QFETCH(QPoint, point);
        QFETCH(bool, selfTuning);
        QFETCH(QString, text);
        HitFixture fixture;
        CVGraphArea* area = fixture.window.GetArea(0);
        if (layerIndex == 1)
            area->AddGraphLayer(new CVGraphLayer(area));
        CVGraphLayer* layer = area->LayerAt(layerIndex);
        fixture.layer = layer;
        fixture.frame();
        layer->selfTuning = selfTuning;
        layer->rcLayer = QRect(0, 0, 200, 200);
        layer->rcAutoRight = QRect(200, 190, 10, 10);
        fixture.window.m_nLeftScaleWidth = 50;
        fixture.window.m_nRightScaleWidth = 50;
        QCOMPARE(layer->GetToolTipInfo(point), text);
    }

    // Tester signs are hit on their picture; codes without one never are.
    void signs()
    {
        HitFixture fixture;
        auto array = charttest::markers(kSlots, kStart, kDay);
        array->setName(QStringLiteral("Deal long"), "Middle", 'D', 1);
        for (int i = 0; i < kSlots; ++i)
            array->setFloat(i, 4, valueOfRow(100));
        unsigned char* points = static_cast<unsigned char*>(array->array()->points);
        points[size_t(10) * 13 + 8] = 0; // picture 0, standing on the row
        points[size_t(11) * 13 + 8] = 13; // no picture
        points[size_t(12) * 13 + 8] = 200; // outside the table
        CVPrimitive* series = fixture.add(*array, 0);
        fixture.frame();
        CVGraphLayer& layer = *fixture.layer;
        // Slot 10's picture: 11 px wide around x = 105, from row 100 down.
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(102, 105)));
        QCOMPARE(series->m_nIndexUnderMouse, 10);
        QVERIFY(layer.toolTip.endsWith(QStringLiteral("Deal long 10\n1/11/2010\nVALUE 100.0000")));
        QVERIFY(!layer.IsPrimitiveUnderMouse(series, QPoint(102, 99)));
        QVERIFY(!layer.IsPrimitiveUnderMouse(series, QPoint(98, 105)));
        // Codes 13 and 200 (slots 11 and 12) draw nothing and are never hit.
        for (int x = 105; x < 125; ++x)
            for (int y = 80; y < 130; ++y)
                QVERIFY2(!layer.IsPrimitiveUnderMouse(series, QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // A slot whose time is not the point's own misses.
        array->setInt(10, 0, kStart + 10 * kDay + 1);
        QVERIFY(!layer.IsPrimitiveUnderMouse(series, QPoint(102, 105)));
        QCOMPARE(series->m_nIndexUnderMouse, 10);
    }

    // Where each sign code's picture goes around the value row: hanging
    // pictures end above it, close-deal codes are centred on it.
    void signPlacement_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("top"); // relative to the value row; -99 for no picture
        QTest::newRow("code 0 stands on the row") << 0 << 0;
        QTest::newRow("code 2 hangs") << 2 << -11;
        QTest::newRow("code 3 is centred") << 3 << -5;
        QTest::newRow("code 6 hangs") << 6 << -11;
        QTest::newRow("code 10 stands") << 10 << 0;
        QTest::newRow("code 13 has no picture") << 13 << -99;
        QTest::newRow("code 14 is outside the table") << 14 << -99;
        QTest::newRow("code 255 is outside the table") << 255 << -99;
    }
    void signPlacement()
    {
        QFETCH(int, code);
        QFETCH(int, top);
        const CVSign signs;
        QRect place;
        QCOMPARE(signs.Place(code, 105, 100, place), top != -99);
        if (top == -99) {
            QVERIFY(!signs.PictureOf(code));
            return;
        }
        QCOMPARE(place, QRect(100, 100 + top, 11, 11));
        QCOMPARE(signs.GetSignHeight(), 11);

        // Drawn where it is placed, framed when selected; codes without a picture draw nothing.
        HitFixture fixture;
        auto array = charttest::markers(kSlots, kStart, kDay);
        array->setName(QStringLiteral("Deal long"), "Middle", 'D', 1);
        array->setFloat(3, 4, valueOfRow(100));
        static_cast<unsigned char*>(array->array()->points)[size_t(3) * 13 + 8] = static_cast<unsigned char>(code);
        CVPrimitive* series = fixture.add(*array, 0);
        series->pens[0] = QPen(Qt::black);
        series->selected = true;
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QColor(0, 0, 255));
        QCOMPARE(signs.Draw(painter, series, QRect(0, 0, 200, 200), 105, 3, 1.0f, 0.0f), 100);
        painter.end();
        QCOMPARE(image.pixelColor(place.topLeft()), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(place.bottomRight()), QColor(0, 0, 255));
        const QColor inside = image.pixelColor(place.left() + 1, place.top() + 2);
        QVERIFY(inside != QColor(Qt::white) && inside != QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(place.left() - 1, place.top()), QColor(Qt::white));
    }

    void signNames()
    {
        HitFixture fixture;
        auto st = valuesOnRow(100, QStringLiteral("St"));
        CVPrimitive* histogram = fixture.add(*st, 2);
        QVERIFY(CVSign::IsSt(histogram));
        histogram->viewType = 4;
        QVERIFY(!CVSign::IsSt(histogram));
        st->setName(QStringLiteral("st"), "Middle", 'D', 1);
        histogram->viewType = 2;
        QVERIFY(!CVSign::IsSt(histogram));
        // A tester series may be deleted unless its chart is static.
        histogram->tester = true;
        QVERIFY(CVSign::MayBeDeleted(histogram));
        fixture.window.m_bStatic = true;
        QVERIFY(!CVSign::MayBeDeleted(histogram));
        // Values by interval.
        st->setFloat(7, 4, 42.5f);
        QCOMPARE(CVSign::GetIndexOnIntervalByValue(histogram, 0, kSlots, 42.5f), 7);
        QCOMPARE(CVSign::GetIndexOnIntervalByValue(histogram, 8, kSlots, 42.5f), -1);
        QCOMPARE(CVSign::GetIndexOnIntervalByValue(histogram, 7, 7, 42.5f), -1);
        QCOMPARE(CVSign::GetIndexOnIntervalByValue(histogram, 9, 3, 42.5f), -1);
    }

    void zeroLine_data()
    {
        QTest::addColumn<float>("low");
        QTest::addColumn<float>("high");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("lowest value exactly 0") << 0.0f << 5.0f << true;
        QTest::newRow("highest value exactly 0") << -5.0f << 0.0f << true;
        QTest::newRow("all positive") << 0.5f << 5.0f << false;
    }
    void zeroLine()
    {
        QFETCH(float, low);
        QFETCH(float, high);
        QFETCH(bool, drawn);
        HitFixture fixture;
        auto st = valuesOnRow(100, QStringLiteral("St"));
        CVPrimitive* line = fixture.add(*st, 0);
        line->firstColor = QColor(255, 0, 0);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Value 0 sits on row 100 - 50 = 50.
        CVSign::DrawZeroLine(painter, line, QRect(0, 0, 100, 100), 10.0f, -5.0f, high, low, QColor(0, 255, 0));
        painter.end();
        QCOMPARE(image.pixelColor(50, 50) == QColor(255, 0, 0), drawn);
    }

    // The information box: a row " " and one row per series with its values under the mouse.
    void informationBox()
    {
        HitFixture fixture;
        auto candles = candlesOnRows(50, 40, 60, 50);
        CVPrimitive* bands = fixture.add(*candles, 7);
        bands->name = QStringLiteral("EURUSD Daily");
        bands->firstColor = QColor(10, 20, 30);
        auto markers = markersOnRows(50, 70, 0);
        CVPrimitive* marks = fixture.add(*markers, 8);
        marks->name = QStringLiteral("Fractals");
        // A series whose slot map points beyond its data gives no row.
        auto line = valuesOnRow(100);
        CVPrimitive* broken = fixture.add(*line, 0);
        broken->name = QStringLiteral("MA");
        line->array()->pointCount = 5;
        fixture.frame();
        fixture.window.GetArea(0)->rect = QRect(0, 0, 200, 200);
        cursorPoint = QPoint(105, 50);
        ChartCursor::SetSource([](const QWidget*) { return cursorPoint; });
        std::vector<mwiLocatorMessageItem> rows(3);
        const int count = fixture.window.GetArea(0)->FormLocatorMessage(rows);
        QCOMPARE(count, 3);
        QCOMPARE(int(rows.size()), 6);
        auto text = [](const mwiLocatorMessageItem& row) { return QString::fromUtf16(reinterpret_cast<const char16_t*>(row.text)); };
        QCOMPARE(text(rows[3]), QStringLiteral(" "));
        QCOMPARE(rows[3].colour, QColor().rgb());
        QCOMPARE(text(rows[4]),
                 QStringLiteral("EURUSD Daily:\n OPEN=150.0000\n HIGH=160.0000\n LOW=140.0000\n CLOSE=150.0000"));
        QCOMPARE(rows[4].colour, QColor(10, 20, 30).rgb());
        QCOMPARE(text(rows[5]), QStringLiteral("Fractals:\n TIME=150.0000\n High=130.0000"));

        // The window's list starts empty and counts the time row.
        const int total = fixture.window.FormLocatorMessage(rows);
        QCOMPARE(total, int(rows.size()));
        QCOMPARE(total, 4);
        QCOMPARE(text(rows[0]), QStringLiteral("1/11/2010 0:00:00"));

        // Drawn twice with one row position: the second rows come below the first.
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        int y = 0;
        fixture.window.GetArea(0)->DrawLocator(painter, QRect(10, 10, 280, 280), y);
        const int first = y;
        QVERIFY(first > 13);
        fixture.window.GetArea(0)->DrawLocator(painter, QRect(10, 10, 280, 280), y);
        QCOMPARE(y - first, first - 13);
        painter.end();
        ChartCursor::SetSource(nullptr);
    }

    // The pattern overlay: lines lengthened by a quarter of their span at
    // both ends, discs on the record's points, hits on the lengthened lines.
    void patternOverlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("penStyle");
        QTest::newRow("Triangle") << "Triangle" << 1;
        QTest::newRow("Ascending Triangle") << "Ascending Triangle" << 1;
        QTest::newRow("without a pen") << "Pennant" << 0;
    }
    void patternOverlay()
    {
        QFETCH(QString, name);
        QFETCH(int, penStyle);
        HitFixture fixture;
        auto array = std::make_unique<charttest::SyntheticArray>(
            std::vector<std::pair<int, QString>>{{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}}, 172);
        array->grow(1);
        array->setName(name, "Bid", 'D', 1);
        CAutoChartistDataPoint record;
        record.time = kStart + 2 * kDay;
        record.value = valueOfRow(50);
        // Support from slot 4 (row 50) to slot 8 (row 90); resistance flat on row 20.
        record.supportTime1 = kStart + 4 * kDay;
        record.supportTime2 = kStart + 8 * kDay;
        record.supportPrice1 = valueOfRow(50);
        record.supportPrice2 = valueOfRow(90);
        record.resistanceTime1 = kStart + 4 * kDay;
        record.resistanceTime2 = kStart + 8 * kDay;
        record.resistancePrice1 = valueOfRow(20);
        record.resistancePrice2 = valueOfRow(20);
        record.startPrice = 1.5;
        std::memcpy(array->array()->points, static_cast<const void*>(&record), sizeof(record));
        CVPrimitive* series = fixture.add(*array, 10);
        series->ClearPos();
        for (int i = 0; i < kSlots; ++i)
            series->AddPos(i == 2 ? 0 : -1);
        series->penStyle = penStyle;
        series->pens[0] = QPen(QColor(200, 0, 0));
        fixture.frame();
        CVGraphLayer& layer = *fixture.layer;

        std::shared_ptr<ChrtPattern> overlay = ChrtPattern::Create(name, &layer, fixture.window.GetTimeScale(), series);
        QCOMPARE(dynamic_cast<ChrtTriangle*>(overlay.get()) != nullptr, name == "Triangle");
        overlay->CalcData(&record, true);
        // Lengthened from slot 3 (x 35) to slot 9 (x 95), the prices following the line.
        QCOMPARE(overlay->support[0].x, 35.0f);
        QCOMPARE(overlay->support[0].y, 40.0f);
        QCOMPARE(overlay->support[1].x, 95.0f);
        QCOMPARE(overlay->support[1].y, 100.0f);

        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        int shared = 0;
        overlay->Draw(painter, &record, shared, 0);
        painter.end();
        const QColor red(200, 0, 0);
        // Discs on the record's points, in the series' colour.
        QCOMPARE(image.pixelColor(45, 50), red);
        QCOMPARE(image.pixelColor(85, 90), red);
        QCOMPARE(image.pixelColor(45, 20), red);
        // The lengthened parts of the lines, drawn only with a pen.
        QCOMPARE(image.pixelColor(38, 43) == red, penStyle != 0);
        QCOMPARE(image.pixelColor(92, 20) == red, penStyle != 0);
        QCOMPARE(image.pixelColor(65, 120), QColor(Qt::white));

        // A point on the extension is a hit, whatever the pen; the hint follows.
        layer.toolTip.clear();
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(40, 45)));
        QCOMPARE(series->m_nIndexUnderMouse, 0);
        QVERIFY2(layer.toolTip.startsWith(name + QStringLiteral("\n1/3/2010\n0:00:00\nVALUE 150.0000\n\nPattern Start Time: ")),
                 qPrintable(layer.toolTip));
        QVERIFY(layer.toolTip.contains(QStringLiteral("Pattern Start Price: 1.5000. Pattern End Price: 0.0000\n")));
        QVERIFY(layer.toolTip.contains(QStringLiteral("Support line #0: (00:00:00 05.01.2010, 150.0000)")));
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(92, 20)));
        QVERIFY(layer.toolTip.contains(QStringLiteral("Prediction Price To: 0.0000\n\n") + name));
        QVERIFY(!layer.IsPrimitiveUnderMouse(series, QPoint(65, 120)));
        QCOMPARE(series->m_nIndexUnderMouse, 0);

        // Decimals of the head follow the point size; the block's prices keep four.
        layer.toolTip.clear();
        layer.point = 0.01f;
        QVERIFY(layer.IsPrimitiveUnderMouse(series, QPoint(40, 45)));
        QVERIFY(layer.toolTip.contains(QStringLiteral("VALUE 150.00\n")));
        QVERIFY(layer.toolTip.contains(QStringLiteral(", 150.0000)")));
    }

    void patternEnds()
    {
        HitFixture fixture;
        auto array = std::make_unique<charttest::SyntheticArray>(
            std::vector<std::pair<int, QString>>{{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}}, 172);
        array->grow(1);
        CVPrimitive* series = fixture.add(*array, 10);
        fixture.frame();
        ChrtPattern overlay(fixture.layer, fixture.window.GetTimeScale(), series);
        CAutoChartistDataPoint record;
        // Equal times: the first price at both ends.
        record.supportTime1 = record.supportTime2 = kStart + 5 * kDay;
        record.supportPrice1 = valueOfRow(30);
        record.supportPrice2 = valueOfRow(60);
        // An end beyond the last slot: drawn at the last slot's centre with the line's price there.
        record.resistanceTime1 = kStart + 12 * kDay;
        record.resistanceTime2 = kStart + 18 * kDay;
        record.resistancePrice1 = valueOfRow(100);
        record.resistancePrice2 = valueOfRow(160);
        overlay.CalcData(&record, true);
        QCOMPARE(overlay.support[0].y, 30.0f);
        QCOMPARE(overlay.support[1].y, 30.0f);
        QCOMPARE(overlay.support[0].x, overlay.support[1].x);
        QCOMPARE(overlay.resistance[0].x, 105.0f); // slot 10.5 lands on slot 10
        QCOMPARE(overlay.resistance[1].x, 195.0f); // slot 19.5, beyond the last slot
        // The times are floats near 1.26e9: the price comes within a hundredth of a pixel.
        QVERIFY(qAbs(overlay.resistance[1].y - 175.0f) < 0.05f);
        QVERIFY(qAbs(overlay.resistance[0].y - 85.0f) < 0.05f);
    }

    // What a user sees: candles, a standing and a hanging tester sign and a
    // pattern painted by the window, grabbed and kept with the test output.
    void paintedArea()
    {
        charttest::CanvasFixture canvas(QSize(600, 400), {1.0f}, 60);
        auto candles = charttest::candles(kSlots, kStart, kDay, 1.3);
        canvas.addSeries(0, candles->array(), 5, QColor(160, 40, 40), QColor(40, 120, 40));
        auto signs = charttest::markers(2, kStart + 5 * kDay, 5 * kDay);
        signs->setName(QStringLiteral("Deal long"), "Middle", 'D', 1);
        signs->setFloat(0, 4, 1.33f);
        signs->setFloat(1, 4, 1.38f);
        unsigned char* signBytes = static_cast<unsigned char*>(signs->array()->points);
        signBytes[8] = 0; // standing, picture 0
        signBytes[13 + 8] = 2; // hanging, picture 1
        canvas.addSeries(0, signs->array(), 0, QColor(0, 0, 255), QColor(0, 0, 255));
        auto pattern = std::make_unique<charttest::SyntheticArray>(
            std::vector<std::pair<int, QString>>{{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}}, 172);
        pattern->grow(1);
        pattern->setName(QStringLiteral("Rectangle"), "Bid", 'D', 1);
        CAutoChartistDataPoint record;
        record.time = kStart + 2 * kDay;
        record.value = 1.32f;
        record.supportTime1 = kStart + 4 * kDay;
        record.supportTime2 = kStart + 12 * kDay;
        record.supportPrice1 = record.supportPrice2 = 1.305;
        record.resistanceTime1 = kStart + 4 * kDay;
        record.resistanceTime2 = kStart + 12 * kDay;
        record.resistancePrice1 = record.resistancePrice2 = 1.395;
        std::memcpy(pattern->array()->points, static_cast<const void*>(&record), sizeof(record));
        const QColor patternColour(200, 0, 200);
        CVPrimitive* patternSeries = canvas.addSeries(0, pattern->array(), 10, patternColour, patternColour);
        canvas.rebuildSlots();
        canvas.setPage(kSlots);
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image);
        image.save(QDir::current().absoluteFilePath(QStringLiteral("chartsignsandpattern.png")));

        CVGraphLayer* layer = canvas.area(0)->LayerAt(0);
        const CVSign placement;
        const int codes[2] = {0, 2};
        const QColor colours[2] = {QColor(0, 150, 0), QColor(200, 0, 0)};
        const float values[2] = {1.33f, 1.38f};
        for (int i = 0; i < 2; ++i) {
            const int slot = 5 + 5 * i;
            const int x = layer->SlotCentre(slot - layer->firstSlot);
            const int y = int(layer->rcLayer.bottom() + 1 - (values[i] - layer->localMin) * layer->pixelsPerUnit);
            QRect place;
            QVERIFY(placement.Place(codes[i], x, y, place));
            QCOMPARE(image.pixelColor(place.left() + 1, place.top() + 2), colours[i]);
            QCOMPARE(image.pixelColor(place.right() - 1, place.bottom() - 1), colours[i]);
        }
        // The pattern's discs and lines in the series' colour.
        ChrtPattern overlay(layer, canvas.window().GetTimeScale(), patternSeries);
        overlay.CalcData(&record, false);
        QCOMPARE(image.pixelColor(int(overlay.support[0].x), int(overlay.support[0].y)), patternColour);
        QCOMPARE(image.pixelColor(int(overlay.resistance[1].x), int(overlay.resistance[1].y)), patternColour);
        const int midX = int((overlay.support[0].x + overlay.support[1].x) / 2);
        QCOMPARE(image.pixelColor(midX, int(overlay.support[0].y)), patternColour);
    }

    // The tester's own line gets a zero line when its drawn values reach 0.
    void testerZeroLine_data()
    {
        QTest::addColumn<float>("lowest");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("values reach exactly 0") << 0.0f << kSlots << true;
        QTest::newRow("all values positive") << 0.5f << kSlots << false;
        // Several points share each pixel column: the 0 inside a column still counts.
        QTest::newRow("narrow points reach 0") << 0.0f << 3000 << true;
        QTest::newRow("narrow points all positive") << 0.5f << 3000 << false;
    }
    void testerZeroLine()
    {
        QFETCH(float, lowest);
        QFETCH(int, points);
        QFETCH(bool, drawn);
        const QColor colour(0, 128, 255);
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        // The "St" line at 10 after a first point at 5, with lowest at point low
        // and lowest + 0.1 after it, painted on a page of every point.
        auto paintLine = [&](charttest::CanvasFixture& canvas, int low) {
            auto st = charttest::values(points, kStart, kDay, 0);
            st->setName(QStringLiteral("St"), "Middle", 'D', 1);
            for (int i = 0; i < points; ++i)
                st->setFloat(i, 4, i == 0 ? 5.0f : i == low || i == low + 1 ? lowest + 0.1f * float(i - low) : 10.0f);
            canvas.addSeries(0, st->array(), 0, colour, colour);
            canvas.rebuildSlots();
            canvas.setPage(points);
            canvas.paint(image);
            return st;
        };
        int low = points / 2;
        if (points > kSlots) {
            // With narrow slots the lowest shares the pixel column of the point before it.
            charttest::CanvasFixture plain(QSize(400, 300), {1.0f}, 60);
            auto kept = paintLine(plain, -10);
            const int width = plain.area(0)->LayerAt(0)->rcLayer.width();
            QVERIFY(plain.area(0)->LayerAt(0)->slotWidth < 1);
            while (width * low / points != width * (low - 1) / points)
                ++low;
        }
        charttest::CanvasFixture canvas(QSize(400, 300), {1.0f}, 60);
        auto kept = paintLine(canvas, low);
        CVGraphLayer* layer = canvas.area(0)->LayerAt(0);
        const int y0 = int(layer->rcLayer.bottom() + 1 - (0 - layer->localMin) * layer->pixelsPerUnit);
        // Far right the line runs at 10: only a zero line can colour the row of 0 there.
        QCOMPARE(image.pixelColor(layer->rcLayer.right() - 3, y0) == colour, drawn);
    }

    // Slots narrower than a pixel: two signs in one pixel column are both
    // drawn, and a sign series draws no column line.
    void narrowSigns()
    {
        const int points = 3000;
        charttest::CanvasFixture canvas(QSize(400, 300), {1.0f}, 60);
        auto base = charttest::values(points, kStart, kDay, 0);
        base->setName(QStringLiteral("MA"), "Middle", 'D', 1);
        for (int i = 0; i < points; ++i)
            base->setFloat(i, 4, 1.0f);
        canvas.addSeries(0, base->array(), 0, QColor(128, 128, 128), QColor(128, 128, 128));
        // Slot 1501 shares the pixel column of slot 1500 on the 314-pixel plot.
        const int first = 1500;
        auto signs = charttest::markers(2, kStart + first * kDay, kDay);
        signs->setName(QStringLiteral("Deal long"), "Middle", 'D', 1);
        signs->setFloat(0, 4, 2.0f);
        signs->setFloat(1, 4, 0.2f);
        unsigned char* signBytes = static_cast<unsigned char*>(signs->array()->points);
        signBytes[8] = 0;
        signBytes[13 + 8] = 0;
        canvas.addSeries(0, signs->array(), 0, QColor(0, 0, 255), QColor(0, 0, 255));
        canvas.rebuildSlots();
        canvas.setPage(points);
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image);
        CVGraphLayer* layer = canvas.area(0)->LayerAt(0);
        QVERIFY(layer->slotWidth < 1);
        const int x = layer->SlotCentre(first - layer->firstSlot);
        QCOMPARE(layer->SlotCentre(first + 1 - layer->firstSlot), x);
        const CVSign placement;
        const float values[2] = {2.0f, 0.2f};
        for (float value : values) {
            const int y = int(layer->rcLayer.bottom() + 1 - (value - layer->localMin) * layer->pixelsPerUnit);
            QRect place;
            QVERIFY(placement.Place(0, x, y, place));
            QVERIFY2(image.pixelColor(place.left() + 1, place.top() + 2) == QColor(0, 150, 0),
                     qPrintable(QString::number(double(value))));
        }
        // Between the two signs' rows and off the base line, the column stays empty.
        const int middle = int(layer->rcLayer.bottom() + 1 - (1.5f - layer->localMin) * layer->pixelsPerUnit);
        QVERIFY(image.pixelColor(x, middle) != QColor(0, 0, 255));
    }
};

QTEST_MAIN(TestChartHitTest)
#include "tst_charthittest.moc"
