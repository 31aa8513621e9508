// What a user sees of a chart window: two areas of data and an empty one
// over the time axis, painted offscreen and probed where the colours are known.
#include "modkit/module/module.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modules/chart/module/graphmodule.h"
#include "modkit/records/chartrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/canvasfixture.h"
#include "modules/chart/tests/common/referencedraw.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// The module of a test that paints with one, else none.
CModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {
constexpr int kStart = 1262304000;
const QColor kFalling(200, 30, 30);
const QColor kRising(30, 150, 30);
const QColor kAverage(30, 30, 220);
const QColor kOscillator(150, 0, 150);

// Markers {TIME, VALUE 1, VALUE 2, KIND (byte), COLOUR (unaligned word)}:
// kinds 0 to 4 in turn around a walk.
std::unique_ptr<charttest::SyntheticArray> markerPairs(int n, int start, int step)
{
    auto array = std::make_unique<charttest::SyntheticArray>(std::vector<std::pair<int, QString>>{
        {DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}, {DPT_FLOAT, "VALUE2"}, {DPT_INT8, "KIND"}, {DPT_INT32, "COLOR"}});
    array->grow(n);
    for (int i = 0; i < n; ++i) {
        array->setInt(i, 0, start + i * step);
        array->setFloat(i, 4, float(1.3 + 0.01 * std::sin(i / 9.0)));
        array->setFloat(i, 8, float(1.3 + 0.01 * std::sin(i / 9.0) + 0.002 * (i % 3)));
        array->setInt(i, 12, i % 5);
        array->setInt(i, 13, int32_t(0x00A03010 + i % 7));
    }
    return array;
}

// Paints every layer of the window by itself twice, by the program's drawing
// and by the slot-by-slot reference, from the same selection and blink phase;
// answers where the first pair of images differs, empty when none does.
QString compareWithReference(charttest::CanvasFixture& canvas, QSize size)
{
    for (int a = 0; a < canvas.window().GetAreaCount(); ++a)
        for (CVGraphLayer* layer : canvas.area(a)->layers()) {
            const QRect rect = layer->rcLayer;
            std::vector<std::pair<CVPrimitive*, bool>> selection;
            for (CVPrimitive* series : layer->primitives())
                selection.emplace_back(series, series->selected);
            const int phase = layer->blinkPhase;
            QImage fast(size, QImage::Format_ARGB32_Premultiplied), reference(fast.size(), fast.format());
            fast.fill(Qt::white);
            reference.fill(Qt::white);
            {
                QPainter painter(&fast);
                layer->Draw(painter, rect);
            }
            for (const auto& s : selection)
                s.first->selected = s.second;
            layer->blinkPhase = phase;
            {
                QPainter painter(&reference);
                charttest::ReferenceDraw(*layer, painter, rect);
            }
            int differing = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < fast.height(); ++y)
                for (int x = 0; x < fast.width(); ++x)
                    if (fast.pixel(x, y) != reference.pixel(x, y) && differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
            if (differing) {
                fast.save(QDir::current().absoluteFilePath("fast.png"));
                reference.save(QDir::current().absoluteFilePath("reference.png"));
                return QStringLiteral("area %1 layer %2: %3 pixels differ, the first at (%4, %5)")
                    .arg(a)
                    .arg(layer->GetIndex())
                    .arg(differing)
                    .arg(firstX)
                    .arg(firstY);
            }
        }
    return QString();
}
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

    // The program's drawing paints what the slot-by-slot reference paints,
    // whatever pass it takes: every view type from far below a pixel a slot
    // to wide slots, merged series with gaps, an average over candles, the
    // slots beyond the right edge and the free slots, selections in the box
    // and link passes.
    void matchesTheReference_data()
    {
        QTest::addColumn<int>("viewType");
        QTest::addColumn<double>("slotWidth");
        QTest::addColumn<int>("with"); // 0 alone, 1 a second series with gaps, 2 an average, 3 a linked line
        QTest::addColumn<int>("back"); // slots scrolled back from the newest
        QTest::addColumn<int>("future");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("linkMode");
        QTest::addColumn<int>("linkFill");
        const char* names[] = {"line", "close dots", "histogram", "close line", "ticks",
                               "candles", "bars", "boxes", "markers", "dots"};
        for (int type = 0; type <= 9; ++type)
            for (double width : {0.05, 0.5, 1.0, 2.5, 4.4, 12.0})
                QTest::addRow("%s %.2f px", names[type], width)
                    << type << width << 0 << 20 << 0 << false << 0 << 0 << 0;
        QTest::newRow("line 0.0005 px") << 0 << 0.0005 << 0 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("candles 0.0005 px") << 5 << 0.0005 << 0 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("candles 0.001 px, average") << 5 << 0.001 << 2 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("bars 0.01 px, gaps") << 6 << 0.01 << 1 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("candles 0.3 px, gaps, scrolled back") << 5 << 0.3 << 1 << 700 << 0 << false << 0 << 0 << 0;
        QTest::newRow("candles 6 px, gaps") << 5 << 6.0 << 1 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("close line 0.2 px, gaps") << 3 << 0.2 << 1 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("boxes 0.4 px, gaps") << 7 << 0.4 << 1 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("boxes 8 px, gaps") << 7 << 8.0 << 1 << 0 << 0 << false << 0 << 0 << 0;
        QTest::newRow("candles 3 px, average, free slots") << 5 << 3.0 << 2 << 0 << 40 << false << 0 << 0 << 0;
        QTest::newRow("candles 0.05 px, average, free slots") << 5 << 0.05 << 2 << 0 << 3000 << false << 0 << 0 << 0;
        QTest::newRow("boxes 5 px, free slots") << 7 << 5.0 << 0 << 0 << 40 << false << 0 << 0 << 0;
        QTest::newRow("boxes selected, phase 0") << 7 << 9.0 << 0 << 10 << 0 << true << 0 << 0 << 0;
        QTest::newRow("boxes selected, phase 1") << 7 << 9.0 << 0 << 10 << 0 << true << 1 << 0 << 0;
        QTest::newRow("boxes selected, phase 2") << 7 << 9.0 << 0 << 10 << 0 << true << 2 << 0 << 0;
        QTest::newRow("boxes selected, 0.5 px") << 7 << 0.5 << 0 << 10 << 0 << true << 0 << 0 << 0;
        QTest::newRow("candles selected, levels") << 5 << 6.0 << 0 << 10 << 0 << true << 0 << 0 << 0;
        for (int mode = 0; mode <= 2; ++mode)
            for (int fill = 0; fill <= 1; ++fill)
                for (double width : {0.5, 7.0})
                    QTest::addRow("link mode %d fill %d %.1f px, selected", mode, fill, width)
                        << 0 << width << 3 << 15 << 0 << true << 0 << mode << fill;
    }
    void matchesTheReference()
    {
        QFETCH(int, viewType);
        QFETCH(double, slotWidth);
        QFETCH(int, with);
        QFETCH(int, back);
        QFETCH(int, future);
        QFETCH(bool, selected);
        QFETCH(int, phase);
        QFETCH(int, linkMode);
        QFETCH(int, linkFill);
        const QSize size(600, 300);
        charttest::CanvasFixture canvas(size, {1.0f});
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image); // lays the areas out: the layer's width gives the page
        const int layerWidth = canvas.area(0)->rect.width();
        const int page = std::max(1, int(std::lround(layerWidth / slotWidth)));
        const int n = page + back + 50;

        std::unique_ptr<charttest::SyntheticArray> data;
        switch (viewType) {
        case 0:
        case 9: data = charttest::movingAverage(*charttest::walk(n, kStart, 60, 1.3, 3), 20); break;
        case 2:
            data = charttest::values(n, kStart, 60, 0);
            for (int i = 0; i < n; ++i)
                data->setFloat(i, 4, float(std::sin(i / 40.0)));
            break;
        case 4: data = charttest::ticks(n, kStart, 60, 1.3); break;
        case 8: data = markerPairs(n, kStart, 60); break;
        default: data = charttest::walk(n, kStart, 60, 1.3, 3); break;
        }
        if (viewType == 8)
            data->array()->show.viewType = 4;
        CVPrimitive* main = canvas.addSeries(0, data->array(), viewType, kFalling, kRising);
        if (viewType == 2)
            main->weight = 3;
        std::unique_ptr<charttest::SyntheticArray> second;
        CVPrimitive* other = nullptr;
        if (with == 1) {
            second = charttest::walk(n / 3, kStart + 30, 180, 1.301, 9);
            other = canvas.addSeries(0, second->array(), viewType, kOscillator, kRising);
        } else if (with == 2) {
            second = charttest::movingAverage(*data, 50);
            other = canvas.addSeries(0, second->array(), 0, kAverage, kAverage);
        } else if (with == 3) {
            second = charttest::movingAverage(*charttest::walk(n, kStart, 60, 1.302, 8), 10);
            // Two lines of one source, linked.
            CVIndicator* source = main->indicator;
            other = source->AddPrimitive(canvas.area(0)->LayerAt(0), 0, 1, 0);
            other->CreatePrimitive(second->array());
            other->viewType = 0;
            other->firstColor = kAverage;
            other->secondColor = kAverage;
            other->pointSize = 1e-4f;
            canvas.rebuildSlots(future, 60); // the fixture knows only its own series
            for (int i = 0; i < n; ++i)
                other->AddPos(i);
            coreIndicatorLinks link{0, linkMode, 0, 1, linkFill};
            coreListIndicatorLinks list{1, &link};
            source->SetLinks(&list);
        }
        if (with != 3)
            canvas.rebuildSlots(future, 60);
        canvas.setPage(page, canvas.window().GetTimeScale()->GetPosCount() - future - back);
        canvas.paint(image);
        if (with == 3)
            QCOMPARE(canvas.area(0)->LayerAt(0)->links().size(), size_t(1));
        if (selected) {
            main->selected = true;
            main->levels = {1.3f, 0.0f};
            if (other)
                other->selected = true;
            canvas.area(0)->LayerAt(0)->blinkPhase = phase;
        }
        const QString difference = compareWithReference(canvas, size);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // In game mode a light mark lies across each area under the series, and
    // with the picture switch on the area's currency picture sits on top in
    // its middle, the dollar's standing in for a currency without one.
    void gameModeMarkAndCurrencyPicture_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("picture switch on") << true;
        QTest::newRow("picture switch off") << false;
    }
    void gameModeMarkAndCurrencyPicture()
    {
        QFETCH(bool, pictures);
        fxtest::CFakeCore core;
        int own = 0;
        core.Answer(CORE_REGISTER_INTERFACE, [&own](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &own;
            return 0;
        });
        CVGraphModule module;
        g_module = &module;
        struct Reset
        {
            ~Reset() { g_module = nullptr; }
        } reset;
        core.Attach(module);
        module.ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = &own;
        event.receiverObject = static_cast<CModule*>(&module);
        event.code = 1001;
        module.ReceiveMessageWrap(nullptr, CORE_RECIVE_EVENT, FX_WPARAM(&event), 0);
        QVERIFY(module.gameMode());
        module.setPictureTitle(pictures);

        charttest::CanvasFixture canvas(QSize(1200, 800), {0.6f, 0.4f}, 60, &module);
        auto candles = charttest::walk(300, kStart, 3600, 1.3, 7);
        auto oscillator = charttest::values(300, kStart, 3600, 0);
        for (int i = 0; i < 300; ++i)
            oscillator->setFloat(i, 4, float(std::sin(i / 10.0)));
        canvas.addSeries(0, candles->array(), 5, kFalling, kRising);
        canvas.addSeries(1, oscillator->array(), 0, kOscillator, kOscillator);
        canvas.area(0)->currencyCode = "EUR";
        canvas.area(1)->currencyCode = "XYZ";
        canvas.rebuildSlots(10, 3600);
        canvas.setPage(100);
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image);
        image.save(QDir::current().absoluteFilePath(pictures ? "chartgamemode.png" : "chartgamemode-nopicture.png"));

        const QColor mark(240, 240, 240);
        for (int a = 0; a < 2; ++a) {
            const QRect r = canvas.area(a)->rect; // narrowed by the scales
            int marked = 0, series = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    marked += c == mark;
                    series += c == (a == 0 ? kFalling : kOscillator);
                }
            QVERIFY2(marked > 0, qPrintable(QString("area %1").arg(a)));
            QVERIFY(series > 0);
            // The placeholder pictures are 48 x 32, one colour inside a grey frame.
            const QPoint middle(r.left() + (r.width() - 48) / 2 + 24, r.top() + (r.height() - 32) / 2 + 16);
            const QColor flag = a == 0 ? QColor(30, 60, 170) : QColor(60, 90, 160);
            QCOMPARE(image.pixelColor(middle) == flag, pictures);
        }
    }

    // A line through the closes with "Show candles" on has grey candles
    // under it, also zoomed out to a pixel or less per slot.
    void greyCandlesUnderALine_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("show");
        QTest::newRow("wide slots") << 40 << true;
        QTest::newRow("a pixel or less per slot") << 1500 << true;
        QTest::newRow("narrow, switched off") << 1500 << false;
    }
    void greyCandlesUnderALine()
    {
        QFETCH(int, page);
        QFETCH(bool, show);
        charttest::CanvasFixture canvas(QSize(600, 300), {1.0f});
        auto candles = charttest::walk(1500, kStart, 3600, 1.3, 11);
        canvas.addSeries(0, candles->array(), 3, kAverage, kAverage);
        canvas.rebuildSlots();
        canvas.setPage(page);
        canvas.window().m_bShowCandles = show;
        QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.paint(image);
        const CVGraphLayer* layer = canvas.area(0)->LayerAt(0);
        QVERIFY(page < 100 ? layer->slotWidth > 1 : layer->slotWidth <= 1);
        int grey = 0, line = 0;
        for (int x = layer->rcLayer.left(); x <= layer->rcLayer.right(); ++x)
            for (int y = layer->rcLayer.top(); y <= layer->rcLayer.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                grey += c == QColor(185, 185, 185) || c == QColor(234, 234, 234);
                line += c == kAverage;
            }
        QVERIFY(line > 0);
        if (show)
            QVERIFY2(grey > layer->rcLayer.width() / 2, qPrintable(QString::number(grey)));
        else
            QCOMPARE(grey, 0);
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
