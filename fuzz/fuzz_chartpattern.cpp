// A chart-pattern line from outside the system: the record reader (fields
// split strtok-like), its extended form and the by-position reader of the
// test feed, each on the same bytes.
#include "modkit/module/module.h"
#include "modules/chart/render/patternfeed.h"
#include "modules/chart/render/patternrecord.h"

#include <QString>

#include <cstddef>
#include <cstdint>

CModule* GetModule()
{
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    CAutoChartistDataPoint point(line);
    CAutoChartistDataPointEx extended(line);
    (void)CAutoChartistDataPointEx::GetPatternType(extended);
    (void)CAutoChartistDataPointEx::TypeToString(int(point.kind) + int(size % 20));
    AutoChartistRecord record(line);
    int32_t time = 0;
    (void)PatternLine::ParseTime(record.start.text, time);
    return 0;
}
