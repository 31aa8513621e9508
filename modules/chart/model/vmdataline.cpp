/*
 * Reads and writes the points of an array of packed records whose columns are described at run
 * time. Binding with Create(array) walks the column list once and turns names into byte offsets;
 * the getters, searches and text export then apply those offsets straight to the array's memory.
 * Such an array is borrowed, and Update moves the line to its successor and reports the growth. A
 * line can also own its array, built in the order Create(), InsertDPV for the columns, then
 * AppendData for the records. Maximum and minimum queries can reuse per-block results, which
 * syncSummary brings up to date before they are read.
 */
#include "modules/chart/model/vmdataline.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The order must match the Field enum, because a slot number indexes both this table and
// m_offsets. Group n starts at F_TIME0 + 4 * n, so VALUE2 is slot 11 + 8 + 1 = 20.
const char* const kFieldNames[CVMDataLine::FieldCount] = {
    "TIME",  "OPEN",   "HIGH",    "LOW",     "CLOSE",  "VALUE",  "VOLUME",  "SIGN",    "POSITION", "COUNT", "ALL",
    "TIME0", "VALUE0", "OPERID0", "REASON0", "TIME1",  "VALUE1", "OPERID1", "REASON1", "TIME2",    "VALUE2",
    "OPERID2", "REASON2", "TIME3", "VALUE3", "OPERID3", "REASON3", "TIME4", "VALUE4",  "OPERID4",  "REASON4"};

// The column block of an owned array is allocated once at this size and does not grow, so
// InsertDPV refuses further columns.
constexpr int kOwnColumns = 100;
constexpr int kMinAllocation = 300;

