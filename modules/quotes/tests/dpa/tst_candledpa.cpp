// Candle arrays: live updates, ticks, merging rules, and the building of
// 5-minute candles from 1-minute candles against hand-computed candles.
#include "modules/quotes/series/candledpa.h"
#include "modules/quotes/tests/dpa/dpasink.h"

#include <QtTest>

#include <cstring>
#include <vector>

// QTest passes the columns of a data table through QVariant, which needs this type declared. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(coreLimitTimeForData)

namespace {
void* const kHandle = reinterpret_cast<void*>(0x4321);
// Monday 1 March 2010, 10:00:00 UTC.
const int32_t kTen = 1267437600;

// The base is a multiple of 300 seconds, so at(0), at(5) and at(10) are exact 5-minute boundaries.
int32_t at(int minutes)
{
    return kTen + minutes * 60;
}

coreNameInstrument identity(char letter, int count)
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    out.name[1] = 'U';
    std::strcpy(out.symbol, "Middle");
    out.period = {letter, count, 0};
    return out;
}

// 'I' with count 0 asks for a tick array with the tick columns, and other periods get the candle
// columns. The view and its column count must be chosen together, since they fix the size of a
// point.
std::unique_ptr<CCandleDpa> candles(char letter = 'I', int count = 1, CDpaCommandSink* sink = nullptr)
{
    const bool ticks = letter == 'I' && count == 0;
    return std::make_unique<CCandleDpa>(kHandle, identity(letter, count),
                                        ticks ? CCandleDpa::tickView() : CCandleDpa::candleView(),
                                        ticks ? int(CCandleDpa::TickColumns) : int(CCandleDpa::CandleColumns), sink);
}

// Copies the bytes out, so the result stays valid after the array changes its memory. The index
// must lie within the array.
fxtrCandle candleAt(const CCandleDpa& array, int i)
{
    fxtrCandle out;
    std::memcpy(&out, array.getDataForIndex(i), sizeof(out));
    return out;
}

// Exact comparison of floats works here because the prices are carried over unchanged and the
// expected volumes are built from the same small sums.
bool same(const fxtrCandle& a, const fxtrCandle& b)
{
    return a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close &&
        a.volume == b.volume;
}

// A first field of 1 with zero as the starting time lets each source candle through. The rows of
// fiveMinuteCandles show the other settings.
const coreLimitTimeForData kAllTimes = {1, 0, 0, 1};
} // namespace

// The tests call the array directly and compare stored candles field by field. Where two periods
// are involved, a 1-minute array is filled first and its record() is handed to a 5-minute array,
// which builds or updates its own candles from it.
class TestCandleDpa : public QObject
{
    Q_OBJECT

private slots:
    // A new array may grow to the full limit but starts with room for 300 points and grows in
    // steps of 300. A candle is six columns of 4 bytes, hence 24.
    void growsToTheFullLimit()
    {
        auto array = candles();
        QCOMPARE(array->limit(), int(CDataPointArray::FullLimit));
        QCOMPARE(array->step(), 300);
        QCOMPARE(array->capacity(), 300);
        QCOMPARE(array->pointSize(), 24);
    }

    void liveUpdateOfTheSameCandleAddsTheVolumeIncrease()
    {
        auto array = candles();
        fxtrCandle first{at(1), 1.0f, 1.2f, 0.9f, 1.1f, 10.f};
        QCOMPARE(array->updateCandle(&first, false), 0);
        // The second update carries the candle's running total of volume, so the increase of 4 is
        // added: 10 + 4 = 14, not 24. High, low and close move to the new values and no second
        // candle appears.
        fxtrCandle again{at(1), 1.0f, 1.5f, 0.8f, 1.3f, 14.f};
        QCOMPARE(array->updateCandle(&again, false), 0);
        QCOMPARE(array->count(), 1);
        const fxtrCandle stored = candleAt(*array, 0);
        QVERIFY(same(stored, fxtrCandle{at(1), 1.0f, 1.5f, 0.8f, 1.3f, 14.f}));
        fxtrCandle next{at(2), 1.3f, 1.3f, 1.3f, 1.3f, 1.f};
        QCOMPARE(array->updateCandle(&next, false), 0);
        QCOMPARE(array->count(), 2);
    }

