/*
 * Makes point arrays in memory with the same header, column descriptors and packed records that
 * chart code reads. The constructor fixes the record layout, grow supplies zeroed storage, and the
 * setters write raw values by record index and byte offset. The header points into the object's
 * own vectors, so grow must run before a setter and renews the points pointer after each resize.
 * The free functions build whole series on top of this: walk rewrites the prices of a candles
 * array, and movingAverage fills a values array from a source laid out like candles.
 */
#include "modules/chart/tests/common/syntheticarray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace charttest {
namespace {
// Record sizes and offsetOf both rest on these widths. A type not listed counts as 0 bytes, so it
// takes no room in the record.
int width(int type)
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
} // namespace

SyntheticArray::SyntheticArray(std::vector<std::pair<int, QString>> columns, int recordSize)
    : m_described(std::move(columns))
{
    // The zeroed header gives pointCount its starting 0, which grow reads as the index of the
    // first new point.
    std::memset(&m_header, 0, sizeof(m_header));
    int size = 0;
    for (const auto& column : m_described) {
        DATA_POINT_VIEW view;
        std::memset(&view, 0, sizeof(view));
        view.type = column.first;
        const QByteArray name = column.second.toLatin1();
        // No terminator is copied: the zeroed descriptor provides it, so a column name has to be
        // shorter than the field.
        std::memcpy(view.name, name.constData(), size_t(name.size()));
        m_columns.push_back(view);
        size += width(column.first);
    }
    // Taken after the loop because push_back may move the descriptors; nothing adds columns later,
    // so the pointer holds.
    m_header.columns = m_columns.data();
    m_header.columnCount = int32_t(m_columns.size());
    // A negative size means packed records: six 4-byte candle columns give 24, and the markers' 4
    // + 4 + 1 + 4 give 13.
    m_header.pointSize = recordSize < 0 ? size : recordSize;
    m_header.precision = 4;
    m_header.points = nullptr;
}

int SyntheticArray::grow(int count)
{
    const int first = m_header.pointCount;
    m_points.resize(size_t(first + count) * size_t(m_header.pointSize));
    // The resize may have moved the bytes, so the pointer is taken anew. With no bytes stored it
    // becomes this object's address, a non-null placeholder, which keeps an empty array distinct
    // from one after dropPoints.
    m_header.points = m_points.empty() ? static_cast<void*>(this) : m_points.data();
    m_header.pointCount = first + count;
    return first;
}

void SyntheticArray::setInt(int index, int offset, int32_t value)
{
    // Copied bytewise since the target may be unaligned: in 13-byte marker records the second TIME
    // starts at byte 13. Nothing is range-checked, so index must be below pointCount and offset +
    // 4 within the record.
    std::memcpy(m_points.data() + size_t(index) * size_t(m_header.pointSize) + size_t(offset), &value, 4);
}

void SyntheticArray::setFloat(int index, int offset, float value)
{
    std::memcpy(m_points.data() + size_t(index) * size_t(m_header.pointSize) + size_t(offset), &value, 4);
}

// Sums the widths of the columns before the match, so POSITION in markers is at 4 + 4 + 1 = 9. The
// first of two equal names wins, and an unknown name gives -1.
int SyntheticArray::offsetOf(const QString& name) const
{
    int offset = 0;
    for (const auto& column : m_described) {
        if (column.second == name)
            return offset;
        offset += width(column.first);
    }
    return -1;
}

void SyntheticArray::setName(const QString& name, const char* quoteType, char letter, int count)
{
    std::memset(&m_header.instrument, 0, sizeof(m_header.instrument));
    // Counts UTF-16 units of two bytes each, so "EUR/USD" copies 14 bytes. The cleared record
    // supplies the terminator and leaves no tail of a longer earlier name.
    std::memcpy(m_header.instrument.name, name.utf16(), size_t(std::min<int>(name.size(), 254)) * 2);
    std::strncpy(m_header.instrument.symbol, quoteType, sizeof(m_header.instrument.symbol) - 1);
    m_header.instrument.period.letter = letter;
    m_header.instrument.period.count = count;
}

void SyntheticArray::dropPoints()
{
    // Only the header's pointer goes: m_points keeps its bytes and pointCount its value, so the
    // array still claims its points but offers no data. A later grow sets the pointer again.
    m_header.points = nullptr;
}

std::unique_ptr<SyntheticArray> candles(int n, int start, int step, double base)
{
    auto array = std::make_unique<SyntheticArray>(std::vector<std::pair<int, QString>>{
        {DPT_INT32, "TIME"}, {DPT_FLOAT, "OPEN"}, {DPT_FLOAT, "HIGH"}, {DPT_FLOAT, "LOW"}, {DPT_FLOAT, "CLOSE"},
        {DPT_FLOAT, "VOLUME"}});
    array->grow(n);
    for (int i = 0; i < n; ++i) {
        const float close = float(base + i / 100.0);
        array->setInt(i, 0, start + i * step);
        // Every candle rises and its range encloses the body: with base 1.3, point 5 has open
        // 1.345, high 1.36, low 1.34, close 1.35 and volume 105.
        array->setFloat(i, 4, close - 0.005f);
        array->setFloat(i, 8, close + 0.01f);
        array->setFloat(i, 12, close - 0.01f);
        array->setFloat(i, 16, close);
        array->setFloat(i, 20, float(100 + i));
    }
    array->setName("EUR/USD", "Middle", 'D', 1);
    return array;
}

