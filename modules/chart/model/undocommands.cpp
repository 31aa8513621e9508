// The five undo commands of a chart window. A step of the core's history
// holds one "Node" element per object; each owning module keeps its own
// data under the node of the object's sub-item.
#include "modules/chart/model/commandfactory.h"

#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/timescrollbar.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Elements nested deeper than this in a step are not read.
constexpr int kMostDepth = 64;

// Every series of the window: areas in window order, layers in area order,
// series in the window's order on each layer.
std::vector<CVPrimitive*> walkPrimitives(const CVGraphWidget* window)
{
    std::vector<CVPrimitive*> all, onLayer;
    for (int a = 0; a < window->GetAreaCount(); ++a) {
        const CVGraphArea* area = window->GetArea(a);
        for (int l = 0; l < area->GetLayerCount(); ++l) {
            window->GetLayerPrimitives(area->LayerAt(l), onLayer, true);
            all.insert(all.end(), onLayer.begin(), onLayer.end());
        }
    }
    return all;
}

// Answers -1 when the module, its callback or the target is missing. The callers here ignore the
// answer, so an object without an interface gets no message but still uses up its entry.
int sendTo(const CVGraphWidget* window, void* target, int message, const void* wparam, const void* lparam)
{
    CVGraphModule* module = window->module();
    if (!module || !module->SendCallback() || !target)
        return -1;
    return module->SendCallback()(target, message, reinterpret_cast<FX_WPARAM>(wparam),
                                  reinterpret_cast<FX_LPARAM>(lparam));
}

std::unique_ptr<CXMLWorkData> stepCursor(const CVGraphWidget* window, void* document)
{
    CVGraphModule* module = window->module();
    if (!module || !module->SendCallback() || !document)
        return nullptr;
    return std::make_unique<CXMLWorkData>(module->CoreHandle(), document, "Node", module->SendCallback());
}

// One step of the core's history, opened and closed around the writing.
class UndoStep
{
public:
    // Clearing the record matters later: Open takes a step or document that is still null as a
    // refusal, and the loops that fill entries stop on a null table or a count of 0.
    explicit UndoStep(CVGraphWidget* window) : m_window(window) { std::memset(&m_record, 0, sizeof(m_record)); }

    // False, with nothing sent after 3138, when the core gave no step or no
    // node: an entry that restores nothing must not reach the history.
    bool Open(const char* key, int items)
    {
        CVGraphModule* module = m_window->module();
        if (!module || !module->SendCallback())
            return false;
        // At most 254 UTF-16 units are copied, without a terminator; the zero after the text comes
        // from clearing the record in the constructor.
        const QString name = module->tr(key).left(254);
        std::memcpy(m_record.name, name.utf16(), size_t(name.size()) * sizeof(unsigned short));
        m_record.objectHandle = m_window->OwnInterface();
        m_record.object = m_window;
        m_window->SendMessageCore(CORE_CREATE_UNDO, &m_record, reinterpret_cast<const void*>(intptr_t(items)));
        if (m_record.step && m_record.document)
            m_node = stepCursor(m_window, m_record.document);
        // The node is null for want of a step, a document or a cursor. Close uses it without a
        // test, so Close may be called only after Open has answered true.
        if (!m_node) {
            module->logText(QStringLiteral("Chart undo: the core gave no step for \"%1\"; nothing is recorded").arg(name));
            return false;
        }
        return true;
    }
    void Close()
    {
        // The node's parameters are written before the step goes back to the core. No destructor
        // does this: an opened step that is dropped without Close never sends CORE_WRITE_UNDO.
        m_node->writeParameters();
        m_window->SendMessageCore(CORE_WRITE_UNDO, m_record.step, nullptr);
    }
    CXMLWorkData* node() const { return m_node.get(); }
    coreCreateUndo* record() { return &m_record; }

private:
    CVGraphWidget* m_window;
    coreCreateUndo m_record;
    std::unique_ptr<CXMLWorkData> m_node;
};

