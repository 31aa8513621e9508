/*
 * Keeps one series of a chart in step with its data header and gives the window what it needs to
 * draw, address and edit it. SyncExNameData fetches the instrument texts from the core and
 * SyncInternalData turns header and texts into colours, view type and captions, so new texts show
 * at once only when they run in that order. The time methods search the points by bisection, which
 * needs ascending times, and use GetTimeInterval to step past the ends of the data. Drawing tools
 * sit in a list of raw pointers, so a tool has to leave the list before it is destroyed. The
 * window is reached through the indicator, so a series without one skips its window work.
 */
#include "modules/chart/model/primitive.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QPointer>
#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>

namespace {
// Calendar work here is done in UTC, where a day has the same number of seconds all year, so days
// can be added by plain multiplication.
constexpr int64_t kDay = 86400;

QString utf16(const unsigned short* text, int units)
{
    // The scan is bounded because a fixed-size name that fills its buffer has no terminating zero;
    // such a text is taken at its full length of units.
    int length = 0;
    while (length < units && text[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

QColor rgb(int32_t word)
{
    // The lowest byte is red and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
    // 255.
    return QColor(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
}

int32_t clamp32(int64_t value)
{
    // Virtual times and indices are computed in 64 bits and returned as int. A value outside the
    // range sticks to the nearest limit, since a plain cast could wrap a far future time into the
    // past.
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

QDateTime utc(int64_t time)
{
    return QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
}

// Seconds of the first day of a month (counted from year 0) at a time of day.
int64_t monthStart(int64_t monthIndex, int64_t timeOfDay)
{
    // January is month 0 of the index: 24288 / 12 is year 2024 with remainder 0, so the result is
    // 1 January 2024.
    const int year = int(monthIndex / 12);
    const int month = int(monthIndex % 12) + 1;
    return QDateTime(QDate(year, month, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + timeOfDay;
}
} // namespace

CVPrimitive::CVPrimitive(int ordinalNumber, CVGraphLayer* layer, int index)
    : lineIndex(index), ordinal(ordinalNumber), m_layer(layer)
{
    // With the texts zeroed, a series whose names were not fetched yet reads them as empty
    // strings.
    std::memset(&exName, 0, sizeof(exName));
    std::memset(&m_syncName, 0, sizeof(m_syncName));
    std::memset(&m_syncEx, 0, sizeof(m_syncEx));
    m_positions.reserve(1024);
}

// A QObject cannot be copied, so that base starts fresh, without the parent, name or connections
// of the other. The copy points to the same layer, but the layer is not told of it here.
CVPrimitive::CVPrimitive(const CVPrimitive& other)
    : QObject(), CVMDataLine(other), lineIndex(other.lineIndex), ordinal(other.ordinal), m_layer(other.m_layer)
{
    std::memset(&m_syncName, 0, sizeof(m_syncName));
    std::memset(&m_syncEx, 0, sizeof(m_syncEx));
    copyFrom(other);
}

CVPrimitive& CVPrimitive::operator=(const CVPrimitive& other)
{
    // Without this test a self-assignment would delete the tools below and then have none left to
    // copy.
    if (this == &other)
        return *this;
    // The series does not own its proxies, but nothing else holds the ones it drops here.
    SafeDeleteLS();
    // The base goes before copyFrom, which reads the data handle from this object's own array.
    CVMDataLine::operator=(other);
    lineIndex = other.lineIndex;
    ordinal = other.ordinal;
    m_layer = other.m_layer;
    copyFrom(other);
    return *this;
}

// Shared by the copy constructor and the assignment; both must have copied the base data first.
// Pens, levels and cache are taken over as they are, while each drawing tool gets a new proxy
// bound to this series and to the same core interface and object.
void CVPrimitive::copyFrom(const CVPrimitive& other)
{
    name = other.name;
    viewType = other.viewType;
    pointSize = other.pointSize;
    m_positions = other.m_positions;
    if (m_positions.capacity() < 1024)
        m_positions.reserve(1024);
    tester = other.tester;
    indicator = other.indicator;
    caption = other.caption;
    std::memcpy(&exName, &other.exName, sizeof(exName));
    selected = other.selected;
    visible = other.visible;
    firstColor = other.firstColor;
    secondColor = other.secondColor;
    weight = other.weight;
    penStyle = other.penStyle;
    levelColor = other.levelColor;
    hitIndex = other.hitIndex;
    hitValue = other.hitValue;
    pens[0] = other.pens[0];
    pens[1] = other.pens[1];
    levels = other.levels;
    drawCache = other.drawCache;
    drawCacheWords[0] = other.drawCacheWords[0];
    drawCacheWords[1] = other.drawCacheWords[1];
    sourceHandle = array() ? array()->dpa : nullptr;
    // The texts are rebuilt at the next data update.
    m_synced = false;
    for (CVLineStudy* tool : other.m_tools) {
        // The guarded pointer turns null if the new proxy is deleted during its own construction.
        // AddLineStudy ignores a tool already in the list, so a proxy that has listed itself is
        // not entered twice.
        QPointer<CVLineStudy> made = new CVLineStudy(this, tool->lsInterface, tool->lsObject);
        // A proxy that no module holds does not list itself.
        if (made)
            AddLineStudy(made, -1);
    }
}

// The tools are not deleted here; they only lose their link back. A caller that wants them gone
// uses SafeDeleteLS first.
CVPrimitive::~CVPrimitive()
{
    // A tool that outlives its series must not reach it through a dangling pointer.
    for (CVLineStudy* tool : m_tools)
        tool->primitive = nullptr;
    indicator = nullptr;
    m_layer = nullptr;
}

// Reads the header without a null test, so callers check array() beforehand. The down colour
// becomes firstColor and the up colour secondColor.
void CVPrimitive::syncDrawing()
{
    const fxDataPointArray* header = array();
    firstColor = rgb(header->show.colorDown);
    secondColor = rgb(header->show.colorUp);
    penStyle = header->show.pen;
    weight = header->show.weight;
    // The price step follows from the number of decimals: precision 2 gives 0.01, precision 5
    // gives 0.00001.
    pointSize = float(std::pow(10.0, -header->precision));
}

CVPrimitive* CVPrimitive::CreatePrimitive(fxDataPointArray* header)
{
    Create(header);
    if (array())
        syncDrawing();
    return this;
}

// The count matters only for the letter 'I', where it is in minutes: 0 is a tick series, 15 gives
// "15 Min" and 240 gives "4 Hour". An unknown letter gives an empty text.
QString CVPrimitive::PeriodText(char letter, int count)
{
    switch (letter) {
    case 'D':
        return QStringLiteral("Day");
    case 'W':
        return QStringLiteral("Week");
    case 'M':
        return QStringLiteral("Month");
    case 'Y':
        return QStringLiteral("Year");
    case 'I':
        if (count == 0)
            return QStringLiteral("Tick");
        if (count >= 1 && count <= 59)
            return QString::asprintf("%d Min", count);
        return QString::asprintf("%d Hour", count / 60);
    default:
        return QString();
    }
}

// Colours and view type are refreshed at every call, but the texts and the window's menu button
// only when the kind, the instrument or the extended names differ from the last call. The
// comparison is bytewise against saved copies.
void CVPrimitive::SyncInternalData()
{
    const fxDataPointArray* header = array();
    if (!header)
        return;
    syncDrawing();
    const namePeriod& period = header->instrument.period;
    // A tick series is drawn as ticks whatever kind its header states, so this test comes before
    // the switch.
    if (period.letter == 'I' && period.count == 0) {
        viewType = PT_TICKS;
    } else {
        switch (header->show.kind) {
        case 1: viewType = PT_BARS; break;
        case 2: viewType = PT_CANDLES; break;
        case 3: viewType = PT_CLOSE_DOTS; break;
        // Kind 4 is a plain line whose look depends on a second field. A value not listed here,
        // like an unlisted kind, leaves viewType as it was.
        case 4:
            switch (header->show.viewType) {
            case 0: viewType = PT_LINE; break;
            case 1: viewType = PT_HISTOGRAM; break;
            case 2: viewType = PT_CLOSE_LINE; break;
            default: break;
            }
            break;
        case 5: viewType = PT_HLC; break;
        case 6: viewType = PT_RANGE; break;
        case 7: viewType = PT_CLOSE_LINE; break;
        case 8: viewType = PT_DOTS; break;
        case 10: viewType = PT_MARKERS; break;
        default: break;
        }
    }
    if (m_synced && m_syncKind == header->show.kind &&
        std::memcmp(&m_syncName, &header->instrument, sizeof(m_syncName)) == 0 &&
        std::memcmp(&m_syncEx, &exName, sizeof(m_syncEx)) == 0)
        return;
    // The saved state is updated before the texts are built, and m_synced marks it as valid.
    // Clearing that flag, as a copy does, forces a rebuild at the next call.
    m_synced = true;
    m_syncKind = header->show.kind;
    std::memcpy(&m_syncName, &header->instrument, sizeof(m_syncName));
    std::memcpy(&m_syncEx, &exName, sizeof(m_syncEx));

    const QString first = utf16(exName.names.first, 255);
    if (exName.names.notPair) {
        // The symbol may fill its field without a terminating zero, so its length is bounded by
        // the field size. First name "Gold", five minutes and symbol "XAU" give "Gold 5 Min XAU".
        const int length = int(strnlen(header->instrument.symbol, sizeof(header->instrument.symbol)));
        name = first + ' ' + PeriodText(period.letter, period.count) + ' ' +
               QString::fromLatin1(header->instrument.symbol, length);
        caption = first;
    } else {
        const QString second = utf16(exName.names.second, 255);
        // A pair changes only the caption and the window's button; name keeps its earlier value.
        caption = first + '/' + second;
        if (CVGraphWidget* window = GetWidget())
            window->setTextDealMenuButton(caption, first, second);
    }
}

void CVPrimitive::SyncExNameData()
{
    fxDataPointArray* header = array();
    if (!header)
        return;
    // The name is copied from the header before the core is asked, so it is up to date even
    // without a module or callback. The other texts of exName then stay as they were.
    std::memcpy(exName.name, header->instrument.name, sizeof(exName.name));
    CVGraphModule* module = GetModule();
    if (module && module->SendCallback())
        module->SendCallback()(module->CoreHandle(), CORE_GET_EX_NAME_DPA, reinterpret_cast<FX_WPARAM>(header->dpa),
                               reinterpret_cast<FX_LPARAM>(&exName));
}

CVGraphArea* CVPrimitive::GetArea() const
{
    return m_layer ? m_layer->area() : nullptr;
}

CVGraphWidget* CVPrimitive::GetWidget() const
{
    return indicator ? indicator->GetWidget() : nullptr;
}

CVGraphModule* CVPrimitive::GetModule() const
{
    return GetGraphModule();
}

// A series without a layer, or not found in it, gives 0, which callers cannot tell from the first
// position. GetIndicatorPos reports the same case as -1.
int CVPrimitive::GetIndex() const
{
    const int index = m_layer ? m_layer->IndexOf(this) : -1;
    return index < 0 ? 0 : index;
}

int CVPrimitive::GetIndicatorPos() const
{
    if (!indicator)
        return -1;
    const auto& list = indicator->primitives();
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

int CVPrimitive::GetLineIndex() const
{
    CVGraphModule* module = GetModule();
    return module ? module->core().GetNumberPointArray(array()) : 0;
}

int CVPrimitive::GetViewSize(int type)
{
    switch (type) {
    case DPT_INT8: return 1;
    case DPT_INT16: return 2;
    case DPT_INT32: return 4;
    case DPT_INT64: return 8;
    case DPT_FLOAT: return 4;
    case DPT_DOUBLE: return 8;
    case DPT_TEXT: return 255;
    default: return 0;
    }
}

void CVPrimitive::FindByHandle::Visit(CVPrimitive* primitive)
{
    // A series without an array counts as having a null handle, so a search for null collects the
    // series that have no data.
    void* own = primitive && primitive->array() ? primitive->array()->dpa : nullptr;
    if (primitive && own == handle)
        list.push_back(primitive);
}

bool CVPrimitive::NameIs(const unsigned short* text) const
{
    if (!text)
        return false;
    const unsigned short* own = headerCopy().instrument.name;
    // Both texts are compared up to and including the terminating zero, so a mere prefix does not
    // match. 255 equal units without a zero count as equal, and the text passed in must be
    // readable that far.
    for (int i = 0; i < 255; ++i) {
        if (own[i] != text[i])
            return false;
        if (!own[i])
            return true;
    }
    return true;
}

// ---- slots and times ---------------------------------------------------------------

int CVPrimitive::GetTimeStep() const
{
    if (!array())
        return 1;
    // Nominal lengths in seconds: a month counts as 30 days and a year as 365. That is enough for
    // the tolerance in GetTimeIndex; exact calendar steps come from stepForward.
    const namePeriod& period = array()->instrument.period;
    switch (period.letter) {
    case 'I': return period.count ? period.count * 60 : 1;
    case 'D': return 86400;
    case 'W': return 604800;
    case 'M': return 2592000;
    case 'Y': return 31536000;
    default: return 1;
    }
}

// Returns the unit of a step (2 minutes, 3 days, 4 weeks, 5 months, 6 years, 0 unknown) and sets
// the number of units. For the letter 'I' the count passed in is overwritten; for other letters it
// is kept unless it is 0, so callers here pass 0 to get 1.
int CVPrimitive::GetTimeInterval(int& count) const
{
    const char letter = array() ? array()->instrument.period.letter : 0;
    if (letter == 'I') {
        count = array()->instrument.period.count;
        if (count == 0)
            count = 1;
        return 2;
    }
    if (count == 0)
        count = 1;
    switch (letter) {
    case 'D': return 3;
    case 'W': return 4;
    case 'M': return 5;
    case 'Y': return 6;
    default: return 0;
    }
}

int CVPrimitive::GetTimeNearestIndex(int time) const
{
    const int n = GetDataPointCount();
    if (n <= 0 || !array() || !array()->points)
        return 0;
    int low = 0, high = n; // first index with a time at or after the given one
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (GetTime(middle) < time)
            low = middle + 1;
        else
            high = middle;
    }
    // A time after the last point gives the last index. With times 100, 200 and 300, time 150
    // gives 1 and time 999 gives 2. An empty series gives 0, like a hit on the first point.
    return std::min(low, n - 1);
}

// Moves a time one step ahead and keeps the time of day for days and longer units. An unknown unit
// returns the time unchanged, so a loop that waits for progress needs its own bound.
int64_t CVPrimitive::stepForward(int64_t time) const
{
    int count = 0;
    switch (GetTimeInterval(count)) {
    case 2: return time + int64_t(count) * 60;
    case 3: return time + kDay;
    case 4: return time + 7 * kDay;
    case 5: {
        const QDate date = utc(time).date();
        // Goes to the first of the next month whatever the day: from 15 January it adds 31 - 15 +
        // 1 = 17 days and lands on 1 February.
        return time + kDay * (date.daysInMonth() - date.day() + 1);
    }
    case 6: return time + kDay * utc(time).date().daysInYear();
    default: return time;
    }
}

// Like GetTimeNearestIndex within the data, but a time after the last point gives an index beyond
// the end, as if the series went on at its own period. Times before the first point give 0.
int CVPrimitive::GetTimeVirtualIndex(int time) const
{
    const int n = GetDataPointCount();
    if (n <= 0 || !array() || !array()->points)
        return 0;
    int low = 0, high = n;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (GetTime(middle) < time)
            low = middle + 1;
        else
            high = middle;
    }
    const int r = low;
    if (r == 0)
        return 0;
    if (r < n - 1)
        return r;
    const int64_t last = GetTime(n - 1);
    if (time <= last || last < 0)
        return n - 1;
    // The number of steps k until the stepped time reaches the given one, in
    // constant time: fixed steps by division, months and years by the calendar.
    int count = 0;
    const int unit = GetTimeInterval(count);
    int64_t k = 0;
    switch (unit) {
    case 2:
    case 3:
    case 4: {
        const int64_t step = unit == 2 ? int64_t(count) * 60 : unit == 3 ? kDay : 7 * kDay;
        // Division rounded up: with the last point at 1000, a step of 300 and a wanted time of
        // 1301, (301 + 299) / 300 gives 2 steps, as one step reaches only 1300.
        k = (int64_t(time) - last + step - 1) / step;
        break;
    }
    case 5: {
        const QDateTime at = utc(last);
        const int64_t timeOfDay = at.time().msecsSinceStartOfDay() / 1000;
        const int64_t lastMonth = int64_t(at.date().year()) * 12 + at.date().month() - 1;
        const QDate wanted = utc(time).date();
        const int64_t wantedMonth = int64_t(wanted.year()) * 12 + wanted.month() - 1;
        k = wantedMonth - lastMonth;
        // Steps land on the first of a month at the last point's time of day. From 15 January
        // 10:00 to 1 March 12:00 the months differ by 2, but 1 March 10:00 is still too early, so
        // a third step is needed.
        if (monthStart(wantedMonth, timeOfDay) < time)
            ++k;
        k = std::max<int64_t>(k, 1);
        break;
    }
    case 6: {
        // A year step keeps the day of the year, except that the last day of
        // a leap year steps to 1 January two years on.
        int64_t from = last;
        if (utc(from).date().dayOfYear() == 366) {
            from = stepForward(from);
            k = 1;
            if (from >= time)
                break;
        }
        const QDateTime at = utc(from);
        const int64_t offset = from - QDateTime(QDate(at.date().year(), 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        const int wantedYear = utc(time).date().year();
        int64_t steps = wantedYear - at.date().year();
        if (QDateTime(QDate(wantedYear, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + offset < time)
            ++steps;
        // Added to k rather than assigned, because the leap-year step above may already have used
        // one.
        k += std::max<int64_t>(steps, 1);
        break;
    }
    default:
        return n - 1;
    }
    return clamp32(int64_t(n) - 1 + k);
}

// The counterpart of GetTimeVirtualIndex: an index inside the data gives the stored time, one
// outside gives a time stepped on from the nearest end. Without data or a known unit the result is
// 0, and a negative end time gives -1.
int CVPrimitive::GetIndexVirtualTime(int index) const
{
    const int n = GetDataPointCount();
    if (index >= 0 && index < n)
        return GetTime(index);
    if (n <= 0)
        return 0;
    int count = 0;
    const int unit = GetTimeInterval(count);
    if (unit == 0)
        return 0;
    const bool after = index >= n;
    const int64_t from = after ? GetTime(n - 1) : GetTime(0);
    if (from < 0)
        return -1;
    // Counts in units, not in points, and is negative before the start. With 100 points of 5
    // minutes, index 102 is 3 points past the last, so k is 15 and 900 seconds are added; index -2
    // gives k = -10.
    const int64_t k = after ? (int64_t(index) - n + 1) * count : int64_t(index) * count;
    switch (unit) {
    case 2: return clamp32(from + k * 60);
    case 3: return clamp32(from + k * kDay);
    case 4: return clamp32(from + k * 7 * kDay);
    case 5:
    case 6: {
        const QDateTime at = utc(from);
        const QDate date = at.date();
        const int64_t timeOfDay = at.time().msecsSinceStartOfDay() / 1000;
        if (after) {
            if (k <= 0)
                return clamp32(from);
            if (unit == 5) {
                // The first step goes to the first of the next month; each further one a month on.
                const int64_t month = int64_t(date.year()) * 12 + date.month() - 1 + k;
                // Stops before a date is built from a year beyond four digits; such a time is far
                // above the int range anyway.
                if (month / 12 > 9999)
                    return INT32_MAX;
                return clamp32(monthStart(month, timeOfDay));
            }
            int64_t time = from;
            // Years are walked one by one because their length varies. The bound on time ends the
            // walk once the result would be clamped, so a huge index cannot keep the loop running.
            for (int64_t i = 0; i < k && time <= INT32_MAX; ++i)
                time = stepForward(time);
            return clamp32(time);
        }
        // Back steps: the first goes to the same day of the previous month or year.
        int64_t time = from;
        for (int64_t i = 0; i < -k && time >= INT32_MIN; ++i) {
            const QDate day = utc(time).date();
            if (unit == 5)
                time -= kDay * day.addMonths(-1).daysInMonth();
            else
                time -= kDay * QDate(day.year() - 1, 1, 1).daysInYear();
        }
        return clamp32(time);
    }
    default:
        return 0;
    }
}

int CVPrimitive::GetTimeIndex(int time) const
{
    const int n = GetDataPointCount();
    if (n <= 0 || !array() || !array()->points || time < GetTime(0))
        return -1;
    // A time up to one nominal step after the last point still belongs to that point; anything
    // later gives -1. The sum is 64-bit so that a late last time cannot overflow.
    if (int64_t(time) > int64_t(GetTime(n - 1)) + GetTimeStep())
        return -1;
    int low = 0, high = n - 1; // the last index whose time is at or before the given one
    while (low < high) {
        // The middle is rounded up because low is set to middle. With low 3 and high 4, rounding
        // down would give 3 again and the loop would not end.
        const int middle = low + (high - low + 1) / 2;
        if (GetTime(middle) <= time)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

int CVPrimitive::GetPos(int slot) const
{
    // Any slot outside the table reads as -1, the same as a slot without a point, so the searches
    // below may ask for a neighbour without checking the bounds.
    if (slot < 0 || slot >= int(m_positions.size()))
        return -1;
    return m_positions[size_t(slot)];
}

int CVPrimitive::GetLastSignedTimePos() const
{
    for (int slot = int(m_positions.size()) - 1; slot >= 0; --slot)
        if (m_positions[size_t(slot)] >= 0)
            return slot;
    return -1;
}

int CVPrimitive::GetNearestLowPosition(int slot) const
{
    if (slot < 0)
        return 0;
    if (slot >= GetPosSize())
        return array() ? GetDataPointCount() - 1 : -1;
    if (slot == 0 || GetPos(slot) >= 0)
        return slot;
    // The slot just above is tried before the search goes down. With positions 0, -1, -1, 1, slot
    // 2 gives 3, while slot 1 finds its upper neighbour empty and ends at 0.
    if (GetPos(slot + 1) >= 0)
        return slot + 1;
    for (int below = slot - 1; below >= 1; --below)
        if (GetPos(below) >= 0)
            return below;
    // Slot 0 is the fallback even if it holds no point, so a caller that needs a point must still
    // test GetPos.
    return 0;
}

int CVPrimitive::GetNearestHiPosition(int slot) const
{
    if (slot < 0)
        return 0;
    if (slot >= GetPosSize())
        return array() ? GetDataPointCount() - 1 : -1;
    if (slot == 0 || GetPos(slot) >= 0)
        return slot;
    // Mirrors the low search: first the slot just below, then upwards. If nothing is found the
    // empty slot itself is returned.
    if (GetPos(slot - 1) >= 0)
        return slot - 1;
    for (int above = slot + 1; above < GetPosSize(); ++above)
        if (GetPos(above) >= 0)
            return above;
    return slot;
}

void CVPrimitive::ClearPos()
{
    m_positions.clear();
    m_positions.reserve(1024);
}

float CVPrimitive::GetMaxOnInterval(int from, int to) const
{
    // The view type decides which column holds the extreme. An unknown type gives the lowest
    // float, so it cannot win when a caller takes the maximum over several series; the minimum
    // below uses the highest float likewise.
    switch (viewType) {
    case 1: case 3: return float(SummaryMax(QStringLiteral("CLOSE"), from, to));
    case 5: case 6: case 7: case 8: return float(SummaryMax(QStringLiteral("HIGH"), from, to));
    case 0: case 2: case 4: case 9: case 10: return float(SummaryMax(QStringLiteral("VALUE"), from, to));
    default: return -3.4028235e38f;
    }
}

float CVPrimitive::GetMinOnInterval(int from, int to) const
{
    switch (viewType) {
    case 1: case 3: return float(SummaryMin(QStringLiteral("CLOSE"), from, to));
    case 5: case 6: case 7: case 8: return float(SummaryMin(QStringLiteral("LOW"), from, to));
    case 0: case 2: case 4: case 9: case 10: return float(SummaryMin(QStringLiteral("VALUE"), from, to));
    default: return 3.4028235e38f;
    }
}

// ---- drawing tools ----------------------------------------------------------------------

void CVPrimitive::AddLineStudy(CVLineStudy* tool, int position)
{
    // Null and tools already listed are ignored, so adding twice is harmless. A position outside
    // the list, such as -1, appends.
    if (!tool || std::find(m_tools.begin(), m_tools.end(), tool) != m_tools.end())
        return;
    if (position >= 0 && position < int(m_tools.size()))
        m_tools.insert(m_tools.begin() + position, tool);
    else
        m_tools.push_back(tool);
}

// Takes the tool out of the list without deleting it and leaves its link to this series in place.
void CVPrimitive::DeleteLineStudyFromList(int index)
{
    if (index >= 0 && index < int(m_tools.size()))
        m_tools.erase(m_tools.begin() + index);
}

void CVPrimitive::DeleteLineStudy(int index)
{
    if (index < 0 || index >= int(m_tools.size()))
        return;
    CVLineStudy* tool = m_tools[size_t(index)];
    // The entry goes before the delete, so the list holds no dead pointer while the tool's
    // destructor runs.
    m_tools.erase(m_tools.begin() + index);
    delete tool;
    if (visible)
        if (CVGraphWidget* window = GetWidget())
            window->m_bLsValid = false;
}

void CVPrimitive::DeleteLineStudy(CVLineStudy* tool)
{
    auto it = std::find(m_tools.begin(), m_tools.end(), tool);
    if (it == m_tools.end())
        return;
    // Remembers where the tool stood, since the index is lost once it is removed. A tool not in
    // this list is left alone and not deleted.
    m_toolCursor = int(it - m_tools.begin());
    DeleteLineStudy(m_toolCursor);
}

void CVPrimitive::SafeDeleteLS()
{
    while (!m_tools.empty()) {
        CVLineStudy* tool = m_tools.back();
        // The flag must be set before the delete, as the destructor is the last code that can read
        // it. Taking tools from the back avoids shifting the rest.
        tool->keepInCore = true;
        m_tools.pop_back();
        delete tool;
    }
}

// ---- slots -----------------------------------------------------------------------------

void CVPrimitive::OnSelect()
{
    selected = true;
}

void CVPrimitive::OnSelectChange()
{
    // Saved first because the window's deselection may also clear this series; flipping the
    // cleared value would select it again every time.
    const bool was = selected;
    if (CVGraphWidget* window = GetWidget()) {
        window->SelectAllPrimitives(false);
        selected = !was;
        window->update();
    } else {
        selected = !was;
    }
}

void CVPrimitive::OnChangeSelected()
{
    // The toggle decides the final state only for a tester series, because OnShowProperty
    // otherwise selects the series again.
    OnSelectChange();
    OnShowProperty();
}

void CVPrimitive::OnDeletePrimitive()
{
    if (CVGraphWidget* window = GetWidget())
        QCoreApplication::postEvent(window, new CustomEvent(CustomEvent::DeletePrimitive, -1, this));
}

void CVPrimitive::OnChangeLayer()
{
    // Exceptions end here because Qt does not support throwing out of a slot through its event
    // loop.
    try {
        CVGraphArea* area = GetArea();
        CVGraphWidget* window = GetWidget();
        if (!area || !window)
            return;
        CVGraphModule* module = GetModule();
        if (module)
            module->TextLog().addMessage(QStringLiteral("CVPrimitive::OnChangeLayer start"), 5);
        // The chooser may run a nested loop: the series, its window or its area may go meanwhile.
        QPointer<CVPrimitive> self(this);
        QPointer<CVGraphWidget> alive(window);
        CVGraphLayer* from = m_layer;
        CVGraphLayer* to = area->GetLayer(window->GetPrimitiveLayer(this), QString());
        // The guards are tested first, so the window is asked for the area only while it still
        // exists. A cancelled choice or the same layer changes nothing.
        if (!self || !alive || !to || to == from || window->FindArea(area) < 0)
            return;
        // The new layer is set before the layers and the window recompute, so they already see it.
        m_layer = to;
        if (from)
            from->UpdatePrimitivesData();
        to->UpdatePrimitivesData();
        window->ReCreatePrimitiveLinks();
        window->UpdatePrimitiveCountState();
        window->UpdateScaleWidth();
        if (module)
            module->TextLog().addMessage(QStringLiteral("repaint"), 5);
        window->repaint();
        // Comes last because the old layer may now be empty and be removed; the local pointer to
        // it must not be used afterwards.
        window->DeleteUnusedLayers();
        if (module)
            module->TextLog().addMessage(QStringLiteral("CVPrimitive::OnChangeLayer finish"), 5);
    } catch (...) {
        if (CVGraphModule* module = GetModule())
            module->logText(QStringLiteral("Unknown throw in <CVPrimitive::OnChangeLayer"));
    }
}

QString CVPrimitive::GetMenuItemName() const
{
    CVGraphWidget* window = GetWidget();
    // The provider's menu text of the data source, through its owner.
    unsigned short menuName[255];
    // The buffer is zeroed so that a request that is skipped or left unanswered reads as an empty
    // text.
    std::memset(menuName, 0, sizeof(menuName));
    void* source = indicator ? indicator->GetHandle() : nullptr;
    if (window && source)
        window->SendMessageCore(CORE_GET_MENU_NAME_DPA, source, menuName);
    const QString provider = utf16(menuName, 255);
    const QString extended = utf16(exName.name, 255);
    QString own;
    if (window && array()) {
        coreNameDpa named;
        std::memset(&named, 0, sizeof(named));
        window->SendMessageCore(CORE_GET_NAME_DPA, array()->dpa, &named);
        // The name sits at an odd offset of the packed record: copied out before it is read.
        unsigned short name[255];
        std::memcpy(name, reinterpret_cast<const unsigned char*>(&named) + offsetof(coreNameDpa, instrument),
                    sizeof(name));
        own = utf16(name, 255);
    }
    QString result = own;
    // Joins up to three names with slashes and leaves out repeats of the own name and an empty
    // provider text: own "A", extended "A" and provider "P" give "A/P".
    if (own != extended)
        result += "/" + extended;
    if (!provider.isEmpty())
        result += "/" + provider;
    return result;
}

void CVPrimitive::OnShowProperty()
{
    if (tester)
        return;
    CVGraphWidget* window = GetWidget();
    if (window) {
        window->SelectAllPrimitives(false);
        window->SelectAllLS(false);
    }
    // Set after the window has deselected everything, so this series ends up as the selected one.
    selected = true;
    if (window)
        window->update();
    CVGraphModule* module = GetModule();
    if (!module || !module->SendCallback())
        return;
    if (void* mainWindow = module->mainWindow())
        module->SendCallback()(mainWindow, 10041, 0, 0);
    module->SendCallback()(module->CoreHandle(), CORE_SHOW_PROPERTY, reinterpret_cast<FX_WPARAM>(sourceHandle), 0);
}

void CVPrimitive::OnTemplateCreate()
{
    if (CVGraphWidget* window = GetWidget())
        window->OnTemplateCreate(this);
}

void CVPrimitive::OnTemplateApply()
{
    if (CVGraphWidget* window = GetWidget())
        window->OnTemplateApply(this);
}

// Picks the view from a line's header alone, without a series. A null line gives a plain line.
// Values 3 and 4 give a range here, while SyncInternalData leaves the view type unchanged for
// them.
int PrimitiveViewOfLine(const fxDataPointArray* line)
{
    if (line && line->show.kind == 6)
        return PT_RANGE;
    switch (line ? line->show.viewType : 0) {
    case 1: return PT_HISTOGRAM;
    case 2: return PT_CLOSE_LINE;
    case 3:
    case 4: return PT_RANGE;
    default: return PT_LINE;
    }
}
