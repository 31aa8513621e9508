/*
 * Parses pattern lines strictly into packed records and maps pattern names to type numbers and
 * back. Both record classes split the line the same way, check that enough fields remain, let
 * readBase fill a copy, and commit the copy once all the reads have succeeded. The extended record
 * also keeps the texts and the integer that the base skips. The time and number readers under
 * PatternLine report failure without touching their output, which the commit-at-the-end scheme
 * builds on.
 */
#include "modules/chart/render/patternrecord.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// The index of a name is its PatternType value, so the order here must match the enum.
const char* const kTypeNames[] = {"Triangle",           "Ascending Triangle",
                                  "Descending Triangle", "Rectangle",
                                  "Channel Up",          "Channel Down",
                                  "Rising Wedge",        "Falling Wedge",
                                  "Head and Shoulders",  "Inverse Head and Shoulders",
                                  "Double Top",          "Double Bottom",
                                  "Triple Top",          "Triple Bottom",
                                  "Flag",                "Pennant"};
constexpr int kTypeCount = int(sizeof(kTypeNames) / sizeof(kTypeNames[0]));
constexpr int kFields = 31;

QByteArray trimmed(const QString& text)
{
    return text.toLatin1().trimmed();
}

// from_chars takes neither blanks nor a leading plus, so both are removed first. The whole text
// must be consumed: "12a" fails, as does a value beyond 32 bits, and out then keeps its old value.
bool parseInt(const QString& text, int32_t& out)
{
    const QByteArray bytes = trimmed(text);
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    int32_t value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    if (result.ec != std::errc() || result.ptr != end || begin == end)
        return false;
    out = value;
    return true;
}

// The id is read as 32 bits and widened, so 4294967295 is the largest accepted. A sign is refused.
bool parseId(const QString& text, uint64_t& out)
{
    const QByteArray bytes = trimmed(text);
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    uint32_t value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    if (result.ec != std::errc() || result.ptr != end || begin == end)
        return false;
    out = value;
    return true;
}

// The line's fields as the record reader takes them: split at commas with
// empty fields dropped, as a strtok walk does.
std::vector<QString> readerFields(const QString& line)
{
    std::vector<QString> out;
    // Dropping an empty field shifts the later ones left: "a,,b" gives two fields. A 31-place line
    // with one empty place therefore has 30 and is refused by the callers' count check. A field of
    // blanks is not empty and keeps its place.
    for (const QString& field : line.split(QLatin1Char(',')))
        if (!field.isEmpty())
            out.push_back(field);
    return out;
}

// Reads the base record's fields from the strtok-like field list into a copy;
// false when a field does not read.
bool readBase(const std::vector<QString>& f, CAutoChartistDataPoint& r)
{
    // The record is packed: its 8-byte fields are assigned through values,
    // never bound to references.
    bool ok = true;
    // These readers take field numbers counted from 1, as the header does. After the first failure
    // the rest are skipped and yield 0, which does no harm because the callers discard the copy.
    auto number = [&](int field) {
        double value = 0;
        ok = ok && PatternLine::ParseNumber(f[size_t(field - 1)], value);
        return value;
    };
    auto time = [&](int field) {
        int32_t value = 0;
        ok = ok && PatternLine::ParseTime(f[size_t(field - 1)], value);
        return value;
    };
    auto integer = [&](int field) {
        int32_t value = 0;
        ok = ok && parseInt(f[size_t(field - 1)], value);
        return value;
    };
    uint64_t id = 0;
    ok = parseId(f[0], id);
    r.id = id;
    // The comparison is exact and untrimmed, and any other word gives 1 rather than a failure.
    r.kind = f[5] == QLatin1String("Continuation") ? 0 : 1;
    // Field 8 is passed over here; the extended record reads it as integerB.
    r.integerA = integer(7);
    r.integerC = integer(9);
    for (int i = 0; i < 6; ++i)
        r.numbers[i] = number(10 + i);
    r.startTime = time(16);
    r.endTime = time(17);
    r.startPrice = number(18);
    r.endPrice = number(19);
    r.resistanceTime1 = time(20);
    r.resistanceTime2 = time(21);
    r.supportTime1 = time(22);
    r.supportTime2 = time(23);
    r.resistancePrice1 = number(24);
    r.resistancePrice2 = number(25);
    r.supportPrice1 = number(26);
    r.supportPrice2 = number(27);
    r.predictionPriceFrom = number(28);
    r.predictionPriceTo = number(29);
    r.predictionTimeFrom = time(30);
    r.predictionTimeTo = time(31);
    return ok;
}
} // namespace

