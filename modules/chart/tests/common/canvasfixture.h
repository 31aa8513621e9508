// A chart window for tests and benchmarks, laid out and painted by the
// window itself: areas of given shares of the height, series over arrays the
// caller keeps, the slot list merged from their times, and the scroll page
// and value set directly.
#pragma once

#include <QColor>
#include <QSize>

#include <memory>
#include <vector>

class CVGraphArea;
class CVGraphModule;
class CVGraphWidget;
class CVPrimitive;
class QImage;
struct fxDataPointArray;

namespace charttest {

class CanvasFixture
{
public:
    // The window has one area per share, top first; the right value scale is
    // scaleWidth wide. Without a module the window paints with the module's defaults.
    CanvasFixture(QSize size, const std::vector<float>& shares, int scaleWidth = 60, CVGraphModule* module = nullptr);
    ~CanvasFixture();
    CanvasFixture(const CanvasFixture&) = delete;
    CanvasFixture& operator=(const CanvasFixture&) = delete;

    CVGraphWidget& window() { return *m_window; }
    CVGraphArea* area(int index) const;

    // A shown series on the area's first layer; call rebuildSlots() after the last one.
    CVPrimitive* addSeries(int area, fxDataPointArray* array, int viewType, const QColor& main, const QColor& second);
    // The slot list: every distinct time of the series, ascending, then the empty future slots.
    void rebuildSlots(int futureSlots = 0, int futureStep = 60);
    // Slots value - page .. value - 1 are shown; value -1 shows the last page.
    void setPage(int page, int value = -1);
    // Paints the window as it paints itself: backgrounds, the time axis, the areas top to bottom.
    void paint(QImage& image);

private:

    std::unique_ptr<CVGraphWidget> m_window;
    std::vector<CVPrimitive*> m_series;
    std::vector<int> m_merged;
    std::vector<size_t> m_cursor;
};

} // namespace charttest
