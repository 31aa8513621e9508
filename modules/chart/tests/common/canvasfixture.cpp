#include "modules/chart/tests/common/canvasfixture.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"

#include <QImage>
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
    m_cursor.assign(m_series.size(), 0);
    for (CVPrimitive* series : m_series)
        series->ClearPos();
    long last = LONG_MIN;
    for (;;) {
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
                series->AddPos(-1);
            }
        }
    }
    for (int i = 1; i <= futureSlots && last != LONG_MIN; ++i)
        scale->AddTime(last + long(i) * futureStep);
    m_window->m_nFutureSlots = futureSlots;
}

void CanvasFixture::setPage(int page, int value)
{
    CTimeScrollBar* bar = m_window->GetScrollBar();
    bar->m_nScreenDataPoints = page;
    bar->setValue(value < 0 ? m_window->GetTimeScale()->GetPosCount() : value);
}

void CanvasFixture::layout()
{
    const int bottom = m_window->height() - m_window->GetScrollBar()->height() - m_window->GetTimeScale()->height();
    float total = 0;
    for (int i = 0; i < m_window->GetAreaCount(); ++i)
        total += area(i)->relativeHeight;
    int top = 0;
    for (int i = 0; i < m_window->GetAreaCount(); ++i) {
        const int height = i + 1 == m_window->GetAreaCount() ? bottom - top
                                                             : int(bottom * area(i)->relativeHeight / total);
        area(i)->rect = QRect(0, top, m_window->width(), height);
        top += height;
    }
    m_window->m_rcGraph = QRect(0, 0, m_window->width(), bottom);
}

void CanvasFixture::paint(QImage& image)
{
    layout();
    if (++m_window->m_nPaintSerial == 0)
        m_window->m_nPaintSerial = 1;
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (int i = 0; i < m_window->GetAreaCount(); ++i)
        painter.fillRect(area(i)->rect, QColor::fromRgb(QRgb(area(i)->properties.BackgroundColor)));
    m_window->GetTimeScale()->Draw(painter);
    for (int i = 0; i < m_window->GetAreaCount(); ++i)
        area(i)->Draw(painter);
}

} // namespace charttest
