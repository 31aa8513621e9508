// The chart window's time slots, screen positions, visible range and zoom.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"

#include <QDateTime>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {
// The fewest slots zooming aims for; a page goes lower only when the time scale itself has fewer
// slots.
constexpr int kSmallestPage = 10;
constexpr int kCreationPage = 100;

// The period of a series in minutes, for choosing the base series; ticks count as one minute.
long periodMinutes(const namePeriod& period)
{
    // Months count as 30 days (43200 minutes) and years as 365, which is enough because the result
    // is only compared, not added to a time.
    switch (period.letter) {
    case 'I':
        return period.count == 0 ? 1 : period.count;
    case 'D':
        return 1440;
    case 'W':
        return 10080;
    case 'M':
        return 43200;
    case 'Y':
        return 525600;
    default:
        return 1;
    }
}

// The slot after a slot of the base series; 0 where the period has no step.
long nextSlotTime(long time, const namePeriod& period)
{
    // Read in UTC so that the calendar day does not depend on the machine's time zone.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
    switch (period.letter) {
    case 'I':
        return time + long(period.count == 0 ? 1 : period.count) * 60;
    case 'D':
        return time + 86400;
    case 'W':
        return time + 604800;
    case 'M':
        // Lands on the first of the next month at the same time of day: from 15 January, 31 - 15 +
        // 1 = 17 days lead to 1 February.
        return time + long(at.date().daysInMonth() - at.date().day() + 1) * 86400;
    case 'Y':
        // Uses the length of the slot's own year, so 1 January 2024 plus 366 days gives 1 January
        // 2025.
        return time + long(at.date().daysInYear()) * 86400;
    default:
        return 0;
    }
}

bool isPriceView(int viewType)
{
    // Type 2 is left out, so MoveGraphics2Autopos does not follow a series of that type.
    return viewType == 1 || viewType == 3 || viewType == 4 || viewType == 5 || viewType == 6 || viewType == 7;
}

bool specialMode(const CVGraphModule* module)
{
    return module && (module->gameMode() || module->competitionMode());
}

// The points of the window's longest series.
int longestSeries(const std::vector<CVIndicator*>& indicators)
{
    // Counts hidden series too, and stays 0 when no series has a record.
    int longest = 0;
    for (const CVIndicator* indicator : indicators)
        for (const CVPrimitive* primitive : indicator->primitives())
            if (primitive->array())
                longest = std::max(longest, primitive->GetDataPointCount());
    return longest;
}
} // namespace

// Chooses a page before positions are built. It writes straight into the bar, and both
// UpdatePrimitivePositions and UpdatePagePositions read the page from there after calling it.
void ScreenDataPointsUpdate::Update(int longest, CVGraphWidget* window) const
{
    CTimeScrollBar* bar = window ? window->GetScrollBar() : nullptr;
    if (!bar)
        return;
    // The one slot a new window starts with is no page anybody chose (zoom
    // never goes below 10): the first series get the bar's own page of 100,
    // else a window would show one slot of them until zoomed out.
    if (longest > 0 && bar->m_nScreenDataPoints < kSmallestPage)
        bar->m_nScreenDataPoints = kCreationPage;
    // A short history gets a wider page: 40 points with a page of 100 give 80, and a second call
    // with 80 gives 80 again. A page smaller than the point count, such as 30 for 40 points, is
    // left alone.
    if (longest <= 59 && longest <= bar->m_nScreenDataPoints)
        bar->m_nScreenDataPoints = 120 - longest;
    if (specialMode(window->module()) && bar->m_nScreenDataPoints <= 9) {
        bar->m_nScreenDataPoints = kSmallestPage;
        bar->setRange(0, kSmallestPage);
        bar->setValue(0);
    }
}

