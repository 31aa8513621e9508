/*
 * Free functions that turn dates, amounts and texts from one form into another. Many fill an
 * object passed by reference and return that same reference, so a call can be used inside an
 * expression. Display numbers follow the default QLocale, whereas SpreadsheetNumberAttributes
 * writes a decimal point in any locale. The bounded C-string functions rest on eStrCpy, which
 * terminates whatever it copies. State kept between calls is limited to the CRC table, a date
 * pattern per thread and the per-thread result of the 16-bit Strupr.
 */
#include "modkit/text/helpers.h"

#include "modkit/records/linestudyrecords.h"

#include <QFontMetrics>
#include <QLocale>
#include <QStringList>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Truncates toward zero into an int; the conversion itself is undefined
// outside the int range, so those values stop at its ends.
int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return INT_MAX;
    // Values between -2147483649 and -2147483648 still truncate to INT_MIN, so this bound lies one
    // further out than the type's limit.
    if (value <= -2147483649.0)
        return INT_MIN;
    return int(value);
}
} // namespace

// ---- calendar and time --------------------------------------------------------------

bool IsLeapYear(int year)
{
    // 1900 is divisible by 100 but not by 400 and is no leap year; 2000 is one.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A month outside 1 to 12 gives 0 rather than an error.
int DayPerMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

// Counts the days from the start of the year through the end of the given month: 2024 and 2 give
// 31 + 29 = 60. Zero or less gives 0, and more than 12 gives the whole year.
int geyAllDay(int year, int months)
{
    int sum = 0;
    for (int m = 1; m <= months && m <= 12; ++m)
        sum += DayPerMonth(year, m);
    return sum;
}

int DateTimeToUnix(double dayNumber)
{
    // Day 25569 is Unix second 0, and the fraction of a day is the time: 25570.5 gives 1.5 * 86400
    // = 129600. Adding 0.5 before the truncation rounds to the nearest second for moments from
    // 1970 on.
    return truncateToInt((dayNumber - 25569.0) * 86400.0 + 0.5);
}

double UnixToDateTime(long seconds)
{
    return double(seconds) / 86400.0 + 25569.0;
}

// Reads the date and clock fields as local standard time; the time zone stored in moment plays no
// part. An hour is added when daylight saving is in force now, whatever the season of moment.
int conv_To_time_t(const QDateTime& moment)
{
    const time_t now = time(nullptr);
    struct tm local;
    int daylight = 0;
    if (localtime_r(&now, &local))
        daylight = local.tm_isdst;
    struct tm parts;
    std::memset(&parts, 0, sizeof(parts));
    const QDate date = moment.date();
    const QTime clock = moment.time();
    parts.tm_sec = clock.second();
    parts.tm_min = clock.minute();
    parts.tm_hour = clock.hour();
    parts.tm_mday = date.day();
    parts.tm_mon = date.month() - 1;
    // Years before 1971 become 1971 with month and day kept. tm_year counts from 1900.
    parts.tm_year = (date.year() < 1971 ? 1971 : date.year()) - 1900;
    parts.tm_isdst = 0;
    time_t seconds = mktime(&parts);
    if (daylight > 0)
        seconds += 3600;
    return int(seconds);
}

namespace {
// The runs of one format letter outside quoted text, as Qt's date-time
// formats read them; a quote doubled inside or outside quotes is a quote.
struct FormatRun
{
    // Position and length count UTF-16 units of the format, so they can be passed straight to
    // QString's replace and insert.
    int at;
    int length;
    QChar letter;
};

std::vector<FormatRun> formatRuns(const QString& format)
{
    std::vector<FormatRun> runs;
    bool quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote flips the state twice and so leaves it unchanged.
            quoted = !quoted;
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < format.size() && format.at(end) == c)
            ++end;
        // For dd.MM.yy the runs are d at 0, M at 3 and y at 6, each of length 2; the dots are
        // passed over.
        if (!quoted && c.isLetter())
            runs.push_back({i, end - i, c});
        i = end;
    }
    return runs;
}

// A two-digit (or shorter) year made four digits.
QString withFullYear(QString format)
{
    const std::vector<FormatRun> runs = formatRuns(format);
    // Going from the last run to the first keeps the positions of the remaining runs valid while
    // the text grows.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (run->letter == QLatin1Char('y') && run->length != 4)
            format.replace(run->at, run->length, QStringLiteral("yyyy"));
    return format;
}

