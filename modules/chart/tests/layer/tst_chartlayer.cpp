// A value layer's rows and values, and how its range follows the data.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/trade/tradeprimitive.h"
#include "modules/chart/window/linestudy.h"

#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
// The module of a test that runs one against a real core, else none.
CModule* g_module = nullptr;
} // namespace

// Gives null to the tests that build their window without a core; those that start one publish its
// module first and clear it again through a guard.
CModule* GetModule()
{
    return g_module;
}

namespace {
constexpr int kStart = 1262304000;
// Times are in seconds, so kStart + i * kDay puts slot i exactly i days after the first.
constexpr int kDay = 86400;
constexpr int kPoints = 20;

// A window whose first layer shows all kPoints daily slots.
struct LayerFixture
{
    // Adds the time slots before the scroll bar is told about them. The bar's value marks the end
    // of what is shown, so a value of 20 with 20 slots on the screen makes the view begin at slot
    // 0.
    LayerFixture()
    {
        for (int i = 0; i < kPoints; ++i)
            window.GetTimeScale()->AddTime(kStart + i * kDay);
        window.GetScrollBar()->m_nScreenDataPoints = kPoints;
        window.GetScrollBar()->setRange(0, kPoints);
        window.GetScrollBar()->setValue(kPoints);
        layer = window.GetArea(0)->LayerAt(0);
    }
    // Puts a series on the layer under a new indicator of its own. The array stays with the
    // caller, whose object must live as long as the layer reads it. A non-zero pen is needed for
    // the series to count in the range, and the point size of 1e-4 is the step by which a flat
    // range is widened. The series is returned so that a test can change these.
    CVPrimitive* add(fxDataPointArray* array, int viewType)
    {
        CVPrimitive* series = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, viewType);
        series->CreatePrimitive(array);
        series->viewType = viewType;
        series->penStyle = 1;
        series->pointSize = 1e-4f;
        return series;
    }
    // The window has no module behind it, so nothing here reaches a core. The layer pointer below
    // refers to the first layer of the window's own first area and is good only while the window
    // lives.
    CVGraphWidget window{nullptr, nullptr, nullptr, nullptr};
    CVGraphLayer* layer = nullptr;
};

// The expected limits from raw data limits, in double.
void margins(double& lo, double& hi, bool markers)
{
    // A flat range would have no height to scale, so it is opened by ten steps of 1e-4 on both
    // sides: 1.5 .. 1.5 becomes 1.499 .. 1.501 before the margins are added.
    if (lo == hi) {
        lo -= 10 * 1e-4;
        hi += 10 * 1e-4;
    }
    // The order counts, as the lower margin is taken from the range already widened at the top.
    // For 1.29 .. 1.50 the top becomes 1.50 + 0.02 * 0.21 = 1.5042, and the bottom 1.29 - 0.02 *
    // 0.2142 = 1.285716.
    hi += 0.02 * (hi - lo);
    lo -= 0.02 * (hi - lo);
    // Markers take another tenth at each end, again top first: 1.5042 becomes about 1.52605 and
    // 1.285716 about 1.26168.
    if (markers) {
        hi += 0.1 * (hi - lo);
        lo -= 0.1 * (hi - lo);
    }
}
} // namespace

