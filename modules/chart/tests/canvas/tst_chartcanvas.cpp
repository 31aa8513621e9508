// What a user sees of a chart window: two areas of data and an empty one
// over the time axis, painted offscreen and probed where the colours are known.
#include "modkit/module/module.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/canvasfixture.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QDir>
#include <QImage>
#include <QtTest>

#include <cmath>
#include <vector>

CModule* GetModule()
{
    return nullptr;
}

namespace {
constexpr int kStart = 1262304000;
const QColor kFalling(200, 30, 30);
const QColor kRising(30, 150, 30);
const QColor kAverage(30, 30, 220);
const QColor kOscillator(150, 0, 150);
} // namespace

// Paints one window of the given series. An inert series on the first area
// (no pen style, so no range; a view type without a drawing) is there in both
// paints; given a pen width it makes the layer take the slot-by-slot pass.
struct ZoomedOut
{
    struct Series {
        charttest::SyntheticArray* array;
        int area;
        int viewType;
        QColor colour;
    };
    static QImage paint(const std::vector<Series>& series, charttest::SyntheticArray& inert, bool slotBySlot,
                        int page, int future)
    {
        charttest::CanvasFixture canvas(QSize(600, 300), {0.7f, 0.3f});
        for (const Series& s : series)
            canvas.addSeries(s.area, s.array->array(), s.viewType, s.colour, kRising);
        CVPrimitive* reference = canvas.addSeries(0, inert.array(), 10, kAverage, kAverage);
        reference->penStyle = 0;
        reference->weight = slotBySlot ? 1 : 0;
        canvas.rebuildSlots(future, 60);
        canvas.setPage(page);
        QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image);
        return image;
    }
};

class TestChartCanvas : public QObject
{
    Q_OBJECT

private slots:
    // Zoomed out, the pass by pixel columns paints what the slot-by-slot pass
    // paints, pixel for pixel.
    void columnsPaintAsSlots_data()
    {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<int>("candles");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("average");
        QTest::addColumn<bool>("gaps");
        QTest::addColumn<int>("future");
        // The layer is about 540 pixels wide: a page of 1,080,000 slots is 0.0005 pixels a slot.
        QTest::newRow("candles 0.0005 px") << 5 << 1080000 << 1080000 << false << false << 0;
        QTest::newRow("candles 0.001 px, average") << 5 << 540000 << 540000 << true << false << 0;
        QTest::newRow("bars 0.01 px, average") << 6 << 54000 << 54000 << true << false << 0;
        QTest::newRow("candles 0.3 px, scrolled back") << 5 << 20000 << 1800 << true << false << 0;
        QTest::newRow("candles 1 px") << 5 << 2000 << 540 << true << false << 0;
        QTest::newRow("line 0.05 px") << 0 << 10800 << 10800 << false << false << 0;
        QTest::newRow("two series with gaps") << 5 << 30000 << 30000 << true << true << 0;
        QTest::newRow("free slots") << 5 << 30000 << 30000 << true << false << 3000;
    }
    void columnsPaintAsSlots()
    {
        QFETCH(int, viewType);
        QFETCH(int, candles);
        QFETCH(int, page);
        QFETCH(bool, average);
        QFETCH(bool, gaps);
        QFETCH(int, future);
        auto price = charttest::walk(candles, kStart, 60, 1.3, 5);
        auto line = charttest::movingAverage(*price, 50);
        // A second series on its own times, every third minute shifted by 30 s:
        // the merged slot list leaves gaps in both.
        auto other = charttest::walk(candles / 3, kStart + 30, 180, 1.31, 9);
        auto oscillator = charttest::values(candles, kStart, 60, 0);
        for (int i = 0; i < candles; ++i)
            oscillator->setFloat(i, 4, float(std::sin(i / 700.0)));
        auto inert = charttest::values(3, kStart, 60, 1.3);
        std::vector<ZoomedOut::Series> series;
        series.push_back({viewType == 0 ? oscillator.get() : price.get(), 0, viewType, kFalling});
        if (average)
            series.push_back({line.get(), 0, 0, kAverage});
        if (gaps)
            series.push_back({other.get(), 0, viewType, kOscillator});
        series.push_back({oscillator.get(), 1, 0, kOscillator});
        const QImage columns = ZoomedOut::paint(series, *inert, false, page, future);
        const QImage bySlot = ZoomedOut::paint(series, *inert, true, page, future);
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < columns.height(); ++y)
            for (int x = 0; x < columns.width(); ++x)
                if (columns.pixel(x, y) != bySlot.pixel(x, y)) {
                    if (differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
        if (differing) {
            columns.save(QDir::current().absoluteFilePath("columns.png"));
            bySlot.save(QDir::current().absoluteFilePath("slots.png"));
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at (%2, %3)")
                                                 .arg(differing).arg(firstX).arg(firstY)));
    }

