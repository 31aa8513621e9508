// The time axis: slot search, the time under a point, auto-scroll, and the
// labels and ticks of a paint by the span shown.
#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/common/referenceaxis.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timescrollbar.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cstring>
#include <memory>

// Checks how a time axis turns a list of slots, each with a time in seconds, into positions, label
// texts and ticks. Plain lookups run on a bare CVTimeScale. The other cases go through Axis, which
// lays one series over a window's slots, sets the scroll bar to show them all and keeps a layout
// for its helpers to read. A case that wants another page changes the scroll bar after building
// Axis and before asking for the layout. One group compares LayoutAxis with
// charttest::ReferenceAxis on the same window and font. GetModule answers null, so code that asks
// it gets no module here.
CModule* GetModule()
{
    return nullptr;
}

namespace {
// A multiple of 86400, so slots a day apart from here each open a new date and whole hours and
// minutes fall on round offsets.
constexpr int kStart = 1262304000; // 1 Jan 2010 00:00 UTC

// Where the tests put the pointer.
QPoint g_pointer;
// Handed to ChartCursor as a plain function pointer, which can carry no state, so the position
// comes from g_pointer. The widget asked about makes no difference.
QPoint testPointer(const QWidget*)
{
    return g_pointer;
}

// A 1200-pixel window whose one series has a point at each of the times;
// `future` more slots follow the last point, `step` seconds apart.
struct Axis
{
    // Builds the window in the order the layout relies on: points first, then one slot per point,
    // then the free slots, and the scroll bar last because its range is the final slot count. With
    // free slots `times` must not be empty, as they count on from its last entry.
    Axis(const std::vector<int>& times, int future = 0, int step = 60)
    {
        window.resize(1200, 300);
        // The array starts out with times 60 seconds apart; the loop then overwrites column 0, so
        // the points carry the caller's times whatever their spacing.
        array = charttest::values(int(times.size()), kStart, 60, 1.3);
        for (size_t i = 0; i < times.size(); ++i)
            array->setInt(int(i), 0, times[i]);
        layer = window.GetArea(0)->LayerAt(0);
        // QRect takes the second point as inclusive, so the layer is 1140 pixels wide and ends
        // short of the 1200-pixel window.
        layer->rcLayer = QRect(QPoint(0, 0), QPoint(1139, 250));
        series = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, 4);
        series->CreatePrimitive(array->array());
        series->viewType = 4;
        CVTimeScale* scale = window.GetTimeScale();
        for (int t : times) {
            // The slot count is read before AddTime raises it, so point i gets slot i. Swapping
            // the two lines would shift each point one slot to the right.
            series->AddPos(scale->GetPosCount());
            scale->AddTime(t);
        }
        // These slots have a time but no AddPos, so no point of the series lies on them.
        for (int i = 1; i <= future; ++i)
            scale->AddTime(times.back() + i * step);
        const int slotCount = scale->GetPosCount();
        // One page holds all slots. The bar's value is the slot count at the right edge of the
        // view, so its maximum shows the list to its end.
        window.GetScrollBar()->m_nScreenDataPoints = slotCount;
        window.GetScrollBar()->setRange(0, slotCount);
        window.GetScrollBar()->setValue(slotCount);
    }
    // The tiny image exists only to give a painter that the area's font can be set on; nothing is
    // drawn. Texts and tick counts read from `result` are valid only after this call.
    void layout()
    {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setFont(window.GetArea(0)->properties.Font);
        window.GetTimeScale()->LayoutAxis(QFontMetrics(painter.font()), result);
    }
    // Row 1 is the lower row and row 0 the upper one. Texts keep the order in which the layout
    // made them, so a whole list can be compared.
    QStringList texts(int row) const
    {
        QStringList list;
        for (const auto& label : result.labels)
            if (label.row == row)
                list << label.text;
        return list;
    }
    // Full ticks are the date lines that run up through the areas; the others mark the finer
    // steps.
    int ticks(bool full) const
    {
        return int(std::count_if(result.ticks.begin(), result.ticks.end(),
                                 [full](const TimeAxisLayout::Tick& t) { return t.full == full; }));
    }

