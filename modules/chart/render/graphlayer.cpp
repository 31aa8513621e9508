/*
 * Keeps one value axis of a chart area in step with its window and converts between values and
 * screen rows. A paint enters through UpdatePaintProperties, which pulls the series, their links
 * and the trade lines from the window and its module, then settles the range and the scale
 * factors. CalcY and CalcPrice read rcLayer, localMin and pixelsPerUnit from that step, so they
 * are meaningful once it has run. The rest saves and rebuilds the layer with its series through
 * XML nodes and core messages, and moves drawing tools from one series to another.
 */
#include "modules/chart/render/graphlayer.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/pointtests.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/trade/tradeprimitive.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
// With isLineType this splits the view types 0 to 10, the range readPrimitive accepts, into two
// groups with no overlap. A new view type has to be added to one of them, or a candles-only fit
// will neither notice it nor leave it out.
bool isCandleType(int type)
{
    return type == 1 || type == 3 || type == 5 || type == 6 || type == 7;
}

bool isLineType(int type)
{
    return type == 0 || type == 2 || type == 4 || type == 8 || type == 9 || type == 10;
}
} // namespace

CVGraphLayer::CVGraphLayer(CVGraphArea* area, const QString& title) : name(title), m_area(area)
{
    // The window is reached through m_area, which is already set when the body runs. A layer made
    // without an area has no window and keeps both saved flags false.
    if (const CVGraphWidget* window = GetWidget()) {
        savedTradeInSelfTuning = window->m_bTradeInSelftuning;
        savedCandleInSelfTuning = window->m_bCandleInSelftuning;
    }
}

CVGraphLayer::~CVGraphLayer()
{
    // Trade lines remember where they were drawn last; that address may be reused.
    if (CVGraphWidget* window = GetWidget())
        if (CVGraphModule* module = window->module())
            module->trade().ForgetLayer(this);
}

void CVGraphLayer::UpdatePrimitiveLinksData()
{
    // The links are refilled in place. Without a window the old ones stay, yet the layer still
    // counts as unchanged.
    if (const CVGraphWidget* window = GetWidget())
        window->GetLayerPrimitiveLinks(this, m_links);
    changed = false;
}

CVGraphWidget* CVGraphLayer::GetWidget() const
{
    return m_area ? m_area->window() : nullptr;
}

void CVGraphLayer::ForgetFittedRange()
{
    // The tuned limits go too, because UpdatePaintProperties falls back on them when a fit finds
    // nothing and would bring the old prices back.
    tunedMax = -FLT_MAX;
    tunedMin = FLT_MAX;
    // A default key has paint serial 0, which is never accepted as known, so the next fit has to
    // read the data again.
    m_fitKey = FitKey();
    m_fitMax = -FLT_MAX;
    m_fitMin = FLT_MAX;
    if (selfTuning) {
        localMax = -FLT_MAX;
        localMin = FLT_MAX;
    }
}

void CVGraphLayer::StoreMinMax()
{
    // One range is held at a time: a second call before a restore replaces the first.
    storedMax = localMax;
    storedMin = localMin;
    stored = true;
}

void CVGraphLayer::RestoreMinMax()
{
    if (!stored)
        return;
    localMax = storedMax;
    localMin = storedMin;
    stored = false;
}

void CVGraphLayer::ApplyPropertyPage()
{
    const CVGraphWidget* window = GetWidget();
    if (!window || window->m_bLoading || !m_area)
        return;
    // Either option is enough to make the layers follow the data.
    const bool follow = window->m_bTradeInSelftuning || window->m_bCandleInSelftuning;
    // The loop acts on the first two layers of the area, whichever layer was called; an area with
    // one layer gets one pass.
    const int count = std::min(m_area->GetLayerCount(), 2);
    for (int i = 0; i < count; ++i) {
        CVGraphLayer* layer = m_area->LayerAt(i);
        if (follow) {
            // The present range is kept before self-tuning goes on, since the next fit overwrites
            // localMax and localMin.
            layer->StoreMinMax();
            layer->SetDataScaleSelfTuning(true);
        } else {
            // A layer with nothing stored keeps the range it has now and is simply fixed there.
            layer->RestoreMinMax();
            layer->SetDataScaleSelfTuning(false);
        }
    }
    if (follow)
        autoAdjustSaved = false;
    UpdatePrimitivesData();
}

