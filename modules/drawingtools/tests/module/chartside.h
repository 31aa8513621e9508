// The chart's side of the drawing-tools protocol: a price series as a chart
// window holds it, and the records of 4500 and 4510 filled as a chart
// window fills them (zeroed, its own arrays, an item buffer of the size the
// tool announced).
#pragma once

#include "modkit/records/dparecords.h"
#include "modkit/records/linestudyrecords.h"

#include <cstring>
#include <vector>

namespace charttest {
#pragma pack(push, 1)
struct Candle
{
    int32_t time;
    float open;
    float high;
    float low;
    float close;
};
#pragma pack(pop)

// A candle series: TIME, OPEN, HIGH, LOW, CLOSE.
struct Series
{
    DATA_POINT_VIEW columns[5];
    std::vector<Candle> candles;
    fxDataPointArray record;

    Series(char letter, int32_t count, int32_t precision, const std::vector<int32_t>& times, float close = 1.3f)
    {
        std::memset(columns, 0, sizeof(columns));
        const char* names[5] = {"TIME", "OPEN", "HIGH", "LOW", "CLOSE"};
        for (int i = 0; i < 5; ++i) {
            columns[i].type = i == 0 ? DPT_INT32 : DPT_FLOAT;
            std::strcpy(columns[i].name, names[i]);
        }
        for (int32_t t : times)
            candles.push_back({t, close, close, close, close});
        std::memset(&record, 0, sizeof(record));
        record.instrument.period.letter = letter;
        record.instrument.period.count = count;
        record.columns = columns;
        record.columnCount = 5;
        record.precision = precision;
        record.pointSize = int32_t(sizeof(Candle));
        sync();
    }
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;
    void sync()
    {
        record.points = candles.empty() ? nullptr : candles.data();
        record.pointCount = int32_t(candles.size());
    }
    int32_t last() const { return candles.back().time; }
};

// One 4510 / 4514 exchange of a one-point, one-shape tool.
struct ShapeCall
{
    lsPointShape cp[1];
    lsPointShape outCP[1];
    lsShape shape;
    float item;
    lsControlPointsShapes record;

    explicit ShapeCall(const lsPointShape& point)
    {
        std::memset(this, 0, sizeof(*this));
        cp[0] = point;
        shape.items = &item;
        record.countCP = 1;
        record.cp = cp;
        record.outCP = outCP;
        record.countShapes = 1;
        record.shapes = &shape;
    }
    ShapeCall(const ShapeCall&) = delete;
    ShapeCall& operator=(const ShapeCall&) = delete;
};

inline lsPointShape placed(int32_t time, float value, int32_t index = 0, int32_t indexKind = LS_FROM_FIRST)
{
    return lsPointShape{1, time, index, value, indexKind};
}
} // namespace charttest