// Seconds after the minutes, with the separator the hours and minutes have,
// where the format has none.
QString withSeconds(QString format)
{
    const std::vector<FormatRun> runs = formatRuns(format);
    for (const FormatRun& run : runs)
        if (run.letter == QLatin1Char('s'))
            return format;
    for (const FormatRun& run : runs) {
        if (run.letter != QLatin1Char('m'))
            continue;
        // The separator is the character just before the minutes: HH.mm becomes HH.mm.ss, and h:mm
        // AP becomes h:mm:ss AP. The colon stands in when the minutes come first or follow a
        // letter or a quote.
        QChar separator = QLatin1Char(':');
        if (run.at > 0 && !format.at(run.at - 1).isLetter() && format.at(run.at - 1) != QLatin1Char('\''))
            separator = format.at(run.at - 1);
        format.insert(run.at + run.length, QString(separator) + QStringLiteral("ss"));
        return format;
    }
    return format + QStringLiteral(":ss");
}
} // namespace

QString LocalTimeFormatPattern(const QLocale& locale)
{
    return withFullYear(locale.dateFormat(QLocale::ShortFormat)) + QLatin1Char(' ') +
        withSeconds(locale.timeFormat(QLocale::ShortFormat));
}

QString& GetLocalTimeFormat(QString& out, long seconds)
{
    out.clear();
    const time_t t = time_t(seconds);
    struct tm parts;
    // The fields are taken in UTC, so the time shown is not shifted to the local zone. If the
    // conversion fails, out stays empty.
    if (gmtime_r(&t, &parts)) {
        const QDateTime moment(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                               QTime(parts.tm_hour, parts.tm_min, parts.tm_sec));
        // A statement holds thousands of rows in one locale.
        thread_local QString localeName;
        thread_local QString pattern;
        const QLocale locale = QLocale::system();
        // The pattern is rebuilt on a thread's first call and whenever the system locale has
        // another name.
        if (pattern.isEmpty() || locale.name() != localeName) {
            localeName = locale.name();
            pattern = LocalTimeFormatPattern(locale);
        }
        out = locale.toString(moment, pattern);
    }
    return out;
}

// Carries whole units from fraction into seconds: 5 s and 2500000 with unit 1000000 become 7 s and
// 500000. A unit of zero or less changes nothing.
void NormalizeTimeStruct(long& seconds, long& fraction, int unit)
{
    if (unit <= 0)
        return;
    // Division truncates toward zero, so the remainder keeps the fraction's sign.
    const long whole = fraction / unit;
    fraction %= unit;
    // A sum beyond long stops at the limit on the side of the carry.
    if (__builtin_add_overflow(seconds, whole, &seconds))
        seconds = whole < 0 ? LONG_MIN : LONG_MAX;
}

void NormalizeTimeval(timeval& value)
{
    // Copies are needed because the struct's fields need not be of type long, to which the
    // references must bind.
    long seconds = long(value.tv_sec);
    long fraction = long(value.tv_usec);
    NormalizeTimeStruct(seconds, fraction, 1000000);
    value.tv_sec = seconds;
    value.tv_usec = fraction;
}

void NormalizeTimespec(timespec& value)
{
    long seconds = long(value.tv_sec);
    long fraction = long(value.tv_nsec);
    NormalizeTimeStruct(seconds, fraction, 1000000000);
    value.tv_sec = seconds;
    value.tv_nsec = fraction;
}

// Sleeps for 10 ms, which is 10000000 ns; the result is -1 when a signal cuts the sleep short.
int yield()
{
    const timespec pause = {0, 10000000};
    return nanosleep(&pause, nullptr);
}

// ---- rounding and amounts ------------------------------------------------------------

int fxFloatToInt(float value)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN becomes 0 and values outside
    // int stop at its ends through truncateToInt.
    const float sum = value < 0 ? value - 0.5f : value + 0.5f;
    return truncateToInt(double(sum));
}

double round_eps(double x, double eps)
{
    return eps * std::floor(x / eps + 0.5);
}