bool PatternLine::ParseTime(const QString& text, int32_t& out)
{
    const QByteArray bytes = text.toLatin1();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six numbers must match, but text after the seconds is ignored. "1970-01-02 00:00:01"
    // gives 86401.
    if (std::sscanf(bytes.constData(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return false;
    const qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The result must fit 32-bit seconds, so moments after 2038-01-19 03:14:07 UTC are refused
    // instead of wrapping.
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(seconds);
    return true;
}

bool PatternLine::ParseNumber(const QString& text, double& out)
{
    const QByteArray bytes = trimmed(text);
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || begin == end)
        return false;
    out = value;
    return true;
}

// strtok overwrites separators in the text and remembers its place, so the first call passes the
// buffer and later ones pass null. With ";" as separator, "12.5;7" gives 12.5, then 7.
double my::atof(char* text, const char* separators)
{
    const char* field = std::strtok(text, separators);
    if (!field)
        return 0;
    // Read in the C form whatever the locale's decimal point.
    double value = 0;
    const char* end = field + std::strlen(field);
    // A readable prefix is enough, so "3abc" gives 3; when nothing reads, value stays 0.
    std::from_chars(field, end, value);
    return value;
}

CAutoChartistDataPoint::CAutoChartistDataPoint()
{
    time = 0;
    value = 0;
    id = 0;
    kind = integerA = integerC = 0;
    for (int i = 0; i < 6; ++i)
        numbers[i] = 0;
    startTime = endTime = 0;
    startPrice = endPrice = 0;
    resistanceTime1 = resistanceTime2 = supportTime1 = supportTime2 = 0;
    resistancePrice1 = resistancePrice2 = supportPrice1 = supportPrice2 = 0;
    predictionPriceFrom = predictionPriceTo = 0;
    predictionTimeFrom = predictionTimeTo = 0;
}

// A byte copy is valid only while the record holds plain numbers. A member that owns memory, such
// as a QString, belongs in the derived class, outside these bytes.
CAutoChartistDataPoint::CAutoChartistDataPoint(const CAutoChartistDataPoint& other) : CPlotDataPoint()
{
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CAutoChartistDataPoint));
}

CAutoChartistDataPoint& CAutoChartistDataPoint::operator=(const CAutoChartistDataPoint& other)
{
    if (this != &other)
        std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CAutoChartistDataPoint));
    return *this;
}

// Zeroes the record first, so a line that is refused leaves zeros and not indeterminate values.
CAutoChartistDataPoint::CAutoChartistDataPoint(const QString& line) : CAutoChartistDataPoint()
{
    *this << line;
}

CAutoChartistDataPoint& CAutoChartistDataPoint::operator<<(const QString& line)
{
    if (line.isEmpty())
        return *this;
    const std::vector<QString> fields = readerFields(line);
    if (int(fields.size()) < kFields)
        return *this;
    // Starting from a copy of this record preserves time and value, which readBase does not set.
    CAutoChartistDataPoint read(*this);
    if (readBase(fields, read))
        *this = read;
    return *this;
}

CAutoChartistDataPointEx::CAutoChartistDataPointEx() = default;

CAutoChartistDataPointEx::CAutoChartistDataPointEx(const QString& line)
{
    *this << line;
}

CAutoChartistDataPointEx& CAutoChartistDataPointEx::operator<<(const QString& line)
{
    if (line.isEmpty())
        return *this;
    const std::vector<QString> fields = readerFields(line);
    if (int(fields.size()) < kFields)
        return *this;
    CAutoChartistDataPoint base(*this);
    int32_t b = 0;
    // Both reads finish before anything is written, so the base part, the texts and integerB
    // change together or not at all.
    if (!readBase(fields, base) || !parseInt(fields[7], b))
        return *this;
    // The cast selects the base assignment, which copies the 172 base bytes and leaves the texts
    // alone.
    static_cast<CAutoChartistDataPoint&>(*this) = base;
    for (int i = 0; i < 4; ++i)
        texts[i] = fields[size_t(1 + i)];
    integerB = b;
    return *this;
}

CAutoChartistDataPoint::PatternType CAutoChartistDataPointEx::GetPatternType(const CAutoChartistDataPointEx& record)
{
    // The name must match exactly, case and blanks included: "Channel Down" gives 5, while "
    // Channel Down" falls through to Triangle.
    for (int i = 0; i < kTypeCount; ++i)
        if (record.texts[3] == QLatin1String(kTypeNames[i]))
            return PatternType(i);
    return Triangle;
}

QString CAutoChartistDataPointEx::TypeToString(int type)
{
    if (type < 0 || type >= kTypeCount)
        return QString();
    return QLatin1String(kTypeNames[type]);
}
