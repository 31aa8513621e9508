// Candle periods and the time arithmetic of the quote transport: bar labels,
// the weekend closure of the market, the server's interval tokens and the
// time stamps of the line protocol. All calendar fields are UTC.
#pragma once

#include "modkit/records/quoterecords.h"

#include <QDateTime>

#include <ctime>

#pragma pack(push, 1)
class time_period
{
public:
    time_period();
    time_period(char unit, int count, int extra);
    explicit time_period(const namePeriod& period);
    time_period(const time_period& other);
    time_period& operator=(const time_period& other);

    int changeInterval(char unit, int count, int extra);
    // Nominal length in seconds: months count 31 days, years 366.
    int getCountSecond() const { return m_length; }
    // Calendar length of the period that contains t.
    int getCountSecond(time_t t) const;

    bool operator==(const time_period& other) const;
    bool operator!=(const time_period& other) const { return !(*this == other); }
    bool operator<=(const time_period& other) const;
    // Whether this period can be built from bars of other.
    bool isDivisibleTime(const time_period& other) const;
    static bool isEndofDay(time_t t);

    char unit() const { return m_unit; }
    int count() const { return m_count; }
    int extra() const { return m_extra; }
    namePeriod toNamePeriod() const;
    bool isTicks() const { return m_unit == 'I' && m_count == 0; }

private:
    static int nominalLength(char unit, int count);

    char m_unit;
    int32_t m_count;
    int32_t m_extra;
    int32_t m_length;
};
#pragma pack(pop)
static_assert(sizeof(time_period) == 13, "time_period");

enum { WORK_PERIOD_COUNT = 22, FX_PERIOD_NAME_COUNT = 24, FX_PERIOD_CUSTOM = 23 };

// The periods the price series derive their lists from, with their text keys.
struct workPeriodEntry
{
    const char* key;
    const char* english;
    namePeriod period;
};
extern const workPeriodEntry arrPeriod[WORK_PERIOD_COUNT];
extern const char* const NAME_FX_TIME_PERIODS_ENG[FX_PERIOD_NAME_COUNT];

// The bar label of t (also written back into t); 0 for a negative t.
time_t cutOffTimeInStep(time_t& t, const time_period& period, int step);
bool isBorderTime(time_t t, const time_period& period, time_t& label);
bool checkDisableInterval(time_t t);
bool checkDisableDayInterval(time_t t, bool& sunday);
bool createNewCandle(time_t t, const time_period& period, bool& sunday);
bool updateCandle(time_t t, const time_period& period, bool& sunday);
// Folds a tick into a live candle: close, volume, low and high.
void refreshCandle(fxtrCandle& candle, double price, double volume);
void combineCandle(fxtrCandle* a, const fxtrCandle* b);
void copyCandle(const fxtrCandle* a, fxtrCandle* b);

// 0 and the period for a known token; 1 otherwise.
int convertServerInterval(const char* token, time_period& period);
// The token of a period, or null when the server has none for it.
const char* convertInterval(const time_period& period);
// Seconds of "hh:mm:ss" and "dd/mm/yyyy"; -1 when either text is missing,
// has the wrong length, a non-digit where a digit belongs, or a field out of range.
time_t getTimeFromStr(const char* time, const char* date);
time_t getDateTimeToLong(const QDateTime& moment);
void parserTime_t(time_t t, tm* out);
int getIntervalForName(const char* name);
bool isIdenticalName(const coreNameInstrument& a, const coreNameInstrument& b);
