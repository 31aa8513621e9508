// What lies under the mouse on a value layer: the hit test of each view
// type, the data point in the slot under the mouse, and the layer's tool tip.
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/chartpattern.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/pointtests.h"
#include "modules/chart/render/primitivewrap.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Passed as the tolerance to the line and rectangle tests below, so dots, stems, candles and
// joined lines share one reach around the mouse. The type 7 band test compares exact pixels
// instead.
constexpr int kTolerance = 5;

// Word n of a record (a float, word 0 is the time); a word beyond the
// record's end reads 0, so a short record is never read past its end.
float word(const CVPrimitive* primitive, const unsigned char* record, int n)
{
    // Word n needs bytes 4n to 4n + 3. With a point size of 16, word 3 ends at byte 16 and is
    // read, while word 4 would need 20 and gives 0.
    if (!primitive->array() || 4 * n + 4 > primitive->array()->pointSize)
        return 0;
    float value;
    // Copied rather than read through a cast pointer, because a record is plain bytes with no
    // promised alignment for a float.
    std::memcpy(&value, record + 4 * n, 4);
    return value;
}

int32_t timeOf(const CVPrimitive* primitive, const unsigned char* record)
{
    // A record too short for a time gives 0, which the tool tip formats as 1 January 1970.
    if (!primitive->array() || primitive->array()->pointSize < 4)
        return 0;
    int32_t value;
    std::memcpy(&value, record, 4);
    return value;
}

// Intraday series differ in three places: band edges move one slot right, a band takes its values
// from the next point, and the tool tip gets a line with the time of day.
bool intraday(const CVPrimitive* primitive)
{
    return primitive->array() && primitive->array()->instrument.period.letter == 'I';
}

