// The point records are read straight out of point memory that other modules
// fill: their field offsets must match the transport's candle and tick
// layouts, and a new record must read as zero.
#include "modkit/records/quoterecords.h"
#include "modules/chart/datapoint.h"

#include <QtTest>

#include <cstddef>
#include <cstring>

namespace {
// Byte offset of a field in a record (the records have constructors, so
// offsetof does not apply to them).
template <typename Record, typename Field> int offsetIn(Field Record::*member)
{
    // Measured on a live record, as the distance in bytes from its start to the member.
    Record record;
    return int(reinterpret_cast<const char*>(&(record.*member)) - reinterpret_cast<const char*>(&record));
}
} // namespace

// Guards the layout that lets raw point memory be read as these records. One test measures field
// offsets, another copies transport records over point records and reads the fields back, and the
// last checks zeroed construction and assignment.
class TestDataPoints : public QObject
{
    Q_OBJECT

private slots:
    // Fixed numbers pin the plot and fractal layouts. The candle rows take their expected offset
    // from the transport's own record, so a change on either side alone fails.
    void offsets_data()
    {
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("expected");
        QTest::newRow("plot value") << offsetIn<CPlotDataPoint>(&CPlotDataPoint::value) << 4;
        QTest::newRow("plot volume") << offsetIn<CPlotDataPointVolume>(&CPlotDataPointVolume::volume) << 8;
        QTest::newRow("double second") << offsetIn<CDoublePlotDataPoint>(&CDoublePlotDataPoint::second) << 8;
        QTest::newRow("fractal down") << offsetIn<CFractalDataPoint>(&CFractalDataPoint::down) << 8;
        QTest::newRow("fractal kind") << offsetIn<CFractalDataPoint>(&CFractalDataPoint::kind) << 12;
        // The kind takes the single byte at 12 and the index follows at once, with no padding
        // between them.
        QTest::newRow("fractal index") << offsetIn<CFractalDataPoint>(&CFractalDataPoint::index) << 13;
        QTest::newRow("candle open") << offsetIn<CCandleDataPoint>(&CCandleDataPoint::open)
                                     << offsetIn<fxtrCandle>(&fxtrCandle::open);
        QTest::newRow("candle volume") << offsetIn<CCandleDataPoint>(&CCandleDataPoint::volume)
                                       << offsetIn<fxtrCandle>(&fxtrCandle::volume);
    }
    void offsets()
    {
        QFETCH(int, actual);
        QFETCH(int, expected);
        QCOMPARE(actual, expected);
    }

    void candleFromTransportMemory()
    {
        const fxtrCandle candle{1600000000, 1.1f, 1.2f, 1.0f, 1.15f, 42.0f};
        CCandleDataPoint point;
        // The cast to void* marks the raw copy over a class with constructors as intended. The
        // transport's size is used, so the point record must be at least that large.
        std::memcpy(static_cast<void*>(&point), &candle, sizeof(candle));
        QCOMPARE(point.time, 1600000000);
        QCOMPARE(point.open, 1.1f);
        QCOMPARE(point.high, 1.2f);
        QCOMPARE(point.low, 1.0f);
        QCOMPARE(point.close, 1.15f);
        QCOMPARE(point.volume, 42.0f);

        const fxtrTick tick{7, 1.5f, 3.0f};
        CPlotDataPointVolume tickPoint;
        std::memcpy(static_cast<void*>(&tickPoint), &tick, sizeof(tick));
        QCOMPARE(tickPoint.time, 7);
        QCOMPARE(tickPoint.value, 1.5f);
        QCOMPARE(tickPoint.volume, 3.0f);
    }

    void newRecordsAreZeroAndCopiesKeepFields()
    {
        CCandleDataPoint empty;
        // Looks at bytes instead of named fields, so padding and any field added later must be
        // zero too.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&empty);
        for (std::size_t i = 0; i < sizeof(empty); ++i)
            QCOMPARE(int(bytes[i]), 0);
        CFractalDataPoint fractal;
        fractal.time = 5;
        fractal.kind = 2;
        // A negative index shows that the sign survives the copy.
        fractal.index = -3;
        CFractalDataPoint copy;
        copy = fractal;
        QCOMPARE(copy.time, 5);
        QCOMPARE(int(copy.kind), 2);
        QCOMPARE(copy.index, -3);
        CCandleDataPoint self;
        self.close = 2.5f;
        // Assigns the record to itself through a second name; an assignment that cleared its
        // target first would lose the 2.5.
        CCandleDataPoint& alias = self;
        self = alias;
        QCOMPARE(self.close, 2.5f);
    }
};

QTEST_MAIN(TestDataPoints)
#include "tst_datapoints.moc"