// The full rebuild: merges the times of the shown series into slots, appends empty future slots,
// fits hidden series onto the result and adjusts the scroll bar. UpdatePagePositions is the
// cheaper way when only the page has changed.
void CVGraphWidget::UpdatePrimitivePositions(const ScreenDataPointsPolicy& policy, bool)
{
    if (m_bLoading)
        return;
    ++m_nPositionRebuilds;
    // Whatever stood is gone until this rebuild completes.
    m_nDataSlots = -1;
    m_slotSources.clear();
    m_hiddenTails.clear();
    m_slotBase = nullptr;
    // Comes before the page is read, since the policy may change it.
    policy.Update(longestSeries(m_indicators), this);
    const int page = m_pScrollBar ? m_pScrollBar->m_nScreenDataPoints : 100;
    // A page of 100 leaves 25 empty slots after the last point.
    m_nFutureSlots = page / 4;
    UpdatePrimitiveCount();
    m_timeScale.ClearTimes();
    // Leaving early keeps m_nDataSlots at -1, which sends the next UpdatePagePositions back to
    // this full rebuild.
    if (m_nPrimitiveCount == 0)
        return;

    // Every position array is rebuilt from empty; the shown series take part in the merge.
    m_mergeSeries.clear();
    for (CVIndicator* indicator : m_indicators) {
        const bool shown = !indicator->IsInvisible();
        if (shown)
            indicator->Reset();
        for (CVPrimitive* primitive : indicator->primitives()) {
            // Only emptied here; the series of hidden indicators get their positions after the
            // merge.
            if (!shown)
                primitive->ClearPos();
            else if (primitive->visible && primitive->GetDataPointCount() > 0)
                m_mergeSeries.push_back(primitive);
        }
    }
    if (m_mergeSeries.empty())
        return;
    // The series with the shortest period sets the step of the future slots. On a tie the first
    // one stays, and a tick series ties with a 1-minute one.
    const CVPrimitive* base = nullptr;
    for (const CVPrimitive* primitive : m_mergeSeries)
        if (!base || periodMinutes(primitive->array()->instrument.period) <
                         periodMinutes(base->array()->instrument.period))
            base = primitive;

    // One k-way merge by cursors: equal times of several series share a slot,
    // and each shown series notes its point for the slot, the slots it has
    // no point on before it getting -1. The cursors read the time column
    // straight from the records, only the series on a slot write, a finished
    // series leaves the active list (its positions end at its last point),
    // and the next slot's time is found in the same pass.
    static const int kNoTime = 0; // what a series without a time column reads
    const size_t shown = m_mergeSeries.size();
    m_mergeCursors.resize(shown);
    int next = INT_MAX;
    for (size_t s = 0; s < shown; ++s) {
        CVPrimitive* primitive = m_mergeSeries[s];
        // The merge appends to the positions, so they must start empty.
        primitive->ClearPos();
        const fxDataPointArray* array = primitive->array();
        const int offset = primitive->fieldOffset(CVMDataLine::F_TIME);
        MergeCursor& cursor = m_mergeCursors[s];
        cursor.primitive = primitive;
        cursor.count = primitive->GetDataPointCount();
        cursor.index = 0;
        if (offset >= 0 && array->points) {
            cursor.time = static_cast<const unsigned char*>(array->points) + offset;
            cursor.stride = size_t(array->pointSize);
        } else {
            // A stride of 0 reads the same zero for each point, so such a series takes one slot of
            // time 0 per point.
            cursor.time = reinterpret_cast<const unsigned char*>(&kNoTime);
            cursor.stride = 0;
        }
        // There is a first point to read because only series with points entered the list.
        cursor.next = CVMDataLine::AsLong(cursor.time);
        next = std::min(next, cursor.next);
    }
    size_t active = shown;
    // Each pass makes one slot at the smallest time still waiting. Series A with times 100, 200
    // and B with 100, 300 make slots 100, 200, 300: A has its points on slots 0 and 1, B on 0 and
    // 2 with -1 on slot 1.
    for (int slot = 0; active > 0; ++slot) {
        m_timeScale.AddTime(next);
        int following = INT_MAX;
        for (size_t s = 0; s < active; ++s) {
            MergeCursor& cursor = m_mergeCursors[s];
            if (cursor.next == next) {
                // A series gives one point per slot, so two points of equal time in it take two
                // slots.
                cursor.primitive->AddPosAt(slot, cursor.index++);
                // Tested before the cursor moves on, so that no time is read beyond the last
                // record.
                if (cursor.index == cursor.count) {
                    cursor.primitive->positionCounter = cursor.count;
                    // The last active cursor fills the gap and the index steps back, so the moved
                    // cursor is still handled in this pass; skipping it would lose its point or
                    // its time. At index 0 the unsigned value wraps and the loop's increment
                    // brings it back to 0.
                    m_mergeCursors[s--] = m_mergeCursors[--active];
                    continue;
                }
                cursor.time += cursor.stride;
                cursor.next = CVMDataLine::AsLong(cursor.time);
            }
            following = std::min(following, cursor.next);
        }
        next = following;
    }
    // Taken before the future slots are added, because it marks the border between data and empty
    // slots.
    const int dataSlots = m_timeScale.GetPosCount();
    // AddFutureSlots takes its step from this series, so it has to be set first.
    m_slotBase = base;
    AddFutureSlots();

    // The series that took no part in the merge (hidden ones) find their
    // points on the slots; one that still has points after the data's slots
    // is noted, as the empty slots that may hold them follow the page.
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives()) {
            // Covers series of hidden indicators and those with visible off; merged ones already
            // have their positions.
            const int points = primitive->GetDataPointCount();
            if (points <= 0 || std::find(m_mergeSeries.begin(), m_mergeSeries.end(), primitive) != m_mergeSeries.end())
                continue;
            primitive->ClearPos();
            int point = 0;
            // Walks slots and points together, moving to the next point only when its time equals
            // the slot's. With slots 100, 200, 300 and points at 200 and 300 the positions are -1,
            // 0, 1.
            for (int slot = 0; slot < dataSlots && point < points; ++slot) {
                if (primitive->GetTime(point) == m_timeScale.GetPosTime(slot))
                    primitive->AddPos(point++);
                else
                    primitive->AddPos(-1);
            }
            if (point < points) {
                // Stores the point reached at the end of the data slots, before any future slot is
                // used, so that UpdatePagePositions can restart from there.
                m_hiddenTails.push_back({primitive, point});
                PlaceHiddenSeries(primitive, dataSlots, point);
            }
        }

    m_nDataSlots = dataSlots;
    // Noted after all positions are placed, as their number is part of what SameSlotSources
    // compares.
    NoteSlotSources();
    FinishPositions();
}

