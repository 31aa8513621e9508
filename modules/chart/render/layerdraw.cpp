// Drawing of a value layer: its value scales, its series by view type and
// its level lines.
#include "modkit/text/helpers.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/chartpattern.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/patternrecord.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/trade/tradeprimitive.h"
#include "modules/chart/window/graphwidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
// Marks selected series in pixel columns and level lines, and is handed to the tester's zero line.
const QColor kSelection(255, 199, 143);

// Used in manual test mode only, where these types stop at the last visible slot instead of
// running on to the right.
bool isLineType(int type)
{
    return type == 0 || type == 2 || type == 4 || type == 8 || type == 9 || type == 10;
}

// A field of a point's record; one past the record's end reads 0, so a short
// record of an outside provider never reads beyond its point memory.
float fieldAt(const CVPrimitive* primitive, const unsigned char* record, int offset)
{
    // Offsets count bytes: the close at 16 needs a point size of 20, so a record of 16 bytes still
    // gives open, high and low but 0 as close.
    if (offset + 4 > primitive->array()->pointSize)
        return 0;
    float value;
    std::memcpy(&value, record + offset, 4);
    return value;
}

// Byte offsets in a candle record: a 4-byte time comes first, then four floats in this order.
enum : int { kOpen = 4, kHigh = 8, kLow = 12, kClose = 16 };

// A negative offset means the series has no such column. Both drawPoint() and summarised() ask
// this, so that a line with grey candles under it is never folded into pixel columns.
bool hasCandleColumns(const CVPrimitive* primitive)
{
    return primitive->GetFieldOffset("OPEN") >= 0 && primitive->GetFieldOffset("HIGH") >= 0
        && primitive->GetFieldOffset("LOW") >= 0 && primitive->GetFieldOffset("CLOSE") >= 0;
}

QColor recordColour(uint32_t word)
{
    // Red is in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue. The top byte is
    // ignored.
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF));
}

// Draws the collected column as one vertical stroke and empties it for the next one. A column
// filled by value must come with its layer, which turns the two values into rows now; one filled
// by rows needs none.
void drawColumn(QPainter& painter, const QPen& pen, CVGraphLayer::Column& column, const CVGraphLayer* layer = nullptr)
{
    if (column.byValue && layer) {
        // Rows fall as values rise: the highest value gives the top row.
        column.take(layer->CalcY(column.high));
        column.take(layer->CalcY(column.low));
    }
    painter.setPen(pen);
    painter.drawLine(column.x, column.top, column.x, column.bottom);
    column.reset();
}

// A narrow bar by value: the column's rows are found once, when it is drawn.
void narrowValues(QPainter& painter, const QPen& pen, CVGraphLayer::Column& column, int x, float high, float low,
                  const CVGraphLayer* layer)
{
    // The finished column has to be drawn before the new values are taken, or they would stretch a
    // stroke that belongs to another x.
    if (column.open && column.x != x)
        drawColumn(painter, pen, column, layer);
    column.takeValues(high, low);
    column.x = x;
    column.open = true;
}

// A bar hidden in a pixel column with others: the column grows by its range,
// and the previous column is drawn once this one starts in a new column.
void narrowColumn(QPainter& painter, const QPen& pen, CVGraphLayer::Column& column, int x, int high, int low)
{
    if (column.open && column.x != x)
        drawColumn(painter, pen, column);
    column.take(high);
    column.take(low);
    column.x = x;
    column.open = true;
}
} // namespace

// Clears what was collected but leaves sign, st and lastSigned alone. Draw() relies on this: it
// sets sign and st once and resets the columns again after the box pass.
void CVGraphLayer::Column::reset()
{
    open = false;
    x = -1;
    // The bounds start crossed over, so the first row taken becomes both top and bottom.
    top = INT_MAX;
    bottom = INT_MIN + 1;
    byValue = false;
}

void CVGraphLayer::Column::takeValues(float valueHigh, float valueLow)
{
    // high and low may hold values of an earlier column, as reset() does not clear them. While
    // byValue is off they are overwritten, not compared.
    if (!byValue) {
        high = valueHigh;
        low = valueLow;
        byValue = true;
        return;
    }
    // NaN compares false and so never widens the column.
    if (valueHigh > high)
        high = valueHigh;
    if (valueLow < low)
        low = valueLow;
}

void CVGraphLayer::Column::take(int row)
{
    // Rows grow downwards, so the smaller row is the top.
    top = std::min(top, row);
    bottom = std::max(bottom, row);
}

// Draws one candle and returns the row of its close. At a slot width of 1 or less it only widens
// column and returns lastY unchanged; the caller then has to draw that column later.
int DrawCandle(const unsigned char* record, CVGraphLayer* layer, CVPrimitive* primitive, CVGraphLayer::Column& column,
               int x, int lastY, QPainter& painter, const QColor& penColour, const QColor& fillColour)
{
    (void)penColour; // only for selected series, which the main pass has cleared
    const float s = layer->slotWidth;
    const float open = fieldAt(primitive, record, kOpen), close = fieldAt(primitive, record, kClose);
    const int openRow = layer->CalcY(open), closeRow = layer->CalcY(close);
    const int highRow = layer->CalcY(fieldAt(primitive, record, kHigh));
    const int lowRow = layer->CalcY(fieldAt(primitive, record, kLow));
    if (s <= 1) {
        narrowColumn(painter, painter.pen(), column, x, highRow, lowRow);
        return lastY;
    }
    if (column.open)
        drawColumn(painter, painter.pen(), column);
    // For s = 10 and x = 35 the body runs from 30 to 39, one slot wide.
    const int left = x - int(0.5f * s);
    const int right = left + int(s) - 1;
    // The wicks run from open to low and from close to high. In a rising candle they stay outside
    // the body, which is left hollow; in a falling one they cross it, so the fill has to come
    // after them.
    painter.drawLine(x, openRow, x, lowRow + 1);
    painter.drawLine(x, closeRow, x, highRow - 1);
    if (open <= close) {
        painter.setBrush(Qt::NoBrush);
        // A falling candle whose open and close share a row would have a flat body, so a single
        // line stands for it.
        painter.drawRect(QRect(QPoint(left, closeRow), QPoint(right, openRow)));
    } else if (openRow == closeRow) {
        painter.drawLine(x - int(0.5f * s), openRow, x + int(0.5f * s), openRow);
    } else {
        painter.fillRect(QRect(QPoint(left, openRow), QPoint(right, closeRow)), fillColour);
    }
    return closeRow;
}