// Tests a value layer from its scale to its saved form and its drawing tools. Most of the range
// tests put synthetic arrays on a window without a module, call UpdatePaintProperties with a
// rectangle and compare the limits with those worked out by margins(). The saving tests write a
// layer to a node and read it into another. Where a data source has to be made or restored, a real
// core runs and its module is published through g_module until the test ends. Visible slots come
// from the scroll bar, so it has to be set before the layer is updated.
class TestChartLayer : public QObject
{
    Q_OBJECT

private slots:
    void selfTuning_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("candleOption");
        QTest::addColumn<double>("rawLo");
        QTest::addColumn<double>("rawHi");
        QTest::addColumn<bool>("markers");
        // The share of the layer's height that the range is drawn over; the layer keeps a tenth
        // free when it is only 50 pixels high.
        QTest::addColumn<double>("fill");
        // Candles close at 1.30 .. 1.49, each 0.01 above and below its close.
        QTest::newRow("candles, 100 px use all") << 100 << "candles" << false << 1.29 << 1.50 << false << 1.0;
        QTest::newRow("candles, 50 px use 90 %") << 50 << "candles" << false << 1.29 << 1.50 << false << 0.9;
        QTest::newRow("flat line widened by 10 steps") << 100 << "flat" << false << 1.5 << 1.5 << false << 1.0;
        QTest::newRow("markers add 10 %") << 100 << "markers" << false << 1.29 << 1.50 << true << 1.0;
        // The line runs from 5.00 to 5.19, far above the candles, so the upper limit shows at once
        // whether it was taken into the range.
        QTest::newRow("indicator line widens") << 100 << "candles+line" << false << 1.29 << 5.19 << false << 1.0;
        QTest::newRow("indicator line left out with candles")
            << 100 << "candles+line" << true << 1.29 << 1.50 << false << 1.0;
        // The same line with pen style 0 is not drawn, so it must not stretch the range either.
        QTest::newRow("series without pen skipped") << 100 << "candles+nopen" << false << 1.29 << 1.50 << false << 1.0;
    }
    void selfTuning()
    {
        QFETCH(int, height);
        QFETCH(QString, series);
        QFETCH(bool, candleOption);
        QFETCH(double, rawLo);
        QFETCH(double, rawHi);
        QFETCH(bool, markers);
        QFETCH(double, fill);
        LayerFixture fixture;
        fixture.window.m_bCandleInSelftuning = candleOption;
        auto candles = charttest::candles(kPoints, kStart, kDay);
        auto line = charttest::values(kPoints, kStart, kDay, 5.0);
        // All 20 points are overwritten with 1.5, so the lowest and highest values are the same
        // and the widening for a flat range applies.
        if (series == "flat")
            for (int i = 0; i < kPoints; ++i)
                line->setFloat(i, 4, 1.5f);
        // Matches the three rows whose name begins with "candles". The "markers" row uses the same
        // array below but with view type 8, which is what brings in the extra tenth.
        if (series.startsWith("candles"))
            fixture.add(candles->array(), 5);
        if (series == "markers")
            fixture.add(candles->array(), 8);
        // The pen set by add() is replaced here, before the layer is updated, so the row without a
        // pen is in place when the range is computed.
        if (series == "flat" || series == "candles+line" || series == "candles+nopen")
            fixture.add(line->array(), 0)->penStyle = series == "candles+nopen" ? 0 : 1;

        // The offset of 10 and 20 makes a mistake between layer and window coordinates visible.
        // QRect's bottom() is the last row inside, so with a height of 100 the rows run from 20 to
        // 119 and the minimum belongs at 120.
        const QRect rect(10, 20, 600, height);
        fixture.layer->UpdatePaintProperties(rect);
        CVGraphLayer& layer = *fixture.layer;
        // Changes the fetched raw limits in place; from here on they are the expected limits of
        // the layer.
        margins(rawLo, rawHi, markers);
        // The layer keeps floats while the expectation is worked out in double, hence a tolerance
        // instead of equality. Nine digits in the message are enough to tell one float from the
        // next.
        QVERIFY2(std::fabs(layer.localMin - rawLo) < 1e-5, qPrintable(QString::number(layer.localMin, 'g', 9)));
        QVERIFY2(std::fabs(layer.localMax - rawHi) < 1e-5, qPrintable(QString::number(layer.localMax, 'g', 9)));
        QCOMPARE(layer.slotWidth, 600.0f / kPoints);
        // With 50 pixels and a fill of 0.9, the whole range has to cover 45 pixels.
        QVERIFY(std::fabs(layer.pixelsPerUnit * (layer.localMax - layer.localMin) - height * fill) < 1e-3);
        QCOMPARE(layer.tunedMin, layer.localMin);
        QCOMPARE(layer.tunedMax, layer.localMax);

        // The minimum sits one row below the layer and a row's value maps back to it.
        QCOMPARE(layer.CalcY(layer.localMin), rect.bottom() + 1);
        // Value and row have to be inverse to each other, or a price read under the mouse would be
        // drawn on another row. Every seventh row is tried.
        for (int y = rect.top(); y <= rect.bottom(); y += 7)
            QCOMPARE(layer.CalcY(layer.CalcPrice(y)), y);
        QCOMPARE(layer.GetValueByPoint(QPoint(rect.left(), rect.bottom())), layer.CalcPrice(rect.bottom()));
        // One pixel left of the layer is outside it, and the answer there is 0 and not a price.
        QCOMPARE(layer.GetValueByPoint(QPoint(rect.left() - 1, rect.bottom())), 0.0f);
    }

    // Game mode's start and end clear the series for the new quote servers:
    // a scale fitted to the old ones' prices goes with them, a range the
    // trader fixed stays, and prices that come back fit it again.
    void serverChangeForgetsTheFittedScale_data()
    {
        QTest::addColumn<bool>("entering");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("leaving game mode") << false << false;
        QTest::newRow("entering game mode") << true << false;
        QTest::newRow("a range the trader fixed") << false << true;
    }
    void serverChangeForgetsTheFittedScale()
    {
        QFETCH(bool, entering);
        QFETCH(bool, fixed);
        LayerFixture fixture;
        auto candles = charttest::candles(kPoints, kStart, kDay);
        fixture.add(candles->array(), 5);
        const QRect rect(0, 0, 600, 300);
        CVGraphLayer& layer = *fixture.layer;
        layer.UpdatePaintProperties(rect);
        QVERIFY(!layer.IsRangeEmpty());
        // The fixed range is set after the first update, so it replaces limits that were fitted to
        // the candles and cannot be mistaken for them.
        if (fixed) {
            layer.SetDataScaleSelfTuning(false);
            layer.localMin = 1.0f;
            layer.localMax = 2.0f;
        }
        // The series hold nothing of the old servers any more.
        candles->dropPoints();
        // The points are dropped before the switch, so the following update has no prices to fit,
        // and a range that is still there could only be the old one.
        fixture.window.SwitchToGameMode(entering);
        layer.UpdatePaintProperties(rect);
        if (fixed) {
            QCOMPARE(layer.localMin, 1.0f);
            QCOMPARE(layer.localMax, 2.0f);
            // A fixed range has nothing more to show, as the rest of the test is about fitting the
            // scale again.
            return;
        }
        QVERIFY(layer.IsRangeEmpty());

        // Prices of the new servers, scrolled to as they load: the scale fits them.
        auto fresh = charttest::candles(kPoints, kStart, kDay, 100.0);
        // The new candles are near 100 while the old ones were below 2, so a lower limit above 90
        // can come only from the new prices.
        fixture.add(fresh->array(), 5);
        // The view is set to the end of the 20 slots once more, as the layer fits itself to the
        // slots that the scroll bar shows.
        fixture.window.GetScrollBar()->m_nScreenDataPoints = kPoints;
        fixture.window.GetScrollBar()->setRange(0, kPoints);
        fixture.window.GetScrollBar()->setValue(kPoints);
        layer.UpdatePaintProperties(rect);
        QVERIFY(!layer.IsRangeEmpty());
        QVERIFY(layer.localMin > 90.0f);
    }

    void emptyLayerKeepsAnEmptyRange()
    {
        LayerFixture fixture;
        fixture.layer->UpdatePaintProperties(QRect(0, 0, 600, 300));
        QVERIFY(fixture.layer->IsRangeEmpty());
        // Without a range there is nothing to divide the height by, so the scale stays at zero.
        // The slot width is zero too, although the window has 20 time slots.
        QCOMPARE(fixture.layer->pixelsPerUnit, 0.0f);
        QCOMPARE(fixture.layer->slotWidth, 0.0f);
    }

    void fixedRangeKeepsItsLimits()
    {
        LayerFixture fixture;
        auto candles = charttest::candles(kPoints, kStart, kDay);
        fixture.add(candles->array(), 5);
        // With self-tuning off, the limits below are the range itself: no margins are added,
        // although the candles reach outside neither a wider nor a fitted scale.
        fixture.layer->selfTuning = false;
        fixture.layer->localMin = 1.0f;
        fixture.layer->localMax = 2.0f;
        fixture.layer->UpdatePaintProperties(QRect(0, 0, 400, 200));
        QCOMPARE(fixture.layer->localMin, 1.0f);
        QCOMPARE(fixture.layer->localMax, 2.0f);
        // The range of 1.0 is spread over 200 pixels, and 400 pixels are shared by 20 slots.
        QCOMPARE(fixture.layer->pixelsPerUnit, 200.0f);
        QCOMPARE(fixture.layer->slotWidth, 20.0f);
    }

    void visibleRangeFollowsTheScrollBar()
    {
        // Only the last 5 slots show: the range is theirs, not the whole series'.
        LayerFixture fixture;
        auto candles = charttest::candles(kPoints, kStart, kDay);
        fixture.add(candles->array(), 5);
        fixture.window.GetScrollBar()->m_nScreenDataPoints = 5;
        fixture.window.GetScrollBar()->setRange(0, kPoints);
        fixture.window.GetScrollBar()->setValue(kPoints);
        fixture.layer->UpdatePaintProperties(QRect(0, 0, 400, 200));
        // The bar's value is the end of the view, so the first slot is 20 - 5 = 15.
        QCOMPARE(fixture.layer->firstSlot, kPoints - 5);
        QCOMPARE(fixture.window.GetScrollBar()->m_nValue, kPoints);
        // Slots 15 to 19 close at 1.45 to 1.49, and a candle reaches 0.01 beyond its close on both
        // sides.
        double lo = 1.44, hi = 1.50;
        margins(lo, hi, false);
        QVERIFY(std::fabs(fixture.layer->localMin - lo) < 1e-5);
        QVERIFY(std::fabs(fixture.layer->localMax - hi) < 1e-5);
    }

    void storedRangeRestoresOnce()
    {
        CVGraphLayer layer;
        layer.localMin = 1;
        layer.localMax = 2;
        // Nothing has been stored yet, so this call must leave the limits as they are.
        layer.RestoreMinMax();
        QCOMPARE(layer.localMin, 1.0f);
        layer.StoreMinMax();
        layer.localMin = 3;
        layer.localMax = 4;
        layer.RestoreMinMax();
        QCOMPARE(layer.localMin, 1.0f);
        QCOMPARE(layer.localMax, 2.0f);
        layer.localMin = 5;
        layer.localMax = 6;
        // The restore before this one used up the stored range, so a second one must not bring 1
        // .. 2 back.
        layer.RestoreMinMax();
        QCOMPARE(layer.localMin, 5.0f);
        QCOMPARE(layer.localMax, 6.0f);
    }

    void propertyPage_data()
    {
        QTest::addColumn<bool>("trade");
        QTest::addColumn<bool>("candles");
        QTest::addColumn<bool>("loading");
        QTest::newRow("both off") << false << false << false;
        QTest::newRow("trade on") << true << false << false;
        QTest::newRow("candles on") << false << true << false;
        QTest::newRow("loading") << false << false << true;
    }
    void propertyPage()
    {
        QFETCH(bool, trade);
        QFETCH(bool, candles);
        QFETCH(bool, loading);
        LayerFixture fixture;
        CVGraphLayer& layer = *fixture.layer;
        layer.localMin = 1;
        layer.localMax = 2;
        // Leaves 1 .. 2 as the stored range while 3 .. 4 becomes the current one, so that the
        // checks can tell a restored range from one that was left alone.
        layer.StoreMinMax();
        layer.localMin = 3;
        layer.localMax = 4;
        layer.selfTuning = true;
        fixture.window.m_bTradeInSelftuning = trade;
        fixture.window.m_bCandleInSelftuning = candles;
        fixture.window.m_bLoading = loading;
        layer.ApplyPropertyPage();
        if (loading) {
            // While the window loads, the page changes nothing: neither option being set would
            // otherwise restore 1 .. 2 and turn self-tuning off.
            QVERIFY(layer.selfTuning);
            QCOMPARE(layer.localMin, 3.0f);
        } else if (!trade && !candles) {
            // Both off: the range the user had before comes back, fixed.
            QVERIFY(!layer.selfTuning);
            QCOMPARE(layer.localMin, 1.0f);
            QCOMPARE(layer.localMax, 2.0f);
        } else {
            QVERIFY(layer.selfTuning);
            // With either option on, the current 3 .. 4 takes the place of the stored 1 .. 2, so
            // that turning both off later can bring it back.
            QVERIFY(layer.stored);
            QCOMPARE(layer.storedMin, 3.0f);
        }
    }

    void savedState()
    {
        LayerFixture fixture;
        CVGraphArea* area = fixture.window.GetArea(0);
        area->AddGraphLayer(new CVGraphLayer(area, "second"));
        // The second layer has index 1, and that index is what the saved name is made from.
        CVGraphLayer* layer = area->LayerAt(1);
        layer->name = "My own title";
        layer->selfTuning = false;
        layer->localMin = 1.23456789f;
        layer->localMax = 2.5f;
        CXMLWorkData node;
        layer->Serialize(&node, false);
        QString text;
        // The title given above is not what gets written: the saved name follows the layer's place
        // in its area.
        QCOMPARE(node.readString("Name", "", text), QString("Layer 1"));
        // The limit is written with eight significant digits. For this value they read back to the
        // same float, which the comparison with the copy below depends on.
        QCOMPARE(node.readString("LocalMin", "", text), QString::number(double(1.23456789f), 'g', 8));
        QCOMPARE(node.readBool("DataScaleSelfTuning", true), false);

        // Made with the area as its parent but not added to it, so the area's list of layers is
        // the same after the test.
        CVGraphLayer copy(area, "");
        copy.Serialize(&node, true);
        QCOMPARE(copy.name, QString("Layer 1"));
        QCOMPARE(copy.localMin, layer->localMin);
        QCOMPARE(copy.localMax, 2.5f);
        QVERIFY(!copy.selfTuning);
    }

    // A layer whose range was never set keeps it through saves and loads,
    // and so still fits itself to its data.
    void unsetRangeSurvivesSaves()
    {
        LayerFixture fixture;
        CVGraphArea* area = fixture.window.GetArea(0);
        CVGraphLayer first(area, "");
        // Self-tuning is switched off so that the checks at the end show the saved flag surviving
        // together with the empty range.
        first.selfTuning = false;
        QVERIFY(first.IsRangeEmpty());
        CXMLWorkData saved;
        first.Serialize(&saved, false);
        CVGraphLayer second(area, "");
        second.Serialize(&saved, true);
        // A second round is saved from the layer just loaded, because a limit changed slightly by
        // its way through text could still look right after one round.
        CXMLWorkData savedAgain;
        second.Serialize(&savedAgain, false);
        CVGraphLayer third(area, "");
        third.Serialize(&savedAgain, true);
        for (const CVGraphLayer* layer : {&second, &third}) {
            // The empty range is kept as a minimum of FLT_MAX and a maximum of -FLT_MAX, so the
            // first real value compared with them replaces both. The limits must come back exactly
            // for the range to count as never set.
            QCOMPARE(layer->localMin, FLT_MAX);
            QCOMPARE(layer->localMax, -FLT_MAX);
            QVERIFY(layer->IsRangeEmpty());
            QVERIFY(!layer->selfTuning);
        }
    }

    void savedRangeFromAFile_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<bool>("selfTuning");
        QTest::newRow("in order") << "1" << "2" << 1.0f << 2.0f << false;
        // Limits in the wrong order are swapped, and the saved self-tuning flag is kept.
        QTest::newRow("inverted") << "2" << "1" << 1.0f << 2.0f << false;
        // One unusable limit discards both: the range becomes empty, and self-tuning is turned on
        // although the node says it is off.
        QTest::newRow("not a number") << "nan" << "2" << FLT_MAX << -FLT_MAX << true;
        QTest::newRow("infinite") << "1" << "inf" << FLT_MAX << -FLT_MAX << true;
        // The low limit is above the high one here too, but this pair means an empty range and
        // must not be swapped into a full one. Rounded to eight digits, the text is slightly more
        // than FLT_MAX as a double, so the reader has to bring it back to the limit.
        QTest::newRow("never set, as written") << "3.4028235e+38" << "-3.4028235e+38" << FLT_MAX << -FLT_MAX << false;
        // Finite numbers that a float cannot hold are cut to its limits, which makes the widest
        // range and not an empty one.
        QTest::newRow("beyond a float") << "-1e39" << "1e39" << -FLT_MAX << FLT_MAX << false;
    }
    void savedRangeFromAFile()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(bool, selfTuning);
        CXMLWorkData node;
        node.writeString("LocalMin", low);
        node.writeString("LocalMax", high);
        // Saved as off in all rows, so a layer that ends up self-tuning was switched by the
        // reader.
        node.writeBool("DataScaleSelfTuning", false);
        CVGraphLayer layer;
        layer.Serialize(&node, true);
        QCOMPARE(layer.localMin, min);
        QCOMPARE(layer.localMax, max);
        QCOMPARE(layer.selfTuning, selfTuning);
    }

    void shortRecord()
    {
        LayerFixture fixture;
        CVGraphArea* second = new CVGraphArea(&fixture.window, 0.5f, "B");
        // The index -1 puts the area after the existing one, which is why its record names area 1.
        fixture.window.InsertArea(-1, second);
        CXMLWorkData node;
        second->LayerAt(0)->WriteRecord(node);
        QCOMPARE(node.readInteger("ObjectType", -1), 3);
        // The layer's address serves as its handle in the record and is widened to 64 bits for the
        // node.
        QCOMPARE(node.readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(second->LayerAt(0))));
        QCOMPARE(node.readInteger("nArea", -1), 1);
        // The record is used to make a new layer in the area it names. The new one goes to the
        // front, so it takes index 0 and the layer that wrote the record moves up to 1.
        CVGraphLayer* made = CVGraphLayer::FromXml(&fixture.window, &node);
        QVERIFY(made);
        QCOMPARE(second->LayerAt(0), made);
        QCOMPARE(second->GetLayerCount(), 2);
        // An area the window does not have: nothing is made.
        node.writeInteger("nArea", 7);
        QCOMPARE(CVGraphLayer::FromXml(&fixture.window, &node), static_cast<CVGraphLayer*>(nullptr));
        // Negative indices have to be turned away as well as those past the end.
        node.writeInteger("nArea", -1);
        QCOMPARE(CVGraphLayer::FromXml(&fixture.window, &node), static_cast<CVGraphLayer*>(nullptr));
        // One layer in the first area and two in the second: the two refused records added none to
        // either.
        QCOMPARE(fixture.window.GetArea(0)->GetLayerCount() + second->GetLayerCount(), 3);
    }
    // A layer's series go into its saved state as "Primitive" children that
    // name their data source, and come back through the core: the source
    // made again (3008), restored by its owner (3020), its line fetched
    // (3057) and bound. Children that yield no source, no line or a view
    // type the drawing does not know are skipped, and reading goes on.
    void primitivesThroughTheCore()
    {
        charttest::CoreFixture fixture({"fxfix_chartcandle"});
        QVERIFY(fixture.ok());
        g_module = &fixture.module();
        struct Reset
        {
            ~Reset() { g_module = nullptr; }
        } reset;
        void* candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        QVERIFY(candle);
        // Asks the candle fixture how often it has received a message, which shows what the core
        // passed on to the owner of the source.
        auto counted = [&](int message) {
            ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
            return fixture.core().SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&command), 0);
        };
        coreDemandsIndicator request;
        // Clears the whole record, so that the fields not set below are zero and the name copied
        // without its terminator still ends in one.
        std::memset(&request, 0, sizeof(request));
        request.provider = candle;
        const QString instrument("EUR/USD");
        // Copies UTF-16 units, two bytes each: the seven characters of the name take 14 bytes.
        std::memcpy(request.instrument.name, instrument.utf16(), size_t(instrument.size()) * 2);
        std::strcpy(request.instrument.symbol, "Middle");
        request.instrument.period.letter = 'D';
        request.instrument.period.count = 1;
        fixture.send(CORE_CREATE_DPA, &request);
        QVERIFY(request.dpa);

        CVGraphWidget* saved = fixture.newWindow();
        fxDataPointArray* line = nullptr;
        // Asks for one output line; the core puts its array into the pointer given here.
        coreOutDpaLine out{1, &line};
        fixture.send(CORE_GET_OUT_DPA_LINE, request.dpa, &out);
        QVERIFY(line);
        CVPrimitive* series = saved->AddIndicator(request.dpa)->AddPrimitive(saved->GetArea(0)->LayerAt(0), 0, 0, 5);
        series->CreatePrimitive(line);
        series->SyncExNameData();
        series->SyncInternalData();
        series->viewType = 5;
        {
            auto root = fixture.node("CHART");
            saved->GetArea(0)->Serialize(root.get(), false);
            // The node's attributes are written out before the handle goes at the end of this
            // block, so the node opened again below can find them.
            root->writeParameters();
        }
        QCOMPARE(counted(CORE_SAVE_REQUEST), 1);

        // The written child, and after it: one whose provider is unknown, one
        // of an output line the source does not have, one of view type 11,
        // and a good one again.
        auto root = fixture.node("CHART");
        std::unique_ptr<CXMLWorkData> layerNode(root->getFirstNode("GraphLayer"));
        QVERIFY(layerNode);
        // The nodes returned here belong to the caller, so they are held in unique pointers until
        // the end of the test.
        std::unique_ptr<CXMLWorkData> written(layerNode->getFirstNode("Primitive"));
        QVERIFY(written);
        QCOMPARE(written->readInteger("Type", -1), 5);
        QString text;
        QCOMPARE(written->readString("Name", "", text), series->name);
        QCOMPARE(written->readString("FDPAprovider", "", text), QString(iface::OwnerTolmar));
        // Output lines are counted from 1 in the saved state, while the same line has index 0 in
        // the series.
        QCOMPARE(written->readInteger("FDPAnumberLine", -1), 1);
        // Makes a sibling that repeats the written child's attributes. The changed key is written
        // after them, so it replaces the copied value and one attribute alone is different.
        auto copy = [&](const char* key, const QString& value) {
            std::unique_ptr<CXMLWorkData> child(layerNode->createNode("Primitive", 1));
            for (const CCoreSzItem& item : written->attributes())
                child->writeString(item.name.toLatin1().constData(), item.value);
            if (key)
                child->writeString(key, value);
            child->writeParameters();
        };
        copy("FDPAobject", "NO_SUCH_SOURCE");
        copy("FDPAnumberLine", "9");
        copy("Type", "11");
        // A good child comes after the three bad ones, so that a reader which stops at the first
        // failure would show one series instead of two.
        copy("Type", "6");

        CVGraphWidget* loaded = fixture.newWindow();
        CVGraphArea* area = loaded->GetArea(0);
        // As in a workspace load, the core gives one array for children of one saved source.
        coreStateLoading loading{1, 0};
        fixture.send(CORE_SYSTEM_IS_LOADING, &loading);
        area->Serialize(fixture.node("CHART").get(), true);
        // The loading state is ended after reading, so the core treats what follows as normal work
        // again.
        loading.state = 0;
        fixture.send(CORE_SYSTEM_IS_LOADING, &loading);
        // The layer read from the node takes the place of the one that the new window began with.
        QCOMPARE(area->GetLayerCount(), 1);
        std::vector<CVPrimitive*> shown;
        loaded->GetLayerPrimitives(area->LayerAt(0), shown, true);
        QCOMPARE(shown.size(), size_t(2));
        // Both series draw the one source again, bound to its line and named from it.
        QCOMPARE(loaded->GetIndicatorCount(), 1);
        // Checks both series for a bound array with data, because a child can be shown with its
        // saved name and still have no line behind it.
        for (CVPrimitive* made : shown) {
            QVERIFY(made->array());
            QVERIFY(made->GetDataPointCount() > 0);
            QCOMPARE(made->sourceHandle, made->array()->dpa);
            QCOMPARE(made->lineIndex, 0);
            QCOMPARE(made->name, series->name);
        }
        // The area's currency comes from the first three characters of the series' name.
        QCOMPARE(area->currencyCode, series->name.left(3));
        QCOMPARE(shown[0]->array()->dpa, shown[1]->array()->dpa);
        // The core hands the owner one restore per array, however many children name it.
        QCOMPARE(counted(CORE_LOAD_REQUEST), 1);
    }
    void deleteDrawingTool()
    {
        LayerFixture fixture;
        auto array = charttest::candles(kPoints, kStart, kDay);
        CVPrimitive* series = fixture.add(array->array(), 5);
        auto* first = new CVLineStudy(series, nullptr, nullptr);
        auto* second = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(first, -1);
        // The index -1 appends, so the list is first, second before the deletion.
        series->AddLineStudy(second, -1);
        fixture.layer->UpdatePrimitivesData();
        // The window keeps a record of its calls. The count is taken here so that those made while
        // setting up do not answer for the deletion.
        const int before = fixture.window.calls().size();
        // After this call the first tool is used for nothing, not even a comparison.
        fixture.layer->DeleteLS(first);
        QCOMPARE(series->lineStudies(), std::vector<CVLineStudy*>{second});
        // The workspace is told; the title is recomputed from the series, which stay.
        const QStringList after = fixture.window.calls().mid(before);
        QVERIFY(after.contains("ChangeDesktop"));
    }

    // The drawing tools of a series move to the series of the same output
    // line of a data source drawn on this layer, which is shown again.
    void rebindDrawingTools_data()
    {
        QTest::addColumn<int>("form"); // 0 by sources, 1 by handle, 2 the selected series
        QTest::addColumn<QString>("sources"); // letters: N on this layer, O on another, 0 none
        QTest::addColumn<QString>("handles"); // sources that list the handle asked for
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("moved");
        // The source on the other layer is listed first, so the search has to go past it to reach
        // the one that fits.
        QTest::newRow("a source on the layer") << 0 << "ON"
                                               << "" << false << true;
        QTest::newRow("only a source on another layer") << 0 << "O"
                                                        << "" << false << false;
        QTest::newRow("an empty entry first") << 0 << "0N"
                                              << "" << false << true;
        QTest::newRow("by handle") << 1 << ""
                                   << "ON" << false << true;
        QTest::newRow("by handle, on another layer") << 1 << ""
                                                     << "O" << false << false;
        QTest::newRow("selected, by its own source's handle") << 2 << ""
                                                              << "N" << true << true;
        // No source lists the handle here, so the selected series has to fall back to the list of
        // sources.
        QTest::newRow("selected, then by any source") << 2 << "N"
                                                      << "" << true << true;
        QTest::newRow("not selected") << 2 << "N"
                                      << "N" << false << false;
    }
    void rebindDrawingTools()
    {
        QFETCH(int, form);
        QFETCH(QString, sources);
        QFETCH(QString, handles);
        QFETCH(bool, selected);
        QFETCH(bool, moved);
        LayerFixture fixture;
        CVGraphArea* area = fixture.window.GetArea(0);
        area->AddGraphLayer(new CVGraphLayer(area, "second"));
        auto array = charttest::candles(kPoints, kStart, kDay);
        // The addresses of these locals serve as three different, non-null handles.
        int ownHandle = 0, newHandle = 0, otherHandle = 0;
        CVIndicator* own = fixture.window.AddIndicator(&ownHandle);
        CVPrimitive* series = own->AddPrimitive(fixture.layer, 0, 1, 0);
        series->CreatePrimitive(array->array());
        series->selected = selected;
        auto* tool = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(tool, -1);
        CVIndicator* candidate = fixture.window.AddIndicator(&newHandle);
        candidate->AddPrimitive(fixture.layer, 0, 0, 0);
        CVPrimitive* target = candidate->AddPrimitive(fixture.layer, 1, 1, 0);
        // Hidden beforehand, so that the check at the end shows whether the move made it visible
        // again.
        target->visible = false;
        CVIndicator* other = fixture.window.AddIndicator(&otherHandle);
        CVPrimitive* elsewhere = other->AddPrimitive(area->LayerAt(1), 0, 1, 0);
        // A letter other than N or O gives null, which is how the row "0N" puts an empty entry in
        // front of the good one.
        auto sourceOf = [&](QChar letter) { return letter == 'N' ? candidate : letter == 'O' ? other : nullptr; };
        std::vector<CVIndicator*> list;
        for (QChar letter : sources)
            list.push_back(sourceOf(letter));
        CVGraphLayer::SourceHandles byHandle;
        // Form 2 looks for the handle of the selected series' own source; the other forms ask for
        // the candidate's.
        void* asked = form == 2 ? static_cast<void*>(&ownHandle) : static_cast<void*>(&newHandle);
        // The handle asked for is second in the list, so looking at the first entry alone would
        // miss it.
        for (QChar letter : handles)
            byHandle[sourceOf(letter)] = {&otherHandle, asked};
        fixture.layer->UpdatePrimitivesData();
        bool result = false;
        if (form == 0)
            result = fixture.layer->RebindLineStudies(list, series);
        else if (form == 1)
            result = fixture.layer->RebindLineStudies(byHandle, series, asked);
        else
            fixture.layer->RebindLineStudies(byHandle, list);
        // The third form gives no result to compare and is judged by where the tool ended up.
        if (form != 2)
            QCOMPARE(result, moved);
        QCOMPARE(target->lineStudies(), moved ? std::vector<CVLineStudy*>{tool} : std::vector<CVLineStudy*>{});
        QCOMPARE(series->lineStudies().empty(), moved);
        // The tool object itself moves: the same pointer is in the other list, and its link back
        // to the series has to change with it.
        QCOMPARE(tool->primitive, moved ? target : series);
        QCOMPARE(target->visible, moved);
        QVERIFY(elsewhere->lineStudies().empty());
    }
    // The window's rebinding: the tools of a selected series go to the series
    // of the same output line of a source without a selection, on the same
    // layer; a source with a selected series is never a target.
    void windowRebindsDrawingTools_data()
    {
        QTest::addColumn<bool>("candidateSelected");
        QTest::addColumn<bool>("moved");
        QTest::newRow("an unselected source") << false << true;
        QTest::newRow("only selected sources") << true << false;
    }
    void windowRebindsDrawingTools()
    {
        QFETCH(bool, candidateSelected);
        QFETCH(bool, moved);
        LayerFixture fixture;
        auto array = charttest::candles(kPoints, kStart, kDay);
        int ownHandle = 0, newHandle = 0;
        CVPrimitive* series = fixture.window.AddIndicator(&ownHandle)->AddPrimitive(fixture.layer, 0, 1, 0);
        series->CreatePrimitive(array->array());
        series->selected = true;
        auto* tool = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(tool, -1);
        CVIndicator* candidate = fixture.window.AddIndicator(&newHandle);
        CVPrimitive* zero = candidate->AddPrimitive(fixture.layer, 0, 0, 0);
        CVPrimitive* target = candidate->AddPrimitive(fixture.layer, 1, 1, 0);
        target->visible = false;
        zero->selected = candidateSelected;
        fixture.window.RebindLineStudies();
        QCOMPARE(target->lineStudies(), moved ? std::vector<CVLineStudy*>{tool} : std::vector<CVLineStudy*>{});
        QCOMPARE(series->lineStudies().empty(), moved);
        QCOMPARE(tool->primitive, moved ? target : series);
        QCOMPARE(target->visible, moved);
    }

    // With auto-adjust-with-trade on, the positions and orders of the layer's
    // instruments that are shown join its range, a position's corridor too.
    void tradeLinesInTheRange_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("isStatic");
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("tunnelKind");
        QTest::addColumn<bool>("tunnelShown");
        QTest::addColumn<double>("rawLo");
        QTest::addColumn<double>("rawHi");
        // Candles reach 1.29 .. 1.50; the position is at 1.60 with a corridor
        // 1.20 .. 1.65, the order at 1.70, a hidden order at 9.
        QTest::newRow("option off") << false << false << "EUR/USD" << true << 1 << true << 1.29 << 1.50;
        // A corridor of kind 0 does not count, so the low limit stays with the candles and the
        // order at 1.70 sets the high one.
        QTest::newRow("position and order") << true << false << "EUR/USD" << true << 0 << true << 1.29 << 1.70;
        // The corridor's lower end takes the range down to 1.20. Its upper end at 1.65 makes no
        // difference below the order at 1.70.
        QTest::newRow("corridor shown") << true << false << "EUR/USD" << true << 1 << true << 1.20 << 1.70;
        QTest::newRow("corridor hidden") << true << false << "EUR/USD" << true << 1 << false << 1.29 << 1.70;
        QTest::newRow("lines not shown") << true << false << "EUR/USD" << false << 1 << true << 1.29 << 1.50;
        // The series is EUR/USD, so lines of another instrument are not even listed on the layer.
        QTest::newRow("another instrument") << true << false << "USD/JPY" << true << 1 << true << 1.29 << 1.50;
        QTest::newRow("static chart") << true << true << "EUR/USD" << true << 1 << true << 1.29 << 1.50;
    }
    void tradeLinesInTheRange()
    {
        QFETCH(bool, option);
        QFETCH(bool, isStatic);
        QFETCH(QString, instrument);
        QFETCH(bool, shown);
        QFETCH(int, tunnelKind);
        QFETCH(bool, tunnelShown);
        QFETCH(double, rawLo);
        QFETCH(double, rawHi);
        // Declared before the window that is given its address, so it outlives that window.
        CVGraphModule module;
        auto* position = new CTradePosition(instrument.toLocal8Bit());
        position->price = 1.6f;
        position->shown = shown;
        position->tunnelKind = static_cast<unsigned char>(tunnelKind);
        position->tunnelShown = tunnelShown;
        position->tunnelPositive = 1.65f;
        position->tunnelNegative = 1.2f;
        module.trade().positions().emplace_back(position);
        auto* order = new CTradeOrder(instrument.toLocal8Bit());
        order->price = 1.7f;
        order->shown = shown;
        module.trade().orders().emplace_back(order);
        auto* hidden = new CTradeOrder(instrument.toLocal8Bit());
        // Far above the other prices, so the upper limit would jump to 9 if a hidden order were
        // counted.
        hidden->price = 9;
        hidden->shown = false;
        module.trade().orders().emplace_back(hidden);

        CVGraphWidget window(&module, nullptr, nullptr, nullptr);
        window.m_bTradeInSelftuning = option;
        window.m_bStatic = isStatic;
        for (int i = 0; i < kPoints; ++i)
            window.GetTimeScale()->AddTime(kStart + i * kDay);
        window.GetScrollBar()->m_nScreenDataPoints = kPoints;
        window.GetScrollBar()->setRange(0, kPoints);
        window.GetScrollBar()->setValue(kPoints);
        CVGraphLayer* layer = window.GetArea(0)->LayerAt(0);
        auto candles = charttest::candles(kPoints, kStart, kDay);
        CVPrimitive* series = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, 5);
        series->CreatePrimitive(candles->array());
        series->viewType = 5;
        series->penStyle = 1;
        series->pointSize = 1e-4f;
        // A second series of the same instrument lists each line once.
        CVPrimitive* again = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, 6);
        again->CreatePrimitive(candles->array());
        again->viewType = 6;
        again->penStyle = 1;
        again->pointSize = 1e-4f;

        // Lists the trade lines for the layer's instruments and then fits the range, both of which
        // are checked below.
        layer->UpdatePaintProperties(QRect(10, 20, 600, 200));
        // Being listed depends on the instrument alone. A hidden line, a static chart or the
        // option being off keeps lines out of the range but not out of these lists, which is why
        // two orders are expected although one is hidden.
        const bool listed = instrument == "EUR/USD";
        QCOMPARE(layer->positions().size(), size_t(listed ? 1 : 0));
        QCOMPARE(layer->orders().size(), size_t(listed ? 2 : 0));
        margins(rawLo, rawHi, false);
        QVERIFY2(std::fabs(layer->localMin - rawLo) < 1e-5, qPrintable(QString::number(layer->localMin, 'g', 9)));
        QVERIFY2(std::fabs(layer->localMax - rawHi) < 1e-5, qPrintable(QString::number(layer->localMax, 'g', 9)));
    }
    // A static chart shows one price series: a saved price series of view
    // type 5 becomes that series' source again, and with two such series
    // the child is left out.
    void staticChartTakesItsPriceSeries_data()
    {
        QTest::addColumn<int>("candleSeries");
        QTest::newRow("one price series") << 1;
        QTest::newRow("two price series") << 2;
    }
    void staticChartTakesItsPriceSeries()
    {
        QFETCH(int, candleSeries);
        charttest::CoreFixture fixture({"fxfix_chartcandle"});
        QVERIFY(fixture.ok());
        g_module = &fixture.module();
        struct Reset
        {
            ~Reset() { g_module = nullptr; }
        } reset;
        void* candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        // Has the core make a daily source for the given instrument and returns its handle. The
        // record is cleared first, which also ends the copied name with a zero.
        auto source = [&](const char* name) {
            coreDemandsIndicator request;
            std::memset(&request, 0, sizeof(request));
            request.provider = candle;
            const QString instrument(name);
            std::memcpy(request.instrument.name, instrument.utf16(), size_t(instrument.size()) * 2);
            std::strcpy(request.instrument.symbol, "Middle");
            request.instrument.period.letter = 'D';
            request.instrument.period.count = 1;
            fixture.send(CORE_CREATE_DPA, &request);
            return request.dpa;
        };
        // Fetches the source's first output line and puts it on the window's first layer with view
        // type 5, the type that counts as a price series here.
        auto show = [&](CVGraphWidget* window, void* dpa) {
            fxDataPointArray* line = nullptr;
            coreOutDpaLine out{1, &line};
            fixture.send(CORE_GET_OUT_DPA_LINE, dpa, &out);
            CVPrimitive* series = window->AddIndicator(dpa)->AddPrimitive(window->GetArea(0)->LayerAt(0), 0, 0, 5);
            series->CreatePrimitive(line);
            series->viewType = 5;
            return series;
        };
        CVGraphWidget* saved = fixture.newWindow();
        show(saved, source("EUR/USD"));
        saved->GetArea(0)->Serialize(fixture.node("CHART").get(), false);

        CVGraphWidget* loaded = fixture.newWindow();
        // Set before anything is read, as it decides whether a saved price series makes its own
        // source or takes the one on the chart.
        loaded->m_bStatic = true;
        void* own = source("GBP/USD");
        show(loaded, own);
        // With a second price series there is no single source that the saved child could take.
        if (candleSeries == 2)
            show(loaded, source("USD/JPY"));
        const int sources = loaded->GetIndicatorCount();
        CVGraphArea* area = loaded->GetArea(0);
        area->Serialize(fixture.node("CHART").get(), true);
        // Neither row may add a source: the child either takes the existing one or is left out.
        QCOMPARE(loaded->GetIndicatorCount(), sources);
        // The static chart keeps its layer and gets the saved one beside it.
        QCOMPARE(area->GetLayerCount(), 2);
        std::vector<CVPrimitive*> shown;
        loaded->GetLayerPrimitives(area->LayerAt(1), shown, true);
        QCOMPARE(shown.size(), size_t(candleSeries == 1 ? 1 : 0));
        if (candleSeries == 1) {
            // The child was saved from EUR/USD but now draws the GBP/USD source, under the
            // indicator that the chart already had for it.
            QCOMPARE(shown[0]->array()->dpa, own);
            QCOMPARE(shown[0]->indicator, loaded->FindIndicator(own));
        }
    }
};

QTEST_MAIN(TestChartLayer)
#include "tst_chartlayer.moc"