// Every "Node" element below the node, a parent before its children, in
// document order: siblings in a loop, children by recursion to a bounded depth.
void walkElements(CXMLWorkData* parent, const std::function<void(CXMLWorkData&)>& visit, int depth = 0)
{
    // Elements directly below the first parent are visited at depth 0, so levels 0 to 63 are read
    // and the call for level 64 returns at once.
    if (!parent || depth >= kMostDepth)
        return;
    std::unique_ptr<CXMLWorkData> child(parent->getFirstNode("Node"));
    while (child) {
        // The visit comes before the descent, so a visitor may step through the element's children
        // itself: the recursion starts again with getFirstNode.
        visit(*child);
        walkElements(child.get(), visit, depth + 1);
        child.reset(parent->getNextNode());
    }
}

void writeResult(const CVGraphWidget* window, const coreUndoStart* start, void* result)
{
    auto* info = static_cast<coreUndoStepInfo*>(result);
    if (!info || !start)
        return;
    info->step = start->step;
    info->objectHandle = start->objectHandle;
    info->object = start->object ? start->object : const_cast<CVGraphWidget*>(window);
}

// Selects exactly the series the test accepts and their tools; answers how
// many sub-items they need (series and tools).
int selectOn(CVGraphWidget* window, const std::function<bool(const CVPrimitive*)>& on)
{
    // The marks are as much a result as the number, since CmdAnyLineDelUndo picks its objects by
    // them. With one accepted series holding three tools and one refused series, the answer is 4,
    // and the refused series and its tools lose their marks.
    int count = 0;
    for (CVPrimitive* primitive : walkPrimitives(window)) {
        const bool inside = on(primitive);
        primitive->SetSelected(inside);
        for (CVLineStudy* tool : primitive->lineStudies()) {
            tool->selected = inside;
            count += inside ? 1 : 0;
        }
        count += inside ? 1 : 0;
    }
    return count;
}

} // namespace

// Records the marked series and tools in one of two ways. Called alone, it opens and closes a step
// of its own, and answers 0 when nothing is marked. Called by deleteWithContents with a node and a
// record, it writes into that step and leaves the closing to the caller.
int CmdAnyLineDelUndo::Execute(int, void* first, void* second, void* third, void*)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    if (!window || !window->module())
        return 0;
    std::vector<CVPrimitive*> chosen;
    std::vector<CVLineStudy*> tools;
    for (CVPrimitive* primitive : walkPrimitives(window)) {
        if (primitive->selected)
            chosen.push_back(primitive);
        // A tool goes with its series even when it is not selected itself.
        for (CVLineStudy* tool : primitive->lineStudies())
            if (tool->selected || primitive->selected)
                tools.push_back(tool);
    }
    auto* given = static_cast<CXMLWorkData*>(second);
    auto* givenRecord = static_cast<coreCreateUndo*>(third);
    UndoStep step(window);
    CXMLWorkData* node = given;
    coreCreateUndo* record = givenRecord;
    // One of the two alone is not enough: elements go under the node and entries into the record,
    // and both must belong to the same step.
    if (!given || !givenRecord) {
        if (chosen.empty() && tools.empty())
            return 0;
        if (!step.Open("G0134", int(chosen.size() + tools.size())))
            return 0;
        node = step.node();
        record = step.record();
    }
    // Tools take the first sub-items, the series the ones after them.
    int index = 0;
    for (CVLineStudy* tool : tools) {
        // The core's table sets the limit, not the number of objects. With three tools, two series
        // and a count of 5, tools fill entries 0 to 2 and series 3 and 4; with a count of 4 the
        // second series is left out.
        if (index >= record->count || !record->entries)
            break;
        std::unique_ptr<CXMLWorkData> element(tool->ToXml(node));
        // The index moves on only after an element was written, so an object that gives no element
        // leaves no gap in the entries.
        if (!element)
            continue;
        element->writeInteger("DeleteLS", 1);
        coreUndoEntry& item = record->entries[index];
        item.handle = tool->lsInterface;
        item.object = tool->lsObject;
        sendTo(window, item.handle, CORE_UNDO_COPY, &item, nullptr);
        // This number ties the element to its entry: on undo, the entry's saved document is looked
        // up with it.
        element->writeInteger("nodeIndex", index);
        element->writeParameters();
        ++index;
    }
    for (CVPrimitive* primitive : chosen) {
        if (index >= record->count || !record->entries)
            break;
        std::unique_ptr<CXMLWorkData> element(primitive->ToXml(node));
        if (!element)
            continue;
        // The owner is the indicator when it has a handle, otherwise the series' source handle.
        // The interface is then found from that handle, whereas a tool carries its own.
        void* owner = primitive->indicator && primitive->indicator->GetHandle() ? primitive->indicator->GetHandle()
                                                                                : primitive->sourceHandle;
        coreUndoEntry& item = record->entries[index];
        item.handle = window->module()->GetInterfaceByHandle(owner);
        item.object = owner;
        sendTo(window, item.handle, CORE_UNDO_COPY, &item, nullptr);
        element->writeInteger("nodeIndex", index);
        element->writeParameters();
        ++index;
    }
    node->writeParameters();
    if (!given || !givenRecord)
        step.Close();
    return 1;
}