void CVGraphLayer::UpdatePrimitivesData()
{
    const CVGraphWidget* window = GetWidget();
    if (window) {
        window->GetLayerPrimitives(this, m_primitives, false);
        // Equal numbers keep no defined order; a stable sort keeps the window's.
        std::stable_sort(m_primitives.begin(), m_primitives.end(),
                         [](const CVPrimitive* a, const CVPrimitive* b) { return a->drawOrder < b->drawOrder; });
    }
    changed = false;
}

void CVGraphLayer::UpdateTradeData()
{
    // The lists are emptied before the early return, so lines drawn earlier do not linger once the
    // module has none left.
    m_positions.clear();
    m_orders.clear();
    CVGraphWidget* window = GetWidget();
    CVGraphModule* module = window ? window->module() : nullptr;
    // Without trade lines there is nothing to list: no name is converted for each paint.
    if (!module || !module->trade().HasLines())
        return;
    // The name is read up to its terminating zero or 255 units, whichever comes first, so an
    // unterminated name cannot run on. It returns the bytes by value: the pointer from constData()
    // lives until the end of the call it is passed to and no longer.
    auto nameOf = [](const CVPrimitive* primitive) {
        const unsigned short* units = primitive->array()->instrument.name;
        int length = 0;
        while (length < 255 && units[length])
            ++length;
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), length).toLocal8Bit();
    };
    // This test must come before nameOf, which follows array() without checking it.
    auto instrument = [](const CVPrimitive* primitive) {
        return primitive->indicator && primitive->indicator->primary() && primitive->array();
    };
    for (const CVPrimitive* primitive : m_primitives)
        if (instrument(primitive))
            module->trade().GetPositionList(nameOf(primitive).constData(), m_positions);
    for (const CVPrimitive* primitive : m_primitives)
        if (instrument(primitive))
            module->trade().GetOrderList(nameOf(primitive).constData(), m_orders);
}

