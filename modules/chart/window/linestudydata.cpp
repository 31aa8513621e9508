/*
 * Turns a drawing tool into a saved form and makes a tool again from such a form. Writing goes
 * through a short-lived CVLineStudyData, which gathers the tool's names, handles, place in the
 * window and points, then puts them into a child node. Reading goes the other way: FromXml finds
 * the series by its saved place, creates the tool through the interface the saved names lead to,
 * fills its points and has the module update it. The base point in a form belongs to the whole
 * selection of the window, so it depends on which tools are selected at the time of saving.
 */
#include "modules/chart/window/linestudydata.h"

#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/linestudywrap.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>

namespace {
// The kinds of the system use at most 10 points.
constexpr int kMaxSavedPoints = 1000;

// The length is bounded by the size of the array, so a name that fills it without a closing zero
// is still read within its bounds.
QString field(const char* text, size_t size)
{
    return QString::fromLocal8Bit(text, int(strnlen(text, size)));
}
} // namespace

// Takes the whole snapshot at once. Without a tool, series, module or window the fields concerned
// keep their defaults from the header, so a form can always be built.
CVLineStudyData::CVLineStudyData(CVLineStudy* from)
    : tool(from)
{
    if (!from)
        return;
    // The base time is both filled by reference and returned, and the two agree: the least time,
    // or 0 when nothing is selected.
    baseTime = from->CalcSerializeParameters(baseTimeOffset, baseTime, baseValue, baseValueOffset);
    objectHandle = from->lsObject;
    CVPrimitive* series = from->primitive;
    sourceArea = series ? series->GetArea() : nullptr;
    objectName = QString::fromLocal8Bit(from->kindName);
    CVGraphModule* module = from->GetModule();
    // The index of the last array is the count less one: with three point arrays the line index is
    // 2.
    if (module && series && series->array())
        lineIndex = module->core().GetNumberPointArray(series->array()) - 1;
    if (module && module->SendCallback() && from->lsInterface) {
        coreNameInterface names;
        // Cleared first, so a name the core leaves unfilled becomes an empty string instead of
        // stack contents.
        std::memset(&names, 0, sizeof(names));
        module->SendCallback()(module->CoreHandle(), CORE_GET_NAME_INTERFACE,
                               reinterpret_cast<FX_WPARAM>(from->lsInterface), reinterpret_cast<FX_LPARAM>(&names));
        interfaceName = field(names.type, sizeof(names.type));
        providerName = field(names.owner, sizeof(names.owner));
        interfaceObjectName = field(names.name, sizeof(names.name));
    }
    CVGraphWidget* window = from->GetWidget();
    if (window && series) {
        area = window->GetPrimitiveArea(series);
        layer = window->GetPrimitiveLayer(series);
        primitiveCount = series->GetLayer() ? series->GetLayer()->GetPrimitiveCount() : 0;
        primitiveIndex = series->GetIndex();
    }
    pointCount = from->cpCount;
    // Owned by this form and freed in its destructor; the header deletes the copy operations, so
    // two forms cannot free the same arrays.
    points = new lsControlPointsShapesWrap(from->cpShapes, from->outSizes.sizes, from->outSizes.count);
}

CVLineStudyData::~CVLineStudyData()
{
    delete points;
}

// Writes the form and its points. Returns null, with nothing written, when there is no node or the
// child cannot be made.
CXMLWorkData* CVLineStudyData::ToXml(CXMLWorkData* node) const
{
    if (!node)
        return nullptr;
    CXMLWorkData* child = node->createNode("Node", 1);
    if (!child)
        return nullptr;
    // Handles as full 64-bit numbers, so they compare equal to live addresses.
    child->writeInt64("ObjHandle", qint64(reinterpret_cast<intptr_t>(objectHandle)));
    child->writeInt64("SourceArea", qint64(reinterpret_cast<intptr_t>(sourceArea)));
    child->writeInt64("ObjectInternalPointer", qint64(reinterpret_cast<intptr_t>(tool)));
    child->writeInteger("ObjectType", objectType);
    child->writeString("ObjectName", objectName);
    child->writeInteger("ObjectLineIndex", lineIndex);
    child->writeString("InterfaceName", interfaceName);
    child->writeString("ProviderName", providerName);
    child->writeString("InterfaceObjectName", interfaceObjectName);
    child->writeInteger("BasePointTime", baseTime);
    child->writeFloat("BasePointTimeOffs", baseTimeOffset, 8);
    child->writeFloat("BasePointValue", baseValue, 8);
    child->writeFloat("BasePointValueOffs", baseValueOffset, 8);
    child->writeInteger("nArea", area);
    child->writeInteger("nLayer", layer);
    child->writeInteger("nPrimCount", primitiveCount);
    child->writeInteger("nPrimitive", primitiveIndex);
    child->writeInteger("ctrlPointCount", pointCount);
    // Bounded both by the tool's count and by the array's, so fewer children than ctrlPointCount
    // may be written: a count of 3 over an array of 2 gives two. FromXml stops when the children
    // run out.
    for (int i = 0; points && points->cp && i < pointCount && i < points->countCP; ++i) {
        std::unique_ptr<CXMLWorkData> pointNode(child->createNode("Node", 1));
        if (!pointNode)
            continue;
        // Only kind, time and value are saved. The slot index depends on the candles loaded at the
        // moment, so FromXml works it out again from the time.
        pointNode->writeInteger("m_typePoint", points->cp[i].kind);
        pointNode->writeInteger("m_xTime", points->cp[i].time);
        pointNode->writeFloat("m_y", points->cp[i].value, 8);
        pointNode->writeParameters();
    }
    child->writeParameters();
    return child;
}

