// The data-point array of one price series: candles of a minute, day, week,
// month or year period, or ticks; the rules by which live candles, finer
// candles and another array's candles are added, merged and combined, and
// the building of a coarser time frame from a finer source.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/quotes/dpa/datapointarray.h"
#include "modules/quotes/timeperiod.h"

class CCandleDpa : public CDataPointArray
{
public:
    // Own memory: grows 300 points at a time up to 300000.
    CCandleDpa(void* handle, const coreNameInstrument& identity, const DATA_POINT_VIEW* columns, int count,
               CDpaCommandSink* sink = nullptr);
    CCandleDpa(void* handle, const coreNameInstrument& identity, fxDataPointArray* source,
               CDpaCommandSink* sink = nullptr);

    static const DATA_POINT_VIEW* candleView();
    static const DATA_POINT_VIEW* tickView();
    enum { CandleColumns = 6, TickColumns = 3 };

    bool isTickArray() const;
    int updateCandle(const fxtrCandle* candle, bool flag);
    int addCandle(const fxtrCandle* candle, bool replaceLast);
    int updateCandleValue(char* point, const fxtrCandle* candle, bool delta);
    void combineCandle(fxtrCandle* target, const fxtrCandle* candle, bool delta) const;
    int createDataForTimeFrame(const fxDataPointArray* source, const time_period& period,
                               const coreLimitTimeForData& limits);
    int updateForTimeFrame(const fxDataPointArray* source, int first, const time_period& period,
                           const coreLimitTimeForData& limits);
    void combineCandleData(CCandleDpa* other);
    static bool isEnableTimeCandle(int32_t t, const coreLimitTimeForData& limits);
    void inicLastCandle();
    const fxtrCandle& lastCandle() const { return m_last; }

private:
    bool candleLabel(const fxtrCandle& point, const time_period& period, fxtrCandle& out) const;

    fxtrCandle m_last;
    // Time of the source candle last folded in by the time-frame functions.
    int32_t m_lastSourceTime = -1;
};
