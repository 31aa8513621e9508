/*
 * Paints a chart layer slot by slot with plain QPainter calls, as a drawing to compare others
 * with. ReferenceDraw() makes a Reference for one paint, and its draw() runs the passes in a fixed
 * order: scales, boxes, links, nonzero levels, the remaining series, and zero levels on top. The
 * passes find a series' point for a slot through its position list, where -1 marks a gap, and turn
 * values into rows with the layer's CalcY(). Where bars or points crowd into one pixel column,
 * they are gathered in the series' Column and drawn as one line. A paint also changes the layer
 * and its series, by advancing blinkPhase and clearing the selection.
 */
#include "modules/chart/tests/common/referencedraw.h"

#include "modkit/text/helpers.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace charttest {
namespace {
const QColor kSelection(255, 199, 143);

// A series' run of bars in one pixel column, by rows.
struct Column
{
    bool open = false;
    int x = -1;
    // Start values that any real row replaces, so the first take() sets both ends.
    int top = INT_MAX;
    int bottom = INT_MIN + 1;
    void reset() { *this = Column(); }
    void take(int row)
    {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
};

// The float at a byte offset of a point; 0 past the record.
float word(const CVPrimitive* series, const unsigned char* record, int offset)
{
    // The last readable offset is pointSize - 4: a record of 16 bytes gives a value at offset 12
    // and 0 at offset 16.
    if (!record || offset + 4 > series->array()->pointSize)
        return 0;
    float v;
    // Copied bytewise, because a record need not be aligned for a float.
    std::memcpy(&v, record + offset, 4);
    return v;
}

// Turns the gap mark -1 into a null record, which callers test before they draw.
const unsigned char* pointOf(const CVPrimitive* series, int index)
{
    return index < 0 ? nullptr : series->GetDataPoint(index);
}

class Reference
{
public:
    Reference(CVGraphLayer& layer, QPainter& painter) : m_layer(layer), m_painter(painter) {}

    void draw(const QRect& rect);

private:
    // The middle of slot j, counted from the left of the page. With the layer's left at 60, a
    // width of 600, 100 slots and a slot width of 6, slot 3 gives 60 + 3 + 18 = 81. The 64-bit
    // product leaves room for indices far outside the page. visibleSlots must not be 0, which
    // draw() ensures.
    int centre(int j) const
    {
        const QRect& r = m_layer.rcLayer;
        const int64_t span = int64_t(r.right() + 1 - r.left()) * j / m_layer.visibleSlots;
        return int(std::trunc(double(r.left()) + 0.5 * double(m_layer.slotWidth) + double(span)));
    }
    // The left edge of slot j, or one slot width further right when shifted. With the numbers used
    // for centre(), slot 3 gives 78, and 84 when shifted.
    int edge(int j, bool shifted) const
    {
        const QRect& r = m_layer.rcLayer;
        const int64_t span = int64_t(r.right() + 1 - r.left()) * j / m_layer.visibleSlots;
        if (!shifted)
            return int(r.left() + span);
        return int(std::trunc(double(r.left()) + double(m_layer.slotWidth) + double(span)));
    }
    int row(float value) const { return m_layer.CalcY(value); }
    // A weight of 0 hides a series altogether.
    bool usable(const CVPrimitive* s) const
    {
        return s->array() && s->GetDataPointCount() >= 1 && !s->IsPosEmpty() && s->weight != 0;
    }
    void columnLine(const QPen& pen, Column& column)
    {
        m_painter.setPen(pen);
        m_painter.drawLine(column.x, column.top, column.x, column.bottom);
        column.reset();
    }
    // Bars with the same x merge into one line. Rows 10 to 20 and then 15 to 30 at x 50 become a
    // line from 10 to 30, drawn once a bar at another x arrives. The last column stays open, so
    // the pass that uses it must close it at its end.
    void narrow(const QPen& pen, Column& column, int x, int high, int low)
    {
        if (column.open && column.x != x)
            columnLine(pen, column);
        column.take(high);
        column.take(low);
        column.x = x;
        column.open = true;
    }

    void boxes(int count, int freeSlots);
    void links(int count);
    void levels(bool zero);
    void slot(size_t i, int j, int index);
    void polyline(size_t i, int j, int index);
    void greyCandle(const CVPrimitive* s, const unsigned char* record, int x);