// Records are packed, so a 4-byte field may follow a 1-byte one at an odd address. Copying the
// bytes avoids a misaligned read through a cast pointer.
template <class T>
T readAt(const void* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

QString utf16Field(const unsigned short* text, int units)
{
    int length = 0;
    while (length < units && text[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Keeps at most units - 1 code units and zeroes the rest, so the field stays terminated: 300 units
// written to a field of 255 leave 254 and one zero.
void writeUtf16(unsigned short* out, int units, const QString& text)
{
    const int length = std::min(int(text.size()), units - 1);
    std::memcpy(out, text.utf16(), size_t(length) * 2);
    std::memset(out + length, 0, size_t(units - length) * 2);
}
} // namespace

const char* CVMDataLine::FieldName(int field)
{
    return field >= 0 && field < FieldCount ? kFieldNames[field] : "";
}

CVMDataLine::CVMDataLine()
{
    std::memset(&m_header, 0, sizeof(m_header));
    std::fill(std::begin(m_offsets), std::end(m_offsets), -1);
}

CVMDataLine::CVMDataLine(fxDataPointArray* array) : CVMDataLine()
{
    Create(array);
}

CVMDataLine::CVMDataLine(const CVMDataLine& other)
    : m_array(other.m_array), m_header(other.m_header), m_capacity(other.m_capacity), m_owns(false),
      m_types(other.m_types), m_offsetsByName(other.m_offsetsByName), m_lastCount(other.m_lastCount)
{
    std::copy(std::begin(other.m_offsets), std::end(other.m_offsets), std::begin(m_offsets));
}

CVMDataLine& CVMDataLine::operator=(const CVMDataLine& other)
{
    if (this == &other)
        return *this;
    releaseOwn();
    m_array = other.m_array;
    m_header = other.m_header;
    m_capacity = other.m_capacity;
    m_owns = false;
    m_types = other.m_types;
    m_offsetsByName = other.m_offsetsByName;
    m_lastCount = other.m_lastCount;
    std::copy(std::begin(other.m_offsets), std::end(other.m_offsets), std::begin(m_offsets));
    return *this;
}

// The noexcept matters to CVMDataStore: a growing std::vector moves its elements only if the move
// cannot throw. Otherwise it would copy them, the copies would not own, and destroying the
// originals would free the arrays under them.
CVMDataLine::CVMDataLine(CVMDataLine&& other) noexcept : CVMDataLine(static_cast<const CVMDataLine&>(other))
{
    m_owns = other.m_owns;
    other.m_owns = false;
}

CVMDataLine& CVMDataLine::operator=(CVMDataLine&& other) noexcept
{
    if (this != &other) {
        *this = static_cast<const CVMDataLine&>(other);
        m_owns = other.m_owns;
        other.m_owns = false;
    }
    return *this;
}

CVMDataLine::~CVMDataLine()
{
    releaseOwn();
}

void CVMDataLine::releaseOwn()
{
    // A borrowed array is left alone and stays bound. An owned one was built with calloc and
    // realloc, hence free, with the header last because it holds the other two pointers.
    if (!m_owns || !m_array)
        return;
    std::free(m_array->points);
    std::free(m_array->columns);
    std::free(m_array);
    m_array = nullptr;
    m_owns = false;
    m_capacity = 0;
}

// ---- binding ------------------------------------------------------------------

void CVMDataLine::Create(fxDataPointArray* array)
{
    if (!array)
        return;
    // Binding the line's own array again must not free it; ownership then simply continues.
    if (array != m_array)
        releaseOwn();
    m_array = array;
    // A snapshot taken at binding. Neither Update nor the setters below refresh it.
    m_header = *array;
    InvalidateSummary();
    std::fill(std::begin(m_offsets), std::end(m_offsets), -1);
    // Names of an earlier binding must not keep offsets into this layout.
    m_types.clear();
    m_offsetsByName.clear();
    const int count = array->columns ? array->columnCount : 0;
    // Columns lie one after another without padding: an INT32, an INT8 and a FLOAT get offsets 0,
    // 4 and 5.
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const DATA_POINT_VIEW& column = array->columns[i];
        // strnlen stops at the field's end, so a name that fills the whole field needs no
        // terminating zero.
        const QString name = QString::fromLatin1(column.name, int(strnlen(column.name, sizeof(column.name))));
        const int width = GetFieldLen(column.type);
        // A column that does not fit in a record is dropped: reading it would
        // leave the record.
        if (offset + width <= array->pointSize) {
            m_offsetsByName.insert(name, offset);
            m_types.insert(name, int(column.type));
        } else {
            // If an earlier column of the same name did fit, its entry goes too. When both fit,
            // the later one wins.
            m_offsetsByName.remove(name);
            m_types.remove(name);
        }
        offset += width;
    }
    for (int field = 0; field < FieldCount; ++field) {
        auto it = m_offsetsByName.constFind(QString::fromLatin1(kFieldNames[field]));
        if (it != m_offsetsByName.constEnd())
            m_offsets[field] = it.value();
    }
}

// The new array must have the same column layout, since offsets and types are kept. The result is
// the change in point count: 100 before and 103 now gives 3, and a shorter array gives a negative
// number.
int CVMDataLine::Update(fxDataPointArray* array)
{
    if (!array)
        return 0;
    m_array = array;
    const int gained = array->pointCount - m_lastCount;
    m_lastCount = array->pointCount;
    return gained;
}

// ---- points -------------------------------------------------------------------

const unsigned char* CVMDataLine::GetDataPoint(int index) const
{
    return validIndex(index) ? at(index, 0) : nullptr;
}

int CVMDataLine::GetDataPoint(int index, void* out) const
{
    if (!out || !validIndex(index))
        return 0;
    std::memcpy(out, at(index, 0), size_t(m_array->pointSize));
    return 1;
}

// The record must supply pointSize bytes. Summaries are not touched here, so after changing a
// point in an already summarised block the caller has to call InvalidateSummary.
void CVMDataLine::ReplaceData(int index, const void* record)
{
    if (!record || !validIndex(index))
        return;
    std::memcpy(const_cast<unsigned char*>(at(index, 0)), record, size_t(m_array->pointSize));
}

int CVMDataLine::GetSign(int i) const
{
    const int offset = m_offsets[F_SIGN];
    return offset >= 0 && validIndex(i) ? AsByte(at(i, offset)) : 0;
}

// The byte is widened without sign: 0xFF gives 255, not -1. AsShort does the same for 16 bits.
int CVMDataLine::AsByte(const void* at)
{
    return readAt<uint8_t>(at);
}

int CVMDataLine::AsShort(const void* at)
{
    return readAt<uint16_t>(at);
}

// ---- by name ------------------------------------------------------------------

int CVMDataLine::GetFieldOffset(const QString& name) const
{
    // InsertDPV does not add to this map. The columns of an owned array can be looked up by name
    // once Create(array()) has bound them.
    return m_offsetsByName.value(name, -1);
}

int CVMDataLine::GetFieldType(const QString& name) const
{
    return m_types.value(name, DPT_TEXT);
}

// These widths place every following column, so they must agree with the sizes readTyped reads. A
// new numeric type has to be added in both switches.
int CVMDataLine::GetFieldLen(int type)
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
        return 0;
    }
}

