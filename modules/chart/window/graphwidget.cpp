#include "modules/chart/window/graphwidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/module/graphmodule.h"

#include <algorithm>
#include <cstring>

CVGraphWidget::CVGraphWidget(CVGraphModule* module, void* ownInterface, QWidget* parent, QWidget* toolHost)
    : CSimpleGUIWidget(module, ownInterface, parent, toolHost, nullptr, Qt::WindowFlags()), m_module(module),
      m_ownInterface(ownInterface), m_areaDefaults(module)
{
    setAutoFillBackground(true);
    CreateFirstArea();
    if (m_module) {
        m_module->trade().CreateProperty(this);
        m_module->trade().LoadDefaultProperties(this);
    }
}

CVGraphWidget::~CVGraphWidget()
{
    for (CVIndicator* indicator : m_indicators)
        delete indicator;
    m_indicators.clear();
    // Their series are gone, so the areas' layers are dropped without touching them.
    for (auto it = m_areas.rbegin(); it != m_areas.rend(); ++it)
        delete *it;
    m_areas.clear();
    // A window deleted with its host must not stay in the module's list.
    if (m_module) {
        m_module->trade().RemoveProperty(this);
        m_module->DeleteFromWidgetList(this);
    }
}

void CVGraphWidget::SwitchToGameMode(bool on)
{
    m_bGameMode = on;
    note(on ? "SwitchToGameMode 1" : "SwitchToGameMode 0");
}

void CVGraphWidget::OnLoaded()
{
    m_bLoading = false;
    note("OnLoaded");
}

QString CVGraphWidget::UpdateTitle()
{
    // Comes with every quote: a literal costs no allocation.
    note(QStringLiteral("UpdateTitle"));
    return m_title;
}

void CVGraphWidget::ChangeDesktop()
{
    note("ChangeDesktop");
    if (!m_module)
        return;
    fxwcChangeShow record;
    std::memset(&record, 0, sizeof(record));
    m_module->SendToMainWindow(FX_WINDOWCOMPONENT_CHANGE_SHOW, &record);
}

void CVGraphWidget::AddPrimaryPrimitive(const QString& name, const QString& quoteType, const namePeriod& period,
                                        const QString& owner, int word, void* source)
{
    (void)source;
    note(QString("AddPrimaryPrimitive %1 %2 %3%4 %5 %6")
             .arg(name, quoteType, QString(QChar::fromLatin1(period.letter)))
             .arg(period.count)
             .arg(owner)
             .arg(word));
}

void CVGraphWidget::GetSingleInstrumentName(unsigned short* out)
{
    if (out)
        out[0] = 0;
    note("GetSingleInstrumentName");
}

void CVGraphWidget::UndoPop(coreUndoStart* start, coreUndoStepInfo& refresh)
{
    note("UndoPop");
    std::memset(&refresh, 0, sizeof(refresh));
    if (start)
        refresh.step = start->step;
}

std::vector<CVPrimitive*> CVGraphWidget::FindSimilarPrimitives(const CVPrimitive* primitive) const
{
    std::vector<CVPrimitive*> found;
    if (!primitive || !primitive->array())
        return found;
    const coreSystemCoord& coord = primitive->array()->coord;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* other : indicator->primitives())
            if (other != primitive && other->visible && other->array() && other->GetArea() == primitive->GetArea() &&
                other->array()->coord.root == coord.root && other->array()->coord.anchor == coord.anchor)
                found.push_back(other);
    return found;
}

int CVGraphWidget::CountDpaByType(const QString& type) const
{
    const QByteArray wanted = type.toLatin1();
    int count = 0;
    for (CVIndicator* indicator : m_indicators) {
        const CVPrimitive* first = indicator->primitives().empty() ? nullptr : indicator->primitives().front();
        if (first && first->array() &&
            wanted == QByteArray(first->array()->instrument.symbol,
                                 int(strnlen(first->array()->instrument.symbol, sizeof(first->array()->instrument.symbol)))))
            ++count;
    }
    return count;
}

bool CVGraphWidget::ShowsObject(void* object) const
{
    Visitors::FindObject find;
    find.handle = object;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            find.Visit(primitive);
    return find.found;
}

CVLineStudy* CVGraphWidget::FindLS(void* object) const
{
    if (!object)
        return nullptr;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            for (CVLineStudy* tool : primitive->lineStudies())
                if (tool->lsObject == object)
                    return tool;
    return nullptr;
}

void CVGraphWidget::UpdateIndicatorPrimitives(coreCoreUpdateDpaData* update)
{
    if (!update)
        return;
    for (CVIndicator* indicator : m_indicators)
        if (indicator->GetHandle() == update->dpa)
            indicator->UpdateData(update);
}

CVIndicator* CVGraphWidget::FindIndicator(void* handle) const
{
    for (CVIndicator* indicator : m_indicators)
        if (indicator->GetHandle() == handle)
            return indicator;
    return nullptr;
}

