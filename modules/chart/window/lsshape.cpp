/*
 * Paints the computed shapes of a drawing tool: segments, horizontal and vertical lines, texts and
 * half circles. Create picks the painter from the shape's type, and Draw sets the pen before
 * handing over to that painter's DrawLineStudy, which reads the shape's items and maps them to the
 * screen through the tool. The items are raw records whose layout depends on the type. A shape's
 * main title takes two steps: an anchor code gives a point, then LsTitle::DrawTitle aligns the
 * text around it. The painters borrow the tool and shape pointers, so both must outlive them.
 */
#include "modules/chart/window/lsshape.h"

#include "modkit/records/linestudyrecords.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Rounds halves away from zero, because the cast to int truncates toward zero: 2.5 becomes 3 and
// -2.5 becomes -3. NaN fails both comparisons and gives 0.
int FxRound(double value)
{
    if (value < 0)
        return int(value - 0.5);
    if (value > 0)
        return int(value + 0.5);
    return 0;
}

int sign(int value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

std::unique_ptr<CLSShape> CLSShape::Create(CVLineStudy* tool, lsShape* shape, int index)
{
    if (!shape)
        return nullptr;
    switch (shape->type) {
    case 0: return std::make_unique<CLsLineShape>(tool, shape, index);
    case 2: return std::make_unique<CLsTextShape>(tool, shape, index);
    case 3: return std::make_unique<CLsHLineShape>(tool, shape, index);
    case 4: return std::make_unique<CLsVLineShape>(tool, shape, index);
    case 5: return std::make_unique<CLsArcherShape>(tool, shape, index);
    // Type 1 has no layout a painter could read, and no tool produces it.
    default: return nullptr;
    }
}

const void* CLSShape::items() const
{
    return m_tool->Items(m_index);
}

void CLSShape::Draw(QPainter& painter)
{
    // QColor built from a QRgb ignores the alpha byte, so the pen is opaque whatever the top byte
    // of penColor holds.
    QPen pen(QBrush(QColor(QRgb(m_shape->penColor))), m_shape->penWidth, Qt::PenStyle(m_shape->penStyle),
             Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    DrawLineStudy(painter);
}

namespace {
QString titleText(const lsTitle& title)
{
    // The length is bounded by the array, because a title that fills it has no terminator.
    return QString::fromLocal8Bit(title.text, int(strnlen(title.text, sizeof(title.text))));
}

const QFont& areaFont(const CVGraphLayer* layer)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const QFont fallback;
    return layer && layer->area() ? layer->area()->properties.Font : fallback;
}
} // namespace

namespace LsTitle {

void DrawTitle(QPainter& painter, const CVGraphLayer* layer, const lsTitle& title, int x, int y, LsTitleBox* cache)
{
    if (!layer || !title.text[0])
        return;
    const QFont& font = areaFont(layer);
    const int length = int(strnlen(title.text, sizeof(title.text)));
    QString measured;
    QRect measuredBox;
    // The raw bytes are compared through a view that copies nothing, so a hit neither decodes nor
    // measures. The layer's rectangle is part of the key because the text was measured within it.
    if (cache && cache->within == layer->rcLayer && cache->font == font
        && cache->raw == QByteArray::fromRawData(title.text, length)) {
        measured = cache->text;
        measuredBox = cache->box;
        painter.setFont(font);
    } else {
        measured = QString::fromLocal8Bit(title.text, length);
        painter.setFont(font);
        measuredBox = painter.boundingRect(layer->rcLayer, Qt::AlignLeft | Qt::AlignTop, measured);
        if (cache) {
            // A deep copy, unlike the view used for the comparison: the cache outlives this call
            // and must not point into the title.
            cache->raw = QByteArray(title.text, length);
            cache->text = measured;
            cache->font = font;
            cache->within = layer->rcLayer;
            cache->box = measuredBox;
        }
    }
    const QString& text = measured;
    const QRect& box = measuredBox;
    const int width = box.right() - box.left() + 1;
    // The low four bits place the text horizontally: left of x, centred on it, or by default 4
    // pixels to its right. A box 40 wide at x = 100 starts at 60, 80 or 104.
    switch (title.align & 0xf) {
    case 1: x -= width; break;
    case 4:
    case 8: x -= width / 2; break;
    default: x += 4; break;
    }
    // These bits place it vertically. drawText takes y as the baseline, so the default leaves the
    // text just above the point, while 0x20 pushes it below and 0x40 about halfway. For a box 16
    // high the shifts are -1, +12 and +4.
    switch (title.align & 0x70) {
    case 0x20: y += box.bottom() - box.top() - 3; break;
    case 0x40: y += (box.bottom() - box.top() + 1) / 2 - 4; break;
    default: y -= 1; break;
    }
    painter.drawText(x, y, text);
}

namespace {
// The anchor at an edge (right when toRight) where the line leaves the layer, or at its end.
void edgeAnchor(const CVGraphLayer* layer, bool extend, bool toRight, float x1, float y1, float x2, float y2,
                float& ox, float& oy)
{
    // The line is written as y = o + m * x, and z is the column where it crosses row 0. Vertical
    // and horizontal lines get 0 here instead of a division by zero.
    const float m = x1 != x2 ? (y2 - y1) / (x2 - x1) : 0.0f;
    const float o = y1 - x1 * m;
    const float z = m != 0 ? -o / m : 0.0f;
    const float edge = float(toRight ? layer->rcLayer.right() : layer->rcLayer.left());
    const float bottom = float(layer->rcLayer.bottom());
    // A point above row 0 or below the bottom slides along the line back to that row, so the title
    // stays on the line. With a line from (0, 0) to (100, 200) and bottom 100, the point (100,
    // 200) becomes (50, 100).
    auto clampToRows = [&](float x, float y) {
        if (y < 0) {
            ox = z;
            oy = 0;
        } else if (y > bottom) {
            ox = m != 0 ? (bottom - o) / m : x;
            oy = bottom;
        } else {
            ox = x;
            oy = y;
        }
    };
    if (extend) {
        clampToRows(edge, o + m * edge);
        return;
    }
    // Without an extension the anchor is the end nearer the chosen side, unless that end lies past
    // the edge; then the line's crossing with the edge is used.
    const bool firstIsEnd = toRight ? x1 > x2 : x1 < x2;
    const float v = firstIsEnd ? x1 : x2;
    const float w = firstIsEnd ? y1 : y2;
    const bool beyond = toRight ? v > edge : v < edge;
    if (beyond)
        clampToRows(edge, o + m * edge);
    else
        clampToRows(v, w);
}
} // namespace

// Anchors 1 and 2 follow the line to the right or left edge, 7 and 8 take its right or left end,
// and 9 its middle. When both ends share a column, 7 and 8 both give the second point. Other codes
// return false and leave the outputs untouched. A null line counts as one without extensions.
bool ComputeTitlePosition(const CVGraphLayer* layer, const void* line, const lsTitle& title, float x1, float y1,
                          float x2, float y2, int& outX, int& outY)
{
    const auto* segment = static_cast<const lsShapeLine*>(line);
    float x = 0, y = 0;
    switch (title.anchor) {
    case 1: edgeAnchor(layer, segment && segment->extendRight, true, x1, y1, x2, y2, x, y); break;
    case 2: edgeAnchor(layer, segment && segment->extendLeft, false, x1, y1, x2, y2, x, y); break;
    case 7:
        x = x2 >= x1 ? x2 : x1;
        y = x2 >= x1 ? y2 : y1;
        break;
    case 8:
        x = x1 < x2 ? x1 : x2;
        y = x1 < x2 ? y1 : y2;
        break;
    case 9:
        x = (x1 + x2) / 2;
        y = (y1 + y2) / 2;
        break;
    default: return false;
    }
    outX = int(x);
    outY = int(y);
    return true;
}

// Accepts just the two end anchors and gives the first point for both, whichever side it lies on.
bool ComputeTitlePositionForFirstPoint(const lsTitle& title, float x1, float y1, float, float, int& outX, int& outY)
{
    if (title.anchor != 7 && title.anchor != 8)
        return false;
    outX = int(x1);
    outY = int(y1);
    return true;
}

} // namespace LsTitle

// ---- horizontal line -------------------------------------------------------------------

void CLsHLineShape::DrawLineStudy(QPainter& painter)
{
    // The item of this type is a single float, the price level of the line.
    const auto* value = static_cast<const float*>(items());
    const CVGraphLayer* layer = m_tool->GetLayer();
    if (!value || !layer)
        return;
    const QRect& r = layer->rcLayer;
    const int y = Screen::GetScreenY(m_tool, *value);
    painter.drawLine(r.left(), y, r.right(), y);
    int x = 0;
    switch (m_shape->title.anchor) {
    case 2: x = r.left(); break;
    case 5: x = r.left() + (r.right() - r.left() + 1) / 2; break;
    case 1: x = r.right(); break;
    default: return;
    }
    // Pen style 0 is Qt::NoPen: the line is invisible then, and its title is left out with it.
    if (m_shape->penStyle != 0)
        LsTitle::DrawTitle(painter, layer, m_shape->title, x, y, m_tool->TitleBox(m_index));
}

// ---- vertical line ---------------------------------------------------------------------

void CLsVLineShape::DrawLineStudy(QPainter& painter)
{
    const auto* item = static_cast<const unsigned char*>(items());
    const CVGraphLayer* layer = m_tool->GetLayer();
    if (!item || !layer)
        return;
    int32_t time, index, kind;
    // The record is packed: time at byte 0, index at 4, a one-byte flag at 8 and kind at 9. The
    // last one is unaligned, so the fields are copied out rather than read through a pointer.
    std::memcpy(&time, item, 4);
    std::memcpy(&index, item + 4, 4);
    std::memcpy(&kind, item + 9, 4);
    if (time < 0)
        return;
    const QRect& r = layer->rcLayer;
    const int x = Screen::GetScreenX(m_tool, time, index, kind);
    const CVGraphWidget* window = m_tool->GetWidget();
    // With the flag set the line runs the full height of the window's graph rectangle. The clip is
    // widened for that one line, then narrowed to the layer before the title is drawn.
    if (item[8] && window) {
        const QRect all(QPoint(r.left(), window->m_rcGraph.top()), QPoint(r.right(), window->m_rcGraph.bottom()));
        painter.setClipRect(all);
        painter.drawLine(x, all.top(), x, all.bottom());
        painter.setClipRect(r);
    } else {
        painter.drawLine(x, r.top(), x, r.bottom());
    }
    int y = 0;
    switch (m_shape->title.anchor) {
    case 3: y = r.top(); break;
    case 4: y = r.bottom(); break;
    case 6: y = r.top() + (r.bottom() - r.top() + 1) / 2; break;
    default: return;
    }
    if (m_shape->penStyle != 0)
        LsTitle::DrawTitle(painter, layer, m_shape->title, x, y, m_tool->TitleBox(m_index));
}

// ---- segment ---------------------------------------------------------------------------

int CLsLineShape::GetTitlePosition(int x1, int y1, int x2, int y2, const QRect& box, int& x, int& y, int penWidth)
{
    // (nx, ny) is perpendicular to the segment, and its length is the sum of the absolute parts,
    // not the Euclidean one. Only a segment rising to the right on screen needs this shift, since
    // text starting on it would run into the line.
    const double nx = y1 - y2, ny = x2 - x1;
    const double length = std::abs(nx) + std::abs(ny);
    if (x1 != x2 && double(y1 - y2) / (x2 - x1) > 0 && length > 0) {
        const double w = box.right() - box.left() + 1;
        const double l = w * (y1 - y2) / (x2 - x1);
        // The height of a right triangle whose legs are the text width and the line's rise over
        // that width. From (0, 100) to (100, 0) with a box 40 wide, l is 40 and h about 28.3, so
        // dx and dy round to 14.
        const double h = w * l / std::sqrt(w * w + l * l);
        int dx = FxRound(h * nx / length), dy = FxRound(h * ny / length);
        // The normal's sign depends on the order of the end points. Turning the positive case
        // round moves the title up and left for both orders, here by (-14, -14).
        if (nx / length > 0 && ny / length > 0) {
            dx = -dx;
            dy = -dy;
        }
        x += dx;
        y += dy;
    }
    // A thick pen needs extra room of its width over the square root of 2, rounded: width 3 gives
    // 2 pixels. The title moves up, except on a vertical line, and sideways: left on a rising
    // line, right otherwise.
    if (penWidth > 1) {
        const int e = int(penWidth / std::sqrt(2.0) + 0.5);
        if (x2 != x1)
            y -= e;
        const int g = (x2 - x1) != 0 && (y1 - y2) != 0 ? -sign(x2 - x1) * sign(y1 - y2) : 1;
        x += e * g;
    }
    return 1;
}

int CLsLineShape::GetTitlePosition(int x1, int y1, int x2, int y2, const QRect& box, QPoint& point)
{
    int x = point.x(), y = point.y();
    // Pen width 0 skips the extra shift for thick pens.
    GetTitlePosition(x1, y1, x2, y2, box, x, y, 0);
    point = QPoint(x, y);
    return 1;
}

void CLsLineShape::DrawLineStudy(QPainter& painter)
{
    const auto* line = static_cast<const lsShapeLine*>(items());
    const CVGraphLayer* layer = m_tool->GetLayer();
    if (!line || !layer || line->first.time < 0 || line->second.time < 0)
        return;
    const QRect& r = layer->rcLayer;
    const float x1 = float(Screen::GetScreenX(m_tool, line->first)), y1 = float(Screen::GetScreenY(m_tool, line->first));
    const float x2 = float(Screen::GetScreenX(m_tool, line->second)), y2 = float(Screen::GetScreenY(m_tool, line->second));
    // The tolerance grows with the coordinates, as float precision does. The extensions below
    // divide by x2 - x1 and rely on this test to avoid a zero divisor.
    const bool vertical = std::abs(x2 - x1) <= std::max(std::abs(x1), std::abs(x2)) * FLT_EPSILON;
    const float right = float(r.right()), bottom = float(r.bottom());
    // Both ends must lie beyond the same side. The extensions are still drawn in that case,
    // because they may cross the view even when the segment doesn't.
    const bool outOfSight = (x1 < 0 && x2 < 0) || (x1 > right && x2 > right) || (y1 < 0 && y2 < 0)
                            || (y1 > bottom && y2 > bottom);
    if (!outOfSight)
        painter.drawLine(int(x1), int(y1), int(x2), int(y2));
    int tx = 0, ty = 0;
    // The position is computed now, but the title is drawn last so that it lies over the
    // extensions.
    titleReady = LsTitle::ComputeTitlePosition(layer, line, m_shape->title, x1, y1, x2, y2, tx, ty);
    int fx = 0, fy = 0;
    if (m_shape->titleFirst.text[0] && LsTitle::ComputeTitlePositionForFirstPoint(m_shape->titleFirst, x1, y1, x2, y2, fx, fy)
        && !outOfSight && m_shape->penStyle != 0)
        LsTitle::DrawTitle(painter, layer, m_shape->titleFirst, fx, fy);
    bool rightDrawn = false, leftDrawn = false;
    if (line->extendRight) {
        // The extension starts at the end with the larger x and follows the slope to the right
        // edge: from (0, 50) through (100, 100) it reaches row 200 at column 300. A vertical line
        // has no such slope, so it runs up to row 0 instead, and the left extension runs down.
        const bool firstIsEnd = x1 > x2;
        const float ex = firstIsEnd ? x1 : x2, ey = firstIsEnd ? y1 : y2;
        if (vertical)
            painter.drawLine(int(ex), int(ey), int(x1), 0);
        else
            painter.drawLine(int(ex), int(ey), r.right(), int(y1 + (y2 - y1) * (right - x1) / (x2 - x1)));
        rightDrawn = true;
    }
    if (line->extendLeft) {
        const bool firstIsEnd = x1 < x2;
        const float ex = firstIsEnd ? x1 : x2, ey = firstIsEnd ? y1 : y2;
        if (vertical)
            painter.drawLine(int(ex), int(ey), int(x1), r.bottom() - r.top() + 1);
        else
            painter.drawLine(int(ex), int(ey), r.left(), int(y1 + (y2 - y1) * (float(r.left()) - x1) / (x2 - x1)));
        leftDrawn = true;
    }
    // One end strictly between column 0 and the right edge is enough. With both ends off the same
    // side, the title needs the extension that leads back into view.
    const bool shown = (0 < x1 && x1 < right) || (0 < x2 && x2 < right) || (x1 < 0 && x2 < 0 && rightDrawn)
                       || (x1 < 0 && x2 > right) || (x1 > right && x2 > right && leftDrawn);
    int ax = 0, ay = 0;
    if (m_shape->penStyle != 0 && m_shape->titleLine.text[0]
        && LsTitle::ComputeTitlePosition(layer, line, m_shape->titleLine, x1, y1, x2, y2, ax, ay)) {
        // Set before measuring, because boundingRect uses the painter's current font.
        painter.setFont(areaFont(layer));
        const QString text = titleText(m_shape->titleLine);
        const QRect box = painter.boundingRect(QRect(QPoint(ax, ay), QPoint(r.width() - 1, r.height() - 1)),
                                               Qt::AlignLeft | Qt::AlignTop, text);
        GetTitlePosition(int(x1), int(y1), int(x2), int(y2), box, ax, ay, m_shape->penWidth);
        painter.drawText(ax, ay, text);
    }
    if (titleReady && shown && m_shape->penStyle != 0)
        LsTitle::DrawTitle(painter, layer, m_shape->title, tx, ty, m_tool->TitleBox(m_index));
}

// ---- text ------------------------------------------------------------------------------

namespace {
QFont textFont(const CVLineStudy* tool, const char* item)
{
    // Fields are read by byte offset: 1024 UTF-16 units from byte 20 end at 2068, and the family's
    // 1024 bytes end at 3092, where the size begins. Four style bytes follow from 3096.
    const char* family = item + 2068;
    int32_t size = 0;
    std::memcpy(&size, item + 3092, 4);
    QFont font(QString::fromLocal8Bit(family, int(strnlen(family, 1024))));
    const CVGraphModule* module = tool->GetModule();
    const int points = module ? module->getFontSize(size) : size;
    // Qt accepts only positive point sizes; otherwise the font keeps its default size.
    if (points > 0)
        font.setPointSize(points);
    // 75 and 50 are bold and normal on Qt's 0 to 99 weight scale.
    font.setWeight(item[3096] ? 75 : 50);
    font.setItalic(item[3097] != 0);
    font.setUnderline(item[3098] != 0);
    font.setStrikeOut(item[3099] != 0);
    return font;
}

QString itemText(const char* item)
{
    const auto* units = reinterpret_cast<const char16_t*>(item + 20);
    int n = 0;
    // The bound matters for a text that fills its 1024 units and so has no terminator.
    while (n < 1024 && units[n])
        ++n;
    return QString::fromUtf16(units, n);
}
} // namespace

void CLsTextShape::DrawLineStudy(QPainter& painter)
{
    const auto* item = static_cast<const char*>(items());
    const CVGraphLayer* layer = m_tool->GetLayer();
    if (!item || !layer)
        return;
    lsPointShape point;
    std::memcpy(&point, item, sizeof(point));
    if (point.time < 0)
        return;
    const int x = Screen::GetScreenX(m_tool, point), y = Screen::GetScreenY(m_tool, point);
    const QFont font = textFont(m_tool, item);
    const QString text = itemText(item);
    const QFontMetrics metrics(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // Measured at the origin, for its size alone. The flags must match those of the final
    // drawText, or the lines would wrap differently from the measured box.
    const QRect box = metrics.boundingRect(QRect(0, 0, layer->rcLayer.width(), layer->rcLayer.height()), flags, text);
    int32_t notice = 0;
    std::memcpy(&notice, item + 3100, 4);
    // A nonzero notice replaces the text with a picture centred on the point, its bottom edge
    // touching it.
    if (notice) {
        const QPixmap& picture = CVLineStudy::NoticePixmap();
        painter.drawPixmap(x - picture.width() / 2, y - picture.height(), picture);
        return;
    }
    int width = box.width();
    // For this family the text is centred by its first character's advance. The drawing rectangle
    // below still uses the full box width, so wrapping doesn't change.
    if (font.family().contains(QLatin1String("vormiSymbols")) && !text.isEmpty())
        width = metrics.horizontalAdvance(text.at(0));
    const int left = x - width / 2;
    painter.setFont(font);
    painter.drawText(QRect(QPoint(left, y - box.height()), QPoint(left + box.width() - 1, y - 1)), flags, text);
}

// ---- half circle -----------------------------------------------------------------------

void CLsArcherShape::DrawLineStudy(QPainter& painter)
{
    const auto* item = static_cast<const char*>(items());
    const CVGraphLayer* layer = m_tool->GetLayer();
    const lsControlPointsShapes& cps = m_tool->cpShapes;
    // Points 0 and 1 are read below, so the tool must have at least two.
    if (!item || !layer || !cps.outCP || m_tool->cpCount < 2)
        return;
    float percent = 0;
    int32_t direction = 0;
    std::memcpy(&percent, item, 4);
    std::memcpy(&direction, item + 4, 4);
    // Worked out here in float, so the radius isn't based on rounded rows. With bottom 99, minimum
    // 10 and 5 pixels per unit, a value of 12 gives 100 - 10 = 90.
    const float y0 = float(layer->rcLayer.bottom() + 1) - (cps.outCP[0].value - layer->localMin) * layer->pixelsPerUnit;
    const float y1 = float(layer->rcLayer.bottom() + 1) - (cps.outCP[1].value - layer->localMin) * layer->pixelsPerUnit;
    const float x0 = float(Screen::GetScreenX(m_tool, cps.outCP[0]));
    const float x1 = float(Screen::GetScreenX(m_tool, cps.outCP[1]));
    // The radius is a percentage of the distance between the points: 60 across and 80 down at 50
    // percent gives radius 50 and diameter 100. Diameters above 2999 draw nothing.
    const double r = std::sqrt(double(x0 - x1) * (x0 - x1) + double(y0 - y1) * (y0 - y1)) * percent / 100;
    const int d = int(2 * r);
    if (d > 2999)
        return;
    // The circle is centred on the second point. Qt counts angles in sixteenths of a degree,
    // counterclockwise from three o'clock, so direction 0 gives the upper half and other values
    // the lower.
    painter.drawArc(QRect(int(x1 - r), int(y1 - r), d, d), 0, (direction == 0 ? 180 : -180) * 16);
}
