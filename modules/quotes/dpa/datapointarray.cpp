/*
 * Holds time-stamped points of one fixed size in a single block and describes them in m_rec, whose
 * points field leads to the first shown point. The block is either malloc memory of its own or,
 * while m_source is set, the memory of another array, which appending and merging leave alone.
 * Single points enter through getFirstFree, which makes room; bulk changes build a complete new
 * block and hand it to replaceMemo. The hidden front, the shown count and the points pointer must
 * agree, so a change of the block or of m_hidden is followed by a new pointer. Stop and start
 * messages to the sink bracket the larger memory changes.
 */
#include "modules/quotes/dpa/datapointarray.h"

#include "modkit/records/coremessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace {
// The widths are packed: getLenOneDpa adds them with no padding, so a column's place in a point is
// the sum of the widths before it.
int columnSize(int32_t type)
{
    switch (type) {
    case DPT_INT8:
        return 1;
    case DPT_INT16:
        return 2;
    case DPT_INT32:
    case DPT_FLOAT:
        return 4;
    case DPT_INT64:
    case DPT_DOUBLE:
        return 8;
    default:
        // Text columns, and types this class does not know, take no room.
        return 0;
    }
}

// The caller owns the copy and releases it with delete[]. No columns gives nullptr, which the
// constructors turn into a column count of 0.
DATA_POINT_VIEW* copyColumns(const DATA_POINT_VIEW* columns, int count)
{
    if (!columns || count <= 0)
        return nullptr;
    auto* copy = new DATA_POINT_VIEW[size_t(count)];
    std::memcpy(copy, columns, sizeof(DATA_POINT_VIEW) * size_t(count));
    return copy;
}

int32_t readTime(const char* point)
{
    // A point starts with its time. The bytes are copied out because packed points need not lie on
    // a 4-byte boundary: a point of 4 + 8 + 1 bytes puts the next one at offset 13.
    int32_t t;
    std::memcpy(&t, point, sizeof(t));
    return t;
}

// A block of points as the array keeps them: by time, and for bars each time
// once (of two points of one bar, the later in the block is the newer word
// on it); ticks of one second are all kept, in the block's order. A block
// already so is used in place; another is put in order in `scratch`.
const char* inTimeOrder(const char* block, int& n, size_t pointSize, bool ticks, std::vector<char>& scratch)
{
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i) {
        const int32_t before = readTime(block + size_t(i - 1) * pointSize);
        const int32_t t = readTime(block + size_t(i) * pointSize);
        // Equal neighbours count as disorder for bars only, so a bar block with a repeated time
        // goes through the slower path that removes the repeat.
        ordered = ticks ? before <= t : before < t;
    }
    if (ordered)
        return block;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The sort must be stable: equal times keep the block's order, which makes the later point of
    // a bar the last one copied.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return readTime(block + size_t(a) * pointSize) < readTime(block + size_t(b) * pointSize);
    });
    scratch.resize(size_t(n) * pointSize);
    int out = 0;
    for (int i : order) {
        const char* point = block + size_t(i) * pointSize;
        // Stepping back lets the newer point overwrite the older. Bars at 60, 120 and 60 again
        // sort to 60, 60, 120 and come out as two points, the second 60 and then 120.
        if (!ticks && out > 0 && readTime(scratch.data() + size_t(out - 1) * pointSize) == readTime(point))
            --out;
        std::memcpy(scratch.data() + size_t(out) * pointSize, point, pointSize);
        ++out;
    }
    // The caller's count shrinks with the duplicates, and the returned pointer may lead into
    // scratch, so scratch has to outlive its use.
    n = out;
    return scratch.data();
}
} // namespace

// A time in INT32, four DOUBLE columns and one INT32 give 4 + 32 + 4 = 40 bytes. Without sized
// columns the result is 0, which the appending and merging methods check before they touch memory.
int CDataPointArray::getLenOneDpa(const DATA_POINT_VIEW* columns, int count)
{
    if (!columns || count <= 0)
        return 0;
    int size = 0;
    for (int i = 0; i < count; ++i)
        size += columnSize(columns[i].type);
    return size;
}