// Does no checking of its own: callers must have validated the index and the offset first. INT64
// values beyond 2^53 lose their low digits in the double.
double CVMDataLine::readTyped(int index, int offset, int type) const
{
    const unsigned char* field = at(index, offset);
    switch (type) {
    case DPT_INT8:
        return AsByte(field);
    case DPT_INT16:
        return AsShort(field);
    case DPT_INT32:
        return AsLong(field);
    case DPT_INT64:
        return double(readAt<int64_t>(field));
    case DPT_FLOAT:
        return AsFloat(field);
    case DPT_DOUBLE:
        return readAt<double>(field);
    default:
        return 0;
    }
}

double CVMDataLine::ValueByName(const QString& name, int index) const
{
    const int offset = GetFieldOffset(name);
    if (offset < 0 || !validIndex(index))
        return 0;
    return readTyped(index, offset, GetFieldType(name));
}

// Needs a bound array. With 10 points, (4, -1) becomes 4 to 9, and (12, 20) becomes 9 to 9, so a
// range past the end yields the newest point and not nothing.
void CVMDataLine::clampRange(int& first, int& last) const
{
    const int count = m_array->pointCount;
    if (last == -1 || last + 1 >= count)
        last = count - 1;
    first = std::max(first, 0);
    // With no points last is -1 and first follows it. Callers therefore raise first to 0 again,
    // which makes their loops run zero times instead of reading index -1.
    first = std::min(first, last);
}

double CVMDataLine::FindMaxElement(const QString& name, int first, int last) const
{
    const int offset = GetFieldOffset(name);
    if (!m_array || !m_array->points || offset < 0)
        return 0;
    clampRange(first, last);
    const int type = GetFieldType(name);
    // This start value is also the result when there are no points, whereas an unknown column
    // gives 0. NaN values are skipped, because std::max keeps its first argument when the
    // comparison fails.
    double result = -1.7e308;
    for (int i = std::max(first, 0); i <= last; ++i)
        result = std::max(result, readTyped(i, offset, type));
    return result;
}

double CVMDataLine::FindMinElement(const QString& name, int first, int last) const
{
    const int offset = GetFieldOffset(name);
    if (!m_array || !m_array->points || offset < 0)
        return 0;
    clampRange(first, last);
    const int type = GetFieldType(name);
    double result = 1.7e308;
    for (int i = std::max(first, 0); i <= last; ++i)
        result = std::min(result, readTyped(i, offset, type));
    return result;
}

void CVMDataLine::InvalidateSummary()
{
    m_maxSummary.blocks.clear();
    m_minSummary.blocks.clear();
}