// Here n is the power of ten of the step, so 2 rounds 1234 to 1200 and -2 rounds to hundredths. In
// roundFloat n counts decimals, the opposite sign.
double round_nth(double x, int n)
{
    return round_eps(x, std::pow(10.0, n));
}

double roundFloat(double x, int n)
{
    if (!std::isfinite(x))
        return x;
    // Half of 10^-n is then above every finite double.
    if (n < -308)
        return 0.0;
    const long double p = std::pow(10.0L, n);
    // Half a unit of the n-th decimal, added away from zero so that the later truncation rounds.
    // For 2.347 and n = 2: (2.347 + 0.005) * 100 = 235.2, cut to 235, gives 2.35.
    const long double h = 5.0L * std::pow(10.0L, -1.0L - n);
    const long double shifted = (x < 0 ? (long double)x - h : (long double)x + h) * p;
    // Past 2^63 the double has no digit left at the n-th decimal (and the
    // 64-bit integer cannot hold it): the value is its own rounding.
    if (!(std::fabs(shifted) < 9223372036854775808.0L))
        return x;
    const long long whole = (long long)shifted;
    return double((long double)whole / p);
}

float CreatePowCoeff(double base, int power, int n)
{
    const double value = roundFloat(std::pow(base, power), n);
    // A finite double beyond float's range has no defined conversion, so it stops at the largest
    // float. Infinity and NaN pass through as they are.
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
        return value < 0 ? -FLT_MAX : FLT_MAX;
    return float(value);
}

// The number of digits less one: 9 gives 0, 10 gives 1 and 2500 gives 3. Zero and negative values
// give 0.
int GetLotPower(long long value)
{
    int power = 0;
    while (value > 9) {
        value /= 10;
        ++power;
    }
    return power;
}

// The step grows tenfold with each decade: min 1000, max 25000 and step 1000 give 1000 to 9000 by
// thousands, then 10000, 20000 and finally 25000. A max below min, other than 0, gives a list of
// max alone.
std::vector<long long> FillListMinMaxStep(long long min, long long max, long long step)
{
    std::vector<long long> list;
    if (min <= 0 || max == 0 || step <= 0)
        return list;
    if (max >= min) {
        // Decade by decade while its first amount stays within max; every
        // product is checked, as min, max and step come from the server.
        long long first = min;
        long long s = step;
        bool full = false;
        while (!full) {
            const long long bound = first > LLONG_MAX / 10 ? LLONG_MAX : first * 10;
            for (long long v = first; v < bound && v <= max;) {
                // One place is held back so that max can still be added at the end without passing
                // the limit.
                if (list.size() >= size_t(FillListMaxValues) - 1) {
                    full = true;
                    break;
                }
                list.push_back(v);
                if (v > LLONG_MAX - s)
                    break;
                v += s;
            }
            // Equivalent to first * 10 > max, without the product that could overflow.
            if (first > max / 10)
                break;
            first *= 10;
            s = s > LLONG_MAX / 10 ? LLONG_MAX : s * 10;
        }
    }
    if (list.empty() || list.back() != max)
        list.push_back(max);
    return list;
}

// ---- numbers from texts -------------------------------------------------------------

namespace {
QLocale withoutGroups(QLocale locale)
{
    // Without this option a group mark could be skipped over and a text such as 1,234 read as 1234
    // instead of being refused.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    return locale;
}
} // namespace

// The default locale has precedence and the C locale is the fallback, so 1.5 is still read where
// the decimal sign is a comma. If both refuse, the result is 0.0 and ok is false.
double TextToDouble(const QString& text, bool* ok)
{
    bool read = false;
    double value = withoutGroups(QLocale()).toDouble(text, &read);
    if (!read)
        value = withoutGroups(QLocale::c()).toDouble(text, &read);
    if (ok)
        *ok = read;
    return read ? value : 0.0;
}