// Rebuilds the recorded objects in two walks, series first, and notes in made which new handle
// replaced which old one. The pairs are then put in entry order and reported to the core from last
// to first. A document that gives no cursor restores nothing, but the answer is still 1.
int CmdAnyLineDelUndo::UnExecute(int, void* first, void* second, void* third, void*)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    auto* start = static_cast<coreUndoStart*>(second);
    if (!window || !start)
        return 0;
    std::unique_ptr<CXMLWorkData> root = stepCursor(window, start->document);
    std::vector<coreUndoRefresh> made;
    if (root) {
        walkElements(root.get(), [&](CXMLWorkData& element) {
            const int type = element.readInteger("ObjectType", -1);
            if (type != 0 && type != 1)
                return;
            const int nodeIndex = element.readInteger("nodeIndex", -1);
            // A line of a source that came back earlier in this step is found through that source's record.
            const coreUndoRefresh* before = nullptr;
            // Handles are stored and compared as 64-bit numbers. The loop does not stop at a
            // match, so the latest record with the same old handle is used.
            const qint64 old = element.readInt64("ObjHandle", 0);
            for (const coreUndoRefresh& record : made)
                if (qint64(reinterpret_cast<intptr_t>(record.oldHandle)) == old)
                    before = &record;
            coreUndoRefresh refresh;
            std::memset(&refresh, 0, sizeof(refresh));
            CVPrimitive::FromXml(window, &element, &element, nullptr, &refresh, CORE_UNDO_PASTE, type, before, nullptr,
                                 false);
            if (!refresh.newHandle)
                return;
            const CVIndicator* source = window->FindIndicator(refresh.newHandle);
            // The index comes from the document, so it is checked against the entry table before
            // use. The saved data is sent with the identity the source has now, not the recorded
            // one.
            if (source && source->systemNumber == -1 && nodeIndex >= 0 && nodeIndex < start->count &&
                start->entries) {
                coreUndoEntry item{refresh.newInterface, refresh.newHandle, start->entries[nodeIndex].document};
                sendTo(window, refresh.newInterface, CORE_UNDO_PASTE, &item, nullptr);
            }
            refresh.node = nodeIndex;
            made.push_back(refresh);
        });
        // Tools after every series, so that the series they sit on exist again.
        walkElements(root.get(), [&](CXMLWorkData& element) {
            // INT_MIN stands for a missing value, so even a stored -1 counts as present. Only an
            // element with both positions is passed over here.
            if (element.readInteger("nPosX", INT_MIN) != INT_MIN && element.readInteger("nPosY", INT_MIN) != INT_MIN)
                return;
            if (element.readInteger("ObjectType", -1) != 2 || element.readInteger("DeleteLS", 0) == 0)
                return;
            const int nodeIndex = element.readInteger("nodeIndex", -1);
            if (nodeIndex < 0)
                return;
            // An index past the table does not stop the tool: it is rebuilt with null for the
            // saved document. Only a negative index is refused.
            void* saved = nodeIndex < start->count && start->entries ? start->entries[nodeIndex].document : nullptr;
            coreUndoRefresh refresh;
            std::memset(&refresh, 0, sizeof(refresh));
            CVLineStudy::FromXml(window, &element, saved, &refresh);
            if (!refresh.newHandle)
                return;
            refresh.node = nodeIndex;
            made.push_back(refresh);
        });
    }
    // Series were rebuilt first, but tools hold the lower entry numbers. Sorting by node brings
    // back the recorded order; equal numbers keep the order in which they were rebuilt.
    std::stable_sort(made.begin(), made.end(),
                     [](const coreUndoRefresh& a, const coreUndoRefresh& b) { return a.node < b.node; });
    // Reading runs from the end, so series, with the higher numbers, are reported before tools.
    // Five records and a count of 5 go out as made[4] down to made[0]; a count of 3 stops after
    // made[2], and a negative count reports none.
    const int announced = std::min(int(made.size()), std::max(start->count, 0));
    for (int k = 0; k < announced; ++k) {
        coreUndoRefresh& record = made[made.size() - 1 - size_t(k)];
        record.step = start->step;
        if (record.oldHandle == record.newHandle)
            continue;
        coreUndoRebind rebind;
        std::memset(&rebind, 0, sizeof(rebind));
        rebind.oldIdentity = {record.oldInterface, record.oldHandle};
        rebind.newIdentity = {record.newInterface, record.newHandle};
        window->SendMessageCore(CORE_UNDO_ITEM, &rebind, nullptr);
    }
    writeResult(window, start, third);
    return 1;
}

