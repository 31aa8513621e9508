// Chart-pattern records: the 172-byte point of a pattern series, the text
// line it is read from, and the pattern-type names.
#pragma once

#include "modules/chart/datapoint.h"

#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
class CAutoChartistDataPoint : public CPlotDataPoint
{
public:
    enum PatternType : int {
        Triangle,
        AscendingTriangle,
        DescendingTriangle,
        Rectangle,
        ChannelUp,
        ChannelDown,
        RisingWedge,
        FallingWedge,
        HeadAndShoulders,
        InverseHeadAndShoulders,
        DoubleTop,
        DoubleBottom,
        TripleTop,
        TripleBottom,
        Flag,
        Pennant
    };

    CAutoChartistDataPoint();
    explicit CAutoChartistDataPoint(const QString& line);
    // Copied as its bytes: member-wise copies would read the packed 8-byte
    // fields as if they were aligned.
    CAutoChartistDataPoint(const CAutoChartistDataPoint& other);
    CAutoChartistDataPoint& operator=(const CAutoChartistDataPoint& other);
    // Fills the record from a pattern line; a line that is empty, short of
    // fields or holds a field that does not read changes nothing.
    CAutoChartistDataPoint& operator<<(const QString& line);

    uint64_t id;
    int32_t kind; // 0 a continuation pattern, 1 any other
    int32_t integerA;
    int32_t integerC;
    double numbers[6];
    int32_t startTime;
    int32_t endTime;
    double startPrice;
    double endPrice;
    int32_t resistanceTime1;
    int32_t resistanceTime2;
    int32_t supportTime1;
    int32_t supportTime2;
    double resistancePrice1;
    double resistancePrice2;
    double supportPrice1;
    double supportPrice2;
    double predictionPriceFrom;
    double predictionPriceTo;
    int32_t predictionTimeFrom;
    int32_t predictionTimeTo;
};
#pragma pack(pop)
static_assert(sizeof(CAutoChartistDataPoint) == 172, "CAutoChartistDataPoint");
// The base's time and value come first; the compiler lays a derived class
// without virtual functions out in order, which these checks hold it to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CAutoChartistDataPoint, id) == 8, "CAutoChartistDataPoint.id");
static_assert(offsetof(CAutoChartistDataPoint, numbers) == 28, "CAutoChartistDataPoint.numbers");
static_assert(offsetof(CAutoChartistDataPoint, startPrice) == 84, "CAutoChartistDataPoint.startPrice");
static_assert(offsetof(CAutoChartistDataPoint, resistancePrice1) == 116, "CAutoChartistDataPoint.resistancePrice1");
static_assert(offsetof(CAutoChartistDataPoint, predictionTimeTo) == 168, "CAutoChartistDataPoint.predictionTimeTo");
#pragma GCC diagnostic pop

// The record with what the base drops from the line: fields 2 to 5 and integer B.
class CAutoChartistDataPointEx : public CAutoChartistDataPoint
{
public:
    CAutoChartistDataPointEx();
    explicit CAutoChartistDataPointEx(const QString& line);
    CAutoChartistDataPointEx& operator<<(const QString& line);

    // The type named by the record's pattern name; Triangle for any other name.
    static PatternType GetPatternType(const CAutoChartistDataPointEx& record);
    // The name of a type; empty for any other value.
    static QString TypeToString(int type);

    QString texts[4]; // fields 2, 3, 4 and 5 (the pattern name)
    int32_t integerB = 0;
};

namespace my {
// The next field of a strtok walk read as a decimal number with a point as
// separator, in every locale; 0 when there is none.
double atof(char* text, const char* separators);
} // namespace my

namespace PatternLine {
// "%d-%d-%d %d:%d:%d" in UTC; false when the text does not match or the moment is not valid.
bool ParseTime(const QString& text, int32_t& out);
// A decimal number in the C form, surrounding blanks allowed; false when the whole text does not read.
bool ParseNumber(const QString& text, double& out);
} // namespace PatternLine
