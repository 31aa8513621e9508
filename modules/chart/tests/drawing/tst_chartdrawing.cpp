// How a value layer paints its series: pixel probes on an offscreen image at
// places the slot geometry fixes, never whole-picture comparisons.
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/primitivewrap.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

CModule* GetModule()
{
    return nullptr;
}

namespace {
constexpr int kStart = 1262304000;
constexpr int kDay = 86400;
const QColor kMain(200, 0, 0);
const QColor kSecond(0, 150, 0);
const QColor kLevel(0, 0, 220);

// One layer over a fixed range on a 600 x 300 image; slot i shows point i.
struct Canvas
{
    Canvas(int slotCount, float lo, float hi, const QRect& layerRect = QRect(0, 0, 600, 300)) : rect(layerRect)
    {
        window.resize(600, 300);
        window.GetScrollBar()->m_nScreenDataPoints = slotCount;
        window.GetScrollBar()->setRange(0, slotCount);
        window.GetScrollBar()->setValue(slotCount);
        layer = window.GetArea(0)->LayerAt(0);
        window.GetArea(0)->rect = rect;
        layer->selfTuning = false;
        layer->localMin = lo;
        layer->localMax = hi;
    }
    CVPrimitive* add(charttest::SyntheticArray* array, int viewType, int weight = 1, int penStyle = 1,
                     CVIndicator* source = nullptr, int line = 0)
    {
        CVPrimitive* series = (source ? source : window.AddIndicator(nullptr))->AddPrimitive(layer, 0, line, viewType);
        series->CreatePrimitive(array->array());
        series->viewType = viewType;
        series->firstColor = kMain;
        series->secondColor = kSecond;
        series->levelColor = kLevel;
        series->weight = weight;
        series->penStyle = penStyle;
        series->pointSize = 1e-4f;
        for (int i = 0; i < array->array()->pointCount; ++i)
            series->AddPos(i);
        return series;
    }
    void paint()
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        layer->Draw(painter, rect);
    }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    int count(const QColor& colour) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    }
    // The first and last column of a colour in a row.
    QPair<int, int> span(int y, const QColor& colour) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

    CVGraphWidget window{nullptr, nullptr, nullptr, nullptr};
    CVGraphLayer* layer = nullptr;
    QRect rect;
    QImage image{600, 300, QImage::Format_ARGB32_Premultiplied};
};

void setCandle(charttest::SyntheticArray& array, int i, float open, float high, float low, float close)
{
    array.setFloat(i, 4, open);
    array.setFloat(i, 8, high);
    array.setFloat(i, 12, low);
    array.setFloat(i, 16, close);
}

// With the range 0 .. 300 on 300 rows a value v sits on row 300 - trunc(v + 0.5).
int rowOf(float v)
{
    return 300 - int(v + 0.5f);
}
} // namespace

class TestChartDrawing : public QObject
{
    Q_OBJECT

private slots:
    void emptyLayerDrawsNothing()
    {
        Canvas canvas(10, 0, 300);
        canvas.paint();
        QCOMPARE(canvas.count(Qt::white), 600 * 300);
    }

    void candleBodies()
    {
        // 10 slots of 60 pixels: centres at 30 + 60 j, bodies 54 pixels wide.
        Canvas canvas(10, 0, 300);
        auto array = charttest::candles(3, kStart, kDay);
        setCandle(*array, 0, 100, 250, 50, 200); // rising
        setCandle(*array, 1, 200, 250, 50, 100); // falling
        setCandle(*array, 2, 150.2f, 250, 50, 150); // falling, open and close on one row
        canvas.add(array.get(), 5);
        canvas.paint();
        const int x0 = 30, x1 = 90, x2 = 150;
        // Rising: hollow body outlined in the rising colour, wicks to high and low.
        QCOMPARE(canvas.at(x0 - 27, 150), kSecond);
        QVERIFY(canvas.at(x0 - 10, 150) != kSecond && canvas.at(x0 - 10, 150) != kMain);
        QCOMPARE(canvas.at(x0, rowOf(240)), kSecond);
        QCOMPARE(canvas.at(x0, rowOf(60)), kSecond);
        // Falling: body filled with the main colour.
        QCOMPARE(canvas.at(x1 - 10, 150), kMain);
        QCOMPARE(canvas.at(x1 + 10, 150), kMain);
        // Open and close on one row: a line 2 * trunc(0.5 w) + 1 wide.
        const int row = rowOf(150);
        QCOMPARE(canvas.at(x2 - 27, row), kMain);
        QCOMPARE(canvas.at(x2 + 27, row), kMain);
        QVERIFY(canvas.at(x2 - 28, row) != kMain);
        QVERIFY(canvas.at(x2 + 28, row) != kMain);
    }

