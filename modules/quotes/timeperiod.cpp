/*
 * Turns UTC time stamps into candle labels and decides whether a candle may exist at a given
 * moment. A time_period keeps its unit, count and a nominal length derived from them, and the
 * label code works from that unit and from a step in seconds. isBorderTime joins the two by
 * passing the calendar length at t to cutOffTimeInStep, while createNewCandle picks the closure
 * check that fits the unit. Intraday labels mark the end of a bar, whereas week, month and year
 * labels mark a start. The remaining functions translate periods and times to and from texts, and
 * merge or compare records.
 */
#include "modules/quotes/timeperiod.h"

#include <QTimeZone>

#include <climits>
#include <cstring>

// The order matches the first 22 entries of NAME_FX_TIME_PERIODS_ENG, so an index from
// getIntervalForName below 22 fits here too. Keep both tables in step.
const workPeriodEntry arrPeriod[WORK_PERIOD_COUNT] = {
    {"Tra0046", "1 min", {'I', 1, 0}},     {"Tra0047", "2 min", {'I', 2, 0}},
    {"Tra0048", "3 min", {'I', 3, 0}},     {"Tra0049", "4 min", {'I', 4, 0}},
    {"Tra0050", "5 min", {'I', 5, 0}},     {"Tra0051", "6 min", {'I', 6, 0}},
    {"Tra0052", "10 min", {'I', 10, 0}},   {"Tra0053", "12 min", {'I', 12, 0}},
    {"Tra0054", "15 min", {'I', 15, 0}},   {"Tra0055", "20 min", {'I', 20, 0}},
    {"Tra0056", "30 min", {'I', 30, 0}},   {"Tra0035", "1 hour", {'I', 60, 0}},
    {"Tra0036", "2 hours", {'I', 120, 0}}, {"Tra0037", "3 hours", {'I', 180, 0}},
    {"Tra0038", "4 hours", {'I', 240, 0}}, {"Tra0039", "6 hours", {'I', 360, 0}},
    {"Tra0040", "8 hours", {'I', 480, 0}}, {"Tra0041", "12 hours", {'I', 720, 0}},
    {"Tra0042", "Day", {'D', 0, 0}},       {"Tra0043", "Week", {'W', 0, 0}},
    {"Tra0044", "Month", {'M', 0, 0}},     {"Tra0045", "Year", {'Y', 0, 0}},
};

// The position is the result of getIntervalForName. Two entries have no counterpart in arrPeriod:
// Tick at 22 and Custom at 23, the latter being FX_PERIOD_CUSTOM.
const char* const NAME_FX_TIME_PERIODS_ENG[FX_PERIOD_NAME_COUNT] = {
    "1 Min",  "2 Min",   "3 Min",  "4 Min",  "5 Min",  "6 Min",  "10 Min", "12 Min",
    "15 Min", "20 Min",  "30 Min", "1 Hour", "2 Hour", "3 Hour", "4 Hour", "6 Hour",
    "8 Hour", "12 Hour", "Day",    "Week",   "Month",  "Year",   "Tick",   "Custom"};

namespace {
struct IntervalToken
{
    const char* token;
    char unit;
    int count;
};
// convertInterval holds the reverse mapping in its own switch, so a new token has to be added in
// both places. M alone is the month, while M with a number is minutes.
const IntervalToken kTokens[] = {{"M1", 'I', 1}, {"M10", 'I', 10}, {"M5", 'I', 5}, {"H", 'I', 60}, {"H3", 'I', 180},
                                 {"D", 'D', 0},  {"W", 'W', 0},    {"M", 'M', 0},  {"Y", 'Y', 0}};

// Uses the reentrant call, which fills the caller's tm and not a shared static one. False means
// that the time could not be expressed, and out must not be read then.
bool utcFields(time_t t, tm& out)
{
    return gmtime_r(&t, &out) != nullptr;
}

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month counts from 0 and indexes the table directly, so it has to be within 0 to 11 before
// the call.
int daysInMonth(int year, int month0)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && isLeap(year) ? 29 : days[month0];
}

