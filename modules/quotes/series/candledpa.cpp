/*
 * Keeps candle and tick arrays up to date from two directions: live candles enter through
 * updateCandle, and a finer array is folded into coarser candles by createDataForTimeFrame and
 * then continued by updateForTimeFrame. Both ways end in addCandle for a new point or in
 * updateCandleValue and combineCandle for a merge. They share m_last, whose volume is the baseline
 * for volume increases, and m_lastSourceTime, which tells a source candle that has grown from a
 * new one. A full build therefore has to come before the incremental updates that rely on this
 * state.
 */
#include "modules/quotes/series/candledpa.h"

#include <cmath>
#include <cstring>

namespace {
// The record is cleared first and the copy stops one byte short of the field, so a name that is
// too long is cut and still ends in a zero.
DATA_POINT_VIEW column(int32_t type, const char* name)
{
    DATA_POINT_VIEW view;
    std::memset(&view, 0, sizeof(view));
    view.type = type;
    std::strncpy(view.name, name, sizeof(view.name) - 1);
    return view;
}

// Points are copied whole to and from fxtrCandle, so the order and types of these columns have to
// agree with that record.
const DATA_POINT_VIEW kCandleView[CCandleDpa::CandleColumns] = {
    column(DPT_INT32, "TIME"), column(DPT_FLOAT, "OPEN"),  column(DPT_FLOAT, "HIGH"),
    column(DPT_FLOAT, "LOW"),  column(DPT_FLOAT, "CLOSE"), column(DPT_FLOAT, "VOLUME"),
};
// VALUE receives the candle's close when a candle is stored as a tick, because addCandle builds
// the tick from time, close and volume.
const DATA_POINT_VIEW kTickView[CCandleDpa::TickColumns] = {
    column(DPT_INT32, "TIME"),
    column(DPT_FLOAT, "VALUE"),
    column(DPT_FLOAT, "VOLUME"),
};

// Copying avoids reading a candle through a char pointer that may not be aligned for it. The point
// must hold a whole candle, which a three-column tick row does not.
fxtrCandle readCandle(const char* point)
{
    fxtrCandle candle;
    std::memcpy(&candle, point, sizeof(candle));
    return candle;
}
} // namespace

const DATA_POINT_VIEW* CCandleDpa::candleView()
{
    return kCandleView;
}

const DATA_POINT_VIEW* CCandleDpa::tickView()
{
    return kTickView;
}

CCandleDpa::CCandleDpa(void* handle, const coreNameInstrument& identity, const DATA_POINT_VIEW* columns, int count,
                       CDpaCommandSink* sink)
    : CDataPointArray(handle, identity, columns, count, DefaultStep, sink)
{
    inicLastCandle();
    changeSizeMaxMemo(FullLimit);
}

// An array built on a source shows that source's points, so updateCandle and updateCandleValue
// leave it alone and report 0.
CCandleDpa::CCandleDpa(void* handle, const coreNameInstrument& identity, fxDataPointArray* source,
                       CDpaCommandSink* sink)
    : CDataPointArray(handle, identity, source, sink)
{
    inicLastCandle();
}

void CCandleDpa::inicLastCandle()
{
    // With the baseline volume at zero, the first merge by increase counts the candle's whole
    // volume.
    std::memset(&m_last, 0, sizeof(m_last));
    // The value -1 stands for no source candle yet, so the first real one is taken as new.
    m_lastSourceTime = -1;
}

bool CCandleDpa::isTickArray() const
{
    return m_rec.instrument.period.letter == 'I' && m_rec.instrument.period.count == 0;
}

// Both bounds are inclusive. With first 100 and second 200, kind 0 takes 200 and refuses 201,
// while kind 1 ignores second and takes both. Other kinds accept no candle.
bool CCandleDpa::isEnableTimeCandle(int32_t t, const coreLimitTimeForData& limits)
{
    switch (limits.kind) {
    case 0:
        return limits.first <= t && t <= limits.second;
    case 1:
        return limits.first <= t;
    default:
        return false;
    }
}