CDataPointArray::CDataPointArray(void* handle, const coreNameInstrument& identity, const DATA_POINT_VIEW* columns,
                                 int count, int limit, CDpaCommandSink* sink)
    : m_limit(limit), m_sink(sink)
{
    std::memset(&m_rec, 0, sizeof(m_rec));
    m_rec.instrument = identity;
    m_rec.dpa = handle;
    m_rec.columns = copyColumns(columns, count);
    m_rec.columnCount = m_rec.columns ? count : 0;
    m_pointSize = getLenOneDpa(columns, count);
    m_rec.pointSize = m_pointSize;
    // At least one byte per point is asked for, since calloc with a size of 0 may return null and
    // would look like a failure.
    m_memory = static_cast<char*>(std::calloc(size_t(m_capacity), size_t(std::max(m_pointSize, 1))));
    if (!m_memory) {
        // The destructor does not run for an object whose constructor throws, so the columns must
        // be released here.
        delete[] m_rec.columns;
        throw std::bad_alloc();
    }
    m_rec.points = m_memory;
    setShowType();
}

// Builds a view: the columns are copied, but the points stay in the source's memory. Count and
// pointer are those of this moment; synchronize fetches later ones.
CDataPointArray::CDataPointArray(void* handle, const coreNameInstrument& identity, fxDataPointArray* source,
                                 CDpaCommandSink* sink)
    : m_source(source), m_sink(sink)
{
    std::memset(&m_rec, 0, sizeof(m_rec));
    m_rec.instrument = identity;
    m_rec.dpa = handle;
    if (source) {
        m_rec.columns = copyColumns(source->columns, source->columnCount);
        m_rec.columnCount = m_rec.columns ? source->columnCount : 0;
        m_pointSize = getLenOneDpa(source->columns, source->columnCount);
        m_rec.pointSize = m_pointSize;
        m_rec.pointCount = source->pointCount;
        m_rec.points = source->points;
        m_rec.precision = source->precision;
    }
    setShowType();
}

CDataPointArray::~CDataPointArray()
{
    delete[] m_rec.columns;
    // In a view the points belong to the source, so only the copied columns are released.
    if (!m_source)
        std::free(m_memory);
}

char* CDataPointArray::memoryStart() const
{
    if (m_source)
        return static_cast<char*>(m_source->points);
    return m_memory;
}

int CDataPointArray::totalInSource() const
{
    return m_source ? std::max(int(m_source->pointCount), 0) : used();
}

// Has to follow each change of m_hidden or of the block's address, or the published pointer leads
// to old memory. With 3 hidden points of 40 bytes it lies 120 bytes into the block.
void CDataPointArray::refreshView()
{
    char* start = memoryStart();
    m_rec.points = start ? start + size_t(m_hidden) * size_t(m_pointSize) : nullptr;
}

// The handle given at construction tells the receiver which array is meant. Gated messages are
// dropped, not kept for later, while the workspace loads; without a sink nothing is sent.
void CDataPointArray::send(int message, FX_LPARAM a, bool gated)
{
    if (!m_sink)
        return;
    if (gated && m_sink->workspaceLoading())
        return;
    m_sink->sendToCore(message, reinterpret_cast<FX_WPARAM>(m_rec.dpa), a);
}

// Goes out before the block is grown, shifted or replaced. The methods that send it also send the
// start command on their failing paths, so the receiver is not left stopped.
void CDataPointArray::setStopCommand(FX_LPARAM a)
{
    send(CORE_STOP_WORK, a, true);
}

void CDataPointArray::setStartCommand(FX_LPARAM a)
{
    send(CORE_START_WORK, a, true);
}

void CDataPointArray::setCalcCommand(FX_LPARAM a)
{
    send(CORE_CALC_DPA, a, true);
}