// Keeps the data slots and remakes only the empty ones after them, which saves the merge while
// zooming.
void CVGraphWidget::UpdatePagePositions(const ScreenDataPointsPolicy& policy)
{
    if (m_bLoading)
        return;
    // A data change the window was told of, or series that are no longer
    // those the slots were made from, need the full rebuild.
    if (m_bUpdatePrimitivePositions || m_nDataSlots < 0 || m_timeScale.GetPosCount() < m_nDataSlots ||
        !SameSlotSources()) {
        UpdatePrimitivePositions(policy);
        return;
    }
    ++m_nPageUpdates;
    policy.Update(longestSeries(m_indicators), this);
    const int page = m_pScrollBar ? m_pScrollBar->m_nScreenDataPoints : 100;
    UpdatePrimitiveCount();
    // The empty slots after the last candle are a quarter of the page.
    if (page / 4 != m_nFutureSlots || m_timeScale.GetPosCount() != m_nDataSlots + m_nFutureSlots) {
        // Going from a page of 100 to 130 changes the future slots from 25 to 32.
        m_nFutureSlots = page / 4;
        // The old future slots are cut off first; otherwise the new ones would be added behind
        // them.
        m_timeScale.KeepTimes(m_nDataSlots);
        AddFutureSlots();
        for (const HiddenTail& tail : m_hiddenTails) {
            // Positions on the old future slots are dropped and placed again from the stored
            // point, giving the same result as a full rebuild.
            tail.primitive->KeepPos(m_nDataSlots);
            PlaceHiddenSeries(tail.primitive, m_nDataSlots, tail.point);
        }
        // The hidden series' position counts may have changed, and old notes would make the next
        // call rebuild everything.
        NoteSlotSources();
    }
    FinishPositions();
}

void CVGraphWidget::AddFutureSlots()
{
    const int slotCount = m_timeScale.GetPosCount();
    // Becomes -1 on an empty time scale, and then no future slots are added.
    long last = slotCount > 0 ? m_timeScale.GetPosTime(slotCount - 1) : -1;
    if (last < 0 || !m_slotBase)
        return;
    const namePeriod period = m_slotBase->array()->instrument.period;
    for (int i = 0; i < m_nFutureSlots; ++i) {
        // Once a step gives 0, the remaining slots are 0 as well. With an hourly base a last slot
        // at 36000 is followed by 39600, 43200 and so on.
        last = last ? nextSlotTime(last, period) : 0;
        m_timeScale.AddTime(last);
    }
}

