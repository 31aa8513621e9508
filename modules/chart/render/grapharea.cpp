#include "modules/chart/render/grapharea.h"

#include "modkit/ui/fontmanager.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
QFont moduleAreaFont(const CVGraphModule* module)
{
    QFont font(module ? module->getFont(font::ChartAreas) : QString(), 8);
    return font::GetOperationSystemFont(font);
}
} // namespace

CVGraphArea::Properties::Properties(const CVGraphModule* module)
    : BackgroundColor(0xffffff), GridColor(0xece9d8), FontColor(0x7c7b68), Font(moduleAreaFont(module))
{
}

CVGraphArea::Properties::Properties(const CVGraphWidget* window)
    : Properties(window ? window->areaDefaults() : Properties(static_cast<const CVGraphModule*>(nullptr)))
{
}

CVGraphArea::CVGraphArea(CVGraphWidget* window, float height, const QString& name)
    : properties(window ? window->module() : nullptr), relativeHeight(height), title(name), m_window(window)
{
    CVGraphModule* module = GetModule();
    const QString layerName = (module ? module->tr("G0034") : QStringLiteral("Layer")) + " 1";
    if (!m_window || !m_window->m_bLoading)
        AddGraphLayer(new CVGraphLayer(this, layerName));
}

CVGraphArea::~CVGraphArea()
{
    for (CVGraphLayer* layer : m_layers) {
        // Series drawn on the layer must not keep pointing at it.
        if (m_window)
            m_window->DeleteLayerPrimitives(layer);
        delete layer;
    }
    m_layers.clear();
}

CVGraphModule* CVGraphArea::GetModule() const
{
    return m_window ? m_window->module() : nullptr;
}

int CVGraphArea::GetIndex() const
{
    return m_window ? m_window->FindArea(this) : -1;
}

CVGraphLayer* CVGraphArea::LayerAt(int index) const
{
    return index >= 0 && index < int(m_layers.size()) ? m_layers[size_t(index)] : nullptr;
}

void CVGraphArea::AddGraphLayer(CVGraphLayer* layer)
{
    InsertGraphLayer(-1, layer);
}

void CVGraphArea::InsertGraphLayer(int index, CVGraphLayer* layer)
{
    if (!layer)
        return;
    if (unsigned(index) < unsigned(m_layers.size()))
        m_layers.insert(m_layers.begin() + index, layer);
    else
        m_layers.push_back(layer);
    if (m_window) {
        CVGraphModule* module = GetModule();
        m_window->UndoMilestone(module ? module->tr("Create layer") : QStringLiteral("Create layer"));
    }
}

int CVGraphArea::GetLastSignedTimePos() const
{
    int last = -1;
    for (const CVGraphLayer* layer : m_layers)
        for (const CVPrimitive* primitive : layer->primitives())
            last = std::max(last, primitive->GetLastSignedTimePos());
    return last;
}

void CVGraphArea::OnDeleteArea()
{
    if (m_window)
        QCoreApplication::postEvent(m_window, new CustomEvent(CustomEvent::DeleteObject, GetIndex(), nullptr));
}