    void twoAreasAndAnEmptyOne()
    {
        charttest::CanvasFixture canvas(QSize(1200, 800), {0.6f, 0.3f, 0.1f});
        auto candles = charttest::walk(300, kStart, 3600, 1.3, 7);
        auto average = charttest::movingAverage(*candles, 20);
        auto oscillator = charttest::values(300, kStart, 3600, 0);
        for (int i = 0; i < 300; ++i)
            oscillator->setFloat(i, 4, float(std::sin(i / 10.0)));
        CVPrimitive* price = canvas.addSeries(0, candles->array(), 5, kFalling, kRising);
        canvas.addSeries(0, average->array(), 0, kAverage, kAverage);
        canvas.addSeries(1, oscillator->array(), 0, kOscillator, kOscillator);
        canvas.rebuildSlots(10, 3600);
        canvas.setPage(100);
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image);
        const QString kept = QDir::current().absoluteFilePath("chartcanvas.png");
        QVERIFY(image.save(kept));
        qInfo("picture kept in %s", qPrintable(kept));

        const CVGraphArea* top = canvas.area(0);
        const CVGraphLayer* layer = top->LayerAt(0);
        // The area background, and the dotted grid lines of the value scale across it.
        int white = 0, grid = 0, falling = 0;
        for (int x = 0; x < 40; ++x)
            for (int y = top->rect.top() + 5; y < top->rect.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                white += c == QColor(255, 255, 255);
                grid += c == QColor(236, 233, 216);
            }

        QVERIFY(white > 0);
        QVERIFY(grid > 0);
        for (int x = top->rect.left(); x < top->rect.right(); ++x)
            for (int y = top->rect.top(); y < top->rect.bottom(); ++y)
                falling += image.pixelColor(x, y) == kFalling;
        QVERIFY(falling > 0);
        // The axis strip under the areas.
        const QRect strip = canvas.window().GetTimeScale()->lastAxisRect;
        QCOMPARE(strip.bottom(), 800 - 16 - 1);
        QCOMPARE(image.pixelColor(1195, strip.bottom() - 1), QColor(255, 255, 255));
        // The newest close marked in the series' colour on the right scale.
        const int y = layer->CalcY(float(price->GetClose(299)));
        QCOMPARE(image.pixelColor(top->rect.right() + canvas.window().m_nRightScaleWidth - 5, y), kFalling);
        // The hint on the empty third area, in the font colour (smoothed at its edges).
        const CVGraphArea* empty = canvas.area(2);
        int hint = 0;
        for (int x = empty->rect.left(); x <= empty->rect.right(); ++x)
            for (int yy = empty->rect.top(); yy <= empty->rect.bottom(); ++yy) {
                const QColor c = image.pixelColor(x, yy);
                hint += c.red() < 180 && std::abs(c.red() - 124) < 40 && std::abs(c.blue() - 104) < 40;
            }
        QVERIFY(hint > 0);
        // The axis measures by the price layer and writes its labels into the strip at the first paint.
        QCOMPARE(canvas.window().GetAnyPrimitiveLayer(), layer);
        int labelPixels = 0;
        for (int x = 0; x < 1200; ++x)
            for (int yy = strip.top(); yy <= strip.bottom(); ++yy)
                labelPixels += image.pixelColor(x, yy).red() < 160;
        QVERIFY(labelPixels > 0);
    }
};

QTEST_MAIN(TestChartCanvas)
#include "tst_chartcanvas.moc"