// Keeps the range of the tester series for the zero line drawn at the end of Draw(). m_stPrimitive
// is the series holding the highest value; on a tie the first one stays.
void CVGraphLayer::trackTester(const CVPrimitive* primitive, float value)
{
    if (value > m_stHigh) {
        m_stHigh = value;
        m_stPrimitive = primitive;
    }
    if (value < m_stLow)
        m_stLow = value;
}

// Gives the x of the middle of slot j, counted from the first visible slot; j may be negative.
// With left 0, width 500, 50 slots and slotWidth 10, slot 3 gives 30 + 5 = 35.
int CVGraphLayer::centreX(int j) const
{
    const int left = rcLayer.left();
    // Computed in 64 bits, since the width times a far slot could overflow an int. The divisor is
    // at least 1, so a layer without slots does not divide by zero.
    const int64_t span = int64_t(rcLayer.right() + 1 - left) * j / std::max(visibleSlots, 1);
    return int(left + 0.5f * slotWidth + double(span));
}

// Gives the left edge of slot j, or with shifted set the edge one slot further right, as intraday
// boxes need it. In the example of centreX(), slot 3 gives 30, and 40 when shifted.
int CVGraphLayer::edgeX(int j, bool shifted) const
{
    const int left = rcLayer.left();
    const int64_t span = int64_t(rcLayer.right() + 1 - left) * j / std::max(visibleSlots, 1);
    return shifted ? int(left + slotWidth + double(span)) : int(left + span);
}

// Draws the type 7 series in a pass of their own: each box spans from its slot to the next filled
// one and so has no fixed width. bandUnderMouse() repeats this geometry and has to follow any
// change here.
void CVGraphLayer::drawBoxes(QPainter& painter, int count)
{
    const CVGraphWidget* window = GetWidget();
    const int freeSlots = window ? window->m_nFutureSlots : 0;
    bool any = false;
    for (const CVPrimitive* primitive : m_primitives)
        any = any || primitive->viewType == 7;
    // Saves the walk over more than a thousand slots for a layer without boxes.
    if (!any)
        return;
    const int right = rcLayer.right();
    for (size_t i = 0; i < m_primitives.size() && i < m_columns.size(); ++i) {
        const CVPrimitive* primitive = m_primitives[i];
        // Looked up once per series, as the slot loop below needs the value for the last box.
        m_columns[i].lastSigned = m_area && primitive->viewType == 7 && primitive->array()
            ? m_area->GetLastSignedTimePos(primitive->array()->instrument.name)
            : -1;
    }
    // Starts 500 slots left of the visible range, because a box that begins there may reach into
    // view.
    for (int j = -500; j < freeSlots + count + 500; ++j) {
        const int slot = j + firstSlot;
        for (size_t i = 0; i < m_primitives.size(); ++i) {
            CVPrimitive* primitive = m_primitives[i];
            if (primitive->viewType != 7 || !primitive->array() || primitive->GetDataPointCount() < 1
                || primitive->IsPosEmpty() || primitive->weight == 0)
                continue;
            int index = primitive->GetPos(slot);
            if (index == -1)
                continue;
            const int positions = primitive->GetPosSize();
            const bool minutes = primitive->array()->instrument.period.letter == 'I';
            // Empty slots are skipped to find where this box ends, so a box over a gap becomes
            // wider.
            int k = slot + 1;
            while (k < positions && primitive->GetPos(k) == -1)
                ++k;
            const int x1raw = edgeX(j, minutes);
            int x2 = k < positions ? edgeX(k - firstSlot, minutes)
                                   : edgeX(minutes ? positions - freeSlots - firstSlot : m_columns[i].lastSigned + 1 - firstSlot, minutes);
            int x1 = x1raw;
            // An intraday box shows the values of the following point: a slot holding point 7
            // draws record 8. The last point has no following record and draws nothing.
            if (minutes)
                ++index;
            const unsigned char* record = static_cast<const unsigned char*>(primitive->GetDataPoint(index));
            // Leaves out boxes that start on the right edge and run beyond it, those without a
            // record and those wholly left of the window.
            if ((x2 > right && x1 == right) || !record || (x1 < 0 && x2 < 0))
                continue;
            Column& column = m_columns[i];
            const bool selected = primitive->selected;
            QPen columnPen = primitive->pens[0];
            if (selected)
                columnPen.setColor(kSelection);
            const int openRow = CalcY(fieldAt(primitive, record, kOpen));
            const int closeRow = CalcY(fieldAt(primitive, record, kClose));
            const int highRow = CalcY(fieldAt(primitive, record, kHigh));
            const int lowRow = CalcY(fieldAt(primitive, record, kLow));
            // A box without width is merged with others at the same x into one high-low stroke.
            if (x1 == x2) {
                narrowColumn(painter, columnPen, column, x1, highRow, lowRow);
                continue;
            }
            if (column.open)
                drawColumn(painter, columnPen, column);
            // Rows fall as values rise, so a close above the open has the smaller row. Equal rows
            // count as falling and take the first pen.
            const bool rising = closeRow < openRow;
            QPen pen = rising ? primitive->pens[1] : primitive->pens[0];
            QBrush brush(rising ? primitive->secondColor : primitive->firstColor);
            if (selected) {
                // The phase of the paint changes how a selected box looks: two dashed outlines in
                // phases 0 and 1, a patterned fill afterwards. Draw() advances the phase.
                if (blinkPhase == 0 || blinkPhase == 1) {
                    pen = QPen(primitive->firstColor, primitive->weight,
                               blinkPhase == 0 ? Qt::DashDotDotLine : Qt::DotLine);
                } else {
                    brush = QBrush(primitive->firstColor, Qt::Dense3Pattern);
                }
            }
            // The end taken from the last signed position can lie left of the start; the
            // rectangles below need x1 on the left.
            if (x1 > x2)
                std::swap(x1, x2);
            painter.setPen(pen);
            if (openRow == closeRow) {
                painter.drawLine(x1, openRow, x2, openRow);
            } else {
                // Corners are inclusive, hence the - 1: open row 120 and close row 100 fill rows
                // 100 to 119.
                painter.fillRect(QRect(QPoint(x1, std::min(openRow, closeRow)),
                                       QPoint(x2 - 1, std::max(openRow, closeRow) - 1)),
                                 brush);
            }
            painter.setBrush(Qt::NoBrush);
            // The outline covers high to low, so the filled body stands inside the full range of
            // the period.
            painter.drawRect(QRect(QPoint(x1, highRow), QPoint(x2 - 1, lowRow - 1)));
        }
    }
    // A column is drawn when the next one starts, so the last column of a series is still waiting
    // here.
    for (size_t i = 0; i < m_primitives.size(); ++i)
        if (m_columns[i].open) {
            QPen pen = m_primitives[i]->pens[0];
            if (m_primitives[i]->selected)
                pen.setColor(kSelection);
            drawColumn(painter, pen, m_columns[i]);
        }
}

