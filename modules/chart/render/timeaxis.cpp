// Drawing of the time axis: two rows of labels whose scheme follows the
// visible time span, ticks at their boundaries and grid lines through the areas.
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {
// Calendar fields of a UTC time without a date object per slot.
struct Civil
{
    int64_t day; // days since 1970
    int year;
    int month;
    int hour;
    int minute;
};

Civil civilOf(int64_t t)
{
    Civil c;
    // Integer division cuts toward zero, so negative times are rounded down by hand: t = -1 gives
    // day -1 and 86399 seconds of rest, that is 23:59.
    c.day = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    const int64_t rest = t - c.day * 86400;
    c.hour = int(rest / 3600);
    c.minute = int(rest % 3600 / 60);
    // Days to year and month (proleptic Gregorian).
    const int64_t z = c.day + 719468;
    // Days are counted from 1 March of year 0 in eras of 400 years, 146097 days each, so a leap
    // day comes last in its year. Day 0, 1 January 1970, gives z = 719468, era 4, doe 135080, yoe
    // 369 and doy 306.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March: doy 306 gives 10, January. January and February belong to the
    // next calendar year, hence the 1 added to the year: 369 + 1600 + 1 = 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = int(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    return c;
}

// The inverse of the day arithmetic in civilOf, with January and February counted to the year
// before. For 1970-01-01 the year becomes 1969, doy 306 and doe 135080, and 4 * 146097 + 135080 -
// 719468 = 0.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Calendar periods a date row labels: the period's key of a time and the first second of the next period.
enum class Period { Day, Month, Year };

int64_t periodKey(Period period, int64_t t)
{
    const Civil c = civilOf(t);
    switch (period) {
    case Period::Day: return c.day;
    // The year is part of the key, so equal months of different years differ: December 2023 is
    // 24288, January 2024 is 24289.
    case Period::Month: return int64_t(c.year) * 12 + c.month;
    default: return c.year;
    }
}

int64_t nextPeriodStart(Period period, int64_t t)
{
    const Civil c = civilOf(t);
    switch (period) {
    case Period::Day: return (c.day + 1) * 86400;
    case Period::Month: return daysFromCivil(c.month == 12 ? c.year + 1 : c.year, c.month == 12 ? 1 : c.month + 1, 1) * 86400;
    default: return daysFromCivil(c.year + 1, 1, 1) * 86400;
    }
}

// Consecutive slots mostly share their date: the calendar is worked out
// again only when the day changes.
struct CivilCache
{
    Civil last{INT64_MIN, 0, 0, 0, 0};
    Civil operator()(int64_t t)
    {
        const int64_t day = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
        if (day != last.day)
            last = civilOf(t);
        // The cached hour and minute belong to the time that opened the day, so the copy gets its
        // own.
        Civil c = last;
        const int64_t rest = t - day * 86400;
        c.hour = int(rest / 3600);
        c.minute = int(rest % 3600 / 60);
        return c;
    }
};

QString pattern(const CVGraphModule* module, const char* key, const char* english)
{
    if (!module)
        return QString::fromLatin1(english);
    const QString text = module->tr(key);
    // An empty answer or the key itself is taken as a missing translation.
    return text.isEmpty() || text == QLatin1String(key) ? QString::fromLatin1(english) : text;
}

QString format(int64_t t, const QString& pattern)
{
    // UTC keeps the text in step with civilOf, and the C locale gives English month names whatever
    // the system's language.
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(t, Qt::UTC), pattern);
}

// Writes straight into the layout by reference, so it must not outlive the call of LayoutAxis that
// makes it. Row 0 is the upper row, 1 the lower.
struct Rows
{
    const QFontMetrics& metrics;
    QRect measureIn;
    int yUpper;
    int yLower;
    TimeAxisLayout& out;

    QSize measure(const QString& text) const
    {
        return metrics.boundingRect(measureIn, Qt::AlignLeft | Qt::AlignTop, text).size();
    }
    void label(int x, int row, const QString& text, QSize size) const
    {
        out.labels.push_back({QRect(QPoint(x, row == 0 ? yUpper : yLower), size), row, text});
    }
    void tick(int x, bool full, bool solid) const { out.ticks.push_back({x, full, solid}); }
};
} // namespace