void CVGraphLayer::UpdatePaintProperties(const QRect& rect)
{
    // While the window loads, nothing is touched: the rectangle, range and scale factors of the
    // last paint stay.
    CVGraphWidget* window = GetWidget();
    if (window && window->m_bLoading)
        return;
    if (window)
        visibleSlots = window->GetScrollBar()->m_nScreenDataPoints;
    // The series come first because UpdateTradeData walks m_primitives to learn which instruments
    // to list.
    UpdatePrimitivesData();
    UpdatePrimitiveLinksData();
    UpdateTradeData();
    rcLayer = rect;
    firstSlot = 0;
    if (window) {
        CTimeScrollBar* bar = window->GetScrollBar();
        bar->m_nValue = bar->value();
        // The bar's value is one past the last visible slot. At value 500 with 60 visible slots
        // the page runs from 440 to 499; a value below 60 gives a negative first slot.
        firstSlot = bar->value() - visibleSlots;
    }
    // A page of no slots would divide by zero below.
    const int pageSlots = std::max(visibleSlots, 1);

    // The largest point size among the series wins; it is used further down to open up a flat
    // range.
    point = -FLT_MAX;
    bool candlesPresent = false, markers = false;
    for (const CVPrimitive* primitive : m_primitives) {
        point = std::max(point, primitive->pointSize);
        candlesPresent = candlesPresent || isCandleType(primitive->viewType);
        markers = markers || primitive->viewType == 8;
    }

    // Adding 1 gives the full size in pixels, because right() and bottom() of a QRect name the
    // last column and row inside it.
    const int width = rcLayer.right() + 1 - rcLayer.left();
    const int height = rcLayer.bottom() + 1 - rcLayer.top();
    // A fixed range is used as it is, with no margins. A fixed layer whose range was never set
    // goes on to the fit below like a self-tuning one.
    if (!selfTuning && !IsRangeEmpty()) {
        slotWidth = float(width) / float(pageSlots);
        pixelsPerUnit = float(height) / (localMax - localMin);
        return;
    }

    localMax = -FLT_MAX;
    localMin = FLT_MAX;
    const CVTimeScale* scale = window ? window->GetTimeScale() : nullptr;
    const bool candlesOnly = window && window->m_bCandleInSelftuning && candlesPresent;
    // The key names all that the fitted range depends on here: the page, the candles-only choice,
    // the number of series and their total of points. A point arriving within a paint changes the
    // total and forces a new fit.
    FitKey key;
    key.paint = window ? window->m_nPaintSerial : 0;
    key.first = firstSlot;
    key.visible = visibleSlots;
    key.candlesOnly = candlesOnly;
    key.series = m_primitives.size();
    for (const CVPrimitive* primitive : m_primitives)
        key.points += primitive->GetDataPointCount();
    // The time axis and the layer ask within one paint: the data are read once.
    const bool known = key.paint != 0 && key == m_fitKey;
    if (known) {
        localMax = m_fitMax;
        localMin = m_fitMin;
    }
    for (const CVPrimitive* primitive : m_primitives) {
        if (known)
            break;
        // A series with pen style 0 has no say in the range.
        if (primitive->penStyle == 0)
            continue;
        // When the window fits to candles and the layer has some, the line types are passed over,
        // so a line far from the prices cannot flatten them.
        if (candlesOnly && isLineType(primitive->viewType))
            continue;
        int from = firstSlot;
        int to = from + visibleSlots - 1;
        const int n = scale ? scale->GetPosCount() : 0;
        // The page may reach past the end of the time scale: with 480 positions, a page from 440
        // to 499 is cut to end at 479.
        if (n > 0 && to >= n)
            to = n - 1;
        bool found = false;
        const bool sign = CVSign::IsSign(primitive);
        if (sign) {
            // A sign keeps a table from slot to data point, with -1 for a slot that has none, so
            // the first filled slot of the page gives the starting point.
            const int count = primitive->GetPosSize();
            for (int j = from; j <= to; ++j)
                if (j >= 0 && j < count && primitive->GetPos(j) != -1) {
                    from = primitive->GetPos(j);
                    found = true;
                    break;
                }
            for (int k = to; k > from; --k)
                if (k >= 0 && k < count && primitive->GetPos(k) != -1) {
                    to = primitive->GetPos(k);
                    found = true;
                    break;
                }
        } else {
            // Other series are matched by time: each end of the page becomes a time, and the
            // nearest point to it is taken.
            from = primitive->GetTimeNearestIndex(int(scale ? scale->GetPosTime(from) : -1));
            to = primitive->GetTimeNearestIndex(int(scale ? scale->GetPosTime(to) : -1));
        }
        // Both ends landing on point 0 count as the page missing the series, unless a sign's table
        // really led there.
        if (from < 0 || to < 0 || (from == 0 && to == 0 && !found))
            continue;
        // Without a hit, from and to are still slot numbers, which must not be used as data
        // indices.
        if (sign && !found)
            continue;
        const float hi = primitive->GetMaxOnInterval(from, to);
        const float lo = primitive->GetMinOnInterval(from, to);
        if (hi > localMax)
            localMax = hi;
        if (lo < localMin)
            localMin = lo;
    }
    // The range is remembered before trade prices widen it. A second call in the same paint starts
    // from the data alone and applies the trade lines afresh, so lines that moved or went are not
    // baked in.
    m_fitKey = key;
    m_fitMax = localMax;
    m_fitMin = localMin;
    if (window && window->m_bTradeInSelftuning && !window->m_bStatic) {
        // A price that is not a number compares false and extends nothing.
        auto extend = [this](float value) {
            if (value > localMax)
                localMax = value;
            if (value < localMin)
                localMin = value;
        };
        for (const CTradePosition* position : m_positions) {
            // A line not drawn on this layer must not stretch its range; the tunnel's two edges
            // have a test of their own.
            if (!position->IsDrawn(this))
                continue;
            extend(position->price);
            if (position->tunnelKind == 1 && position->IsDrawnTunnel(this)) {
                extend(position->tunnelPositive);
                extend(position->tunnelNegative);
            }
        }
        for (const CTradeOrder* order : m_orders)
            if (order->IsDrawn(this))
                extend(order->price);
    }

    // With nothing to fit on this page, the last good range returns, so scrolling into a gap does
    // not lose the scale. slotWidth and pixelsPerUnit keep their earlier values as well.
    if (IsRangeEmpty()) {
        localMax = tunedMax;
        localMin = tunedMin;
        return;
    }
    // A flat range would make the division for pixelsPerUnit fail. With a point of 0.0001, a
    // single price of 1.1000 opens to 1.0990 and 1.1010.
    if (localMax == localMin) {
        localMin = float(localMin - 10.0L * point);
        localMax = float(localMax + 10.0L * point);
    }
    // The lower margin is measured after the upper one was added, so it is slightly larger: 100 to
    // 200 becomes 97.96 to 202.
    localMax = float(localMax + 0.02L * (long double)(localMax - localMin));
    localMin = float(localMin - 0.02L * (long double)(localMax - localMin));
    // Series of view type 8 get a further tenth on each side, again one after the other: 97.96 to
    // 202 grows to about 86.52 and 212.40.
    if (markers) {
        localMax = float(localMax + 0.1L * (long double)(localMax - localMin));
        localMin = float(localMin - 0.1L * (long double)(localMax - localMin));
    }
    slotWidth = float(width) / float(pageSlots);
    // Low layers leave some height unused: 50 pixels give 50 * 0.002 + 0.8 = 0.9, so the range
    // covers 45 of them. From 100 pixels up the whole height is used.
    const float fill = height > 99 ? 1.0f : std::min(1.0f, float(height * 0.2 / 100 + 0.8));
    pixelsPerUnit = float(height * fill / (localMax - localMin));
    // These limits, margins included, are what a later paint with no data falls back on.
    tunedMax = localMax;
    tunedMin = localMin;
}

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
    // Rows count downwards from bottom() + 1, where localMin lies; the added 0.5 rounds to the
    // nearest row. With localMin 100 and 2 pixels per unit, 110 gives 20.5, cut to 20 rows up.
    long double offset = (static_cast<long double>(value) - localMin) * pixelsPerUnit + 0.5L;
    // A value far outside the range (or not a number) must not overflow the
    // row; rows this far off are clipped anyway.
    if (!(offset > -1e8L))
        offset = -1e8L;
    else if (offset > 1e8L)
        offset = 1e8L;
    return rcLayer.bottom() + 1 - int(offset);
}