QString displayName(const CVPrimitive* primitive)
{
    if (!primitive->array())
        return QString();
    const unsigned short* name = primitive->array()->instrument.name;
    // The scan stops at the array's own size, so a name that fills it without a terminating zero
    // is still read within bounds.
    const int capacity = int(sizeof(primitive->array()->instrument.name) / sizeof(name[0]));
    int length = 0;
    while (length < capacity && name[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

QString columnName(const CVPrimitive* primitive, int column)
{
    // A series without column descriptions, or with fewer than asked for, gives an empty name; the
    // value is still shown beside it. Callers pass column 1 or 4.
    const fxDataPointArray* array = primitive->array();
    if (!array || !array->columns || column >= array->columnCount)
        return QString();
    const char* name = array->columns[column].name;
    // strnlen() is bounded by the field's size, since a name of full length has no terminating
    // zero.
    return QString::fromLocal8Bit(name, int(strnlen(name, sizeof(array->columns[column].name))));
}

QString pattern(const char* key, const char* fallback)
{
    const CVGraphModule* module = GetGraphModule();
    QString form = module ? module->tr(key) : QString();
    // A text that comes back empty or equal to its key counts as not translated, so the fallback
    // format is used and the key itself never serves as a date format.
    if (form.isEmpty() || form == QLatin1String(key))
        form = QLatin1String(fallback);
    return form;
}

// The first slot at or after from that holds a data point; -1 when none.
int nextFilled(const CVPrimitive* primitive, int from)
{
    // GetPos() turns a slot into a data point index, with -1 for a slot without data. A negative
    // start is moved to slot 0; a start past the end skips the loop and gives -1.
    const int size = primitive->GetPosSize();
    for (int s = std::max(from, 0); s < size; ++s)
        if (primitive->GetPos(s) != -1)
            return s;
    return -1;
}

// The last slot at or before from that holds a data point; -1 when none.
int previousFilled(const CVPrimitive* primitive, int from)
{
    // A start past the end is moved to the last slot, and a negative start skips the loop, so
    // callers may pass s - 1 or f + k - 2 unchecked.
    for (int s = std::min(from, primitive->GetPosSize() - 1); s >= 0; --s)
        if (primitive->GetPos(s) != -1)
            return s;
    return -1;
}

// Kept for the program's life: its pictures are loaded once.
const CVSign& hitSigns()
{
    static const CVSign signs;
    return signs;
}
} // namespace

// Gives the slot, counted from firstSlot, whose centre is nearest to x. With left 0, width 500, 50
// slots and slotWidth 10, x = 37 gives 3.2 + 0.5, so slot 3, whose centre is at 35; x = 42 gives
// 4.
int CVGraphLayer::SlotAt(int x) const
{
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the width. An
    // empty layer gives slot 0 instead of dividing by zero.
    const int width = rcLayer.right() + 1 - rcLayer.left();
    if (width <= 0)
        return 0;
    return int(double(visibleSlots) * (x - rcLayer.left() - slotWidth / 2) / width + 0.5);
}

// Gives the first slot whose centre lies right of x. In the example of SlotAt(), x = 37 gives 4
// while SlotAt() gives 3. When both agree, as for x = 32, the mouse is nearer to the right centre;
// IsUnderMouse() uses this to choose a side.
int CVGraphLayer::SlotRightOf(int x) const
{
    const int width = rcLayer.right() + 1 - rcLayer.left();
    if (width <= 0)
        return 0;
    return int(double(visibleSlots) * (x - rcLayer.left() - slotWidth / 2) / width + 1);
}

namespace Wrap {
namespace Primitive {

// Tests the line between the filled slots on either side of the mouse. index is set to the nearer
// point even when the line is missed, because the information box wants values without a hit; on
// an early return it keeps the caller's value.
bool TDerive<3>::IsUnderMouse(const QPoint& point, int& index)
{
    CVGraphLayer* layer = m_layer;
    CVPrimitive* primitive = m_primitive;
    if (!layer || !primitive)
        return false;
    const int f = layer->firstSlot;
    const int kr = layer->SlotRightOf(point.x());
    const int k = layer->SlotAt(point.x());
    // kr and k count from the first visible slot, whereas s is a slot of the whole series, as
    // GetPos() needs it.
    const int s = f + kr;
    if (s < 0 || s >= primitive->GetPosSize())
        return false;

    if (CVSign::IsSign(primitive)) {
        // A sign is tested as a picture at one point, so no left neighbour is needed here.
        const int filled = nextFilled(primitive, s);
        if (filled < 0)
            return false;
        const int pos = primitive->GetPos(filled);
        const unsigned char* record = primitive->GetDataPoint(pos);
        if (!record)
            return false;
        index = pos;
        primitive->m_nIndexUnderMouse = pos;
        const CVGraphWidget* window = primitive->GetWidget();
        // nextFilled() may have gone past an empty slot s to a later point. Comparing the slot's
        // time with the record's time rejects such a point, though index already names it.
        const long slotTime = window ? window->GetTimeScale()->GetPosTime(s) : -1;
        if (slotTime != timeOf(primitive, record))
            return false;
        m_textIndex = pos;
        return hitSigns().PtInSign(primitive, pos, layer->SlotCentre(kr), layer->CalcY(word(primitive, record, 1)),
                                   point);
    }

    // The right search starts at s and the left one at s - 1, so the two ends can never be the
    // same slot. Before the first point or after the last there is no segment, hence no hit.
    const int sr = nextFilled(primitive, s);
    const int sl = previousFilled(primitive, s - 1);
    if (sr < 0 || sl < 0)
        return false;
    const int posR = primitive->GetPos(sr), posL = primitive->GetPos(sl);
    const int type = primitive->viewType;
    int found = k == kr ? posR : posL;
    // With gaps in the data the nearer slot centre says little, so type 0 compares distances in
    // slots. With filled slots 3 and 9 and kr = 5, the distances are 2 and 4 and the left point
    // wins; a tie goes to the right one.
    if (type == 0)
        found = std::abs(kr - (sl - f)) < std::abs((sr - f) - kr) ? posL : posR;
    const unsigned char* right = primitive->GetDataPoint(posR);
    const unsigned char* left = primitive->GetDataPoint(posL);
    if (!right || !left)
        return false;
    index = found;
    primitive->m_nIndexUnderMouse = found;
    // Type 3 runs through word 4 of the record, the others through word 1. This has to match the
    // field the drawing uses, or the hit area leaves the visible line.
    const int n = type == 3 ? 4 : 1;
    m_textIndex = type == 0 ? found : (k == kr ? posR : posL);
    return Util::Point::InLine(QPoint(layer->SlotCentre(sr - f), layer->CalcY(word(primitive, right, n))),
                               QPoint(layer->SlotCentre(sl - f), layer->CalcY(word(primitive, left, n))), point,
                               kTolerance);
}

} // namespace Primitive
} // namespace Wrap

// Hit test for type 7. It repeats the slot range, edges and skip rules of drawBoxes(), so a change
// to the geometry there has to be made here as well. index receives a point near the mouse even
// when no band is hit.
bool CVGraphLayer::bandUnderMouse(CVPrimitive* primitive, const QPoint& point, int& index)
{
    const CVGraphWidget* window = GetWidget();
    const int freeSlots = window ? window->m_nFutureSlots : 0;
    const int n = visibleSlots, f = firstSlot, size = primitive->GetPosSize();
    const bool minutes = intraday(primitive);
    const int k = SlotAt(point.x());
    bool stopped = false, hit = false;
    int stopLeft = 0, stopSlot = 0;
    if (primitive->array() && primitive->GetDataPointCount() > 0 && !primitive->IsPosEmpty() && primitive->weight != 0) {
        // Bands of one series do not overlap and start further right slot by
        // slot: the band under the point starts at or after the last filled
        // slot two slots left of it, and none starts right of the point.
        const int from = previousFilled(primitive, std::min(f + k - 2, size - 1));
        // Slots here count from firstSlot. With firstSlot 100 and a filled slot 107, the search
        // starts at 7; without a filled slot it starts at -500, where drawBoxes() starts too.
        const int first = std::max(-500, from < 0 ? -500 : from - f);
        const int lastSigned = m_area ? m_area->GetLastSignedTimePos(primitive->array()->instrument.name) : -1;
        for (int i = first; i < n + 500 + freeSlots; ++i) {
            const int s = f + i;
            if (s < 0)
                continue;
            if (s >= size)
                break;
            const int pos = primitive->GetPos(s);
            if (pos == -1)
                continue;
            const int x1 = edgeX(i, minutes);
            if (x1 > point.x())
                break;
            const int next = nextFilled(primitive, s + 1);
            // A band ends where the next filled slot begins. The last one has no successor and
            // ends at the end of the data before the free slots, or, for other than intraday
            // series, just after the last signed time position.
            const int end = next >= 0 ? next - f : (minutes ? size - freeSlots - f : lastSigned + 1 - f);
            const int x2 = edgeX(end, minutes);
            // An intraday band takes its values from the following point, so the last point starts
            // no band.
            if (minutes && next < 0)
                continue;
            const unsigned char* record = primitive->GetDataPoint(minutes ? primitive->GetPos(next) : pos);
            if (!record)
                continue;
            if (x1 < 0 && x2 < 0)
                continue;
            // Slots narrower than a pixel give bands without width; the band
            // of the pixel is a later one.
            if (x1 == x2)
                continue;
            const int yHigh = CalcY(word(primitive, record, 2)), yLow = CalcY(word(primitive, record, 3));
            // QRect corners are inclusive, so the right edge is drawn in by 1: edges 40 and 50
            // cover pixels 40 to 49, and pixel 50 belongs to the next band.
            const QRect band(QPoint(std::min(x1, x2), yHigh), QPoint(std::max(x1, x2) - 1, yLow));
            if (band.contains(point)) {
                stopped = true;
                // contains() also accepts a rectangle with its bottom above its top, so the order
                // of the rows is checked separately. The search still stops at this band.
                hit = yLow >= yHigh;
                stopLeft = std::min(x1, x2);
                stopSlot = i;
                break;
            }
        }
    }

    int slot = k;
    // The index should name the point at which the band starts, not the slot under the mouse, so
    // the left edge is turned back into a slot: edge 30 in a width of 500 with 50 slots gives 3.
    // Intraday bands keep slot k.
    if (!minutes && stopped) {
        const int width = rcLayer.right() + 1 - rcLayer.left();
        slot = width > 0 ? int(double(n) * (stopLeft - rcLayer.left()) / width + 0.5) : 0;
    }
    int s = f + slot;
    index = -1;
    // A band may reach past the last slot into free space. A hit there is moved back to the last
    // slot; without a hit there is no point to name.
    if (s < 0 || (s >= size && !hit))
        return false;
    if (s >= size)
        s = size - 1;
    int pos = primitive->GetPos(s);
    if (pos == -1) {
        // An empty slot takes the next filled one, except when the band starts left of the visible
        // range: then its own point lies further back.
        const int filled = stopped && stopSlot < 0 ? previousFilled(primitive, s) : nextFilled(primitive, s);
        pos = filled >= 0 ? primitive->GetPos(filled) : -1;
    }
    index = pos;
    return hit;
}

// Chooses the hit test by view type. Beside the result it has two effects: m_nIndexUnderMouse
// receives the point near the mouse, which locatorRow() reads even without a hit, and a hit
// appends its text to toolTip, except for type 10.
bool CVGraphLayer::IsPrimitiveUnderMouse(CVPrimitive* primitive, QPoint point)
{
    if (!primitive || primitive->IsPosEmpty() || visibleSlots <= 0)
        return false;
    // Cleared first, so that an early return cannot leave the index of an earlier mouse position.
    primitive->m_nIndexUnderMouse = -1;
    const int type = primitive->viewType;
    if (type < 0 || type > 10)
        return false;

    if (type == 0 || type == 3 || type == 4) {
        // On the stack: a mouse move allocates nothing for the test.
        Wrap::Primitive::TDerive<3> wrap(primitive, this);
        int index = -1;
        const bool hit = wrap.IsUnderMouse(point, index);
        // Replaces whatever the wrapper stored with its final index, which is still -1 if it gave
        // up before finding a point.
        primitive->m_nIndexUnderMouse = index;
        if (hit && wrap.textIndex() >= 0)
            AppendHitText(primitive, wrap.textIndex());
        return hit;
    }
    if (type == 7) {
        int index = -1;
        const bool hit = bandUnderMouse(primitive, point, index);
        primitive->m_nIndexUnderMouse = index;
        if (hit && index >= 0)
            AppendHitText(primitive, index);
        return hit;
    }
    if (type == 10) {
        const CVGraphWidget* window = GetWidget();
        CVTimeScale* scale = window ? const_cast<CVGraphWidget*>(window)->GetTimeScale() : nullptr;
        // The overlay is built for this one call and does its own test; no record text is appended
        // for it.
        const std::shared_ptr<ChrtPattern> overlay = ChrtPattern::Create(displayName(primitive), this, scale, primitive);
        int index = -1;
        const bool hit = overlay->IsUnderMouse(point, index);
        primitive->m_nIndexUnderMouse = index;
        return hit;
    }

    const int k = SlotAt(point.x());
    // For types 1, 2 and 9 the first visible slot never reacts. The index stays -1 there, so the
    // information box gets no row either.
    if ((type == 1 || type == 2 || type == 9) && k == 0)
        return false;
    const int s = firstSlot + k;
    if (s < 0 || s >= primitive->GetPosSize())
        return false;
    const int pos = primitive->GetPos(s);
    // From here on an empty slot is a miss; there is no search for a neighbour as with lines and
    // bands.
    if (pos < 0)
        return false;
    const unsigned char* record = primitive->GetDataPoint(pos);
    if (!record)
        return false;
    // Set before the shape is tested, so a mouse in the right slot but off the shape still gives
    // the information box its values.
    primitive->m_nIndexUnderMouse = pos;

    const int xc = SlotCentre(k);
    const float w = slotWidth;
    bool hit = false;
    switch (type) {
    case 1:
    case 9: {
        const int y = CalcY(word(primitive, record, type == 1 ? 4 : 1));
        if (w < 5) {
            hit = PtInLine(QPoint(xc, y), QPoint(xc, y), point, kTolerance);
        } else {
            // Follows the ellipse of drawPoint(), less 1 for the inclusive corner. For w = 10, r
            // is 4 and q is 2, so the square runs from xc - 2 to xc + 2, the same five pixels as
            // drawn.
            const int r0 = int(w / 2 + 0.5f);
            const int r = r0 == 0 ? 0 : r0 - 1;
            int q = int(w / 4);
            if (q == 0)
                q = 1;
            hit = PtInRect(QRect(QPoint(xc - q, y - q), QPoint(xc - q + r, y - q + r)), point, kTolerance);
        }
        break;
    }
    case 2:
        // The bar runs from its value to the border value of the series, not to the bottom of the
        // layer.
        hit = PtInLine(QPoint(xc, CalcY(word(primitive, record, 1))), QPoint(xc, CalcY(primitive->array()->show.border)),
                       point, kTolerance);
        break;
    case 5:
        // The body spans open to close over the full slot; for w = 10 and xc = 35 that is 30 to
        // 40. The high-low wick is tested apart, since it reaches beyond the body.
        hit = PtInRect(QRect(QPoint(int(xc - w / 2), CalcY(word(primitive, record, 1))),
                             QPoint(int(xc + w / 2), CalcY(word(primitive, record, 4)))),
                       point, kTolerance)
            || PtInLine(QPoint(xc, CalcY(word(primitive, record, 2))), QPoint(xc, CalcY(word(primitive, record, 3))),
                        point, kTolerance);
        break;
    case 6: {
        const int open = CalcY(word(primitive, record, 1)), close = CalcY(word(primitive, record, 4));
        // Three strokes make up the bar: high to low in the middle, the open to the left and the
        // close to the right.
        hit = PtInLine(QPoint(xc, CalcY(word(primitive, record, 2))), QPoint(xc, CalcY(word(primitive, record, 3))),
                       point, kTolerance)
            || PtInLine(QPoint(int(xc - w / 2), open), QPoint(xc, open), point, kTolerance)
            || PtInLine(QPoint(xc, close), QPoint(int(xc + w / 2), close), point, kTolerance);
        break;
    }
    case 8: {
        const int y1 = CalcY(word(primitive, record, 1)), y2 = CalcY(word(primitive, record, 2));
        // Byte 12 follows the time and two floats. A record without it counts as having no arrow.
        const int flag = primitive->array()->pointSize > 12 ? record[12] : 0;
        const int h = int(w / 2);
        // Rows grow downwards, so m is the upper end and M the lower one.
        const int m = std::min(y1, y2), M = std::max(y1, y2);
        // The arrow's tip is one slot width above the upper end and its legs start a fifth lower.
        // With w = 10 and m = 100 the legs run from row 92 to row 90.
        if (flag == 1 || flag == 3)
            hit = PtInLine(QPoint(xc - h, int(m - w + w / 5)), QPoint(xc, int(m - w)), point, kTolerance)
                || PtInLine(QPoint(xc + h, int(m - w + w / 5)), QPoint(xc - 1, int(m - w)), point, kTolerance);
        if (!hit && (flag == 2 || flag == 3))
            hit = PtInLine(QPoint(xc - h, int(M + w - w / 5)), QPoint(xc, int(M + w)), point, kTolerance)
                || PtInLine(QPoint(xc + h, int(M + w - w / 5)), QPoint(xc - 1, int(M + w)), point, kTolerance);
        // The line joining the two values is drawn only when the array's own view type is 4, so it
        // can be hit only then.
        if (!hit && primitive->array()->show.viewType == 4)
            hit = PtInLine(QPoint(xc, y1), QPoint(xc, y2), point, kTolerance);
        break;
    }
    default:
        break;
    }
    if (hit)
        AppendHitText(primitive, pos);
    return hit;
}

// Adds one block to toolTip: the series' name, the date, then the values of the record. It never
// clears, so several hits under one mouse position stack up; GetToolTipInfo() clears before it
// starts.
void CVGraphLayer::AppendHitText(const CVPrimitive* primitive, int index)
{
    const unsigned char* record = primitive ? primitive->GetDataPoint(index) : nullptr;
    if (!record)
        return;
    // point is the layer's price step here, not a mouse position as in the hit tests above.
    const int decimals = PriceDecimals(point);
    const auto number = [decimals](float value) { return QString::number(double(value), 'f', decimals); };
    // Record times are seconds since the epoch and are shown in UTC, so the text does not depend
    // on the computer's time zone.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(timeOf(primitive, record), Qt::UTC);
    const QString date = QLocale::c().toString(at, pattern("G0ddMMyyyy", "M/d/yyyy"));
    const bool minutes = intraday(primitive);
    const QString head = minutes ? QLatin1Char('\n') + date + QLatin1Char('\n') + QLocale::c().toString(at, pattern("G0hhmmss", "h:mm:ss"))
                                 : QLatin1Char('\n') + date;
    const int type = primitive->viewType;
    QString body;
    QString name;
    switch (type) {
    case 5:
    case 6:
    case 7:
        body = head + QStringLiteral("\nOpen ") + number(word(primitive, record, 1)) + QStringLiteral("\nHigh ")
            + number(word(primitive, record, 2)) + QStringLiteral("\nLow ") + number(word(primitive, record, 3))
            + QStringLiteral("\nClose ") + number(word(primitive, record, 4));
        name = primitive->caption;
        break;
    case 8:
        body = head + QStringLiteral("\nHigh ") + number(word(primitive, record, 1)) + QStringLiteral("\nLow ")
            + number(word(primitive, record, 2));
        name = displayName(primitive);
        break;
    default: {
        // Types 1 and 3 are tested by word 4, so the tip shows that same value and its column
        // name; the others show word 1.
        const bool close = type == 1 || type == 3;
        body = head + QLatin1Char('\n') + columnName(primitive, close ? 4 : 1) + QLatin1Char(' ')
            + number(word(primitive, record, close ? 4 : 1));
        if (close) {
            name = primitive->caption;
        } else {
            name = displayName(primitive);
            // Series named as sign deals also show the position number of the point, because their
            // name alone does not tell the signs apart.
            if ((type == 0 || type == 4) && primitive->array()
                && CVSign::IsSignDealName(primitive->array()->instrument.name))
                name += QLatin1Char(' ') + QString::number(primitive->GetPosition(index));
        }
        break;
    }
    }
    if (!toolTip.isEmpty())
        toolTip += QStringLiteral("\n\n");
    toolTip += name;
    toolTip += body;
}

// The auto buttons are asked first, then the scale strips beside the layer, then the layer itself.
// The first two overwrite toolTip and return at once; the last collects text from tools, series
// and trades in that order.
QString CVGraphLayer::GetToolTipInfo(const QPoint& at)
{
    const CVGraphWidget* window = GetWidget();
    CVGraphModule* module = window && window->module() ? window->module() : GetGraphModule();
    if (rcAutoRight.contains(at) || rcAutoLeft.contains(at)) {
        toolTip = module ? module->tr("G0109Message") : QStringLiteral("G0109Message");
        return toolTip;
    }
    if (!selfTuning && window && at.y() > rcLayer.top() + 20) {
        const int leftWidth = window->m_nLeftScaleWidth, rightWidth = window->m_nRightScaleWidth;
        // Layer 1 owns the left scale and layer 0 the right one, as in Draw(), so two layers of an
        // area do not both answer for the same strip.
        const int index = GetIndex();
        const bool overLeft =
            leftWidth != 0 && rcLayer.left() - leftWidth < at.x() && at.x() < rcLayer.left() && index == 1;
        const bool overRight =
            rightWidth != 0 && rcLayer.right() < at.x() && at.x() < rcLayer.right() + rightWidth && index == 0;
        if (overLeft || overRight) {
            toolTip = module ? module->tr("G0112Message") : QStringLiteral("G0112Message");
            return toolTip;
        }
    }
    if (!rcLayer.contains(at))
        return QString();
    toolTip.clear();
    for (CVPrimitive* primitive : m_primitives) {
        for (CVLineStudy* tool : primitive->lineStudies()) {
            if (!tool)
                continue;
            const QString piece = tool->GetToolTipInfo(at);
            if (!toolTip.isEmpty() && !piece.isEmpty())
                toolTip += QStringLiteral("\n\n");
            toolTip += piece;
        }
        // The result is not needed, since a hit adds its text through AppendHitText().
        IsPrimitiveUnderMouse(primitive, at);
    }
    if (module) {
        const QString trade = module->trade().GetToolTipInfo(at, this);
        if (!trade.isEmpty() && !toolTip.isEmpty())
            toolTip += QStringLiteral("\r\n\r\n");
        toolTip += trade;
    }
    return toolTip;
}