// Changes only the numbers, not the block. changeSizeMaxMemo compares the capacity before and
// after this call to learn whether the points must move to a smaller block.
void CDataPointArray::countIncMemoData(int n)
{
    if (n == m_limit)
        return;
    if (n < LimitFloor)
        n = LimitFloor;
    m_limit = n;
    if (n < m_capacity) {
        m_capacity = n;
        // A smaller array also grows in smaller steps: a limit of 600 below the present capacity
        // gives steps of 300.
        m_step = n / 2;
    } else if (n == FullLimit) {
        m_step = DefaultStep;
    }
}

// The index counts from the first shown point, not from the start of the block. An index outside
// the shown points gives nullptr, which timeAt turns into -1.
char* CDataPointArray::getDataForIndex(int i) const
{
    if (i < 0 || i >= m_rec.pointCount || !m_rec.points)
        return nullptr;
    return static_cast<char*>(m_rec.points) + size_t(i) * size_t(m_pointSize);
}

char* CDataPointArray::getDataForIndex(char* buffer, int n, int i) const
{
    if (!buffer || i < 0 || i >= n)
        return nullptr;
    return buffer + size_t(i) * size_t(m_pointSize);
}

int32_t CDataPointArray::timeAt(int i) const
{
    const char* point = getDataForIndex(i);
    return point ? readTime(point) : -1;
}

int32_t CDataPointArray::getFirstDateTime() const
{
    return timeAt(0);
}

int32_t CDataPointArray::getLastDateTime(int k) const
{
    if (m_rec.pointCount <= 0)
        return -1;
    if (k < 0 || k >= m_rec.pointCount - 1)
        k = 0;
    return timeAt(m_rec.pointCount - 1 - k);
}

// The direction matters where several ticks share one second: from the front the first of them is
// found, from the end the last.
int CDataPointArray::findCandleForTime(int32_t t, int fromEnd) const
{
    if (!m_rec.points)
        return -1;
    const int n = m_rec.pointCount;
    if (fromEnd == 0) {
        for (int i = 0; i < n; ++i)
            if (timeAt(i) == t)
                return i;
    } else {
        for (int i = n - 1; i >= 0; --i)
            if (timeAt(i) == t)
                return i;
    }
    return -1;
}

// Relies on points in time order, because the scan ends at the first distance that grows. When
// nothing is found the result is -1 and distance is left as it was.
int CDataPointArray::findNearestCandle(int32_t t, int fromEnd, int32_t& distance) const
{
    const int n = m_rec.pointCount;
    if (!m_rec.points || n <= 0)
        return -1;
    int best = -1;
    int64_t bestDistance = 0;
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd == 0 ? k : n - 1 - k;
        const int64_t d = std::llabs(int64_t(timeAt(i)) - int64_t(t));
        // Only a smaller distance replaces the best, so a tie goes to the point met first. With
        // times 100, 160, 220 and t = 190, a scan from the front gives index 1 and one from the
        // end gives index 2.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        } else if (d > bestDistance) {
            break;
        }
    }
    distance = int32_t(std::min<int64_t>(bestDistance, INT32_MAX));
    return best;
}

