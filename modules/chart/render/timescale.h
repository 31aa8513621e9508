// The time axis of a chart window: the slot times every area and layer
// place their points on, its drawing, its settings and its page group.
#pragma once

#include "modules/chart/module/graphfont.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class CVGraphModule;
class CVGraphWidget;
class CXMLWorkData;
class QFontMetrics;
class QPainter;
struct mwiLocatorMessageItem;

// What one paint of the time axis shows: labels with their rectangles (row 0
// upper, 1 lower) and ticks (full height or the upper half, solid or dotted).
struct TimeAxisLayout
{
    struct Label
    {
        QRect rect;
        int row;
        QString text;
    };
    struct Tick
    {
        int x;
        bool full;
        bool solid;
    };
    QRect strip;
    int separatorY = -1;
    std::vector<Label> labels;
    std::vector<Tick> ticks;
};

class CVTimeScale
{
public:
    explicit CVTimeScale(CVGraphWidget* window);

    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }
    CVGraphModule* GetModule() const;

    // Appends a slot time; no order or duplicate check.
    void AddTime(long time) { m_times.push_back(int(time)); }
    void DelTime(int index);
    void ClearTimes() { m_times.clear(); }
    // Drops the slots from that one on.
    void KeepTimes(int kept)
    {
        if (kept >= 0 && size_t(kept) < m_times.size())
            m_times.resize(size_t(kept));
    }
    int GetPosCount() const { return int(m_times.size()); }
    // -1 outside the list.
    long GetPosTime(int index) const;
    // The slot of a time: an equal slot, the earlier slot between two, 0 before the first, the last after it.
    int GetTimePos(long time, int dateType = 0) const;
    int GetVirtualTimePos(long time, int dateType = 0, int unused = 0) const;
    // The time of the slot under a window point on the reference layer; 0
    // without such a layer, -1 outside the slot list.
    long GetPointTime(const QPoint& point) const;
    // As GetPointTime, with times beyond the list extrapolated.
    long GetVirtualPointTime(const QPoint& point, int dateType) const;
    // The slot's time inside the list; outside it a time stepped from the
    // last (or first) slot in the unit of the date type (2 minutes, 3 days,
    // 4 weeks, 5 months, 6 years); 0 for an empty list or another type, -1
    // when the base time is negative.
    long GetVirtualPosTime(int index, int dateType) const;
    // Toggles auto-scroll and answers the new state; while the window loads
    // its state nothing moves.
    bool ChangeAutoScrollStatus();
    // Reads (load) or writes the "TimeScale" child of the window's node.
    void Serialize(CXMLWorkData* node, bool load);
    // The window's page was applied: its colours, and auto-scroll takes effect.
    void ApplyPropertyPage();
    void UpdatePropertyPage() {}
    // Adds the time scale's group to the window's page: its two colours and
    // the place of the auto-scroll editor; the window of this terminal does not call it.
    void CreatePropertyPage();
    // The group in the window's page, -1 until made, and its colour items.
    int propertyGroup = -1;
    int backgroundItem = 0;
    int gridItem = 0;
    // Appends the information box's time row for the pointer's place;
    // answers the rows in the list, 0 when none was added.
    int FormLocatorMessage(std::vector<mwiLocatorMessageItem>& rows) const;
    // Draws that row into a box at y and moves y below it.
    void DrawLocator(QPainter& painter, const QRect& box, int& y) const;

    // The labels and ticks of a paint, measured with these metrics; it also
    // brings the reference layer's visible range up to date.
    void LayoutAxis(const QFontMetrics& metrics, TimeAxisLayout& out);
    // Paints the strip under the areas, with grid lines through them.
    void Draw(QPainter& painter);
    QRect lastAxisRect{0, 0, 0, 0};

    bool autoScroll = true;
    int autoScrollPositions = 0;
    unsigned backgroundColour = 0xffffff;
    unsigned gridColour = 0xece9d8;
    unsigned fontColour = 0x7c7b68;
    // The scale's own font: without areas, and for the information box.
    CFxGraphFont font;

private:
    // The pointer's time as the information box shows it; empty for none.
    QString locatorText() const;
    // With auto-scroll on and the window not loading, the newest candle is
    // brought back into view and the window repaints.
    void followNewest();

    CVGraphWidget* m_window;
    int m_height = 23;
    std::vector<int> m_times;
    // Kept between paints so that its lists keep their capacity.
    TimeAxisLayout m_layout;
};