// Continues the walk of a hidden series from a given slot and point. It stops when the points run
// out, so a series may have fewer positions than there are slots.
void CVGraphWidget::PlaceHiddenSeries(CVPrimitive* primitive, int slot, int point)
{
    const int total = m_timeScale.GetPosCount();
    const int points = primitive->GetDataPointCount();
    for (; slot < total && point < points; ++slot) {
        if (primitive->GetTime(point) == m_timeScale.GetPosTime(slot))
            primitive->AddPos(point++);
        else
            primitive->AddPos(-1);
    }
}

void CVGraphWidget::NoteSlotSources()
{
    // Records what the slots were built from, one entry per series in window order.
    // SameSlotSources walks the same order, so both loops and their fields must be changed
    // together.
    m_slotSources.clear();
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives()) {
            const fxDataPointArray* array = primitive->array();
            const int count = primitive->GetDataPointCount();
            m_slotSources.push_back({primitive, indicator, array, array ? array->points : nullptr, count,
                                     array ? array->pointSize : 0, primitive->fieldOffset(CVMDataLine::F_TIME),
                                     count > 0 ? primitive->GetTime(0) : 0,
                                     count > 0 ? primitive->GetTime(count - 1) : 0,
                                     array ? array->instrument.period.count : 0,
                                     array ? array->instrument.period.letter : '\0', !indicator->IsInvisible(),
                                     primitive->visible, primitive->GetPosSize(), primitive->positionCounter});
        }
}

// Compares addresses, counts, layout and the first and last times, not the points between. A
// change in the middle has to be announced through m_bUpdatePrimitivePositions to be noticed.
bool CVGraphWidget::SameSlotSources() const
{
    size_t i = 0;
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives()) {
            // There are more series now than were noted.
            if (i == m_slotSources.size())
                return false;
            const SlotSource& was = m_slotSources[i++];
            const fxDataPointArray* array = primitive->array();
            const int count = primitive->GetDataPointCount();
            if (was.primitive != primitive || was.indicator != indicator || was.array != array ||
                was.points != (array ? array->points : nullptr) || was.count != count ||
                was.pointSize != (array ? array->pointSize : 0) ||
                was.timeOffset != primitive->fieldOffset(CVMDataLine::F_TIME) ||
                was.periodCount != (array ? array->instrument.period.count : 0) ||
                was.periodLetter != (array ? array->instrument.period.letter : '\0') ||
                was.indicatorShown != !indicator->IsInvisible() || was.visible != primitive->visible ||
                was.positions != primitive->GetPosSize() || was.positionCounter != primitive->positionCounter)
                return false;
            // Times are read only if there are points, since index 0 does not exist in an empty
            // series.
            if (count > 0 && (was.firstTime != primitive->GetTime(0) || was.lastTime != primitive->GetTime(count - 1)))
                return false;
        }
    // Fewer series than noted also count as a change.
    return i == m_slotSources.size();
}

// The common end of the full and the page update. The bar's range is set before scrolling to its
// maximum, which would otherwise be the old one.
void CVGraphWidget::FinishPositions()
{
    SetScrollbarValues(false);
    UpdateScaleWidth();
    m_bUpdatePrimitivePositions = false;
    if (m_timeScale.autoScroll && m_pScrollBar)
        ApplyScrollValue(m_pScrollBar->maximum());
    if (m_module && m_module->TextLog().criticalLevel() >= 5)
        m_module->TextLog().addMessage(QStringLiteral("pos count = %1").arg(m_timeScale.GetPosCount()), 5);
    m_bDrawn = false;
}