int secondsOfDay(const tm& fields)
{
    return fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

// Seconds since 1970 of UTC calendar fields; -1 when they do not convert.
time_t fromUtc(tm fields)
{
    fields.tm_isdst = 0;
    // timegm normalises fields that are out of range, such as month 12 into January of the next
    // year. It works on the by-value copy, so the caller's fields stay as they were.
    return timegm(&fields);
}

time_t startOfDay(time_t t)
{
    tm fields;
    if (!utcFields(t, fields))
        return -1;
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    return fromUtc(fields);
}

// Both ends are included, and the caller must already know that the text reaches position to.
bool allDigits(const char* text, int from, int to)
{
    for (int i = from; i <= to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

int twoDigits(const char* text, int at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}
} // namespace

// ---- time_period ------------------------------------------------------------

time_period::time_period() : time_period('D', 0, 0)
{
}

time_period::time_period(char unit, int count, int extra)
{
    changeInterval(unit, count, extra);
}

time_period::time_period(const namePeriod& period) : time_period(period.letter, period.count, period.second)
{
}

// Copies go through changeInterval, so the length is computed again from unit and count, not taken
// over.
time_period::time_period(const time_period& other) : time_period(other.m_unit, other.m_count, other.m_extra)
{
}

time_period& time_period::operator=(const time_period& other)
{
    changeInterval(other.m_unit, other.m_count, other.m_extra);
    return *this;
}

int time_period::nominalLength(char unit, int count)
{
    switch (unit) {
    case 'I':
        // Counts come from the cache file and the wire: a length beyond an
        // int is no length at all.
        if (count > INT_MAX / 60 || count < INT_MIN / 60)
            return 0;
        return count * 60;
    case 'D':
        return 86400;
    case 'W':
        return 604800;
    case 'M':
        return 2678400;
    case 'Y':
        return 31622400;
    default:
        return 0;
    }
}

int time_period::changeInterval(char unit, int count, int extra)
{
    m_unit = unit;
    m_count = count;
    m_extra = extra;
    m_length = nominalLength(unit, count);
    return m_length;
}

// Only months and years depend on t: a moment in February 2024 gives 29 * 86400 = 2505600, against
// the nominal 2678400. The result is 0 when t cannot be converted.
int time_period::getCountSecond(time_t t) const
{
    tm fields;
    switch (m_unit) {
    case 'I':
    case 'D':
    case 'W':
        return m_length;
    case 'M':
        if (!utcFields(t, fields))
            return 0;
        return daysInMonth(fields.tm_year + 1900, fields.tm_mon) * 86400;
    case 'Y':
        if (!utcFields(t, fields))
            return 0;
        return (isLeap(fields.tm_year + 1900) ? 366 : 365) * 86400;
    default:
        return 0;
    }
}

// Count and extra matter only for intraday periods. Two day periods are equal whatever their
// counts, and 1440 minutes is not equal to a day.
bool time_period::operator==(const time_period& other) const
{
    if (m_unit == 'I' || other.m_unit == 'I')
        return m_unit == other.m_unit && m_count == other.m_count && m_extra == other.m_extra;
    return m_unit == other.m_unit;
}

// Orders periods by unit, with intraday below day, week, month and year. Two intraday periods are
// compared by count alone.
bool time_period::operator<=(const time_period& other) const
{
    if (m_unit == 'I')
        return other.m_unit != 'I' || m_count <= other.m_count;
    if (other.m_unit == 'I')
        return false;
    // The position in this string is the rank. A zero unit is caught first because strchr would
    // find the terminating null and rank it above the year; an unlisted unit makes the result
    // false.
    static const char order[] = "DWMY";
    const char* mine = m_unit ? std::strchr(order, m_unit) : nullptr;
    const char* theirs = other.m_unit ? std::strchr(order, other.m_unit) : nullptr;
    return mine && theirs && mine <= theirs;
}

bool time_period::isDivisibleTime(const time_period& other) const
{
    if (m_unit != 'I')
        return other.m_unit == 'I' || m_length >= other.m_length;
    // The zero check protects the modulo below. For 15 minutes, bars of 5 fit since 900 % 300 is
    // 0, but bars of 10 do not since 900 % 600 leaves 300.
    if (other.m_unit != 'I' || other.m_length == 0)
        return false;
    return m_length >= other.m_length && m_length % other.m_length == 0;
}

// True exactly at midnight UTC, except for the stamp 0, which is excluded although it is a
// midnight.
bool time_period::isEndofDay(time_t t)
{
    tm fields;
    return t > 0 && utcFields(t, fields) && secondsOfDay(fields) == 0;
}

namePeriod time_period::toNamePeriod() const
{
    namePeriod out;
    out.letter = m_unit;
    out.count = m_count;
    out.second = m_extra;
    return out;
}

// ---- bar labels and closure -------------------------------------------------

time_t cutOffTimeInStep(time_t& t, const time_period& period, int step)
{
    // Ticks come first, so their time is returned as it is, even when negative. For other periods
    // a negative t gives 0 and t itself is not changed.
    if (period.isTicks())
        return t;
    if (t < 0)
        return 0;
    tm fields;
    if (!utcFields(t, fields))
        return t;
    const int minutes = step / 60;
    const int daySeconds = secondsOfDay(fields);
    time_t result = -1;
    // Holds a step that would leave the hour or the day; it is added after the conversion so that
    // the carry runs through the date.
    long long addAfter = 0;
    switch (period.unit()) {
    case 'Y':
        fields.tm_mon = 0;
        fields.tm_mday = 1;
        fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
        result = fromUtc(fields);
        break;
    case 'M': {
        // Must be worked out before the day is overwritten below. After 20:00 on a Sunday that
        // ends the month, trading already belongs to the next month; a December then becomes month
        // 12, which the conversion carries into January.
        const bool lastSundayEvening = fields.tm_wday == 0 &&
            fields.tm_mday == daysInMonth(fields.tm_year + 1900, fields.tm_mon) && daySeconds > 20 * 3600;
        fields.tm_mday = 1;
        if (lastSundayEvening)
            fields.tm_mon += 1;
        fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
        result = fromUtc(fields);
        break;
    }
    case 'W':
        // A Sunday counts to the week that follows it.
        result = startOfDay(t + 86400 * (1 - fields.tm_wday));
        break;
    case 'D':
        // Sunday up to 20:00:00 keeps its own time as label, and later on Sunday the label is
        // Monday's midnight. On other days the label is that day's midnight up to 21:30:00 and the
        // next midnight after it.
        if (fields.tm_wday == 0) {
            if (daySeconds <= 20 * 3600)
                result = t;
            else
                result = startOfDay(t) + 86400;
        } else {
            result = startOfDay(t) + (daySeconds <= 21 * 3600 + 30 * 60 ? 0 : 86400);
        }
        break;
    case 'I': {
        // A step below one minute would make the remainders below divide by zero, so such input
        // returns t untouched.
        if (period.count() < 1 || period.count() > 720 || minutes <= 0)
            return t;
        if (minutes < 60) {
            // Rounds up to the end of the bar. With 5 minutes, 10:07:30 is cut to 10:05 and
            // becomes 10:10, 10:57 reaches 60 and adds 300 seconds to 10:55 for 11:00, and exactly
            // 10:05:00 stays.
            const int cut = fields.tm_min - fields.tm_min % minutes;
            const bool onBoundary = fields.tm_sec == 0 && cut == fields.tm_min;
            fields.tm_min = cut;
            if (!onBoundary) {
                if (cut + minutes >= 60)
                    addAfter = minutes * 60LL;
                else
                    fields.tm_min = cut + minutes;
            }
        } else {
            // The same rounding in whole hours counted from midnight: with 4 hours, 10:20 is cut
            // to 8 and becomes 12:00, and 21:00 is cut to 20 and carried to the next midnight.
            const int hours = minutes / 60;
            const int cut = fields.tm_hour - fields.tm_hour % hours;
            const bool onBoundary = fields.tm_min == 0 && fields.tm_sec == 0 && cut == fields.tm_hour;
            fields.tm_hour = cut;
            if (!onBoundary) {
                if (cut + hours >= 24)
                    addAfter = hours * 3600LL;
                else
                    fields.tm_hour = cut + hours;
            }
            fields.tm_min = 0;
        }
        fields.tm_sec = 0;
        result = fromUtc(fields);
        break;
    }
    default:
        return t;
    }
    if (result == time_t(-1))
        return t;
    t = result + addAfter;
    return t;
}

// Despite its name this does not test whether t lies on a border; it computes the label and
// returns true when that is not negative. The copy keeps t apart from the label, since
// cutOffTimeInStep writes into its argument.
bool isBorderTime(time_t t, const time_period& period, time_t& label)
{
    if (period.isTicks()) {
        label = t;
        return true;
    }
    time_t value = t;
    label = cutOffTimeInStep(value, period, period.getCountSecond(t));
    return label >= 0;
}

// True means the market is closed for intraday bars: Sunday through 20:59:59 and Saturday except
// for midnight itself. That midnight is the end label of Friday's last bar and so has to pass.
bool checkDisableInterval(time_t t)
{
    tm fields;
    if (t < 0 || !utcFields(t, fields))
        return false;
    if (fields.tm_wday == 0)
        return fields.tm_hour <= 20;
    if (fields.tm_wday == 6)
        return secondsOfDay(fields) != 0;
    return false;
}

// The closure for day and longer periods also covers Friday after 21:30:00 and the whole of
// Saturday. The sunday flag is set for any Sunday, even in the open hours from 21:00, when the
// result is false.
bool checkDisableDayInterval(time_t t, bool& sunday)
{
    sunday = false;
    tm fields;
    if (t < 0 || !utcFields(t, fields))
        return false;
    switch (fields.tm_wday) {
    case 0:
        sunday = true;
        return fields.tm_hour <= 20;
    case 5:
        return secondsOfDay(fields) > 21 * 3600 + 30 * 60;
    case 6:
        return true;
    default:
        return false;
    }
}

// For intraday periods sunday is not written, so the caller must give it a value beforehand.
bool createNewCandle(time_t t, const time_period& period, bool& sunday)
{
    if (period.unit() == 'I')
        return !checkDisableInterval(t);
    return !checkDisableDayInterval(t, sunday);
}

bool updateCandle(time_t t, const time_period& period, bool& sunday)
{
    return createNewCandle(t, period, sunday);
}

// The volume loses its fraction before it is added, so 2.9 counts as 2. The open price is never
// touched, so it must be set when the candle is created.
void refreshCandle(fxtrCandle& candle, double price, double volume)
{
    candle.close = float(price);
    candle.volume += float(static_cast<long long>(volume));
    if (double(candle.low) > price)
        candle.low = float(price);
    if (price > double(candle.high))
        candle.high = float(price);
}

// Puts b in front of a: a takes over the open of b and widens its range, but keeps its own close
// and volume. So b has to be the earlier of the two.
void combineCandle(fxtrCandle* a, const fxtrCandle* b)
{
    if (!a || !b)
        return;
    a->open = b->open;
    a->high = std::max(a->high, b->high);
    a->low = std::min(a->low, b->low);
}

// Copies from a to b, the opposite direction to combineCandle, where a is the one changed. A null
// on either side makes it do nothing.
void copyCandle(const fxtrCandle* a, fxtrCandle* b)
{
    if (a && b)
        std::memcpy(b, a, sizeof(fxtrCandle));
}

// ---- tokens and time texts --------------------------------------------------

int convertServerInterval(const char* token, time_period& period)
{
    if (!token)
        return 1;
    for (const IntervalToken& entry : kTokens) {
        // The whole token must match, including case, so M10 is not taken for M1. An unknown token
        // leaves period unchanged.
        if (std::strcmp(entry.token, token) == 0) {
            period.changeInterval(entry.unit, entry.count, 0);
            return 0;
        }
    }
    return 1;
}

const char* convertInterval(const time_period& period)
{
    switch (period.unit()) {
    case 'I':
        // Only five intraday counts have a token; others, such as 15 minutes, give null, so
        // callers must check before using the text.
        switch (period.count()) {
        case 1:
            return "M1";
        case 5:
            return "M5";
        case 10:
            return "M10";
        case 60:
            return "H";
        case 180:
            return "H3";
        default:
            return nullptr;
        }
    case 'D':
        return "D";
    case 'W':
        return "W";
    case 'M':
        return "M";
    case 'Y':
        return "Y";
    default:
        return nullptr;
    }
}

time_t getTimeFromStr(const char* time, const char* date)
{
    if (!time || !date)
        return -1;
    // The server controls both texts: check their shape before reading by position.
    if (strnlen(time, 9) != 8 || strnlen(date, 11) != 10)
        return -1;
    if (time[2] != ':' || time[5] != ':' || date[2] != '/' || date[5] != '/')
        return -1;
    if (!allDigits(time, 0, 1) || !allDigits(time, 3, 4) || !allDigits(time, 6, 7) || !allDigits(date, 0, 1) ||
        !allDigits(date, 3, 4) || !allDigits(date, 6, 9))
        return -1;
    tm fields = {};
    fields.tm_hour = twoDigits(time, 0);
    fields.tm_min = twoDigits(time, 3);
    fields.tm_sec = twoDigits(time, 6);
    fields.tm_mday = twoDigits(date, 0);
    fields.tm_mon = twoDigits(date, 3) - 1;
    // The year is put together from two pairs: 2024 gives 20 * 100 + 24 - 1900 = 124.
    fields.tm_year = twoDigits(date, 6) * 100 + twoDigits(date, 8) - 1900;
    // The month is checked before daysInMonth uses it as an index, so this order has to stay.
    // Second 60 is accepted and carried on by the conversion: 23:59:60 becomes the next midnight.
    if (fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 60 || fields.tm_mon < 0 || fields.tm_mon > 11 ||
        fields.tm_mday < 1 || fields.tm_mday > daysInMonth(fields.tm_year + 1900, fields.tm_mon) || fields.tm_year < 70)
        return -1;
    return fromUtc(fields);
}

// Takes the date and clock as displayed and reads them as UTC, ignoring the time zone of moment. A
// local 12:00 therefore gives the stamp of 12:00 UTC.
time_t getDateTimeToLong(const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime clock = moment.time();
    tm fields = {};
    fields.tm_year = date.year() - 1900;
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = clock.hour();
    fields.tm_min = clock.minute();
    fields.tm_sec = clock.second();
    return fromUtc(fields);
}

// For t of 0 or below the fields all stay zero, which includes a day of month 0 that no real date
// has.
void parserTime_t(time_t t, tm* out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof(tm));
    if (t > 0)
        utcFields(t, *out);
}

// Matching is exact, so the spelling "1 min" from arrPeriod is not found here. Null and unknown
// names share the result of the Custom entry.
int getIntervalForName(const char* name)
{
    if (!name)
        return FX_PERIOD_CUSTOM;
    for (int i = 0; i < FX_PERIOD_NAME_COUNT; ++i)
        if (std::strcmp(NAME_FX_TIME_PERIODS_ENG[i], name) == 0)
            return i;
    return FX_PERIOD_CUSTOM;
}

// The names are compared up to their terminator or 255 characters. The count matters only for
// intraday periods, and the second field of the period is ignored, unlike in time_period's own
// comparison.
bool isIdenticalName(const coreNameInstrument& a, const coreNameInstrument& b)
{
    for (int i = 0; i < 255; ++i) {
        if (a.name[i] != b.name[i])
            return false;
        if (a.name[i] == 0)
            break;
    }
    if (std::strncmp(a.symbol, b.symbol, sizeof(a.symbol)) != 0)
        return false;
    if (a.period.letter != b.period.letter)
        return false;
    return a.period.letter != 'I' || a.period.count == b.period.count;
}
