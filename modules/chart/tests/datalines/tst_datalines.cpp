// The typed views over a data-point array: column offsets, getters at the
// edges, searches, the text table, arrays of a line's own and the line set.
#include "modules/chart/model/datapointview.h"
#include "modules/chart/model/vmdataline.h"
#include "modules/chart/model/vmdatastore.h"
#include "modules/chart/tests/common/syntheticarray.h"

#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <random>

using charttest::SyntheticArray;

// Checks the views over point arrays against small or generated arrays whose contents are known,
// so an expected value can be worked out by hand or by a plain loop. Most tests bind a CVMDataLine
// to such an array, change the array behind it and ask again: the line reads the array's memory in
// place, while growth, trimming or a different array is announced through Update or Create. The
// rest cover lines with an array of their own, the set that holds lines, and the lower view that
// turns a column and an index into a byte offset.
class TestDataLines : public QObject
{
    Q_OBJECT

private slots:
    // Each row lists a record's column types and names, the names to ask for and the offset
    // expected for each, with -1 for a column the record lacks. In the candle row four 4-byte
    // columns stand before CLOSE, which puts it at 16.
    void offsets_data()
    {
        QTest::addColumn<QVector<int>>("types");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QVector<int>>("offsets");
        QTest::newRow("candles") << QVector<int>{2, 4, 4, 4, 4, 4}
                                 << QStringList{"TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"}
                                 << QStringList{"TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME", "SIGN", "POSITION",
                                                "TIME0", "REASON4", "NAME"}
                                 << QVector<int>{0, 4, 8, 12, 16, 20, -1, -1, -1, -1, -1};
        // Type 6 takes no bytes: NAME is given offset 4, and VALUE behind it starts at 4 as well.
        QTest::newRow("text column adds nothing")
            << QVector<int>{2, 6, 4} << QStringList{"TIME", "NAME", "VALUE"} << QStringList{"TIME", "NAME", "VALUE"}
            << QVector<int>{0, 4, 4};
        // Offsets are running sums of the widths: types 0, 1, 3 and 5 take 1, 2, 8 and 8 bytes,
        // which gives 1, 3, 11 and 19.
        QTest::newRow("every width") << QVector<int>{0, 1, 3, 5, 2}
                                     << QStringList{"SIGN", "COUNT", "ALL", "VALUE0", "OPERID2"}
                                     << QStringList{"SIGN", "COUNT", "ALL", "VALUE0", "OPERID2"}
                                     << QVector<int>{0, 1, 3, 11, 19};
    }
    void offsets()
    {
        QFETCH(QVector<int>, types);
        QFETCH(QStringList, names);
        QFETCH(QStringList, asked);
        QFETCH(QVector<int>, offsets);
        std::vector<std::pair<int, QString>> columns;
        for (int i = 0; i < types.size(); ++i)
            columns.push_back({types[i], names[i]});
        // Declared before the line that reads its memory, so it also outlives it.
        SyntheticArray array(columns);
        CVMDataLine line(array.array());
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(line.GetFieldOffset(asked[i]), offsets[i]);
        // Type 6 is also the answer for an unknown name, so the type alone does not tell a text
        // column from a missing one.
        QCOMPARE(line.GetFieldType("UNKNOWN"), 6);
    }

    // A column counts only if it ends inside the record. TIME fills bytes 0 to 3 and VALUE 4 to 7;
    // VOLUME would need 8 to 11, which belong to the next point, so it is treated as absent and
    // reads 0.
    void columnPastTheRecordIsDropped()
    {
        // The provider claims 8-byte records but describes 12 bytes of columns.
        SyntheticArray array({{2, "TIME"}, {4, "VALUE"}, {4, "VOLUME"}}, 8);
        array.grow(2);
        array.setFloat(1, 4, 2.5f);
        CVMDataLine line(array.array());
        QCOMPARE(line.GetFieldOffset("VALUE"), 4);
        QCOMPARE(line.GetFieldOffset("VOLUME"), -1);
        QCOMPARE(line.GetVolume(1), 0.0);
        QCOMPARE(line.ValueByName("VOLUME", 1), 0.0);
        // 2.5 has an exact float form, so it still compares equal after widening to double.
        QCOMPARE(line.GetValue(1), 2.5);
        // An index outside the points is refused, not read.
        QCOMPARE(line.ValueByName("VALUE", 2), 0.0);
        QCOMPARE(line.ValueByName("VALUE", -1), 0.0);
    }

