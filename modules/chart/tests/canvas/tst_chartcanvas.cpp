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

class TestChartCanvas : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(image.pixelColor(1200 - 5, y), kFalling);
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