namespace {

template <class Holder>
int deleteWithContents(CVGraphWidget* window, const char* key, const Holder* holder,
                       const std::function<bool(const CVPrimitive*)>& on)
{
    if (!window || !holder)
        return 0;
    // This must come before the step is opened and filled: the count tells the core how many
    // sub-items to expect, and the marks tell CmdAnyLineDelUndo what to record. The marks stay as
    // set afterwards.
    const int count = selectOn(window, on);
    UndoStep step(window);
    if (!step.Open(key, count))
        return 0;
    holder->ToXml(step.node());
    // An empty holder is still recorded, by its own element alone. Otherwise the node and record
    // passed on put the contents into this same step instead of a second one.
    if (count > 0)
        CmdAnyLineDelUndo().Execute(0, window, step.node(), step.record(), nullptr);
    step.Close();
    return 1;
}

// Rebuilds only elements of the type asked for, 3 for layers or 4 for areas; series and tools in
// the same step are passed over here.
int rebuildHolders(void* first, void* second, void* third, int objectType)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    auto* start = static_cast<coreUndoStart*>(second);
    if (!window || !start)
        return 0;
    if (std::unique_ptr<CXMLWorkData> root = stepCursor(window, start->document))
        walkElements(root.get(), [&](CXMLWorkData& element) {
            if (element.readInteger("ObjectType", -1) != objectType)
                return;
            if (objectType == 3)
                CVGraphLayer::FromXml(window, &element);
            else
                CVGraphArea::FromXml(window, &element);
        });
    writeResult(window, start, third);
    return 1;
}

} // namespace

