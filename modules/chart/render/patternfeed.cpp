/*
 * Reads comma-separated pattern lines into records by field position, then builds one in-memory
 * price series per record and finds a series by name. Init has to run before Start, which walks
 * the records loaded so far, and a lookup sees just the series Start has made. Times stay as text
 * until Start reads them and writes the result back into the record. The headers handed out point
 * into buffers the feed owns, so they are valid only while it lives.
 */
#include "modules/chart/render/patternfeed.h"

#include "modules/chart/model/vmdataline.h"
#include "modules/chart/render/patternrecord.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {
constexpr int kFields = 31;
constexpr int kColumns = 100;
constexpr int kPoints = 6;

// An empty field keeps its place and reads 0.
bool parseInt(const QString& text, int32_t& out)
{
    if (text.trimmed().isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok)
        out = value;
    return ok;
}

bool parseNumber(const QString& text, double& out)
{
    if (text.trimmed().isEmpty()) {
        out = 0;
        return true;
    }
    return PatternLine::ParseNumber(text, out);
}

// A time of -1 marks text not yet read, so a later call returns at once when the first one
// succeeded; text that fails leaves the -1 in place.
bool readTime(AutoChartistRecord::Time& field)
{
    if (field.time != -1)
        return true;
    int32_t seconds = 0;
    if (!PatternLine::ParseTime(field.text, seconds))
        return false;
    field.time = seconds;
    return true;
}
} // namespace

// The header holds raw pointers into the two vectors, so neither may be resized once Start has set
// those pointers.
struct AutoChartistTest::Series
{
    fxDataPointArray header;
    std::vector<DATA_POINT_VIEW> columns;
    std::vector<unsigned char> points;
};

AutoChartistRecord::AutoChartistRecord(const QString& line)
{
    *this << line;
}

AutoChartistRecord& AutoChartistRecord::operator<<(const QString& line)
{
    const QStringList f = line.split(QLatin1Char(','));
    if (f.size() < kFields)
        return *this;
    // Fields go into a fresh record that replaces this one at the end, so a failure halfway
    // changes nothing. The id must be present, while the other numbers may be empty.
    AutoChartistRecord read;
    bool ok = !f[0].trimmed().isEmpty();
    bool idOk = false;
    read.id = f[0].trimmed().toULongLong(&idOk, 10);
    ok = ok && idOk;
    for (int i = 0; i < 5; ++i)
        read.texts[i] = f[1 + i];
    for (int i = 0; i < 3; ++i)
        ok = ok && parseInt(f[6 + i], read.integers[i]);
    for (int i = 0; i < 6; ++i)
        ok = ok && parseNumber(f[9 + i], read.numbers[i]);
    // Times are kept as text here, so a malformed one does not reject the line.
    read.start.text = f[15];
    read.end.text = f[16];
    ok = ok && parseNumber(f[17], read.startPrice) && parseNumber(f[18], read.endPrice);
    read.resistance1.text = f[19];
    read.resistance2.text = f[20];
    read.support1.text = f[21];
    read.support2.text = f[22];
    for (int i = 0; i < 6; ++i)
        ok = ok && parseNumber(f[23 + i], read.prices[i]);
    read.predictionFrom.text = f[29];
    read.predictionTo.text = f[30];
    if (ok)
        *this = read;
    return *this;
}

AutoChartistTest::AutoChartistTest() = default;
AutoChartistTest::~AutoChartistTest() = default;

void AutoChartistTest::Init(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd())
        m_records.emplace_back(in.readLine());
}

void AutoChartistTest::Start()
{
    for (AutoChartistRecord& record : m_records) {
        auto series = std::make_unique<Series>();
        fxDataPointArray& h = series->header;
        std::memset(&h, 0, sizeof(h));
        const QString& name = record.texts[3];
        const int units = std::min(int(name.size()), 254);
        // The copy writes no terminator: the ending zero comes from the memset above.
        std::memcpy(h.instrument.name, name.utf16(), size_t(units) * 2);
        std::strcpy(h.instrument.symbol, "Bid");
        h.instrument.period.letter = 'D';
        h.instrument.period.count = 1;
        h.dpa = this;
        h.coord.root = this;
        h.show.colorUp = 255;
        h.show.kind = 4;
        h.show.pen = 1;
        h.show.weight = 1;
        h.precision = 4;
        series->columns.assign(kColumns, DATA_POINT_VIEW());
        std::memset(series->columns.data(), 0, series->columns.size() * sizeof(DATA_POINT_VIEW));
        series->columns[0].type = DPT_INT32;
        std::strcpy(series->columns[0].name, "TIME");
        series->columns[1].type = DPT_FLOAT;
        std::strcpy(series->columns[1].name, "VALUE");
        h.columns = series->columns.data();
        h.columnCount = 2;
        // The point size is the sum of both column lengths; at 4 bytes each, 8 bytes times 6
        // points makes a 48-byte buffer.
        h.pointSize = CVMDataLine::GetFieldLen(DPT_INT32) + CVMDataLine::GetFieldLen(DPT_FLOAT);
        series->points.assign(size_t(h.pointSize) * kPoints, 0);
        h.points = series->points.data();
        h.pointCount = kPoints;

        struct Point
        {
            AutoChartistRecord::Time* time;
            double value;
        };
        // Resistance and support alternate between start and end, so the prices go 0, 2, 1, 3: the
        // record keeps both resistance prices before the support prices. The order is fixed, not
        // sorted by time.
        const Point points[kPoints] = {{&record.start, record.startPrice},        {&record.resistance1, record.prices[0]},
                                       {&record.support1, record.prices[2]},     {&record.resistance2, record.prices[1]},
                                       {&record.support2, record.prices[3]},     {&record.end, record.endPrice}};
        CVMDataLine line;
        line.Create(&h);
        for (int i = 0; i < kPoints; ++i) {
            readTime(*points[i].time);
            CPlotDataPoint point;
            point.time = points[i].time->time;
            point.value = float(points[i].value);
            line.ReplaceData(i, &point);
        }
        // Moving the unique_ptr leaves the Series where it is, so the pointers inside its header
        // stay valid as the vector grows.
        m_series.push_back(std::move(series));
    }
}

fxDataPointArray* AutoChartistTest::CreateInstrument(const coreNameInstrument& instrument)
{
    // Unit by unit up to the terminating zero; what follows it is not compared.
    const int capacity = int(sizeof(instrument.name) / sizeof(instrument.name[0]));
    for (const auto& series : m_series) {
        const unsigned short* a = series->header.instrument.name;
        int i = 0;
        while (i < capacity && a[i] == instrument.name[i] && a[i])
            ++i;
        // The loop stops at a difference or a shared zero, so equality here means both names ended
        // together. "Flag" against "Flags" stops at index 4 with 0 against 's' and does not match.
        if (i == capacity || a[i] == instrument.name[i])
            return &series->header;
    }
    return nullptr;
}