// Returns the zeroed place behind the last shown point without counting it; getFreePosAfter raises
// the count. The block may move here, so point addresses taken earlier must not be used
// afterwards.
char* CDataPointArray::getFirstFree()
{
    if (m_source || !m_memory || m_pointSize <= 0)
        return nullptr;
    if (used() >= m_capacity && m_hidden > 0) {
        // The hidden front makes room before anything shown is dropped.
        std::memmove(m_memory, m_rec.points, size_t(m_rec.pointCount) * size_t(m_pointSize));
        m_hidden = 0;
        refreshView();
    }
    if (used() >= m_capacity) {
        if (m_rec.pointCount >= m_limit) {
            shiftMemoLeft(DropAtLimit);
        } else {
            // Growth goes by m_step but not past the limit: capacity 1000, step 500 and limit 1200
            // give 1200. The second term ensures that at least one place is gained.
            const int wanted = std::max(std::min(m_limit, m_capacity + m_step), used() + 1);
            setStopCommand(0);
            void* grown = std::realloc(m_memory, size_t(wanted) * size_t(m_pointSize));
            // A failed realloc leaves the old block valid, so the array keeps its points and only
            // the append fails.
            if (!grown) {
                setStartCommand(0);
                return nullptr;
            }
            m_memory = static_cast<char*>(grown);
            m_capacity = wanted;
            refreshView();
            // Sent ungated, so the news that the points have a new address goes out even while the
            // workspace loads.
            send(CORE_CALC_DPA, 1, false);
            setStartCommand(0);
        }
    }
    char* slot = static_cast<char*>(m_rec.points) + size_t(m_rec.pointCount) * size_t(m_pointSize);
    std::memset(slot, 0, size_t(m_pointSize));
    return slot;
}

// Writes without checking the capacity: the caller must have made room with getFirstFree first.
char* CDataPointArray::getFreePosAfter(char* after, const void* point)
{
    if (!after || !point)
        return nullptr;
    char* slot = after + m_pointSize;
    std::memcpy(slot, point, size_t(m_pointSize));
    ++m_rec.pointCount;
    return slot;
}

// Returns 0 when done and also for a view, which is left as it is; 1 means no point, no memory or
// no room. The time is not compared with the last one, so callers must append in time order for
// the searches to work.
int CDataPointArray::addInEndList(const void* point, bool replaceLast)
{
    if (m_source || !point || !m_memory)
        return m_source ? 0 : 1;
    if (m_rec.pointCount == 0) {
        // With no point shown the block can still be full, because hidden points occupy it or the
        // capacity is 0.
        if (used() >= m_capacity && !getFirstFree())
            return 1;
        std::memcpy(m_rec.points, point, size_t(m_pointSize));
        m_rec.pointCount = 1;
        return 0;
    }
    if (replaceLast) {
        std::memcpy(getDataForIndex(m_rec.pointCount - 1), point, size_t(m_pointSize));
        return 0;
    }
    if (!getFirstFree())
        return 1;
    // The last point is looked up again after getFirstFree, which may have moved the block or
    // dropped points from its front.
    getFreePosAfter(getDataForIndex(m_rec.pointCount - 1), point);
    return 0;
}

// Drops the k oldest shown points together with the hidden front: 1000 points and k = 100 leave
// 900 at the start of the block. A k that reaches the point count is taken as 1, so an oversized
// request costs a single point.
int CDataPointArray::shiftMemoLeft(int k)
{
    if (m_source || !m_memory)
        return 1;
    setStopCommand(0);
    if (k >= m_rec.pointCount)
        k = 1;
    if (k < 0)
        k = 0;
    const int rest = std::max(int(m_rec.pointCount - k), 0);
    // Source and target overlap when few points are dropped, hence memmove.
    std::memmove(m_memory, static_cast<char*>(m_rec.points) + size_t(k) * size_t(m_pointSize),
                 size_t(rest) * size_t(m_pointSize));
    m_hidden = 0;
    m_rec.pointCount = rest;
    refreshView();
    send(CORE_CALC_DPA, 1, false);
    setStartCommand(1);
    return 0;
}