// The value is the layer's index in the area that first points to. UnExecute takes the window in
// first instead, and the cast from void* would not notice a mix-up.
int CmdLayerDelUndo::Execute(int value, void* first, void*, void*, void*)
{
    auto* area = static_cast<CVGraphArea*>(first);
    CVGraphLayer* layer = area ? area->LayerAt(value) : nullptr;
    if (!layer)
        return 0;
    return deleteWithContents(area->window(), "G0136", layer,
                              [layer](const CVPrimitive* primitive) { return primitive->GetLayer() == layer; });
}

int CmdLayerDelUndo::UnExecute(int, void* first, void* second, void* third, void*)
{
    return rebuildHolders(first, second, third, 3);
}

int CmdAreaDelUndo::Execute(int value, void* first, void*, void*, void*)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    CVGraphArea* area = window ? window->GetArea(value) : nullptr;
    if (!area)
        return 0;
    return deleteWithContents(window, "G0135", area,
                              [area](const CVPrimitive* primitive) { return primitive->GetArea() == area; });
}

int CmdAreaDelUndo::UnExecute(int, void* first, void* second, void* third, void*)
{
    return rebuildHolders(first, second, third, 4);
}

namespace {

// Every tool of the window that kept its position from the start of a move, in walk order.
std::vector<CVLineStudy*> movedTools(const CVGraphWidget* window)
{
    std::vector<CVLineStudy*> tools;
    for (CVPrimitive* primitive : walkPrimitives(window))
        for (CVLineStudy* tool : primitive->lineStudies())
            if (tool->savedForm)
                tools.push_back(tool);
    return tools;
}

CVLineStudy* toolByHandle(const CVGraphWidget* window, const void* handle)
{
    // Without this test a null handle would match a tool whose lsObject is null.
    if (!handle)
        return nullptr;
    for (CVPrimitive* primitive : walkPrimitives(window))
        for (CVLineStudy* tool : primitive->lineStudies())
            if (tool->lsObject == handle)
                return tool;
    return nullptr;
}

// The kinds of the system use at most 10 points.
constexpr int kMostMovedPoints = 1000;

// Puts the recorded points back into the tool, tells its module and ends the moved state. A
// missing, negative or too large count leaves the tool as it is, saved form included.
void restorePosition(CVGraphWidget* window, CVLineStudy* tool, CXMLWorkData& element)
{
    const int count = element.readInteger("ctrlPointCount", -1);
    if (count < 0 || count > kMostMovedPoints)
        return;
    // The tool is given the recorded count first, because the loop writes straight into its point
    // table and is bounded by the countCP found there.
    tool->UpdateCPCount(count);
    int slot = 0;
    std::unique_ptr<CXMLWorkData> child(element.getFirstNode("Node"));
    while (child && slot < tool->cpShapes.countCP) {
        child->readParameters();
        const int kind = child->readInteger("m_typePoint", -1);
        const int time = child->readInteger("m_xTime", -1);
        // A missing value also reads as -1. Being a float, it is tested below as a band and not
        // for equality: -1.0 and -1.05 count as unplaced, -1.2 and -0.8 are kept.
        const float value = child->readFloat("m_y", -1);
        // A point saved as -1 was never placed: the next one takes its slot.
        if (kind != -1 && time != -1 && (value > -0.9f || value < -1.1f)) {
            // The slot moves only for a point that is kept: of three points with the second
            // unplaced, the third lands in slot 1.
            lsPointShape& cp = tool->cpShapes.cp[slot++];
            cp.kind = kind;
            cp.time = time;
            tool->RecomputePositionByTime(cp, time);
            cp.value = value;
        }
        child.reset(element.getNextNode());
    }
    sendTo(window, tool->lsInterface, LS_UPDATE, tool->lsObject, &tool->cpShapes);
    sendTo(window, tool->lsInterface, LS_ROLLBACK_PROPERTY_CHANGES, tool->lsObject, nullptr);
    // The tool owns this form. Clearing the pointer takes the tool off the list movedTools builds,
    // so the next move step does not record it again.
    delete tool->savedForm;
    tool->savedForm = nullptr;
}

} // namespace