// ---- the tool's side -------------------------------------------------------------------

CXMLWorkData* CVLineStudy::ToXml(CXMLWorkData* node)
{
    // The form lives for this call only; the child node outlasts it and passes to the caller.
    const CVLineStudyData form(this);
    return form.ToXml(node);
}

// Takes the extremes over the control points: leftmost x, earliest time, topmost y (screen y grows
// downward) and greatest value. Each is found on its own, so they may come from different points.
// For a null record or a hidden series the record is left as the caller set it.
void CVLineStudy::GetCriticalPoints(CRITICAL_POINT* record) const
{
    if (!record || !primitive || !primitive->visible)
        return;
    *record = CRITICAL_POINT{FLT_MAX, INT_MAX, FLT_MAX, 0};
    for (int i = 0; i < cpCount && cpShapes.outCP; ++i) {
        const lsPointShape& point = cpShapes.outCP[i];
        const float x = float(Screen::GetScreenX(this, point));
        const float y = float(Screen::GetScreenY(this, point));
        record->minX = std::min(record->minX, x);
        record->minTime = std::min(record->minTime, point.time);
        record->minY = std::min(record->minY, y);
        record->maxValue = std::max(record->maxValue, point.value);
    }
}

// Walks every series of every indicator in the window and folds the extremes of the selected tools
// into one base point. This tool serves only to find the window: it counts only if it is selected
// itself. The outputs are zeroed first, so each early return leaves them defined.
int CVLineStudy::CalcSerializeParameters(float& xOffset, int& time, float& value, float& yOffset) const
{
    xOffset = 0;
    time = 0;
    value = 0;
    yOffset = 0;
    const CVGraphWidget* window = GetWidget();
    if (!window)
        return 0;
    CRITICAL_POINT least{FLT_MAX, INT_MAX, FLT_MAX, FLT_MAX};
    bool any = false;
    for (CVIndicator* indicator : window->m_indicators)
        for (CVPrimitive* series : indicator->primitives())
            for (const CVLineStudy* tool : series->lineStudies()) {
                if (!tool->selected)
                    continue;
                CRITICAL_POINT point{FLT_MAX, INT_MAX, FLT_MAX, 0};
                tool->GetCriticalPoints(&point);
                least.minX = std::min(least.minX, point.minX);
                least.minTime = std::min(least.minTime, point.minTime);
                least.minY = std::min(least.minY, point.minY);
                least.maxValue = std::min(least.maxValue, point.maxValue);
                any = true;
            }
    if (!any)
        return 0;
    // Offsets are measured against the first layer of the current area, whichever area the
    // selected tools lie in. Without that layer they stay 0.
    const CVGraphArea* area = window->GetArea(window->m_nCurrentArea);
    const CVGraphLayer* layer = area ? area->LayerAt(0) : nullptr;
    if (layer) {
        const QRect& r = layer->rcLayer;
        // Offsets are fractions of the layer's size, not pixels. QRect's right is left + width -
        // 1, hence the + 1: in a layer from 0 to 799, an x of 200 gives 200 / 800 = 0.25.
        xOffset = (least.minX - r.left()) / float(r.right() - r.left() + 1);
        yOffset = (least.minY - r.top()) / float(r.bottom() - r.top() + 1);
    }
    time = least.minTime;
    value = least.maxValue;
    return least.minTime;
}