void CVGraphWidget::SetScrollbarValues(bool toEnd, bool)
{
    CreateScrollBar();
    if (!m_pScrollBar)
        return;
    const int slotCount = m_timeScale.GetPosCount();
    // The page is cut to the slots there are: 40 slots turn a page of 100 into 40, and none at all
    // give 60. With m_bAutoZoomOut the page takes in all slots, but goes to 60 when they exceed
    // 100.
    int page = m_pScrollBar->m_nScreenDataPoints;
    if (slotCount < page || m_bAutoZoomOut)
        page = slotCount;
    if (page == 0)
        page = 60;
    if (page > 100 && m_bAutoZoomOut)
        page = 60;
    m_pScrollBar->m_nScreenDataPoints = page;
    // The bar's value stands for the right end of the page, so its minimum is one full page; the
    // leftmost slot shown is the value less the page.
    m_pScrollBar->setRange(page, slotCount);
    m_pScrollBar->setPageStep(page);
    if (specialMode(m_module) && page < kSmallestPage) {
        m_pScrollBar->m_nScreenDataPoints = kSmallestPage;
        m_pScrollBar->setRange(0, kSmallestPage);
        m_pScrollBar->setPageStep(kSmallestPage);
        ApplyScrollValue(0);
    }
    if (toEnd)
        ApplyScrollValue(m_pScrollBar->maximum());
}

void CVGraphWidget::ApplyScrollValue(int value)
{
    if (!m_pScrollBar)
        return;
    // SetScrollBarValue settles m_nValue, and that result, not the argument, goes to the widget,
    // so both hold the same number.
    m_pScrollBar->SetScrollBarValue(value);
    m_pScrollBar->setValue(m_pScrollBar->m_nValue);
}

// Follows the newest point while autoscroll is on. In a static window it turns autoscroll off
// instead of moving.
void CVGraphWidget::MoveGraphics2Autopos()
{
    if (!m_timeScale.autoScroll || !m_pScrollBar)
        return;
    if (m_bStatic) {
        m_timeScale.autoScroll = false;
        return;
    }
    const int value = m_pScrollBar->value();
    if (value == m_pScrollBar->maximum())
        return;
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives()) {
            if (!primitive->visible || !isPriceView(primitive->viewType))
                continue;
            const int last = primitive->GetLastSignedTimePos();
            const int keep = m_timeScale.autoScrollPositions;
            // Moves only if the last point is near the right edge or past it. With value 200 and 5
            // positions to keep, a last slot of 196 scrolls to 202, while 190 leaves the view
            // where the user put it.
            if (last >= value - keep)
                ApplyScrollValue(last + 1 + keep);
            // The first visible price series decides alone; later ones are not looked at.
            return;
        }
}

void CVGraphWidget::SetAutoScroll(bool on)
{
    if (m_pScrollBar)
        m_pScrollBar->SetAutoScroll(on);
}

// A positive count moves towards later times, a negative one towards earlier.
void CVGraphWidget::Scroll(int slotCount)
{
    if (m_pScrollBar)
        ApplyScrollValue(m_pScrollBar->value() + slotCount);
}

// The type is 0 for zooming in, 1 for out and 2 for the slider. It is called before the page
// changes, so the command sees the window as it was.
void CVGraphWidget::RecordZoomUndo(int zoomType)
{
    note(QString::asprintf("ZoomUndo %d", zoomType));
    if (auto command = CommandFactory::Instance().Create(4))
        command->Execute(zoomType, this, nullptr, nullptr, nullptr);
}

void CVGraphWidget::Zoom(bool in, bool recordUndo)
{
    UpdatePrimitiveCount();
    if (m_nPrimitiveCount == 0)
        return;
    if (recordUndo)
        RecordZoomUndo(in ? 0 : 1);
    CreateScrollBar();
    if (!m_pScrollBar)
        return;
    const int slotCount = m_timeScale.GetPosCount();
    const int old = m_pScrollBar->m_nScreenDataPoints;
    // A page of 100 becomes 76 when zooming in and 130 when zooming out.
    int page = in ? int(old / 1.3) : int(old * 1.3);
    if (page <= 9)
        page = kSmallestPage;
    // Applied after the lower bound, so a time scale of 6 slots gives a page of 6 and not 10.
    if (page > slotCount)
        page = slotCount;
    m_pScrollBar->m_nScreenDataPoints = page;
    // Read before the range changes, because setting a range can move the value.
    const int value = m_pScrollBar->value();
    m_pScrollBar->setRange(page, slotCount);
    m_pScrollBar->setPageStep(page);
    ApplyScrollValue(value);
    // Cleared before the update below; otherwise SetScrollbarValues would replace the new page
    // with the whole slot count.
    m_bAutoZoomOut = 0;
    // The updating policy could undo the zoom: with 40 points and a page of 52 it would set 80.
    if (!m_bKeyRebuild)
        UpdatePagePositions(ScreenDataPointsNotUpdate());
    update();
    UndoMilestone(m_module ? m_module->tr(in ? "C0046ZoomIN" : "C0047ZoomOut")
                           : QString::fromLatin1(in ? "Zoom in" : "Zoom out"));
}