// Takes ownership of buffer, which must come from malloc or calloc because it is later passed to
// free and realloc. It must not be the array's present block, which is released before the buffer
// is used.
int CDataPointArray::replaceMemo(char* buffer, int bytes, int n)
{
    if (m_source || !buffer || bytes <= 0 || m_pointSize <= 0) {
        // The buffer was handed over: it goes even when it is not taken.
        std::free(buffer);
        return 0;
    }
    // The byte size has the last word on the count: 400 bytes of 40-byte points hold 10, even if n
    // says 12.
    n = std::max(0, std::min(n, bytes / m_pointSize));
    setStopCommand(0);
    std::free(m_memory);
    m_memory = nullptr;
    m_hidden = 0;
    if (n > m_limit) {
        char* kept = static_cast<char*>(std::malloc(size_t(m_limit) * size_t(m_pointSize)));
        if (!kept) {
            std::free(buffer);
            m_rec.pointCount = 0;
            m_capacity = 0;
            refreshView();
            setStartCommand(1);
            return 1;
        }
        // Over the limit the newest points survive: with n = 1500 and a limit of 1000, copying
        // starts at index 500.
        std::memcpy(kept, buffer + size_t(n - m_limit) * size_t(m_pointSize), size_t(m_limit) * size_t(m_pointSize));
        std::free(buffer);
        m_memory = kept;
        m_capacity = m_limit;
        m_rec.pointCount = m_limit;
    } else {
        m_memory = buffer;
        m_rec.pointCount = n;
        m_capacity = bytes / m_pointSize;
    }
    refreshView();
    setStartCommand(1);
    return 0;
}

// Decides whether points of equal time are kept. It reads the current identity, so copyName can
// change how later blocks are treated.
bool CDataPointArray::holdsTicks() const
{
    return m_rec.instrument.period.letter == 'I' && m_rec.instrument.period.count == 0;
}

int CDataPointArray::changeData(const void* points, int n)
{
    if (m_source || !points || n <= 0 || m_pointSize <= 0)
        return 1;
    std::vector<char> ordered;
    points = inTimeOrder(static_cast<const char*>(points), n, size_t(m_pointSize), holdsTicks(), ordered);
    const size_t bytes = size_t(n) * size_t(m_pointSize);
    char* copy = static_cast<char*>(std::malloc(bytes));
    if (!copy)
        return 1;
    // The copy is needed because replaceMemo keeps and later frees what it gets, while the
    // caller's block or the local vector is not the array's to keep.
    std::memcpy(copy, points, bytes);
    return replaceMemo(copy, int(bytes), n);
}

// The block replaces what the array holds between the block's first and last time, both included.
// Array times 100, 160, 220, 280 and a block of 160, 200 give 100, 160, 200, 220, 280, with 160
// taken from the block.
int CDataPointArray::insertDataPoints(const void* block, int n)
{
    if (!block || n <= 0)
        return 1;
    if (m_source || !m_memory || m_pointSize <= 0)
        return 0;
    const size_t ps = size_t(m_pointSize);
    // The merge below takes the block's first and last points for its reach.
    std::vector<char> ordered;
    const char* in = inTimeOrder(static_cast<const char*>(block), n, ps, holdsTicks(), ordered);
    const int have = m_rec.pointCount;
    const int64_t room = int64_t(have) + n + DefaultStep;
    char* merged = static_cast<char*>(std::malloc(size_t(room) * ps));
    if (!merged)
        return 1;
    int out = 0;
    auto put = [&](const char* from, int k) {
        if (k <= 0)
            return;
        std::memcpy(merged + size_t(out) * ps, from, size_t(k) * ps);
        out += k;
    };
    const int32_t first = readTime(in);
    const int32_t last = readTime(in + size_t(n - 1) * ps);
    // The array's points after the block's last time.
    auto tail = [&]() {
        int32_t distance = 0;
        // Searching from the end finds the last of several ticks that share the block's last
        // second, so none of them is kept beside the block's own.
        const int c = findNearestCandle(last, 1, distance);
        if (c < 0)
            return;
        // The nearest point may lie on either side of the block's end. For last = 200 and a
        // nearest time of 220 the tail starts there; for a nearest time of 190 it starts one
        // later.
        const int from = timeAt(c) > last ? c : c + 1;
        if (from < have)
            put(getDataForIndex(from), have - from);
    };
    if (have == 0) {
        put(in, n);
    } else if (first < getFirstDateTime()) {
        put(in, n);
        // A block that starts before the array and ends after it covers everything, so nothing of
        // the old points is kept.
        if (last <= getLastDateTime())
            tail();
    } else {
        int32_t distance = 0;
        int c = findNearestCandle(first, 0, distance);
        // A nearest point at or after the block's start is not part of the head. For ticks, the
        // search from the front gives the first of equal times, so the step back leaves all of
        // them out.
        if (c >= 0 && timeAt(c) >= first)
            --c;
        if (c >= 0)
            put(getDataForIndex(0), c + 1);
        put(in, n);
        tail();
    }
    // The old block is still intact up to here, since the merge reads from it; replaceMemo frees
    // it and applies the limit.
    return replaceMemo(merged, out * m_pointSize, out);
}

