// Selection walks over the window's areas that the areas' and layers' input uses.
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <algorithm>

void CVGraphWidget::SelectAllPrimitives(bool on)
{
    note("SelectAllPrimitives");
    for (const CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers())
            for (CVPrimitive* primitive : layer->primitives())
                primitive->SetSelected(on);
}

void CVGraphWidget::SelectAllLS(bool on)
{
    note("SelectAllLS");
    for (const CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers())
            for (CVPrimitive* primitive : layer->primitives())
                for (CVLineStudy* tool : primitive->lineStudies())
                    tool->SetSelected(on);
}

void CVGraphWidget::GetAreaPrimitives(const CVGraphArea* area, std::vector<CVPrimitive*>& out, bool visibleOnly) const
{
    if (!area)
        return;
    for (CVGraphLayer* layer : area->layers())
        for (CVPrimitive* primitive : layer->primitives())
            if (!visibleOnly || primitive->visible)
                out.push_back(primitive);
}

void CVGraphWidget::RemoveMultipleAreasSelect(const CVGraphArea* area, bool tools)
{
    note(tools ? QStringLiteral("RemoveMultipleAreasSelect tools") : QStringLiteral("RemoveMultipleAreasSelect"));
    for (const CVGraphArea* other : m_vAreas) {
        if (other == area)
            continue;
        for (CVGraphLayer* layer : other->layers())
            for (CVPrimitive* primitive : layer->primitives()) {
                primitive->SetSelected(false);
                if (tools)
                    for (CVLineStudy* tool : primitive->lineStudies())
                        tool->SetSelected(false);
            }
    }
}

void CVGraphWidget::RemovePrimitive(CVPrimitive* primitive)
{
    note("RemovePrimitive");
    if (!primitive)
        return;
    CVGraphLayer* layer = primitive->GetLayer();
    if (layer) {
        auto& list = layer->primitives();
        list.erase(std::remove(list.begin(), list.end(), primitive), list.end());
    }
    for (CVIndicator* indicator : m_indicators)
        if (indicator->Contain(primitive)) {
            indicator->DeletePrimitive(primitive);
            break;
        }
    if (layer)
        layer->UpdatePrimitivesData();
}
