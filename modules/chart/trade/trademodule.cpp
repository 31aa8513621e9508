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

void CTradeModule::SelectAll(bool on)
{
    for (auto& position : m_positions)
        position->selected = on;
    for (auto& order : m_orders)
        order->selected = on;
}

bool CTradeModule::IsSomeSelected() const
{
    return GetSelected() != nullptr;
}

void CTradeModule::SelectOne(CTradePrimitive* line)
{
    SelectAll(false);
    if (line)
        line->selected = true;
}

CTradePrimitive* CTradeModule::GetSelected() const
{
    for (const auto& position : m_positions)
        if (position->selected)
            return position.get();
    for (const auto& order : m_orders)
        if (order->selected)
            return order.get();
    return nullptr;
}

int CTradeModule::GraphEventDelete()
{
    const CTradePrimitive* line = HasLines() ? GetSelected() : nullptr;
    if (!line)
        return 0;
    deleteRequests.push_back(line);
    return 1;
}

int CTradeModule::GraphEventChange()
{
    const CTradePrimitive* line = GetSelected();
    if (!line)
        return 0;
    changeRequests.push_back(line);
    return 1;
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