void CVMDataLine::syncSummary(Summary& summary, int offset, int type) const
{
    const int count = m_array->pointCount;
    const int firstTime = m_offsets[F_TIME] >= 0 && count > 0 ? AsLong(at(0, m_offsets[F_TIME])) : 0;
    // The block holding the newest point is never summarised: the last candle
    // changes with every quote.
    const int complete = count > 0 ? (count - 1) / kSummaryBlock : 0;
    // The stored blocks hold for one column of one buffer. Another column, a moved buffer, a
    // different first time or fewer points makes them useless, so they are dropped. Asking for two
    // columns in turn rebuilds them at each switch.
    if (summary.offset != offset || summary.type != type || summary.points != m_array->points
        || summary.pointSize != m_array->pointSize || summary.firstTime != firstTime
        || int(summary.blocks.size()) > complete) {
        summary.blocks.clear();
        summary.offset = offset;
        summary.type = type;
        summary.points = m_array->points;
        summary.pointSize = m_array->pointSize;
        summary.firstTime = firstTime;
    }
    // Starts after the blocks already stored, so appended points cost only the blocks they
    // completed.
    for (int b = int(summary.blocks.size()); b < complete; ++b) {
        double result = summary.isMax ? -1.7e308 : 1.7e308;
        for (int i = b * kSummaryBlock, end = i + kSummaryBlock; i < end; ++i)
            result = summary.isMax ? std::max(result, readTyped(i, offset, type))
                                   : std::min(result, readTyped(i, offset, type));
        summary.blocks.push_back(result);
    }
}

// Although const, this writes to the mutable summary, so two threads must not query the same line
// at once.
double CVMDataLine::summaryQuery(Summary& summary, const QString& name, int first, int last) const
{
    const int offset = GetFieldOffset(name);
    if (!m_array || !m_array->points || offset < 0)
        return 0;
    const int type = GetFieldType(name);
    clampRange(first, last);
    syncSummary(summary, offset, type);
    const bool isMax = summary.isMax;
    double result = isMax ? -1.7e308 : 1.7e308;
    auto take = [&](double v) { result = isMax ? std::max(result, v) : std::min(result, v); };
    int i = std::max(first, 0);
    while (i <= last) {
        const int b = i / kSummaryBlock;
        // A block value is used only if the whole block lies in the range. With 300 points, a
        // query for 10 to 200 reads points 10 to 63, takes blocks 1 and 2, then reads points 192
        // to 200.
        if (i % kSummaryBlock == 0 && b < int(summary.blocks.size()) && i + kSummaryBlock - 1 <= last) {
            take(summary.blocks[size_t(b)]);
            i += kSummaryBlock;
        } else {
            take(readTyped(i, offset, type));
            ++i;
        }
    }
    return result;
}

double CVMDataLine::SummaryMax(const QString& name, int first, int last) const
{
    return summaryQuery(m_maxSummary, name, first, last);
}

double CVMDataLine::SummaryMin(const QString& name, int first, int last) const
{
    return summaryQuery(m_minSummary, name, first, last);
}

// Relies on times in ascending order, as the scan gives up at the first later one: with 60, 120,
// 180, looking for 100 stops at 120 and returns -1. Without points or a TIME column the result is
// 0.
int CVMDataLine::FindTime(int time, int first, int last) const
{
    const int offset = m_offsets[F_TIME];
    if (!m_array || !m_array->points || offset < 0)
        return 0;
    const int count = m_array->pointCount;
    if (count <= 0)
        return -1;
    first = std::clamp(first, 0, count - 1);
    if (last == -1 || last > count - 1)
        last = count - 1;
    last = std::max(last, first);
    for (int i = first; i <= last; ++i) {
        const int value = AsLong(at(i, offset));
        if (value > time)
            break;
        if (value == time)
            return i;
    }
    return -1;
}

int CVMDataLine::FindElement(const QString& name, double value, int first, int last) const
{
    if (!m_array || !m_array->points)
        return 0;
    const int offset = GetFieldOffset(name);
    const int count = m_array->pointCount;
    if (offset < 0 || count <= 0)
        return -1;
    first = std::clamp(first, 0, count - 1);
    if (last == -1 || last > count - 1)
        last = count - 1;
    last = std::max(last, first);
    const int type = GetFieldType(name);
    // The comparison is exact after widening to double, so a FLOAT column holding 0.1f does not
    // match the double 0.1.
    for (int i = first; i <= last; ++i)
        if (readTyped(i, offset, type) == value)
            return i;
    return -1;
}

