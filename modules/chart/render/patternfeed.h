// A self-contained feed of chart patterns for tests: a file of pattern
// lines turned into price series of six points each.
#pragma once

#include "modkit/records/dparecords.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One pattern line with every field by position, empty fields included.
class AutoChartistRecord
{
public:
    AutoChartistRecord() = default;
    explicit AutoChartistRecord(const QString& line);
    AutoChartistRecord(const AutoChartistRecord&) = default;
    AutoChartistRecord& operator=(const AutoChartistRecord&) = default;
    // A line short of fields or with a number that does not read changes nothing.
    AutoChartistRecord& operator<<(const QString& line);

    struct Time
    {
        QString text;
        int32_t time = -1; // until the feed reads the text
    };

    uint64_t id = 0;
    QString texts[5]; // fields 2 to 6; field 5 is the pattern name
    int32_t integers[3] = {0, 0, 0}; // fields 7, 8 and 9
    double numbers[6] = {0, 0, 0, 0, 0, 0}; // fields 10 to 15
    Time start, end; // fields 16 and 17
    double startPrice = 0, endPrice = 0; // 18 and 19
    Time resistance1, resistance2, support1, support2; // 20 to 23
    double prices[6] = {0, 0, 0, 0, 0, 0}; // 24 to 29
    Time predictionFrom, predictionTo; // 30 and 31
};

class AutoChartistTest
{
public:
    AutoChartistTest();
    virtual ~AutoChartistTest();
    AutoChartistTest(const AutoChartistTest&) = delete;
    AutoChartistTest& operator=(const AutoChartistTest&) = delete;

    // Appends a record per line of the file; nothing when it does not open.
    void Init(const QString& fileName);
    // One series of six points per record.
    void Start();
    // The first series of that display name; null when none.
    fxDataPointArray* CreateInstrument(const coreNameInstrument& instrument);

    const std::vector<AutoChartistRecord>& records() const { return m_records; }
    int seriesCount() const { return int(m_series.size()); }

private:
    struct Series;
    std::vector<AutoChartistRecord> m_records;
    // The feed owns each series with its columns and points.
    std::vector<std::unique_ptr<Series>> m_series;
};