float CVGraphLayer::CalcPrice(int y) const
{
    // The inverse of CalcY without its rounding: a value turned into a row and back can differ by
    // up to about half a pixel's worth.
    return float((rcLayer.bottom() + 1 - y) / pixelsPerUnit + localMin);
}

float CVGraphLayer::GetValueByPoint(const QPoint& at) const
{
    return rcLayer.contains(at) ? CalcPrice(at.y()) : 0.0f;
}

int CVGraphLayer::GetIndex() const
{
    // The place is searched for at each call and not stored, so it stays right after layers are
    // inserted or removed.
    if (!m_area)
        return -1;
    const auto& layers = m_area->layers();
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == this)
            return int(i);
    return -1;
}

void CVGraphLayer::Serialize(CXMLWorkData* node, bool load)
{
    if (!node)
        return;
    const CVGraphModule* module = m_area ? m_area->GetModule() : nullptr;
    if (!load) {
        const QString layer = module ? module->tr("G0034") : QStringLiteral("Layer");
        // The saved name is built from the index and not taken from the name field: the first
        // layer of an area is written as its title followed by 0.
        node->writeString("Name", layer + QString(" %1").arg(GetIndex()));
        node->writeBool("DataScaleSelfTuning", selfTuning);
        node->writeFloat("LocalMin", localMin, 8);
        node->writeFloat("LocalMax", localMax, 8);
        writePrimitives(*node);
        return;
    }
    node->readString("Name", name, name);
    selfTuning = node->readBool("DataScaleSelfTuning", selfTuning);
    float low = node->readFloat("LocalMin", localMin);
    float high = node->readFloat("LocalMax", localMax);
    // A saved state is a file: a range that is not finite fits itself to the
    // data again, and inverted limits are taken the right way round.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        localMin = FLT_MAX;
        localMax = -FLT_MAX;
        selfTuning = true;
    } else if (low == FLT_MAX || high == -FLT_MAX) {
        // The marks of a range never set (the largest floats, crossed) are
        // no inverted range: the layer still fits itself to its data.
        localMin = FLT_MAX;
        localMax = -FLT_MAX;
    } else {
        if (low > high)
            std::swap(low, high);
        localMin = low;
        localMax = high;
    }
    // Each child node is owned by the loop and freed when the next one replaces it. A child that
    // readPrimitive turns down does not stop those after it.
    for (std::unique_ptr<CXMLWorkData> child(node->getFirstNode("Primitive")); child; child.reset(node->getNextNode()))
        readPrimitive(*child);
}