// Shades the space between two linked series, with a vertical stroke per slot or with filled
// strips. It runs before the series are drawn, so their lines stay visible on top.
void CVGraphLayer::drawLinks(QPainter& painter, int count)
{
    for (int j = 1; j < count + 500; ++j) {
        const int slot = j + firstSlot;
        for (const CPrimitiveLink& link : m_links) {
            const CVPrimitive* a = link.first;
            const CVPrimitive* b = link.second;
            if (!a || !b || !a->array() || !b->array() || a->GetDataPointCount() < 1 || b->GetDataPointCount() < 1
                || a->IsPosEmpty() || b->IsPosEmpty() || a->weight == 0 || b->weight == 0)
                continue;
            const int ia = a->GetPos(slot), ib = b->GetPos(slot);
            if (ia == -1 || ib == -1)
                continue;
            const auto* ra = static_cast<const unsigned char*>(a->GetDataPoint(ia));
            const auto* rb = static_cast<const unsigned char*>(b->GetDataPoint(ib));
            if (!ra || !rb)
                continue;
            const float va = fieldAt(a, ra, 4), vb = fieldAt(b, rb, 4);
            QColor colour;
            // Modes 0 and 1 take the colour of the first or second series. Mode 2 takes that of
            // the series with the higher value, the second one when they are equal.
            switch (link.firstAttribute) {
            case 0: colour = a->firstColor; break;
            case 1: colour = b->firstColor; break;
            case 2: colour = va <= vb ? b->firstColor : a->firstColor; break;
            default: break;
            }
            // Another colour mode has no colour to fill with.
            if (!colour.isValid())
                continue;
            const int x = centreX(j);
            const int ya = CalcY(va), yb = CalcY(vb);
            if (link.secondAttribute == 0) {
                painter.setPen(colour);
                painter.drawLine(x, ya, x, yb);
                continue;
            }
            // A strip reaches back to the previous slot where the first series has a point. The
            // second must have a point in that same slot, otherwise the strip is left out.
            int k = slot - 1;
            while (k >= 0 && a->GetPos(k) == -1)
                --k;
            if (k < 0 || b->GetPos(k) == -1)
                continue;
            const auto* pa = static_cast<const unsigned char*>(a->GetDataPoint(a->GetPos(k)));
            const auto* pb = static_cast<const unsigned char*>(b->GetDataPoint(b->GetPos(k)));
            if (!pa || !pb)
                continue;
            const int xPrev = centreX(k - firstSlot);
            // The corners go round the strip: first and second series at x, then second and first
            // at the earlier x. In another order the polygon would cross itself.
            const QPoint corners[4] = {QPoint(x, ya), QPoint(x, yb), QPoint(xPrev, CalcY(fieldAt(b, pb, 4))),
                                       QPoint(xPrev, CalcY(fieldAt(a, pa, 4)))};
            // Without an outline, neighbouring strips join with no visible seam.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPolygon(corners, 4);
            painter.setBrush(Qt::NoBrush);
        }
    }
}

// Called twice by Draw(): levels other than zero go under the series and zero levels over them.
void CVGraphLayer::drawLevels(QPainter& painter, bool zeroOnly)
{
    for (CVPrimitive* primitive : m_primitives)
        for (float level : primitive->levels) {
            // Relative tolerance: any finite value that is not zero counts as non-zero.
            const bool zero = std::fabs(level) <= 1.1920929e-07f * std::fabs(level);
            // For level 0 the test reads 0 <= 0 and holds; for 0.001 it compares 0.001 with about
            // 1.2e-10 and fails.
            if (zero != zeroOnly)
                continue;
            const int y = CalcY(level);
            const bool selected = primitive->selected;
            painter.setPen(QPen(selected ? kSelection : primitive->levelColor,
                                selected ? primitive->weight + 2 : primitive->weight, Qt::SolidLine));
            painter.drawLine(rcLayer.left(), y, rcLayer.right() + 1, y);
        }
}