float TextToFloat(const QString& text, bool* ok)
{
    bool read = false;
    bool beyondDouble = false;
    double value = 0.0;
    for (const QLocale& locale : {withoutGroups(QLocale()), withoutGroups(QLocale::c())}) {
        value = locale.toDouble(text, &read);
        // A number beyond even a double's range comes back refused, as an
        // infinity: it is still a number, only a very large one.
        beyondDouble = !read && std::isinf(value);
        if (read || beyondDouble)
            break;
    }
    if (ok)
        *ok = read || beyondDouble;
    // Only a text that neither locale takes as a number ends here; 1e400 counts as one and becomes
    // FLT_MAX below.
    if (!read && !beyondDouble)
        return 0.0f;
    // Beyond a float's range stands its nearest limit: the largest float
    // written to eight digits reads just above it, and is still meant as it.
    // An infinity written as such is a float of its own.
    if (value > double(FLT_MAX))
        return read && std::isinf(value) ? float(value) : FLT_MAX;
    if (value < -double(FLT_MAX))
        return read && std::isinf(value) ? float(value) : -FLT_MAX;
    return float(value);
}

// ---- checksum and hexadecimal ---------------------------------------------------------

int getCRC32Code(unsigned& crc, const char* text, int n)
{
    static unsigned table[256];
    static bool built = false;
    if (!built) {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        built = true;
    }
    // Each call starts afresh, so the incoming crc is ignored and a text cannot be summed in
    // pieces. The final inversion of the common CRC-32 is not applied to the result.
    crc = 0xFFFFFFFFu;
    if (!text)
        return 1;
    for (int i = 0; i < n && text[i]; ++i)
        crc = (crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(text[i])) & 0xFF];
    return 0;
}

namespace {
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // A character that is no hex digit counts as 0, so 1g decodes to 0x10 without an error.
    return 0;
}
} // namespace

void hex2bin(unsigned char* data, unsigned length, const QString& hex)
{
    // The text must have exactly two digits per byte; otherwise data is left untouched.
    if (!data || unsigned(hex.size()) != 2 * length)
        return;
    for (unsigned i = 0; i < length; ++i)
        data[i] = static_cast<unsigned char>(hexDigit(hex[int(2 * i)]) * 16 + hexDigit(hex[int(2 * i + 1)]));
}

QByteArray hex2bin(const QString& hex)
{
    // The zero fill is what remains when the text has an odd length: abc gives a single zero byte.
    QByteArray out(hex.size() / 2, '\0');
    hex2bin(reinterpret_cast<unsigned char*>(out.data()), unsigned(out.size()), hex);
    return out;
}

QString bin2hex(const unsigned char* data, unsigned length)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    if (!data)
        return out;
    out.reserve(int(length * 2));
    for (unsigned i = 0; i < length; ++i) {
        // High half first, in lower case: byte 0xA7 becomes a7.
        out += QChar(digits[data[i] >> 4]);
        out += QChar(digits[data[i] & 15]);
    }
    return out;
}

QString bin2hex(const QByteArray& data)
{
    return bin2hex(reinterpret_cast<const unsigned char*>(data.constData()), unsigned(data.size()));
}

// ---- C strings ---------------------------------------------------------------------------

char* eStrCpy(char* destination, int size, const char* source)
{
    if (!destination || !source || size <= 0)
        return destination;
    std::strncpy(destination, source, size_t(size));
    // strncpy adds no terminator when source fills the room, so the last byte is forced: abcdef in
    // 4 bytes becomes abc.
    destination[size - 1] = 0;
    return destination;
}

char* eStrCat(char* destination, int size, const char* source)
{
    if (!destination || !source || size <= 0)
        return destination;
    const int used = int(strnlen(destination, size_t(size)));
    // One byte is kept for the NUL that strncat adds: size 8 with 5 used leaves 2. A destination
    // with no NUL within size gives -1 and stays unchanged.
    const int room = size - used - 1;
    if (room > 0)
        std::strncat(destination, source, size_t(room));
    return destination;
}

