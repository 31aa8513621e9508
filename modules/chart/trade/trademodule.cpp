#include "modules/chart/trade/trademodule.h"

#include "modules/chart/render/graphlayer.h"

#include "modkit/records/propertyrecords.h"
#include "modules/chart/module/graphmodule.h"

#include <algorithm>

void CTradeModule::ShowPropertyPage(void*) {}

void CTradeModule::ApplyPropertyPage(PROPERTY_CHANGE*) {}

void CTradeModule::CreateProperty(void* window)
{
    if (window && !HasProperty(window))
        m_windows.push_back(window);
}

void CTradeModule::RemoveProperty(void* window)
{
    // The page may show this window's settings: it goes before they do.
    if (m_module && m_module->SendCallback())
        m_module->SendToMainWindow(PROPERTY_HIDE_PAGE, &page(), nullptr);
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

bool CTradeModule::HasProperty(const void* window) const
{
    return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

namespace {
template <class Line>
void appendLines(const std::vector<std::unique_ptr<Line>>& lines, const char* instrument, std::vector<Line*>& out)
{
    for (const auto& line : lines)
        if (line->NameIs(instrument) && std::find(out.begin(), out.end(), line.get()) == out.end())
            out.push_back(line.get());
}
} // namespace

void CTradeModule::GetPositionList(const char* instrument, std::vector<CTradePosition*>& out) const
{
    appendLines(m_positions, instrument, out);
}

void CTradeModule::GetOrderList(const char* instrument, std::vector<CTradeOrder*>& out) const
{
    appendLines(m_orders, instrument, out);
}

QString CTradeModule::GetToolTipInfo(const QPoint& point, CVGraphLayer* layer) const
{
    if (!layer)
        return QString();
    for (const CTradePosition* position : layer->positions())
        if (position && position->IsUnderMouse(point, layer))
            return position->toolTip;
    for (const CTradeOrder* order : layer->orders())
        if (order && order->IsUnderMouse(point, layer))
            return order->toolTip;
    return QString();
}