    void olderLiveCandleIsRefused()
    {
        auto array = candles();
        fxtrCandle now{at(5), 1, 1, 1, 1, 1};
        array->updateCandle(&now, false);
        fxtrCandle old{at(4), 2, 2, 2, 2, 2};
        // A return of 1 means the candle was refused, and the stored one must stay exactly as it
        // was.
        QCOMPARE(array->updateCandle(&old, false), 1);
        QCOMPARE(array->count(), 1);
        QVERIFY(same(candleAt(*array, 0), now));
    }

    void everyTickIsAppended()
    {
        auto array = candles('I', 0);
        QCOMPARE(array->pointSize(), 12);
        for (int i = 0; i < 3; ++i) {
            // A tick keeps the time, the close as its value, and the volume. The last quote, with
            // i = 2, therefore gives 3.5 and 2.
            fxtrCandle quote{at(0) + i, 0, 0, 0, 1.5f + i, float(i)};
            QCOMPARE(array->updateCandle(&quote, false), 0);
        }
        QCOMPARE(array->count(), 3);
        fxtrTick tick;
        std::memcpy(&tick, array->getDataForIndex(2), sizeof(tick));
        QCOMPARE(tick.time, at(0) + 2);
        QCOMPARE(tick.value, 3.5f);
        QCOMPARE(tick.volume, 2.f);
    }

    void zeroOnlyCandleIsReplacedWhole()
    {
        auto array = candles();
        // Merging into an all-zero candle would leave 0 as the lowest price. Such a candle counts
        // as a placeholder, and the real one replaces it completely.
        fxtrCandle zero{at(1), 0, 0, 0, 0, 0};
        array->addCandle(&zero, false);
        fxtrCandle real{at(1), 1.1f, 1.2f, 1.0f, 1.15f, 3};
        array->updateCandleValue(array->getDataForIndex(0), &real, false);
        QVERIFY(same(candleAt(*array, 0), real));
    }

    void fiveMinuteCandles_data()
    {
        QTest::addColumn<coreLimitTimeForData>("limits");
        QTest::addColumn<QVector<int>>("times");
        // 1-minute candles end at 10:01 .. 10:07; the 5-minute candle
        // labelled 10:05 takes 10:01 .. 10:05, the one labelled 10:10 the rest.
        QTest::newRow("all") << kAllTimes << QVector<int>{at(5), at(10)};
        // The minutes 10:06 and 10:07 pass the lower limit, and both belong to the candle labelled
        // 10:10.
        QTest::newRow("from 10:06") << coreLimitTimeForData{1, at(6), 0, 1} << QVector<int>{at(10)};
        QTest::newRow("10:02 to 10:05") << coreLimitTimeForData{0, at(2), at(5), 1} << QVector<int>{at(5)};
        QTest::newRow("state 2 skips everything") << coreLimitTimeForData{2, 0, 0, 1} << QVector<int>{};
    }
    void fiveMinuteCandles()
    {
        QFETCH(coreLimitTimeForData, limits);
        QFETCH(QVector<int>, times);
        auto source = candles('I', 1);
        const fxtrCandle minutes[] = {
            {at(1), 1.00f, 1.10f, 0.95f, 1.05f, 10.5f}, {at(2), 1.05f, 1.20f, 1.00f, 1.15f, 3.9f},
            {at(3), 1.15f, 1.16f, 0.90f, 0.92f, 1.0f},  {at(4), 0.92f, 0.99f, 0.91f, 0.98f, 2.0f},
            {at(5), 0.98f, 1.01f, 0.97f, 1.00f, 4.0f},  {at(6), 1.00f, 1.30f, 1.00f, 1.25f, 5.0f},
            {at(7), 1.25f, 1.26f, 1.21f, 1.22f, 6.0f},
        };
        for (const fxtrCandle& c : minutes)
            source->addCandle(&c, false);
        RecordingSink sink;
        auto target = candles('I', 5, &sink);
        // Clears whatever was recorded while the array was being made, so that paired() judges the
        // building alone.
        sink.notices.clear();
        QCOMPARE(target->createDataForTimeFrame(source->record(), time_period('I', 5, 0), limits), 0);
        QVERIFY(sink.paired());
        QVector<int> got;
        for (int i = 0; i < target->count(); ++i)
            got << candleAt(*target, i).time;
        QCOMPARE(got, times);
        // Candle values are compared for the unlimited row only, and the other rows check the
        // labels. The first volume is taken whole and later ones are cut to whole numbers: 10.5 +
        // 3 + 1 + 2 + 4 = 20.5, where 3.9 counts as 3.
        if (QTest::currentDataTag() == QByteArray("all")) {
            // Volumes add up by their whole parts.
            QVERIFY(same(candleAt(*target, 0), fxtrCandle{at(5), 1.00f, 1.20f, 0.90f, 1.00f, 10.5f + 3 + 1 + 2 + 4}));
            QVERIFY(same(candleAt(*target, 1), fxtrCandle{at(10), 1.00f, 1.30f, 1.00f, 1.22f, 11.f}));
        }
    }