    void gettersAtTheEdges()
    {
        auto array = charttest::candles(5);
        CVMDataLine line(array->array());
        QCOMPARE(line.GetTime(0), 1262304000);
        // The getter returns a stored float as a double, so the result is cast back before it is
        // compared with a float constant.
        QCOMPARE(float(line.GetClose(4)), 1.34f);
        // One before the first and one past the last of five points.
        for (int index : {-1, 5}) {
            QCOMPARE(line.GetTime(index), 0);
            QCOMPARE(line.GetClose(index), 0.0);
            QVERIFY(!line.GetDataPoint(index));
        }
        // Candles have neither a SIGN nor a TIME0 column; a getter without its column answers 0.
        QCOMPARE(line.GetSign(0), 0);
        QCOMPARE(line.GetTimeN(0, 0), 0);
        // The line stays bound while its points vanish, so a getter has to check the memory as
        // well as the index.
        array->dropPoints();
        QCOMPARE(line.GetTime(0), 0);
        QCOMPARE(line.GetOpen(1), 0.0);
        QVERIFY(!line.GetDataPoint(0));
        // Room for one candle: six columns of 4 bytes.
        char copy[24];
        QCOMPARE(line.GetDataPoint(0, copy), 0);

        auto signs = charttest::markers(3);
        CVMDataLine marks(signs->array());
        QCOMPARE(marks.GetSign(1), 1);
        QCOMPARE(marks.GetPosition(2), 2);
    }

    void minimumAndMaximum()
    {
        auto array = charttest::candles(10);
        CVMDataLine line(array->array());
        QCOMPARE(float(line.FindMaxElement("CLOSE", -5, -1)), 1.39f);
        // A last index of -1 means the newest point, but a negative first index does not count
        // from the end: asked from -5, the search still finds 1.3, the lowest of all ten closes,
        // so it began at point 0.
        QCOMPARE(float(line.FindMinElement("CLOSE", -5, -1)), 1.3f);
        QCOMPARE(float(line.FindMaxElement("CLOSE", 2, 4)), 1.34f);
        QCOMPARE(line.FindMaxElement("NAME", 0, -1), 0.0);

        auto empty = charttest::candles(0);
        CVMDataLine none(empty->array());
        // Without points the search returns its starting value, so callers must expect -1.7e308 or
        // 1.7e308 from an empty line. A missing column or lost point memory gives 0 instead.
        QCOMPARE(none.FindMaxElement("CLOSE", 0, -1), -1.7e308);
        QCOMPARE(none.FindMinElement("CLOSE", 0, -1), 1.7e308);
        array->dropPoints();
        QCOMPARE(line.FindMaxElement("CLOSE", 0, -1), 0.0);
    }

    // The block summary answers what a plain scan of the points answers, also
    // once the array has changed in each way a live series changes.
    void summaryEqualsScan()
    {
        const int n = 1000000;
        auto array = charttest::walk(n, 1262304000, 60, 1.3, 7);
        const int highAt = array->offsetOf("HIGH"), lowAt = array->offsetOf("LOW");
        CVMDataLine line(array->array());
        // The fixed seed repeats the same ranges in each run, so a range named in a failure can be
        // tried again.
        std::mt19937 random(11);
        // Compares the summary with a direct scan over random ranges, both ends included. Count
        // and memory are taken from the line's current array, so the same check serves each stage
        // below.
        auto check = [&](const char* stage, int ranges) {
            const fxDataPointArray* a = line.array();
            const int count = a->pointCount;
            const auto* points = static_cast<const unsigned char*>(a->points);
            auto field = [&](int i, int offset) {
                float v;
                std::memcpy(&v, points + size_t(i) * size_t(a->pointSize) + size_t(offset), 4);
                return double(v);
            };
            for (int r = 0; r < ranges; ++r) {
                int first = int(random() % unsigned(count)), last = int(random() % unsigned(count));
                if (first > last)
                    std::swap(first, last);
                // Random ends would seldom hit the last of a million points, so every fourth range
                // is stretched to it.
                if (r % 4 == 0)
                    last = count - 1; // the newest block, read directly
                double high = -1.7e308, low = 1.7e308;
                for (int i = first; i <= last; ++i) {
                    high = std::max(high, field(i, highAt));
                    low = std::min(low, field(i, lowAt));
                }
                // Exact comparison is right here: both sides pick one of the stored floats, and
                // widening to double loses nothing.
                if (line.SummaryMax("HIGH", first, last) != high || line.SummaryMin("LOW", first, last) != low)
                    QFAIL(qPrintable(QStringLiteral("%1: range %2..%3").arg(QLatin1String(stage)).arg(first).arg(last)));
            }
        };
        check("built", 1000);

        // grow returns the index of the first new point. The loop fills highs from 1.00 to 1.96
        // and lows from 0.50 down to -0.38, so the new points differ from one another.
        const int added = array->grow(1000);
        for (int i = added; i < added + 1000; ++i) {
            array->setInt(i, 0, 1262304000 + 60 * i);
            array->setFloat(i, highAt, 1.0f + float(i % 97) / 100);
            array->setFloat(i, lowAt, 0.5f - float(i % 89) / 100);
        }
        line.Update(array->array());
        check("appended", 1000);

        // The last candle changes with every quote, without any notice.
        const int lastIndex = line.GetDataPointCount() - 1;
        // Written with no call on the line before the check, so an extreme remembered for the
        // newest block would miss the 99 and -99.
        array->setFloat(lastIndex, highAt, 99.0f);
        array->setFloat(lastIndex, lowAt, -99.0f);
        check("last candle", 200);

        // A rebuilt series changes points anywhere.
        array->setFloat(5000, highAt, 77.0f);
        array->setFloat(6000, lowAt, -77.0f);
        // Points 5000 and 6000 lie far from the newest block, so their change has to be announced:
        // here by binding again, below by InvalidateSummary.
        line.Create(array->array());
        check("rebuilt", 200);
        array->setFloat(7000, highAt, 88.0f);
        line.InvalidateSummary();
        check("recomputed", 200);

        // The front trimmed by 10 points: the same memory seen from another start.
        fxDataPointArray trimmed = *array->array();
        trimmed.points = static_cast<unsigned char*>(trimmed.points) + 10 * trimmed.pointSize;
        trimmed.pointCount -= 10;
        // Point i is now the former point i + 10, so extremes gathered in blocks from the old
        // start no longer fit.
        line.Update(&trimmed);
        check("trimmed", 200);

        // A count that shrank.
        trimmed.pointCount -= 5000;
        // Of 1001000 points 995990 remain. The last candle with its 99 and -99 is cut off, and
        // neither value may turn up in an answer again.
        line.Update(&trimmed);
        check("shrunk", 200);
    }

