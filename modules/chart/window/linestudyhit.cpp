// Whether a point lies on a drawing tool: shape by shape with the painters'
// geometry, then on its control points.
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <cstring>

namespace {
// Negative time in an item: the whole test answers false.
enum class Hit { No, Yes, Never };

// Tests the segment itself, then its extension to the right and to the left. An earlier hit is
// carried through and skips the geometry, but not the check for negative times, which still
// overrules it.
Hit segment(CVLineStudy* tool, const CVGraphLayer* layer, const lsShape& shape, const lsShapeLine& line,
            const QPoint& mouse, bool earlier)
{
    if (line.first.time < 0 || line.second.time < 0)
        return Hit::Never;
    // The reach grows with the line: a pen of width 1 gives 3, a pen of width 4 gives 6.
    const int tolerance = shape.penWidth + 2;
    const int x1 = Screen::GetScreenX(tool, line.first), y1 = Screen::GetScreenY(tool, line.first);
    const int x2 = Screen::GetScreenX(tool, line.second), y2 = Screen::GetScreenY(tool, line.second);
    const QRect& r = layer->rcLayer;
    bool hit = earlier || layer->PtInLine(QPoint(x1, y1), QPoint(x2, y2), mouse, tolerance);
    if (line.extendRight && !hit) {
        const int w = r.right() - r.left() + 1;
        // The far end follows from the line's slope. In a layer 800 wide, a line from (100, 50) to
        // (200, 100) reaches y = 50 + 50 * 700 / 100 = 400 at x = 800. The product is taken in 64
        // bits because points far off screen could overflow an int. A vertical line has no slope
        // to divide by, so it runs to y 0 instead.
        const QPoint end = x1 == x2 ? QPoint(x1, 0) : QPoint(w, int(y1 + (long long)(y2 - y1) * (w - x1) / (x2 - x1)));
        // The extension starts at whichever end lies further right, since the points may have been
        // placed in either order.
        const QPoint from = x1 > x2 ? QPoint(x1, y1) : QPoint(x2, y2);
        hit = layer->PtInLine(from, end, mouse, tolerance);
    }
    if (line.extendLeft && !hit) {
        // The vertical case runs to the layer's height, the opposite way to the right extension,
        // so a vertical line extended on both sides is tested up and down.
        const QPoint end = x1 == x2 ? QPoint(x1, r.bottom() - r.top() + 1)
                                    : QPoint(r.left(), int(y1 + (long long)(y2 - y1) * (r.left() - x1) / (x2 - x1)));
        const QPoint from = x1 < x2 ? QPoint(x1, y1) : QPoint(x2, y2);
        hit = layer->PtInLine(from, end, mouse, tolerance);
    }
    return hit ? Hit::Yes : Hit::No;
}
} // namespace

