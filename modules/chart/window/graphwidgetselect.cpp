// Which series are selected or lie where, and the removals that follow a
// deletion: the window walks its sources, since the layers only point back.
#include "modules/chart/window/graphwidget.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/linestudy.h"

#include <QPointer>

#include <algorithm>

// Walks the window's sources (m_indicators), their series and the line studies on them to set
// selection flags, collect or count series by filter, and delete what is selected or sits on a
// layer. The getters clear their output first and hand back plain pointers, to be used before
// anything is removed. Removal goes through the owning source; one left with nothing to show is
// taken off the list, deleted and unsubscribed. That shortens m_indicators under a running loop,
// so loops that call RemovePrimitive compare its size afterwards. DeleteObjects goes by area and
// layer instead, for trade lines and line studies.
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

// The result is in source order, and all set to true lets hidden series in. Series with tester set
// are left out even then, which GetLayerSelectedPrimitives does not do, so the two can differ on
// the same selection.
int CVGraphWidget::GetSelectedPrimitives(std::vector<CVPrimitive*>& out, bool all) const
{
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->selected && !primitive->tester)
                out.push_back(primitive);
    return int(out.size());
}

// Only the layer pointers are compared, so a null layer finds the selected series that have no
// layer.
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

// Stops at the first source that contains the series; if none does, only the position flag and the
// title are refreshed. Afterwards the series, and perhaps its whole source, is gone, so a caller
// looping over m_indicators has to compare the list's size before it touches the source again.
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
            // Read before the delete, because unsubscribing still needs the handle once the source
            // is gone.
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

// Removes the visible series of one layer, with k marking the next one to look at. Given series A,
// B and C with A and C on the layer, round one removes A and leaves k at 0, round two passes B and
// moves k to 1, round three removes C. Hidden series of the layer stay with their sources;
// DeleteLayerHiddenPrimitives deals with those.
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
                // A shorter list means that RemovePrimitive deleted this source, and reading its
                // series again would touch freed memory.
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
    // Empties the layer's list of pointers only; a series that a source still owns is not deleted
    // by this.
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
        // A source goes here only when its list is empty, while RemovePrimitive asks IsInvisible:
        // one that keeps hidden series on other layers stays. A source that had no series to begin
        // with goes as well. After the erase i stays put, since the next source has moved into
        // that place.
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

int CVGraphWidget::GetAllPrimitives(std::vector<CVPrimitive*>& out, bool all) const
{
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if (all || primitive->visible)
                out.push_back(primitive);
    return int(out.size());
}

// The layer test stands before GetArea, so a series without a layer is in no area, not even when
// area is null.
int CVGraphWidget::GetAreaPrimitives(const CVGraphArea* area, std::vector<CVPrimitive*>& out, bool all) const
{
    out.clear();
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->GetLayer() && primitive->GetArea() == area)
                out.push_back(primitive);
    return int(out.size());
}

// Must keep the same filter as GetAreaPrimitives, whose list size it gives without building the
// list.
int CVGraphWidget::GetAreaPrimitivesCount(const CVGraphArea* area, bool all) const
{
    int count = 0;
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives())
            if ((all || primitive->visible) && primitive->GetLayer() && primitive->GetArea() == area)
                ++count;
    return count;
}

// Takes hidden series too and passes over sources with an empty list; null means the window has no
// series at all.
CVPrimitive* CVGraphWidget::GetAnyPrimitive() const
{
    for (const CVIndicator* indicator : m_indicators)
        if (!indicator->primitives().empty())
            return indicator->primitives().front();
    return nullptr;
}

void CVGraphWidget::SelectIndicatorOnly(CVPrimitive* primitive, bool on)
{
    for (CVIndicator* indicator : m_indicators)
        if (indicator->Contain(primitive))
            indicator->Select(on);
}

void CVGraphWidget::SelectIndicator(CVPrimitive* primitive, bool on)
{
    for (CVIndicator* indicator : m_indicators)
        if (indicator->Contain(primitive))
            indicator->SelectAll(on);
}

// Confines the selection to one area, hidden series included. A series without a layer has own set
// to null and so counts as outside any real area. keepExtended spares line studies that extend to
// all areas, but no series.
void CVGraphWidget::RemoveMultipleAreasSelect(CVGraphArea* area, bool keepExtended)
{
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives()) {
            if (!primitive)
                continue;
            const CVGraphArea* own = primitive->GetLayer() ? primitive->GetArea() : nullptr;
            if (primitive->selected && own != area)
                primitive->SetSelected(false);
            for (CVLineStudy* tool : primitive->lineStudies()) {
                if (!tool->selected || own == area)
                    continue;
                if (keepExtended && tool->IsExtendToAllAreas())
                    continue;
                tool->SetSelected(false);
            }
        }
}

