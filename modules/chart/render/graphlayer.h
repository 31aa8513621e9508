// One drawing layer of a chart area: the series drawn on it, in order.
// Least form; "Chart rendering A" draws and hit-tests.
#pragma once

#include <vector>

class CVGraphArea;
class CVPrimitive;

class CVGraphLayer
{
public:
    explicit CVGraphLayer(CVGraphArea* area = nullptr) : m_area(area) {}

    CVGraphArea* area() const { return m_area; }
    std::vector<CVPrimitive*>& primitives() { return m_primitives; }
    const std::vector<CVPrimitive*>& primitives() const { return m_primitives; }
    int IndexOf(const CVPrimitive* primitive) const;
    bool changed = false;

private:
    CVGraphArea* m_area;
    std::vector<CVPrimitive*> m_primitives;
};
