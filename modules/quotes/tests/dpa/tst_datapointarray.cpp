// The data-point array: its limit and growth rules, the drop at the point
// limit, merging of time-ordered blocks, the nearest-point search, linked
// views, and the notices that bracket every change of its memory.
#include "modules/quotes/tests/dpa/dpasink.h"

#include <QtTest>

#include <cstring>
#include <vector>

namespace {
#pragma pack(push, 1)
// Packed to 8 bytes with the time first, so a vector of these has the same layout as the array's
// own memory and can be passed in as a raw block.
struct Point
{
    int32_t time;
    float value;
};
#pragma pack(pop)

// The types and their order must match Point, because the array finds each value in a block by
// these columns.
const DATA_POINT_VIEW kColumns[2] = {{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}};
void* const kHandle = reinterpret_cast<void*>(0x1234);

// A count of 0 minutes makes the identity of a tick array, which blockOutOfTimeOrder uses.
coreNameInstrument identity(int minutes = 1)
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    out.period = {'I', minutes, 0};
    return out;
}

// The points of one call share a value, so a test can tell afterwards where each came from: those
// already in the array and those of a new block carry different values.
std::vector<Point> points(const QVector<int>& times, float value)
{
    std::vector<Point> out;
    for (int t : times)
        out.push_back({t, value});
    return out;
}

QVector<int> timesOf(const CDataPointArray& array)
{
    QVector<int> out;
    for (int i = 0; i < array.count(); ++i)
        out << array.timeAt(i);
    return out;
}

// Copies each point out of the array's memory before reading it, so nothing here depends on how
// that memory is aligned.
QVector<float> valuesOf(const CDataPointArray& array)
{
    QVector<float> out;
    for (int i = 0; i < array.count(); ++i) {
        Point p;
        std::memcpy(&p, array.getDataForIndex(i), sizeof(p));
        out << p.value;
    }
    return out;
}

// Appends at the end, so the times must be given in rising order. A failing QCOMPARE records the
// failure and leaves this helper, while the calling test goes on.
void fill(CDataPointArray& array, const QVector<int>& times, float value)
{
    for (const Point& p : points(times, value))
        QCOMPARE(array.addInEndList(&p, false), 0);
}
} // namespace

// Points enter an array one at a time through addInEndList(), or as a block through
// insertDataPoints() for merging and changeData() for replacing. The tests read the result back
// with timesOf() and valuesOf(). Where a RecordingSink is attached, they also check that each stop
// notice is closed by a start before the next stop.
class TestDataPointArray : public QObject
{
    Q_OBJECT

private slots:
    void pointSizes_data()
    {
        QTest::addColumn<QVector<int>>("types");
        QTest::addColumn<int>("size");
        QTest::newRow("candle") << QVector<int>{2, 4, 4, 4, 4, 4} << 24;
        QTest::newRow("tick") << QVector<int>{2, 4, 4} << 12;
        // Types 2 and 4 take 4 bytes each, as the candle row shows with 6 x 4 = 24. That leaves 19
        // bytes for types 0, 1, 3 and 5 together.
        QTest::newRow("every width") << QVector<int>{0, 1, 2, 3, 4, 5} << 27;
        QTest::newRow("text takes no room") << QVector<int>{2, 6} << 4;
        QTest::newRow("unknown type takes no room") << QVector<int>{2, 9, -1} << 4;
        QTest::newRow("none") << QVector<int>{} << 0;
    }
    void pointSizes()
    {
        QFETCH(QVector<int>, types);
        QFETCH(int, size);
        std::vector<DATA_POINT_VIEW> columns;
        for (int type : types)
            columns.push_back({type, "C"});
        // The row without columns passes a null pointer with a count of 0, which must give 0.
        QCOMPARE(CDataPointArray::getLenOneDpa(columns.empty() ? nullptr : columns.data(), int(columns.size())), size);
    }