// Merges a candle into target, whose open stays as it was. With delta set, the candle's volume is
// read as a running total and only its growth since m_last is added: target 40, last seen 15 and
// now 18 gives 43. Without delta the whole 18 is added.
void CCandleDpa::combineCandle(fxtrCandle* target, const fxtrCandle* candle, bool delta) const
{
    if (!target || !candle)
        return;
    // A single point with all prices zero is an empty placeholder. Merging into it would leave its
    // open and low at zero, so the candle replaces it.
    if (target->open == 0 && target->high == 0 && target->low == 0 && target->close == 0 && m_rec.pointCount == 1) {
        std::memcpy(target, candle,
                    size_t(m_pointSize) < sizeof(fxtrCandle) ? size_t(m_pointSize) : sizeof(fxtrCandle));
        return;
    }
    double v = std::trunc(double(candle->volume));
    if (delta)
        v = std::trunc(v - double(m_last.volume));
    target->close = candle->close;
    if (candle->high > target->high)
        target->high = candle->high;
    if (candle->low < target->low)
        target->low = candle->low;
    // A total that has fallen below the last one seen gives a negative increase, which is dropped
    // so that the stored volume cannot shrink.
    if (v > 0)
        target->volume = float(double(target->volume) + v);
}

// Two nulls are an error and give 1, a missing candle alone changes nothing and gives 0, and a
// missing point still moves the volume baseline.
int CCandleDpa::updateCandleValue(char* point, const fxtrCandle* candle, bool delta)
{
    if (m_source)
        return 0;
    if (!point && !candle)
        return 1;
    if (!candle)
        return 0;
    if (point) {
        if (isTickArray()) {
            fxtrTick tick{candle->time, candle->close, candle->volume};
            std::memcpy(point, &tick, sizeof(tick));
        } else {
            fxtrCandle stored = readCandle(point);
            combineCandle(&stored, candle, delta);
            std::memcpy(point, &stored, sizeof(stored));
        }
    }
    // This has to follow the merge, because combineCandle still needs the previous volume from
    // m_last.
    m_last = *candle;
    return 0;
}

int CCandleDpa::addCandle(const fxtrCandle* candle, bool replaceLast)
{
    if (!candle)
        return 1;
    m_last = *candle;
    if (isTickArray()) {
        fxtrTick tick{candle->time, candle->close, candle->volume};
        // Replacing needs a point to replace, so on an empty array the tick is appended whatever
        // the flag says.
        return addInEndList(&tick, replaceLast && m_rec.pointCount > 0);
    }
    // Keeps candle times strictly increasing. A duplicate or older candle is left out, yet the
    // result is 0, so callers cannot read success as proof that a point was added.
    if (m_rec.pointCount > 0 && getLastDateTime() >= candle->time)
        return 0;
    return addInEndList(candle, false);
}

// The candle's time picks the path. With the last candle at 600, another for 600 is merged, one
// for 660 is appended and one for 540 is refused with 1. Ticks skip the comparison, and there the
// flag decides between replacing and appending.
int CCandleDpa::updateCandle(const fxtrCandle* candle, bool flag)
{
    if (!candle)
        return 1;
    if (m_source)
        return 0;
    if (m_rec.pointCount == 0 || isTickArray())
        return addCandle(candle, flag);
    const int32_t last = getLastDateTime();
    if (candle->time == last)
        return updateCandleValue(getDataForIndex(m_rec.pointCount - 1), candle, true);
    if (candle->time > last)
        return addCandle(candle, false);
    return 1;
}

// Moves a fine candle to the time of the coarse candle it belongs to and leaves its prices and
// volume as they are. On false, out is untouched and both time-frame functions skip the point.
bool CCandleDpa::candleLabel(const fxtrCandle& point, const time_period& period, fxtrCandle& out) const
{
    time_t label = 0;
    if (!isBorderTime(time_t(point.time), period, label))
        return false;
    out = point;
    out.time = int32_t(label);
    return true;
}

