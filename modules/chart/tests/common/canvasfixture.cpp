/*
 * Lays out a chart window without showing it, fills it with series and paints it into an image.
 * The calls build on each other: addSeries() records series in m_series, rebuildSlots() turns
 * their times into slots and positions, and setPage() reads the resulting slot count. After a
 * series is added, rebuildSlots() therefore has to run again, and setPage() after it.
 */
#include "modules/chart/tests/common/canvasfixture.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace charttest {

CanvasFixture::CanvasFixture(QSize size, const std::vector<float>& shares, int scaleWidth, CVGraphModule* module)
    : m_window(std::make_unique<CVGraphWidget>(module, nullptr, nullptr, nullptr))
{
    m_window->resize(size);
    m_window->m_nRightScaleWidth = scaleWidth;
    m_window->GetScrollBar()->setHeight(16);
    // The window is never shown: it lays itself out as a shown one would on this size.
    QResizeEvent resized(size, QSize());
    QCoreApplication::sendEvent(m_window.get(), &resized);
    // The window already has one area, so the first share only changes its height, and the loop
    // starts at 1.
    if (!shares.empty())
        m_window->GetArea(0)->relativeHeight = shares[0];
    for (size_t i = 1; i < shares.size(); ++i)
        m_window->InsertArea(-1, new CVGraphArea(m_window.get(), shares[i], QString("Chart area %1").arg(i + 1)));
}

CanvasFixture::~CanvasFixture() = default;

CVGraphArea* CanvasFixture::area(int index) const
{
    return m_window->GetArea(index);
}

CVPrimitive* CanvasFixture::addSeries(int areaIndex, fxDataPointArray* array, int viewType, const QColor& main,
                                      const QColor& second)
{
    CVGraphLayer* layer = area(areaIndex)->LayerAt(0);
    CVPrimitive* series = m_window->AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, viewType);
    series->CreatePrimitive(array);
    series->viewType = viewType;
    series->firstColor = main;
    series->secondColor = second;
    series->levelColor = main;
    series->penStyle = 1;
    series->weight = 1;
    series->pointSize = 1e-4f;
    m_series.push_back(series);
    return series;
}

void CanvasFixture::rebuildSlots(int futureSlots, int futureStep)
{
    // A merge of the series' sorted times: one pass over all points.
    CVTimeScale* scale = m_window->GetTimeScale();
    scale->ClearTimes();
    // A cursor is the index of the next unread point of the series with the same index.
    m_cursor.assign(m_series.size(), 0);
    for (CVPrimitive* series : m_series)
        series->ClearPos();
    long last = LONG_MIN;
    for (;;) {
        // LONG_MAX means that no series has a point left. Times 10, 20 and 20, 30 give slots 10,
        // 20, 30 with positions 0, 1, -1 and -1, 0, 1.
        long next = LONG_MAX;
        for (size_t s = 0; s < m_series.size(); ++s)
            if (m_cursor[s] < size_t(m_series[s]->GetDataPointCount()))
                next = std::min(next, long(m_series[s]->GetTime(int(m_cursor[s]))));
        if (next == LONG_MAX)
            break;
        if (next != last)
            scale->AddTime(next);
        last = next;
        for (size_t s = 0; s < m_series.size(); ++s) {
            CVPrimitive* series = m_series[s];
            if (m_cursor[s] < size_t(series->GetDataPointCount()) && series->GetTime(int(m_cursor[s])) == next) {
                series->AddPos(int(m_cursor[s]));
                ++m_cursor[s];
            } else {
                // A series without a point at this time still gets an entry, which keeps the
                // positions of all series aligned.
                series->AddPos(-1);
            }
        }
    }
    // With a last time of 600, two future slots and a step of 60, this adds 660 and 720. Without
    // points there is no time to start from.
    for (int i = 1; i <= futureSlots && last != LONG_MIN; ++i)
        scale->AddTime(last + long(i) * futureStep);
    m_window->m_nFutureSlots = futureSlots;
}

void CanvasFixture::setPage(int page, int value)
{
    CTimeScrollBar* bar = m_window->GetScrollBar();
    bar->m_nScreenDataPoints = page;
    const int shown = value < 0 ? m_window->GetTimeScale()->GetPosCount() : value;
    // The range is set first and reaches at least to the value, so that setValue() is not cut
    // short.
    bar->setRange(0, std::max(shown, m_window->GetTimeScale()->GetPosCount()));
    bar->setValue(shown);
}

void CanvasFixture::paint(QImage& image)
{
    QPainter painter(&image);
    m_window->DrawAll(painter, true);
}

} // namespace charttest