// Everything that can be checked is checked before a tool is made, so the early returns have
// nothing to undo. The new tool belongs to the series found by the saved area, layer and primitive
// indices, so the window must still be laid out as it was when saved.
CVLineStudy* CVLineStudy::FromXml(CVGraphWidget* window, CXMLWorkData* node, void* undoData, coreUndoRefresh* refresh)
{
    if (!window || !node)
        return nullptr;
    node->readParameters();
    // Set at the end of a successful run, this mark keeps a second pass over the same node from
    // making the tool twice.
    if (node->readBool("ObjectCreated", false))
        return nullptr;
    const int areaIndex = node->readInteger("nArea", -1);
    const int layerIndex = node->readInteger("nLayer", -1);
    const int seriesIndex = node->readInteger("nPrimitive", -1);
    // A missing index reads as -1, fails the range test and leads to a null series, as does an
    // index beyond the present layout.
    CVGraphArea* area = areaIndex >= 0 && areaIndex < window->GetAreaCount() ? window->GetArea(areaIndex) : nullptr;
    CVGraphLayer* layer =
        area && layerIndex >= 0 && layerIndex < area->GetLayerCount() ? area->LayerAt(layerIndex) : nullptr;
    CVPrimitive* series = layer && seriesIndex >= 0 && seriesIndex < layer->GetPrimitiveCount()
                              ? layer->primitives()[size_t(seriesIndex)]
                              : nullptr;
    if (!series)
        return nullptr;
    // A count that is absent, negative or beyond any kind's is no form to make a tool of.
    const int count = node->readInteger("ctrlPointCount", -1);
    if (count < 0 || count > kMaxSavedPoints)
        return nullptr;
    char kind[256] = {};
    node->readString("ObjectName", "", kind, int(sizeof(kind)));
    char type[255] = {}, owner[255] = {}, name[255] = {};
    node->readString("InterfaceName", "", type, int(sizeof(type)));
    node->readString("ProviderName", "", owner, int(sizeof(owner)));
    node->readString("InterfaceObjectName", "", name, int(sizeof(name)));
    CVGraphModule* module = window->module() ? window->module() : GetGraphModule();
    void* tools = module ? module->core().GetInterface(type, owner, name) : nullptr;
    if (!tools)
        return nullptr;
    auto* tool = new CVLineStudy(series, tools, QByteArray(kind));
    // The constructor cannot return null, so failure is read from this flag. The tool is deleted
    // here before the series or the window hears of it.
    if (tool->createFailed) {
        delete tool;
        return nullptr;
    }
    series->AddLineStudy(tool, -1);
    window->MarkLineStudiesChanged();
    // Tells the caller which handle replaces which. The saved handle is used only as a number to
    // match against and is never followed as a pointer here.
    if (refresh) {
        refresh->oldInterface = tools;
        refresh->oldHandle = reinterpret_cast<void*>(intptr_t(node->readInt64("ObjHandle", 0)));
        refresh->newInterface = tools;
        refresh->newHandle = tool->lsObject;
    }
    if (module->SendCallback()) {
        // The entry lives on the stack, so the receiver can use it only during the call.
        coreUndoEntry entry{tools, tool->lsObject, undoData};
        module->SendCallback()(tools, CORE_UNDO_PASTE, reinterpret_cast<FX_WPARAM>(&entry), 0);
    }
    // The count must be set before the points are read, since the loop below is bounded by
    // countCP.
    tool->UpdateCPCount(count);
    int i = 0;
    // Each binding is owned from the moment it is made: the one past the last
    // counted point (a form with more "Node" children than points) included.
    for (std::unique_ptr<CXMLWorkData> point(node->getFirstNode("Node")); point && i < tool->cpShapes.countCP;
         point.reset(node->getNextNode()), ++i) {
        point->readParameters();
        lsPointShape& cp = tool->cpShapes.cp[i];
        cp.kind = point->readInteger("m_typePoint", 0);
        cp.time = point->readInteger("m_xTime", 0);
        // Derives the slot from the saved time for the series as it stands now; the form holds no
        // slot of its own.
        tool->RecomputePositionByTime(cp, cp.time);
        cp.value = point->readFloat("m_y", 0);
    }
    // The tool was created without points, so the module learns them only here, after the loop has
    // filled them.
    if (module->SendCallback())
        module->SendCallback()(tools, LS_UPDATE, reinterpret_cast<FX_WPARAM>(tool->lsObject),
                               reinterpret_cast<FX_LPARAM>(&tool->cpShapes));
    // Reached only on success: each null return above leaves the node unmarked, so the form can be
    // tried again.
    node->writeBool("ObjectCreated", true);
    node->writeParameters();
    return tool;
}