int CCandleDpa::createDataForTimeFrame(const fxDataPointArray* source, const time_period& period,
                                       const coreLimitTimeForData& limits)
{
    if (!source || !source->points)
        return 1;
    // Each return below this point first calls setStartCommand, and a new early exit must do the
    // same.
    setStopCommand(0);
    // In the worst case each source point becomes a candle of its own, so room for all of them
    // plus one growth step is taken at once.
    if (ReInicMemoForData(source->pointCount + DefaultStep, false) != 0) {
        setStartCommand(1);
        return 1;
    }
    inicLastCandle();
    const char* points = static_cast<const char*>(source->points);
    // The step comes from the source's own record, so its points may be longer than a candle.
    const size_t size = size_t(source->pointSize);
    bool first = true;
    int32_t previous = 0;
    for (int i = 0; i < source->pointCount; ++i) {
        const fxtrCandle point = readCandle(points + size_t(i) * size);
        if (!isEnableTimeCandle(point.time, limits))
            continue;
        fxtrCandle label;
        if (!candleLabel(point, period, label))
            continue;
        // A later label opens a coarse candle and an equal one merges. Labels 300, 300, 600 with
        // volumes 10, 7, 5 give two candles with volumes 17 and 5; delta is false because each
        // source candle is read once here.
        if (first || label.time > previous) {
            addCandle(&label, false);
            previous = label.time;
            first = false;
        } else {
            updateCandleValue(getDataForIndex(m_rec.pointCount - 1), &label, false);
        }
        // Lets updateForTimeFrame recognise this source candle if it is still growing when the
        // next update comes.
        m_lastSourceTime = point.time;
    }
    setStartCommand(1);
    return 0;
}

// Continues a finished build from source index first, which should be the last candle already
// folded in, since that one may have grown. Read at volume 10 and again at 14, it adds 4; a
// following source candle with volume 3 adds all 3. A negative index starts at 0.
int CCandleDpa::updateForTimeFrame(const fxDataPointArray* source, int first, const time_period& period,
                                   const coreLimitTimeForData& limits)
{
    if (!source || !source->points || !m_memory)
        return 1;
    const char* points = static_cast<const char*>(source->points);
    const size_t size = size_t(source->pointSize);
    for (int i = first < 0 ? 0 : first; i < source->pointCount; ++i) {
        const fxtrCandle point = readCandle(points + size_t(i) * size);
        if (!isEnableTimeCandle(point.time, limits))
            continue;
        fxtrCandle label;
        if (!candleLabel(point, period, label))
            continue;
        // Only a source candle seen before adds its volume increase; a new
        // source candle inside the same coarse candle adds its whole volume.
        const bool again = point.time == m_lastSourceTime;
        if (m_rec.pointCount > 0 && label.time <= getLastDateTime()) {
            // Clearing the baseline turns the merge by increase below into one that adds the whole
            // volume.
            if (!again)
                m_last.volume = 0;
            updateCandleValue(getDataForIndex(m_rec.pointCount - 1), &label, true);
        } else {
            addCandle(&label, false);
        }
        m_lastSourceTime = point.time;
    }
    return 0;
}

// Brings two overlapping candle arrays into agreement where they hold the same time. It does
// nothing when either array is empty or holds ticks.
void CCandleDpa::combineCandleData(CCandleDpa* other)
{
    if (!other || other->isTickArray() || m_rec.pointCount <= 0 || other->count() <= 0 || isTickArray())
        return;
    const int32_t end = other->getLastDateTime();
    for (int i = 0; i < m_rec.pointCount; ++i) {
        char* p = getDataForIndex(i);
        fxtrCandle mine = readCandle(p);
        if (mine.time > end)
            continue;
        const int j = other->findCandleForTime(mine.time, 1);
        if (j < 0)
            continue;
        char* q = other->getDataForIndex(j);
        fxtrCandle theirs = readCandle(q);
        // The open comes from the other array and the close from this one, with the outermost high
        // and low. Open 10, high 12, low 9, close 11 here and 8, 11, 7, 10 there become 8, 12, 7,
        // 11 in both, while each keeps its own volume.
        mine.open = theirs.open;
        theirs.close = mine.close;
        const float low = std::fmin(mine.low, theirs.low);
        const float high = std::fmax(mine.high, theirs.high);
        mine.low = theirs.low = low;
        mine.high = theirs.high = high;
        std::memcpy(p, &mine, sizeof(mine));
        std::memcpy(q, &theirs, sizeof(theirs));
    }
}