    CVGraphWidget window{nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<charttest::SyntheticArray> array;
    // Both pointers come from the window and the fixture never deletes them.
    CVGraphLayer* layer = nullptr;
    CVPrimitive* series = nullptr;
    TimeAxisLayout result;
};

// The first entry is `start` itself: every(3, 60) gives kStart, kStart + 60 and kStart + 120, a
// span of two steps and not three.
std::vector<int> every(int count, int step, int start = kStart)
{
    std::vector<int> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + i * step);
    return times;
}
} // namespace

// Each case builds its own scale or Axis, so cases can run alone or in any order. The pointer
// position is the one value kept outside them, and the case that uses it sets it first.
class TestChartTimeScale : public QObject
{
    Q_OBJECT

private slots:
    // The answer is the last slot not later than the time, held inside the list: 250 among 100,
    // 200, 300 gives slot 1, 50 gives 0 and 999 gives 2.
    void slotSearch_data()
    {
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("slot");
        const QVector<int> three{100, 200, 300};
        QTest::newRow("equal") << three << 200 << 1;
        QTest::newRow("between") << three << 250 << 1;
        QTest::newRow("before") << three << 50 << 0;
        QTest::newRow("after") << three << 999 << 2;
        QTest::newRow("one slot, later") << QVector<int>{100} << 500 << 0;
        QTest::newRow("one slot, earlier") << QVector<int>{100} << 5 << 0;
        // An empty list answers 0 as well, so 0 alone does not prove that a slot exists.
        QTest::newRow("empty") << QVector<int>{} << 100 << 0;
    }
    void slotSearch()
    {
        QFETCH(QVector<int>, times);
        QFETCH(int, time);
        QFETCH(int, slot);
        CVTimeScale scale(nullptr);
        for (int t : times)
            scale.AddTime(t);
        // For these times both searches must agree; the virtual one does not run on past the last
        // slot here.
        QCOMPARE(scale.GetTimePos(time), slot);
        QCOMPARE(scale.GetVirtualTimePos(time), slot);
        // A negative time is no time.
        QCOMPARE(scale.GetVirtualTimePos(-5), 0);
        // Valid indexes end at size - 1. One past the end and one before the start both answer -1,
        // and for the empty row index 0 is already past the end.
        QCOMPARE(scale.GetPosTime(int(times.size())), -1L);
        QCOMPARE(scale.GetPosTime(-1), -1L);
    }

    void timeUnderAPoint()
    {
        Axis axis(every(10, 60));
        CVTimeScale* scale = axis.window.GetTimeScale();
        // The corners are inclusive, so x runs from 100 to 1099, exactly 1000 pixels for the 10
        // slots.
        axis.layer->UpdatePaintProperties(QRect(QPoint(100, 0), QPoint(1099, 250)));
        // 10 slots of 100 pixels from x 100.
        QCOMPARE(scale->GetPointTime(QPoint(150, 10)), long(kStart));
        QCOMPARE(scale->GetPointTime(QPoint(1, 10)), long(kStart)); // less than one slot left
        QCOMPARE(scale->GetPointTime(QPoint(1050, 10)), long(kStart + 9 * 60));
        QCOMPARE(scale->GetPointTime(QPoint(1150, 10)), -1L); // right of the last slot
        // With its only series hidden the axis answers 0 instead of a time, which differs from the
        // -1 for a point beyond the slots.
        axis.series->visible = false;
        QCOMPARE(scale->GetPointTime(QPoint(150, 10)), 0L);
    }