// Appends to the text already in out, writing one heading row and one row per point. Columns the
// array lacks are left out of both, which keeps them aligned.
int CVMDataLine::GetStringRepresentation(QString& out) const
{
    if (!m_array || !m_array->points)
        return 0;
    static const int kColumns[] = {F_TIME, F_OPEN, F_HIGH, F_LOW, F_CLOSE, F_VALUE, F_VOLUME, F_SIGN, F_POSITION};
    for (int field : kColumns)
        if (m_offsets[field] >= 0)
            out += QString::fromLatin1(kFieldNames[field]) + '\t';
    out += '\n';
    // The application's default locale is read, never changed.
    const QLocale locale;
    const int precision = m_array->precision;
    const int count = m_array->pointCount;
    for (int i = 0; i < count; ++i) {
        for (int field : kColumns) {
            if (m_offsets[field] < 0)
                continue;
            if (field == F_TIME) {
                const int time = GetTime(i);
                // A negative time leaves its cell empty, but the tab still follows so that later
                // cells stay in their columns.
                if (time >= 0)
                    out += QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString("dd/MM/yy HH:mm:ss");
                out += '\t';
            } else if (field == F_SIGN || field == F_POSITION) {
                out += QString::number(field == F_SIGN ? GetSign(i) : GetPosition(i)) + '\t';
            } else {
                QString number = locale.toString(readFloat(i, field), 'f', precision);
                // Some locales group digits with a no-break space; it is taken out of volumes
                // only.
                if (field == F_VOLUME)
                    number.remove(QChar(0x00A0));
                out += number + '\t';
            }
        }
        out += '\n';
    }
    return count;
}

// ---- header writers --------------------------------------------------------------

void CVMDataLine::SetName(const coreNameInstrument* name)
{
    if (m_array && name)
        std::memcpy(&m_array->instrument, name, sizeof(coreNameInstrument));
}

void CVMDataLine::SetName(const QString& name, const QString& quoteType, char letter, int count, int second)
{
    if (!m_array)
        return;
    writeUtf16(m_array->instrument.name, 255, name);
    const QByteArray type = quoteType.toLatin1().left(254);
    std::memset(m_array->instrument.symbol, 0, sizeof(m_array->instrument.symbol));
    std::memcpy(m_array->instrument.symbol, type.constData(), size_t(type.size()));
    m_array->instrument.period.letter = letter;
    m_array->instrument.period.count = count;
    m_array->instrument.period.second = second;
}

void CVMDataLine::SetAdditionalName(const QString& text)
{
    if (!m_array)
        return;
    // utf16Field makes a copy of the old name before the same field is overwritten. If the joined
    // text is too long, its end is cut.
    writeUtf16(m_array->instrument.name, 255, utf16Field(m_array->instrument.name, 255) + ' ' + text);
}

// Like the other setters, this writes to the bound array itself, so every line sharing that array
// sees the change.
void CVMDataLine::SetLineColor(long color)
{
    if (!m_array)
        return;
    m_array->show.colorUp = int32_t(color);
    m_array->show.colorDown = int32_t(color);
}

void CVMDataLine::SetPenType(int pen)
{
    if (m_array)
        m_array->show.pen = pen;
}

void CVMDataLine::SetWeightPen(int weight)
{
    if (m_array)
        m_array->show.weight = weight;
}

void CVMDataLine::SetLineShowType(int type)
{
    if (m_array)
        m_array->show.viewType = type;
}

void CVMDataLine::SetBorderValue(float value)
{
    if (m_array)
        m_array->show.border = value;
}

void CVMDataLine::SetTypeShow(const coreTypeShow* show)
{
    // Replaces the whole structure, including colours, pen, weight, view type and border set
    // earlier, so call it before those setters.
    if (m_array && show)
        m_array->show = *show;
}

