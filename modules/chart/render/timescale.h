// The time axis of a chart window: the slot times every area and layer
// place their points on. Least form with its slot list complete; "Chart
// rendering B" draws it and keeps its settings.
#pragma once

#include <vector>

class CVGraphModule;
class CVGraphWidget;

class CVTimeScale
{
public:
    explicit CVTimeScale(CVGraphWidget* window) : m_window(window) {}

    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }
    CVGraphModule* GetModule() const;

    // Appends a slot time; no order or duplicate check.
    void AddTime(long time) { m_times.push_back(int(time)); }
    void DelTime(int index);
    void ClearTimes() { m_times.clear(); }
    int GetPosCount() const { return int(m_times.size()); }
    // -1 outside the list.
    long GetPosTime(int index) const;
    // The slot of a time: an equal slot, the earlier slot between two, 0 before the first, the last after it.
    int GetTimePos(long time, int dateType = 0) const;
    int GetVirtualTimePos(long time, int dateType = 0, int unused = 0) const;

    bool autoScroll = true;
    int autoScrollPositions = 0;
    unsigned backgroundColour = 0xffffff;
    unsigned gridColour = 0xece9d8;
    unsigned fontColour = 0x7c7b68;

private:
    CVGraphWidget* m_window;
    int m_height = 23;
    std::vector<int> m_times;
};
