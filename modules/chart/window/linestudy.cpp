/*
 * Implements a drawing tool that sits on a chart series: the module computes its points and
 * shapes, while this class owns the buffers the module fills, paints the result, and handles
 * selection, menu, tool tip and moves between series. UpdateCPCount sizes the point arrays, then
 * UpdateShapeCount asks for the byte size of each shape, allocates the item buffers and ends in
 * FetchShapes, where the module writes into them. The module can ask there for the tool's removal,
 * so a result of 1 from Update means the tool must not be used further. The Screen functions
 * convert between mouse, time slot, value and pixel for the current layer.
 */
#include "modules/chart/window/linestudy.h"

#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/module/log.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/linestudywrap.h"
#include "modules/chart/window/lsshape.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The kinds of the system use at most 10 points; a count beyond this is no count.
constexpr int kMaxPoints = 1000;

// The name is the only key to kind-specific behaviour, and the match is exact, so the literals
// passed in must keep their spelling, "Chanel" included.
bool isKind(const CVLineStudy* tool, const char* kind)
{
    return std::strcmp(tool->kindName, kind) == 0;
}

unsigned g_generation = 1;

// Called wherever a tool is made, destroyed, moved to a series or given new shape buffers, so a
// holder of pointers can compare Generation() with the number it saw earlier.
void changed()
{
    // The counter skips 0 when it wraps, so 0 can stand for "nothing seen yet" on the comparing
    // side.
    if (++g_generation == 0)
        g_generation = 1;
}

// Asks for at least one element, because realloc with size 0 may free the block. Elements added at
// the end are uninitialised, and the caller must fill them.
template <typename T>
T* grow(T* array, int count)
{
    void* moved = std::realloc(array, size_t(std::max(count, 1)) * sizeof(T));
    return static_cast<T*>(moved ? moved : array);
}
} // namespace

// The picture is loaded on the first call, so the application object must exist by then.
const QPixmap& CVLineStudy::NoticePixmap()
{
    // One shared picture for every tool: loading it per tool costs a decode each.
    // Kept for the process: a pixmap must not outlive the application object at exit.
    static const QPixmap* picture = new QPixmap(QStringLiteral(":/notice.png"));
    return *picture;
}

// Boxes are created on demand up to shapeCount and not removed here when the count drops; the
// range check then hides the surplus ones.
LsTitleBox* CVLineStudy::TitleBox(int shape)
{
    if (shape < 0 || shape >= shapeCount)
        return nullptr;
    if (int(m_titleBoxes.size()) < shapeCount)
        m_titleBoxes.resize(size_t(shapeCount));
    return &m_titleBoxes[size_t(shape)];
}

unsigned CVLineStudy::Generation()
{
    return g_generation;
}

// Bytes taken by one item of each shape type. Other code reads fields at fixed offsets inside
// these sizes, for example the four bytes at 3100 that end a type 2 item of 3104. An unknown type
// gives 0, which makes Items refuse the shape.
int CVLineStudy::ItemSize(int type)
{
    switch (type) {
    case 0: return int(sizeof(lsShapeLine));
    case 1: return 28;
    case 2: return 3104;
    case 3: return 4;
    case 4: return 13;
    case 5: return 8;
    default: return 0;
    }
}

// The checked way to a shape's items: the pointer comes back only if the type is known, the count
// is positive and all items fit the buffer, otherwise null. Callers must test for null before
// reading at an offset.
const void* CVLineStudy::Items(int i) const
{
    if (!cpShapes.shapes || i < 0 || i >= cpShapes.countShapes)
        return nullptr;
    const lsShape& shape = cpShapes.shapes[i];
    // Computed in 64 bits because the count comes from the module: 3104 * 1000000 is 3104000000,
    // which would overflow an int and could slip past the size test.
    const long long need = (long long)ItemSize(shape.type) * shape.countItems;
    if (!shape.items || need <= 0)
        return nullptr;
    // The module fills the buffer the chart allocated; an item count beyond
    // the announced size would read past it.
    const int* sizes = ownedArrays ? ownedArrays->sizes.data() : outSizes.sizes;
    // A copied tool has its sizes in ownedArrays, a live one in outSizes; count and pointer must
    // come from the same source.
    const int count = ownedArrays ? int(ownedArrays->sizes.size()) : outSizes.count;
    if (!sizes || i >= count || need > sizes[i])
        return nullptr;
    return shape.items;
}

// ---- construction ----------------------------------------------------------------------