// Draws point index of one series at slot j. The caller must have checked that the slot is inside
// the series and that its record exists, and Draw() must have set up the pens and the per-series
// lists.
void CVGraphLayer::drawPoint(QPainter& painter, CVPrimitive* primitive, Column& column, int j, int index)
{
    const int slot = j + firstSlot;
    const unsigned char* record = static_cast<const unsigned char*>(primitive->GetDataPoint(index));
    // The series' number is worked out from the column's address, so column has to be an element
    // of m_columns and never a local one.
    const size_t at = size_t(&column - m_columns.data());
    LastPoint& last = m_last[at];
    const int x = centreX(j);
    const QPen& falling = primitive->pens[0];
    const QPen& rising = primitive->pens[1];
    const float s = slotWidth;
    const int type = primitive->viewType;
    switch (type) {
    case 0:
    case 3:
    case 4: {
        auto valueOf = [&](const unsigned char* point, int pointIndex) {
            // Type 0 asks the series for its value, type 3 reads the close and type 4 the first
            // float of the record.
            if (type == 0)
                return float(primitive->GetValue(pointIndex));
            return fieldAt(primitive, point, type == 3 ? kClose : kOpen);
        };
        // Points that share a pixel column only widen it, by value: rows come
        // when the line leaves the column.
        const float value = valueOf(record, index);
        const bool sign = column.sign;
        if (sign) {
            // A tester sign is its picture on the point, joined to nothing.
            static const CVSign signs;
            signs.Draw(painter, primitive, rcLayer, x, index, pixelsPerUnit, localMin);
            last = {true, x, value};
            return;
        }
        int prevX = 0;
        float prevValue = 0;
        // last holds the point drawn before in this pass; the line is joined to it.
        if (last.valid) {
            prevX = last.x;
            prevValue = last.value;
        } else {
            // The first point of the pass joins the point before the visible range.
            int k = slot - 1;
            // The search goes back over empty slots to the left of the view. With firstSlot 100
            // and slots 98 and 99 empty, the line starts from slot 97 and enters through the
            // clipped edge.
            while (k >= 0 && primitive->GetPos(k) == -1)
                --k;
            if (k < 0 || (slot == 0 && !sign && type != 4)) {
                last = {true, x, value};
                return;
            }
            const int prevIndex = primitive->GetPos(k);
            const unsigned char* prev = static_cast<const unsigned char*>(primitive->GetDataPoint(prevIndex));
            if (!prev) {
                last = {true, x, value};
                return;
            }
            prevX = centreX(k - firstSlot);
            prevValue = valueOf(prev, prevIndex);
        }
        last = {true, x, value};
        if (column.st)
            trackTester(primitive, value);
        const bool greyCandles =
            type != 4 && GetWidget() && GetWidget()->m_bShowCandles && hasCandleColumns(primitive);
        if (greyCandles && s <= 1) {
            // Zoomed out to a pixel or less per slot, each candle under the
            // line is its grey high-low stroke; the line is drawn over it.
            painter.setPen(QColor(185, 185, 185));
            painter.drawLine(x, CalcY(fieldAt(primitive, record, kHigh)), x, CalcY(fieldAt(primitive, record, kLow)));
        }
        if (x == prevX) {
            // The column starts with the value of the point before, so it covers the step between
            // the two points as well as the new value.
            if (!column.open) {
                column.open = true;
                column.x = x;
                column.takeValues(prevValue, prevValue);
            }
            column.takeValues(value, value);
            return;
        }
        const int y = CalcY(value);
        if (column.open) {
            // Read before drawColumn(), which resets the column and would lose its x and range.
            const int top = CalcY(column.high), bottom = CalcY(column.low), columnX = column.x;
            drawColumn(painter, falling, column, this);
            // Joined to both ends of the finished column, because its range no longer tells which
            // value came last.
            painter.drawLine(x, y, columnX, bottom);
            painter.drawLine(x, y, columnX, top);
            return;
        }
        const int prevY = CalcY(prevValue);
        if (greyCandles && s > 1) {
            // The candle gets an empty column of its own, so the line's column stays untouched.
            // DrawCandle() leaves it empty, as the slots are wider than a pixel here.
            Column none;
            none.reset();
            painter.setPen(QColor(185, 185, 185));
            DrawCandle(record, this, primitive, none, x, y, painter, QColor(185, 185, 185), QColor(234, 234, 234));
        }
        painter.setPen(falling);
        // Pen style 0 is Qt::NoPen, so the line would be invisible.
        if (primitive->penStyle != 0)
            painter.drawLine(x, y, prevX, prevY);
        return;
    }
    case 2: {
        const int precision = primitive->array()->precision;
        // Rounded to the precision of the series before the row is found, so noise in the last
        // digits cannot move the bar by a pixel.
        const float value = float(roundFloat(primitive->GetValue(index), precision));
        if (column.st)
            trackTester(primitive, value);
        const int y = CalcY(value);
        int base = CalcY(primitive->array()->show.border);
        // A border value below the window would give a stroke far outside it; the base stops at
        // the window's last row.
        if (const CVGraphWidget* window = GetWidget())
            base = std::min(base, window->height() - 1);
        painter.setPen(falling);
        if (primitive->weight == 1) {
            if (base != y)
                painter.drawLine(x, y, x, base);
            return;
        }
        // A thick pen with square ends reaches half its width past both ends, so the line is
        // shortened by that much. With weight 4, y = 50 and base = 100, it is drawn from 52 to 98
        // and covers about 50 to 100.
        const int h = primitive->weight / 2;
        if (base == y)
            return;
        if (base > y)
            painter.drawLine(x, y + h, x, base - h);
        else
            painter.drawLine(x, y - h, x, base + h);
        return;
    }
    case 5:
    case 6: {
        // Candles of type 5 take nine tenths of the slot, which leaves a gap between neighbours;
        // bars of type 6 use the whole slot. The same factor is used in summarised() and has to
        // stay equal.
        const float w = type == 5 ? 0.9f * s : s;
        if (w <= 1) {
            // The hot path of a zoomed-out chart: two reads and no row per bar.
            const float high = fieldAt(primitive, record, kHigh), low = fieldAt(primitive, record, kLow);
            // Sorted first, so a record with high and low exchanged still gives a proper range.
            narrowValues(painter, falling, column, x, std::max(high, low), std::min(high, low), this);
            return;
        }
        const float open = fieldAt(primitive, record, kOpen), close = fieldAt(primitive, record, kClose);
        const int openRow = CalcY(open), closeRow = CalcY(close);
        const int highRow = CalcY(fieldAt(primitive, record, kHigh));
        const int lowRow = CalcY(fieldAt(primitive, record, kLow));
        if (column.open)
            drawColumn(painter, falling, column, this);
        if (type == 6) {
            painter.setPen(open <= close ? rising : falling);
            painter.drawLine(x, highRow, x, lowRow + 1);
            // The open is a tick to the left and the close a tick to the right, each half a slot
            // long.
            painter.drawLine(x - int(0.5f * s), openRow, x, openRow);
            painter.drawLine(x, closeRow, x + int(0.5f * s), closeRow);
            return;
        }
        // From a width of 3.1 pixels one pixel is given up, since the outline adds one. For s =
        // 10, w is 9 and the rectangle runs from x - 4 to x + 3; with a pen one pixel wide the
        // outline ends at x + 4, so the body is centred on the wick.
        const int adj = w >= 3.1f ? 1 : 0;
        const int left = x - int(0.5f * w);
        const int right = left + int(w - adj) - 1;
        painter.setPen(open <= close ? rising : falling);
        painter.drawLine(x, openRow, x, lowRow);
        painter.drawLine(x, closeRow, x, highRow);
        if (open <= close) {
            painter.setBrush(Qt::NoBrush);
            // The outline adds a row at the bottom, so the rectangle ends one row early: close row
            // 100 and open row 120 give an outline from 100 to 120.
            painter.drawRect(QRect(QPoint(left, closeRow), QPoint(right, openRow - 1)));
        } else if (openRow == closeRow) {
            painter.drawLine(x - int(0.5f * w), openRow, x + int(0.5f * w), openRow);
        } else {
            painter.setBrush(primitive->firstColor);
            painter.drawRect(QRect(QPoint(left, openRow), QPoint(right, closeRow - 1)));
            // The brush is put back so that it does not fill shapes drawn afterwards.
            painter.setBrush(Qt::NoBrush);
        }
        return;
    }
    case 1:
    case 9: {
        const float value = type == 1 ? fieldAt(primitive, record, kClose) : float(primitive->GetValue(index));
        const int y = CalcY(value);
        // Dots stand alone and leave no column waiting for the final pass.
        column.reset();
        const QBrush brush = painter.brush();
        painter.setBrush(QBrush(falling.color()));
        painter.setPen(falling);
        // d is the diameter and r the offset to the corner. For s = 10 that is 5 and 2, so the dot
        // covers x - 2 to x + 2. Below a slot width of 4, r is 0 and a single point is drawn.
        const int d = int(0.5f * s + 0.5f), r = int(0.25f * s);
        if (d == 0 || r == 0)
            painter.drawPoint(x, y);
        else
            painter.drawEllipse(QRect(x - r, y - r, d, d));
        painter.setBrush(brush);
        return;
    }
    case 8: {
        const int y1 = CalcY(fieldAt(primitive, record, 4));
        const int y2 = CalcY(fieldAt(primitive, record, 8));
        // Rows grow downwards: low is the larger row, whichever of the two values is stored first.
        const int low = std::max(y1, y2), high = std::min(y1, y2);
        const int recordSize = primitive->array()->pointSize;
        const int kind = recordSize > 12 ? record[12] : 0;
        if (primitive->array()->show.viewType == 4) {
            // The colour word follows the kind byte unaligned.
            uint32_t colour = 0;
            // The colour takes bytes 13 to 16, so the record needs 17 bytes; a shorter one keeps 0
            // and is drawn in black.
            if (recordSize >= 17)
                std::memcpy(&colour, record + 13, 4);
            QPen pen = falling;
            pen.setColor(recordColour(colour));
            painter.setPen(pen);
            painter.drawLine(x, y1, x, y2);
        }
        const int half = int(0.5f * s);
        if (kind == 1 || kind == 3) {
            painter.setPen(falling);
            // The tip lies one slot width away from the value and the legs start at 0.8 of it.
            // With s = 10 and high = 100, they run from row 92 to row 90.
            painter.drawLine(x - half, int(high - 0.8 * s), x, int(high - s));
            painter.drawLine(x + half, int(high - 0.8 * s), x - 1, int(high - s));
        } else if (kind == 2 || kind == 4) {
            painter.setPen(rising);
            painter.drawLine(x - half, int(low + 0.8 * s), x, int(low + s));
            painter.drawLine(x + half, int(low + 0.8 * s), x - 1, int(low + s));
        }
        return;
    }
    case 10: {
        // A pattern record is read only when the series' points hold one.
        if (primitive->array()->pointSize < int(sizeof(CAutoChartistDataPoint)))
            return;
        CAutoChartistDataPoint pattern;
        // Copied out of the point memory, since the record need not be aligned for the structure.
        std::memcpy(static_cast<void*>(&pattern), record, sizeof(pattern));
        CVGraphWidget* window = GetWidget();
        const unsigned short* units = primitive->array()->instrument.name;
        int length = 0;
        // Bounded, so that a name without a terminating zero ends after 255 units.
        while (length < 255 && units[length])
            ++length;
        const auto overlay = ChrtPattern::Create(QString::fromUtf16(reinterpret_cast<const char16_t*>(units), length),
                                                 this, window ? window->GetTimeScale() : nullptr, primitive);
        int shared = 0;
        overlay->Draw(painter, &pattern, shared, 0);
        return;
    }
    default:
        // Boxes have their own pass.
        return;
    }
}

