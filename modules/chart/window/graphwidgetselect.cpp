// Which series are selected or lie where, and the removals that follow a
// deletion: the window walks its sources, since the layers only point back.
#include "modules/chart/window/graphwidget.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/linestudy.h"

#include <algorithm>

void CVGraphWidget::SelectAllPrimitives(bool on)
{
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if (primitive->visible)
                primitive->SetSelected(on);
}

void CVGraphWidget::SelectAllLS(bool on)
{
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if (primitive->visible)
                for (CVLineStudy* tool : primitive->lineStudies())
                    tool->SetSelected(on);
}

int CVGraphWidget::GetSelectedPrimitives(std::vector<CVPrimitive*>& out, bool all) const
{
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->selected && !primitive->tester)
                out.push_back(primitive);
    return int(out.size());
}

int CVGraphWidget::GetLayerSelectedPrimitives(const CVGraphLayer* layer, std::vector<CVPrimitive*>& out,
                                              bool all) const
{
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->selected && primitive->GetLayer() == layer)
                out.push_back(primitive);
    return int(out.size());
}

void CVGraphWidget::RemovePrimitive(CVPrimitive* primitive)
{
    for (size_t i = 0; i < m_indicators.size(); ++i) {
        CVIndicator* indicator = m_indicators[i];
        if (!indicator->Contain(primitive))
            continue;
        indicator->DeletePrimitive(primitive);
        MarkTitleChanged();
        if (indicator->IsInvisible()) {
            // A source that shows nothing leaves the window, hidden series and all,
            // and stops sending it updates.
            m_indicators.erase(m_indicators.begin() + std::ptrdiff_t(i));
            void* handle = indicator->GetHandle();
            delete indicator;
            if (handle)
                UnsubscribeIndicator(handle);
        }
        break;
    }
    m_bUpdatePrimitivePositions = true;
    UpdateTitle();
}

void CVGraphWidget::DeleteLayerPrimitives(CVGraphLayer* layer)
{
    if (!layer)
        return;
    for (size_t i = 0; i < m_indicators.size();) {
        CVIndicator* indicator = m_indicators[i];
        const size_t before = m_indicators.size();
        const size_t count = indicator->primitives().size();
        size_t k = 0;
        for (size_t n = 0; n < count; ++n) {
            auto& list = indicator->primitives();
            if (k >= list.size())
                break;
            CVPrimitive* primitive = list[k];
            if (primitive->visible && primitive->GetLayer() == layer) {
                RemovePrimitive(primitive);
                if (m_indicators.size() != before)
                    break;
            } else {
                ++k;
            }
        }
        // A source that left the window moved the next one into its place.
        if (m_indicators.size() == before)
            ++i;
    }
    layer->primitives().clear();
    layer->changed = true;
}

void CVGraphWidget::DeleteLayerHiddenPrimitives(const CVGraphLayer* layer)
{
    if (!layer)
        return;
    // A hidden series would otherwise keep the address of a layer that is gone, and a
    // rebuild that shows it again would draw on freed memory. A rebuild that finds its
    // line again makes a new series, so the chart shows the same.
    for (size_t i = 0; i < m_indicators.size();) {
        CVIndicator* indicator = m_indicators[i];
        auto& list = indicator->primitives();
        for (size_t k = 0; k < list.size();) {
            if (!list[k]->visible && list[k]->GetLayer() == layer)
                indicator->DeletePrimitive(list[k]);
            else
                ++k;
        }
        if (!list.empty()) {
            ++i;
            continue;
        }
        m_indicators.erase(m_indicators.begin() + std::ptrdiff_t(i));
        void* handle = indicator->GetHandle();
        delete indicator;
        if (handle)
            UnsubscribeIndicator(handle);
        m_bUpdatePrimitivePositions = true;
        MarkTitleChanged();
    }
}
