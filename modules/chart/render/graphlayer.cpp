#include "modules/chart/render/graphlayer.h"

#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/pointtests.h"

#include <cstddef>

int CVGraphLayer::IndexOf(const CVPrimitive* primitive) const
{
    for (std::size_t i = 0; i < m_primitives.size(); ++i)
        if (m_primitives[i] == primitive)
            return int(i);
    return -1;
}

bool CVGraphLayer::PtInRect(const QRect& rect, const QPoint& point, int) const
{
    return Util::Point::InRect(rect, point);
}

bool CVGraphLayer::PtInLine(const QRect& rect, const QPoint& point, int tolerance) const
{
    return Util::Point::InLine(rect, point, tolerance);
}

bool CVGraphLayer::PtInLine(const QPoint& a, const QPoint& b, const QPoint& point, int tolerance) const
{
    return Util::Point::InLine(a, b, point, tolerance);
}

int CVGraphLayer::CalcY(float value) const
{
    const long double offset = (static_cast<long double>(value) - localMin) * pixelsPerUnit + 0.5L;
    return rcLayer.bottom() + 1 - int(offset);
}

float CVGraphLayer::CalcPrice(int y) const
{
    return float((rcLayer.bottom() + 1 - y) / pixelsPerUnit + localMin);
}

float CVGraphLayer::GetValueByPoint(const QPoint& at) const
{
    return rcLayer.contains(at) ? CalcPrice(at.y()) : 0.0f;
}

int CVGraphLayer::GetIndex() const
{
    if (!m_area)
        return -1;
    const auto& layers = m_area->layers();
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == this)
            return int(i);
    return -1;
}
