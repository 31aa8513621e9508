// Whether a point lies on a segment (with a tolerance) or in a rectangle:
// the hit tests of layers, drawing tools and pattern overlays.
#pragma once

class QPoint;
class QRect;

namespace Util {
namespace Point {
bool InRect(const QRect& rect, const QPoint& point);
// The segment from the rectangle's stored top-left corner to one pixel
// beyond its bottom-right corner, not normalised.
bool InLine(const QRect& rect, const QPoint& point, int tolerance);
// The segment from a to b moved one pixel right and down.
bool InLine(const QPoint& a, const QPoint& b, const QPoint& point, int tolerance);
} // namespace Point
} // namespace Util