    // A search wants an exact match and answers its index, or -1. Times run 1000, 1010, 1020,
    // 1030, so 1030 is found at 3, 1035 lies between two points, and a search that starts at 5 has
    // already passed 1030.
    void searches()
    {
        auto array = charttest::candles(10, 1000, 10);
        CVMDataLine line(array->array());
        QCOMPARE(line.FindTime(1030, 0, -1), 3);
        QCOMPARE(line.FindTime(1035, 0, -1), -1);
        QCOMPARE(line.FindTime(1030, 5, -1), -1);
        QCOMPARE(line.FindElement("VOLUME", 104, 0, -1), 4);
        QCOMPARE(line.FindElement("NAME", 104, 0, -1), -1);
        auto empty = charttest::candles(0);
        CVMDataLine none(empty->array());
        QCOMPARE(none.FindTime(1000, 0, -1), -1);
    }

    void updateCountsGainedPoints()
    {
        auto array = charttest::candles(100);
        CVMDataLine line(array->array());
        // The constructor has bound the array already, yet the first Update reports all 100
        // points: the gain is counted from the previous Update, not from the binding.
        QCOMPARE(line.Update(array->array()), 100);
        array->grow(3);
        QCOMPARE(line.Update(array->array()), 3);
        QCOMPARE(line.Update(array->array()), 0);
        QCOMPARE(line.Update(nullptr), 0);
    }

    void rebindingForgetsColumns()
    {
        auto candles = charttest::candles(2);
        auto values = charttest::values(2);
        CVMDataLine line(candles->array());
        // Asked before the rebinding so that the line has learnt offset 20. If that outlived
        // Create, GetVolume would read the new records at a place where they hold no volume.
        QCOMPARE(line.GetFieldOffset("VOLUME"), 20);
        line.Create(values->array());
        QCOMPARE(line.GetFieldOffset("VOLUME"), -1);
        QCOMPARE(line.fieldOffset(CVMDataLine::F_VOLUME), -1);
        QCOMPARE(line.GetVolume(0), 0.0);
        QCOMPARE(line.GetFieldOffset("VALUE"), 4);
    }

    void textTable()
    {
        const QLocale before;
        // German writes a decimal comma, which shows that the numbers follow the default locale
        // while the dates keep their fixed form.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto array = charttest::ticks(2, 86400, 1);
        array->array()->precision = 2;
        CVMDataLine line(array->array());
        QString text;
        QCOMPARE(line.GetStringRepresentation(text), 2);
        // Time 86400 is one day after the start of 1970, hence 02/01/70 with the day first.
        // Precision 2 gives 1,30, each row ends in a tab, and the returned 2 leaves out the
        // heading.
        QCOMPARE(text, QString("TIME\tVALUE\tVOLUME\t\n"
                               "02/01/70 00:00:00\t1,30\t1,00\t\n"
                               "02/01/70 00:00:01\t1,30\t2,00\t\n"));
        // The default locale is read, never changed.
        QCOMPARE(QLocale().language(), QLocale::German);
        // The default locale belongs to the whole process, so later tests would inherit the German
        // one.
        QLocale::setDefault(before);
        array->dropPoints();
        QString none;
        QCOMPARE(line.GetStringRepresentation(none), 0);
        QVERIFY(none.isEmpty());
    }

