// Data-point arrays made up for the chart's tests and benchmarks: a header,
// its column descriptors and its points, owned together.
#pragma once

#include "modkit/records/dparecords.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace charttest {

class SyntheticArray
{
public:
    // Columns as {type, name}; the record size is the sum of their widths.
    explicit SyntheticArray(std::vector<std::pair<int, QString>> columns, int recordSize = -1);

    fxDataPointArray* array() { return &m_header; }
    // Appends zeroed points and answers the first new one's index.
    int grow(int count);
    void setInt(int index, int offset, int32_t value);
    void setFloat(int index, int offset, float value);
    int offsetOf(const QString& name) const;
    void setName(const QString& name, const char* quoteType, char letter, int count);
    // Drops the point memory (the array stays described).
    void dropPoints();

private:
    fxDataPointArray m_header;
    std::vector<DATA_POINT_VIEW> m_columns;
    std::vector<unsigned char> m_points;
    std::vector<std::pair<int, QString>> m_described;
};

// Candles {TIME, OPEN, HIGH, LOW, CLOSE, VOLUME}: n points from start, step
// seconds apart, closes at base + i / 100.
std::unique_ptr<SyntheticArray> candles(int n, int start = 1262304000, int step = 86400, double base = 1.3);
// Candles of a random walk from base, a fixed seed giving the same walk.
std::unique_ptr<SyntheticArray> walk(int n, int start, int step, double base, unsigned seed);
// A moving average of a candle array's closes over `period` points, at its times.
std::unique_ptr<SyntheticArray> movingAverage(const SyntheticArray& candles, int period);
// Ticks {TIME, VALUE, VOLUME}.
std::unique_ptr<SyntheticArray> ticks(int n, int start = 1262304000, int step = 1, double base = 1.3);
// An indicator line {TIME, VALUE}.
std::unique_ptr<SyntheticArray> values(int n, int start = 1262304000, int step = 86400, double base = 1.3);
// Markers {TIME, VALUE, SIGN (byte), POSITION}.
std::unique_ptr<SyntheticArray> markers(int n, int start = 1262304000, int step = 86400);

} // namespace charttest
