// A replayed undo step of the window: every kind of command restores its
// part, holders before what they hold; and the indicators such a step
// brings back.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Replays one undo step: clears unused layers, lets a command of each kind restore its part, then
// rebuilds counts, positions and series data from the result. The commands fill refresh for the
// caller.
void CVGraphWidget::UndoPop(coreUndoStart* start, coreUndoStepInfo& refresh)
{
    note("UndoPop");
    m_nPasteArea = m_nCurrentArea;
    // Zeroed before the null check, so the caller gets a defined record even when there is no step
    // to replay.
    std::memset(&refresh, 0, sizeof(refresh));
    if (!start)
        return;
    refresh.step = start->step;
    DeleteUnusedLayers();
    // Zoom, areas, layers, then series and tools, then moves: each needs its holders back first.
    for (int kind : {4, 2, 1, 0, 3}) {
        note(QString::asprintf("UndoKind %d", kind));
        // A kind the factory has no command for is passed over, and the remaining kinds still run.
        if (auto command = CommandFactory::Instance().Create(kind))
            command->UnExecute(0, this, start, &refresh, nullptr);
    }
    // The commands may leave layers without use, so these are cleared before anything is counted
    // or placed.
    for (CVGraphArea* area : m_vAreas)
        area->DeleteUnusedLayers();
    UpdatePrimitiveCountState();
    UpdatePrimitiveCount();
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    for (CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers()) {
            // The layer's data is renewed before its series synchronise with it.
            layer->UpdatePrimitivesData();
            for (CVPrimitive* primitive : layer->primitives())
                primitive->SyncInternalData();
        }
    trace("update", __LINE__);
    update();
}

// Brings an indicator back, either on a handle the caller already has or on a new source made from
// provider, name and settings node. Returns the handle on success. A given layer takes all lines;
// otherwise the first line's placement decides.
void* CVGraphWidget::CreateIndicatorPasteFromUndo(void* provider, const QString& name, CVPrimitive* base,
                                                  const coreDpaSettingsNode* node, void* existing,
                                                  CVGraphLayer* givenLayer)
{
    note("CreateIndicatorPasteFromUndo " + name);
    const fxDataPointArray* baseLine = base ? base->array() : nullptr;
    // Refused before a source is created, so there is nothing to give back on this way out.
    if (baseLine && baseLine->instrument.period.letter == 'I' && baseLine->instrument.period.count == 0)
        return nullptr;
    coreDemandsIndicator demand;
    std::memset(&demand, 0, sizeof(demand));
    demand.provider = provider;
    // Cuts long names: of 300 UTF-16 units 254 are copied, which is 508 bytes. What follows stays
    // zero from the memset and ends the name.
    const int units = std::min(int(name.size()), 254);
    std::memcpy(demand.instrument.name, name.utf16(), size_t(units) * 2);
    if (node)
        demand.node = *node;
    void* handle = existing;
    if (!handle) {
        SendMessageCore(CORE_CREATE_DPA, &demand, nullptr);
        handle = demand.dpa;
    }
    if (!handle)
        return nullptr;
    // A source made here and given up leaves nothing behind.
    CVIndicator* indicator = nullptr;
    // The last argument tells whether the source was made here; a handle passed in by the caller
    // is not marked as such.
    auto fail = [&]() { return GiveUpIndicator(indicator, handle, !existing); };
    int32_t count = 0;
    SendMessageCore(CORE_GET_COUNT_OUT_DPA, handle, &count);
    // The count comes from the core's provider: bounded before the list is made.
    if (count <= 0 || count > 256)
        return fail();
    std::vector<fxDataPointArray*> lines(size_t(count), nullptr);
    coreListCreateData out{count, lines.data()};
    SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &out);
    indicator = AddIndicator(handle);
    if (!indicator)
        return fail();
    indicator->SetPrimary(false);

    // 0 the base's layer, 1 or 2 a new layer, anything else a new area.
    const int placement = base && lines[0] ? lines[0]->show.placement : 0;
    // Every line comes back, whatever the mask was when it was deleted.
    for (int k = 0; k < count; ++k) {
        fxDataPointArray* line = lines[size_t(k)];
        const int view = PrimitiveViewOfLine(line);
        CVGraphLayer* layer = IndicatorLineLayer(k, placement, base, indicator);
        if (!layer && m_module)
            m_module->logText("CVGraphWidget::CreateIndicator: Can't create Layer");
        // Overrides the layer found for the line, and also stands in when none was found. Only
        // with neither does the method give up.
        if (givenLayer)
            layer = givenLayer;
        if (!layer)
            return fail();
        // The new series is numbered by how many series the window's indicators hold at this
        // moment: with 5 present it gets 5. Counted anew for each line, since the lines added
        // before it count too.
        int sequence = 0;
        for (const CVIndicator* other : m_indicators)
            sequence += int(other->primitives().size());
        if (CVPrimitive* primitive = indicator->AddPrimitive(layer, sequence, k, view)) {
            primitive->sourceHandle = handle;
            primitive->CreatePrimitive(line);
            primitive->SyncExNameData();
        }
    }
    indicator->RequestHLines();
    // Subscribed only after the last way out through fail, unlike OnTestDealingHist, which
    // subscribes first.
    SubscribeIndicator(handle);
    for (CVPrimitive* primitive : indicator->primitives())
        primitive->SyncInternalData();
    indicator->RequestLinks();
    DeleteUnusedLayers();
    UpdatePrimitiveCountState();
    UpdateScaleWidth();
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    trace("update", __LINE__);
    update();
    MarkTitleChanged();
    UndoMilestone(m_module ? m_module->tr("Add indicator") : QStringLiteral("Add indicator"));
    return handle;
}

// Restores series number index in every indicator that uses the handle and is long enough: index 3
// needs at least 4 series. The return value is the window's indicator count, whether or not
// anything was restored.
int CVGraphWidget::RestorePrimitive(void* handle, int index)
{
    for (CVIndicator* indicator : m_indicators)
        if (indicator->GetHandle() == handle && int(indicator->primitives().size()) > index)
            indicator->RestorePrimitive(index);
    return GetIndicatorCount();
}
