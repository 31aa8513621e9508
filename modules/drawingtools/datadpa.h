// The drawing tools' reading of a chart's price series: which candle holds a
// time, a candle's fields, the length of one period and the time of a slot
// beyond the last candle. A tool keeps one linked view over the series it is
// drawn on; the view never owns the series' points and re-reads the series'
// header before every query, so it always sees the chart's current data.
#pragma once

#include "modkit/records/dparecords.h"

#include <cstdint>

// The candle field a tool binds to.
enum eCandleField : int32_t {
    CF_OPEN = 0,
    CF_HIGH = 1,
    CF_LOW = 2,
    CF_CLOSE = 3,
    CF_VOLUME = 4,
    CF_VALUE = 5,
    CF_TIME = 6,
    CF_NONE = 8
};

class QString;

// The column name of a field a tool can bind to ("OPEN", "HIGH", "LOW",
// "CLOSE", "VALUE"), empty for any other; and back, CF_NONE for an unknown name.
QString candleFieldName(eCandleField field);
eCandleField candleFieldOf(const QString& name);

// Kept in a namespace of its own: the quote feed's array class of the same
// name is linked into this module as well.
namespace lsdata {

class CDataPointArray
{
public:
    enum { GrowStep = 300, FieldCount = 8 };

    struct FieldPlace
    {
        int32_t field;
        int32_t offset; // -1: the series has no such column
        int32_t type; // DATA_POINT_TYPES
    };

    // A linked view over source (null: an empty view); owner becomes the
    // owner handle of the view's header.
    CDataPointArray(void* owner, fxDataPointArray* source);
    virtual ~CDataPointArray();
    CDataPointArray(const CDataPointArray&) = delete;
    CDataPointArray& operator=(const CDataPointArray&) = delete;

    // 1 for a null view or a count <= 0, else 0.
    int createMapFields(const DATA_POINT_VIEW* columns, int count);
    // Copies the source's period, precision, count and point memory.
    void synchronize();
    long getFirstDateTime();
    long getLastDateTime();

    const fxDataPointArray& record() const { return m_record; }
    fxDataPointArray* source() const { return m_source; }
    const FieldPlace& place(eCandleField field) const { return m_map[field]; }
    int count() const { return m_record.points ? m_record.pointCount : 0; }

protected:
    const char* pointAt(int index) const;
    long timeAt(int index) const;

    int m_growStep = GrowStep;
    int m_allocated = GrowStep;
    int m_pointLimit = GrowStep;
    int m_pointSize = 0;
    fxDataPointArray* m_source = nullptr;
    fxDataPointArray m_record;
    FieldPlace m_map[FieldCount];
};

class CDataDpa : public CDataPointArray
{
public:
    using CDataPointArray::CDataPointArray;

    int getDpaPrecis();
    static bool IsLeapYear(int year);
    static int DayPerMonth(int year, int month);
    static int getAllDay(int year, int months);
    // Seconds of one candle at time: -1 for a negative time.
    int getCountSecond(long time) const;
    // The candle for a time; time moves to that candle's time. -1 without points.
    int findIndexForTime(long& time);
    // 0 and the value, or 1 (out 0) when the field cannot be read there.
    int getValueFromCandle(int index, eCandleField field, double* out);
    float getMaxHigh(int a, int b);
    float getMinLow(int a, int b);
    int findCandleForTime(long time, int fromEnd);
};

} // namespace lsdata