CVLineStudy::CVLineStudy(CVPrimitive* owner, void* tools, void* object)
    : primitive(owner), lsInterface(tools), lsObject(object)
{
    // This constructor adopts an object the module already holds: it asks for the names and point
    // count, marks all points as placed, and joins the series through ReBind.
    changed();
    CVGraphModule* module = GetModule();
    if (module && lsInterface) {
        module->ls().GetName(lsInterface, lsObject, kindName, displayName);
        cpCount = module->ls().GetCountControlPoint(lsInterface, lsObject);
    }
    if (cpCount < 0 || cpCount > kMaxPoints)
        cpCount = 0;
    cpShapes.countCP = cpShapes.countOutCP = cpCount;
    // At least one zeroed element is allocated, so the arrays exist even for a tool without
    // points.
    cpShapes.cp = static_cast<lsPointShape*>(std::calloc(size_t(std::max(cpCount, 1)), sizeof(lsPointShape)));
    cpShapes.outCP = static_cast<lsPointShape*>(std::calloc(size_t(std::max(cpCount, 1)), sizeof(lsPointShape)));
    if (cpCount > 0 && isKind(this, "Andrews Pitchfork"))
        cpShapes.cp[0].index = -1;
    for (int i = 0; i < cpCount; ++i) {
        cpShapes.cp[i].kind = 1;
        cpShapes.cp[i].value = 0;
        cpShapes.cp[i].indexKind = 0;
    }
    placedCount = cpCount;
    isComplete = true;
    cpShapes.complete = 1;
    clearCreating();
    if (module && lsInterface)
        module->ls().GetCountOutShape(lsInterface, lsObject, &outSizes);
    // The first query serves only for the number of shapes. It is taken out and the field reset,
    // since UpdateShapeCount allocates the size array and queries again for the sizes themselves.
    const int shapes = outSizes.count;
    outSizes.count = 0;
    if (!lsInterface)
        return; // no module holds it: nothing to draw or register
    // A non-zero result means Delete has already run, so binding now would register a tool whose
    // module object is gone.
    if (Update(shapes, cpCount))
        return; // deleted itself
    // Binding to its own series is how the tool gets registered: it is not in the list yet, so it
    // has no old position to return to.
    ReBind(primitive);
}

CVLineStudy::CVLineStudy(CVPrimitive* owner, void* tools, const char* kind, const QPoint& point)
    : primitive(owner), lsInterface(tools), lsObject(nullptr)
{
    // This constructor starts a tool from a mouse press: the module creates the object, and the
    // window is told that placing is under way until finishNewTool.
    changed();
    if (kind)
        std::strncpy(kindName, kind, sizeof(kindName) - 1);
    CVGraphModule* module = GetModule();
    lsCreateObject* made = module ? module->ls().CreateObject(kindName, primitive, lsInterface) : nullptr;
    lsObject = made ? made->tool : nullptr;
    // Without a module object the constructor stops before any array is set up, so the creator
    // must look at createFailed before using the tool.
    createFailed = !lsObject;
    if (createFailed)
        return;
    const int points = made->pointCount;
    const int shapes = made->shapeCount;
    module->ls().GetName(lsInterface, lsObject, nullptr, displayName);
    UpdateCPCount(points);
    const float value = Screen::GetLsVal(this, point);
    const int slot = int(Screen::GetLsPos(this, point));
    // All points start at the pressed spot with the same value, time and slot; only the first gets
    // kind 1, in step with placedCount = 1 below.
    for (int i = 0; i < cpCount; ++i) {
        lsPointShape& cp = cpShapes.cp[i];
        cp.value = value;
        cp.time = primitive ? primitive->GetIndexVirtualTime(slot) : 0;
        cp.index = CorrectCPIndex(slot);
        cp.indexKind = GetCPIndexType(slot);
        cp.kind = i == 0 ? 1 : 0;
    }
    if (CVGraphWidget* window = GetWidget()) {
        window->m_pCreatingLS = this;
        window->m_bCreatingLS = true;
    }
    placedCount = 1;
    // A tool with one point is complete with the press that made it, so there is no later click to
    // wait for.
    if (cpCount == 1)
        finishNewTool();
    outSizes.count = 0;
    UpdateShapeCount(shapes);
}

CVLineStudy::CVLineStudy(CVPrimitive* owner, void* tools, const QByteArray& kind)
    : primitive(owner), lsInterface(tools), lsObject(nullptr)
{
    // This constructor makes a finished tool from a kind name without a mouse: blank points, all
    // of kind 1, registered with the core at once. It sets up no shape buffers; they come with a
    // later Update or UpdateShapeCount.
    changed();
    std::strncpy(kindName, kind.constData(), sizeof(kindName) - 1);
    CVGraphModule* module = GetModule();
    lsCreateObject* made = module ? module->ls().CreateObject(kindName, primitive, lsInterface) : nullptr;
    lsObject = made ? made->tool : nullptr;
    createFailed = !lsObject;
    if (createFailed)
        return;
    const int points = made->pointCount;
    module->ls().GetName(lsInterface, lsObject, nullptr, displayName);
    UpdateCPCount(points);
    for (int i = 0; i < cpCount; ++i) {
        cpShapes.cp[i] = lsPointShape{};
        cpShapes.cp[i].kind = 1;
    }
    // Ends the window's placing mode whichever tool it belonged to, unlike clearCreating, which
    // leaves another tool's placing alone.
    if (CVGraphWidget* window = GetWidget()) {
        window->m_bCreatingLS = false;
        window->m_pCreatingLS = nullptr;
    }
    isComplete = true;
    placedCount = cpCount;
    module->core().AddLs(this);
    module->ls().Focus(this, focusColour());
}