void CVGraphWidget::ZoomIn(bool recordUndo)
{
    Zoom(true, recordUndo);
}

void CVGraphWidget::ZoomOut(bool recordUndo)
{
    Zoom(false, recordUndo);
}

void CVGraphWidget::ChangeZoom(int value)
{
    UpdatePrimitiveCount();
    if (m_bLoading || m_nPrimitiveCount == 0)
        return;
    CreateScrollBar();
    if (!m_pScrollBar)
        return;
    // The slider counts in negative numbers: -80 means a page of 80, while -5 or a positive value
    // gives the smallest page of 10.
    int page = -value > 9 ? -value : kSmallestPage;
    page = std::min(page, m_timeScale.GetPosCount());
    m_pScrollBar->m_nScreenDataPoints = page;
    const int current = m_pScrollBar->value();
    m_pScrollBar->setRange(page, m_timeScale.GetPosCount());
    m_pScrollBar->setPageStep(page);
    ApplyScrollValue(current);
    UndoMilestone(QStringLiteral("Change zoom"));
    update();
}

void CVGraphWidget::DrawZoomChange(QPainter& painter)
{
    if (m_bMovingLS || !m_bZoomDrag)
        return;
    // The layer supplies the visible range and slot width used to turn slots into columns.
    const CVGraphLayer* layer = GetAnyPrimitiveLayer();
    if (!layer || m_nZoomFirst == m_nZoomLast || layer->visibleSlots <= 0)
        return;
    const QRect& rect = layer->rcLayer;
    const auto column = [&](int slot) {
        // Gives the middle of the slot: in a layer 1000 pixels wide from 0 with 100 slots of 10
        // pixels, slot 10 counted from first slot 0 is at 105. The + 1 is needed because QRect's
        // right edge is the last pixel inside it.
        return int(rect.left() + 0.5f * layer->slotWidth +
                   (rect.right() - rect.left() + 1) * (slot - layer->firstSlot) / layer->visibleSlots);
    };
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Exclusive-or only where the device can do it: a raster image or window surface.
    const QPaintDevice* device = painter.device();
    const bool raster = device &&
        (device->devType() == QInternal::Image || device->devType() == QInternal::Widget ||
         device->devType() == QInternal::Pixmap);
    if (raster)
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(153, 153, 153));
    for (int slot : {m_nZoomFirst, m_nZoomLast}) {
        const int x = column(slot);
        painter.drawLine(x, 0, x, height());
    }
    // Puts back the caller's mode so that later drawing with this painter is not affected.
    painter.setCompositionMode(mode);
}

void CVGraphWidget::wheelEvent(QWheelEvent* event)
{
    try {
        if (m_bLoading || !m_pScrollBar || !event)
            return;
        // A wheel notch is 120 units, so 240 gives 2 steps, or 20 with Alt, and less than 120
        // gives none. Turning up lowers the value, which shows earlier times.
        int steps = event->angleDelta().y() / 120;
        if (event->modifiers() & Qt::AltModifier)
            steps *= 10;
        if (steps != 0)
            ApplyScrollValue(m_pScrollBar->value() - steps);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::wheelEvent");
    }
}

void CVGraphWidget::OnBnClickedZoomIn()
{
    try {
        ZoomIn(true);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedZoomIn");
    }
}

void CVGraphWidget::OnBnClickedZoomOut()
{
    try {
        ZoomOut(true);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedZoomOut");
    }
}

void CVGraphWidget::OnChangeZoom(int value)
{
    // The first change after loading is swallowed, so it neither alters the page nor enters the
    // undo list.
    if (m_bJustLoaded) {
        m_bJustLoaded = false;
        return;
    }
    // When the flag is off, one change goes unrecorded and the flag is switched on for the next.
    if (m_bZoomUndo)
        RecordZoomUndo(2);
    else
        m_bZoomUndo = true;
    ChangeZoom(value);
}