// Answers 0 without a window or layer, and -1 when the layer has no slots or no width.
long CVTimeScale::GetPointTime(const QPoint& point) const
{
    const CVGraphLayer* layer = m_window ? m_window->GetAnyPrimitiveLayer() : nullptr;
    if (!layer)
        return 0;
    const QRect& r = layer->rcLayer;
    const int count = layer->visibleSlots;
    const double width = r.right() - r.left() + 1;
    if (count <= 0 || width <= 0)
        return -1;
    const double slotWidth = width / count;
    // The inverse of the slot centres in LayoutAxis: half a slot is taken off and the result
    // rounded. With left 0, width 100, 10 slots and firstSlot 50, x = 27 gives 2.7, cut to 2, so
    // slot 52, centred at 25.
    const int index = layer->firstSlot + int(count * (point.x() - r.left() - slotWidth / 2) / width + 0.5);
    return GetPosTime(index);
}

bool CVTimeScale::ChangeAutoScrollStatus()
{
    autoScroll = !autoScroll;
    if (m_window)
        m_window->SetAutoscrollPropertyChecked(autoScroll);
    followNewest();
    return autoScroll;
}

void CVTimeScale::followNewest()
{
    if (!autoScroll || !m_window || m_window->m_bLoading)
        return;
    m_window->MoveGraphics2Autopos();
    if (CVGraphModule* module = GetModule())
        module->TextLog().addMessage(QStringLiteral("update"), 5);
    m_window->update();
}

