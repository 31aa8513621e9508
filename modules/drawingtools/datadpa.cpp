/*
 * Presents a series of packed points to the drawing tools and converts between times, indexes and
 * field values. An array is either linked to a source record, whose memory it only borrows, or
 * owns a fixed block of memory; editing works on the second kind alone. Column names are mapped
 * once to byte offsets, and value reads go through that map. The public lookups first call
 * synchronize to pick up the source's current points, while the low-level readers rely on their
 * caller having done so. Indexes past the last point stand for future candles, whose times are
 * computed from the period.
 */
#include "modules/drawingtools/datadpa.h"

#include "modules/quotes/dpa/datapointarray.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

QString candleFieldName(eCandleField field)
{
    switch (field) {
    case CF_OPEN:
        return QStringLiteral("OPEN");
    case CF_HIGH:
        return QStringLiteral("HIGH");
    case CF_LOW:
        return QStringLiteral("LOW");
    case CF_CLOSE:
        return QStringLiteral("CLOSE");
    case CF_VALUE:
        return QStringLiteral("VALUE");
    default:
        return QString();
    }
}

// Inverse of candleFieldName for these five fields, by exact, case-sensitive match: "close",
// "TIME" or an empty text gives CF_NONE.
eCandleField candleFieldOf(const QString& name)
{
    for (eCandleField field : {CF_OPEN, CF_CLOSE, CF_HIGH, CF_LOW, CF_VALUE})
        if (name == candleFieldName(field))
            return field;
    return CF_NONE;
}

