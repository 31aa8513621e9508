// The drawing tools' reading of a chart's price series: which candle holds a
// time, a candle's fields, the length of one period and the time of a slot
// beyond the last candle. A tool keeps one linked view over the series it is
// drawn on; the view never owns the series' points and re-reads the series'
// header before every query, so it always sees the chart's current data.
// An array may instead hold points of its own, in memory of a fixed size
// that it never enlarges; nothing in the terminal makes one.
#pragma once

#include "modkit/records/dparecords.h"

#include <cstdint>
#include <vector>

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

// One point of a series of the module's own: a time and a value.
struct indDataIndicator
{
    int32_t time;
    float value;
};
static_assert(sizeof(indDataIndicator) == 8, "indDataIndicator");

// The view of such a series: "TIME" and "VALUE", then four empty entries.
extern const DATA_POINT_VIEW arrViewData[6];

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
    // Memory of its own for GrowStep points: of pointSize bytes, or laid out
    // by the view. Throws when the memory cannot be had.
    CDataPointArray(void* owner, const coreNameInstrument& instrument, int pointSize, int limit);
    CDataPointArray(void* owner, const coreNameInstrument& instrument, const DATA_POINT_VIEW* columns, int count,
                    int limit);
    virtual int freeMemoForObject();
    virtual ~CDataPointArray();
    CDataPointArray(const CDataPointArray&) = delete;
    CDataPointArray& operator=(const CDataPointArray&) = delete;

    // 1 for a null view or a count <= 0, else 0.
    int createMapFields(const DATA_POINT_VIEW* columns, int count);
    // Copies the source's period, precision, count and point memory.
    void synchronize();
    long getFirstDateTime();
    long getLastDateTime();

    // Own memory: room for the allocated points, zeroed and empty; 1 when
    // there is none to be had (the old memory is gone either way).
    int inicMemoForData();
    // The record's view becomes a copy of the columns; 1 for none or no memory.
    int copyDataView(const DATA_POINT_VIEW* columns, int count);
    // Removes a point of an own array; nothing for a linked one or an index outside.
    void deleteOne(long index);
    // The zeroed slot after the last point, null when the memory is full or not own.
    unsigned char* getFirstFree();
    // The point written into the free slot after `after`; null when there is none.
    unsigned char* getFreePosAfter(unsigned char* after, const unsigned char* point);
    // Appends a point of pointSize bytes: 1, or 0 for a linked or full array.
    int addInEndList(const unsigned char* point);
    void setStartCommand(int) {}
    void setStopCommand(int) {}
    int ReInicMemoForData(int, bool) { return 0; }
    // The memory is never enlarged or moved.
    int shiftMemo() { return 0; }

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

private:
    void initOwn(void* owner, const coreNameInstrument& instrument, int limit);
    std::vector<unsigned char> m_memory;
    std::vector<DATA_POINT_VIEW> m_view;
};

class CDataDpa : public CDataPointArray
{
public:
    using CDataPointArray::CDataPointArray;
    // Own memory laid out as a time and a value (arrViewData), limit 300.
    CDataDpa(void* owner, const coreNameInstrument& instrument);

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
    // Appends a point of an own array: 1, or 0 when refused.
    int addData(const indDataIndicator* point);
    // Point index takes the time and value (an index past the last appends);
    // the point written, or null for a negative index or a refused append.
    unsigned char* addInicData(int index, long time, float value);
};

} // namespace lsdata