void CVMDataLine::SetCoord(const coreSystemCoord* coord)
{
    if (m_array && coord)
        m_array->coord = *coord;
}

void CVMDataLine::SetOwner(void* owner)
{
    // Only stores the pointer in the array; who frees the array is decided by m_owns.
    if (m_array)
        m_array->dpa = owner;
}

void CVMDataLine::SetPrecis(int precision)
{
    if (m_array)
        m_array->precision = precision;
}

// ---- an array of its own ------------------------------------------------------------

void CVMDataLine::Create()
{
    releaseOwn();
    auto* header = static_cast<fxDataPointArray*>(std::calloc(1, sizeof(fxDataPointArray)));
    header->columns = static_cast<DATA_POINT_VIEW*>(std::calloc(kOwnColumns, sizeof(DATA_POINT_VIEW)));
    m_array = header;
    m_owns = true;
    std::memset(&m_header, 0, sizeof(m_header));
    std::fill(std::begin(m_offsets), std::end(m_offsets), -1);
    m_capacity = 0;
    m_lastCount = 0;
}

// Add all columns before the first record: points already stored are spaced by the old pointSize.
void CVMDataLine::InsertDPV(int type, const QString& name)
{
    if (!m_owns || !m_array || m_array->columnCount >= kOwnColumns)
        return;
    DATA_POINT_VIEW& column = m_array->columns[m_array->columnCount++];
    column.type = type;
    const QByteArray text = name.toLocal8Bit().left(sizeof(column.name) - 1);
    std::memset(column.name, 0, sizeof(column.name));
    std::memcpy(column.name, text.constData(), size_t(text.size()));
    // Must run before pointSize grows, because the old record size is the new column's offset. An
    // INT32 TIME and then a FLOAT CLOSE get 0 and 4, and pointSize ends at 8.
    for (int field = 0; field < FieldCount; ++field)
        if (name == QLatin1String(kFieldNames[field]))
            m_offsets[field] = m_array->pointSize;
    m_array->pointSize += GetFieldLen(type);
}

// The count is the number of records to add, not the new total, and is raised to at least 300.
void CVMDataLine::AllocateMemory(int count)
{
    if (!m_owns || !m_array)
        return;
    count = std::max(count, kMinAllocation);
    const int pointSize = m_array->pointSize;
    const size_t size = size_t(std::max(pointSize, 1));
    if (m_array->points && m_capacity) {
        // The result goes to a separate pointer so that a failed realloc loses neither the old
        // block nor its capacity. The added part is not zeroed, unlike a first calloc.
        void* grown = std::realloc(m_array->points, size * size_t(m_capacity + count));
        if (!grown)
            return;
        m_array->points = grown;
        m_capacity += count;
    } else {
        std::free(m_array->points);
        m_array->points = std::calloc(size_t(count), size);
        m_capacity = m_array->points ? count : 0;
    }
}

void CVMDataLine::AppendData(const void* record)
{
    if (!record || !m_owns || !m_array)
        return;
    // Asking for one record really adds 300, so appending seldom reallocates. If that fails, the
    // check below drops the record.
    if (m_array->pointCount == m_capacity)
        AllocateMemory(1);
    if (m_array->pointCount >= m_capacity)
        return;
    std::memcpy(static_cast<unsigned char*>(m_array->points) + size_t(m_array->pointCount) * size_t(m_array->pointSize),
                record, size_t(m_array->pointSize));
    ++m_array->pointCount;
}

void CVMDataLine::ClearData()
{
    m_capacity = 0;
    // With the base at zero, the next Update reports all points of its array as gained.
    m_lastCount = 0;
    // The points of a core array belong to its provider.
    if (!m_array || !m_owns)
        return;
    // Columns, record size and offsets stay, so AppendData can refill an owned array straight
    // away.
    m_array->pointCount = 0;
    std::free(m_array->points);
    m_array->points = nullptr;
}