CVLineStudy::CVLineStudy(const CVLineStudy& other)
    : QObject(nullptr), primitive(other.primitive), lsInterface(nullptr), lsObject(nullptr)
{
    // The copy is detached from the module: lsInterface and lsObject stay null, so the methods
    // that test the interface, such as FetchShapes and ShowProperty, do nothing for it.
    std::memcpy(kindName, other.kindName, sizeof(kindName));
    displayName = other.displayName;
    const int* sizes = other.ownedArrays ? other.ownedArrays->sizes.data() : other.outSizes.sizes;
    const int sizeCount = other.ownedArrays ? int(other.ownedArrays->sizes.size()) : other.outSizes.count;
    ownedArrays = new lsControlPointsShapesWrap(other.cpShapes, sizes, sizeCount);
    // Copies only the struct, so cpShapes points at the arrays held by ownedArrays. They must be
    // released through ownedArrays and not by freeArrays.
    cpShapes = *static_cast<lsControlPointsShapes*>(ownedArrays);
    cpCount = other.cpCount;
    // Draw and the other loops run to shapeCount, so it may not exceed the number of shapes the
    // copy really holds.
    shapeCount = std::min(other.shapeCount, cpShapes.countShapes);
    isComplete = other.isComplete;
    placedCount = other.placedCount;
    selected = true;
}

CVLineStudy::~CVLineStudy()
{
    changed();
    CVGraphModule* module = GetModule();
    // A copy has no module object, no core entry and no window state, so all of this applies to a
    // live tool only.
    if (!ownedArrays) {
        // A tool that goes while it is dragged (game mode clears the chart, the
        // module drops it) takes the window's moving state with it: no release
        // of its own will ever come to clear it.
        if (moving)
            if (CVGraphWidget* window = GetWidget()) {
                window->m_bMovingLS = false;
                window->m_bMovedLS = false;
                window->m_bDraggingLS = false;
            }
        // keepInCore is set once Delete has detached the tool, which keeps the core from being
        // told twice about the same object.
        if (primitive && module && !keepInCore && lsInterface && module->SendCallback())
            module->core().DelLs(primitive->array() ? primitive->array()->dpa : nullptr, lsObject);
        freeArrays();
        clearCreating();
    }
    ghost.reset();
    delete ownedArrays;
    delete savedForm;
}

// Item buffers go first because they are reachable only through the shape array. Resetting both
// structs makes a second call harmless, as free accepts null.
void CVLineStudy::freeArrays()
{
    for (int i = 0; cpShapes.shapes && i < cpShapes.countShapes; ++i)
        std::free(cpShapes.shapes[i].items);
    std::free(cpShapes.shapes);
    std::free(outSizes.sizes);
    std::free(cpShapes.cp);
    std::free(cpShapes.outCP);
    cpShapes = lsControlPointsShapes{};
    outSizes = lsSizeOutShape{0, nullptr};
}

void CVLineStudy::clearCreating()
{
    CVGraphWidget* window = GetWidget();
    if (!window)
        return;
    // Placing ends only if it belongs to this tool or to none; a different tool being placed keeps
    // its state. The cursor and the tool button are reset in both cases.
    if (window->m_pCreatingLS == this || window->m_pCreatingLS == nullptr) {
        window->m_pCreatingLS = nullptr;
        window->m_bCreatingLS = false;
    }
    window->ResetCursor();
    window->clearStateLSButton();
}

// The step from placing to a normal tool: the flag goes both to the chart and, through cpShapes,
// to the module, then the tool is selected and registered with the core.
void CVLineStudy::finishNewTool()
{
    isComplete = true;
    cpShapes.complete = 1;
    clearCreating();
    selected = true;
    if (CVGraphModule* module = GetModule()) {
        module->core().AddLs(this);
        module->ls().Focus(this, focusColour());
    }
}

// The background colour is handed to the module with each focus change; white stands in when the
// tool has no window.
int CVLineStudy::focusColour() const
{
    const CVGraphWidget* window = GetWidget();
    return int(window ? window->areaDefaults().BackgroundColor : 0xffffffu);
}

// ---- arrays ----------------------------------------------------------------------------

void CVLineStudy::UpdateCPCount(int count)
{
    if (count < 0 || count > kMaxPoints)
        count = 0;
    // Compared before the counts are overwritten. The local hides the function changed(), so the
    // generation does not move here; UpdateShapeCount moves it.
    const bool changed = count != cpShapes.countCP;
    cpShapes.countCP = cpCount = cpShapes.countOutCP = count;
    cpShapes.cp = grow(cpShapes.cp, count);
    // With an unchanged count the points keep their contents, so a refresh does not lose where the
    // user placed them.
    if (changed && count > 0) {
        // Entries beyond the old count hold whatever realloc left.
        if (isKind(this, "Andrews Pitchfork"))
            cpShapes.cp[count - 1].index = -1;
        if (isKind(this, "Chanel"))
            std::memset(cpShapes.cp, 0, size_t(count) * sizeof(lsPointShape));
    }
    // The output points are cleared every time, since the module writes them anew in FetchShapes.
    cpShapes.outCP = grow(cpShapes.outCP, count);
    std::memset(cpShapes.outCP, 0, size_t(std::max(count, 1)) * sizeof(lsPointShape));
}