// Paints the layer from back to front: scales, position backgrounds, boxes, links, levels, series,
// zero levels, line tools and trades. Nothing is painted while the window is loading; a layer
// without series or range stops before its scales.
void CVGraphLayer::Draw(QPainter& painter, const QRect& rect, bool)
{
    CVGraphWidget* window = GetWidget();
    if (window && window->m_bLoading)
        return;
    UpdatePaintProperties(rect);
    // An empty range has no rows to draw on.
    if (m_primitives.empty() || IsRangeEmpty())
        return;
    if (m_area) {
        painter.setFont(m_area->properties.Font);
        const int index = GetIndex();
        // Layer 0 draws the right scale and layer 1 the left. When layer 0 is the area's only
        // layer, it also serves a left scale that has a width.
        if (index == 0) {
            DrawDataScale(1, painter);
            if (m_area->GetLayerCount() == 1 && window && window->m_nLeftScaleWidth > 0)
                DrawDataScale(0, painter);
        } else if (index == 1) {
            DrawDataScale(0, painter);
        }
    }
    const int count = visibleSlots;
    // Set only after the scales are drawn, as they lie outside the layer's rectangle.
    painter.setClipRect(rcLayer);
    if (count <= 0) {
        painter.setClipping(false);
        return;
    }
    // assign() keeps the capacity: no allocation once the list has its size.
    m_columns.assign(m_primitives.size(), Column());
    m_last.assign(m_primitives.size(), LastPoint());
    for (size_t i = 0; i < m_primitives.size(); ++i) {
        CVPrimitive* primitive = m_primitives[i];
        // Limited to the simple styles of Qt, from no pen to dash-dot-dot, because the series'
        // number is cast straight to the enum.
        const Qt::PenStyle style = Qt::PenStyle(std::clamp(primitive->penStyle, 0, 5));
        // Built once per paint, as boxes and points use them again and again. The first pen
        // carries the first colour and the second pen the second.
        primitive->pens[0] = QPen(primitive->firstColor, primitive->weight, style);
        primitive->pens[1] = QPen(primitive->secondColor, primitive->weight, style);
        m_columns[i].reset();
        m_columns[i].sign = CVSign::IsSign(primitive);
        m_columns[i].st = CVSign::IsSt(primitive);
    }
    m_stPrimitive = nullptr;
    // The limits start the wrong way round, so the first tester value replaces both.
    m_stHigh = -FLT_MAX;
    m_stLow = FLT_MAX;

    // Position backgrounds lie under everything else; a static chart shows no trade lines.
    const bool trade = !(window && window->m_bStatic);
    if (trade)
        for (CTradePosition* position : m_positions)
            position->Draw_Bg(painter, this);
    // Has to come before the series loop, which clears the selection; the boxes still need it for
    // their selected look.
    drawBoxes(painter, count);
    // With the increment at the end, a phase that starts at 0 is used by the boxes as 0, 1, 2,
    // then 1, 2 and so on, as the reset to 0 comes after they are drawn.
    if (blinkPhase > 1)
        blinkPhase = 0;
    // The box pass used these columns. The series pass must start with empty ones, while the sign
    // and tester marks stay set.
    for (Column& column : m_columns)
        column.reset();
    if (!m_links.empty())
        drawLinks(painter, count);
    drawLevels(painter, false);

    const bool manual = window && window->m_bManualTestMode;
    // The quick way is tried when a slot is at most a pixel wide. If it declines, it has drawn
    // nothing, and the loop below does the whole job. Manual test mode needs the loop, since that
    // cuts line types off at the visible slots.
    const bool byColumns = slotWidth <= 1 && !manual && drawByColumns(painter, count + 500);
    // Runs slot by slot and within a slot series by series, so later series lie over earlier ones.
    // The 500 extra slots let lines run on to points beyond the right edge.
    for (int j = 0; !byColumns && j < count + 500; ++j) {
        for (size_t i = 0; i < m_primitives.size(); ++i) {
            CVPrimitive* primitive = m_primitives[i];
            primitive->SetSelected(false);
            const int slot = j + firstSlot;
            // These checks give drawPoint() its precondition. drawByColumns() makes the same ones
            // in drawn(), and the two have to agree.
            if (!primitive->array() || primitive->GetDataPointCount() < 1 || primitive->IsPosEmpty() || slot < 0
                || slot >= primitive->GetPosSize() || primitive->weight == 0)
                continue;
            const int index = primitive->GetPos(slot);
            if (index == -1 || !primitive->GetDataPoint(index))
                continue;
            if (manual && isLineType(primitive->viewType) && j >= visibleSlots)
                continue;
            drawPoint(painter, primitive, m_columns[i], j, index);
        }
    }
    // The last pixel column of every series is drawn too, so the newest bars show.
    for (size_t i = 0; i < m_primitives.size(); ++i)
        if (m_columns[i].open)
            drawColumn(painter, m_primitives[i]->pens[0], m_columns[i], this);
    ++blinkPhase;

    drawLevels(painter, true);
    CVSign::DrawZeroLine(painter, m_stPrimitive, rcLayer, pixelsPerUnit, localMin, m_stHigh, m_stLow, kSelection);
    // The tools lie over the series; one being moved is drawn by the window, last.
    const bool movedByWindow = window && window->m_bMovedLS;
    // A tool may change the clipping while it draws, so region and state are kept and put back for
    // the trades.
    const bool clipped = painter.hasClipping();
    const QRegion clip = painter.clipRegion();
    for (CVPrimitive* primitive : m_primitives)
        for (CVLineStudy* tool : primitive->lineStudies())
            if (!(movedByWindow && tool->moving))
                tool->Draw(painter);
    painter.setClipRegion(clip);
    painter.setClipping(clipped);
    // Positions and orders come last and lie over everything else, orders over positions.
    if (trade) {
        for (CTradePosition* position : m_positions)
            position->Draw(painter, this);
        for (CTradeOrder* order : m_orders)
            order->Draw(painter, this);
    }
    painter.setClipping(false);
}