int CmdLsMoveUndo::Execute(int, void* first, void*, void*, void*)
{
    auto* area = static_cast<CVGraphArea*>(first);
    CVGraphWidget* window = area ? area->window() : nullptr;
    if (!window || !window->module())
        return 0;
    const std::vector<CVLineStudy*> tools = movedTools(window);
    // A step that would restore nothing is not recorded.
    if (tools.empty())
        return 0;
    UndoStep step(window);
    if (!step.Open("G0137", int(tools.size())))
        return 0;
    coreCreateUndo* record = step.record();
    int index = 0;
    for (CVLineStudy* tool : tools) {
        if (index >= record->count || !record->entries)
            break;
        // The element comes from the form kept at the start of the move, not from the tool's
        // present points, which are the ones to be undone.
        std::unique_ptr<CXMLWorkData> element(tool->savedForm->ToXml(step.node()));
        if (!element)
            continue;
        // Keeps the two tool commands apart: the undo of a move reads only elements with MoveLS,
        // the undo of a deletion only those with DeleteLS.
        element->writeInteger("MoveLS", 1);
        coreUndoEntry& item = record->entries[index];
        item.handle = tool->lsInterface;
        item.object = tool->lsObject;
        sendTo(window, item.handle, CORE_UNDO_COPY, &item, nullptr);
        element->writeInteger("nodeIndex", index);
        element->writeParameters();
        ++index;
    }
    step.Close();
    return 1;
}

int CmdLsMoveUndo::UnExecute(int, void* first, void* second, void* third, void*)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    auto* start = static_cast<coreUndoStart*>(second);
    if (!window || !start)
        return 0;
    std::unique_ptr<CXMLWorkData> root;
    // Tools are found through the object in their entry, so without entries there is no use in
    // opening the document.
    if (start->count > 0 && start->entries)
        root = stepCursor(window, start->document);
    if (root) {
        bool restored = false;
        walkElements(root.get(), [&](CXMLWorkData& element) {
            if (element.readInteger("ObjectType", -1) != 2 || element.readInteger("MoveLS", 0) == 0)
                return;
            const int nodeIndex = element.readInteger("nodeIndex", -1);
            if (nodeIndex < 0 || nodeIndex >= start->count)
                return;
            if (CVLineStudy* tool = toolByHandle(window, start->entries[nodeIndex].object)) {
                restorePosition(window, tool, element);
                restored = true;
            }
        });
        // One repaint is asked for after the walk, not one for each tool; with nothing restored
        // the window is left alone.
        if (restored) {
            window->m_bLsValid = false;
            window->update();
        }
    }
    writeResult(window, start, third);
    return 1;
}

// Records the scroll bar as one element, with value handed on to its ToXml. No entry is filled,
// since UnExecute reads the element alone.
int CmdScaleUndo::Execute(int value, void* first, void*, void*, void*)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    if (!window || !window->GetScrollBar())
        return 0;
    UndoStep step(window);
    if (!step.Open("G0138", 1))
        return 0;
    window->GetScrollBar()->ToXml(step.node(), value);
    step.Close();
    return 1;
}

int CmdScaleUndo::UnExecute(int, void* first, void* second, void* third, void*)
{
    auto* window = static_cast<CVGraphWidget*>(first);
    auto* start = static_cast<coreUndoStart*>(second);
    if (!window || !start)
        return 0;
    if (std::unique_ptr<CXMLWorkData> root = stepCursor(window, start->document))
        walkElements(root.get(), [&](CXMLWorkData& element) {
            if (element.readInteger("ObjectType", -1) == 5 && window->GetScrollBar())
                window->GetScrollBar()->FromXml(&element);
        });
    writeResult(window, start, third);
    return 1;
}
