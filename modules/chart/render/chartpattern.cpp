/*
 * Draws a chart pattern as a support and a resistance line with discs at their end points, tests
 * whether the mouse is on one of the lines, and writes the hint for it. Drawing and hit testing
 * both go through CalcData, which turns a record's times and prices into pixels in the shared
 * support and resistance points. Each call overwrites those points, so they have to be used before
 * the next one. On a hit the text is added to the layer's tool tip.
 */
#include "modules/chart/render/chartpattern.h"

#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/patternrecord.h"
#include "modules/chart/render/pointtests.h"
#include "modules/chart/render/timescale.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <locale>
#include <sstream>

namespace {
constexpr int kTolerance = 5;

QString translated(const char* key, const char* english)
{
    // No module, an empty text and the key handed back unchanged all count as untranslated.
    const CVGraphModule* module = GetGraphModule();
    QString value = module ? module->tr(key) : QString();
    if (value.isEmpty() || value == QLatin1String(key))
        value = QLatin1String(english);
    return value;
}

QString displayName(const CVPrimitive* primitive)
{
    if (!primitive || !primitive->array())
        return QString();
    const unsigned short* name = primitive->array()->instrument.name;
    const int capacity = int(sizeof(primitive->array()->instrument.name) / sizeof(name[0]));
    int length = 0;
    // Bounded by the field size, so a name that fills the field without a terminator is not read
    // past its end.
    while (length < capacity && name[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

QString columnName(const CVPrimitive* primitive, int column)
{
    const fxDataPointArray* array = primitive ? primitive->array() : nullptr;
    if (!array || !array->columns || column >= array->columnCount)
        return QString();
    const char* name = array->columns[column].name;
    return QString::fromLocal8Bit(name, int(strnlen(name, sizeof(array->columns[column].name))));
}

QString price(double value)
{
    return QString::number(value, 'f', 4);
}

QString when(int32_t time)
{
    return QString::fromLatin1(PatternText::strftime(long(time)));
}
} // namespace

// Writes the time and then day.month.year in the system's local zone, whereas the first lines of
// the hint use UTC. The classic locale fixes the layout of the time part. A failed conversion or
// write gives an empty text.
QByteArray PatternText::strftime(const long& time)
{
    const std::time_t moment = time;
    std::tm local;
    if (!localtime_r(&moment, &local))
        return QByteArray();
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const char pattern[] = "%X %d.%m.%Y";
    const auto& facet = std::use_facet<std::time_put<char>>(out.getloc());
    const auto end = facet.put(std::ostreambuf_iterator<char>(out), out, ' ', &local, pattern, pattern + sizeof(pattern) - 1);
    if (end.failed())
        return QByteArray();
    return QByteArray::fromStdString(out.str());
}

ChrtPattern::ChrtPattern(CVGraphLayer* layer, CVTimeScale* timeScale, CVPrimitive* primitive)
    : m_layer(layer), m_timeScale(timeScale), m_primitive(primitive)
{
}

// Any name other than "Triangle" gets the base pattern, so the result is never null.
std::shared_ptr<ChrtPattern> ChrtPattern::Create(const QString& name, CVGraphLayer* layer, CVTimeScale* timeScale,
                                                 CVPrimitive* primitive)
{
    if (name == QLatin1String("Triangle"))
        return std::make_shared<ChrtTriangle>(layer, timeScale, primitive);
    return std::make_shared<ChrtPattern>(layer, timeScale, primitive);
}

// Pixel rows grow downwards, so the height above the minimum is subtracted from the bottom. With
// bottom 199, minimum 1.0 and 100 pixels per unit, 1.5 lands at 200 - 50 = 150.
float ChrtPattern::CalcY(float value) const
{
    return float(m_layer->rcLayer.bottom() + 1) - (value - m_layer->localMin) * m_layer->pixelsPerUnit;
}

// Price at time t on the straight line through two points, also beyond them: from (100, 1) and
// (200, 2), time 225 gives 2.25.
float ChrtPattern::CalcY(float t, float t1, float p1, float t2, float p2) const
{
    // Equal times would divide by zero. The tolerance grows with the times because floats get
    // coarser: near 1.6 billion seconds neighbouring floats are 128 apart, and times up to about
    // 190 apart count as equal.
    if (std::fabs(t1 - t2) <= 1.1920929e-07f * std::max(std::fabs(t1), std::fabs(t2)))
        return p1;
    return p1 + (t - t1) * (p2 - p1) / (t2 - t1);
}

// Gives the middle of the time's slot. With left 0, width 800, 100 visible slots of width 8 and
// first slot 50, slot 60 gives 4 + 10 * 800 / 100 = 84.
float ChrtPattern::CalcX(int time) const
{
    const int n = m_layer->visibleSlots;
    if (n == 0 || !m_timeScale)
        return 0;
    int count = 0;
    const int kind = m_primitive ? m_primitive->GetTimeInterval(count) : 0;
    const int s = m_timeScale->GetTimePos(time, kind);
    const int left = m_layer->rcLayer.left();
    const int64_t width = int64_t(m_layer->rcLayer.right() + 1 - left);
    // The product is formed in 64 bits so that a slot far outside the view does not overflow; the
    // division drops fractions of a pixel.
    return float(left) + 0.5f * m_layer->slotWidth + float(int64_t(s - m_layer->firstSlot) * width / n);
}

void ChrtPattern::CalcData(const CAutoChartistDataPoint* record, bool extended)
{
    auto line = [&](PointF* points, int32_t t1, int32_t t2, double p1, double p2) {
        if (!extended) {
            points[0] = {CalcX(t1), CalcY(float(p1))};
            points[1] = {CalcX(t2), CalcY(float(p2))};
            return;
        }
        // An extended line is lengthened by a quarter of its time span at both ends: times 1000
        // and 1400 become 900 and 1500. The prices there are extrapolated, which keeps the slope.
        const double g = std::fabs(std::fabs(double(t1)) - std::fabs(double(t2))) * 0.25;
        const float e1 = float(t1 - g), e2 = float(t2 + g);
        const float q1 = CalcY(e1, float(t1), float(p1), float(t2), float(p2));
        const float q2 = CalcY(e2, float(t1), float(p1), float(t2), float(p2));
        points[0] = {CalcX(int(e1)), CalcY(q1)};
        points[1] = {CalcX(int(e2)), CalcY(q2)};
    };
    line(support, record->supportTime1, record->supportTime2, record->supportPrice1, record->supportPrice2);
    line(resistance, record->resistanceTime1, record->resistanceTime2, record->resistancePrice1,
         record->resistancePrice2);
}

void ChrtPattern::Draw(QPainter& painter, CDataPoint* point, int&, int)
{
    const auto* record = static_cast<const CAutoChartistDataPoint*>(point);
    if (!record || !m_primitive)
        return;
    const QPen& pen = m_primitive->pens[0];
    painter.setPen(pen);
    const QBrush saved = painter.brush();
    painter.setBrush(QBrush(pen.color()));
    // The lines are drawn extended, while the second call below restores the record's own points
    // for the discs.
    CalcData(record, true);
    if (m_primitive->penStyle != 0) {
        painter.drawLine(int(support[0].x), int(support[0].y), int(support[1].x), int(support[1].y));
        painter.drawLine(int(resistance[0].x), int(resistance[0].y), int(resistance[1].x), int(resistance[1].y));
    }
    CalcData(record, false);
    // Without a pen the discs have no outline.
    if (m_primitive->penStyle == 0)
        painter.setPen(Qt::NoPen);
    // Starting two pixels before the point makes the 5 by 5 box centred on it: 100 covers 98 to
    // 102.
    for (const PointF& at : {support[0], support[1], resistance[0], resistance[1]})
        painter.drawEllipse(QRect(int(at.x - 2), int(at.y - 2), 5, 5));
    if (m_primitive->penStyle == 0)
        painter.setPen(pen);
    painter.setBrush(saved);
}

bool ChrtPattern::IsUnderMouse(const QPoint& point, int& index)
{
    if (!m_layer || !m_primitive)
        return false;
    const int n = m_layer->visibleSlots;
    const int width = m_layer->rcLayer.right() + 1 - m_layer->rcLayer.left();
    if (width <= 0)
        return false;
    // Reverses CalcX, with 0.5 added to round to the nearest slot. In its example, x = 84 gives 80
    // * 100 / 800 = 10, and with first slot 50 that is slot 60 again.
    const int k = int(double(n) * (point.x() - m_layer->rcLayer.left() - m_layer->slotWidth / 2) / width + 0.5);
    const int s = m_layer->firstSlot + k;
    if (s < 0 || s >= m_primitive->GetPosSize())
        return false;
    // The record shown in the slot, or the nearest filled slot before it.
    const int h = m_primitive->GetNearestLowPosition(s);
    if (h < 0)
        return false;
    const int pos = m_primitive->GetPos(h);
    const unsigned char* bytes = m_primitive->GetDataPoint(pos);
    // The array's points must be at least as large as the record, or the copy below would read
    // beyond the point.
    if (!bytes || !m_primitive->array() || m_primitive->array()->pointSize < int(sizeof(CAutoChartistDataPoint)))
        return false;
    CAutoChartistDataPoint record;
    std::memcpy(static_cast<void*>(&record), bytes, sizeof(record));
    // Tests the extended lines, as those are the ones Draw shows.
    CalcData(&record, true);
    auto at = [](const PointF& p) { return QPoint(int(p.x), int(p.y)); };
    const bool hit = Util::Point::InLine(at(support[0]), at(support[1]), point, kTolerance)
                     || Util::Point::InLine(at(resistance[0]), at(resistance[1]), point, kTolerance);
    if (hit)
        MakeHint(&record);
    // Set on a miss as well, so callers must go by the return value and not by the index.
    m_primitive->m_nIndexUnderMouse = pos;
    index = pos;
    return hit;
}

void ChrtPattern::MakeHint(const CAutoChartistDataPoint* record)
{
    const int decimals = PriceDecimals(m_layer->point);
    // The record's own time is shown in UTC, while the times in the block below go through when()
    // and come out in local time.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(record->time, Qt::UTC);
    const QString date = QLocale::c().toString(moment, translated("G0ddMMyyyy", "M/d/yyyy"));
    const QString time = QLocale::c().toString(moment, translated("G0hhmmss", "h:mm:ss"));
    const QString head = displayName(m_primitive) + QLatin1Char('\n') + date + QLatin1Char('\n') + time
                         + QLatin1Char('\n') + columnName(m_primitive, 1) + QLatin1Char(' ')
                         + QString::number(double(record->value), 'f', decimals);
    const QString block =
        QStringLiteral("Pattern Start Time: ") + when(record->startTime) + QStringLiteral("\nPattern End Time: ")
        + when(record->endTime) + QStringLiteral("\nPattern Start Price: ") + price(record->startPrice)
        + QStringLiteral(". Pattern End Price: ") + price(record->endPrice) + QStringLiteral("\nResistance line #0: (")
        + when(record->resistanceTime1) + QStringLiteral(", ") + price(record->resistancePrice1)
        + QStringLiteral(")\nResistance line #0: (") + when(record->resistanceTime2) + QStringLiteral(", ")
        + price(record->resistancePrice2) + QStringLiteral(")\nSupport line #0: (") + when(record->supportTime1)
        + QStringLiteral(", ") + price(record->supportPrice1) + QStringLiteral(")\nSupport line #1: (")
        + when(record->supportTime2) + QStringLiteral(", ") + price(record->supportPrice2)
        + QStringLiteral(")\nPrediction Time From: ") + when(record->predictionTimeFrom)
        + QStringLiteral("\nPrediction Time To: ") + when(record->predictionTimeTo)
        + QStringLiteral("\nPrediction Price From: ") + price(record->predictionPriceFrom)
        + QStringLiteral(". Prediction Price To: ") + price(record->predictionPriceTo);
    // Appended, not replaced, so several patterns under the mouse each keep their text, parted by
    // a blank line.
    QString& tip = m_layer->toolTip;
    if (!tip.isEmpty())
        tip += QStringLiteral("\n\n");
    tip += head + QStringLiteral("\n\n") + block;
}

// A triangle is drawn and hit-tested exactly like the base pattern.
void ChrtTriangle::Draw(QPainter& painter, CDataPoint* record, int& column, int row)
{
    ChrtPattern::Draw(painter, record, column, row);
}

bool ChrtTriangle::IsUnderMouse(const QPoint& point, int& index)
{
    return ChrtPattern::IsUnderMouse(point, index);
}