// Works out strip, labels and ticks without painting; Draw paints them. The span between the first
// and last visible slot picks the scheme: under 15 days dates and times, under 200 months and
// perhaps days, from there on years and perhaps months. The date loops keep M, the time that
// opened the current period, and p, the x of its tick; a period's label waits until the next
// boundary, or the end of the loop, shows how much room it has.
void CVTimeScale::LayoutAxis(const QFontMetrics& metrics, TimeAxisLayout& out)
{
    out.labels.clear();
    out.ticks.clear();
    // Stays -1 when there is no layer, which tells Draw to paint the strip's background and
    // nothing more.
    out.separatorY = -1;
    if (!m_window)
        return;
    const int bottom = m_window->height() - m_window->GetScrollBar()->height() - 1;
    const int top = bottom - m_height + 1;
    out.strip = QRect(QPoint(0, top), QPoint(m_window->width() - 1, bottom));
    lastAxisRect = out.strip;

    int left = m_window->m_nLeftScaleWidth;
    int right = out.strip.right() - m_window->m_nRightScaleWidth;
    CVGraphLayer* layer = m_window->GetAnyPrimitiveLayer();
    if (!layer)
        return;
    // Before the layer's first drawing its rectangle is unset: its area's, less the scales, is what it will get.
    int layerWidth = layer->rcLayer.right() - layer->rcLayer.left();
    if (!layer->rcLayer.isValid() && layer->area() && layer->area()->rect.isValid())
        layerWidth = layer->area()->rect.width() - 1 - m_window->m_nLeftScaleWidth - m_window->m_nRightScaleWidth;
    right = left + layerWidth;
    layer->UpdatePaintProperties(QRect(QPoint(left, top), QPoint(right, bottom)));
    out.separatorY = bottom + 1 - m_height / 2;

    const int n = GetPosCount();
    const int first = layer->firstSlot;
    const int count = layer->visibleSlots;
    if (first < 0 || first >= n || count <= 0)
        return;
    int last = first + count - 1;
    // A view reaching past the data ends at the last slot, while count keeps its full width. With
    // 100 slots in all, first 90 and count 20, timeOf answers the time of slot 99 for m from 9 to
    // 19, so the empty part makes no boundary.
    if (last < 0 || last >= n)
        last = n - 1;
    const int64_t L = m_times[size_t(first)], K = m_times[size_t(last)];
    // One cache follows the slots and one the last boundary; a single cache would keep switching
    // between two days.
    CivilCache civilN, civilM;
    const Civil cl = civilOf(L), ck = civilOf(K);
    // Calendar days, not spans of 24 hours: 23:00 to 01:00 counts as 1 day although secs is 7200.
    const int64_t days = ck.day - cl.day;
    const int64_t secs = K - L;
    const float slotWidth = layer->slotWidth;
    // The centre of slot m, computed from the whole width each time so that rounding does not add
    // up; the product is 64-bit to keep it from overflowing.
    auto xOf = [&](int m) { return int(left + slotWidth * 0.5 + int64_t(right - left + 1) * m / count); };
    auto timeOf = [&](int m) { return int64_t(m_times[size_t(std::min(first + m, n - 1))]); };
    const Rows rows{metrics, QRect(0, 0, right - left, bottom - top), top + int(m_height * 0.02), top + int(m_height * 0.5),
                    out};
    const CVGraphModule* module = GetModule();
    auto centred = [&](const QString& text) {
        const QSize size = rows.measure(text);
        rows.label(left + (right - left + 1) / 2 - size.width() / 2, 1, text, size);
    };
    const int xLast = xOf(count - 1);
    // Boundaries of the date rows are found by bisection over ascending slot
    // times, so a row costs its boundaries, not its slots. Times that are not
    // ascending (future slots without a time) are scanned slot by slot.
    bool ascending = true;
    for (int m = 1; m < count && ascending; ++m)
        ascending = timeOf(m) >= timeOf(m - 1);
    // Answers the first slot from the given one on that lies outside the period of since, or count
    // when there is none.
    auto nextBoundary = [&](int from, Period period, int64_t since) {
        if (!ascending) {
            const int64_t key = periodKey(period, since);
            while (from < count && periodKey(period, timeOf(from)) == key)
                ++from;
            return from;
        }
        const int64_t threshold = nextPeriodStart(period, since);
        // Slots before lo lie below the threshold and slots from hi on do not; the two meet at the
        // boundary. With 48 hourly slots starting at 10:00, midnight is slot 14.
        int lo = from, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (timeOf(mid) < threshold)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };

    if (days < 15) {
        if (cl.day == ck.day) {
            centred(format(L, pattern(module, "G0ddMMMyyyy", "dd MMM yyyy")));
        } else {
            const QString dayPattern = pattern(module, "G0ddMMM", "MMM dd");
            int64_t M = L;
            int p = 0;
            bool hasP = false;
            // The part of a day before the first boundary gets no label, since no tick opens it.
            // From Monday 10:00 to Wednesday 15:00, Tuesday is labelled on reaching Wednesday,
            // Wednesday after the loop and Monday not at all.
            for (int m = nextBoundary(1, Period::Day, M); m < count; m = nextBoundary(m + 1, Period::Day, M)) {
                const int64_t N = timeOf(m);
                const int x = xOf(m);
                if (hasP) {
                    const QString text = format(M, dayPattern);
                    const QSize size = rows.measure(text);
                    // The text starts 3 pixels right of its tick. With ticks 50 apart the gap is
                    // 47: a text 40 wide fits, one 47 wide gives way to the bare day number, and
                    // if that is too wide as well the day stays unlabelled. The tick at x is drawn
                    // in each case.
                    const int gap = x - p - 3;
                    if (gap >= size.width() + 1) {
                        rows.label(p + 3, 1, text, size);
                    } else {
                        const QString shortText = format(M, QStringLiteral("dd"));
                        const QSize shortSize = rows.measure(shortText);
                        if (shortSize.width() + 1 < gap)
                            rows.label(p + 3, 1, shortText, shortSize);
                    }
                }
                rows.tick(x, true, true);
                p = x;
                hasP = true;
                M = N;
            }
            if (hasP) {
                const QString text = format(M, dayPattern);
                const QSize size = rows.measure(text);
                if (size.width() + 1 < (xLast - p) - 3)
                    rows.label(p + 3, 1, text, size);
            }
        }
        // The time row: slots after the last candle have no time of day.
        const int64_t lastCandle = m_window->GetCandlesLastTime();
        const QString timePattern = pattern(module, "G0hhmm", "h:mm");
        int64_t M = L, T = 0;
        int p = 0, xLastShown = -1;
        bool pending = false;
        for (int m = 0; m < count; ++m) {
            const int64_t N = timeOf(m);
            if (N > lastCandle)
                continue;
            const int x = xOf(m);
            xLastShown = x;
            if (m == 0)
                continue;
            const Civil cn = civilN(N), cm = civilM(M);
            bool boundary;
            // The longer the span, the coarser the marks: 172800 seconds, two days, takes hours
            // divisible by 6. The comparison is with M, the last boundary, so several slots within
            // 12:00 to 12:59 give one boundary, and daily slots that share one hour give none.
            if (secs > 259200)
                boundary = cn.hour != cm.hour && cn.hour % 12 == 0;
            else if (secs > 129600)
                boundary = cn.hour != cm.hour && cn.hour % 6 == 0;
            else if (secs > 43200)
                boundary = cn.hour != cm.hour && cn.hour % 3 == 0;
            else if (secs > 21600)
                boundary = cn.hour != cm.hour;
            else if (secs > 10800)
                boundary = cn.minute != cm.minute && cn.minute % 30 == 0;
            else if (secs > 3600)
                boundary = cn.minute != cm.minute && cn.minute % 10 == 0;
            else if (secs > 1800)
                boundary = cn.minute != cm.minute && cn.minute % 5 == 0;
            else
                boundary = cn.minute != cm.minute;
            if (!boundary)
                continue;
            // M moves on at each boundary, but p and T only when a tick is drawn.
            M = N;
            if (!pending) {
                rows.tick(x, false, false);
                pending = true;
                p = x;
                T = N;
                continue;
            }
            const QString text = format(T, timePattern);
            const QSize size = rows.measure(text);
            // Label and next tick come together or not at all. With a text 30 wide and p = 100, a
            // boundary at 130 leaves 27 and is passed over; one at 140 leaves 37, so the label
            // goes to 103 and the tick to 140.
            if (size.width() + 1 < x - p - 3) {
                rows.label(p + 3, 0, text, size);
                rows.tick(x, false, false);
                p = x;
                T = N;
            }
        }
        if (pending) {
            const QString text = format(T, timePattern);
            const QSize size = rows.measure(text);
            // Measured to the last slot that has a time of day, not to the end of the strip.
            if (size.width() + 1 < (xLastShown - p) - 3)
                rows.label(p + 3, 0, text, size);
        }
        return;
    }

    if (days < 200) {
        if (cl.year == ck.year && cl.month == ck.month) {
            centred(format(L, pattern(module, "G0MMMMyyyy", "MMMM yyyy")));
        } else {
            const QString monthPattern = pattern(module, "G0MMMyyyy", "MMM yyyy");
            int64_t M = L;
            int p = 0;
            bool hasP = false;
            for (int m = nextBoundary(1, Period::Month, M); m < count; m = nextBoundary(m + 1, Period::Month, M)) {
                const int64_t N = timeOf(m);
                const int x = xOf(m);
                if (hasP) {
                    const QString text = format(M, monthPattern);
                    const QSize size = rows.measure(text);
                    if (x - p < size.width() + 1) {
                        const QString shortText = format(M, QStringLiteral("MMM"));
                        const QSize shortSize = rows.measure(shortText);
                        if (shortSize.width() + 1 < x - p)
                            rows.label(p + 3, 1, shortText, shortSize);
                    } else {
                        rows.label(p + 3, 1, text, size);
                    }
                }
                rows.tick(x, true, false);
                p = x;
                hasP = true;
                M = N;
            }
            if (hasP) {
                const QString text = format(M, monthPattern);
                // The last month is labelled whatever room is left, unlike the last day below.
                rows.label(p + 3, 1, text, rows.measure(text));
            }
        }
        if (days < 70) {
            // From 40 days on the day number stands alone, which needs less room per day.
            const QString dayPattern = days >= 40 ? QStringLiteral("dd") : pattern(module, "G0ddMM", "M/d");
            int64_t M = L;
            int p = 0;
            bool hasP = false;
            for (int m = nextBoundary(1, Period::Day, M); m < count; m = nextBoundary(m + 1, Period::Day, M)) {
                const int64_t N = timeOf(m);
                const int x = xOf(m);
                if (hasP) {
                    const QString text = format(M, dayPattern);
                    const QSize size = rows.measure(text);
                    if (size.width() + 1 < x - p)
                        rows.label(p + 3, 0, text, size);
                }
                rows.tick(x, false, false);
                p = x;
                hasP = true;
                M = N;
            }
            if (hasP) {
                const QString text = format(M, dayPattern);
                const QSize size = rows.measure(text);
                if (size.width() + 1 < xLast - p)
                    rows.label(p + 3, 0, text, size);
            }
        }
        return;
    }

    if (cl.year == ck.year) {
        centred(format(L, QStringLiteral("yyyy")));
    } else {
        int64_t M = L;
        int p = 0, q = 0;
        bool hasP = false, hasQ = false;
        auto yearLabel = [&]() {
            const QString text = format(M, QStringLiteral("yyyy"));
            const QSize size = rows.measure(text);
            // Looks back, not ahead: the text must fit between the last labelled year and this
            // one. With a text 28 wide and years 25 apart, q = 100 and p = 125 leave 22 and the
            // year is skipped; p = 150 leaves 47 and it is written.
            if (hasQ && metrics.horizontalAdvance(text) >= p - q - 3)
                return;
            rows.label(p + 3, 1, text, size);
            q = p;
            hasQ = true;
        };
        for (int m = nextBoundary(1, Period::Year, M); m < count; m = nextBoundary(m + 1, Period::Year, M)) {
            const int64_t N = timeOf(m);
            const int x = xOf(m);
            if (hasP)
                yearLabel();
            rows.tick(x, true, false);
            p = x;
            hasP = true;
            M = N;
        }
        if (hasP)
            yearLabel();
    }
    // Past 699 days the upper row stays empty. These month labels are written without a width
    // test.
    if (days <= 699) {
        int64_t M = L;
        int p = 0;
        bool hasP = false;
        for (int m = nextBoundary(1, Period::Month, M); m < count; m = nextBoundary(m + 1, Period::Month, M)) {
            const int64_t N = timeOf(m);
            const int x = xOf(m);
            if (hasP) {
                const QString text = format(M, QStringLiteral("MMM"));
                rows.label(p + 3, 0, text, rows.measure(text));
            }
            rows.tick(x, false, false);
            p = x;
            hasP = true;
            M = N;
        }
        if (hasP) {
            const QString text = format(M, QStringLiteral("MMM"));
            rows.label(p + 3, 0, text, rows.measure(text));
        }
    }
}

