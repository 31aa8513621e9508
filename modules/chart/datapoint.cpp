/*
 * Gives the chart's packed point records zeroed defaults and memberwise copies. A derived record
 * lets its direct base copy the time and the other inherited fields, then copies its own. A field
 * added to a record therefore needs its own entry in that record's constructor, copy constructor
 * and assignment.
 */
#include "modules/chart/datapoint.h"

CDataPoint::CDataPoint() : time(0)
{
}
CDataPoint::CDataPoint(const CDataPoint& other) : time(other.time)
{
}
CDataPoint& CDataPoint::operator=(const CDataPoint& other)
{
    time = other.time;
    return *this;
}

CPlotDataPoint::CPlotDataPoint() : value(0)
{
}
CPlotDataPoint::CPlotDataPoint(const CPlotDataPoint& other) : CDataPoint(other), value(other.value)
{
}
CPlotDataPoint& CPlotDataPoint::operator=(const CPlotDataPoint& other)
{
    CDataPoint::operator=(other);
    value = other.value;
    return *this;
}

CPlotDataPointVolume::CPlotDataPointVolume() : volume(0)
{
}
CPlotDataPointVolume::CPlotDataPointVolume(const CPlotDataPointVolume& other)
    : CPlotDataPoint(other), volume(other.volume)
{
}
CPlotDataPointVolume& CPlotDataPointVolume::operator=(const CPlotDataPointVolume& other)
{
    // One call covers two levels: the base assignment copies time through CDataPoint and then
    // value, which leaves only volume.
    CPlotDataPoint::operator=(other);
    volume = other.volume;
    return *this;
}

CDoublePlotDataPoint::CDoublePlotDataPoint() : first(0), second(0)
{
}
CDoublePlotDataPoint::CDoublePlotDataPoint(const CDoublePlotDataPoint& other)
    : CDataPoint(other), first(other.first), second(other.second)
{
}
CDoublePlotDataPoint& CDoublePlotDataPoint::operator=(const CDoublePlotDataPoint& other)
{
    CDataPoint::operator=(other);
    first = other.first;
    second = other.second;
    return *this;
}

// With one-byte packing, kind sits at byte 12 and index at byte 13, which makes the 17 bytes.
// Index is thus not aligned, so read it through the record and not through a plain int32_t
// pointer.
CFractalDataPoint::CFractalDataPoint() : up(0), down(0), kind(0), index(0)
{
}
CFractalDataPoint::CFractalDataPoint(const CFractalDataPoint& other)
    : CDataPoint(other), up(other.up), down(other.down), kind(other.kind), index(other.index)
{
}
CFractalDataPoint& CFractalDataPoint::operator=(const CFractalDataPoint& other)
{
    CDataPoint::operator=(other);
    up = other.up;
    down = other.down;
    kind = other.kind;
    index = other.index;
    return *this;
}

CCandleDataPoint::CCandleDataPoint() : open(0), high(0), low(0), close(0), volume(0)
{
}
CCandleDataPoint::CCandleDataPoint(const CCandleDataPoint& other)
    : CDataPoint(other), open(other.open), high(other.high), low(other.low), close(other.close), volume(other.volume)
{
}
CCandleDataPoint& CCandleDataPoint::operator=(const CCandleDataPoint& other)
{
    // Only saves work: the fields are plain values, so copying a record onto itself would change
    // nothing.
    if (this == &other)
        return *this;
    CDataPoint::operator=(other);
    open = other.open;
    high = other.high;
    low = other.low;
    close = other.close;
    volume = other.volume;
    return *this;
}