namespace lsdata {
namespace {
// A name's position is its eCandleField value: createMapFields uses the index as the field number,
// so the order must follow the enum.
const char* const kFieldNames[] = {"OPEN", "HIGH", "LOW", "CLOSE", "VOLUME", "VALUE", "TIME"};

// Breaks the time down in UTC, matching timegm in monthStart; local time would shift month and
// year borders. False means the year does not fit.
bool breakDown(long time, std::tm& out)
{
    const time_t t = time_t(time);
    return gmtime_r(&t, &out) != nullptr;
}

// Months past December carry into the year: (2011, 12) gives 1 January 2012, 00:00 UTC.
long monthStart(int year, int month) // month 0-11, may run past 11
{
    std::tm tm{};
    tm.tm_year = year + month / 12 - 1900;
    tm.tm_mon = month % 12;
    tm.tm_mday = 1;
    return long(timegm(&tm));
}

// Points are packed, so a field may lie at an unaligned address; copying the bytes avoids an
// invalid typed read.
template <typename T> double readAs(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return double(value);
}
} // namespace

CDataPointArray::CDataPointArray(void* owner, fxDataPointArray* source) : m_source(source)
{
    std::memset(&m_record, 0, sizeof(m_record));
    // Offset -1 marks a field no column carries; timeAt and getValueFromCandle test for it.
    for (int i = 0; i < FieldCount; ++i)
        m_map[i] = {4, -1, 4};
    if (source) {
        if (source->pointCount > GrowStep)
            m_allocated = m_pointLimit = source->pointCount + GrowStep;
        std::memcpy(&m_record, source, sizeof(m_record));
        m_pointSize = m_record.pointSize;
        createMapFields(m_record.columns, m_record.columnCount);
    }
    // Must follow the memcpy above, which would otherwise leave the source's own dpa here.
    m_record.dpa = owner;
}

// The order matters: addData and addInicData copy an indDataIndicator, time then value, straight
// onto the start of a point. The CDataDpa constructor passes only the first two rows.
const DATA_POINT_VIEW arrViewData[6] = {{2, "TIME"}, {4, "VALUE"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}};

namespace {
// The largest point and view an array of its own is made for: far beyond any
// series, small enough that the memory's size cannot overflow.
constexpr int kMostPointBytes = 1 << 16;
constexpr int kMostColumns = 256;
const char kNoMemory[] = "Error Memo for <CDataPointArray::CDataPointArray>";
} // namespace

void CDataPointArray::initOwn(void* owner, const coreNameInstrument& instrument, int limit)
{
    std::memset(&m_record, 0, sizeof(m_record));
    for (int i = 0; i < FieldCount; ++i)
        m_map[i] = {4, -1, 4};
    m_pointLimit = limit;
    std::memcpy(&m_record.instrument, &instrument, sizeof(instrument));
    m_record.pointCount = 0;
    m_record.dpa = owner;
}

// No columns are given, so the map stays empty: timeAt then reads the start of the point, and
// getValueFromCandle fails for a stored point.
CDataPointArray::CDataPointArray(void* owner, const coreNameInstrument& instrument, int pointSize, int limit)
{
    initOwn(owner, instrument, limit);
    m_pointSize = pointSize;
    m_record.pointSize = pointSize;
    if (inicMemoForData() != 0)
        throw std::runtime_error(kNoMemory);
}

CDataPointArray::CDataPointArray(void* owner, const coreNameInstrument& instrument, const DATA_POINT_VIEW* columns,
                                 int count, int limit)
{
    initOwn(owner, instrument, limit);
    if (copyDataView(columns, count) == 0) {
        // The point size comes from the copied columns and must be set before inicMemoForData,
        // which sizes the memory by it.
        m_pointSize = ::CDataPointArray::getLenOneDpa(m_record.columns, m_record.columnCount);
        m_record.pointSize = m_pointSize;
        createMapFields(m_record.columns, m_record.columnCount);
    }
    if (inicMemoForData() != 0)
        throw std::runtime_error(kNoMemory);
}

CDataPointArray::~CDataPointArray()
{
    // A linked view never owns the series' memory; an own array's goes with it.
    m_record.points = nullptr;
    m_record.pointCount = 0;
}

int CDataPointArray::freeMemoForObject()
{
    if (!m_source) {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<unsigned char>().swap(m_memory);
        m_record.points = nullptr;
    }
    m_record.pointCount = 0;
    return 0;
}

// Returns 0 on success, 1 for a linked view, an unusable size or lack of memory. The old points
// are released first, so a failure on an own array leaves it empty. The block does not grow when
// points are appended.
int CDataPointArray::inicMemoForData()
{
    if (m_source)
        return 1;
    freeMemoForObject();
    if (m_pointSize <= 0 || m_pointSize > kMostPointBytes || m_allocated <= 0)
        return 1;
    try {
        m_memory.assign(size_t(m_allocated) * size_t(m_pointSize), 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    m_record.points = m_memory.data();
    m_record.pointCount = 0;
    return 0;
}

int CDataPointArray::copyDataView(const DATA_POINT_VIEW* columns, int count)
{
    if (!columns || count <= 0 || count > kMostColumns)
        return 1;
    try {
        std::vector<DATA_POINT_VIEW> copy(static_cast<size_t>(count));
        std::memset(copy.data(), 0, copy.size() * sizeof(DATA_POINT_VIEW));
        std::memcpy(copy.data(), columns, copy.size() * sizeof(DATA_POINT_VIEW));
        // Swapped in only once the copy is complete, so a failed allocation keeps the old view.
        // The record's column pointer must then be set again, since it points into m_view.
        m_view.swap(copy);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    m_record.columns = m_view.data();
    m_record.columnCount = count;
    return 0;
}

// Closes the gap and clears the vacated slot. With 5 points and index 1, three points move down,
// the count becomes 4 and slot 4 is zeroed.
void CDataPointArray::deleteOne(long index)
{
    if (m_source || index < 0 || index >= count() || m_pointSize <= 0)
        return;
    auto* base = static_cast<unsigned char*>(m_record.points);
    const size_t size = size_t(m_pointSize);
    std::memmove(base + size_t(index) * size, base + size_t(index + 1) * size,
                 size_t(count() - 1 - index) * size);
    --m_record.pointCount;
    std::memset(base + size_t(m_record.pointCount) * size, 0, size);
}

// Returns the zeroed slot behind the last point, or null when the array is full or linked. The
// slot is not counted until the caller raises pointCount.
unsigned char* CDataPointArray::getFirstFree()
{
    if (m_source || !m_record.points || m_pointSize <= 0 || m_record.pointCount < 0
        || m_record.pointCount >= m_allocated)
        return nullptr;
    unsigned char* slot = static_cast<unsigned char*>(m_record.points) + size_t(m_record.pointCount) * size_t(m_pointSize);
    std::memset(slot, 0, size_t(m_pointSize));
    return slot;
}

unsigned char* CDataPointArray::getFreePosAfter(unsigned char* after, const unsigned char* point)
{
    unsigned char* slot = getFirstFree();
    // Only the slot right after the given point is free.
    if (!slot || !point || (after && after + m_pointSize != slot))
        return nullptr;
    std::memcpy(slot, point, size_t(m_pointSize));
    return slot;
}

// Returns 1 when the point was added and 0 when refused, the reverse of inicMemoForData and
// copyDataView, where 0 is success.
int CDataPointArray::addInEndList(const unsigned char* point)
{
    if (m_source || !point)
        return 0;
    unsigned char* last =
        count() > 0 ? static_cast<unsigned char*>(m_record.points) + size_t(count() - 1) * size_t(m_pointSize) : nullptr;
    if (!getFreePosAfter(last, point))
        return 0;
    ++m_record.pointCount;
    return 1;
}

// Unknown column names are skipped, and a repeated name takes the later column. A column's offset
// is the length of the columns before it.
int CDataPointArray::createMapFields(const DATA_POINT_VIEW* columns, int count)
{
    if (!columns || count <= 0)
        return 1;
    for (int i = 0; i < count; ++i) {
        for (int field = 0; field <= CF_TIME; ++field) {
            if (std::strncmp(columns[i].name, kFieldNames[field], sizeof(columns[i].name)) == 0) {
                // The arithmetic of a point's layout is the quote feed's.
                m_map[field] = {field, ::CDataPointArray::getLenOneDpa(columns, i), columns[i].type};
                break;
            }
        }
    }
    return 0;
}

// The source may move or grow its points, so pointer, count and size are taken over together. Any
// point address obtained earlier may be stale afterwards. The column map is not rebuilt.
void CDataPointArray::synchronize()
{
    if (!m_source)
        return;
    m_record.instrument.period = m_source->instrument.period;
    m_record.precision = m_source->precision;
    m_record.pointCount = m_source->pointCount;
    m_record.points = m_source->points;
    m_record.pointSize = m_source->pointSize;
    m_pointSize = m_source->pointSize;
}

const char* CDataPointArray::pointAt(int index) const
{
    if (!m_record.points || index < 0 || index >= m_record.pointCount || m_pointSize <= 0)
        return nullptr;
    return static_cast<const char*>(m_record.points) + size_t(index) * size_t(m_pointSize);
}

long CDataPointArray::timeAt(int index) const
{
    const char* point = pointAt(index);
    if (!point)
        return -1;
    const FieldPlace& time = m_map[CF_TIME];
    // Without a TIME column the time is taken to lead the point.
    const int offset = time.offset < 0 ? 0 : time.offset;
    if (offset + 4 > m_pointSize)
        return -1;
    int32_t value;
    std::memcpy(&value, point + offset, sizeof(value));
    return value;
}

long CDataPointArray::getFirstDateTime()
{
    synchronize();
    return count() > 0 ? timeAt(0) : -1;
}

long CDataPointArray::getLastDateTime()
{
    synchronize();
    return count() > 0 ? timeAt(count() - 1) : -1;
}

// ---- CDataDpa ---------------------------------------------------------------------------

CDataDpa::CDataDpa(void* owner, const coreNameInstrument& instrument)
    : CDataPointArray(owner, instrument, arrViewData, 2, GrowStep)
{
}

int CDataDpa::addData(const indDataIndicator* point)
{
    if (!point || m_pointSize <= 0)
        return 0;
    // The time and the value lead the point; the rest of it stays zero.
    std::vector<unsigned char> bytes(size_t(m_pointSize), 0);
    // The smaller size bounds the copy, while the buffer spans a whole point because addInEndList
    // copies that many bytes.
    std::memcpy(bytes.data(), point, std::min(sizeof(*point), bytes.size()));
    return addInEndList(bytes.data());
}

// Overwrites the time and value of an existing point, or appends one. An index beyond the end does
// not leave a gap: with 3 points, index 10 lands at 3.
unsigned char* CDataDpa::addInicData(int index, long time, float value)
{
    if (index < 0 || m_source || m_pointSize < int(sizeof(indDataIndicator)))
        return nullptr;
    const indDataIndicator point{int32_t(time), value};
    if (index >= count()) {
        if (!addData(&point))
            return nullptr;
        index = count() - 1;
    }
    auto* at = static_cast<unsigned char*>(m_record.points) + size_t(index) * size_t(m_pointSize);
    std::memcpy(at, &point, sizeof(point));
    return at;
}

int CDataDpa::getDpaPrecis()
{
    synchronize();
    return m_record.precision;
}

bool CDataDpa::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CDataDpa::DayPerMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days in the first months of a year: (2012, 2) gives 31 + 29 = 60. More than 12 months count as
// 12.
int CDataDpa::getAllDay(int year, int months)
{
    int sum = 0;
    for (int m = 1; m <= months && m <= 12; ++m)
        sum += DayPerMonth(year, m);
    return sum;
}

// Length of the period holding the time, so February 2012 gives 29 days. A negative time gives -1
// and an unknown letter 0, so test the result before dividing by it.
int CDataDpa::getCountSecond(long time) const
{
    if (time < 0)
        return -1;
    std::tm tm{};
    if (!breakDown(time, tm))
        return 0;
    const namePeriod& period = m_record.instrument.period;
    switch (period.letter) {
    case 'D':
        return 86400;
    case 'I':
        return period.count * 60;
    case 'M':
        return DayPerMonth(tm.tm_year + 1900, tm.tm_mon + 1) * 86400;
    case 'W':
        return 604800;
    case 'Y':
        return (IsLeapYear(tm.tm_year + 1900) ? 366 : 365) * 86400;
    default:
        return 0;
    }
}

// Also rewrites the caller's time to that of the slot found, which may lie past the last point. An
// empty series gives -1 and leaves the time alone.
int CDataDpa::findIndexForTime(long& time)
{
    synchronize();
    const int n = count();
    if (n <= 0)
        return -1;
    const long step = getCountSecond(time);
    const long first = timeAt(0);
    const long last = timeAt(n - 1);
    const char letter = m_record.instrument.period.letter;
    if (time < first) {
        time = first;
        return 0;
    }
    if (time <= last) {
        // Both bounds are exclusive: points up to lo are earlier than the time, those from hi on
        // are later. They end as neighbours around it.
        int lo = -1;
        int hi = n;
        while (lo + 1 < hi) {
            const int mid = lo + int(std::floor((hi - lo) * 0.5 + 0.5));
            const long at = timeAt(mid);
            if (at > time)
                hi = mid;
            else if (at < time)
                lo = mid;
            else
                return mid;
        }
        // Between two candles, minute periods take the later and others the earlier: with minutes
        // at 600 and 660, 617 becomes 660.
        int result = letter == 'I' ? hi : lo;
        if (result >= n)
            result = n - 1;
        if (result < 0)
            result = 0;
        time = timeAt(result);
        return result;
    }
    switch (letter) {
    case 'I':
        if (time < last + step) {
            time = last + step;
            return n;
        }
        if (step <= 0) {
            time = last;
            return n - 1;
        } else {
            // Rounds up to a whole step: last 600, step 300 and time 1000 give k = 2, time 1200
            // and index n + 1.
            const long k = (time - last + step - 1) / step;
            time = last + k * step;
            return int(n - 1 + k);
        }
    case 'M':
    case 'Y': {
        // From the calendar: the period holding the time, never the last
        // point's own period, however far ahead.
        std::tm lastTm{};
        std::tm timeTm{};
        if (!breakDown(last, lastTm) || !breakDown(time, timeTm))
            return -1;
        long k;
        if (letter == 'M')
            k = (long(timeTm.tm_year) * 12 + timeTm.tm_mon) - (long(lastTm.tm_year) * 12 + lastTm.tm_mon) - 1;
        else
            k = long(timeTm.tm_year) - long(lastTm.tm_year) - 1;
        // A time later in the last point's own period gives -1, which is raised to the next
        // period, index n. Last in March and time in June give k = 2: 1 June, index n + 2.
        k = std::max(k, 0L);
        if (letter == 'M')
            time = monthStart(lastTm.tm_year + 1900, int(lastTm.tm_mon + 1 + k));
        else
            time = monthStart(int(lastTm.tm_year + 1900 + 1 + k), 0);
        return int(n + k);
    }
    default:
        if (step <= 0) {
            time = last;
            return n - 1;
        } else {
            // Rounds down, unlike minutes: less than one step past the last point stays on that
            // point.
            const long k = (time - last) / step;
            time = last + k * step;
            return int(n - 1 + k);
        }
    }
}

// Returns 0 on success and 1 on failure, with the output zeroed first. Past the end it can only
// supply a time, never a price.
int CDataDpa::getValueFromCandle(int index, eCandleField field, double* out)
{
    if (!out)
        return 1;
    *out = 0;
    if (int(field) < 0 || int(field) >= int(FieldCount))
        return 1;
    synchronize();
    const char* point = pointAt(index);
    if (point) {
        FieldPlace place = m_map[field];
        // Lets a series with only TIME and VALUE answer a request for OPEN or CLOSE with its
        // value.
        if (place.offset < 0)
            place = m_map[CF_VALUE];
        if (place.offset < 0)
            return 1;
        const int size = place.type == DPT_INT16 ? 2 : place.type == DPT_DOUBLE ? 8 : 4;
        // The map dates from construction while synchronize may change the point size, so the
        // field's end is checked on each read.
        if (place.offset + size > m_pointSize)
            return 1;
        switch (place.type) {
        // Read as unsigned: the bytes of -1 come out as 65535.
        case DPT_INT16:
            *out = readAs<uint16_t>(point + place.offset);
            return 0;
        case DPT_INT32:
            *out = readAs<int32_t>(point + place.offset);
            return 0;
        case DPT_FLOAT:
            *out = readAs<float>(point + place.offset);
            return 0;
        case DPT_DOUBLE:
            *out = readAs<double>(point + place.offset);
            return 0;
        default:
            return 1;
        }
    }
    if (m_map[field].type == DPT_FLOAT)
        return 1;
    const int n = count();
    if (n <= 0)
        return 1;
    if (index < 0) {
        *out = double(timeAt(0));
        return 0;
    }
    if (index < n)
        return 1;
    const long last = timeAt(n - 1);
    // Steps past the last point: with 10 points, index 12 gives 3.
    const long k = long(index) - n + 1;
    std::tm tm{};
    switch (m_record.instrument.period.letter) {
    case 'M':
        if (!breakDown(last, tm))
            return 1;
        {
            // Adds real month lengths, starting with the last point's month: 1 January 2012 plus
            // two steps is 60 days, 1 March.
            long days = 0;
            for (long i = 0; i < k; ++i) {
                const long m = tm.tm_mon + i;
                days += DayPerMonth(int(tm.tm_year + 1900 + m / 12), int(m % 12) + 1);
            }
            *out = double(last + days * 86400);
        }
        return 0;
    case 'Y':
        if (!breakDown(last, tm))
            return 1;
        *out = double(monthStart(int(tm.tm_year + 1900 + k), 0));
        return 0;
    default:
        *out = double(last + k * getCountSecond(last));
        return 0;
    }
}

// Both ends are included, in either order; equal indexes give -1. The first candle seeds the
// result, so highs below zero still compare correctly.
float CDataDpa::getMaxHigh(int a, int b)
{
    if (a == b)
        return -1.0f;
    const int from = std::min(a, b);
    const int to = std::max(a, b);
    double best = 0;
    for (int i = from; i <= to; ++i) {
        double value = 0;
        getValueFromCandle(i, CF_HIGH, &value);
        if (i == from || value > best)
            best = value;
    }
    return float(best);
}

float CDataDpa::getMinLow(int a, int b)
{
    if (a == b)
        return -1.0f;
    const int from = std::min(a, b);
    const int to = std::max(a, b);
    double best = 0;
    for (int i = from; i <= to; ++i) {
        double value = 0;
        getValueFromCandle(i, CF_LOW, &value);
        if (i == from || value < best)
            best = value;
    }
    return float(best);
}

// Exact match only, without snapping or relying on sorted times. Among duplicates the direction
// decides: in 60, 120, 120, a search for 120 gives 1, or 2 from the end.
int CDataDpa::findCandleForTime(long time, int fromEnd)
{
    synchronize();
    const int n = count();
    if (n <= 0)
        return -1;
    for (int j = 0; j < n; ++j) {
        const int i = fromEnd ? n - 1 - j : j;
        if (timeAt(i) == time)
            return i;
    }
    return -1;
}

} // namespace lsdata
