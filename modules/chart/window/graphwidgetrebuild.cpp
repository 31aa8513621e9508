// A data source rebuilt by the core (its provider changed its output lines):
// the window keeps the series of lines that are still there and places the
// new ones beside them.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// More lines than any provider makes: a count beyond is refused.
constexpr int kMostLines = 256;

// Tells whether a series' line is still among those the core returned. Null entries are places the
// core did not fill.
bool hasLineNamed(const std::vector<fxDataPointArray*>& lines, const CVPrimitive* primitive)
{
    for (fxDataPointArray* line : lines)
        if (line && primitive->NameIs(line->instrument.name))
            return true;
    return false;
}

// The same test as hasLineNamed but returning the line; the first match wins if two lines share a
// name.
fxDataPointArray* lineNamedAs(const std::vector<fxDataPointArray*>& lines, const CVPrimitive* primitive)
{
    for (fxDataPointArray* line : lines)
        if (line && primitive->NameIs(line->instrument.name))
            return line;
    return nullptr;
}

// Chooses the view type for a new series. Kind 6 is tested first and gives a range whatever
// viewType says; an unlisted viewType falls back to a plain line.
int viewOf(const fxDataPointArray* line)
{
    if (line->show.kind == 6)
        return PT_RANGE;
    switch (line->show.viewType) {
    case 1: return PT_HISTOGRAM;
    case 2: return PT_CLOSE_LINE;
    case 3:
    case 4: return PT_RANGE;
    default: return PT_LINE;
    }
}

} // namespace

// Brings the indicator of one source into step with the core in this order: delete series whose
// line is gone, bind the rest to the new records, then add the lines the record lists. A record
// without a source handle only marks the title and leaves a note.
void CVGraphWidget::ReBuildIndicator(coreRebuildDpa* record)
{
    MarkTitleChanged();
    note("ReBuildIndicator");
    if (!record || !record->dpa)
        return;
    void* const handle = record->dpa;

    int32_t count = 0;
    SendMessageCore(CORE_GET_COUNT_OUT_DPA, handle, &count);
    // A refused count is treated as zero, so every series of this source then counts as gone.
    if (count < 0 || count > kMostLines)
        count = 0;
    std::vector<fxDataPointArray*> current(size_t(count), nullptr);
    // Refers to the vector's storage and is used again for sorting at the end, so the vector must
    // keep its size until then.
    coreListCreateData currentList{count, current.data()};
    if (count > 0)
        SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &currentList);

    CVGraphArea* area = nullptr;
    CVGraphLayer* layer = nullptr;
    // Series of lines the source no longer has go.
    for (CVIndicator* indicator : m_indicators) {
        if (indicator->GetHandle() != handle || indicator->IsInvisible())
            continue;
        // A copy is walked because DeletePrimitive may change the indicator's own list during the
        // loop.
        std::vector<CVPrimitive*> examined = indicator->primitives();
        for (CVPrimitive* primitive : examined) {
            // Noted even for a series about to be deleted, so that new lines can take the place of
            // old ones if none is kept.
            area = primitive->GetArea();
            layer = primitive->GetLayer();
            if (!hasLineNamed(current, primitive))
                indicator->DeletePrimitive(primitive);
        }
        break;
    }
    // Those it keeps are bound to the line of their name; the others are hidden.
    CVIndicator* source = FindIndicator(handle);
    if (source) {
        // The kept series with the lowest line index decides where new lines go: with indexes 2
        // and 0 on different layers, the layer of index 0 is used.
        int least = INT_MAX;
        for (CVPrimitive* primitive : source->primitives()) {
            fxDataPointArray* line = lineNamedAs(current, primitive);
            primitive->visible = line != nullptr;
            if (!line)
                continue;
            // Points the series at the record just fetched, as the core may have replaced the old
            // one.
            primitive->CreatePrimitive(line);
            if (primitive->lineIndex < least && primitive->GetLayer()) {
                least = primitive->lineIndex;
                layer = primitive->GetLayer();
                area = primitive->GetArea();
            }
        }
    }
    for (CVGraphArea* each : m_vAreas)
        for (int l = 0; l < each->GetLayerCount(); ++l)
            each->LayerAt(l)->UpdatePrimitivesData();

    if (source) {
        if (!area)
            area = GetArea(0);
        // Reached when no series of the source gave a layer, so one has to be made or chosen.
        if (!layer && area) {
            const int made = CreateLayer(0);
            // The layer chooser runs a nested loop: the window, the area or
            // the data source may go meanwhile, and the record's lines with it.
            const QPointer<CVGraphWidget> alive(this);
            layer = made >= 0 ? area->GetLayer(made, QString()) : nullptr;
            if (!alive)
                return;
            // The window survived but the source did not, or was replaced. The layout is tidied
            // and the record's lines are left untouched.
            if (FindIndicator(handle) != source) {
                DeleteUnusedLayers();
                UpdateScaleWidth();
                update();
                return;
            }
        }
        if (!area || !layer)
            return;
        // A null array counts as no lines, and the count is held between 0 and 256: -1 gives 0 and
        // 300 gives 256.
        const int added = record->lines ? std::min(std::max(record->count, 0), kMostLines) : 0;
        for (int i = 0; i < added; ++i) {
            fxDataPointArray* line = record->lines[i];
            if (!line)
                continue;
            // A series the indicator can restore by name is reused and moved to the layer; a new
            // one is made only if there is none.
            CVPrimitive* primitive = source->RestorePrimitive(line->instrument.name);
            if (primitive) {
                primitive->SetLayer(layer);
            } else {
                const int number = m_module ? m_module->core().GetNumberPointArray(line) : 0;
                // The point array's number is reduced by one for the line index, so number 1
                // becomes 0; without a module the index is -1.
                primitive = source->AddPrimitive(layer, 0, number - 1, viewOf(line));
                if (!primitive)
                    continue;
                primitive->sourceHandle = handle;
            }
            // The record is bound first because the two syncs after it work on the series' data.
            primitive->CreatePrimitive(line);
            primitive->SyncExNameData();
            primitive->SyncInternalData();
        }
        for (CVGraphArea* each : m_vAreas)
            for (int l = 0; l < each->GetLayerCount(); ++l)
                each->LayerAt(l)->UpdatePrimitivesData();
        // Sorted by the full list from the core, not by the record, so that kept and new series
        // share one order.
        source->SortPrimitives(&currentList);
        source->RequestHLines();
        source->RequestLinks();
        source->RequestLS();
    }
    DeleteUnusedLayers();
    UpdateScaleWidth();
    // The rebound series have new records, so slots and positions are made afresh before the
    // repaint.
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    trace("update", __LINE__);
    update();
    // Forgets the current area, so period commands apply to nothing until one is set again if
    // there are several primary series.
    m_nCurrentArea = -1;
}