// keep may point to a series or to a line study, as both are compared with the same untyped
// pointer; null spares nothing. Hidden series are reached too, unlike in SelectAllPrimitives.
void CVGraphWidget::RemoveMultipleSelect(void* keep)
{
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives()) {
            if (!primitive)
                continue;
            if (primitive->selected && primitive != keep)
                primitive->SetSelected(false);
            for (CVLineStudy* tool : primitive->lineStudies())
                if (tool->selected && tool != keep)
                    tool->SetSelected(false);
        }
}

void CVGraphWidget::OnBnClickedMenuUnselectAll()
{
    SelectAllPrimitives(false);
    SelectAllLS(false);
    trace("update", __LINE__);
    update();
}

// Series are deselected first, so that among visible series only the line studies end up selected.
void CVGraphWidget::OnSelectAllLS()
{
    SelectAllPrimitives(false);
    SelectAllLS(true);
    trace("update", __LINE__);
    update();
}

// The same index walk as in DeleteLayerPrimitives, with the selected flag in place of the layer. A
// hidden series stays even if it is selected.
void CVGraphWidget::DeleteSelectedPrimitives()
{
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
            if (primitive->visible && primitive->selected) {
                RemovePrimitive(primitive);
                if (m_indicators.size() != before)
                    break;
            } else {
                ++k;
            }
        }
        if (m_indicators.size() == before)
            ++i;
    }
}

void CVGraphWidget::UpdateAllTradeData()
{
    note("UpdateAllTradeData");
    for (CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers())
            layer->UpdateTradeData();
}

void CVGraphWidget::DeleteObjects()
{
    // Emptied at the start of a run, so an order drawn on several layers is asked about once in
    // this run and can be asked about again in the next.
    m_setTradeOrders.clear();
    // A position drawn on two layers is still one position: its close is asked once a run.
    bool positionAsked = false;
    for (size_t a = 0; a < m_vAreas.size(); ++a) {
        CVGraphArea* area = m_vAreas[a];
        for (size_t l = 0; l < area->layers().size(); ++l) {
            CVGraphLayer* layer = area->layers()[l];
            if (m_pCreatingLS)
                continue;
            if (m_module && m_module->trade().HasLines()) {
                CTradeModule& trade = m_module->trade();
                // Each request may run the dealing module's dialog, whose loop may
                // rebuild the layer's lists: nothing is read from them after a request.
                // The loop may also take this window away, or the area or layer of
                // the run: then nothing of them is touched and the run ends.
                const QPointer<CVGraphWidget> alive(this);
                // The order of the tests matters: the window must be alive before m_vAreas is
                // read, and the area must still be at its index before its layers are looked up.
                const auto stands = [&] {
                    return alive && a < m_vAreas.size() && m_vAreas[a] == area && l < area->layers().size() &&
                        area->layers()[l] == layer;
                };
                const bool positionSelected = std::any_of(layer->positions().begin(), layer->positions().end(),
                                                          [](const CTradePosition* p) { return p->selected; });
                if (positionSelected && !positionAsked) {
                    positionAsked = true;
                    trade.GraphEventDelete();
                    if (!stands()) {
                        if (alive)
                            MarkLineStudiesChanged();
                        return;
                    }
                }
                // The first selected order stands for the layer. After the request the pointer
                // serves only as a flag and is not followed, since the order may be gone by then.
                CTradeOrder* order = nullptr;
                for (CTradeOrder* candidate : layer->orders())
                    if (candidate->selected) {
                        order = candidate;
                        break;
                    }
                if (order && m_setTradeOrders.insert(order).second) {
                    trade.GraphEventDelete();
                    if (!stands()) {
                        if (alive)
                            MarkLineStudiesChanged();
                        return;
                    }
                }
                // Also true for an order already asked about on an earlier layer, so the refresh
                // does not depend on a new request.
                if (order || positionSelected)
                    UpdateAllTradeData();
            }
            layer->UpdatePrimitivesData();
            for (CVPrimitive* primitive : layer->primitives()) {
                const auto& tools = primitive->lineStudies();
                // A deletion moves the next study to index t, so t advances only past studies that
                // stay. If studies 0 and 1 are both selected, both are deleted at t = 0.
                for (size_t t = 0; t < tools.size();) {
                    if (tools[t]->selected)
                        primitive->DeleteLineStudy(int(t));
                    else
                        ++t;
                }
            }
        }
        // Waits for the end of the layer loop, since dropping layers inside it would shift the
        // indexes that l runs over.
        area->DeleteUnusedLayers();
    }
    MarkLineStudiesChanged();
}