CVIndicator* CVGraphWidget::AddIndicator(void* handle)
{
    auto* indicator = new CVIndicator(this, handle);
    m_indicators.push_back(indicator);
    return indicator;
}

int CVGraphWidget::SendMessageCore(int message, const void* wparam, const void* lparam) const
{
    if (!m_module || !m_module->SendCallback())
        return -1;
    return m_module->SendCallback()(m_module->CoreHandle(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                    reinterpret_cast<FX_LPARAM>(lparam));
}

int CVGraphWidget::SubscribeIndicator(void* handle)
{
    CORE_OBJECT_SYSTEM subscriber{m_ownInterface, this};
    return SendMessageCore(CORE_SUBSCRIBE_DPA, handle, &subscriber);
}

CVGraphArea* CVGraphWidget::GetArea(int index) const
{
    return index >= 0 && index < int(m_areas.size()) ? m_areas[size_t(index)] : nullptr;
}

int CVGraphWidget::FindArea(const CVGraphArea* area) const
{
    for (size_t i = 0; i < m_areas.size(); ++i)
        if (m_areas[i] == area)
            return int(i);
    return -1;
}

void CVGraphWidget::CreateFirstArea()
{
    const QString title = (m_module ? m_module->tr("G0017") : QStringLiteral("Chart area")) + " 1";
    auto* area = new CVGraphArea(this, 1.0f, title);
    area->properties = CVGraphArea::Properties(this);
    m_areas.push_back(area);
}

void CVGraphWidget::InsertArea(int index, CVGraphArea* area)
{
    if (!area)
        return;
    if (index >= 0 && index < int(m_areas.size()))
        m_areas.insert(m_areas.begin() + index, area);
    else
        m_areas.push_back(area);
}

int CVGraphWidget::GetPrimitiveArea(const CVPrimitive* primitive) const
{
    return primitive ? FindArea(primitive->GetArea()) : -1;
}

int CVGraphWidget::GetPrimitiveLayer(const CVPrimitive* primitive) const
{
    const CVGraphLayer* layer = primitive ? primitive->GetLayer() : nullptr;
    return layer ? layer->GetIndex() : -1;
}

int CVGraphWidget::GetLayerPrimitives(const CVGraphLayer* layer, std::vector<CVPrimitive*>& out, bool all) const
{
    // clear() keeps the capacity: a paint refills the same list without allocating.
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->GetLayer() == layer)
                out.push_back(primitive);
    return int(out.size());
}

int CVGraphWidget::GetLayerPrimitiveLinks(const CVGraphLayer* layer, std::vector<CPrimitiveLink>& out) const
{
    out.clear();
    for (const CVIndicator* indicator : m_indicators)
        indicator->GetPrimitiveLinks(layer, out);
    return int(out.size());
}

CVGraphLayer* CVGraphWidget::GetAnyPrimitiveLayer() const
{
    for (const CVIndicator* indicator : m_indicators) {
        const auto& list = indicator->primitives();
        // A source whose first series is hidden is passed over even when a later one shows.
        if (list.empty() || indicator->IsInvisible() || !list.front()->visible)
            continue;
        return list.front()->GetLayer();
    }
    return nullptr;
}

long CVGraphWidget::GetCandlesLastTime() const
{
    long last = 0;
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives()) {
            const int type = primitive->viewType;
            const bool price = type == 1 || type == 3 || type == 4 || type == 5 || type == 6 || type == 7;
            const int count = primitive->GetDataPointCount();
            if (primitive->visible && price && count > 0)
                last = std::max(last, long(primitive->GetTime(count - 1)));
        }
    return last;
}

int CVGraphWidget::GetLayerPrimitivesCount(const CVGraphLayer* layer, bool all) const
{
    int count = 0;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->GetLayer() == layer)
                ++count;
    return count;
}

void CVGraphWidget::DeleteLayerPrimitives(CVGraphLayer* layer)
{
    if (!layer)
        return;
    for (size_t i = 0; i < m_indicators.size();) {
        CVIndicator* indicator = m_indicators[i];
        auto& list = indicator->primitives();
        for (size_t k = 0; k < list.size();) {
            CVPrimitive* primitive = list[k];
            if (primitive->GetLayer() != layer) {
                ++k;
            } else if (primitive->visible) {
                indicator->DeletePrimitive(primitive);
            } else {
                // A hidden series stays with its source but must not keep
                // pointing at a layer that is about to go.
                primitive->SetLayer(nullptr);
                ++k;
            }
        }
        if (list.empty()) {
            m_indicators.erase(m_indicators.begin() + std::ptrdiff_t(i));
            delete indicator;
        } else {
            ++i;
        }
    }
    layer->primitives().clear();
    layer->changed = true;
}

void CVGraphWidget::customEvent(QEvent* event)
{
    if (!CustomEvent::IsChartEvent(event))
        return;
    note(QString::asprintf("customEvent %d", int(event->type())));
}