std::unique_ptr<SyntheticArray> walk(int n, int start, int step, double base, unsigned seed)
{
    // Times, volumes and the name stay as candles set them; only the four prices are replaced
    // below.
    auto array = candles(n, start, step, base);
    // A small linear congruential generator: the same walk on every machine.
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits of the state are scaled to [0, 1) and shifted to [-0.5, 0.5). The
        // unsigned state wraps at 32 bits by definition, which keeps the sequence the same
        // everywhere.
        return double(state >> 8) / double(1u << 24) - 0.5;
    };
    double close = base;
    for (int i = 0; i < n; ++i) {
        // Each candle opens at the previous close, so the walk has no gaps. A close moves by at
        // most 0.0005 and a wick adds at most 0.00025. The three draws per candle stand in
        // separate statements, which fixes their order.
        const double open = close;
        close = open + next() * 0.001;
        const double high = std::max(open, close) + std::fabs(next()) * 0.0005;
        const double low = std::min(open, close) - std::fabs(next()) * 0.0005;
        array->setFloat(i, 4, float(open));
        array->setFloat(i, 8, float(high));
        array->setFloat(i, 12, float(low));
        array->setFloat(i, 16, float(close));
    }
    return array;
}

std::unique_ptr<SyntheticArray> movingAverage(const SyntheticArray& source, int period)
{
    // The cast is needed only because array() is not const; the source is just read.
    const fxDataPointArray* from = const_cast<SyntheticArray&>(source).array();
    const int n = from->pointCount;
    auto array = values(n, 0, 0, 0);
    const auto* points = static_cast<const unsigned char*>(from->points);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        int32_t time;
        float close;
        std::memcpy(&time, points + size_t(i) * size_t(from->pointSize), 4);
        // Byte 16 is CLOSE in the candles layout, so a source with other columns would be averaged
        // over the wrong bytes.
        std::memcpy(&close, points + size_t(i) * size_t(from->pointSize) + 16, 4);
        sum += close;
        if (i >= period) {
            float old;
            std::memcpy(&old, points + size_t(i - period) * size_t(from->pointSize) + 16, 4);
            sum -= old;
        }
        array->setInt(i, 0, time);
        // A running sum over the last closes. With period 3, point 1 divides two closes by 2,
        // while point 3 has dropped close 0 and divides by 3. The period must be at least 1.
        array->setFloat(i, 4, float(sum / std::min(i + 1, period)));
    }
    return array;
}

std::unique_ptr<SyntheticArray> ticks(int n, int start, int step, double base)
{
    auto array = std::make_unique<SyntheticArray>(
        std::vector<std::pair<int, QString>>{{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}, {DPT_FLOAT, "VOLUME"}});
    array->grow(n);
    for (int i = 0; i < n; ++i) {
        array->setInt(i, 0, start + i * step);
        // Ticks rise by 0.0001 each, a hundredth of the step between candle closes, and volumes
        // start at 1.
        array->setFloat(i, 4, float(base + i / 10000.0));
        array->setFloat(i, 8, float(1 + i));
    }
    array->setName("EUR/USD", "Middle", 'I', 0);
    return array;
}

std::unique_ptr<SyntheticArray> values(int n, int start, int step, double base)
{
    auto array = std::make_unique<SyntheticArray>(
        std::vector<std::pair<int, QString>>{{DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}});
    array->grow(n);
    for (int i = 0; i < n; ++i) {
        array->setInt(i, 0, start + i * step);
        // The same formula as the closes in candles, so with equal arguments the line runs exactly
        // through them.
        array->setFloat(i, 4, float(base + i / 100.0));
    }
    array->setName("MA", "", 'D', 1);
    return array;
}

std::unique_ptr<SyntheticArray> markers(int n, int start, int step)
{
    auto array = std::make_unique<SyntheticArray>(std::vector<std::pair<int, QString>>{
        {DPT_INT32, "TIME"}, {DPT_FLOAT, "VALUE"}, {DPT_INT8, "SIGN"}, {DPT_INT32, "POSITION"}});
    array->grow(n);
    for (int i = 0; i < n; ++i) {
        array->setInt(i, 0, start + i * step);
        array->setFloat(i, 4, float(i));
        const unsigned char sign = (i % 2) ? 1 : 0;
        // There is no setter for single bytes, so SIGN is written through the header's pointer: 13
        // is the packed record size and 8 the offset after TIME and VALUE. Signs alternate 0, 1,
        // 0, 1 from the first marker.
        std::memcpy(const_cast<unsigned char*>(static_cast<const unsigned char*>(array->array()->points)) +
                        size_t(i) * 13 + 8,
                    &sign, 1);
        array->setInt(i, 9, i);
    }
    return array;
}
} // namespace charttest