    void limitRules_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("wantedLimit");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("step");
        // A limit under 10 is raised to 10. As that is below the capacity of 300, the memory
        // shrinks to 10 and the step becomes half of it, 5.
        QTest::newRow("below the floor") << 5 << 10 << 10 << 5;
        QTest::newRow("full limit keeps step 300") << 300000 << 300000 << 300 << 300;
        QTest::newRow("below capacity halves the step") << 100 << 100 << 100 << 50;
        QTest::newRow("equal to the limit changes nothing") << 300 << 300 << 300 << 300;
        // Raising the limit allocates nothing by itself: the capacity stays at 300 until points
        // need more.
        QTest::newRow("other large limit keeps the step") << 5000 << 5000 << 300 << 300;
    }
    void limitRules()
    {
        QFETCH(int, limit);
        // The last argument gives the starting limit, capacity and step, so each row changes an
        // array that stands at 300 for all three.
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        array.countIncMemoData(limit);
        QTEST(array.limit(), "wantedLimit");
        QTEST(array.capacity(), "capacity");
        QTEST(array.step(), "step");
    }

    void growsBy300AndDropsTenAtTheLimit()
    {
        RecordingSink sink;
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300, &sink);
        // With the starting limit of 300 the array would drop points instead of growing at the
        // 301st.
        array.changeSizeMaxMemo(CDataPointArray::FullLimit);
        QCOMPARE(array.capacity(), 300);
        for (int t = 1; t <= 301; ++t) {
            Point p{t, 1.f};
            QCOMPARE(array.addInEndList(&p, false), 0);
        }
        // The 301st point does not fit, so one step of 300 is added, and the growth is announced
        // with one calculation notice.
        QCOMPARE(array.capacity(), 600);
        QCOMPARE(sink.count(CORE_CALC_DPA), 1);
        for (int t = 302; t <= CDataPointArray::FullLimit; ++t) {
            Point p{t, 1.f};
            array.addInEndList(&p, false);
        }
        QCOMPARE(array.count(), CDataPointArray::FullLimit);
        QCOMPARE(array.capacity(), CDataPointArray::FullLimit);
        // Going from 300 to 300000 points in steps of 300 takes 299700 / 300 = 999 growths, with
        // one notice each.
        QCOMPARE(sink.count(CORE_CALC_DPA), 999);
        QVERIFY(sink.paired());

        Point next{CDataPointArray::FullLimit + 1, 2.f};
        QCOMPARE(array.addInEndList(&next, false), 0);
        // At the full limit the ten oldest points are dropped to make room for one: 300000 - 10 +
        // 1 = 299991. Times 1 to 10 are gone, so the first is now 11.
        QCOMPARE(array.count(), CDataPointArray::FullLimit - 9);
        QCOMPARE(array.getFirstDateTime(), 11);
        QCOMPARE(array.getLastDateTime(), CDataPointArray::FullLimit + 1);
        // The next nine points fill the places freed by the drop. No memory is added, so the
        // number of calculation notices must not change.
        const int calcs = sink.count(CORE_CALC_DPA);
        for (int i = 2; i <= 10; ++i) {
            Point p{CDataPointArray::FullLimit + i, 2.f};
            QCOMPARE(array.addInEndList(&p, false), 0);
        }
        QCOMPARE(array.count(), CDataPointArray::FullLimit);
        QCOMPARE(sink.count(CORE_CALC_DPA), calcs);
        QVERIFY(sink.paired());
    }

    void replacingTheLastPoint()
    {
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        fill(array, {1, 2}, 1.f);
        Point p{2, 7.f};
        // With true as the second argument the last point is overwritten, so the array still holds
        // two points.
        QCOMPARE(array.addInEndList(&p, true), 0);
        QCOMPARE(valuesOf(array), (QVector<float>{1.f, 7.f}));
    }

    // k counts back from the last point, but it has an effect only above 0 and below count - 1.
    // With three points that leaves k = 1, and the other values tried here fall back to the last
    // time, 30.
    void lastTimeCountsBack_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("time");
        QTest::newRow("last") << 0 << 30;
        QTest::newRow("one back") << 1 << 20;
        QTest::newRow("count minus one counts as last") << 2 << 30;
        QTest::newRow("beyond counts as last") << 5 << 30;
        QTest::newRow("negative counts as last") << -1 << 30;
    }
    void lastTimeCountsBack()
    {
        QFETCH(int, k);
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        // An empty array has no last time and answers -1 whatever k is.
        QCOMPARE(array.getLastDateTime(k), -1);
        fill(array, {10, 20, 30}, 1.f);
        QTEST(array.getLastDateTime(k), "time");
    }

    void nearestPoint_data()
    {
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("fromEnd");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("distance");
        // Both points are 5 away from 15, so the end the search starts from decides: the first
        // point wins when fromEnd is 0, and the last when it is 1.
        QTest::newRow("tie from the start goes to the first") << QVector<int>{10, 20} << 15 << 0 << 0 << 5;
        QTest::newRow("tie from the end goes to the last") << QVector<int>{10, 20} << 15 << 1 << 1 << 5;
        QTest::newRow("exact") << QVector<int>{10, 20, 30} << 20 << 0 << 1 << 0;
        QTest::newRow("before all") << QVector<int>{10, 20, 30} << 0 << 1 << 0 << 10;
        QTest::newRow("after all") << QVector<int>{10, 20, 30} << 99 << 0 << 2 << 69;
        // The index -1 tells that nothing was found. The distance is 0 here as well as for an
        // exact hit, so the index has to be checked first.
        QTest::newRow("empty") << QVector<int>{} << 5 << 0 << -1 << 0;
    }
    void nearestPoint()
    {
        QFETCH(QVector<int>, times);
        QFETCH(int, t);
        QFETCH(int, fromEnd);
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        fill(array, times, 1.f);
        int32_t distance = 0;
        QTEST(array.findNearestCandle(t, fromEnd, distance), "index");
        QTEST(int(distance), "distance");
    }

    // Unlike the nearest-point search, this one wants an equal time: 25 lies between two points
    // and gives -1. The second argument picks the end to search from.
    void exactTimeFromEitherEnd()
    {
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        fill(array, {10, 20, 30}, 1.f);
        QCOMPARE(array.findCandleForTime(10, 1), 0);
        QCOMPARE(array.findCandleForTime(30, 0), 2);
        QCOMPARE(array.findCandleForTime(25, 0), -1);
    }

    // A block takes over the whole stretch from its first to its last time. Old points inside that
    // stretch go even when the block has none at their time, and those outside stay. Values show
    // the origin: 1 for an old point, 2 for one from the block.
    void merge_data()
    {
        QTest::addColumn<QVector<int>>("have");
        QTest::addColumn<QVector<int>>("block");
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<QVector<float>>("values");
        QTest::newRow("into an empty array")
            << QVector<int>{} << QVector<int>{5, 6} << QVector<int>{5, 6} << QVector<float>{2, 2};
        QTest::newRow("covering the whole span") << QVector<int>{10, 20, 30} << QVector<int>{5, 15, 35}
                                                 << QVector<int>{5, 15, 35} << QVector<float>{2, 2, 2};
        QTest::newRow("strictly inside") << QVector<int>{10, 20, 30, 40} << QVector<int>{20, 30}
                                         << QVector<int>{10, 20, 30, 40} << QVector<float>{1, 2, 2, 1};
        QTest::newRow("inside between points")
            << QVector<int>{10, 20, 30, 40} << QVector<int>{22, 28} << QVector<int>{10, 20, 22, 28, 30, 40}
            << QVector<float>{1, 1, 2, 2, 1, 1};
        // The block covers 1 to 20, so the old point at 10 disappears though the block has none
        // there, and the one at 20 is replaced.
        QTest::newRow("older block overlapping the front")
            << QVector<int>{10, 20, 30} << QVector<int>{1, 20} << QVector<int>{1, 20, 30} << QVector<float>{2, 2, 1};
        QTest::newRow("older block before everything")
            << QVector<int>{10, 20} << QVector<int>{1, 2} << QVector<int>{1, 2, 10, 20} << QVector<float>{2, 2, 1, 1};
        QTest::newRow("newer block after everything") << QVector<int>{10, 20} << QVector<int>{30, 40}
                                                      << QVector<int>{10, 20, 30, 40} << QVector<float>{1, 1, 2, 2};
        QTest::newRow("newer block overlapping the end") << QVector<int>{10, 20, 30} << QVector<int>{30, 50}
                                                         << QVector<int>{10, 20, 30, 50} << QVector<float>{1, 1, 2, 2};
    }
    void merge()
    {
        QFETCH(QVector<int>, have);
        QFETCH(QVector<int>, block);
        RecordingSink sink;
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300, &sink);
        array.changeSizeMaxMemo(CDataPointArray::FullLimit);
        fill(array, have, 1.f);
        const std::vector<Point> in = points(block, 2.f);
        QCOMPARE(array.insertDataPoints(in.data(), int(in.size())), 0);
        QTEST(timesOf(array), "times");
        QTEST(valuesOf(array), "values");
        QVERIFY(sink.paired());
        // paired() also holds when no notice was sent, so at least one stop is required
        // separately.
        QVERIFY(sink.count(CORE_STOP_WORK) >= 1);
    }

    // A block from a server need not come in time order: whether it is merged
    // or replaces the array, the chart reads the points by time, a bar once
    // (its later row in the block), every tick of a second.
    void blockOutOfTimeOrder_data()
    {
        QTest::addColumn<bool>("ticks");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QVector<int>>("have");
        QTest::addColumn<QVector<int>>("block");
        QTest::addColumn<QVector<float>>("blockValues");
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<QVector<float>>("values");
        // The rows in this loop start from an empty array, so merging and replacing must give the
        // same result.
        for (const bool replace : {false, true}) {
            const char* how = replace ? "replacing" : "merged";
            QTest::addRow("%s: unordered bars", how) << false << replace << QVector<int>{} << QVector<int>{30, 10, 20}
                                                     << QVector<float>{3, 1, 2} << QVector<int>{10, 20, 30}
                                                     << QVector<float>{1, 2, 3};
            QTest::addRow("%s: a bar twice, the later row kept", how)
                << false << replace << QVector<int>{} << QVector<int>{10, 20, 20, 30} << QVector<float>{1, 2, 5, 3}
                << QVector<int>{10, 20, 30} << QVector<float>{1, 5, 3};
            // Ordering must keep track of the position in the block: of the two rows for time 20,
            // the later one with value 5 stays, though another time lies between them.
            QTest::addRow("%s: a bar twice out of order", how)
                << false << replace << QVector<int>{} << QVector<int>{20, 10, 20} << QVector<float>{2, 1, 5}
                << QVector<int>{10, 20} << QVector<float>{1, 5};
            // Ticks of one second keep their order in the block. Time 10 came with 2 and then 4,
            // and time 20 with 1 and then 3.
            QTest::addRow("%s: ticks of one second all kept", how)
                << true << replace << QVector<int>{} << QVector<int>{20, 10, 20, 10} << QVector<float>{1, 2, 3, 4}
                << QVector<int>{10, 10, 20, 20} << QVector<float>{2, 4, 1, 3};
        }
        // The block has to be ordered before its span is worked out: its first row is 30 and its
        // last is 20. Old points carry 9, so the result shows that just 20 and 30 were replaced.
        QTest::newRow("merged: two swapped bars inside the array")
            << false << false << QVector<int>{10, 20, 30, 40} << QVector<int>{30, 20} << QVector<float>{3, 2}
            << QVector<int>{10, 20, 30, 40} << QVector<float>{9, 2, 3, 9};
        QTest::newRow("merged: swapped bars after the array")
            << false << false << QVector<int>{10, 20} << QVector<int>{40, 30} << QVector<float>{4, 3}
            << QVector<int>{10, 20, 30, 40} << QVector<float>{9, 9, 3, 4};
    }
    void blockOutOfTimeOrder()
    {
        QFETCH(bool, ticks);
        QFETCH(bool, replace);
        QFETCH(QVector<int>, have);
        QFETCH(QVector<int>, block);
        QFETCH(QVector<float>, blockValues);
        RecordingSink sink;
        // The columns are the same for both kinds. The period in the identity decides whether
        // points with an equal time are all kept, as for ticks, or reduced to one, as for bars.
        CDataPointArray array(kHandle, identity(ticks ? 0 : 1), kColumns, 2, 300, &sink);
        array.changeSizeMaxMemo(CDataPointArray::FullLimit);
        fill(array, have, 9.f);
        std::vector<Point> in;
        for (int i = 0; i < block.size(); ++i)
            in.push_back({block[i], blockValues[i]});
        if (replace)
            QCOMPARE(array.changeData(in.data(), int(in.size())), 0);
        else
            QCOMPARE(array.insertDataPoints(in.data(), int(in.size())), 0);
        QTEST(timesOf(array), "times");
        QTEST(valuesOf(array), "values");
        QVERIFY(sink.paired());
    }

    void mergeRefusesEmptyBlocks()
    {
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        Point p{1, 1.f};
        // A null block and a count of 0 are each refused with 1, and the array stays empty.
        QCOMPARE(array.insertDataPoints(nullptr, 1), 1);
        QCOMPARE(array.insertDataPoints(&p, 0), 1);
        QCOMPARE(array.count(), 0);
    }

    void replaceKeepsTheNewestWithinTheLimit()
    {
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        // Twelve points do not fit a limit of 10, so the two oldest are left out and the times run
        // from 3 to 12.
        array.countIncMemoData(10);
        const std::vector<Point> in = points({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3.f);
        QCOMPARE(array.changeData(in.data(), int(in.size())), 0);
        QCOMPARE(array.count(), 10);
        QCOMPARE(array.getFirstDateTime(), 3);
        QCOMPARE(array.getLastDateTime(), 12);
    }

    void trimToRange()
    {
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300);
        fill(array, {10, 20, 30, 40, 50}, 1.f);
        // The two ends are treated differently: the point nearest the start is removed with those
        // before it, while the one at the end, 40, is kept.
        array.chekForData(20, 40);
        // The point nearest the start goes too.
        QCOMPARE(timesOf(array), (QVector<int>{30, 40}));
    }

    void linkedViewReadsTheSourceAndIgnoresChanges()
    {
        // Declared before the view, so the source is destroyed after the view that reads its
        // record.
        CDataPointArray source(kHandle, identity(), kColumns, 2, 300);
        fill(source, {1, 2, 3}, 1.f);
        source.record()->precision = 5;
        CDataPointArray view(reinterpret_cast<void*>(0x99), identity(), source.record());
        QVERIFY(view.isLinked());
        QCOMPARE(view.count(), 3);
        QCOMPARE(view.record()->precision, 5);
        Point p{9, 9.f};
        // A linked array reports success, 0, for both calls without storing anything, since the
        // points belong to the source.
        QCOMPARE(view.addInEndList(&p, false), 0);
        QCOMPARE(view.insertDataPoints(&p, 1), 0);
        QCOMPARE(view.count(), 3);
        fill(source, {4}, 1.f);
        // The view takes over the source's new count here, after the source has grown by one
        // point.
        view.synchronize();
        QCOMPARE(timesOf(view), (QVector<int>{1, 2, 3, 4}));
        // Hiding moves the start of what the view shows past two points. They are not removed, and
        // unhide() below brings the count back to 4.
        view.hideFront(2);
        QCOMPARE(timesOf(view), (QVector<int>{3, 4}));
        view.unhide();
        QCOMPARE(view.count(), 4);
        // A null record ends the link, and the view is left empty instead of keeping a copy of the
        // points.
        view.changeStateExData(nullptr);
        QVERIFY(!view.isLinked());
        QCOMPARE(view.count(), 0);
    }

    void relinkingToANewSourceIsBracketed()
    {
        RecordingSink sink;
        CDataPointArray first(kHandle, identity(), kColumns, 2, 300);
        CDataPointArray view(kHandle, identity(), first.record(), &sink);
        CDataPointArray second(kHandle, identity(), kColumns, 2, 300);
        fill(second, {7}, 1.f);
        void* other = reinterpret_cast<void*>(0x77);
        view.ReinicNewData(other, identity(), second.record());
        // Exactly two notices also means that linking in the constructor sent none. The stop
        // carries the old handle and the start the new one, so each names the array under the
        // handle in force at that moment.
        QCOMPARE(sink.notices.size(), size_t(2));
        QCOMPARE(sink.notices[0].message, int(CORE_STOP_WORK));
        QCOMPARE(sink.notices[0].dpa, FX_WPARAM(kHandle));
        QCOMPARE(sink.notices[1].message, int(CORE_START_WORK));
        QCOMPARE(sink.notices[1].dpa, FX_WPARAM(other));
        QCOMPARE(view.count(), 1);
    }

    void noStopOrStartWhileAWorkspaceLoads()
    {
        RecordingSink sink;
        sink.loading = true;
        CDataPointArray array(kHandle, identity(), kColumns, 2, 300, &sink);
        // The limit is raised above 300 so that the 301st point makes the array grow, which is the
        // notice expected at the end.
        array.changeSizeMaxMemo(1000);
        for (int t = 1; t <= 301; ++t) {
            Point p{t, 1.f};
            array.addInEndList(&p, false);
        }
        // The two points fit the capacity of 600 reached by the growth, so the merge adds no
        // second calculation notice.
        const std::vector<Point> in = points({400, 401}, 1.f);
        array.insertDataPoints(in.data(), 2);
        QCOMPARE(sink.count(CORE_STOP_WORK), 0);
        QCOMPARE(sink.count(CORE_START_WORK), 0);
        // Growth is announced all the same.
        QCOMPARE(sink.count(CORE_CALC_DPA), 1);
    }
};

QTEST_MAIN(TestDataPointArray)
#include "tst_datapointarray.moc"