void CVTimeScale::Draw(QPainter& painter)
{
    if (!m_window)
        return;
    const CVGraphArea* area = m_window->GetArea(0);
    // Without areas the scale paints with its own font.
    if (area)
        fontColour = area->properties.FontColor;
    painter.setFont(area ? area->properties.Font : font.font());
    TimeAxisLayout& layout = m_layout;
    // Comes after setFont, since the label sizes are measured with the painter's font.
    LayoutAxis(QFontMetrics(painter.font()), layout);
    painter.fillRect(layout.strip, QColor::fromRgb(QRgb(backgroundColour)));
    if (layout.separatorY < 0)
        return;
    const QColor grid = QColor::fromRgb(QRgb(gridColour));
    painter.setPen(grid);
    painter.drawLine(layout.strip.left(), layout.separatorY, layout.strip.right(), layout.separatorY);
    const QRect& areas = m_window->m_rcGraph;
    for (const TimeAxisLayout::Tick& tick : layout.ticks) {
        QPen pen(grid, 1, tick.solid ? Qt::SolidLine : Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        // Full ticks cross both rows, the others end at the middle of the strip; the same pen then
        // carries the line on through the areas.
        const int end = tick.full ? layout.strip.bottom() + 1 : layout.strip.top() + int(m_height * 0.5);
        painter.drawLine(tick.x, layout.strip.top(), tick.x, end);
        if (areas.isValid())
            painter.drawLine(tick.x, areas.top(), tick.x, areas.bottom());
    }
    painter.setPen(QColor::fromRgb(QRgb(fontColour)));
    for (const TimeAxisLayout::Label& label : layout.labels)
        painter.drawText(label.rect, Qt::AlignCenter, label.text);
}