    void narrowBodies_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("columns");
        // 600 / 135 = 4.44 pixels a slot: a candle 4 wide whose body loses a
        // column (adj), so it equals the 3.09-wide candle of 3.43-pixel slots.
        QTest::newRow("4 wide") << 135 << 4;
        QTest::newRow("3 wide") << 175 << 4;
        QTest::newRow("5.4 wide") << 100 << 5;
    }
    void narrowBodies()
    {
        QFETCH(int, slotCount);
        QFETCH(int, columns);
        Canvas canvas(slotCount, 0, 300);
        auto array = charttest::candles(1, kStart, kDay);
        setCandle(*array, 0, 200, 250, 50, 100);
        canvas.add(array.get(), 5);
        canvas.paint();
        const auto span = canvas.span(150, kMain);
        // The outline's pen adds one column to the body's rectangle.
        QCOMPARE(span.second - span.first + 1, columns);
    }

    void lines_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("penStyle");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("solid") << 1 << 1 << true;
        QTest::newRow("pen width 0") << 0 << 1 << false;
        QTest::newRow("pen style 0") << 1 << 0 << false;
    }
    void lines()
    {
        QFETCH(int, weight);
        QFETCH(int, penStyle);
        QFETCH(bool, drawn);
        Canvas canvas(10, 0, 300);
        auto array = charttest::values(10, kStart, kDay, 100);
        canvas.add(array.get(), 0, weight, penStyle);
        canvas.paint();
        QCOMPARE(canvas.count(kMain) > 0, drawn);
    }

    void histogramEndsStayInside_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<float>("value");
        QTest::newRow("1 up") << 1 << 200.0f;
        QTest::newRow("3 up") << 3 << 200.0f;
        QTest::newRow("3 down") << 3 << 20.0f;
        QTest::newRow("5 up") << 5 << 200.0f;
    }
    void histogramEndsStayInside()
    {
        QFETCH(int, weight);
        QFETCH(float, value);
        Canvas canvas(10, 0, 300);
        auto array = charttest::values(1, kStart, kDay, value);
        array->array()->show.border = 100;
        array->array()->precision = 4;
        canvas.add(array.get(), 2, weight);
        canvas.paint();
        // A square pen end would overshoot by half its width; the bar keeps to value and border.
        const int x = 30;
        const int y = rowOf(value), base = rowOf(100);
        const int top = std::min(y, base), bottom = std::max(y, base);
        QCOMPARE(canvas.at(x, top), kMain);
        QCOMPARE(canvas.at(x, bottom), kMain);
        QVERIFY(canvas.at(x, top - 1) != kMain);
        QVERIFY(canvas.at(x, bottom + 1) != kMain);
    }

    void markers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("where"); // 1 above the higher value, -1 below the lower, 0 nothing
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << -1;
        QTest::newRow("3") << 3 << 1;
        QTest::newRow("4") << 4 << -1;
        QTest::newRow("5") << 5 << 0;
    }
    void markers()
    {
        QFETCH(int, kind);
        QFETCH(int, where);
        Canvas canvas(10, 0, 300);
        // {TIME, VALUE 1, VALUE 2, kind byte, colour word right after it}.
        charttest::SyntheticArray array({{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}, {DPT_FLOAT, "VALUE2"},
                                         {DPT_INT8, "SIGN"}, {DPT_INT32, "COLOR"}});
        array.grow(1);
        array.setInt(0, 0, kStart);
        array.setFloat(0, 4, 150);
        array.setFloat(0, 8, 100);
        array.array()->show.viewType = 0;
        canvas.add(&array, 8);
        unsigned char* record = static_cast<unsigned char*>(array.array()->points);
        record[12] = static_cast<unsigned char>(kind);
        canvas.paint();
        int above = 0, below = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 60; ++x) {
                const QColor c = canvas.at(x, y);
                if (c != kMain && c != kSecond)
                    continue;
                above += y < rowOf(150);
                below += y > rowOf(100);
            }
        QCOMPARE(above > 0, where == 1);
        QCOMPARE(below > 0, where == -1);
    }

    void manualTestModeStopsLines_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("normal") << false;
        QTest::newRow("manual test mode") << true;
    }
    void manualTestModeStopsLines()
    {
        QFETCH(bool, manual);
        // 5 visible slots of 120 pixels; the series goes on into the free slots.
        Canvas canvas(5, 0, 300);
        canvas.window.m_bManualTestMode = manual;
        auto array = charttest::values(8, kStart, kDay, 100);
        canvas.add(array.get(), 0);
        canvas.paint();
        // Right of the last visible centre (540) only the segment to the next slot can show.
        bool right = false;
        for (int x = 545; x < 600; ++x)
            for (int y = 0; y < 300; ++y)
                right = right || canvas.at(x, y) == kMain;
        QCOMPARE(right, !manual);
    }

    void levels()
    {
        // Range -100 .. 200: zero on row 200; a falling candle across it.
        Canvas canvas(10, -100, 200);
        auto array = charttest::candles(1, kStart, kDay);
        setCandle(*array, 0, 50, 80, -80, -50);
        CVPrimitive* series = canvas.add(array.get(), 5);
        series->levels = {25.0f, 0.0f};
        canvas.paint();
        const int levelRow = 300 - int(125 + 0.5f), zeroRow = 200;
        // A non-zero level lies behind the body, the zero level in front of it.
        QCOMPARE(canvas.at(20, levelRow), kMain);
        QCOMPARE(canvas.at(300, levelRow), kLevel);
        QCOMPARE(canvas.at(20, zeroRow), kLevel);
    }

    void showCandlesUnderLines_data()
    {
        QTest::addColumn<bool>("price");
        QTest::newRow("line through closes") << true;
        QTest::newRow("value series") << false;
    }
    void showCandlesUnderLines()
    {
        QFETCH(bool, price);
        Canvas canvas(10, 0, 300);
        canvas.window.m_bShowCandles = true;
        auto candles = charttest::candles(10, kStart, kDay);
        for (int i = 0; i < 10; ++i)
            setCandle(*candles, i, 200, 250, 50, 100);
        auto values = charttest::values(10, kStart, kDay, 100);
        canvas.add(price ? candles.get() : values.get(), price ? 3 : 0);
        canvas.paint();
        // Grey candles only where the series has open, high, low and close.
        QCOMPARE(canvas.count(QColor(234, 234, 234)) > 0, price);
    }

    void zoomedOutShowsTheNewestBars_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("viewType");
        QTest::newRow("candles, 100 a pixel column") << 60000 << 5;
        QTest::newRow("candles, 0.001 px a slot") << 600000 << 5;
        QTest::newRow("bars, 0.001 px a slot") << 600000 << 6;
    }
    void zoomedOutShowsTheNewestBars()
    {
        // Many bars a pixel column; the newest bars spike up and the last
        // column must show them.
        QFETCH(int, n);
        QFETCH(int, viewType);
        Canvas canvas(n, 0, 300);
        auto array = charttest::candles(n, kStart, 60);
        for (int i = 0; i < n; ++i)
            setCandle(*array, i, 100, 110, 90, 105);
        for (int i = n - 50; i < n; ++i)
            setCandle(*array, i, 100, 280, 90, 105);
        canvas.add(array.get(), viewType);
        canvas.paint();
        QCOMPARE(canvas.at(599, rowOf(270)), kMain);
        QCOMPARE(canvas.at(599, rowOf(100)), kMain);
        // Every column shows its bars' range, the first one included.
        QCOMPARE(canvas.at(0, rowOf(100)), kMain);
        QVERIFY(canvas.at(598, rowOf(270)) != kMain);
    }

    void boxes()
    {
        // Daily boxes fill their whole slot: rising in the second colour, falling in the main one.
        Canvas canvas(10, 0, 300);
        auto array = charttest::candles(3, kStart, kDay);
        setCandle(*array, 0, 100, 250, 50, 200);
        setCandle(*array, 1, 200, 250, 50, 100);
        setCandle(*array, 2, 200, 250, 50, 100);
        canvas.add(array.get(), 7);
        canvas.paint();
        // Slot edges at 0, 60, 120; the body runs to the next edge less one.
        QCOMPARE(canvas.at(5, 150), kSecond);
        QCOMPARE(canvas.at(58, 150), kSecond);
        QCOMPARE(canvas.at(65, 150), kMain);
        // The high-low outline.
        QCOMPARE(canvas.at(5, rowOf(250)), kSecond);
        QVERIFY(canvas.at(5, rowOf(250) - 1) != kSecond);
    }

    void links_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("fill");
        QTest::addColumn<QColor>("colour");
        const QColor blue(0, 0, 200);
        QTest::newRow("hatched, colour of A") << 0 << 0 << kMain;
        QTest::newRow("hatched, colour of B") << 1 << 0 << blue;
        QTest::newRow("hatched, colour of the higher") << 2 << 0 << blue;
        QTest::newRow("filled, colour of A") << 0 << 1 << kMain;
    }
    void links()
    {
        QFETCH(int, mode);
        QFETCH(int, fill);
        QFETCH(QColor, colour);
        Canvas canvas(10, 0, 300);
        auto lower = charttest::values(10, kStart, kDay, 100);
        auto upper = charttest::values(10, kStart, kDay, 200);
        for (int i = 0; i < 10; ++i) {
            lower->setFloat(i, 4, 100);
            upper->setFloat(i, 4, 200);
        }
        CVIndicator* source = canvas.window.AddIndicator(nullptr);
        canvas.add(lower.get(), 0, 1, 1, source, 0);
        canvas.add(upper.get(), 0, 1, 1, source, 1)->firstColor = QColor(0, 0, 200);
        coreIndicatorLinks link{0, mode, 0, 1, fill};
        coreListIndicatorLinks list{1, &link};
        source->SetLinks(&list);
        canvas.paint();
        QCOMPARE(canvas.layer->links().size(), size_t(1));
        // At a slot centre the two lines are joined by a vertical stroke.
        QCOMPARE(canvas.at(90, 150), colour);
        // Between centres only a filled link shows.
        QCOMPARE(canvas.at(60, 150) == colour, fill != 0);
    }

    void valueScaleStep_data()
    {
        QTest::addColumn<float>("raw");
        QTest::addColumn<float>("step");
        QTest::newRow("0.00037") << 0.00037f << 0.0005f;
        QTest::newRow("0.0007") << 0.0007f << 0.001f;
        QTest::newRow("below the price step") << 0.00002f << 0.0001f;
        QTest::newRow("0.012") << 0.012f << 0.05f;
        QTest::newRow("3") << 3.0f << 5.0f;
    }
    void valueScaleStep()
    {
        QFETCH(float, raw);
        QFETCH(float, step);
        QCOMPARE(CVGraphLayer::LabelStep(raw, 0.0001f), step);
    }

    void valueScaleWithoutRoom_data()
    {
        QTest::addColumn<int>("areaHeight");
        QTest::addColumn<float>("max");
        QTest::newRow("area of 10 pixels") << 10 << 2.0f;
        QTest::newRow("infinite range") << 300 << std::numeric_limits<float>::infinity();
    }
    void valueScaleWithoutRoom()
    {
        QFETCH(int, areaHeight);
        QFETCH(float, max);
        Canvas canvas(10, 1.0f, max, QRect(0, 0, 500, 300));
        canvas.window.GetArea(0)->rect = QRect(0, 0, 500, areaHeight);
        canvas.layer->rcLayer = QRect(0, 0, 500, 300);
        canvas.layer->pixelsPerUnit = 1;
        canvas.layer->point = 0.0001f;
        canvas.layer->selfTuning = true;
        canvas.image.fill(Qt::white);
        QPainter painter(&canvas.image);
        canvas.layer->DrawDataScale(1, painter);
        painter.end();
        // No label and no grid line: only the axis line right of the layer.
        for (int x = 0; x < 499; ++x)
            for (int y = 0; y < 300; ++y)
                QCOMPARE(canvas.at(x, y), QColor(Qt::white));
    }

    void autoButtonOnlyWhenFixed_data()
    {
        QTest::addColumn<bool>("selfTuning");
        QTest::newRow("self-tuning") << true;
        QTest::newRow("fixed") << false;
    }
    void autoButtonOnlyWhenFixed()
    {
        QFETCH(bool, selfTuning);
        Canvas canvas(10, 0, 300, QRect(0, 0, 500, 300));
        canvas.window.m_nRightScaleWidth = 60;
        auto array = charttest::candles(10, kStart, kDay);
        canvas.add(array.get(), 5);
        canvas.layer->selfTuning = selfTuning;
        canvas.paint();
        if (selfTuning) {
            QVERIFY(canvas.layer->rcAutoRight.isNull());
        } else {
            // Right of the layer by the scale width, less 16 and its own width.
            const QPixmap picture(":/auto.png");
            QVERIFY(!picture.isNull());
            QCOMPARE(canvas.layer->rcAutoRight.topLeft(), QPoint(499 + 60 - 16 - picture.width(), 1));
            QCOMPARE(canvas.layer->rcAutoRight.size(), picture.size());
        }
    }
    // Lines drawn point to point are hit-tested through a wrapper that holds
    // the series and its layer; every other view type is tested directly.
    void hitTestWrappers_data()
    {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("wrapped");
        for (int type = 0; type <= 10; ++type)
            QTest::addRow("view type %d", type) << type << (type == 0 || type == 3 || type == 4);
    }
    void hitTestWrappers()
    {
        QFETCH(int, viewType);
        QFETCH(bool, wrapped);
        Canvas canvas(10, 0, 300);
        auto array = charttest::candles(10, kStart, kDay);
        CVPrimitive* series = canvas.add(array.get(), viewType);
        const std::unique_ptr<Wrap::Primitive::Base> wrapper = Wrap::Primitive::Create(canvas.layer, series, viewType);
        QCOMPARE(bool(wrapper), wrapped);
        if (wrapped) {
            QCOMPARE(wrapper->primitive(), series);
            QCOMPARE(wrapper->layer(), canvas.layer);
            QVERIFY(dynamic_cast<Wrap::Primitive::TDerive<3>*>(wrapper.get()));
        }
    }
};

QTEST_MAIN(TestChartDrawing)
#include "tst_chartdrawing.moc"
