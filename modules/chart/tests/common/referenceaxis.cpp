/*
 * Derives the labels and ticks of a time axis by walking the visible slots and comparing the date
 * or time of a slot with that of the last boundary. The days between the first and last visible
 * slot choose the scheme: clock times above days, days above months, or months above years. Row 0
 * is the upper, finer row and row 1 the lower, coarser one. A period's label is placed when the
 * next boundary is found, because its room is known only then, so the last period is handled after
 * the walk.
 */
#include "modules/chart/tests/common/referenceaxis.h"

#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace charttest {
namespace {
// UTC keeps day and hour boundaries independent of the time zone of the machine.
QDateTime at(int64_t t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
}

QString pattern(const CVGraphModule* module, const char* key, const char* english)
{
    if (!module)
        return QString::fromLatin1(english);
    const QString text = module->tr(key);
    // An empty translation, or one that just returns the key, counts as missing and gives way to
    // the English pattern.
    return text.isEmpty() || text == QLatin1String(key) ? QString::fromLatin1(english) : text;
}

QString text(const QDateTime& t, const QString& form)
{
    // The C locale gives English month names whatever the system's language is.
    return QLocale::c().toString(t, form);
}

// Numbers months across years, so that equal months of different years differ: December 2023 gives
// 24288 and January 2024 gives 24289.
int monthKey(const QDate& d)
{
    return d.year() * 12 + d.month();
}
} // namespace