// Collects the result over all shapes instead of returning at the first hit, because a later item
// with a negative time must still turn the whole answer to false. Control points are tried last,
// and only when no shape was hit.
bool CVLineStudy::PtInLS(const QPoint& mouse)
{
    const CVGraphLayer* layer = GetLayer();
    if (!layer || layer->visibleSlots == 0)
        return false;
    const bool polyline = std::strcmp(kindName, "PolyLine") == 0;
    bool hit = false;
    for (int i = 0; i < shapeCount && cpShapes.shapes; ++i) {
        if (polyline && i < cpShapes.countOutCP && cpShapes.outCP && cpShapes.outCP[i].kind == 2)
            break;
        const lsShape& shape = cpShapes.shapes[i];
        if (shape.type > 5 || shape.type < 0)
            continue;
        const void* items = Items(i);
        // Without a buffer that holds its items the shape cannot be placed.
        if (!items)
            continue;
        switch (shape.type) {
        case 0: {
            // The earlier result goes in as the last argument, so assigning the outcome below
            // cannot lose a hit on a previous shape.
            const Hit h = segment(this, layer, shape, *static_cast<const lsShapeLine*>(items), mouse, hit);
            if (h == Hit::Never)
                return false;
            hit = h == Hit::Yes;
            break;
        }
        case 2: {
            // The item is read by byte offset. The text's 1024 two-byte units start at 20 and end
            // at 2068, where 1024 bytes of font family begin; the size follows at 3092, four style
            // bytes from 3096 and the notice flag at 3100.
            const auto* item = static_cast<const char*>(items);
            lsPointShape point;
            std::memcpy(&point, item, sizeof(point));
            if (point.time < 0)
                return false;
            const int x = Screen::GetScreenX(this, point), y = Screen::GetScreenY(this, point);
            int32_t notice = 0;
            std::memcpy(&notice, item + 3100, 4);
            QRect box;
            if (notice) {
                const QPixmap& picture = NoticePixmap();
                // The picture is centred on the point and stands on it: at (100, 50) a 16 by 16
                // picture covers (92, 34) to (107, 49).
                const int left = x - picture.width() / 2, top = y - picture.height();
                box = QRect(QPoint(left, top), QPoint(left + picture.width() - 1, top + picture.height() - 1));
            } else {
                const char* family = item + 2068;
                int32_t size = 0;
                std::memcpy(&size, item + 3092, 4);
                QFont font(QString::fromLocal8Bit(family, int(strnlen(family, 1024))));
                const CVGraphModule* module = GetModule();
                const int points = module ? module->getFontSize(size) : size;
                // QFont accepts only sizes above zero; otherwise the font keeps its default size.
                if (points > 0)
                    font.setPointSize(points);
                // 75 and 50 are Qt's bold and normal weights.
                font.setWeight(item[3096] ? 75 : 50);
                font.setItalic(item[3097] != 0);
                font.setUnderline(item[3098] != 0);
                font.setStrikeOut(item[3099] != 0);
                const auto* units = reinterpret_cast<const char16_t*>(item + 20);
                // Stops at the first zero or at the end of the field, since a text of full length
                // has no closing zero.
                int n = 0;
                while (n < 1024 && units[n])
                    ++n;
                // The text wraps at the layer's width, so a long text gives a taller box. Only the
                // width and height of the result are used; the place comes from the point.
                const QRect text = QFontMetrics(font).boundingRect(
                    QRect(0, 0, layer->rcLayer.width(), layer->rcLayer.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf16(units, n));
                const int left = x - text.width() / 2;
                box = QRect(QPoint(left, y - text.height()), QPoint(left + text.width() - 1, y - 1));
            }
            hit = hit || layer->PtInRect(box, mouse, 5);
            break;
        }
        case 3: {
            // The item is a single value, so the line runs across the whole layer at one height
            // and has no time to check.
            const int y = Screen::GetScreenY(this, *static_cast<const float*>(items));
            hit = hit || layer->PtInLine(QPoint(layer->rcLayer.left(), y), QPoint(layer->rcLayer.right(), y), mouse,
                                         shape.penWidth + 2);
            break;
        }
        case 4: {
            const auto* item = static_cast<const unsigned char*>(items);
            int32_t time, index, kind;
            // The integer at offset 9 follows a one-byte flag and is not aligned; copying the
            // bytes avoids a misaligned read.
            std::memcpy(&time, item, 4);
            std::memcpy(&index, item + 4, 4);
            std::memcpy(&kind, item + 9, 4);
            if (time < 0)
                return false;
            const int x = Screen::GetScreenX(this, time, index, kind);
            int top = layer->rcLayer.top(), bottom = layer->rcLayer.bottom();
            const CVGraphWidget* window = GetWidget();
            // With the flag set the line spans the window's whole graph rectangle, so it can be
            // hit beyond its own layer.
            if (item[8] && window) {
                top = window->m_rcGraph.top();
                bottom = window->m_rcGraph.bottom();
            }
            hit = hit || layer->PtInLine(QPoint(x, top), QPoint(x, bottom), mouse, shape.penWidth + 2);
            break;
        }
        case 5: {
            // The arc is built from the first two control points and cannot be placed without
            // both.
            if (cpCount < 2 || !cpShapes.outCP)
                break;
            float percent = 0;
            int32_t direction = 0;
            std::memcpy(&percent, items, 4);
            std::memcpy(&direction, static_cast<const char*>(items) + 4, 4);
            const QPoint p0(Screen::GetScreenX(this, cpShapes.outCP[0]), Screen::GetScreenY(this, cpShapes.outCP[0]));
            const QPoint p1(Screen::GetScreenX(this, cpShapes.outCP[1]), Screen::GetScreenY(this, cpShapes.outCP[1]));
            // The second point is the centre, and the radius is a percentage of the distance
            // between the two: 200 pixels at 50 percent give a radius of 100.
            const double r = std::hypot(double(p0.x() - p1.x()), double(p0.y() - p1.y())) * percent / 100;
            const int d = int(2 * r);
            const int left = int(p1.x() - r), top = int(p1.y() - r);
            const QRect square(QPoint(left, top), QPoint(left + d - 1, top + d - 1));
            if (!square.contains(mouse))
                break;
            // The bottom of the square is top + d - 1, so this comes to top + d / 2, the height of
            // the centre.
            const int my = top + (square.bottom() - top + 1) / 2;
            // Only half of the circle exists: direction 1 keeps the part below the centre, 0 the
            // part above. A mouse exactly at the centre's height passes either way.
            if ((mouse.y() > my && direction != 1) || (mouse.y() < my && direction != 0))
                break;
            const int radius = int(d * 0.5 + 0.5);
            const int distance = int(std::hypot(double(mouse.x() - (left + d / 2)), double(mouse.y() - my)) + 0.5);
            // Only the rim counts, not the inside: with a radius of 100, a distance of 98 hits and
            // 97 does not.
            hit = hit || std::abs(radius - distance) <= 2;
            break;
        }
        default:
            break; // type 1: nothing to hit
        }
    }
    return hit || PtInCP(mouse);
}

bool CVLineStudy::PtInCP(const QPoint& mouse)
{
    const CVGraphLayer* layer = GetLayer();
    if (!layer || !cpShapes.outCP)
        return false;
    for (int i = 0; i < cpCount && i < cpShapes.countOutCP; ++i) {
        const QPoint c = ControlPointCentre(i, true);
        if (layer->PtInRect(QRect(QPoint(c.x() - 3, c.y() - 3), QPoint(c.x() + 3, c.y() + 3)), mouse, 5))
            return true;
        // Checked after the point itself, so the end point of a polyline can still be hit while
        // the unused points behind it cannot.
        if (cpShapes.outCP[i].kind == 2)
            break;
    }
    return false;
}

bool CVLineStudy::Clipping(const QRect& rect, int& x1, int& y1, int& x2, int& y2)
{
    if ((x1 < 0 && x2 < 0) || (x1 > rect.right() && x2 > rect.right()) || (y1 < 0 && y2 < 0) ||
        (y1 > rect.bottom() && y2 > rect.bottom()))
        return false;
    // A slope of 0 also stands for a vertical line; the tests below for a nonzero slope keep it
    // out of the divisions.
    const double slope = x1 == x2 ? 0.0 : double(y2 - y1) / double(x2 - x1);
    // One end moved along the line onto the left or right edge, or onto the
    // top or bottom edge when the line leaves through it first.
    const auto clip = [&](double x, double y) {
        double edge;
        if (x < rect.left())
            edge = rect.left();
        else if (x > rect.right())
            edge = rect.right();
        else
            return std::make_pair(x, y);
        // In a rectangle starting at (0, 0), the line from (-50, -80) to (50, 20) has slope 1 and
        // meets the left edge at y = -30. That is above the top, so the end moves to x = -50 + 80
        // = 30, y = 0.
        double ny = y + slope * (edge - x);
        double nx = edge;
        if (slope != 0 && ny < rect.top()) {
            nx = x + (rect.top() - y) / slope;
            ny = rect.top();
        } else if (slope != 0 && ny > rect.bottom()) {
            nx = x + (rect.bottom() - y) / slope;
            ny = rect.bottom();
        }
        return std::make_pair(nx, ny);
    };
    const auto [ax, ay] = clip(x1, y1);
    const auto [bx, by] = clip(x2, y2);
    // Clamped before the conversion, because turning a double outside the range of int into an int
    // is undefined.
    const auto pixel = [](double value) { return int(std::clamp(value + 0.5, double(INT_MIN), double(INT_MAX))); };
    // The ends are overwritten only now, after both have been clipped from their original values.
    x1 = pixel(ax);
    y1 = pixel(ay);
    x2 = pixel(bx);
    y2 = pixel(by);
    return true;
}