void CVGraphLayer::writePrimitives(CXMLWorkData& node)
{
    CVGraphWidget* window = GetWidget();
    for (CVPrimitive* primitive : m_primitives) {
        std::unique_ptr<CXMLWorkData> child(node.createNode("Primitive", 1));
        if (!child)
            return;
        child->clearNode();
        child->writeString("Name", primitive->name);
        child->writeInteger("Type", primitive->viewType);
        fxDataPointArray* array = primitive->array();
        child->writeDpaInfo(array);
        child->writeParameters();
        // The data source's owner adds what it needs to make the source again.
        if (array && window) {
            // The record lives on the stack, so it is valid for the length of this message and no
            // longer.
            coreSzNode record;
            child->fillNodeData(record);
            window->SendMessageCore(CORE_SAVE_REQUEST, array->dpa, &record);
        }
    }
}

void CVGraphLayer::readPrimitive(const CXMLWorkData& child)
{
    CVGraphWidget* window = GetWidget();
    if (!window)
        return;
    const int type = child.readInteger("Type", 0);
    // A saved state is a file: a view type the drawing does not know is left out.
    if (type < 0 || type > 10)
        return;
    void* handle = nullptr;
    // Output lines count from 1 in the saved data and in core messages, but from 0 in lineIndex,
    // hence the line - 1 further down.
    int line = 1;
    if (window->m_bStatic && type == 5) {
        // A static chart shows one price series: the saved one is that series again.
        CVPrimitive* candles = nullptr;
        int count = 0;
        for (int a = 0; a < window->GetAreaCount(); ++a)
            for (const CVGraphLayer* layer : window->GetArea(a)->layers()) {
                std::vector<CVPrimitive*> shown;
                window->GetLayerPrimitives(layer, shown, true);
                for (CVPrimitive* primitive : shown)
                    if (primitive->viewType == 5) {
                        candles = primitive;
                        ++count;
                    }
            }
        // Exactly one series of view type 5 must be shown in the window. With none there is
        // nothing to point at, and with several the choice would be a guess; the count also
        // ensures that candles is set.
        if (count != 1 || !candles->indicator)
            return;
        handle = candles->indicator->GetHandle();
    } else {
        coreDemandsIndicator request;
        if (child.readDpaInfo(&request, &line) != 0 || line < 1)
            return;
        // Cleared first, so that a request the core does not answer leaves a null handle and ends
        // the reading below.
        request.dpa = nullptr;
        window->SendMessageCore(CORE_CREATE_DPA, &request, nullptr);
        handle = request.dpa;
    }
    if (!handle)
        return;
    coreSzNode record;
    child.fillNodeData(record);
    // The saved settings reach the data source before a series is attached to it and its output
    // line is fetched.
    window->SendMessageCore(CORE_LOAD_REQUEST, handle, &record);

    // If a series in the window already uses this data source, its indicator is shared; a new one
    // is added when none does.
    CVIndicator* indicator = nullptr;
    for (CVIndicator* candidate : window->m_indicators) {
        for (const CVPrimitive* primitive : candidate->primitives())
            if (primitive->array() && primitive->array()->dpa == handle) {
                indicator = candidate;
                break;
            }
        if (indicator)
            break;
    }
    if (!indicator)
        indicator = window->AddIndicator(handle);
    if (!indicator)
        return;
    CVPrimitive* primitive = indicator->AddPrimitive(this, 0, line - 1, type);
    if (!primitive)
        return;
    primitive->sourceHandle = handle;
    primitive->lineIndex = line - 1;
    fxDataPointArray* header = nullptr;
    coreOutDpaLine out{line, &header};
    window->SendMessageCore(CORE_GET_OUT_DPA_LINE, handle, &out);
    // A series without its output line has nothing to draw, so it is taken out of the indicator
    // again.
    if (!header) {
        indicator->DeletePrimitive(primitive);
        return;
    }
    primitive->Create(header);
    primitive->SyncExNameData();
    primitive->SyncInternalData();
    // The area's currency code is the first three characters of the price series' name, so EURUSD
    // gives EUR.
    if (type == 5 && m_area)
        m_area->currencyCode = primitive->name.left(3);
}

void CVGraphLayer::DeleteLS(const CVLineStudy* tool)
{
    for (CVPrimitive* primitive : m_primitives) {
        const std::vector<CVLineStudy*>& tools = primitive->lineStudies();
        // The iterator is used for the deletion and not afterwards, as removing the tool may
        // change the list it points into.
        const auto it = std::find(tools.begin(), tools.end(), tool);
        if (it != tools.end())
            primitive->DeleteLineStudy(*it);
    }
    if (CVGraphWidget* window = GetWidget()) {
        window->UpdateTitle();
        window->ChangeDesktop();
    }
}

