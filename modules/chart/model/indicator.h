// A data source of a chart window: its drawable series and its core handle.
// Least form; the data source's own operations come next.
#pragma once

#include <vector>

class CVGraphWidget;
class CVPrimitive;

class CVIndicator
{
public:
    explicit CVIndicator(CVGraphWidget* window = nullptr) : m_window(window) {}

    CVGraphWidget* GetWidget() const { return m_window; }
    std::vector<CVPrimitive*>& primitives() { return m_primitives; }

private:
    CVGraphWidget* m_window;
    std::vector<CVPrimitive*> m_primitives;
};
