// The chart window's visible range and its data sources through the real
// core: the slot merge and future slots, the page of short series, zoom and
// wheel, instruments asked by the host, refused ones, updates that keep the
// right edge's time, and the instrument name the host asks for.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timescrollbar.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using chartwindowtest::ChartRig;

namespace {
// The text carries no zone, so Qt reads it as local time and the number depends on the machine.
// The tests hold only because both sides of a comparison are built from this same function.
int at(const char* text)
{
    return int(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch());
}

// Arrays the test keeps, shown as series of a window's first layer without the core.
struct Shown
{
    // Each array sits behind its own pointer, so its address stays the same when the vector grows.
    // The tests destroy the window before this object goes out of scope, so the arrays outlive the
    // series built on them.
    std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;
    // Makes an array of as many candles as there are times, then puts the given times over column
    // 0. The remaining columns keep what candles() wrote. The default letter and count, 'I' and 1,
    // give minute candles.
    CVPrimitive* add(CVGraphWidget* window, const std::vector<int>& times, char letter = 'I', int count = 1)
    {
        arrays.push_back(charttest::candles(int(times.size())));
        charttest::SyntheticArray& array = *arrays.back();
        array.setName("EUR/USD", "Middle", letter, count);
        for (size_t i = 0; i < times.size(); ++i)
            array.setInt(int(i), 0, times[i]);
        // The indicator record is made with a null source because no core stands behind it. The
        // series goes straight into layer 0 of area 0, so that area and layer must already exist
        // in a new window.
        CVPrimitive* series =
            window->AddIndicator(nullptr)->AddPrimitive(window->GetArea(0)->LayerAt(0), 0, 0, PT_CANDLES);
        series->CreatePrimitive(array.array());
        return series;
    }
};

// One entry per slot the series reaches: the index of its candle in that slot, or -1 where it has
// none. The list may be shorter than the slot list.
QList<int> positions(const CVPrimitive* series)
{
    QList<int> out;
    for (int i = 0; i < series->GetPosSize(); ++i)
        out << series->GetPos(i);
    return out;
}

// Lists the time scale from left to right, future slots included, so the result can be longer than
// the merged candle times.
QList<int> slotTimes(CVGraphWidget* window)
{
    QList<int> out;
    for (int i = 0; i < window->GetTimeScale()->GetPosCount(); ++i)
        out << int(window->GetTimeScale()->GetPosTime(i));
    return out;
}

// Packs the scroll bar's state into one list, so that two windows are compared in a single check.
// The page the window keeps is listed beside Qt's own page step, as the two are stored separately.
QList<int> barState(CVGraphWidget* window)
{
    const CTimeScrollBar* bar = window->GetScrollBar();
    return {bar->minimum(), bar->maximum(), bar->value(), bar->pageStep(), bar->m_nScreenDataPoints};
}

// The hit test of the series across the first layer at its middle height: the
// data index under each tenth pixel and whether it was hit.
QList<int> hits(CVGraphWidget* window, CVPrimitive* series)
{
    CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
    const QRect& rect = layer->rcLayer;
    QList<int> out;
    for (int x = rect.left(); x <= rect.right(); x += 10) {
        // The test is run in its own statement first, because the index read on the next line is
        // what this call leaves in the series.
        const bool hit = layer->IsPrimitiveUnderMouse(series, QPoint(x, rect.center().y()));
        out << series->m_nIndexUnderMouse << int(hit);
    }
    return out;
}

// One scroll or zoom step as the user takes it.
void pageStep(CVGraphWidget* window, char step)
{
    // sendEvent delivers at once, so the event may live on the stack and the window has finished
    // the step when the call returns.
    const auto key = [window](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(window, &event);
    };
    // A delta of 120 is one notch of an ordinary wheel in Qt. The point 400, 150 lies inside the
    // 800 by 400 windows that the callers use.
    const auto wheel = [window](int delta) {
        const QPointF at(400, 150);
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &event);
    };
    // A character without a case does nothing, so a typing error in a step string would pass as an
    // empty step.
    switch (step) {
    case '<': key(Qt::Key_Left); break;
    case '>': key(Qt::Key_Right); break;
    case '[': key(Qt::Key_Left, Qt::AltModifier); break;
    case ']': key(Qt::Key_Right, Qt::AltModifier); break;
    case 'H': key(Qt::Key_Home); break;
    case 'E': key(Qt::Key_End); break;
    case 'U': key(Qt::Key_PageUp); break;
    case 'D': key(Qt::Key_PageDown); break;
    case '+': key(Qt::Key_Plus); break;
    case '-': key(Qt::Key_Minus); break;
    case 'w': wheel(120); break;
    case 'W': wheel(-120); break;
    case 'm': {
        // Twenty slots marked inside the page, as a drag with the left button leaves them.
        const int value = window->GetScrollBar()->value();
        // The bar's value is the slot just after the right edge of the page. With a value of 300
        // the marks are 270 and 290. Near the start they are held at 0, so no negative slot is
        // marked.
        window->m_nZoomFirst = std::max(0, value - 30);
        window->m_nZoomLast = std::max(0, value - 10);
        // The drag flag is raised by hand because no mouse events are sent here. It has to be set
        // before the range is applied, as it would be at the end of a real drag.
        window->m_bZoomDrag = 1;
        window->ZoomToMarkedRange();
        break;
    }
    default: break;
    }
}
} // namespace

// All tests share one rig, made once and reset before each data row. Each test creates its own
// window and destroys it at the end, so state that belongs to the module and not to a window, such
// as game mode, must be put back by the test that changed it.
class TestChartRange : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartRig> rig;

    // Asks the main window's test component how many times it has received a message. The record
    // is cleared first because only two of its fields are set here. Callers take a count before
    // and after an action and compare the difference.
    int mainCount(int message)
    {
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_COUNT;
        command.number = message;
        void* main = rig->core().FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        return rig->core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
    }