int CDataPointArray::changeSizeMaxMemo(int n)
{
    if (n == m_limit)
        return 0;
    const int before = m_capacity;
    countIncMemoData(n);
    // A raised limit needs no new block now: getFirstFree grows towards it as points arrive.
    if (m_capacity == before || m_source || m_pointSize <= 0)
        return 0;
    const int keep = std::min(int(m_rec.pointCount), m_capacity);
    char* memory = static_cast<char*>(std::calloc(size_t(std::max(m_capacity, 1)), size_t(m_pointSize)));
    if (!memory)
        return 1;
    // Keeps the newest points. If the capacity falls from 1000 to 600 with 900 points shown,
    // copying starts at index 300.
    if (keep > 0)
        std::memcpy(memory, getDataForIndex(m_rec.pointCount - keep), size_t(keep) * size_t(m_pointSize));
    return replaceMemo(memory, std::max(m_capacity, 1) * m_pointSize, keep);
}

// Empties the array and gives it zeroed memory of its own, also when it was a view. Capacity and
// limit both become n, so once n points are in, the next append drops old ones instead of growing.
// The point size stays as it was.
int CDataPointArray::ReInicMemoForData(int n, bool notify)
{
    if (notify)
        setStopCommand(0);
    if (!m_source)
        std::free(m_memory);
    m_memory = nullptr;
    m_source = nullptr;
    m_hidden = 0;
    m_rec.pointCount = 0;
    n = std::max(n, 1);
    m_step = DefaultStep;
    m_capacity = n;
    m_limit = n;
    m_memory = static_cast<char*>(std::calloc(size_t(n), size_t(std::max(m_pointSize, 1))));
    refreshView();
    if (!m_memory)
        m_capacity = 0;
    if (notify)
        setStartCommand(0);
    return m_memory ? 0 : 1;
}

// A bound of 0 leaves that end alone. Views and empty arrays are not cut and return 0 as well.
int CDataPointArray::chekForData(int32_t from, int32_t to)
{
    if (m_source || !m_memory || m_rec.pointCount <= 0)
        return 0;
    int32_t distance = 0;
    if (from != 0 && getFirstDateTime() < from) {
        const int c = findNearestCandle(from, 0, distance);
        const int drop = std::min(c + 1, int(m_rec.pointCount));
        std::memmove(m_memory, getDataForIndex(drop), size_t(m_rec.pointCount - drop) * size_t(m_pointSize));
        m_hidden = 0;
        m_rec.pointCount -= drop;
        refreshView();
    }
    // The first cut may have removed every point, so the count is tested again.
    if (to != 0 && m_rec.pointCount > 0 && to < getLastDateTime()) {
        const int c = findNearestCandle(to, 1, distance);
        if (c >= 0)
            m_rec.pointCount = c + 1;
    }
    return 0;
}

// Call it after the source has changed or moved its points, as the view holds a copy of the
// address and count. It also undoes hideFront and setShownCount. Columns and point size are not
// read again, so the source must keep its layout.
void* CDataPointArray::synchronize()
{
    if (!m_source)
        return nullptr;
    m_rec.instrument.period = m_source->instrument.period;
    m_rec.precision = m_source->precision;
    m_hidden = 0;
    m_rec.pointCount = std::max(int(m_source->pointCount), 0);
    m_rec.points = m_source->points;
    return m_source->points;
}