    void liveUpdateOfACoarseCandle()
    {
        auto source = candles('I', 1);
        fxtrCandle a{at(1), 1.0f, 1.1f, 0.9f, 1.0f, 5};
        source->updateCandle(&a, false);
        auto target = candles('I', 5);
        target->createDataForTimeFrame(source->record(), time_period('I', 5, 0), kAllTimes);
        QCOMPARE(target->count(), 1);

        // The same minute grows: only its increase counts.
        fxtrCandle a2{at(1), 1.0f, 1.3f, 0.9f, 1.2f, 8};
        source->updateCandle(&a2, false);
        // The index names the source candle to start from, here the minute that has just grown. It
        // went from 5 to 8, so the coarse candle gains 3 and also reaches 8.
        target->updateForTimeFrame(source->record(), source->count() - 1, time_period('I', 5, 0), kAllTimes);
        QVERIFY(same(candleAt(*target, 0), fxtrCandle{at(5), 1.0f, 1.3f, 0.9f, 1.2f, 8}));

        // A new minute of the same 5 minutes adds its whole volume.
        fxtrCandle b{at(2), 1.2f, 1.25f, 0.8f, 0.85f, 3};
        source->updateCandle(&b, false);
        // Starting one candle back passes the previous minute in again. It has not grown and adds
        // nothing, so the new minute's 3 gives 8 + 3 = 11, not 19.
        target->updateForTimeFrame(source->record(), source->count() - 2, time_period('I', 5, 0), kAllTimes);
        QVERIFY(same(candleAt(*target, 0), fxtrCandle{at(5), 1.0f, 1.3f, 0.8f, 0.85f, 11}));

        // A minute of the next 5 minutes opens a new candle.
        fxtrCandle c{at(6), 0.85f, 0.9f, 0.84f, 0.86f, 2};
        source->updateCandle(&c, false);
        target->updateForTimeFrame(source->record(), source->count() - 2, time_period('I', 5, 0), kAllTimes);
        QCOMPARE(target->count(), 2);
        QVERIFY(same(candleAt(*target, 1), fxtrCandle{at(10), 0.85f, 0.9f, 0.84f, 0.86f, 2}));
    }

    void reconcilingTwoArrays()
    {
        auto history = candles();
        auto live = candles();
        fxtrCandle h1{at(1), 1.0f, 1.1f, 0.9f, 1.05f, 1};
        fxtrCandle h2{at(2), 1.05f, 1.2f, 1.0f, 1.1f, 1};
        history->addCandle(&h1, false);
        history->addCandle(&h2, false);
        fxtrCandle l2{at(2), 1.07f, 1.3f, 1.01f, 1.12f, 7};
        live->addCandle(&l2, false);
        // For a time both arrays hold, they agree on one set of prices: the open of the live
        // candle, the higher high, the lower low and the close of the history candle. Each side
        // keeps its own volume, 1 and 7. The history candle at 10:01 has no partner and is
        // unchanged.
        history->combineCandleData(live.get());
        QVERIFY(same(candleAt(*history, 0), h1));
        QVERIFY(same(candleAt(*history, 1), fxtrCandle{at(2), 1.07f, 1.3f, 1.0f, 1.1f, 1}));
        QVERIFY(same(candleAt(*live, 0), fxtrCandle{at(2), 1.07f, 1.3f, 1.0f, 1.1f, 7}));
    }
};

QTEST_MAIN(TestCandleDpa)
#include "tst_candledpa.moc"