    // Outside the list, times step from the last (or first) slot in the unit of the date type.
    void virtualTimes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("dateType");
        QTest::addColumn<qint64>("time");
        // The list holds three days, so the last slot has index 2 and index 4 lies two steps past
        // it: in minutes that is 120 seconds more.
        const qint64 last = kStart + 2 * 86400; // 3 Jan 2010
        QTest::newRow("inside") << 1 << 0 << qint64(kStart + 86400);
        QTest::newRow("minutes past the end") << 4 << 2 << last + 2 * 60;
        QTest::newRow("days past the end") << 3 << 3 << last + 86400;
        QTest::newRow("weeks before the start") << -2 << 4 << qint64(kStart) - 2 * 604800;
        // A month step lands on the first of the month, so 3 January goes to 1 February. A year
        // step, in the next row, keeps the day and goes to 3 January 2012.
        QTest::newRow("a month on: its first day")
            << 3 << 5 << QDateTime(QDate(2010, 2, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        QTest::newRow("two years on") << 4 << 6
                                      << QDateTime(QDate(2012, 1, 3), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // Type 0 has no unit to step by, so outside the list the time is 0. Inside the list the
        // same type does no harm, as the first row shows, because the stored time is used.
        QTest::newRow("another date type") << 5 << 0 << qint64(0);
    }
    void virtualTimes()
    {
        QFETCH(int, index);
        QFETCH(int, dateType);
        QFETCH(qint64, time);
        CVTimeScale scale(nullptr);
        QCOMPARE(scale.GetVirtualPosTime(index, dateType), 0L); // empty list
        for (int i = 0; i < 3; ++i)
            scale.AddTime(kStart + i * 86400);
        QCOMPARE(qint64(scale.GetVirtualPosTime(index, dateType)), time);
    }

    void autoScrollInTheSavedState_data()
    {
        QTest::addColumn<QString>("saved"); // empty: no key
        QTest::addColumn<bool>("expected");
        QTest::newRow("no key switches it on") << "" << true;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("on") << "1" << true;
    }
    void autoScrollInTheSavedState()
    {
        QFETCH(QString, saved);
        QFETCH(bool, expected);
        // The saved state is read from and written to nodes of this core, so it must be up before
        // they are asked for.
        charttest::CoreFixture core({});
        QVERIFY(core.ok());
        Axis axis(every(3, 60));
        CVTimeScale* scale = axis.window.GetTimeScale();
        // With no saved text the child node is not created at all, which tests a state that lacks
        // the entry, not one with an empty value.
        if (!saved.isEmpty()) {
            std::unique_ptr<CXMLWorkData> child(core.node("CHART")->createNode("TimeScale", 1));
            QVERIFY(child);
            child->writeString("AutoScroll", saved);
            child->writeParameters();
        }
        // Both fields start from values the load has to change. Had they begun at the expected
        // ones, a load that did nothing would pass.
        scale->autoScroll = !expected;
        scale->gridColour = 0x123456;
        // True loads from the node and false, further down, saves to it.
        scale->Serialize(core.node("CHART").get(), true);
        QCOMPARE(scale->autoScroll, expected);
        // The window's area colours come with the state.
        QCOMPARE(scale->gridColour, axis.window.areaDefaults().GridColor);

        scale->Serialize(core.node("SAVED").get(), false);
        std::unique_ptr<CXMLWorkData> child(core.node("SAVED")->getFirstNode("TimeScale"));
        QVERIFY(child);
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails the check.
        QCOMPARE(child->readBool("AutoScroll", !expected), expected);
    }

    // The information box's time row: the slot under the pointer, none right of the last slot.
    void informationBoxRow_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("text");
        // Slots are 100 pixels wide from x 100, so 150 is in slot 0 and 1050 in slot 9, nine
        // minutes later. 1150 lies past the right edge at 1099.
        QTest::newRow("first slot") << 150 << "1/1/2010 0:00:00";
        QTest::newRow("last slot") << 1050 << "1/1/2010 0:09:00";
        QTest::newRow("right of the last slot") << 1150 << "";
    }
    void informationBoxRow()
    {
        QFETCH(int, x);
        QFETCH(QString, text);
        Axis axis(every(10, 60));
        CVTimeScale* scale = axis.window.GetTimeScale();
        axis.layer->UpdatePaintProperties(QRect(QPoint(100, 0), QPoint(1099, 250)));
        g_pointer = QPoint(x, 10);
        ChartCursor::SetSource(&testPointer);
        // QCOMPARE leaves the function when it fails and the empty case returns early. The
        // destructor takes the pointer source away on each of these ways out, so later cases do
        // not inherit it.
        struct Reset
        {
            ~Reset() { ChartCursor::SetSource(nullptr); }
        } reset;
        // One blank row is there beforehand, so the checks can tell a row added behind the
        // existing ones from one written over them.
        std::vector<mwiLocatorMessageItem> rows(1);
        std::memset(rows.data(), 0, sizeof(mwiLocatorMessageItem));
        const int answer = scale->FormLocatorMessage(rows);
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // DrawLocator takes the height by reference and moves it down by what it drew, so the next
        // entry of the box can start there.
        int y = 10;
        scale->DrawLocator(painter, QRect(0, 0, 300, 100), y);
        // Without a slot under the pointer nothing may be added or drawn: the answer is 0, the
        // single row stays alone and y is still 10.
        if (text.isEmpty()) {
            QCOMPARE(answer, 0);
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(y, 10);
            return;
        }
        QCOMPARE(answer, 2);
        const mwiLocatorMessageItem& row = rows.back();
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(row.text)), text);
        // Going through QColor sets the alpha to 255, so the row must carry an opaque colour even
        // if fontColour has no alpha bits.
        QCOMPARE(row.colour, QColor::fromRgb(QRgb(scale->fontColour)).rgb());
        QCOMPARE(row.pointSize, 7);
        // The expected step is measured with the same font, rectangle and alignment, so the check
        // holds whatever font the machine picks.
        QCOMPARE(y,
                 10 +
                     QFontMetrics(scale->font.font())
                         .boundingRect(QRect(0, 0, 300, 100), Qt::AlignLeft | Qt::AlignTop, text)
                         .height());
    }

    void autoScrollWhileLoading()
    {
        Axis axis(every(3, 60));
        // Loading blocks the scrolling, not the switch: the flag still turns over and each call
        // returns its new state, here off and then on.
        axis.window.m_bLoading = true;
        CVTimeScale* scale = axis.window.GetTimeScale();
        QVERIFY(scale->autoScroll);
        QCOMPARE(scale->ChangeAutoScrollStatus(), false);
        QCOMPARE(scale->ChangeAutoScrollStatus(), true);
        QVERIFY(scale->autoScroll);
    }

    // Switching auto-scroll on, or applying the page with it on, scrolls
    // the last candle back to `keep` slots left of the right edge, unless
    // the view already lies right of it or the window is loading.
    void autoScrollOnFollowsTheNewest_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("viaPage");
        QTest::addColumn<int>("expected");
        // With 60 candles and 3 positions kept free, the right edge belongs at 60 + 3 = 63.
        QTest::newRow("scrolled back, toggled") << 30 << false << false << 63;
        QTest::newRow("scrolled back, page applied") << 30 << false << true << 63;
        // 62 shows the last candle but leaves only 2 positions free, so the view still moves on by
        // one. 64 already leaves more than 3 and stays.
        QTest::newRow("just right of the last candle") << 62 << false << false << 63;
        QTest::newRow("further right stays") << 64 << false << false << 64;
        QTest::newRow("loading: nothing moves") << 30 << true << false << 30;
    }
    void autoScrollOnFollowsTheNewest()
    {
        QFETCH(int, value);
        QFETCH(bool, loading);
        QFETCH(bool, viaPage);
        QFETCH(int, expected);
        // 60 candles and 10 free slots make 70 slots, which leaves room to scroll beyond the last
        // candle.
        Axis axis(every(60, 60), 10);
        CVTimeScale* scale = axis.window.GetTimeScale();
        scale->autoScrollPositions = 3;
        CTimeScrollBar* bar = axis.window.GetScrollBar();
        bar->m_nScreenDataPoints = 20;
        // The value is the right edge, so its lowest setting is one full page of 20 and its
        // highest the slot count.
        bar->setRange(20, 70);
        bar->setValue(value);
        // Checked before the switch, since a value outside the range would be clamped and spoil
        // the rest of the case.
        QCOMPARE(bar->value(), value);
        // Auto-scroll starts on, so it is switched off first to make the later switch a real
        // change. Switching off must not move the view.
        QCOMPARE(scale->ChangeAutoScrollStatus(), false);
        QCOMPARE(bar->value(), value);
        axis.window.m_bLoading = loading;
        if (viaPage) {
            // The page path finds the flag already set and only applies it, so the scroll has to
            // come from ApplyPropertyPage itself.
            scale->autoScroll = true;
            scale->ApplyPropertyPage();
        } else {
            QCOMPARE(scale->ChangeAutoScrollStatus(), true);
        }
        QCOMPARE(bar->value(), expected);
    }

    void fiveMinuteBarsOfOneDate()
    {
        // Twelve bars run from 0:00 to 0:55. The first opens no new step, which leaves 11 ticks
        // from 0:05 on, and the last of them, at 0:55, gets no label.
        Axis axis(every(12, 300));
        axis.layout();
        QCOMPARE(axis.texts(1), QStringList{"01 Jan 2010"});
        // Every bar is a boundary; each label names the boundary at its own tick.
        QCOMPARE(axis.texts(0), (QStringList{"0:05", "0:10", "0:15", "0:20", "0:25", "0:30", "0:35", "0:40", "0:45",
                                             "0:50"}));
        QCOMPARE(axis.ticks(false), 11);
        const auto& labels = axis.result.labels;
        const auto& ticks = axis.result.ticks;
        // A label starts three pixels to the right of its tick so that the line does not touch the
        // text.
        QCOMPARE(labels[1].rect.left(), ticks[0].x + 3);
    }

    void minuteRule_data()
    {
        QTest::addColumn<int>("lastOffset");
        QTest::addColumn<int>("ticks");
        // 31 bars a minute apart span 30 * 60 = 1800 seconds, the longest span that still marks
        // each minute: 0:01 to 0:30 are 30 ticks.
        QTest::newRow("1,800 seconds: every minute") << 0 << 30;
        QTest::newRow("1,801 seconds: multiples of 5") << 1 << 6;
    }
    void minuteRule()
    {
        QFETCH(int, lastOffset);
        QFETCH(int, ticks);
        std::vector<int> times = every(31, 60);
        // Only the last time moves, by one second at most. The slot count stays at 31, so the
        // change of rule can only come from the span; multiples of 5 from 0:05 to 0:30 make 6
        // ticks.
        times.back() += lastOffset;
        Axis axis(times);
        axis.layout();
        QCOMPARE(axis.ticks(false), ticks);
    }

    void futureSlotsGetDatesOnly()
    {
        // Hourly bars from 1 Jan 12:00 to 2 Jan 11:00, then 30 future hours.
        Axis axis(every(24, 3600, kStart + 12 * 3600), 30, 3600);
        axis.layout();
        // The centre of slot 23, the last of the 24 bars, in a layer shared by 24 + 30 = 54 slots.
        // It is worked out after the layout because slotWidth is read here.
        const int lastCandleX = [&] {
            const CVGraphLayer* layer = axis.layer;
            return int(layer->rcLayer.left() + layer->slotWidth * 0.5 + (layer->rcLayer.width()) * 23 / 54);
        }();
        bool futureDate = false;
        for (const auto& tick : axis.result.ticks) {
            // Hour ticks must stop at the last bar; among the free slots only date ticks are
            // allowed.
            if (!tick.full)
                QVERIFY(tick.x <= lastCandleX);
            futureDate = futureDate || (tick.full && tick.x > lastCandleX);
        }
        QVERIFY(futureDate); // 3 Jan starts among the future slots
        // Without this the check in the loop would also pass if the layout had made no short ticks
        // at all.
        QVERIFY(axis.ticks(false) > 0);
    }

    void spans_data()
    {
        // The number is a count of daily bars, so the time covered is one day less: 10 bars span 9
        // days.
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("lower"); // a label expected on the lower row
        QTest::addColumn<QString>("upper"); // one on the upper row, empty for none
        QTest::newRow("daily bars within 15 days") << 10 << "Jan 02" << "";
        QTest::newRow("15 to 39 days, one month") << 30 << "January 2010" << "1/2";
        QTest::newRow("40 to 69 days") << 50 << "Feb 2010" << "02";
        QTest::newRow("70 to 199 days") << 100 << "Feb 2010" << "";
        QTest::newRow("200 to 699 days") << 400 << "2011" << "Feb";
        QTest::newRow("700 days and more") << 800 << "2011" << "";
    }
    void spans()
    {
        QFETCH(int, days);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        Axis axis(every(days, 86400));
        axis.layout();
        // Only one label is looked for, not the whole row; on failure the message lists what the
        // row did hold.
        QVERIFY2(axis.texts(1).contains(lower), qPrintable(axis.texts(1).join(",")));
        if (upper.isEmpty())
            QVERIFY2(axis.texts(0).isEmpty(), qPrintable(axis.texts(0).join(",")));
        else
            QVERIFY2(axis.texts(0).contains(upper), qPrintable(axis.texts(0).join(",")));
        // From this length on the years are the finest step, so only full ticks remain.
        if (days >= 700)
            QCOMPARE(axis.ticks(false), 0);
    }

    void futureSlotsWithoutATime()
    {
        // Slots whose time is 0 break the ascending order the date search
        // relies on: each date change is still one boundary, as slot by slot.
        Axis axis(every(10, 86400));
        for (int i = 0; i < 3; ++i)
            axis.window.GetTimeScale()->AddTime(0);
        // The fixture sized the page for 10 slots, before the three were added, so the bar is set
        // again to bring them into view.
        axis.window.GetScrollBar()->m_nScreenDataPoints = 13;
        axis.window.GetScrollBar()->setRange(0, 13);
        axis.window.GetScrollBar()->setValue(13);
        axis.layout();
        // Ten daily bars change date nine times. Going from the last bar to time 0 is the tenth
        // change, and the three zero slots share one date and add no more.
        QCOMPARE(axis.ticks(true), 10);
    }

    // The boundary search finds what a slot-by-slot scan with a date per slot
    // finds: the same labels at the same places and the same ticks, for a
    // million slots with random gaps over spans of every label scheme.
    void searchMatchesTheScan_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("meanGap"); // seconds
        QTest::addColumn<bool>("random"); // else every gap is the mean
        QTest::addColumn<int>("page"); // 0 all slots
        QTest::addColumn<int>("future");
        // A mean gap of 1 leaves no room for chance, so here each gap is exactly one second.
        QTest::newRow("about 12 days") << 1000000 << 1 << true << 0 << 0;
        QTest::newRow("about 35 days") << 1000000 << 3 << true << 0 << 0;
        QTest::newRow("about 58 days") << 1000000 << 5 << true << 0 << 0;
        QTest::newRow("about 140 days") << 1000000 << 12 << true << 0 << 0;
        QTest::newRow("about 460 days") << 1000000 << 40 << true << 0 << 0;
        QTest::newRow("about 4 years") << 1000000 << 120 << true << 0 << 0;
        QTest::newRow("about 6 days of 900,000 slots, free slots") << 1000000 << 1 << true << 900000 << 5000;
        QTest::newRow("a page of 20,000 minutes") << 1000000 << 60 << true << 20000 << 0;
        // Few slots a pixel column: a slot on the first second of a period is its boundary.
        QTest::newRow("hourly bars over 12 days") << 288 << 3600 << false << 0 << 0;
        QTest::newRow("4-hour bars over 100 days") << 600 << 14400 << false << 0 << 0;
        QTest::newRow("daily bars over 3 years") << 1100 << 86400 << false << 0 << 0;
    }
    void searchMatchesTheScan()
    {
        QFETCH(int, n);
        QFETCH(int, meanGap);
        QFETCH(bool, random);
        QFETCH(int, page);
        QFETCH(int, future);
        std::vector<int> times(static_cast<size_t>(n));
        // A fixed seed gives the same gaps on each run, so a failure can be repeated. The unsigned
        // arithmetic wraps around by definition.
        uint32_t state = 77;
        int64_t t = kStart;
        for (int i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            // The running time is 64 bits wide but slots hold an int. Even with the widest gaps
            // here, up to 239 seconds, a million of them end near 1.5 billion and fit.
            times[size_t(i)] = int(t);
            // Random gaps run from 1 to 2 * meanGap - 1 and average meanGap: a mean of 3 gives 1
            // to 5. They are never 0, so the times always rise. The shift drops the low bits, the
            // least random ones of such a generator.
            t += random ? 1 + int64_t(state >> 8) % (2 * meanGap - 1) : meanGap;
        }
        Axis axis(times, future, meanGap);
        // For a page of 20,000 in 1,000,000 slots the right edge goes to 20,000 + 980,000 * 2 / 3
        // = 673,333, so slots are cut off on both sides.
        if (page > 0) {
            axis.window.GetScrollBar()->m_nScreenDataPoints = page;
            // Scrolled back: the page ends among the points or the free slots.
            axis.window.GetScrollBar()->setValue(page + (axis.window.GetTimeScale()->GetPosCount() - page) * 2 / 3);
        }
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setFont(axis.window.GetArea(0)->properties.Font);
        // Both layouts get the same metrics, because label widths decide which labels fit.
        const QFontMetrics metrics(painter.font());
        TimeAxisLayout search, scan;
        axis.window.GetTimeScale()->LayoutAxis(metrics, search);
        charttest::ReferenceAxis(*axis.window.GetTimeScale(), axis.window, metrics, scan);
        // Two empty layouts would compare equal, so the search must have found something first.
        QVERIFY(!search.ticks.empty());
        qInfo("%d labels, %d ticks", int(scan.labels.size()), int(scan.ticks.size()));
        QCOMPARE(search.strip, scan.strip);
        QCOMPARE(search.separatorY, scan.separatorY);
        // Sizes are compared before the loop. A mismatch ends the case here, which keeps the index
        // valid in both lists.
        QCOMPARE(search.labels.size(), scan.labels.size());
        for (size_t i = 0; i < scan.labels.size(); ++i) {
            QCOMPARE(search.labels[i].text, scan.labels[i].text);
            QCOMPARE(search.labels[i].row, scan.labels[i].row);
            QCOMPARE(search.labels[i].rect, scan.labels[i].rect);
        }
        QCOMPARE(search.ticks.size(), scan.ticks.size());
        for (size_t i = 0; i < scan.ticks.size(); ++i) {
            QCOMPARE(search.ticks[i].x, scan.ticks[i].x);
            QCOMPARE(search.ticks[i].full, scan.ticks[i].full);
            QCOMPARE(search.ticks[i].solid, scan.ticks[i].solid);
        }
    }

    void paintsTheStrip()
    {
        Axis axis(every(10, 86400));
        axis.window.m_rcGraph = QRect(0, 0, 1200, 250);
        QImage image(1200, 300, QImage::Format_ARGB32_Premultiplied);
        // Black is neither the strip's nor the grid line's colour, so a pixel that was not painted
        // cannot pass.
        image.fill(Qt::black);
        QPainter painter(&image);
        axis.window.GetTimeScale()->backgroundColour = 0xf0f0f0;
        axis.window.GetTimeScale()->Draw(painter);
        painter.end();
        // Draw leaves the strip's rectangle here, so it can be read only after painting.
        const QRect strip = axis.window.GetTimeScale()->lastAxisRect;
        // The strip sits directly on the scroll bar at the foot of the 300-pixel window; the extra
        // 1 is there because bottom() is inclusive.
        QCOMPARE(strip.bottom(), 300 - axis.window.GetScrollBar()->height() - 1);
        QCOMPARE(strip.height(), axis.window.GetTimeScale()->height());
        // The last pixel column lies beyond the layer's right edge at 1139, so this also shows
        // that the background fills the whole width.
        QCOMPARE(image.pixelColor(1199, strip.top() + 2), QColor(240, 240, 240));
        // A date tick runs through the areas as a grid line.
        TimeAxisLayout layout;
        // Laid out a second time just to learn where the first tick stands.
        axis.window.GetTimeScale()->LayoutAxis(QFontMetrics(QFont()), layout);
        QVERIFY(!layout.ticks.empty());
        QCOMPARE(image.pixelColor(layout.ticks[0].x, 100), QColor(236, 233, 216));
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestChartTimeScale)
#include "tst_charttimescale.moc"