void ReferenceAxis(CVTimeScale& scale, CVGraphWidget& window, const QFontMetrics& metrics, TimeAxisLayout& out)
{
    out.labels.clear();
    out.ticks.clear();
    out.separatorY = -1;
    const int height = scale.height();
    // Both ends of the strip are inclusive. A window 400 high with a scroll bar of 16 and a scale
    // of 40 has bottom 383 and top 344, and its separator lies at 364.
    const int bottom = window.height() - window.GetScrollBar()->height() - 1;
    const int top = bottom - height + 1;
    out.strip = QRect(QPoint(0, top), QPoint(window.width() - 1, bottom));
    const int left = window.m_nLeftScaleWidth;
    CVGraphLayer* layer = window.GetAnyPrimitiveLayer();
    if (!layer)
        return;
    // One less than the width in pixels, as QRect's right edge is inclusive. The fallback from the
    // area's rectangle subtracts 1 for the same reason.
    int layerWidth = layer->rcLayer.right() - layer->rcLayer.left();
    if (!layer->rcLayer.isValid() && layer->area() && layer->area()->rect.isValid())
        layerWidth = layer->area()->rect.width() - 1 - window.m_nLeftScaleWidth - window.m_nRightScaleWidth;
    const int right = left + layerWidth;
    // Has to come before firstSlot, visibleSlots and slotWidth are read below.
    layer->UpdatePaintProperties(QRect(QPoint(left, top), QPoint(right, bottom)));
    out.separatorY = bottom + 1 - height / 2;

    const int n = scale.GetPosCount();
    const int first = layer->firstSlot;
    const int count = layer->visibleSlots;
    if (first < 0 || first >= n || count <= 0)
        return;
    int last = first + count - 1;
    // A page that reaches past the slot list ends at its last slot.
    if (last < 0 || last >= n)
        last = n - 1;
    const QDateTime L = at(scale.GetPosTime(first)), K = at(scale.GetPosTime(last));
    const int64_t days = L.date().daysTo(K.date());
    const int64_t secs = L.secsTo(K);
    auto xOf = [&](int m) {
        // The middle of slot m. Multiplying before dividing keeps rounding errors from adding up
        // over the slots: with left 0, right 599, 7 slots and a slot width of 85.7, slot 3 starts
        // at 1800 / 7 = 257 and its middle is 299.
        return int(
            std::trunc(double(left) + double(layer->slotWidth) * 0.5 + double(int64_t(right - left + 1) * m / count)));
    };
    // Places past the last slot repeat its time, so they bring no further boundary.
    auto timeOf = [&](int m) { return at(scale.GetPosTime(std::min(first + m, n - 1))); };
    const QRect measureIn(0, 0, right - left, bottom - top);
    const int yUpper = top + int(height * 0.02), yLower = top + int(height * 0.5);
    auto size = [&](const QString& s) {
        return metrics.boundingRect(measureIn, Qt::AlignLeft | Qt::AlignTop, s).size();
    };
    auto label = [&](int x, int row, const QString& s) {
        out.labels.push_back({QRect(QPoint(x, row == 0 ? yUpper : yLower), size(s)), row, s});
    };
    auto tick = [&](int x, bool full, bool solid) { out.ticks.push_back({x, full, solid}); };
    const CVGraphModule* module = scale.GetModule();
    auto centred = [&](const QString& s) { label(left + (right - left + 1) / 2 - size(s).width() / 2, 1, s); };
    const int xLast = xOf(count - 1);

    // One row: every slot whose period differs from the last boundary's.
    using Differs = std::function<bool(const QDateTime& n, const QDateTime& m)>;
    // The callback gets the x of the new boundary but a time from the period that has just ended,
    // which is what the label at the previous boundary needs. The returned time belongs to the
    // period still open at the end. The first slot is not a boundary, so a period already running
    // at the left edge gets no label from the walk.
    auto scan = [&](const Differs& differs, const std::function<void(int x, const QDateTime& m)>& boundary) {
        QDateTime M = L;
        for (int m = 1; m < count; ++m) {
            const QDateTime N = timeOf(m);
            if (!differs(N, M))
                continue;
            boundary(xOf(m), M);
            M = N;
        }
        return M;
    };
    const Differs date = [](const QDateTime& a, const QDateTime& b) { return a.date() != b.date(); };
    const Differs month = [](const QDateTime& a, const QDateTime& b) {
        return monthKey(a.date()) != monthKey(b.date());
    };
    const Differs year = [](const QDateTime& a, const QDateTime& b) { return a.date().year() != b.date().year(); };

    if (days < 15) {
        if (L.date() == K.date()) {
            centred(text(L, pattern(module, "G0ddMMMyyyy", "dd MMM yyyy")));
        } else {
            const QString dayForm = pattern(module, "G0ddMMM", "MMM dd");
            int p = 0;
            bool hasP = false;
            const QDateTime M = scan(date, [&](int x, const QDateTime& m) {
                if (hasP) {
                    const QString s = text(m, dayForm);
                    // The text starts 3 pixels right of its tick. A text 40 wide needs a gap of
                    // 41, so the next boundary must be at least 44 pixels away; otherwise the bare
                    // day number is tried, and failing that the day stays unlabelled. The tick is
                    // drawn in either case.
                    const int gap = x - p - 3;
                    if (gap >= size(s).width() + 1) {
                        label(p + 3, 1, s);
                    } else {
                        const QString shortText = text(m, QStringLiteral("dd"));
                        if (size(shortText).width() + 1 < gap)
                            label(p + 3, 1, shortText);
                    }
                }
                tick(x, true, true);
                p = x;
                hasP = true;
            });
            if (hasP) {
                const QString s = text(M, dayForm);
                // No further boundary limits the last day, so its room ends at the middle of the
                // last visible slot. The short form is not tried here.
                if (size(s).width() + 1 < (xLast - p) - 3)
                    label(p + 3, 1, s);
            }
        }
        const int64_t lastCandle = window.GetCandlesLastTime();
        const QString timeForm = pattern(module, "G0hhmm", "h:mm");
        QDateTime M = L, T;
        int p = 0, xShown = -1;
        bool pending = false;
        for (int m = 0; m < count; ++m) {
            const QDateTime N = timeOf(m);
            // Slots later than the last candle get neither time labels nor ticks, and xShown stays
            // at the last slot that passed, as the limit for the final label.
            if (N.toSecsSinceEpoch() > lastCandle)
                continue;
            const int x = xOf(m);
            xShown = x;
            if (m == 0)
                continue;
            const QTime a = N.time(), b = M.time();
            bool boundary;
            // The longer the visible span, the coarser the step: 12, 6, 3 or 1 hours, then 30, 10,
            // 5 or 1 minutes. A span of 30000 seconds gives hourly boundaries. The hour or minute
            // must differ from the last boundary's and be a multiple of the step, so with 3-hour
            // steps data that jumps from 2:00 to 4:00 has no boundary there.
            if (secs > 259200)
                boundary = a.hour() != b.hour() && a.hour() % 12 == 0;
            else if (secs > 129600)
                boundary = a.hour() != b.hour() && a.hour() % 6 == 0;
            else if (secs > 43200)
                boundary = a.hour() != b.hour() && a.hour() % 3 == 0;
            else if (secs > 21600)
                boundary = a.hour() != b.hour();
            else if (secs > 10800)
                boundary = a.minute() != b.minute() && a.minute() % 30 == 0;
            else if (secs > 3600)
                boundary = a.minute() != b.minute() && a.minute() % 10 == 0;
            else if (secs > 1800)
                boundary = a.minute() != b.minute() && a.minute() % 5 == 0;
            else
                boundary = a.minute() != b.minute();
            if (!boundary)
                continue;
            // Moves on even if the boundary is dropped below for lack of room.
            M = N;
            if (!pending) {
                tick(x, false, false);
                pending = true;
                p = x;
                T = N;
                continue;
            }
            const QString s = text(T, timeForm);
            // Unlike in the day row, a boundary too close to the pending label loses its tick as
            // well, and the label waits for a later one. With a text 30 wide and boundaries at
            // 100, 120 and 140, the one at 120 is dropped; at 140 the label goes to 103 and the
            // next tick to 140.
            if (size(s).width() + 1 < x - p - 3) {
                label(p + 3, 0, s);
                tick(x, false, false);
                p = x;
                T = N;
            }
        }
        if (pending) {
            const QString s = text(T, timeForm);
            if (size(s).width() + 1 < (xShown - p) - 3)
                label(p + 3, 0, s);
        }
        return;
    }

    if (days < 200) {
        if (L.date().year() == K.date().year() && L.date().month() == K.date().month()) {
            centred(text(L, pattern(module, "G0MMMMyyyy", "MMMM yyyy")));
        } else {
            const QString monthForm = pattern(module, "G0MMMyyyy", "MMM yyyy");
            int p = 0;
            bool hasP = false;
            const QDateTime M = scan(month, [&](int x, const QDateTime& m) {
                if (hasP) {
                    const QString s = text(m, monthForm);
                    // The room is measured from tick to tick here, without taking off the 3 pixels
                    // by which the text is moved in.
                    if (x - p < size(s).width() + 1) {
                        const QString shortText = text(m, QStringLiteral("MMM"));
                        if (size(shortText).width() + 1 < x - p)
                            label(p + 3, 1, shortText);
                    } else {
                        label(p + 3, 1, s);
                    }
                }
                tick(x, true, false);
                p = x;
                hasP = true;
            });
            // The last month is labelled without a test for room.
            if (hasP)
                label(p + 3, 1, text(M, monthForm));
        }
        // From 70 days on there is no day row. Between 40 and 69 days the bare day number stands
        // in for day and month.
        if (days < 70) {
            const QString dayForm = days >= 40 ? QStringLiteral("dd") : pattern(module, "G0ddMM", "M/d");
            int p = 0;
            bool hasP = false;
            const QDateTime M = scan(date, [&](int x, const QDateTime& m) {
                if (hasP) {
                    const QString s = text(m, dayForm);
                    if (size(s).width() + 1 < x - p)
                        label(p + 3, 0, s);
                }
                tick(x, false, false);
                p = x;
                hasP = true;
            });
            if (hasP) {
                const QString s = text(M, dayForm);
                if (size(s).width() + 1 < xLast - p)
                    label(p + 3, 0, s);
            }
        }
        return;
    }

    if (L.date().year() == K.date().year()) {
        centred(text(L, QStringLiteral("yyyy")));
    } else {
        int p = 0, q = 0;
        bool hasP = false, hasQ = false;
        // Labels the boundary at p unless it is too near the last labelled one at q. With a text
        // 28 wide and years 20 pixels apart, the label at 0 is placed, the one at 20 is skipped as
        // 28 >= 17, and the one at 40 fits as 28 < 37. The ticks are not thinned out.
        auto yearLabel = [&](const QDateTime& m) {
            const QString s = text(m, QStringLiteral("yyyy"));
            if (hasQ && metrics.horizontalAdvance(s) >= p - q - 3)
                return;
            label(p + 3, 1, s);
            q = p;
            hasQ = true;
        };
        const QDateTime M = scan(year, [&](int x, const QDateTime& m) {
            if (hasP)
                yearLabel(m);
            tick(x, true, false);
            p = x;
            hasP = true;
        });
        if (hasP)
            yearLabel(M);
    }
    // Beyond 699 days the months are left out; up to there they are labelled without a test for
    // room.
    if (days <= 699) {
        int p = 0;
        bool hasP = false;
        const QDateTime M = scan(month, [&](int x, const QDateTime& m) {
            if (hasP)
                label(p + 3, 0, text(m, QStringLiteral("MMM")));
            tick(x, false, false);
            p = x;
            hasP = true;
        });
        if (hasP)
            label(p + 3, 0, text(M, QStringLiteral("MMM")));
    }
}

} // namespace charttest