void CVGraphWidget::OnZoomSliderPressed()
{
    // Taking hold of the slider ends automatic fitting, as that would override the chosen page.
    m_bAutoZoomOut = 0;
}

namespace {
bool isPriceSeries(const CVPrimitive* primitive)
{
    const int type = primitive->viewType;
    return type == PT_CLOSE_LINE || type == PT_CLOSE_DOTS || type == PT_TICKS || type == PT_BARS ||
           type == PT_CANDLES || type == PT_HLC;
}
} // namespace

// Scrolls so that the point nearest to a time is at the left edge, shifted by the offset.
void CVGraphWidget::SetScrollBarPosForInstrument(CVPrimitive* primitive, long time, int offset)
{
    if (!m_pScrollBar || !primitive)
        return;
    const int index = primitive->GetTimeNearestIndex(int(time));
    int slot = 0;
    // Positions map slots to points, so the slot is found by searching for the point's index; if
    // no slot holds it, slot 0 is used.
    for (int i = 0; i < primitive->GetPosSize(); ++i)
        if (primitive->GetPos(i) == index) {
            slot = i;
            break;
        }
    // The value is the right end of the page: slot 300 with a page of 100 and no offset needs 400.
    ApplyScrollValue(offset + m_pScrollBar->m_nScreenDataPoints + slot);
}

// True as soon as one visible price series has its last point at or before the right edge. Unlike
// MoveGraphics2Autopos it goes on to other series when the first does not match, and without
// autoscroll the answer is false.
bool CVGraphWidget::IsLastCandleOnScreen() const
{
    if (!m_timeScale.autoScroll || !m_pScrollBar)
        return false;
    const int value = m_pScrollBar->value();
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives()) {
            if (!primitive->visible || !isPriceSeries(primitive))
                continue;
            const int last = primitive->GetLastSignedTimePos();
            if (last >= 0 && last <= value)
                return true;
        }
    return false;
}

int CVGraphWidget::GetLastScreenCandleTimeAndPos(const CVPrimitive* primitive, long& time) const
{
    // The caller's time is left unwritten on this path, so it should hold a value beforehand.
    if (!primitive || !m_pScrollBar)
        return 0;
    const int value = m_pScrollBar->value();
    const int index = primitive->GetTimeNearestIndex(int(m_timeScale.GetPosTime(value)));
    // A series without points gives time 0 and is not read.
    time = primitive->GetDataPointCount() > 0 ? long(primitive->GetTime(index)) : 0;
    return index - value - m_pScrollBar->m_nScreenDataPoints;
}

// Asks each series' owner to move the start of its data back, by half a screen of time plus
// whatever the series lacks compared with the earliest one.
void CVGraphWidget::RequestLastData()
{
    const CVGraphLayer* layer = GetAnyPrimitiveLayer();
    if (m_bLoading || !layer || !m_module || !m_module->SendCallback())
        return;
    std::vector<CVPrimitive*> held;
    int64_t earliest = INT64_MAX;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if (primitive->array() && primitive->GetDataPointCount() > 0) {
                held.push_back(primitive);
                earliest = std::min<int64_t>(earliest, primitive->GetTime(0));
            }
    if (held.empty())
        return;
    // The time between the first slot and the one half a page later: 100 visible hourly slots give
    // 50 * 3600 = 180000 seconds.
    const int64_t span =
        int64_t(m_timeScale.GetPosTime(layer->visibleSlots / 2)) - int64_t(m_timeScale.GetPosTime(0));
    for (CVPrimitive* primitive : held) {
        void* array = primitive->array()->dpa;
        void* owner = nullptr;
        SendMessageCore(CORE_GET_INTERFACE_BY_DPA, array, &owner);
        // A series whose owner the core does not name is skipped; the others are still asked.
        if (!owner)
            continue;
        const int64_t first = primitive->GetTime(0);
        // If the earliest series starts at 0 and this one at 3600, the 180000 above become 183600,
        // so both reach back to the same time.
        const int64_t amount = span + (first != earliest ? first - earliest : 0);
        // The amount is computed in 64 bits and held to the 32-bit range before being passed, so a
        // very long span does not wrap round.
        m_module->SendCallback()(owner, CORE_CHANGE_LIMIT_START_DATA, reinterpret_cast<FX_WPARAM>(array),
                                 FX_LPARAM(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX)));
    }
}
