// The fixed point records of a series: a time and the values of one point,
// laid out as the columns of the point memory of a data-point array and of a
// stored history file (32-bit time, then 32-bit words, no alignment).
#pragma once

#include <cstdint>

#pragma pack(push, 1)

class CDataPoint
{
public:
    CDataPoint();
    CDataPoint(const CDataPoint& other);
    ~CDataPoint() {}
    CDataPoint& operator=(const CDataPoint& other);

    int32_t time;
};

class CPlotDataPoint : public CDataPoint
{
public:
    CPlotDataPoint();
    CPlotDataPoint(const CPlotDataPoint& other);
    ~CPlotDataPoint() {}
    CPlotDataPoint& operator=(const CPlotDataPoint& other);

    float value;
};

class CPlotDataPointVolume : public CPlotDataPoint
{
public:
    CPlotDataPointVolume();
    CPlotDataPointVolume(const CPlotDataPointVolume& other);
    ~CPlotDataPointVolume() {}
    CPlotDataPointVolume& operator=(const CPlotDataPointVolume& other);

    float volume;
};

class CDoublePlotDataPoint : public CDataPoint
{
public:
    CDoublePlotDataPoint();
    CDoublePlotDataPoint(const CDoublePlotDataPoint& other);
    ~CDoublePlotDataPoint() {}
    CDoublePlotDataPoint& operator=(const CDoublePlotDataPoint& other);

    float first;
    float second;
};

class CFractalDataPoint : public CDataPoint
{
public:
    CFractalDataPoint();
    CFractalDataPoint(const CFractalDataPoint& other);
    ~CFractalDataPoint() {}
    CFractalDataPoint& operator=(const CFractalDataPoint& other);

    float up;
    float down;
    unsigned char kind;
    int32_t index;
};

class CCandleDataPoint : public CDataPoint
{
public:
    CCandleDataPoint();
    CCandleDataPoint(const CCandleDataPoint& other);
    ~CCandleDataPoint() {}
    CCandleDataPoint& operator=(const CCandleDataPoint& other);

    float open;
    float high;
    float low;
    float close;
    float volume;
};

#pragma pack(pop)

// The records are copied into and out of point memory byte for byte.
static_assert(sizeof(CDataPoint) == 4, "CDataPoint");
static_assert(sizeof(CPlotDataPoint) == 8, "CPlotDataPoint");
static_assert(sizeof(CPlotDataPointVolume) == 12, "CPlotDataPointVolume");
static_assert(sizeof(CDoublePlotDataPoint) == 12, "CDoublePlotDataPoint");
static_assert(sizeof(CFractalDataPoint) == 17, "CFractalDataPoint");
static_assert(sizeof(CCandleDataPoint) == 24, "CCandleDataPoint");