    void headerWriters()
    {
        auto array = charttest::values(1);
        CVMDataLine line(array->array());
        line.SetAdditionalName("(14)");
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(array->array()->instrument.name)),
                 QString("MA (14)"));
        // Far longer than the name field: the text must be cut so that a terminator still stands
        // at element 254.
        line.SetAdditionalName(QString(400, 'x'));
        QCOMPARE(array->array()->instrument.name[254], 0);
        line.SetLineColor(0x123456);
        // One colour from the line goes into both the up and the down colour of the array's
        // header.
        QCOMPARE(array->array()->show.colorUp, 0x123456);
        QCOMPARE(array->array()->show.colorDown, 0x123456);
        int owner = 0;
        line.SetOwner(&owner);
        QCOMPARE(array->array()->dpa, static_cast<void*>(&owner));

        // On a line without an array the setters must do nothing, since there is no header to
        // write to.
        CVMDataLine unbound;
        unbound.SetLineColor(1);
        unbound.SetName(nullptr);
        QCOMPARE(unbound.GetDataPointCount(), 0);
    }

    void ownArrayGrowsBy300()
    {
        CVMDataLine line;
        line.Create();
        line.InsertDPV(2, "TIME");
        line.InsertDPV(4, "VALUE");
        QCOMPARE(line.fieldOffset(CVMDataLine::F_VALUE), 4);
        QCOMPARE(line.GetFieldOffset("VALUE"), -1); // the maps are not filled for an own array
        // Matches the two columns just inserted, 4 bytes of time and 4 of value, so one record is
        // 8 bytes.
        const int32_t record[2] = {7, 0};
        line.AppendData(record);
        QCOMPARE(line.capacity(), 300);
        for (int i = 1; i < 300; ++i)
            line.AppendData(record);
        QCOMPARE(line.capacity(), 300);
        // Room is added 300 records at a time and only when needed: the first record brings 300,
        // the 300th still fits, and the 301st raises it to 600.
        line.AppendData(record);
        QCOMPARE(line.capacity(), 600);
        QCOMPARE(line.GetDataPointCount(), 301);
        QCOMPARE(line.GetTime(300), 7);
        // A null record is ignored and does not count as a point.
        line.AppendData(nullptr);
        QCOMPARE(line.GetDataPointCount(), 301);
        // Two columns exist already and 120 more are tried; the array stops at 100 and drops the
        // rest.
        for (int i = 0; i < 120; ++i)
            line.InsertDPV(4, "X");
        QCOMPARE(line.array()->columnCount, 100);
        line.ClearData();
        QCOMPARE(line.GetDataPointCount(), 0);
        QCOMPARE(line.capacity(), 0);
    }

    void lineSet()
    {
        auto first = charttest::candles(3);
        auto second = charttest::values(4);
        fxDataPointArray* arrays[2] = {first->array(), second->array()};
        coreListCreateData list{2, arrays};
        CVMDataStore store;
        store.Create(&list);
        QCOMPARE(store.count(), 2);
        QCOMPARE(store.FindLineByName("MA"), store[1]);
        QVERIFY(!store.FindLineByName("MB"));
        QVERIFY(!store[2]);
        // Own lines survive the set's growth (moved, never freed twice).
        for (int i = 0; i < 5; ++i) {
            // The pointer is used only until the next AddLine, because growth may move the lines.
            CVMDataLine* own = store.AddLine();
            own->InsertDPV(2, "TIME");
            const int32_t time = i;
            own->AppendData(&time);
        }
        QCOMPARE(store.count(), 7);
        // Index 6 is the fifth own line, behind the two bound ones, and was filled when i was 4.
        QCOMPARE(store[6]->GetTime(0), 4);
        QCOMPARE(store[0]->GetDataPointCount(), 3);
    }

    void pointView()
    {
        auto array = charttest::candles(3);
        CDataPointView view(array->array());
        QCOMPARE(view.TypeByName("TIME"), 2);
        QCOMPARE(view.TypeByName("NAME"), 6);
        // Two whole records of 24 bytes and then CLOSE at 16 make 64. Index 3 is past the three
        // points and gives -1.
        QCOMPARE(view.Offset("CLOSE", 2), 2L * 24 + 16);
        QCOMPARE(view.Offset("CLOSE", 3), -1L);
        QCOMPARE(view.Offset("NAME", 0), -1L);
    }
};

QTEST_MAIN(TestDataLines)
#include "tst_datalines.moc"
