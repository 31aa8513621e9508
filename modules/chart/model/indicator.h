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
    // The data source's core handle.
    void* GetHandle() const { return m_handle; }
    void SetHandle(void* handle) { m_handle = handle; }
    std::vector<CVPrimitive*>& primitives() { return m_primitives; }

private:
    CVGraphWidget* m_window;
    void* m_handle = nullptr;
    std::vector<CVPrimitive*> m_primitives;
};