// Throws away all shape buffers and builds new ones, so item pointers taken earlier are dead
// afterwards. Returns 1 if the module had the tool deleted during the refill.
int CVLineStudy::UpdateShapeCount(int count)
{
    if (count < 0 || count > kMaxPoints)
        count = 0;
    // Must run before countShapes is overwritten below, because the old count tells how many item
    // buffers there are to free.
    for (int i = 0; cpShapes.shapes && i < cpShapes.countShapes; ++i)
        std::free(cpShapes.shapes[i].items);
    if (cpShapes.shapes) {
        std::free(outSizes.sizes);
        std::free(cpShapes.shapes);
        cpShapes.shapes = nullptr;
        outSizes.sizes = nullptr;
    }
    // Frees a size array that exists without shapes; if the block above ran, the pointer is null
    // and this does nothing.
    std::free(outSizes.sizes);
    outSizes.count = count;
    outSizes.sizes = static_cast<int32_t*>(std::calloc(size_t(std::max(count, 1)), sizeof(int32_t)));
    CVGraphModule* module = GetModule();
    if (module && lsInterface)
        module->ls().GetCountOutShape(lsInterface, lsObject, &outSizes);
    // The module answers its own count; the buffers follow the chart's.
    outSizes.count = count;
    cpShapes.countShapes = count;
    cpShapes.shapes = static_cast<lsShape*>(std::calloc(size_t(std::max(count, 1)), sizeof(lsShape)));
    for (int i = 0; i < count; ++i) {
        // Sizes from 1 byte to 64 MiB (1 << 26) get a zeroed buffer. For others the size is set to
        // 0, so Items rejects the shape and nobody reads through a null buffer.
        const int bytes = outSizes.sizes[i];
        if (bytes > 0 && bytes <= (1 << 26))
            cpShapes.shapes[i].items = std::calloc(1, size_t(bytes));
        else
            outSizes.sizes[i] = 0;
    }
    shapeCount = count;
    // The generation moves before the fetch because the buffers already have new addresses.
    changed();
    return FetchShapes();
}

int CVLineStudy::FetchShapes()
{
    CVGraphModule* module = GetModule();
    if (!module || !lsInterface)
        return 0;
    module->ls().GetListControlPointer(lsInterface, lsObject, &cpShapes);
    // The module writes this count, and outCP has room for cpCount points only, so an answer
    // outside that range is replaced by cpCount.
    if (cpShapes.countOutCP < 0 || cpShapes.countOutCP > cpCount)
        cpShapes.countOutCP = cpCount;
    // State 1 is the module's request to remove the tool. After Delete the object may be gone, so
    // nothing but the return follows.
    if (cpShapes.state == 1) {
        Delete();
        return 1;
    }
    return 0;
}

// Points come first: UpdateShapeCount ends with the module writing output points as well as
// shapes, and both arrays must have their new size by then.
int CVLineStudy::Update(int shapes, int points)
{
    UpdateCPCount(points);
    return UpdateShapeCount(shapes);
}

// Removes the tool from the module and the core, then from the series. Size and point arrays are
// left to the destructor.
void CVLineStudy::Delete()
{
    CVGraphModule* module = GetModule();
    if (module && lsInterface) {
        module->ls().DeleteObject(lsInterface, lsObject);
        module->core().DelLs(primitive && primitive->array() ? primitive->array()->dpa : nullptr, lsObject);
    }
    for (int i = 0; cpShapes.shapes && i < cpShapes.countShapes; ++i)
        std::free(cpShapes.shapes[i].items);
    std::free(cpShapes.shapes);
    // Nulled along with the count so that the destructor does not free the same buffers again.
    cpShapes.shapes = nullptr;
    cpShapes.countShapes = 0;
    shapeCount = 0;
    clearCreating();
    keepInCore = true; // already detached
    // Membership in the series list decides who destroys the object: the series if it is listed,
    // the creator if it is still being constructed, the event loop if there is no series.
    const bool listed = primitive && std::find(primitive->lineStudies().begin(), primitive->lineStudies().end(),
                                               this) != primitive->lineStudies().end();
    if (listed)
        primitive->DeleteLineStudy(this);
    else if (primitive)
        createFailed = true; // still being made: its creator deletes it
    else
        deleteLater();
}

// ---- state -----------------------------------------------------------------------------

int CVLineStudy::SetSelected(bool on)
{
    // A hidden series lies in the undo store: its tools keep their marks.
    if (selected == on || (primitive && !primitive->visible))
        return 0;
    // A change of selection also ends a drag. The module is told after the flag is set, and the
    // result 1 tells the caller that something changed.
    selected = on;
    moving = false;
    if (CVGraphModule* module = GetModule())
        if (lsInterface)
            module->ls().Focus(this, focusColour());
    return 1;
}