// Says whether drawing a series by summaries gives the same picture as drawing it point by point.
// A single series for which it does not sends the whole layer to the slot loop.
bool CVGraphLayer::summarised(const CVPrimitive* primitive) const
{
    const fxDataPointArray* array = primitive->array();
    if (!array || primitive->GetDataPointCount() < 1 || primitive->IsPosEmpty() || primitive->weight == 0)
        return true; // drawn by neither pass
    switch (primitive->viewType) {
    case 0: {
        // Every sign is a picture of its own: signs are never folded into a
        // column; nor is a line with grey candles under it.
        const CVGraphWidget* window = GetWidget();
        if (window && window->m_bShowCandles && hasCandleColumns(primitive))
            return false;
        // The summaries stand in for the values themselves, so the column has to be stored as
        // float.
        return !CVSign::IsSign(primitive) && primitive->GetFieldType(QStringLiteral("VALUE")) == DPT_FLOAT;
    }
    case 5:
    case 6: {
        const float w = primitive->viewType == 5 ? 0.9f * slotWidth : slotWidth;
        // The summary reads the named columns, the drawing the candle layout.
        const QString high = QStringLiteral("HIGH"), low = QStringLiteral("LOW");
        // The named columns must sit at the very offsets drawPoint() reads, or the two ways would
        // show different numbers for one bar.
        return w <= 1 && primitive->GetFieldOffset(high) == kHigh && primitive->GetFieldOffset(low) == kLow
            && primitive->GetFieldType(high) == DPT_FLOAT && primitive->GetFieldType(low) == DPT_FLOAT
            && array->pointSize >= kLow + 4;
    }
    // Other types draw a shape per point or have a pass of their own, so they cannot be folded.
    default:
        return false;
    }
}