    CVGraphLayer& m_layer;
    QPainter& m_painter;
    // The pens and columns share the index of the layer's primitives. Falling pens carry a series'
    // first colour, rising pens its second.
    std::vector<QPen> m_falling;
    std::vector<QPen> m_rising;
    std::vector<Column> m_columns;
};

void Reference::draw(const QRect& rect)
{
    CVGraphWidget* window = m_layer.GetWidget();
    if (window && window->m_bLoading)
        return;
    // Comes before the layer's range, slots and slot width are read.
    m_layer.UpdatePaintProperties(rect);
    const std::vector<CVPrimitive*>& series = m_layer.primitives();
    // An empty range has no rows.
    if (series.empty() || m_layer.IsRangeEmpty())
        return;
    if (CVGraphArea* area = m_layer.area()) {
        m_painter.setFont(area->properties.Font);
        // The first layer draws scale 1. Scale 0 belongs to the second layer, or to the first if
        // it is alone and the window has a left scale. Both are drawn before the clip to rcLayer
        // is set.
        const int index = m_layer.GetIndex();
        if (index == 0) {
            m_layer.DrawDataScale(1, m_painter);
            if (area->GetLayerCount() == 1 && window && window->m_nLeftScaleWidth > 0)
                m_layer.DrawDataScale(0, m_painter);
        } else if (index == 1) {
            m_layer.DrawDataScale(0, m_painter);
        }
    }
    const int count = m_layer.visibleSlots;
    m_painter.setClipRect(m_layer.rcLayer);
    // Also guards centre() and edge(), which divide by the slot count.
    if (count <= 0) {
        m_painter.setClipping(false);
        return;
    }
    m_falling.clear();
    m_rising.clear();
    for (const CVPrimitive* s : series) {
        m_falling.emplace_back(s->firstColor, s->weight, Qt::PenStyle(s->penStyle));
        m_rising.emplace_back(s->secondColor, s->weight, Qt::PenStyle(s->penStyle));
    }
    m_columns.assign(series.size(), Column());

    boxes(count, window ? window->m_nFutureSlots : 0);
    // boxes() has read the phase before this wrap, and the phase is raised after the slot pass.
    // Starting from 0, successive paints show boxes the phases 0, 1, 2, 1, 2.
    if (m_layer.blinkPhase > 1)
        m_layer.blinkPhase = 0;
    m_columns.assign(series.size(), Column());
    if (!m_layer.links().empty())
        links(count);
    levels(false);

    const bool manual = window && window->m_bManualTestMode;
    // Goes 500 slots past the page, so that a line leaving on the right is drawn towards its next
    // point and cut by the clip. With slots in the outer loop, a later series covers an earlier
    // one within the same slot.
    for (int j = 0; j < count + 500; ++j)
        for (size_t i = 0; i < series.size(); ++i) {
            CVPrimitive* s = series[i];
            // Happens after the boxes and the nonzero levels have used the selection, so they can
            // still show it in this paint.
            s->SetSelected(false);
            const int at = j + m_layer.firstSlot;
            if (!usable(s) || at < 0 || at >= s->GetPosSize())
                continue;
            const int index = s->GetPos(at);
            if (index == -1 || !pointOf(s, index))
                continue;
            const int type = s->viewType;
            // In manual test mode these types end with the page, while the others still run on
            // into the extra slots.
            const bool line = type == 0 || type == 2 || type == 4 || type == 8 || type == 9 || type == 10;
            if (manual && line && j >= m_layer.visibleSlots)
                continue;
            slot(i, j, index);
        }
    // Each series' last column closes with the pass.
    for (size_t i = 0; i < series.size(); ++i)
        if (m_columns[i].open)
            columnLine(m_falling[i], m_columns[i]);
    ++m_layer.blinkPhase;
    levels(true);
    m_painter.setClipping(false);
}

// Draws one point of one series by its view type. Types that join a point to the one before go
// through polyline(); the others need just the record.
void Reference::slot(size_t i, int j, int index)
{
    CVPrimitive* s = m_layer.primitives()[i];
    const unsigned char* record = pointOf(s, index);
    const int x = centre(j);
    const float w = m_layer.slotWidth;
    Column& column = m_columns[i];
    switch (s->viewType) {
    case 0:
    case 3:
    case 4:
        polyline(i, j, index);
        return;
    case 2: {
        // Rounded to the array's precision before the row is taken, so the bar ends at the rounded
        // value.
        const float value = float(roundFloat(s->GetValue(index), s->array()->precision));
        const int y = row(value);
        int base = row(s->array()->show.border);
        // Keeps the foot of the bar within the window when the border value lies far below the
        // visible range.
        if (const CVGraphWidget* window = m_layer.GetWidget())
            base = std::min(base, window->height() - 1);
        m_painter.setPen(m_falling[i]);
        if (s->weight == 1) {
            if (base != y)
                m_painter.drawLine(x, y, x, base);
            return;
        }
        // Qt's default square cap lengthens a line by half the pen width at both ends, so the line
        // is shortened by as much. With weight 4, y 100 and base 150 it runs from 102 to 148.
        const int h = s->weight / 2;
        if (base == y)
            return;
        if (base > y)
            m_painter.drawLine(x, y + h, x, base - h);
        else
            m_painter.drawLine(x, y - h, x, base + h);
        return;
    }
    case 5:
    case 6: {
        const float open = word(s, record, 4), high = word(s, record, 8), low = word(s, record, 12),
                    close = word(s, record, 16);
        const int openRow = row(open), closeRow = row(close), highRow = row(high), lowRow = row(low);
        const float width = s->viewType == 5 ? 0.9f * w : w;
        // Bars of a pixel or less show just their range from high to low, in the first colour
        // whatever their direction.
        if (width <= 1) {
            narrow(m_falling[i], column, x, highRow, lowRow);
            return;
        }
        if (column.open)
            columnLine(m_falling[i], column);
        const QPen& pen = open <= close ? m_rising[i] : m_falling[i];
        m_painter.setPen(pen);
        if (s->viewType == 6) {
            m_painter.drawLine(x, highRow, x, lowRow + 1);
            // The open is marked to the left of the stem, the close to the right.
            m_painter.drawLine(x - int(0.5f * w), openRow, x, openRow);
            m_painter.drawLine(x, closeRow, x + int(0.5f * w), closeRow);
            return;
        }
        // From a width of 3.1 the body gives up one pixel as a gap to its neighbour. A slot width
        // of 10 gives width 9, left x - 4 and right x + 3; drawRect() with a thin pen puts the
        // right border one pixel beyond, at x + 4.
        const int adj = width >= 3.1f ? 1 : 0;
        const int left = x - int(0.5f * width);
        const int right = left + int(width - adj) - 1;
        // For a rising candle these two lines stay outside the hollow body. For a falling one they
        // cross it, so they must be drawn before the filled body covers them.
        m_painter.drawLine(x, openRow, x, lowRow);
        m_painter.drawLine(x, closeRow, x, highRow);
        if (open <= close) {
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(QRect(QPoint(left, closeRow), QPoint(right, openRow - 1)));
        } else if (openRow == closeRow) {
            m_painter.drawLine(x - int(0.5f * width), openRow, x + int(0.5f * width), openRow);
        } else {
            m_painter.setBrush(s->firstColor);
            m_painter.drawRect(QRect(QPoint(left, openRow), QPoint(right, closeRow - 1)));
            m_painter.setBrush(Qt::NoBrush);
        }
        return;
    }
    case 1:
    case 9: {
        const float value = s->viewType == 1 ? word(s, record, 16) : float(s->GetValue(index));
        const int y = row(value);
        const QBrush before = m_painter.brush();
        m_painter.setBrush(QBrush(m_falling[i].color()));
        m_painter.setPen(m_falling[i]);
        // The diameter is half a slot, rounded, and the offset a quarter: a slot width of 8 gives
        // 4 and 2. Below a width of 4 the offset is 0 and a single point is drawn.
        const int d = int(0.5f * w + 0.5f), r = int(0.25f * w);
        if (d == 0 || r == 0)
            m_painter.drawPoint(x, y);
        else
            m_painter.drawEllipse(QRect(x - r, y - r, d, d));
        // The painter is shared with the series drawn next, so the brush is put back.
        m_painter.setBrush(before);
        return;
    }
    case 8: {
        const int y1 = row(word(s, record, 4)), y2 = row(word(s, record, 8));
        // Rows grow downwards, so the lower end on the screen is the larger row.
        const int low = std::max(y1, y2), high = std::min(y1, y2);
        const int size = s->array()->pointSize;
        const int kind = size > 12 ? record[12] : 0;
        if (s->array()->show.viewType == 4) {
            uint32_t rgb = 0;
            if (size >= 17)
                std::memcpy(&rgb, record + 13, 4);
            QPen pen = m_falling[i];
            // The lowest byte is red, then green, then blue: 0x000080FF becomes red 255, green
            // 128, blue 0. A record too short for a colour gives black.
            pen.setColor(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
            m_painter.setPen(pen);
            m_painter.drawLine(x, y1, x, y2);
        }
        const int half = int(0.5f * w);
        // An arrow head pointing up above the upper end. With a slot width of 10 and the end at
        // row 100, its wings start at 92 and its tip is at 90. Kinds 2 and 4 mirror it below the
        // lower end.
        if (kind == 1 || kind == 3) {
            m_painter.setPen(m_falling[i]);
            m_painter.drawLine(x - half, int(high - 0.8 * w), x, int(high - w));
            m_painter.drawLine(x + half, int(high - 0.8 * w), x - 1, int(high - w));
        } else if (kind == 2 || kind == 4) {
            m_painter.setPen(m_rising[i]);
            m_painter.drawLine(x - half, int(low + 0.8 * w), x, int(low + w));
            m_painter.drawLine(x + half, int(low + 0.8 * w), x - 1, int(low + w));
        }
        return;
    }
    default:
        // Boxes have their own pass; chart patterns and tester signs are
        // drawn by other objects.
        return;
    }
}

void Reference::polyline(size_t i, int j, int index)
{
    CVPrimitive* s = m_layer.primitives()[i];
    const int type = s->viewType;
    const int at = j + m_layer.firstSlot;
    // Only tick series are drawn from the first slot of all.
    if (at == 0 && type != 4)
        return;
    // Looks back over gaps, and past the left edge of the page if need be, so the line bridges
    // empty slots and enters the page from the last point before it.
    int k = at - 1;
    while (k >= 0 && s->GetPos(k) == -1)
        --k;
    if (k < 0)
        return;
    const int prevIndex = s->GetPos(k);
    const unsigned char* prev = pointOf(s, prevIndex);
    const unsigned char* record = pointOf(s, index);
    if (!prev)
        return;
    auto valueOf = [&](const unsigned char* point, int pointIndex) {
        // Type 0 asks the series for its value, type 3 reads the float at offset 16 and type 4 the
        // one at offset 4.
        if (type == 0)
            return float(s->GetValue(pointIndex));
        return word(s, point, type == 3 ? 16 : 4);
    };
    const int x = centre(j), prevX = centre(k - m_layer.firstSlot);
    const int y = row(valueOf(record, index)), prevY = row(valueOf(prev, prevIndex));
    Column& column = m_columns[i];
    // Points in the same pixel column are collected as a range of rows and drawn when a point at
    // another x follows.
    if (x == prevX) {
        column.open = true;
        column.take(y);
        column.take(prevY);
        column.x = x;
        return;
    }
    if (column.open) {
        m_painter.setPen(m_falling[i]);
        // Leaving a crowded column draws its range and joins the new point to both ends of it.
        // These lines replace the usual segment, and no grey candle is drawn for this point.
        m_painter.drawLine(column.x, column.bottom, column.x, column.top);
        m_painter.drawLine(x, y, column.x, column.bottom);
        m_painter.drawLine(x, y, column.x, column.top);
        column.reset();
        return;
    }
    const CVGraphWidget* window = m_layer.GetWidget();
    // The candle needs all four price fields and is drawn before the line, which then lies on top
    // of it.
    if (type != 4 && window && window->m_bShowCandles && s->GetFieldOffset("OPEN") >= 0 &&
        s->GetFieldOffset("HIGH") >= 0 && s->GetFieldOffset("LOW") >= 0 && s->GetFieldOffset("CLOSE") >= 0)
        greyCandle(s, record, x);
    m_painter.setPen(m_falling[i]);
    // A style of 0 is Qt::NoPen, so there is no segment to draw.
    if (s->penStyle != 0)
        m_painter.drawLine(x, y, prevX, prevY);
}

// The grey candle under a line; candles a pixel wide or less are left out.
void Reference::greyCandle(const CVPrimitive* s, const unsigned char* record, int x)
{
    const float w = m_layer.slotWidth;
    if (w <= 1)
        return;
    const float open = word(s, record, 4), close = word(s, record, 16);
    const int openRow = row(open), closeRow = row(close);
    const int highRow = row(word(s, record, 8)), lowRow = row(word(s, record, 12));
    m_painter.setPen(QColor(185, 185, 185));
    const int left = x - int(0.5f * w);
    const int right = left + int(w) - 1;
    m_painter.drawLine(x, openRow, x, lowRow + 1);
    m_painter.drawLine(x, closeRow, x, highRow - 1);
    if (open <= close) {
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRect(QPoint(left, closeRow), QPoint(right, openRow)));
    } else if (openRow == closeRow) {
        m_painter.drawLine(x - int(0.5f * w), openRow, x + int(0.5f * w), openRow);
    } else {
        // Covers the stretch of the wick lines that runs through the body of a falling candle,
        // which is why they come first.
        m_painter.fillRect(QRect(QPoint(left, openRow), QPoint(right, closeRow)), QColor(234, 234, 234));
    }
}

// Draws the series of type 7, whose boxes reach from one filled slot to the next. It has a pass of
// its own ahead of the others, so lines and links lie over the boxes.
void Reference::boxes(int count, int freeSlots)
{
    auto lastSigned = [this](const CVPrimitive* s) {
        return m_layer.area() ? m_layer.area()->GetLastSignedTimePos(s->array()->instrument.name) : -1;
    };
    const std::vector<CVPrimitive*>& series = m_layer.primitives();
    const int right = m_layer.rcLayer.right();
    const int first = m_layer.firstSlot;
    // Starts 500 slots before the page, because a box that begins off the left edge may stretch
    // over empty slots into view.
    for (int j = -500; j < freeSlots + count + 500; ++j)
        for (size_t i = 0; i < series.size(); ++i) {
            CVPrimitive* s = series[i];
            if (s->viewType != 7 || !usable(s))
                continue;
            const int at = j + first;
            int index = at >= 0 && at < s->GetPosSize() ? s->GetPos(at) : -1;
            if (index == -1)
                continue;
            const bool ticks = s->array()->instrument.period.letter == 'I';
            // Finds the next filled slot, where the box ends. With points in slots 10 and 14, the
            // first box covers slots 10 to 13.
            int k = at + 1;
            while (k < s->GetPosSize() && s->GetPos(k) == -1)
                ++k;
            int x1 = edge(j, ticks);
            // The last box has no next point to end at. With period letter 'I' it ends at the free
            // slots, otherwise behind the last signed slot.
            int x2 = k < s->GetPosSize()
                ? edge(k - first, ticks)
                : edge(ticks ? s->GetPosSize() - freeSlots - first : lastSigned(s) + 1 - first, ticks);
            // With this letter a box lies between two points and shows the record of the later
            // one. After the last point there is no such record, and the box is skipped below.
            if (ticks)
                ++index;
            const unsigned char* record = index < s->GetDataPointCount() ? pointOf(s, index) : nullptr;
            if ((x2 > right && x1 == right) || !record || (x1 < 0 && x2 < 0))
                continue;
            const bool selected = s->selected;
            QPen columnPen = m_falling[i];
            if (selected)
                columnPen.setColor(kSelection);
            const float open = word(s, record, 4), close = word(s, record, 16);
            const int openRow = row(open), closeRow = row(close);
            const int highRow = row(word(s, record, 8)), lowRow = row(word(s, record, 12));
            Column& column = m_columns[i];
            if (x1 == x2) {
                narrow(columnPen, column, x1, highRow, lowRow);
                continue;
            }
            if (column.open)
                columnLine(columnPen, column);
            // Decided by rows, not values: a close drawn above the open is rising, and two prices
            // on the same row count as falling.
            const bool rising = closeRow < openRow;
            QPen pen = rising ? m_rising[i] : m_falling[i];
            QBrush brush(rising ? s->secondColor : s->firstColor);
            if (selected) {
                // Phases 0 and 1 give a selected box two different dashed outlines; phase 2 gives
                // it a patterned body instead.
                const int phase = m_layer.blinkPhase;
                if (phase == 0 || phase == 1)
                    pen = QPen(s->firstColor, s->weight, phase == 0 ? Qt::DashDotDotLine : Qt::DotLine);
                else
                    brush = QBrush(s->firstColor, Qt::Dense3Pattern);
            }
            // The computed end of the last box can lie left of its start, and the rectangles below
            // need ordered corners.
            if (x1 > x2)
                std::swap(x1, x2);
            m_painter.setPen(pen);
            if (openRow == closeRow)
                m_painter.drawLine(x1, openRow, x2, openRow);
            else
                m_painter.fillRect(
                    QRect(QPoint(x1, std::min(openRow, closeRow)), QPoint(x2 - 1, std::max(openRow, closeRow) - 1)),
                    brush);
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(QRect(QPoint(x1, highRow), QPoint(x2 - 1, lowRow - 1)));
        }
    // Closes the columns still open after the last slot; nothing else in this pass would draw
    // them.
    for (size_t i = 0; i < series.size(); ++i)
        if (m_columns[i].open) {
            QPen pen = m_falling[i];
            if (series[i]->selected)
                pen.setColor(kSelection);
            columnLine(pen, m_columns[i]);
        }
}

// Connects pairs of series slot by slot, with a vertical line at the slot or with a filled band
// back to the previous one.
void Reference::links(int count)
{
    const int first = m_layer.firstSlot;
    for (int j = 1; j < count + 500; ++j)
        for (const CPrimitiveLink& link : m_layer.links()) {
            const CVPrimitive* a = link.first;
            const CVPrimitive* b = link.second;
            if (!a || !b || !usable(a) || !usable(b))
                continue;
            const int at = j + first;
            const int ia = a->GetPos(at), ib = b->GetPos(at);
            const unsigned char* ra = pointOf(a, ia);
            const unsigned char* rb = pointOf(b, ib);
            if (!ra || !rb)
                continue;
            const float va = word(a, ra, 4), vb = word(b, rb, 4);
            QColor colour;
            // Attribute 0 takes the first series' colour and 1 the second's. With 2 the series
            // with the higher value decides, the second on a tie: values 5 and 7 give the second's
            // colour. Other attributes leave the colour invalid, and the link is not drawn.
            if (link.firstAttribute == 0)
                colour = a->firstColor;
            else if (link.firstAttribute == 1)
                colour = b->firstColor;
            else if (link.firstAttribute == 2)
                colour = va <= vb ? b->firstColor : a->firstColor;
            if (!colour.isValid())
                continue;
            const int x = centre(j), ya = row(va), yb = row(vb);
            if (link.secondAttribute == 0) {
                m_painter.setPen(colour);
                m_painter.drawLine(x, ya, x, yb);
                continue;
            }
            // The previous slot is the last one where the first series has a point. If the second
            // has a gap there, the band is left out.
            int k = at - 1;
            while (k >= 0 && a->GetPos(k) == -1)
                --k;
            if (k < 0 || b->GetPos(k) == -1)
                continue;
            const unsigned char* pa = pointOf(a, a->GetPos(k));
            const unsigned char* pb = pointOf(b, b->GetPos(k));
            if (!pa || !pb)
                continue;
            const int xPrev = centre(k - first);
            const int rowA = row(word(a, pa, 4)), rowB = row(word(b, pb, 4));
            // The band between the two slots, cut to the quadrilateral of the two lines.
            const QPolygon corners({QPoint(x, ya), QPoint(x, yb), QPoint(xPrev, rowB), QPoint(xPrev, rowA)});
            // The region and the on/off state are saved separately, since setClipRegion() also
            // turns clipping on. Intersecting keeps the band inside the layer's own clip.
            const QRegion before = m_painter.clipRegion();
            const bool clipped = m_painter.hasClipping();
            m_painter.setClipRegion(QRegion(corners), Qt::IntersectClip);
            const int top = std::min({ya, yb, rowA, rowB}), bottom = std::max({ya, yb, rowA, rowB});
            // Stops at x - 1, so the column at x is left to the band that starts there.
            m_painter.fillRect(QRect(QPoint(xPrev, top), QPoint(x - 1, bottom - 1)), colour);
            m_painter.setClipRegion(before);
            m_painter.setClipping(clipped);
        }
}

// Runs twice in a paint: the nonzero levels go below the series, the zero level above them.
void Reference::levels(bool zero)
{
    const QRect& r = m_layer.rcLayer;
    for (const CVPrimitive* s : m_layer.primitives())
        for (float level : s->levels) {
            if ((level == 0) != zero)
                continue;
            const int y = row(level);
            // A selected series' level is two pixels wider and in the selection colour.
            m_painter.setPen(
                QPen(s->selected ? kSelection : s->levelColor, s->selected ? s->weight + 2 : s->weight, Qt::SolidLine));
            m_painter.drawLine(r.left(), y, r.right() + 1, y);
        }
}
} // namespace

// A new Reference for the paint means that no pens or columns carry over from an earlier one.
void ReferenceDraw(CVGraphLayer& layer, QPainter& painter, const QRect& rect)
{
    Reference(layer, painter).draw(rect);
}

} // namespace charttest