namespace {
// The tools go to the source's series of the same output line when the
// source is drawn on the layer.
bool rebindTo(const CVGraphLayer* layer, CVIndicator* source, CVPrimitive* primitive)
{
    // The source's first series alone decides whether the source counts as drawn on this layer.
    if (!source || source->primitives().empty() || source->primitives().front()->GetLayer() != layer)
        return false;
    for (CVPrimitive* candidate : source->primitives()) {
        if (candidate->lineIndex != primitive->lineIndex)
            continue;
        // ReBind takes each tool out of the list walked here.
        const std::vector<CVLineStudy*> tools = primitive->lineStudies();
        for (CVLineStudy* tool : tools)
            tool->ReBind(candidate);
        // The receiving series is made visible so that the moved tools do not end up on a hidden
        // one.
        candidate->visible = true;
        return true;
    }
    return false;
}
} // namespace

bool CVGraphLayer::RebindLineStudies(const std::vector<CVIndicator*>& sources, CVPrimitive* primitive)
{
    if (!primitive)
        return false;
    for (CVIndicator* source : sources)
        if (rebindTo(this, source, primitive))
            return true;
    return false;
}

bool CVGraphLayer::RebindLineStudies(const SourceHandles& sources, CVPrimitive* primitive, void* handle)
{
    // A source qualifies when its list holds the handle, but it must also pass rebindTo; if it
    // fails there, the search goes on to the next source.
    if (!primitive)
        return false;
    for (const auto& entry : sources)
        if (std::find(entry.second.begin(), entry.second.end(), handle) != entry.second.end() &&
            rebindTo(this, entry.first, primitive))
            return true;
    return false;
}

void CVGraphLayer::RebindLineStudies(const SourceHandles& byHandle, const std::vector<CVIndicator*>& sources)
{
    CVGraphModule* module = GetGraphModule();
    // A rebinding may change the list: walk a copy.
    const std::vector<CVPrimitive*> primitives = m_primitives;
    for (CVPrimitive* primitive : primitives) {
        if (!primitive->selected || primitive->lineStudies().empty())
            continue;
        // The series' own source is the starting choice. A usable path replaces it with its last
        // entry, so of three sources list[2] is taken.
        void* handle = primitive->indicator ? primitive->indicator->GetHandle() : nullptr;
        if (module && primitive->array()) {
            // The path holds at most 1,024 sources; an answer beyond that is not read.
            const coreDpaPath* path = module->core().GetFullPathHandleDpa(primitive->array()->dpa);
            if (path && path->list && path->count > 0 && path->count <= 1024 && path->list[path->count - 1])
                handle = path->list[path->count - 1];
        }
        // The plain list is tried only when no source matched by handle; if that fails too, the
        // tools stay where they are.
        if (!RebindLineStudies(byHandle, primitive, handle))
            RebindLineStudies(sources, primitive);
    }
}

void CVGraphLayer::WriteRecord(CXMLWorkData& node) const
{
    node.writeInteger("ObjectType", 3);
    // The full address, so that it still compares equal to the live layer.
    node.writeInt64("ObjHandle", qint64(reinterpret_cast<intptr_t>(this)));
    node.writeInteger("nIndex", GetIndex());
    node.writeInteger("nArea", m_area ? m_area->GetIndex() : -1);
}

void CVGraphLayer::ToXml(CXMLWorkData* parent) const
{
    if (!parent)
        return;
    // The returned node object belongs to this method. Deleting it comes last, after the record's
    // parameters have been written.
    CXMLWorkData* node = parent->createNode("Node", 1);
    if (!node)
        return;
    WriteRecord(*node);
    node->writeParameters();
    delete node;
}

CVGraphLayer* CVGraphLayer::FromXml(CVGraphWidget* window, const CXMLWorkData* node)
{
    if (!window || !node)
        return nullptr;
    // A record without an area number asks for area -1. Just the two index keys are read here: the
    // object handle plays no part in making the new layer.
    CVGraphArea* area = window->GetArea(node->readInteger("nArea", -1));
    if (!area)
        return nullptr;
    auto* layer = new CVGraphLayer(area, QString());
    area->InsertGraphLayer(node->readInteger("nIndex", -1), layer);
    return layer;
}