// Draws a zoomed-out layer one pixel column at a time: the first point of a series in the column
// goes through drawPoint(), the rest are folded in from summaries. Returns false before anything
// is drawn if a series does not allow it.
bool CVGraphLayer::drawByColumns(QPainter& painter, int slotCount)
{
    const size_t n = m_primitives.size();
    for (const CVPrimitive* primitive : m_primitives)
        if (!summarised(primitive))
            return false;
    for (CVPrimitive* primitive : m_primitives)
        primitive->SetSelected(false);
    m_firstSlots.assign(n, -1);
    m_lastSlots.assign(n, -1);
    // Gives the point index of a slot, or -1 when the slot loop in Draw() would skip it.
    auto drawn = [](const CVPrimitive* primitive, int slot) {
        if (!primitive->array() || primitive->GetDataPointCount() < 1 || primitive->IsPosEmpty() || slot < 0
            || slot >= primitive->GetPosSize() || primitive->weight == 0)
            return -1;
        const int index = primitive->GetPos(slot);
        return index != -1 && primitive->GetDataPoint(index) ? index : -1;
    };
    int ja = 0;
    while (ja < slotCount) {
        // The slots whose centre falls into this pixel column.
        const int x = centreX(ja);
        // centreX() never falls as j grows, so a binary search finds the last slot with this x.
        // mid is rounded up: with lo = 2 and hi = 3 it is 3, whereas rounded down it would stay 2
        // and the loop might never end.
        int lo = ja, hi = slotCount - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (centreX(mid) == x)
                lo = mid;
            else
                hi = mid - 1;
        }
        const int jb = lo;
        for (size_t i = 0; i < n; ++i) {
            const CVPrimitive* primitive = m_primitives[i];
            m_firstSlots[i] = m_lastSlots[i] = -1;
            for (int j = ja; j <= jb; ++j)
                if (drawn(primitive, j + firstSlot) != -1) {
                    m_firstSlots[i] = j;
                    break;
                }
            if (m_firstSlots[i] == -1)
                continue;
            // The backward search ends at the first slot at the latest, because that one is known
            // to hold a point.
            for (int j = jb; j >= m_firstSlots[i]; --j)
                if (drawn(primitive, j + firstSlot) != -1) {
                    m_lastSlots[i] = j;
                    break;
                }
        }
        // Each series draws only at its first point in a column; those draws
        // keep the slot-by-slot order: by slot, then by series.
        for (;;) {
            size_t next = n;
            // Picks the series with the smallest first slot. The comparison is strict, so on a tie
            // the series listed earlier goes first.
            for (size_t i = 0; i < n; ++i)
                if (m_firstSlots[i] != -1 && (next == n || m_firstSlots[i] < m_firstSlots[next]))
                    next = i;
            if (next == n)
                break;
            const size_t i = next;
            CVPrimitive* primitive = m_primitives[i];
            const int jf = m_firstSlots[i];
            const int first = drawn(primitive, jf + firstSlot);
            const int last = drawn(primitive, m_lastSlots[i] + firstSlot);
            // Marks the series as done in this pixel column; when all are -1, the inner loop ends.
            m_firstSlots[i] = -1;
            Column& column = m_columns[i];
            drawPoint(painter, primitive, column, jf, first);
            // The series has one point in this column, so nothing is left to fold.
            if (last <= first)
                continue;
            // The rest of the column only widens it.
            if (primitive->viewType == 0) {
                LastPoint& previous = m_last[i];
                // If drawPoint() ended with a line from the column before, no column is open yet.
                // It is opened with the point just drawn, so that point is part of the range.
                if (!column.open) {
                    column.open = true;
                    column.x = previous.x;
                    column.takeValues(previous.value, previous.value);
                }
                // The first point is already in the column, so the summary starts after it: with
                // first = 40 and last = 46 it is asked for 41 to 46.
                const float high = float(primitive->SummaryMax(QStringLiteral("VALUE"), first + 1, last));
                const float low = float(primitive->SummaryMin(QStringLiteral("VALUE"), first + 1, last));
                column.takeValues(high, low);
                // The tester's zero line counts every value, also those folded into a column.
                if (column.st) {
                    trackTester(primitive, high);
                    trackTester(primitive, low);
                }
                // The next column must be joined to the last value folded in here and not to the
                // first one; x stays the same, as all these points share it.
                previous = {true, previous.x, float(primitive->GetValue(last))};
            } else {
                column.takeValues(float(primitive->SummaryMax(QStringLiteral("HIGH"), first + 1, last)),
                                  float(primitive->SummaryMin(QStringLiteral("LOW"), first + 1, last)));
            }
        }
        // jb is never below ja, so the loop moves on by at least one slot.
        ja = jb + 1;
    }
    return true;
}