private slots:
    // QtTest runs no test function when this one fails, so the tests may rely on a valid rig. The
    // host is shown because Qt counts a widget as visible only when its ancestors are.
    void initTestCase()
    {
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        rig->host()->show();
    }
    void cleanupTestCase() { rig.reset(); }
    // Runs before each data row, not just before each function. This is what lets tests compare
    // call counts of the candle source with plain numbers such as 1.
    void init() { rig->reset(); }

    void slotsAndPositions_data()
    {
        // The expected lists stand in the order of the series, and each of them ends at the last
        // point of its series, not at the last slot.
        QTest::addColumn<QList<QList<int>>>("series");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<QList<int>>>("expected");
        const int t0 = at("2026-03-02T10:00:00");
        // The second series has points at 0 and 120 seconds. It fills slot 0, misses slot 60,
        // fills slot 120 and then stops, which gives 0, -1, 1 with no entry for slot 180. A
        // quarter of a page of 3 is 0 in whole numbers.
        QTest::newRow("two series merged") << QList<QList<int>>{{t0, t0 + 60, t0 + 180}, {t0, t0 + 120}} << QChar('I')
                                           << 3 // no future slot
                                           << QList<int>{t0, t0 + 60, t0 + 120, t0 + 180}
                                           << QList<QList<int>>{{0, 1, -1, 2}, {0, -1, 1}};
        // A quarter of 12 gives three future slots. They run over the end of January, so the row
        // also shows that days follow the calendar. The future slots add nothing to the positions,
        // which stay at one entry.
        QTest::newRow("daily future slots")
            << QList<QList<int>>{{at("2026-01-30T10:00:00")}} << QChar('D') << 12
            << QList<int>{at("2026-01-30T10:00:00"), at("2026-01-31T10:00:00"), at("2026-02-01T10:00:00"),
                          at("2026-02-02T10:00:00")}
            << QList<QList<int>>{{0}};
        // The first future slot is the first day of the next month, not one month after the 15th.
        // The time of day is kept, and the later slots follow on the first of each month.
        QTest::newRow("monthly future slots")
            << QList<QList<int>>{{at("2026-01-15T10:00:00")}} << QChar('M') << 12
            << QList<int>{at("2026-01-15T10:00:00"), at("2026-02-01T10:00:00"), at("2026-03-01T10:00:00"),
                          at("2026-04-01T10:00:00")}
            << QList<QList<int>>{{0}};
    }
    void slotsAndPositions()
    {
        QFETCH(QList<QList<int>>, series);
        QFETCH(QChar, letter);
        QFETCH(int, page);
        QFETCH(QList<int>, times);
        QFETCH(QList<QList<int>>, expected);
        // The series are added before the page is set and the positions are computed, because the
        // update takes its slots from the series present and the number of future slots from the
        // page.
        CVGraphWidget* window = rig->create();
        Shown shown;
        std::vector<CVPrimitive*> made;
        for (const QList<int>& points : series)
            made.push_back(shown.add(window, std::vector<int>(points.begin(), points.end()), letter.toLatin1()));
        // A page that the short-series rule leaves alone: the future slots are a quarter of it.
        window->GetScrollBar()->m_nScreenDataPoints = page;
        window->UpdatePrimitivePositions(ScreenDataPointsNotUpdate());
        QCOMPARE(slotTimes(window), times);
        for (size_t i = 0; i < made.size(); ++i)
            QCOMPARE(positions(made[i]), expected[int(i)]);
        // The update lowers the pending flag itself. Were it left up, the next scroll step would
        // build the slots again.
        QVERIFY(!window->m_bUpdatePrimitivePositions);
        rig->destroy(window);
    }

    void positionsAgainstPlainMerge_data()
    {
        // The three lists run in parallel: entry i of each describes series i. In the first row
        // the second series lies on minutes 1, 3, 5 up to 299 and the third on 2, 5, 8 up to 119,
        // so both fall on the first one's minutes and the merge has 300 slots.
        QTest::addColumn<QList<int>>("steps"); // minutes between the points of each series
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<QList<bool>>("hidden");
        // Shared and own times, series that end early (their positions stop at
        // their last point), one that starts late, one that takes no part.
        QTest::newRow("shared grids") << QList<int>{1, 2, 3} << QList<int>{300, 150, 40}
                                      << QList<bool>{false, false, false};
        // With seven minutes between points the slots must come from the data, not from the period
        // of the series.
        QTest::newRow("one series") << QList<int>{7} << QList<int>{50} << QList<bool>{false};
        // The series with a single point and the ones with 3 and 9 end long before the longest,
        // which reaches minute 400. This checks where their position lists stop.
        QTest::newRow("many short and long") << QList<int>{1, 5, 2, 11, 3, 1} << QList<int>{3, 60, 200, 9, 1, 250}
                                             << QList<bool>{false, false, false, false, false, false};
        // The hidden series has points on minutes that no shown series has, the first being minute
        // 1. A window that still counted it would show extra slots.
        QTest::newRow("a hidden series") << QList<int>{2, 3, 1} << QList<int>{100, 80, 20}
                                         << QList<bool>{false, true, false};
    }
    void positionsAgainstPlainMerge()
    {
        // Every position the window computes equals a plain merge of the
        // shown series' times into one sorted list of distinct slots.
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, lengths);
        QFETCH(QList<bool>, hidden);
        const int t0 = at("2026-03-02T10:00:00");
        CVGraphWidget* window = rig->create();
        Shown shown;
        std::vector<std::vector<int>> times;
        std::vector<CVPrimitive*> made;
        for (int i = 0; i < steps.size(); ++i) {
            std::vector<int> own;
            // Series i starts i minutes late, so not every slot begins with the first series.
            for (int p = 0; p < lengths[i]; ++p)
                own.push_back(t0 + 60 * (i + steps[i] * p));
            times.push_back(own);
            made.push_back(shown.add(window, own));
            // Visibility is set before the positions are computed, since a hidden series must add
            // no slot to the merge.
            made.back()->visible = !hidden[i];
        }
        // The page only decides how many future slots follow the merge. The test reads that number
        // back from the window and does not compute it.
        window->GetScrollBar()->m_nScreenDataPoints = 100;
        window->UpdatePrimitivePositions(ScreenDataPointsNotUpdate());

        std::vector<int> merged;
        for (size_t i = 0; i < times.size(); ++i)
            if (!hidden[int(i)])
                merged.insert(merged.end(), times[i].begin(), times[i].end());
        // Sorting has to come first, because std::unique drops only equal neighbours. A time
        // shared by three series would otherwise stay more than once.
        std::sort(merged.begin(), merged.end());
        merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        const QList<int> all = slotTimes(window);
        // Only the number of future slots is checked here, not their times. The front part of the
        // scale must equal the merge exactly.
        QCOMPARE(all.size(), int(merged.size()) + window->m_nFutureSlots);
        QCOMPARE(all.mid(0, int(merged.size())), QList<int>(merged.begin(), merged.end()));
        for (size_t i = 0; i < times.size(); ++i) {
            // The positions end at the series' last point (a hidden series' at its last point found on a slot).
            QList<int> expected;
            // Walks slots and points together and moves to the next point only on an equal time.
            // Points 0, 1, 3 on slots 0, 1, 2, 3 give 0, 1, -1, 2. A point that has no slot holds
            // the walk back: the hidden series starts at minute 1, which is no slot, so -1 is
            // expected for all slots, the future ones included.
            for (int slot = 0, point = 0; slot < all.size() && point < int(times[i].size()); ++slot)
                expected << (times[i][size_t(point)] == all[slot] ? point++ : -1);
            QCOMPARE(positions(made[i]), expected);
            // Each point of a shown series has a slot by construction, so the counter must equal
            // its length. This does not hold for a hidden series, whose times may have no slot.
            if (!hidden[int(i)])
                QCOMPARE(made[i]->positionCounter, lengths[int(i)]);
        }
        rig->destroy(window);
    }

    // ---- scroll and zoom over kept slots ------------------------------------------

    void pageStepsMatchFullRebuild_data()
    {
        // The history is one candle a minute, so the number of points is also the number of slots
        // before the future ones.
        QTest::addColumn<int>("points");
        // One character a step: < > left/right, [ ] alt-left/right, H E home/end,
        // U D page up/down, + - zoom keys, w W wheel earlier/later, m a marked range.
        QTest::addColumn<QString>("steps");
        // A hidden series whose last points lie after the shown series' last candle.
        QTest::addColumn<bool>("hiddenTail");
        // Whether the steps keep the slots (no full rebuild).
        QTest::addColumn<bool>("kept");
        QTest::newRow("scroll left and right") << 500 << "<<>[]><" << false << true;
        QTest::newRow("home and end") << 500 << "H>E<H" << false << true;
        QTest::newRow("page up and down") << 500 << "DDU" << false << true;
        // The steps start at the left end, where a wider page has no room to grow to the left.
        QTest::newRow("zoom at the start") << 500 << "H++---" << false << true;
        // The steps start at the right end, where the future slots are on the page. Their number
        // is compared after each step too.
        QTest::newRow("zoom at the end") << 500 << "E--+++" << false << true;
        // Starting from a page of 100, nine zooms in run into the lower limit, so the last ones
        // must leave both windows in the same state. The zoom test shows that limit as 10.
        QTest::newRow("zoom to the smallest page and out") << 500 << "E+++++++++--<" << false << true;
        // Five zooms out from a page of 100 ask for more than the 200 candles there are, so the
        // page meets its upper limit before the next zoom in.
        QTest::newRow("zoom out past the history") << 200 << "-----+<E" << false << true;
        QTest::newRow("wheel between zooms") << 500 << "ww+W-w" << false << true;
        QTest::newRow("marked range") << 500 << "m<-" << false << true;
        // The hidden series shares its first three candles with the shown one and then runs on
        // past it, where the future slots lie. A changed number of future slots can therefore
        // change its positions as well.
        QTest::newRow("hidden series past the last candle") << 500 << "E++++++--<H+" << true << true;
        // Five candles are fewer than any page, so these steps have next to nothing to move. They
        // check that the limits agree as well.
        QTest::newRow("tiny history") << 5 << "<>+-EHw" << false << true;
        QTest::newRow("tiny history, hidden series past it") << 5 << "+-E-+" << true << true;
        // Nothing to keep: each step rebuilds what little there is.
        QTest::newRow("empty history") << 0 << "<>+-HEw" << false << false;
    }
    void pageStepsMatchFullRebuild()
    {
        // Two windows over the same arrays take the same steps; the reference
        // has a data change pending before each, so that it rebuilds its slots
        // from nothing as a freshly made window would. Slots, positions, the
        // visible range, the scroll bar and what a hit test finds agree after
        // every step.
        QFETCH(int, points);
        QFETCH(QString, steps);
        QFETCH(bool, hiddenTail);
        QFETCH(bool, kept);
        const int t0 = at("2026-03-02T10:00:00");
        // With an empty history the start of the later series is held at 0, so its times never lie
        // before t0.
        std::vector<int> times, later;
        for (int i = 0; i < points; ++i)
            times.push_back(t0 + 60 * i);
        // Starts on the shown series' third last candle and goes on for ten minutes.
        for (int i = 0; i < 10; ++i)
            later.push_back(t0 + 60 * (std::max(points - 3, 0) + i));
        // Each call of add makes a new array, so the two windows hold equal but separate data.
        // Changing one would not reach the other.
        Shown shown;
        CVGraphWidget* windows[2];
        std::vector<CVPrimitive*> series[2];
        for (int w = 0; w < 2; ++w) {
            CVGraphWidget* window = windows[w] = rig->create();
            QVERIFY(window);
            // Both windows get the same size because pixel values are compared below: layer
            // rectangles, slot widths and hit tests.
            window->resize(800, 400);
            series[w].push_back(shown.add(window, times));
            if (hiddenTail) {
                series[w].push_back(shown.add(window, later));
                series[w].back()->visible = false;
            }
            // Auto scroll is turned off in both windows, so that the place they start from is the
            // one set below.
            window->GetTimeScale()->autoScroll = false;
            window->GetScrollBar()->m_nScreenDataPoints = 100;
            window->UpdatePrimitivePositions(ScreenDataPointsUpdate());
            CTimeScrollBar* bar = window->GetScrollBar();
            // Starting in the middle leaves room for steps in both directions. When the history
            // fits on one page both ends are equal, and this is simply that value.
            window->ApplyScrollValue((bar->minimum() + bar->maximum()) / 2);
            // grab() paints at once without waiting for the event loop, so the layout is in place
            // before the first step.
            window->grab();
        }
        CVGraphWidget* stepped = windows[0];
        CVGraphWidget* reference = windows[1];
        // Taken after the preparation, whose own update must not count as a rebuild caused by a
        // step.
        const unsigned rebuilds = stepped->m_nPositionRebuilds;
        for (int i = 0; i < steps.size(); ++i) {
            const QChar step = steps[i];
            // Raised again before each step, because a rebuild lowers it. Raised once, it would
            // make only the first step a full rebuild.
            reference->m_bUpdatePrimitivePositions = true;
            const unsigned referenceRebuilds = reference->m_nPositionRebuilds;
            for (CVGraphWidget* window : windows)
                pageStep(window, step.toLatin1());
            // Makes sure the reference really took the long way. Without this check both windows
            // could keep their slots and agree on the same wrong result. The two wheel steps are
            // left out, so a rebuild is not demanded of them.
            if (QString("<>[]HEUD+-m").contains(step))
                QVERIFY(reference->m_nPositionRebuilds > referenceRebuilds);
            // Both windows are painted before anything is read, so that layer values and hit tests
            // belong to the new range and not to the one before the step.
            for (CVGraphWidget* window : windows)
                window->grab();
            // Names the step by its index and character in a failure message, since the same
            // character can occur several times in one string.
            const QByteArray where = QString("after step %1 (%2)").arg(i).arg(step).toLatin1();
            // Slots are compared first: positions, scroll bar and layers all rest on them, so a
            // failure here explains the later ones.
            QVERIFY2(slotTimes(stepped) == slotTimes(reference), where.constData());
            QCOMPARE(stepped->m_nFutureSlots, reference->m_nFutureSlots);
            for (size_t s = 0; s < series[0].size(); ++s) {
                QVERIFY2(positions(series[0][s]) == positions(series[1][s]), where.constData());
                QCOMPARE(series[0][s]->positionCounter, series[1][s]->positionCounter);
            }
            QCOMPARE(barState(stepped), barState(reference));
            // The scale widths decide how much room is left for the layers. A difference here
            // would shift the pixels compared below.
            QCOMPARE(stepped->m_nRightScaleWidth, reference->m_nRightScaleWidth);
            QCOMPARE(stepped->m_nLeftScaleWidth, reference->m_nLeftScaleWidth);
            const CVGraphLayer* layer = stepped->GetArea(0)->LayerAt(0);
            const CVGraphLayer* other = reference->GetArea(0)->LayerAt(0);
            // First slot, number of slots and slot width together map a slot to a pixel, so equal
            // values mean that a candle is drawn at the same place in both windows.
            QCOMPARE(layer->firstSlot, other->firstSlot);
            QCOMPARE(layer->visibleSlots, other->visibleSlots);
            QCOMPARE(layer->slotWidth, other->slotWidth);
            QCOMPARE(layer->rcLayer, other->rcLayer);
            for (size_t s = 0; s < series[0].size(); ++s)
                QVERIFY2(hits(stepped, series[0][s]) == hits(reference, series[1][s]), where.constData());
        }
        // Without a data change no step rebuilt the slots.
        QCOMPARE(stepped->m_nPositionRebuilds == rebuilds, kept);
        for (CVGraphWidget* window : windows)
            rig->destroy(window);
    }

    void pageStepAfterDataChange_data()
    {
        // All rows but the last must cost exactly one rebuild. The last is the counterpart, which
        // shows that an ordinary step costs none.
        QTest::addColumn<QString>("change");
        QTest::newRow("a pending update") << "pending";
        QTest::newRow("a new point, not yet told") << "point";
        QTest::newRow("a series hidden") << "hidden";
        QTest::newRow("a series removed") << "removed";
        QTest::newRow("nothing") << "";
    }
    void pageStepAfterDataChange()
    {
        // A scroll step keeps the slotCount only while the series and their data
        // are those the slotCount were made from.
        QFETCH(QString, change);
        const int t0 = at("2026-03-02T10:00:00");
        std::vector<int> times;
        for (int i = 0; i < 300; ++i)
            times.push_back(t0 + 60 * i);
        CVGraphWidget* window = rig->create();
        window->resize(800, 400);
        Shown shown;
        // Both series have the same 300 times. Hiding or removing one leaves the slots as they
        // were, so the rebuild counter alone shows whether the change was noticed.
        CVPrimitive* first = shown.add(window, times);
        CVPrimitive* second = shown.add(window, times);
        window->GetTimeScale()->autoScroll = false;
        window->GetScrollBar()->m_nScreenDataPoints = 100;
        window->UpdatePrimitivePositions(ScreenDataPointsUpdate());
        // The value 200 lies well inside the range, so the step to the left has room to move.
        window->ApplyScrollValue(200);
        const unsigned rebuilds = window->m_nPositionRebuilds;
        // The number of slots expected before the future ones. Only the added point changes it.
        int slotCount = 300;
        if (change == "pending") {
            window->m_bUpdatePrimitivePositions = true;
        } else if (change == "point") {
            // The array is changed behind the window's back and the pending flag stays down. The
            // window has to find the new length by itself at the next step.
            charttest::SyntheticArray& array = *shown.arrays.front();
            // grow returns the index of the new point. With 300 points that is 300, which matches
            // the time written on the next line.
            const int added = array.grow(1);
            array.setInt(added, 0, t0 + 60 * 300);
            slotCount = 301;
        } else if (change == "hidden") {
            first->visible = false;
        } else if (change == "removed") {
            window->RemovePrimitive(second);
            // Lowered by hand so that the flag cannot cause the rebuild. The window has to notice
            // that its list of series is a different one.
            window->m_bUpdatePrimitivePositions = false;
        }
        pageStep(window, '<');
        // The difference must be exactly 1, so a step that rebuilds twice fails as well.
        QCOMPARE(window->m_nPositionRebuilds - rebuilds, change.isEmpty() ? 0u : 1u);
        QCOMPARE(window->GetTimeScale()->GetPosCount(), slotCount + window->m_nFutureSlots);
        // The last slot before the future ones is at slotCount - 1. After the added point that is
        // slot 300 at t0 plus 300 minutes, which proves that the new point got in.
        QCOMPARE(window->GetTimeScale()->GetPosTime(slotCount - 1), long(t0 + 60 * (slotCount - 1)));
        if (change == "hidden")
            QCOMPARE(positions(first).size(), 300);
        rig->destroy(window);
    }

    void shortSeriesPage()
    {
        // 40 points at page 100: page 120 - 40, a quarter of it as future slots; 60 slots then narrow the page.
        rig->candleCommand(CSC_SET_POINTS, 40);
        // The number of points was given to the candle source first, because the array takes its
        // size when the instrument is added.
        CVGraphWidget* window = rig->create();
        window->GetScrollBar()->m_nScreenDataPoints = 100;
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        // The page becomes 80 and a quarter of that is 20. With the 40 candles this makes the 60
        // slots checked on the next line.
        QCOMPARE(window->m_nFutureSlots, 20);
        QCOMPARE(window->GetTimeScale()->GetPosCount(), 60);
        QCOMPARE(window->GetScrollBar()->m_nScreenDataPoints, 60);
        // The lowest value of the bar equals the page, and the highest equals the number of slots.
        // With 60 of each there is nothing to scroll, yet the bar must stay visible.
        QCOMPARE(window->GetScrollBar()->minimum(), 60);
        QCOMPARE(window->GetScrollBar()->maximum(), 60);
        QCOMPARE(window->GetScrollBar()->value(), 60);
        QVERIFY(window->GetScrollBar()->isVisible());
        rig->destroy(window);
    }

    void zoom_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        // A zoom in from 11 may not go below 10, so it ends on the limit and not on a proportional
        // step.
        QTest::newRow("in from 11") << 200 << 11 << "in" << 10;
        QTest::newRow("in from 100") << 200 << 100 << "in" << 76;
        QTest::newRow("out from 10") << 200 << 10 << "out" << 13;
        // From a page of 100 a step out would pass 120, so the page takes the number of slots.
        QTest::newRow("out beyond the slots") << 120 << 100 << "out" << 120;
        // A negative number names the page itself and not a change to it: -5 asks for a page of 5,
        // which is raised to 10, while -70 gives exactly 70.
        QTest::newRow("set -5") << 200 << 50 << "set-5" << 10;
        QTest::newRow("set -70") << 200 << 50 << "set-70" << 70;
        QTest::newRow("set beyond the slots") << 120 << 50 << "set-300" << 120;
    }
    void zoom()
    {
        QFETCH(int, slotCount);
        QFETCH(int, page);
        QFETCH(QString, action);
        QFETCH(int, expected);
        CVGraphWidget* window = rig->create();
        Shown shown;
        std::vector<int> times;
        for (int i = 0; i < slotCount; ++i)
            times.push_back(at("2026-03-02T10:00:00") + 60 * i);
        shown.add(window, times);
        window->GetTimeScale()->autoScroll = false;
        window->GetScrollBar()->m_nScreenDataPoints = 200;
        window->UpdatePrimitivePositions(ScreenDataPointsNotUpdate());
        // The slot count with the future slots as the rebuild made them.
        window->m_nFutureSlots = 0;
        // The scale is filled again with the candle times alone, so the count is exactly
        // slotCount. With future slots left in, the upper limit of 120 in two rows would be a
        // larger number.
        window->GetTimeScale()->ClearTimes();
        for (int t : times)
            window->GetTimeScale()->AddTime(t);
        window->GetScrollBar()->m_nScreenDataPoints = page;
        // The range is set by hand to match the new page, with the page as its lowest and the
        // number of slots as its highest value.
        window->GetScrollBar()->setRange(page, slotCount);
        // Counted beforehand because creating and filling the window may already have left
        // milestones in the list of calls.
        const int milestones = window->calls().filter("UndoMilestone").size();
        // For the rows that set a page, the text after the first three letters is the number:
        // "set-70" passes -70.
        if (action == "in")
            window->OnBnClickedZoomIn();
        else if (action == "out")
            window->OnBnClickedZoomOut();
        else
            window->ChangeZoom(action.mid(3).toInt());
        QCOMPARE(window->GetScrollBar()->m_nScreenDataPoints, expected);
        QCOMPARE(window->GetScrollBar()->pageStep(), expected);
        // Each way of zooming must leave an undo milestone. Only the two buttons are also checked
        // for ZoomUndo, with 0 for in and 1 for out.
        QVERIFY(window->calls().filter("UndoMilestone").size() > milestones);
        if (action == "in" || action == "out")
            QCOMPARE(window->calls().filter("ZoomUndo").last(), action == "in" ? QString("ZoomUndo 0") : QString("ZoomUndo 1"));
        rig->destroy(window);
    }

    void scrollBarValues_data()
    {
        // The last three columns are results. Outside game mode the lowest value equals the page,
        // in game mode it is 0.
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("autoZoomOut");
        QTest::addColumn<bool>("gameMode");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::newRow("fewer slots than the page") << 60 << 80 << false << false << 60 << 60 << 60;
        // The same switch gives two results: 80 slots all fit and become the page, while 150 are
        // too many and give a page of 60 that can scroll from 60 to 150.
        QTest::newRow("auto zoom out, 80 slots") << 80 << 50 << true << false << 80 << 80 << 80;
        QTest::newRow("auto zoom out, 150 slots") << 150 << 50 << true << false << 60 << 60 << 150;
        // An empty scale must still give a usable page and range, here 60, and not zero.
        QTest::newRow("no slots") << 0 << 80 << false << false << 60 << 60 << 60;
        // Game mode has a smaller lower limit: 5 slots give a page of 10.
        QTest::newRow("game mode, 5 slots") << 5 << 80 << false << true << 10 << 0 << 10;
    }
    void scrollBarValues()
    {
        QFETCH(int, slotCount);
        QFETCH(int, page);
        QFETCH(bool, autoZoomOut);
        QFETCH(bool, gameMode);
        QFETCH(int, expectedPage);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        CVGraphWidget* window = rig->create();
        // The times go into the scale directly, without a series, so only the rule for the bar is
        // at work and no future slots are added.
        for (int i = 0; i < slotCount; ++i)
            window->GetTimeScale()->AddTime(at("2026-03-02T10:00:00") + 60 * i);
        window->GetScrollBar()->m_nScreenDataPoints = page;
        window->m_bAutoZoomOut = autoZoomOut;
        // Game mode belongs to the module and must be on before the bar is computed. It is turned
        // off again below, or the following tests would run with it.
        if (gameMode)
            rig->gameMode(true);
        QCOMPARE(rig->module()->gameMode(), gameMode);
        window->SetScrollbarValues(true);
        QCOMPARE(window->GetScrollBar()->m_nScreenDataPoints, expectedPage);
        QCOMPARE(window->GetScrollBar()->minimum(), minimum);
        QCOMPARE(window->GetScrollBar()->maximum(), maximum);
        if (gameMode)
            rig->gameMode(false);
        rig->destroy(window);
    }

    void wheel_data()
    {
        // The last column is the change of the bar's value. A turn away from the user goes to
        // earlier candles and so lowers it. Alt makes the step ten times as large, and 100 is less
        // than the 120 of a full notch, so nothing moves.
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("moved");
        QTest::newRow("one step away") << 120 << int(Qt::NoModifier) << -1;
        QTest::newRow("one step back") << -120 << int(Qt::NoModifier) << 1;
        QTest::newRow("with Alt") << 120 << int(Qt::AltModifier) << -10;
        QTest::newRow("below a step") << 100 << int(Qt::NoModifier) << 0;
    }
    void wheel()
    {
        QFETCH(int, delta);
        QFETCH(int, modifiers);
        QFETCH(int, moved);
        CVGraphWidget* window = rig->create();
        // The window has no series here, so the range is made up. A value of 50 leaves room for
        // ten steps to either side, and no result is cut off at an end.
        window->GetScrollBar()->setRange(0, 100);
        window->GetScrollBar()->setValue(50);
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
        QCOMPARE(window->GetScrollBar()->value(), 50 + moved);
        // A step notes the value in the bar before the slider moves.
        if (moved)
            QCOMPARE(window->GetScrollBar()->m_nValue, 50 + moved);
        rig->destroy(window);
    }

    void instrumentFromTheHost()
    {
        CVGraphWidget* window = rig->create();
        // Taken before the instrument is added, so that only the message sent by this addition is
        // counted.
        const int named = mainCount(MWI_CHANGE_NAME_DATA_COMPONENT);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QCOMPARE(rig->candleCount(CORE_CREATE_INDICATOR), 1);
        QCOMPARE(window->GetIndicatorCount(), 1);
        // Kept as a pointer, because the end of the test checks that the very same record is still
        // there and not an equal new one.
        CVIndicator* source = window->m_indicators.front();
        QVERIFY(source->primary());
        QCOMPARE(int(source->primitives().size()), 1);
        CVPrimitive* series = source->primitives().front();
        // Series kind 1, as the quote transport gives its candles.
        QCOMPARE(series->viewType, int(PT_BARS));
        QCOMPARE(series->GetLayer(), window->GetArea(0)->LayerAt(0));
        QCOMPARE(series->GetDataPointCount(), 100);
        // Adding an instrument makes its area the current one. Tests that need another current
        // area therefore set it afterwards.
        QCOMPARE(window->m_nCurrentArea, 0);
        QCOMPARE(mainCount(MWI_CHANGE_NAME_DATA_COMPONENT) - named, 1);
        QVERIFY(window->calls().contains("UndoMilestone Add primary primitive"));
        // Subscribed: the source's updates reach the window.
        window->m_bUpdatePrimitivePositions = false;
        // The append command answers with the new number of points, 100 and one more. The flag was
        // lowered just before, so only this message can have raised it.
        QCOMPARE(rig->candleCommand(CSC_APPEND, 1, 1.5f, ChartRig::firstSource(window)), 101);
        QVERIFY(window->m_bUpdatePrimitivePositions);
        // The host asks for the instrument's name (5023).
        unsigned short name[500];
        // Filled with 0xff so that an answer that writes nothing cannot pass for an empty name.
        std::memset(name, 0xff, sizeof(name));
        QCOMPARE(rig->core().SendMessage(rig->chart(), FX_WINDOWCOMPONENT_GET_UNAME_DATA, FX_WPARAM(window),
                                         FX_LPARAM(name)),
                 0);
        // Without a length, fromUtf16 reads up to a zero, so the answer has to be terminated
        // within the buffer.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(name)),
                 QString::fromUtf16(reinterpret_cast<const char16_t*>(series->exName.name)));
        // Two empty names would be equal as well, so the comparison above would not be enough
        // alone.
        QVERIFY(name[0] != 0);
        // The same name again changes nothing and asks nothing.
        fxtest::CScriptedDialogs dialogs;
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QCOMPARE(window->GetIndicatorCount(), 1);
        QCOMPARE(window->m_indicators.front(), source);
        QVERIFY(dialogs.boxes().isEmpty());
        rig->destroy(window);
        // The window's subscription went with it: the core released the array.
        QCOMPARE(rig->candleCount(CORE_DELETE_INDICATOR), 1);
    }

    void replaceInstrument_data()
    {
        // The button is an index in the box: 0 is Yes and 1 is No.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("No keeps the window") << 1 << "EUR/USD";
        QTest::newRow("Yes replaces it") << 0 << "USD/JPY";
    }
    void replaceInstrument()
    {
        QFETCH(int, button);
        QFETCH(QString, shown);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        // A second area is added so that the outcome can be told from the number of areas: it
        // stays 2 when the window is kept and becomes 1 when it is replaced.
        window->CreateArea(-1);
        fxtest::CScriptedDialogs dialogs;
        // The answer is queued before the call, because the box opens and is answered inside it.
        dialogs.queueBox(fxtest::CScriptedDialogs::click(button));
        // The call returns 0 for both answers. Refusing the replacement is not an error to the
        // host.
        QCOMPARE(rig->addInstrument(window, "USD/JPY"), 0);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().title, rig->module()->tr("C0130"));
        QCOMPARE(dialogs.boxes().first().text, rig->module()->tr("C0111Message"));
        QCOMPARE(window->GetIndicatorCount(), 1);
        const CVPrimitive* series = window->m_indicators.front()->primitives().front();
        // The name is read from the array behind the series and not from a label, so it shows
        // which data the window really holds.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(series->array()->instrument.name)), shown);
        // Replaced: alone in a fresh first area.
        QCOMPARE(window->GetAreaCount(), button == 0 ? 1 : 2);
        QCOMPARE(series->GetArea(), window->GetArea(0));
        rig->destroy(window);
    }

    void tickInstrumentOnMinutesIsRefused()
    {
        CVGraphWidget* window = rig->create();
        // The letter 'I' with a count of 1 means minutes. The same letter with a count of 0 means
        // ticks, so the two periods differ only in the count.
        QCOMPARE(rig->addInstrument(window, "EUR/USD", 'I', 1), 0);
        QCOMPARE(window->GetIndicatorCount(), 1);
        fxtest::CScriptedDialogs dialogs;
        // The difference to this count shows that exactly one array was released, the one made for
        // the refused instrument.
        const int released = rig->candleCount(CORE_DELETE_INDICATOR);
        void* provider = rig->candle();
        const namePeriod ticks{'I', 0, 0};
        // Called directly on the window, with the layer that already holds the minute series, so
        // that the two periods meet.
        void* handle = window->CreateInstrument(provider, window->GetArea(0)->LayerAt(0), "USD/JPY", "Middle", ticks, 0,
                                                nullptr, nullptr);
        QVERIFY(!handle);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().text, rig->module()->tr("G0183"));
        QCOMPARE(dialogs.boxes().first().title, rig->module()->tr("C0071Warn"));
        // No record stays behind without series, and the core let the array go.
        QCOMPARE(window->GetIndicatorCount(), 1);
        QCOMPARE(rig->candleCount(CORE_DELETE_INDICATOR) - released, 1);
        // So a new instrument is asked about only because of the minute series.
        dialogs.queueBox(fxtest::CScriptedDialogs::click(1));
        // The answer is No, so the minute series stays. Together with the refusal this makes two
        // boxes.
        QCOMPARE(rig->addInstrument(window, "GBP/USD"), 0);
        QCOMPARE(dialogs.boxes().size(), 2);
        rig->destroy(window);
    }

    void newPointsKeepTheRightEdge()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->GetTimeScale()->autoScroll = false;
        CTimeScrollBar* bar = window->GetScrollBar();
        // The bar must have room beyond 60, or the edge set next could not lie inside the history.
        QVERIFY(bar->maximum() > 60);
        window->ApplyScrollValue(60);
        // The value is one past the right edge, so the last slot on the page is the value less
        // one.
        const long edge = window->GetTimeScale()->GetPosTime(bar->value() - 1);
        QVERIFY(edge > 0);
        void* source = ChartRig::firstSource(window);
        QCOMPARE(rig->candleCommand(CSC_APPEND, 3, 1.4f, source), 103);
        QCOMPARE(rig->candleCommand(CSC_UPDATE, 1, 0, source), 0);
        // The slot is looked up through the bar's present value. The value itself may have
        // changed, but the time at the right edge may not.
        QCOMPARE(window->GetTimeScale()->GetPosTime(bar->value() - 1), edge);
        QCOMPARE(window->m_indicators.front()->primitives().front()->GetDataPointCount(), 103);
        rig->destroy(window);
    }

    // The queries of the visible range against an instrument of 100 daily
    // candles, 20 on a page: whether the last candle shows, the candle at the
    // right edge, and the value that shows a candle at a place.
    void rangeQueries()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        QCOMPARE(series->GetDataPointCount(), 100);
        CTimeScrollBar* bar = window->GetScrollBar();
        // The page is written straight into the bar. The range has to be computed again before any
        // value is applied, because its lowest value depends on the page.
        bar->m_nScreenDataPoints = 20;
        window->SetScrollbarValues(true);
        QCOMPARE(series->GetLastSignedTimePos(), 99);

        window->GetTimeScale()->autoScroll = true;
        window->ApplyScrollValue(bar->maximum());
        QVERIFY(window->IsLastCandleOnScreen());
        // With a value of 50 the page ends at candle 49, far from candle 99.
        window->ApplyScrollValue(50);
        QVERIFY(!window->IsLastCandleOnScreen());
        window->ApplyScrollValue(bar->maximum());
        window->GetTimeScale()->autoScroll = false;
        // The bar stands at its end as before, so auto scroll alone makes the answer no. The query
        // covers more than what is on the screen.
        QVERIFY(!window->IsLastCandleOnScreen());

        window->ApplyScrollValue(50);
        long time = 0;
        // The two fifties cancel each other, so the result is minus the page of 20. The time
        // handed back belongs to candle 50, the one at the bar's value, and not to candle 49
        // before it.
        QCOMPARE(window->GetLastScreenCandleTimeAndPos(series, time), 50 - 50 - 20);
        QCOMPARE(time, long(series->GetTime(50)));

        // Candle 30 at the left edge of the page, and three slots further with an offset.
        window->SetScrollBarPosForInstrument(series, series->GetTime(30), 0);
        // The page runs from value less page up to the slot before the value. A value of 50
        // therefore shows candles 30 to 49, with candle 30 at the left.
        QCOMPARE(bar->value(), 20 + 30);
        window->SetScrollBarPosForInstrument(series, series->GetTime(30), 3);
        QCOMPARE(bar->value(), 20 + 30 + 3);
        // A time between two candles takes the later one.
        window->SetScrollBarPosForInstrument(series, series->GetTime(30) + 1, 0);
        QCOMPARE(bar->value(), 20 + 31);
        rig->destroy(window);
    }

    // Older data: the owner of each series' array is asked for more, once per
    // series; nothing while the window loads its state.
    void olderDataRequested_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("requests");
        QTest::newRow("shown") << false << 1;
        QTest::newRow("while loading") << true << 0;
    }
    void olderDataRequested()
    {
        QFETCH(bool, loading);
        QFETCH(int, requests);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        // Painted once before the counters are cleared, so that requests made while showing the
        // window are not taken for the one under test.
        window->grab();
        // Clears the counts but leaves the window and its instrument in place.
        rig->reset();
        // The flag is up only during the request and is lowered again before the window is
        // destroyed.
        window->m_bLoading = loading;
        window->RequestLastData();
        window->m_bLoading = false;
        QCOMPARE(rig->candleCount(CORE_CHANGE_LIMIT_START_DATA), requests);
        rig->destroy(window);
    }

    void updateWhileLoadingIsIgnored()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->m_bLoading = true;
        // Adding the instrument may have left the flag up. It is lowered so that a later value can
        // only come from the two messages.
        window->m_bUpdatePrimitivePositions = false;
        const int slotsBefore = window->GetTimeScale()->GetPosCount();
        void* source = ChartRig::firstSource(window);
        // Both messages are sent, new points and a plain update, since the window has to ignore
        // either of them while it loads.
        rig->candleCommand(CSC_APPEND, 2, 1.4f, source);
        rig->candleCommand(CSC_UPDATE, 1, 0, source);
        QVERIFY(!window->m_bUpdatePrimitivePositions);
        QCOMPARE(window->GetTimeScale()->GetPosCount(), slotsBefore);
        window->m_bLoading = false;
        rig->destroy(window);
    }

    void historySpan_data()
    {
        // The letter and count give the period that belongs to the span: the longer the span, the
        // coarser the candles.
        QTest::addColumn<QString>("span");
        QTest::addColumn<qint64>("back"); // seconds before now; a negative value is the fixed start
        QTest::addColumn<int>("letter");
        QTest::addColumn<int>("count");
        // An 'I' with a count of 0 stands for ticks, which is why this row also expects the candle
        // switch to be off.
        QTest::newRow("hour: ticks") << "hour" << qint64(3600) << int('I') << 0;
        QTest::newRow("day: minutes") << "day" << qint64(86400) << int('I') << 1;
        // 31622400 seconds are 366 days. The count of 180 is in minutes and gives the three hours.
        QTest::newRow("year: 3 hours") << "year" << qint64(31622400) << int('I') << 180;
        QTest::newRow("whole: days") << "whole" << qint64(-279936000) << int('D') << 1;
    }
    void historySpan()
    {
        QFETCH(QString, span);
        QFETCH(qint64, back);
        QFETCH(int, letter);
        QFETCH(int, count);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD", 'I', 1), 0);
        // Both flags are set to the opposite of what ticks require, so that the row for the hour
        // can show them change.
        window->m_bNoCandles = false;
        window->m_bShowCandles = true;
        // The clock is read before and after the call. The window reads it somewhere between, so
        // times are checked against a span and a second passing does no harm.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        if (span == "hour")
            window->OnSwitchToHour();
        else if (span == "day")
            window->OnSwitchToDay();
        else if (span == "year")
            window->OnSwitchToYear();
        else
            window->OnSwitchToWhole();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // The candle source keeps the last history request and gives its fields by number: 0 is
        // the start, 1 the end, 4 the letter and 5 the count of the period.
        const qint64 from = rig->candleCommand(CSC_HISTORY, 0);
        const qint64 to = rig->candleCommand(CSC_HISTORY, 1);
        QVERIFY2(to >= before && to <= after, "the request ends now");
        if (back < 0)
            QCOMPARE(from, -back);
        else
            QVERIFY(from >= before - back && from <= after - back);
        QCOMPARE(rig->candleCommand(CSC_HISTORY, 2), 0);
        QCOMPARE(rig->candleCommand(CSC_HISTORY, 3), 2);
        QCOMPARE(rig->candleCommand(CSC_HISTORY, 4), letter);
        QCOMPARE(rig->candleCommand(CSC_HISTORY, 5), count);
        QVERIFY(window->m_bClearOnTimeframe);
        // Ticks have no candles: the switch is off and refuses.
        QCOMPARE(window->m_bNoCandles, span == "hour");
        QCOMPARE(window->m_bShowCandles, span != "hour");
        rig->destroy(window);
    }

    void viewTypePanel()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        // The view type goes to the core (which passes it on only for a view
        // array); the period and the history stay as they were.
        const namePeriod period = window->m_indicators.front()->primitives().front()->array()->instrument.period;
        // Unlike the span switches, this may not ask for history. Field 0 then reads -2 and not a
        // start time, and the flag that clears the window stays down.
        window->OnPaneleStatusChanged(0, 1);
        QCOMPARE(rig->candleCommand(CSC_HISTORY, 0), -2);
        QCOMPARE(window->m_indicators.front()->primitives().front()->array()->instrument.period.letter, period.letter);
        QVERIFY(!window->m_bClearOnTimeframe);
        rig->destroy(window);
    }

    void periodTables()
    {
        // The table can be read without a window. An index past its end, such as 9, gives a period
        // whose letter is zero, so callers can test the letter.
        const namePeriod week = CVGraphWidget::GetPeriodByIndex(6);
        QCOMPARE(week.letter, 'W');
        QCOMPARE(week.count, 1);
        QCOMPARE(CVGraphWidget::GetPeriodByIndex(9).letter, char(0));
        CVGraphWidget* window = rig->create();
        QCOMPARE(window->GetComboboxItemTextByIndex(2), "10 " + rig->module()->tr("G0200"));
        QCOMPARE(window->GetComboboxItemTextByIndex(3), rig->module()->tr("M0254"));
        // A combo box without a selection has index -1, and this must give an empty text and not
        // an entry of the table.
        QVERIFY(window->GetComboboxItemTextByIndex(-1).isEmpty());
        rig->destroy(window);
    }

    void indicatorLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<int>("currentArea");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("areas");
        QTest::addColumn<int>("layers"); // of the area the indicator went to
        QTest::newRow("mask 5: lines 0 and 2") << "Bands" << 5u << -1 << QList<int>{0, 2} << 1 << 1;
        QTest::newRow("mask 0: every line") << "Bands" << 0u << -1 << QList<int>{0, 1, 2} << 1 << 1;
        // Without a current area the oscillator gets a new second area. With area 0 current, as in
        // the next row, it becomes a second layer there, and the number of areas stays at 1.
        QTest::newRow("own area without a current one") << "Oscillator" << 0u << -1 << QList<int>{0} << 2 << 1;
        QTest::newRow("a layer of the current area") << "Oscillator" << 0u << 0 << QList<int>{0} << 1 << 2;
    }
    void indicatorLines()
    {
        QFETCH(QString, name);
        QFETCH(unsigned, mask);
        QFETCH(int, currentArea);
        QFETCH(QList<int>, lines);
        QFETCH(int, areas);
        QFETCH(int, layers);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        // Set after the instrument was added, because adding it made area 0 the current one.
        window->m_nCurrentArea = currentArea;
        void* handle = window->CreateIndicator(rig->indicators(), name, base, mask, nullptr, nullptr, false);
        QVERIFY(handle);
        QCOMPARE(window->GetIndicatorCount(), 2);
        const CVIndicator* indicator = window->m_indicators.back();
        QVERIFY(!indicator->primary());
        QList<int> made;
        for (const CVPrimitive* primitive : indicator->primitives())
            made << primitive->lineIndex;
        // The list is compared in order, so the lines must also be created in rising order.
        QCOMPARE(made, lines);
        QCOMPARE(window->GetAreaCount(), areas);
        const CVGraphArea* area = indicator->primitives().front()->GetArea();
        QCOMPARE(area->GetLayerCount(), layers);
        QCOMPARE(window->GetPrimitiveArea(indicator->primitives().front()), areas == 2 ? 1 : 0);
        // Subscribed: its updates reach the window.
        window->m_bUpdatePrimitivePositions = false;
        // The handle returned by CreateIndicator tells the test component which source the update
        // is for.
        ChartSeriesCommand append{CSC_UPDATE, 0, 0, handle};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&append), 0);
        QVERIFY(window->m_bUpdatePrimitivePositions);
        rig->destroy(window);
    }

    void indicatorOnTicksIsRefused()
    {
        CVGraphWidget* window = rig->create();
        // A count of 0 makes this a tick instrument. The indicator is refused without a box, in
        // contrast to a tick instrument on a minute chart.
        QCOMPARE(rig->addInstrument(window, "EUR/USD", 'I', 0), 0);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(!window->CreateIndicator(rig->indicators(), "Average", base, 0, nullptr, nullptr, false));
        QCOMPARE(window->GetIndicatorCount(), 1);
        QVERIFY(dialogs.boxes().isEmpty());
        rig->destroy(window);
    }

    // An indicator given up after its source was made leaves nothing behind:
    // the window keeps no part of it and the core releases the source.
    void indicatorGivenUpReleasesItsSource_data()
    {
        // Each row breaks off at a different point, but all of them after the source was made.
        // That is why one creation and one release are expected throughout.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("instrument"); // the window holds one, the indicator is built on it
        QTest::addColumn<bool>("onBase");
        QTest::addColumn<int>("sources"); // the source lines the indicator asks for
        QTest::addColumn<int>("currentArea");
        QTest::newRow("too many source lines") << "Average" << true << true << 65 << -1;
        // The window holds an instrument, but no base is passed, so the one source line has
        // nothing to read from.
        QTest::newRow("a source line without a base") << "Average" << true << false << 1 << -1;
        QTest::newRow("no output line") << "Empty" << true << true << 0 << -1;
        // Area 5 does not exist in a new window, so no layer can be found for the indicator.
        QTest::newRow("no layer: the current area is gone") << "Average" << false << false << 0 << 5;
    }
    void indicatorGivenUpReleasesItsSource()
    {
        QFETCH(QString, name);
        QFETCH(bool, instrument);
        QFETCH(bool, onBase);
        QFETCH(int, sources);
        QFETCH(int, currentArea);
        CVGraphWidget* window = rig->create();
        if (instrument)
            QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->m_nCurrentArea = currentArea;
        const int indicators = window->GetIndicatorCount();
        // The first indicator may be read only when an instrument was added. The rows keep to
        // this: onBase is never set without instrument.
        CVPrimitive* base = onBase ? window->m_indicators.front()->primitives().front() : nullptr;
        const auto command = [this](int kind, int number) {
            ChartSeriesCommand record{kind, number, 0, nullptr};
            return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&record), 0);
        };
        // The number of source lines is set before the indicator is made, because the window
        // learns it while building the indicator.
        command(CSC_SET_SOURCES, sources);
        const int made = command(CSC_COUNT, CORE_CREATE_INDICATOR);
        const int released = command(CSC_COUNT, CORE_DELETE_INDICATOR);
        QVERIFY(!window->CreateIndicator(rig->indicators(), name, base, 0, nullptr, nullptr, false));
        // The creation is checked too. A refusal before the source was made would also leave
        // nothing behind, but it would not test the release.
        QCOMPARE(command(CSC_COUNT, CORE_CREATE_INDICATOR), made + 1);
        QCOMPARE(command(CSC_COUNT, CORE_DELETE_INDICATOR), released + 1);
        QCOMPARE(window->GetIndicatorCount(), indicators);
        // Goes through all layers of all areas and accepts only series of the instrument, so a
        // line left behind by the failed indicator would be found wherever it was put.
        for (int a = 0; a < window->GetAreaCount(); ++a)
            for (const CVGraphLayer* layer : window->GetArea(a)->layers())
                for (const CVPrimitive* primitive : layer->primitives())
                    QVERIFY(primitive->indicator && primitive->indicator->primary());
        rig->destroy(window);
    }

    void addInstrumentMenu()
    {
        CVGraphWidget* window = rig->create();
        // The window shows USD/JPY, the second entry, so the check marks below depend on the
        // instrument and not on the order.
        QCOMPARE(rig->addInstrument(window, "USD/JPY"), 0);
        // Set to 0 beforehand so that the -1 after the call is a visible change.
        window->m_nCurrentArea = 0;
        window->OnBnClickedAddGraphMenu();
        QCOMPARE(window->m_nCurrentArea, -1);
        // The pair the transport does not describe stays out.
        QCOMPARE(int(window->m_vInstruments.size()), 2);
        const QList<QAction*> entries = window->m_pAddGraphMenu->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QString("EUR/USD"));
        QCOMPARE(entries[1]->text(), QString("USD/JPY"));
        QVERIFY(!entries[0]->isChecked());
        QVERIFY(entries[1]->isChecked());
        QCOMPARE(entries[1]->toolTip(), QString("USD/JPY  (Currency/Currency)"));
        QVERIFY(!window->m_pAddGraphMenu->isVisible());
        // An entry asks the main window for the page of its pair.
        const int asked = mainCount(MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT);
        entries[0]->trigger();
        QCOMPARE(mainCount(MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT) - asked, 1);
        // There are two instruments, so 5 lies outside the list. The handler must ignore it, and
        // the count stays at 1.
        window->OnQUARNEAddGraphPressed(5);
        QCOMPARE(mainCount(MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT) - asked, 1);
        rig->destroy(window);
    }
};

// Makes the application object before the tests run, which the widgets need. The generated file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestChartRange)
#include "tst_chartrange.moc"