// With a source, an owning array gives up its points and becomes a view; an array that is already
// a view keeps its present source. The point size is not taken over, so both must have the same
// layout.
void CDataPointArray::changeStateExData(fxDataPointArray* source)
{
    if (source) {
        if (m_source)
            return;
        std::free(m_memory);
        m_memory = nullptr;
        m_source = source;
        m_hidden = 0;
        m_rec.pointCount = std::max(int(source->pointCount), 0);
        m_rec.points = source->points;
        return;
    }
    if (!m_source)
        return;
    // Leaving the view copies nothing: the array is empty and without memory, and appends fail
    // until changeData or ReInicMemoForData provides a block.
    m_source = nullptr;
    m_memory = nullptr;
    m_hidden = 0;
    m_rec.pointCount = 0;
    m_rec.points = nullptr;
}

// Rebinds the object to another handle, identity and source. Unlike changeStateExData it takes
// over the source's columns and point size, so the layout may differ from before.
void CDataPointArray::ReinicNewData(void* handle, const coreNameInstrument& identity, fxDataPointArray* source)
{
    setStopCommand(0);
    if (!m_source)
        std::free(m_memory);
    m_memory = nullptr;
    m_step = m_capacity = m_limit = DefaultStep;
    m_source = source;
    m_hidden = 0;
    if (source)
        copyDataView(source->columns, source->columnCount);
    m_rec.instrument = identity;
    m_rec.dpa = handle;
    m_pointSize = source ? getLenOneDpa(source->columns, source->columnCount) : m_pointSize;
    m_rec.pointSize = m_pointSize;
    m_rec.pointCount = source ? std::max(int(source->pointCount), 0) : 0;
    m_rec.points = source ? source->points : nullptr;
    if (source)
        m_rec.precision = source->precision;
    setShowType();
    setStartCommand(0);
}

// Only moves the published start, so unhide can bring the points back. That holds until an append
// needs the room or the block is shifted or replaced.
void CDataPointArray::hideFront(int k)
{
    k = std::max(0, std::min(k, int(m_rec.pointCount)));
    m_hidden += k;
    m_rec.pointCount -= k;
    refreshView();
}

void CDataPointArray::setShownCount(int n)
{
    // Own memory only ever shows fewer points: what lies beyond was never written.
    const int most = m_source ? totalInSource() - m_hidden : m_rec.pointCount;
    m_rec.pointCount = std::max(0, std::min(n, most));
}

void CDataPointArray::unhide()
{
    m_rec.pointCount += m_hidden;
    m_hidden = 0;
    refreshView();
}

void CDataPointArray::getName(coreNameInstrument& out) const
{
    out = m_rec.instrument;
}

// For a view this is the source's identity, which can differ from the view's own after copyName.
void CDataPointArray::getBaseName(coreNameInstrument& out) const
{
    out = m_source ? m_source->instrument : m_rec.instrument;
}

void CDataPointArray::copyName(const coreNameInstrument& identity)
{
    m_rec.instrument = identity;
}

int CDataPointArray::copyDataView(const DATA_POINT_VIEW* columns, int n)
{
    if (!columns || n <= 0)
        return 1;
    DATA_POINT_VIEW* copy = nullptr;
    try {
        // Copying before the old columns are deleted keeps the present description when memory
        // runs out. The point size is not recomputed here; ReinicNewData does that itself.
        copy = copyColumns(columns, n);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    delete[] m_rec.columns;
    m_rec.columns = copy;
    m_rec.columnCount = n;
    return 0;
}

// A view keeps its source, so synchronize can attach the points again. An owning array ends with
// capacity 0.
void CDataPointArray::freeMemoForObject()
{
    if (!m_source)
        std::free(m_memory);
    m_memory = nullptr;
    m_hidden = 0;
    m_rec.pointCount = 0;
    m_rec.points = nullptr;
    if (!m_source)
        m_capacity = 0;
}

void CDataPointArray::setShowType()
{
    m_rec.show.kind = 1;
    m_rec.show.viewType = 0;
}