// Rounds a raw label spacing up to 1 or 5 times a power of ten, and never below the price step. 30
// gives 50, 70 gives 100, and 0.0037 gives 0.005.
float CVGraphLayer::LabelStep(float raw, float priceStep)
{
    float step = priceStep;
    if (raw > priceStep) {
        // The cast cuts towards zero. For 30 that gives p = 10, which is too small and is raised
        // to 100; for 0.0037 it gives p = 0.01, which is already large enough.
        const int e = int(std::log10(raw));
        float p = float(std::pow(10.0, e));
        if (raw > p)
            p *= 10;
        step = p;
        if (0.5f * p > raw)
            step = 0.5f * p;
    }
    return step;
}

// Draws one value scale, type 0 on the left and 1 on the right, with labels, axis and auto button.
// It also sets the button's rectangle, which GetToolTipInfo() tests against the mouse.
void CVGraphLayer::DrawDataScale(int type, QPainter& painter)
{
    const CVGraphWidget* window = GetWidget();
    if ((window && window->m_bLoading) || !m_area || (type != 0 && type != 1))
        return;
    QFont font = m_area->properties.Font;
    const int fh = QFontMetrics(font).height();
    const int left = rcLayer.left(), right = rcLayer.right(), top = rcLayer.top(), bottom = rcLayer.bottom();
    const QColor fontColour = QColor::fromRgb(QRgb(m_area->properties.FontColor));
    const QColor gridColour = QColor::fromRgb(QRgb(m_area->properties.GridColor));

    // An area lower than one label, a range that is not finite or no price
    // step leaves no room for labels: their count would be undefined.
    const int lines = m_area->rect.height() / (fh + 5);
    if (!IsRangeEmpty() && lines > 0 && std::isfinite(localMin) && std::isfinite(localMax) && point > 0
        && std::isfinite(localMax - localMin)) {
        // Two hundredths of the range stay free at each end: a range of 100 to 200 is labelled
        // between 102 and 198.
        const float margin = 0.02f * (localMax - localMin);
        const float lo = localMin + margin, hi = localMax - margin;
        const float step = LabelStep((hi - lo) / lines, point);
        // trunc() cuts towards zero, so bounds below zero need other offsets than those above.
        // With 102, 198 and step 5, first becomes 100 and lastValue 195; 100 itself is not drawn,
        // as the loop adds a step first.
        const double c1 = lo >= 0 ? 1.0 : -0.5, c2 = hi >= 0 ? 1.0 : 2.0;
        const float first = float((std::trunc(lo / step + c1) - 1) * step);
        const float lastValue = float((std::trunc(hi / step - c2) + 1) * step);
        // The 0.2 makes up for rounding, so a quotient of 18.9999 still counts as 19. In the
        // example that gives the labels 105 to 195.
        const double countValue = std::trunc((lastValue - first) / step + 0.2);
        // A step can only be below the raw spacing by rounding: a few labels past the lines.
        const int count = countValue > 0 && countValue < lines + 16.0 ? int(countValue) : 0;
        // A price step of 0.0001 gives 4 decimals.
        const int decimals = int(std::lround(std::fabs(std::log10(double(point)))));
        const QString format = QStringLiteral("%0.") + QString::number(decimals) + QStringLiteral("f");
        const QByteArray formatBytes = format.toLatin1();
        float v = first;
        for (int k = 1; k <= count; ++k) {
            v += step;
            const int y = CalcY(v);
            if (!(top < y && y < bottom + 1))
                continue;
            // Values that are multiples of 100 price steps are set in bold. With a step of 0.0001,
            // 1.2500 is bold and 1.2550 is not; the margin of 0.9 steps absorbs float errors.
            const float q = 100 * point;
            const float n = std::trunc(std::fabs(v) / q + 0.5f);
            const bool bold = std::fabs(n * q - std::fabs(v)) < 0.9f * point;
            font.setWeight(bold ? QFont::Bold : QFont::Normal);
            painter.setFont(font);
            const QString text = QString::asprintf(formatBytes.constData(), double(v));
            painter.setPen(fontColour);
            if (type == 0) {
                // The text is measured so that it can end 4 pixels left of the layer.
                const int w = painter.boundingRect(rcLayer, Qt::AlignLeft | Qt::AlignTop, text).width();
                painter.drawText(left - 4 - w, y + 4, text);
            } else {
                painter.drawText(right + 4, y + 4, text);
            }
            painter.setPen(QPen(gridColour, bold ? 2 : 1, Qt::DotLine));
            if (type == 0) {
                painter.drawLine(left - 3, y, left - 1, y);
            } else {
                painter.drawLine(right - 2, y, right + 4, y);
                // Only the right scale draws grid lines across the layer; the left one has ticks,
                // so two scales do not lay two grids over each other.
                painter.drawLine(right - 2, y, left - 3, y);
            }
        }
        // The last label may have been bold, so the normal weight is restored for whatever is
        // painted next.
        font.setWeight(QFont::Normal);
        painter.setFont(font);
    }
    painter.setPen(QPen(gridColour, 1, Qt::DotLine));
    const int axisX = type == 0 ? left - 1 : right + 1;
    painter.drawLine(axisX, top, axisX, bottom + 1);
    painter.setPen(fontColour);

    QRect& button = type == 0 ? rcAutoLeft : rcAutoRight;
    // Emptied first, so that a self-tuning layer, which shows no button, has no rectangle left for
    // the mouse to hit.
    button = QRect();
    if (!selfTuning) {
        const QPixmap picture(QStringLiteral(":/auto.png"));
        const int leftWidth = window ? window->m_nLeftScaleWidth : 0;
        const int rightWidth = window ? window->m_nRightScaleWidth : 0;
        // The button sits at the outer end of its scale: 1 pixel inside the strip on the left, 16
        // pixels short of the end on the right.
        const int x = type == 0 ? left + 1 - leftWidth : right + rightWidth - 16 - picture.width();
        button = QRect(QPoint(x, top + 1), picture.size());
        painter.drawPixmap(button.topLeft(), picture);
    }
}
