// One drawing layer of a chart area: the series drawn on it, in order.
// Least form; "Chart rendering A" draws and hit-tests.
#pragma once

#include <vector>

class CVGraphArea;
class CVPrimitive;
class QPoint;
class QRect;

class CVGraphLayer
{
public:
    explicit CVGraphLayer(CVGraphArea* area = nullptr) : m_area(area) {}

    CVGraphArea* area() const { return m_area; }
    std::vector<CVPrimitive*>& primitives() { return m_primitives; }
    const std::vector<CVPrimitive*>& primitives() const { return m_primitives; }
    int IndexOf(const CVPrimitive* primitive) const;
    // The tolerance is accepted and not used.
    bool PtInRect(const QRect& rect, const QPoint& point, int tolerance) const;
    bool PtInLine(const QRect& rect, const QPoint& point, int tolerance) const;
    bool PtInLine(const QPoint& a, const QPoint& b, const QPoint& point, int tolerance) const;
    bool changed = false;

private:
    CVGraphArea* m_area;
    std::vector<CVPrimitive*> m_primitives;
};
