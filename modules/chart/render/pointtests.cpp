/*
 * Hit tests in whole pixels: a rectangle test that accepts swapped corners, and a segment test
 * that first checks the bounding box widened by the tolerance, then the perpendicular distance to
 * the line.
 */
#include "modules/chart/render/pointtests.h"

#include <QPoint>
#include <QRect>

#include <cmath>
#include <cstdlib>

namespace Util {
namespace Point {

namespace {
bool between(int value, int low, int high)
{
    return value >= low && value <= high;
}
} // namespace

bool InRect(const QRect& rect, const QPoint& point)
{
    return rect.normalized().contains(point);
}

bool InLine(const QRect& rect, const QPoint& point, int t)
{
    const int ax = rect.left(), ay = rect.top();
    const int bx = rect.right() + 1, by = rect.bottom() + 1;
    // The two checks cover a segment running either way, since the corners are not normalised.
    if (!between(point.x(), ax - t, bx + t) && !between(point.x(), bx - t, ax + t))
        return false;
    if (!between(point.y(), ay - t, by + t) && !between(point.y(), by - t, ay + t))
        return false;
    if (ay == by)
        return std::abs(point.y() - by) < t;
    const double dx = double(ax) - bx;
    const double dy = double(ay) - by;
    if (dx == 0)
        return t > 0;
    // From (0,0) to (11,11), point (5,7) gives yc 5 and a distance of 22 / 15.56, about 1.41, so
    // tolerance 2 hits and 1 misses.
    const double yc = std::trunc(by + dy * (point.x() - bx) / dx + 0.5);
    const double d = std::fabs(dx * (point.y() - yc)) / std::sqrt(dx * dx + dy * dy);
    return d < t;
}

bool InLine(const QPoint& a, const QPoint& b, const QPoint& point, int tolerance)
{
    QRect rect;
    rect.setCoords(a.x(), a.y(), b.x(), b.y());
    return InLine(rect, point, tolerance);
}

} // namespace Point
} // namespace Util