char* Strupr(char* text)
{
    if (!text)
        return nullptr;
    // toupper accepts only unsigned char values and EOF, so a negative char must be cast first.
    for (char* p = text; *p; ++p)
        *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

// Callers must use the returned pointer. It is text itself when the length stays the same;
// otherwise text is unchanged and the result lives in a per-thread buffer, overwritten by the next
// such call on that thread.
unsigned short* Strupr(unsigned short* text)
{
    if (!text)
        return nullptr;
    // The units as they are: fromUtf16 would drop a leading byte-order mark,
    // and the result would no longer match the text it is written over.
    int length = 0;
    while (text[length])
        ++length;
    const QString original(reinterpret_cast<const QChar*>(text), length);
    // Qt's case mapping reads past an unpaired surrogate once the text has
    // grown (as with a sharp s before it): it then takes the next unit, or
    // the terminator, as the other half. So the runs between unpaired
    // surrogates are mapped on their own and the surrogates kept.
    QString upper;
    upper.reserve(length + 8);
    int run = 0;
    for (int i = 0; i < length; ++i) {
        const QChar c = original.at(i);
        if (!c.isSurrogate())
            continue;
        // A complete pair stays in the current run, so letters outside the basic plane are mapped
        // too.
        if (c.isHighSurrogate() && i + 1 < length && original.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        upper += original.mid(run, i - run).toUpper();
        upper += c;
        run = i + 1;
    }
    upper += original.mid(run).toUpper();
    if (upper.size() == length) {
        std::memcpy(text, upper.utf16(), size_t(length) * 2);
        return text;
    }
    // A text whose upper case is longer cannot be written in place.
    thread_local QString kept;
    kept = upper;
    return const_cast<unsigned short*>(kept.utf16());
}

// Ignores case and compares at most 254 characters, so longer texts that agree that far count as
// identical. Two null pointers do not.
bool IsIdenticalStr(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    char left[255];
    char right[255];
    eStrCpy(left, sizeof(left), a);
    eStrCpy(right, sizeof(right), b);
    return std::strcmp(Strupr(left), Strupr(right)) == 0;
}

// Gives a Latin-1 copy cut to size - 1 characters. An empty text leaves an empty string, and no
// destination or a size of 0 gives nullptr.
char* copyFromQStr(const QString& text, char* destination, int size)
{
    if (!destination || size == 0)
        return nullptr;
    destination[0] = 0;
    if (!text.isEmpty())
        eStrCpy(destination, size, text.toLatin1().constData());
    return destination;
}

char* GetNameAscii(const QString& text, char* destination, int size)
{
    // A null text leaves destination as it was, whereas an empty one writes an empty string.
    if (text.isNull())
        return destination;
    return eStrCpy(destination, size, text.toLocal8Bit().constData());
}

// No size is passed: destination must hold text.size() + 1 units, the last for the terminator that
// utf16() supplies.
unsigned short* uscpy(unsigned short* destination, const QString& text)
{
    if (!destination || text.isNull())
        return destination;
    std::memcpy(destination, text.utf16(), size_t(text.size() + 1) * 2);
    return destination;
}

// Hands out an array from calloc that the caller releases with free(). It has no terminator, so
// count is the only measure of its length. A null text gives no array and leaves count as passed
// in.
int ConvertQStringToUnicode(const QString& text, unsigned short** out, int& count)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (text.isNull())
        return count;
    if (text.isEmpty()) {
        count = 0;
        return 0;
    }
    unsigned short* copy = static_cast<unsigned short*>(std::calloc(size_t(text.size()), 2));
    if (!copy) {
        count = 0;
        return 0;
    }
    std::memcpy(copy, text.utf16(), size_t(text.size()) * 2);
    *out = copy;
    count = text.size();
    return count;
}

// ---- texts -----------------------------------------------------------------------------------

QString& TruncateCh(QString& text, QChar c)
{
    while (!text.isEmpty() && text.back() == c)
        text.chop(1);
    return text;
}

QString& TruncateLot(QString& text, DecimalSeparator separator)
{
    // The zeros must go first, since they hide the separator: 2.00 becomes 2. with its point, then
    // 2, while 1.500 stops at 1.5.
    TruncateCh(text, QChar('0'));
    return TruncateCh(text, separator == DecimalComma ? QChar(',') : QChar('.'));
}

// Counts the characters after the last c: 1.2345 with a point gives 4. A missing c and a c at the
// very end both give 0.
int GetLenPrecis(const QString& text, QChar c)
{
    const int at = text.lastIndexOf(c);
    if (at < 0)
        return 0;
    return text.size() - at - 1;
}

QString& CutForPrecis(QString& text, int n)
{
    if (n <= 0)
        return text;
    const int at = text.indexOf(QChar('.'));
    // Cuts without rounding, so 1.2399 with n = 2 becomes 1.23.
    if (at >= 0 && text.size() - at - 1 > n)
        text.truncate(at + 1 + n);
    return text;
}

QString CutString(const QString& text, int width, const QFontMetrics& metrics)
{
    QString current = text;
    // The dots are part of the measured width. The loop ends at the latest with an empty text, and
    // the dots are then returned even if they alone are too wide.
    while (!current.isEmpty() && metrics.horizontalAdvance(current + "...") > width)
        current.chop(2);
    return current + "...";
}

QString& ToUnicodeHtlStr(const QString& text, QString& out)
{
    // out must be a different object from text, which would otherwise be emptied before it is
    // read.
    out.clear();
    for (QChar c : text)
        out += QString("&#%1;").arg(unsigned(c.unicode()));
    return out;
}

// Returns the place of the name in the table, so USD/JPY gives 2, and 11 for a name not listed.
// Reordering the table changes the results, and the loop bound must match its size.
int getWidthForName(const QString& name)
{
    static const char* const majors[] = {"EUR/USD", "GBP/USD", "USD/JPY", "USD/CHF", "AUD/USD", "NZD/USD",
                                         "USD/CAD", "CAD/JPY", "CHF/JPY", "EUR/CHF", "EUR/JPY"};
    for (int i = 0; i < 11; ++i)
        if (name == QLatin1String(majors[i]))
            return i;
    return 11;
}

// ---- decimal and money texts -----------------------------------------------------------

QString& GetDecimalValue(QString& out, int value)
{
    // The wider type selects QLocale's integer overload, which groups the digits as the locale
    // does.
    out = QLocale().toString(qlonglong(value));
    return out;
}

QString& GetDecimalValue(QString& out, double value, int n)
{
    out = QLocale().toString(value, 'f', n);
    return out;
}

QString& GetDecimalValue(QString& out, float value, int n)
{
    return GetDecimalValue(out, double(value), n);
}

QString ConvertToMoneyFormat(const QString& number, VormiMoneyPosition position, bool blank, const QString& sign)
{
    if (number.isEmpty() || sign.isEmpty())
        return number;
    const QString gap = blank ? QString(" ") : QString();
    if (position == MoneySignAfter)
        return number + gap + sign;
    const QChar first = number.at(0);
    if (first != QChar('-') && first != QChar('+'))
        return sign + gap + number;
    QString rest = number.mid(1);
    // The text is cut at a second occurrence of its leading sign, so -5- is treated as -5; with $
    // before the number that gives -$5.
    const int again = rest.indexOf(first);
    if (again >= 0)
        rest.truncate(again);
    return QString(first) + sign + gap + rest;
}

// Formats in the default locale, then adds the money sign with no blank between.
QString& GetDecimalValueMoney(QString& out, double value, int n, VormiMoneyPosition position, const QString& sign)
{
    QString number;
    GetDecimalValue(number, value, n);
    out = ConvertToMoneyFormat(number, position, false, sign);
    return out;
}

QString SpreadsheetNumberAttributes(double value, int n)
{
    if (!std::isfinite(value))
        return QString();
    // Decimals are held to 0 to 10, which also bounds the run of zeros in the format.
    const int decimals = n < 0 ? 0 : (n > 10 ? 10 : n);
    QString number = QString::number(value, 'f', decimals);
    // A value that rounds to zero is zero, not "-0.00".
    if (number.startsWith(QLatin1Char('-'))) {
        // -0.004 with two decimals reads -0.00; with no digit from 1 to 9 in it, the minus is
        // dropped.
        bool digit = false;
        for (const QChar c : number)
            digit = digit || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
        if (!digit)
            number.remove(0, 1);
    }
    QString format = QStringLiteral("#,##0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    // The leading space lets the result follow a tag name directly. For 1234.5 and two decimals
    // the number is 1234.50 and the format #,##0.00.
    return QStringLiteral(" sdval=\"") + number + QStringLiteral("\" sdnum=\"1033;1033;") + format +
        QStringLiteral("\" x:num=\"") + number + QLatin1Char('"');
}

// ---- alerts -------------------------------------------------------------------------------

bool existEnableAlert(const alertItem* record)
{
    // A missing record, a missing array and a count of zero or less all mean that no alert is
    // enabled.
    if (!record || !record->items || record->count <= 0)
        return false;
    for (int32_t i = 0; i < record->count; ++i)
        if (record->items[i].state == 1)
            return true;
    return false;
}