void CVLineStudy::OnChangeSelected()
{
    // Remembered first, because SelectAllLS below clears this tool's mark too and the toggle would
    // otherwise lose the old state.
    const bool was = selected;
    CVGraphWidget* window = GetWidget();
    if (window) {
        window->SelectAllPrimitives(false);
        window->SelectAllLS(false);
    }
    selected = !was;
    if (CVGraphModule* module = GetModule())
        if (lsInterface)
            module->ls().Focus(this, focusColour());
    trace("update", 1897);
    if (window)
        window->update();
}

CVGraphModule* CVLineStudy::GetModule() const
{
    return GetGraphModule();
}

CVGraphWidget* CVLineStudy::GetWidget() const
{
    return primitive ? primitive->GetWidget() : nullptr;
}

CVGraphLayer* CVLineStudy::GetLayer() const
{
    return primitive ? primitive->GetLayer() : nullptr;
}

// -1 means no series or not in its list; ReBind passes the same value on to mean "no fixed
// position".
int CVLineStudy::GetIndex() const
{
    if (!primitive)
        return -1;
    const auto& list = primitive->lineStudies();
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

bool CVLineStudy::IsExtendToAllAreas() const
{
    for (int i = 0; i < shapeCount; ++i) {
        if (!cpShapes.shapes || cpShapes.shapes[i].type != 4)
            continue;
        // Only the first item of a type 4 shape is examined, at byte 8 of its 13; Items has
        // already checked that the buffer reaches that far.
        const auto* item = static_cast<const unsigned char*>(Items(i));
        if (item && item[8])
            return true;
    }
    return false;
}

// ---- rebinding -------------------------------------------------------------------------

void CVLineStudy::ReBind(CVPrimitive* to)
{
    // Moves the tool to another series, or detaches it when the target is null. The same series is
    // allowed too and serves to register or refresh the tool.
    CVGraphModule* module = GetModule();
    CVPrimitive* from = primitive;
    const CVGraphLayer* oldLayer = from ? from->GetLayer() : nullptr;
    const CVGraphLayer* newLayer = to ? to->GetLayer() : nullptr;
    // On a change of layer each point keeps its relative height. With an old range of 100 to 200
    // and a new one of 0 to 10, a value of 150 becomes 0 + 50 * 10 / 100 = 5.
    if (oldLayer && newLayer && oldLayer != newLayer) {
        const double oldSpan = double(oldLayer->localMax) - oldLayer->localMin;
        const double newSpan = double(newLayer->localMax) - newLayer->localMin;
        // An empty old range has no scale to convert by: the values stay.
        if (oldSpan != 0 && !oldLayer->IsRangeEmpty() && !newLayer->IsRangeEmpty())
            for (int i = 0; i < cpShapes.countCP; ++i) {
                float& value = cpShapes.cp[i].value;
                value = float(newLayer->localMin + (value - oldLayer->localMin) * newSpan / oldSpan);
            }
    }
    int position = -1;
    if (from) {
        // Read before the removal, so that binding to the same series puts the tool back in its
        // old place; on another series it is passed as -1.
        position = GetIndex();
        if (position >= 0)
            from->DeleteLineStudyFromList(position);
        // The core must be told while the old series is at hand, since its array identifies the
        // entry to drop.
        if (module)
            module->core().DelSafeLs(from->array() ? from->array()->dpa : nullptr, lsObject);
    }
    primitive = to;
    changed();
    if (!to)
        return;
    to->AddLineStudy(this, to == from ? position : -1);
    if (!module)
        return;
    module->core().AddLs(this);
    // The record lives on this stack frame, so the receiver may use it only during the call.
    lsReBined record{to->array(), &cpShapes};
    if (module->SendCallback() && lsInterface)
        module->SendCallback()(lsInterface, LS_REBIND, reinterpret_cast<FX_WPARAM>(lsObject),
                               reinterpret_cast<FX_LPARAM>(&record));
}

// ---- menu and tool tip -----------------------------------------------------------------

namespace {
// The area's series whose arrays agree with the tool's in the two header words the window compares.
std::vector<CVPrimitive*> similarSeries(const CVLineStudy* tool)
{
    // The order, layer by layer and then by series, is what the menu numbers refer to;
    // RightMouseMenu and OnReBind must both go through this function.
    std::vector<CVPrimitive*> out;
    CVGraphWidget* window = tool->GetWidget();
    CVGraphArea* area = tool->primitive ? tool->primitive->GetArea() : nullptr;
    if (!window || !area)
        return out;
    const std::vector<CVPrimitive*> similar = window->FindSimilarPrimitives(tool->primitive);
    for (int l = 0; l < area->GetLayerCount(); ++l) {
        CVGraphLayer* layer = area->LayerAt(l);
        if (!layer)
            continue;
        for (CVPrimitive* series : layer->primitives())
            if (series == tool->primitive || std::find(similar.begin(), similar.end(), series) != similar.end())
                out.push_back(series);
    }
    return out;
}
} // namespace

void CVLineStudy::RightMouseMenu(QMenu* menu, const QPoint&)
{
    if (!menu)
        return;
    QMenu* sub = menu->addMenu(displayName);
    sub->menuAction()->setCheckable(true);
    sub->menuAction()->setChecked(selected);
    const std::vector<CVPrimitive*> series = similarSeries(this);
    for (size_t n = 0; n < series.size(); ++n) {
        QAction* entry = sub->addAction(series[n]->name);
        // The number is the position in similarSeries. Properties and delete carry no data, and
        // that is how OnReBind tells them apart.
        entry->setData(int(n));
        if (series[n] == primitive) {
            entry->setCheckable(true);
            entry->setChecked(true);
        }
    }
    sub->addSeparator();
    CVGraphModule* module = GetModule();
    const QString properties = module ? module->tr("C0030Propes") : QStringLiteral("C0030Propes");
    const QString remove = module ? module->tr("C0015Delete") : QStringLiteral("C0015Delete");
    connect(sub->addAction(properties), &QAction::triggered, this, &CVLineStudy::OnShowProperties);
    connect(sub->addAction(QIcon(QStringLiteral(":/closesplit.png")), remove), &QAction::triggered, this,
            &CVLineStudy::OnDeleteLineStudy);
    // The submenu reports each triggered entry, including the two with slots of their own.
    connect(sub, &QMenu::triggered, this, &CVLineStudy::OnReBind);
}

void CVLineStudy::OnReBind(QAction* action)
{
    if (!action || !action->data().isValid())
        return;
    bool ok = false;
    const int n = action->data().toInt(&ok);
    // Built again rather than kept from the menu, so the number is checked against the list as it
    // is now.
    const std::vector<CVPrimitive*> series = similarSeries(this);
    if (!ok || n < 0 || n >= int(series.size()))
        return;
    ReBind(series[size_t(n)]);
    if (CVGraphWidget* window = GetWidget()) {
        window->m_bDrawn = false;
        window->update();
    }
}

void CVLineStudy::OnShowProperties()
{
    CVGraphWidget* window = GetWidget();
    if (window)
        window->SelectAllPrimitives(false);
    // Cleared first because OnChangeSelected toggles: starting from false, the tool always ends up
    // selected and the others unselected.
    selected = false;
    OnChangeSelected();
    CVGraphModule* module = GetModule();
    // The task panel turns to its property tab.
    if (module && module->SendCallback() && window && window->mainWindow())
        module->SendCallback()(window->mainWindow(), PROPERTY_SHOW_TASKBAR_TAB, 0, 0);
    ShowProperty();
}

void CVLineStudy::ShowProperty()
{
    CVGraphModule* module = GetModule();
    if (!module || !module->SendCallback() || !lsInterface)
        return;
    module->SendCallback()(lsInterface, LS_SHOW_PROPERTIES, reinterpret_cast<FX_WPARAM>(lsObject), 0);
}

void CVLineStudy::OnDeleteLineStudy()
{
    selected = true;
    // The layer is no event receiver: its area takes the event for it.
    CVGraphArea* area = primitive ? primitive->GetArea() : nullptr;
    if (!GetLayer() || !area)
        return;
    // Posted, not sent: this slot runs from the tool's own menu, and deleting the tool at once
    // would destroy it in the middle of the call. The event queue takes ownership of the event.
    QCoreApplication::postEvent(area, new CustomEvent(CustomEvent::DeleteLineStudy, -1, this));
}

// Gives the tool's name followed by date, time and value of each output point, or an empty string
// when the mouse is not on the tool.
QString CVLineStudy::GetToolTipInfo(const QPoint& mouse)
{
    if (!PtInLS(mouse))
        return QString();
    QString text = displayName;
    CVGraphModule* module = GetModule();
    const int precision = module && lsInterface ? module->ls().GetPrecision(lsInterface, lsObject) : 4;
    QString datePattern = module ? module->tr("G0ddMMyyyy") : QString();
    // An answer equal to the key counts as no translation, and the fixed pattern is used; the time
    // pattern follows the same rule.
    if (datePattern.isEmpty() || datePattern == QLatin1String("G0ddMMyyyy"))
        datePattern = QStringLiteral("M/d/yyyy");
    QString timePattern = module ? module->tr("G0hhmmss") : QString();
    if (timePattern.isEmpty() || timePattern == QLatin1String("G0hhmmss"))
        timePattern = QStringLiteral("h:mm:ss");
    for (int i = 0; i < cpCount && i < cpShapes.countOutCP && cpShapes.outCP; ++i) {
        const lsPointShape& point = cpShapes.outCP[i];
        // Shown in UTC without a local shift: time 0 with the fallback patterns reads 1/1/1970 and
        // 0:00:00.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(point.time, Qt::UTC);
        const QString line = QStringLiteral("\n%1\n%2\n%3\n")
                                 .arg(QLocale::c().toString(at, datePattern), QLocale::c().toString(at, timePattern),
                                      QString::number(double(point.value), 'f', std::clamp(precision, 0, 20)));
        if (i < shapeCount && cpShapes.shapes && cpShapes.shapes[i].type == 2) {
            const auto* item = static_cast<const char*>(Items(i));
            int32_t notice = 0;
            if (item)
                std::memcpy(&notice, item + 3100, sizeof(notice));
            // A notice replaces all the text gathered so far, the name included; the line of its
            // own point is still added after it.
            if (item && notice == 1) {
                const auto* units = reinterpret_cast<const char16_t*>(item + 20);
                int n = 0;
                // The text may lack a terminator, so reading stops at 1024 units. That covers
                // bytes 20 to 2067 of the item, well before the flag at 3100.
                while (n < 1024 && units[n])
                    ++n;
                text = QString::fromUtf16(units, n);
            }
        }
        text += line;
        // A point of kind 2 is the last one shown; it is tested after its line was added, so it is
        // included itself.
        if (point.kind == 2)
            break;
    }
    return text;
}

// ---- painting --------------------------------------------------------------------------

void CVLineStudy::Draw(QPainter& painter)
{
    // Paints the shapes clipped to the layer, then the control points of a selected tool, and last
    // the ghost.
    CVGraphLayer* layer = GetLayer();
    if (!primitive || !primitive->visible || !layer)
        return;
    painter.setClipping(true);
    painter.setClipRect(layer->rcLayer);
    unsigned colour = 0xffffff;
    for (int i = 0; i < shapeCount && cpShapes.shapes; ++i) {
        lsShape& shape = cpShapes.shapes[i];
        if (!shape.owner)
            continue;
        colour = shape.penColor;
        // A line whose output point has kind 2 ends the drawing, and the shapes after it are
        // skipped too.
        if (shape.type == 0 && i < cpShapes.countOutCP && cpShapes.outCP && cpShapes.outCP[i].kind == 2)
            break;
        if (std::unique_ptr<CLSShape> shapePainter = CLSShape::Create(this, &shape, i))
            shapePainter->Draw(painter);
    }
    const CVGraphWidget* window = GetWidget();
    // Handles are hidden on every tool while the window has one being placed.
    if (selected && !(window && window->m_pCreatingLS)) {
        if (shapeCount > 0 && cpShapes.shapes && cpShapes.shapes[0].owner)
            colour = cpShapes.shapes[0].penColor;
        // The fill is the complement of the frame colour so the handles stand out: a pen of
        // 0x0000ff gets a fill of 0xffff00.
        paintControlPoint(painter, ~colour & 0xffffffu, colour);
    }
    painter.setClipping(false);
    if (ghost)
        ghost->Draw(painter);
}

// Expects an index that is valid for outCP; the painting loop checks it beforehand.
QPoint CVLineStudy::ControlPointCentre(int i, bool forHit) const
{
    const lsPointShape* out = cpShapes.outCP;
    QPoint centre(Screen::GetScreenX(this, out[i]), Screen::GetScreenY(this, out[i]));
    // Points 1 and 3 of this kind do not sit at their own place but in the middle of a line: x
    // halfway between points 0 and 2, y halfway along line shape 0 or 2. Ends at y 100 and 140
    // give 120.
    if ((i == 1 || i == 3) && isKind(this, "Chanel") && cpShapes.countCP > 1 && cpCount > 2) {
        centre.setX((Screen::GetScreenX(this, out[0]) + Screen::GetScreenX(this, out[2])) / 2);
        const auto* line = static_cast<const lsShapeLine*>(Items(i == 1 ? 0 : 2));
        if (line) {
            const int y1 = Screen::GetScreenY(this, line->first.value);
            const int y2 = Screen::GetScreenY(this, line->second.value);
            // For a hit test the point keeps its own y if the line's first end is already at that
            // height; painting always takes the middle.
            if (!forHit || y1 != centre.y())
                centre.setY(int((y1 + y2) / 2.0));
        }
    }
    return centre;
}

void CVLineStudy::paintControlPoint(QPainter& painter, unsigned fill, unsigned frame)
{
    const QPen saved = painter.pen();
    painter.setPen(QPen(QColor(QRgb(frame)), 1, Qt::SolidLine));
    for (int i = 0; i < cpCount && i < cpShapes.countOutCP && cpShapes.outCP; ++i) {
        const QPoint c = ControlPointCentre(i, false);
        painter.fillRect(QRect(c.x() - 2, c.y() - 2, 5, 5), QColor(QRgb(fill)));
        // A one-pixel pen makes drawRect cover one pixel more than the given size, so 4 by 4
        // outlines exactly the 5 by 5 fill above.
        painter.drawRect(QRect(c.x() - 2, c.y() - 2, 4, 4));
        if (cpShapes.outCP[i].kind == 2)
            break;
    }
    painter.setPen(saved);
}

// ---- slots and screen ------------------------------------------------------------------

int CVLineStudy::GetLastCandleIndex() const
{
    // -1 stands for no series or no data array; a series with no points gives the same.
    return primitive && primitive->array() ? primitive->GetDataPointCount() - 1 : -1;
}

int CVLineStudy::GetLastScreenCandleIndex() const
{
    return primitive ? primitive->GetPosSize() - 1 : -1;
}

int CVLineStudy::GetUncorrectedIndexByPosition(const lsPointShape& point) const
{
    return GetUncorrectedIndexByPosition(point.time, point.index, point.indexKind);
}

int CVLineStudy::GetUncorrectedIndexByPosition(int time, int index, int kind) const
{
    // For kind 1 the index counts from the last screen candle: with 100 positions, index 3 is slot
    // 3 + 99 = 102. For other kinds the time decides, and the index is only a fallback without
    // window or series.
    if (kind == 1)
        return index + GetLastScreenCandleIndex();
    const CVGraphWidget* window = GetWidget();
    if (!window || !primitive)
        return index;
    int count = 0;
    // Must run before the conversion, since it also fills in the count that goes with the unit.
    const int unit = primitive->GetTimeInterval(count);
    return window->GetTimeScale()->GetVirtualTimePos(time, unit, count);
}

int CVLineStudy::GetNotCorrectedIndexByPosition(const lsPointShape& point) const
{
    return GetNotCorrectedIndexByPosition(point.time, point.index, point.indexKind);
}

int CVLineStudy::GetNotCorrectedIndexByPosition(int time, int index, int kind) const
{
    // Here a kind 1 index is returned as stored, relative to the last screen candle, unlike in
    // GetUncorrectedIndexByPosition; the other kinds give the same slot in both.
    if (kind == 1)
        return index;
    const CVGraphWidget* window = GetWidget();
    if (!window || !primitive)
        return index;
    int count = 0;
    const int unit = primitive->GetTimeInterval(count);
    return window->GetTimeScale()->GetVirtualTimePos(time, unit, count);
}

int CVLineStudy::GetFirstFreeSapceIndex() const
{
    // The slot right after GetLastScreenCandleIndex, or 0 without a series.
    return primitive ? primitive->GetPosSize() : 0;
}

void CVLineStudy::logShapeLine(const QString&, const QMouseEvent*, const lsControlPointsShapes&, const QString&) const
{
}

void CVLineStudy::trace(const char* text, int line) const
{
    CVGraphModule* module = GetModule();
    Log* log = module ? module->GetLog() : nullptr;
    if (!log)
        return;
    *log << LOG_SYSTEM << LOG_TRACE << text << "|LineStudy|" << line << LOG_END;
}

// Sets index and indexKind together, as one cannot be read without the other. The point's own time
// is left alone, so the caller must store it. Without a window or series, slot 0 is used.
void CVLineStudy::RecomputePositionByTime(lsPointShape& point, int time) const
{
    const CVGraphWidget* window = GetWidget();
    int slot = 0;
    if (window && primitive) {
        int count = 0;
        const int unit = primitive->GetTimeInterval(count);
        slot = window->GetTimeScale()->GetVirtualTimePos(time, unit, count);
    }
    point.index = CorrectCPIndex(slot);
    point.indexKind = GetCPIndexType(slot);
}

namespace Screen {

int GetScreenX(const CVLineStudy* tool, int time, int index, int kind)
{
    const CVGraphLayer* layer = tool->GetLayer();
    if (!layer)
        return 0;
    const int slot = tool->GetUncorrectedIndexByPosition(time, index, kind);
    const QRect& r = layer->rcLayer;
    // Multiplied before dividing, in 64 bits, so that rounding does not add up from slot to slot.
    // With 1000 pixels, 100 visible slots and first slot 50, slot 60 gives 10 * 1000 / 100 = 100,
    // and half a slot width then moves it to the slot's centre.
    const long long offset =
        layer->visibleSlots > 0 ? (long long)(slot - layer->firstSlot) * (r.right() - r.left() + 1) / layer->visibleSlots : 0;
    return int(float(r.left()) + layer->slotWidth * 0.5f + float(offset));
}

int GetScreenX(const CVLineStudy* tool, const lsPointShape& point)
{
    return GetScreenX(tool, point.time, point.index, point.indexKind);
}

int GetScreenY(const CVLineStudy* tool, float value)
{
    const CVGraphLayer* layer = tool->GetLayer();
    return layer ? layer->CalcY(value) : 0;
}

long GetLsTime(const CVLineStudy* tool, const QPoint& mouse)
{
    const CVGraphWidget* window = tool->GetWidget();
    if (!window || !tool->primitive)
        return -1;
    const long time = window->GetTimeScale()->GetPointTime(mouse);
    // At least 1, to keep the division below valid. The time is cut down to a whole step: 1000030
    // with a step of 60 becomes 16667 * 60 = 1000020.
    const int step = std::max(tool->primitive->GetTimeStep(), 1);
    return time / step * step;
}

float GetLsVal(const CVLineStudy* tool, const QPoint& mouse)
{
    const CVGraphLayer* layer = tool->GetLayer();
    return layer ? layer->CalcPrice(mouse.y()) : 0.0f;
}

float GetLsPos(const CVLineStudy* tool, const QPoint& mouse)
{
    if (!tool->primitive)
        return 0;
    const long time = GetLsTime(tool, mouse);
    // The -1 that GetLsTime gives without a window is turned into 0, so the series is not asked
    // for a negative time.
    return float(tool->primitive->GetTimeVirtualIndex(int(time < 0 ? 0 : time)));
}

} // namespace Screen
