// A value layer's own input: the value scales beside its area (auto button,
// double click, manual stretch), Delete for selected drawing tools and trade
// lines, double clicks on selected series, and the layer's submenu.
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QToolButton>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace {
// Looks the key up through the module's translation. English stands in when there is no module,
// when the lookup comes back empty, or when it merely echoes the key, so a menu never shows a raw
// key such as G0004.
QString text(const CVGraphModule* module, const char* key, const char* english)
{
    QString value = module ? module->tr(key) : QString();
    if (value.isEmpty() || value == QLatin1String(key))
        value = QLatin1String(english);
    return value;
}

// True while a drawing tool is being dragged or created. The mouse handlers then leave the scales
// alone, so one click cannot serve both a tool and a scale. A null window counts as not busy.
bool busyWithTools(const CVGraphWidget* window)
{
    return window && (window->m_bDraggingLS || window->m_bCreatingLS || window->m_pCreatingLS);
}

// After a request to the dealing module, whose dialog's loop may have taken
// the window, the area or the layer away: whether all three still stand.
bool stillStands(const QPointer<CVGraphWidget>& alive, CVGraphArea* area, const CVGraphLayer* layer)
{
    // The order matters: the area is dereferenced only after the window, still alive, has found it
    // among its own areas. The layer pointer is merely compared, never followed, so it may already
    // dangle.
    return alive && area && alive->FindArea(area) >= 0 &&
        std::find(area->layers().begin(), area->layers().end(), layer) != area->layers().end();
}
} // namespace

// Tells which half of which value scale a point lies on: 1 right upper, 2 right lower, 3 left
// upper, 4 left lower, 0 none. Without a window both widths are 0, so the answer is 0.
int CVGraphLayer::ZoneAt(const QPoint& at) const
{
    const CVGraphWidget* window = GetWidget();
    const int rw = window ? window->m_nRightScaleWidth : 0;
    const int lw = window ? window->m_nLeftScaleWidth : 0;
    const int left = rcLayer.left(), right = rcLayer.right(), top = rcLayer.top();
    // Integer halving: with top 10 and bottom 110, h is 50, so the upper half covers rows 10 to 59
    // and the lower 60 to 109. Row 110, left over from the odd height, belongs to neither.
    const int h = (rcLayer.bottom() + 1 - top) / 2;
    const bool upper = at.y() >= top && at.y() <= top + h - 1;
    const bool lower = at.y() >= top + h && at.y() <= top + 2 * h - 1;
    // The right strip begins on the layer's own last column, while the left strip ends one column
    // before the layer's first. A scale of width 0 matches no column.
    const bool onRight = at.x() >= right && at.x() <= right + rw - 1;
    const bool onLeft = at.x() >= left - lw && at.x() <= left - 1;
    if (onRight && upper)
        return 1;
    if (onRight && lower)
        return 2;
    if (onLeft && upper)
        return 3;
    if (onLeft && lower)
        return 4;
    return 0;
}

// Undoes a manual stretch: turns self-tuning on for the layer that owns the scale on the given
// side, then gives back the window options OnLMouseRelease put aside.
void CVGraphLayer::SwitchSelfTuningOn(bool rightScale)
{
    CVGraphWidget* window = GetWidget();
    if (m_area) {
        const int count = m_area->GetLayerCount();
        // Layer 0 owns the right scale and layer 1 the left one. A lone layer owns both, hence the
        // test on the count.
        CVGraphLayer* owner = m_area->LayerAt(rightScale || count == 1 ? 0 : 1);
        if (owner)
            owner->SetDataScaleSelfTuning(true);
    }
    if (autoAdjustSaved && window) {
        window->m_bTradeInSelftuning = savedTradeInSelfTuning;
        window->m_bCandleInSelftuning = savedCandleInSelfTuning;
        if (window->m_pSelfTuningButton)
            window->m_pSelfTuningButton->setChecked(window->m_bTradeInSelftuning);
        window->UpdatePropertyPage();
        // A page on screen shows the restored options only once shown again.
        CVGraphModule* module = window->module();
        if (module && module->SendCallback() && window->mainWindow()) {
            // The callback answers through this variable's address, so it starts at 0: a callback
            // that writes nothing means the page is not shown.
            int32_t shown = 0;
            module->SendCallback()(window->mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&window->page()),
                                   reinterpret_cast<FX_LPARAM>(&shown));
            if (shown)
                window->ShowPropertyPage();
        }
        // Clearing the flag lets the next stretch save the options afresh.
        autoAdjustSaved = false;
    }
    if (window)
        window->update();
}

void CVGraphLayer::mousePressEvent(QMouseEvent* event)
{
    if (busyWithTools(GetWidget()))
        return;
    const QPoint at = event->pos();
    const int zone = ZoneAt(at);
    // The auto button counts only while this layer is not self-tuning. Returning before scaleZone
    // is set keeps the following release from also stretching the scale.
    if ((zone == 1 || zone == 2) && !selfTuning && rcAutoRight.contains(at)) {
        SwitchSelfTuningOn(true);
        return;
    }
    if ((zone == 3 || zone == 4) && !selfTuning && rcAutoLeft.contains(at)) {
        SwitchSelfTuningOn(false);
        return;
    }
    // Only remembers where the press fell; the range itself changes on release, in
    // OnLMouseRelease.
    if (zone != 0)
        scaleZone = zone;
    zonePress = at;
}

void CVGraphLayer::mouseMoveEvent(QMouseEvent* event)
{
    CVGraphWidget* window = GetWidget();
    if (rcLayer.contains(event->pos())) {
        // The loop runs over a copy of the tool list, so a tool whose handler adds or removes
        // tools does not invalidate the iteration.
        for (CVPrimitive* primitive : m_primitives)
            for (CVLineStudy* tool : std::vector<CVLineStudy*>(primitive->lineStudies()))
                tool->mouseMoveEvent(event);
        if (window)
            for (CVLineStudy* tool : std::vector<CVLineStudy*>(window->GetAllExtendLineStudies()))
                tool->mouseMoveEvent(event);
    }
    // A move that reaches this layer drops the pending scale press, and a later release then finds
    // zone 0 and leaves the range alone.
    scaleZone = 0;
}

// Finishes a scale press by stretching the range about the far edge of the layer. It gets no
// event, so the end point is read from the cursor. The result is 1 on every path.
int CVGraphLayer::OnLMouseRelease()
{
    CVGraphWidget* window = GetWidget();
    const QPoint cur = ChartCursor::PositionIn(window);
    if (scaleZone == 0)
        return 1;
    const int index = GetIndex();
    const int count = m_area ? m_area->GetLayerCount() : 1;
    // The same ownership rule as in SwitchSelfTuningOn: right zones 1 and 2 belong to layer 0,
    // left zones 3 and 4 to layer 1, or to layer 0 when it is alone. Other layers just forget the
    // press.
    const bool mine = (scaleZone <= 2 && index == 0) || (scaleZone >= 3 && index == (count == 1 ? 0 : 1));
    if (!mine) {
        scaleZone = 0;
        return 1;
    }
    const bool upper = scaleZone == 1 || scaleZone == 3;
    const int pivot = upper ? rcLayer.bottom() : rcLayer.top();
    // A release on the pivot row would divide by zero, and one beyond it
    // would turn the scale upside down: the range stays as it was.
    const bool beyond = upper ? cur.y() >= pivot : cur.y() <= pivot;
    if (beyond) {
        scaleZone = 0;
        return 1;
    }
    // An upper press holds localMin and moves localMax. With bottom 110, range 0 to 100, a press
    // at 30 and a release at 60, the factor is -80 / -50 = 1.6 and localMax becomes 160. A lower
    // press mirrors this, holding localMax.
    if (upper)
        localMax = localMin + (localMax - localMin) * float(zonePress.y() - pivot) / float(cur.y() - pivot);
    else
        localMin = localMax - (localMax - localMin) * float(pivot - zonePress.y()) / float(pivot - cur.y());
    // Saved only on the first stretch. A second one would otherwise overwrite the saved options
    // with the false values set just below, and SwitchSelfTuningOn could not restore them.
    if (!autoAdjustSaved && window) {
        savedTradeInSelfTuning = window->m_bTradeInSelftuning;
        savedCandleInSelfTuning = window->m_bCandleInSelftuning;
        window->m_bTradeInSelftuning = false;
        window->m_bCandleInSelftuning = false;
        // The tool-bar button shows the option: it must not stay pressed.
        if (window->m_pSelfTuningButton)
            window->m_pSelfTuningButton->setChecked(false);
        autoAdjustSaved = true;
    }
    scaleZone = 0;
    return 1;
}

void CVGraphLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    CVGraphWidget* window = GetWidget();
    // The tools see the double click first, before the busy test, so a tool still being created or
    // dragged gets it too.
    for (CVPrimitive* primitive : m_primitives)
        for (CVLineStudy* tool : std::vector<CVLineStudy*>(primitive->lineStudies()))
            tool->mouseDblClickEvent(event);
    if (busyWithTools(window))
        return;
    const QPoint at = event->pos();
    CVGraphModule* module = window ? window->module() : nullptr;
    if (module) {
        // A selected trade line under the mouse takes the double click for itself: neither the
        // scales nor the selected series are looked at afterwards.
        CTradePrimitive* selected = module->trade().GetSelected();
        if (selected && selected->IsUnderMouse(at, this)) {
            // The request may run the dealing module's dialog, whose loop may
            // take the window, its area or this layer away.
            CVGraphArea* const area = m_area;
            // Both the guard and the area pointer must be taken before the request, since reading
            // m_area afterwards would already need this layer to exist.
            const QPointer<CVGraphWidget> alive(window);
            module->trade().GraphEventChange();
            if (!stillStands(alive, area, this))
                return;
            if (m_area)
                m_area->topEdgeDrag = 0;
            // The drag states are reset by hand so that no drag begun before the request carries
            // on after it.
            window->m_bZoomDrag = 0;
            window->m_bMovingLS = false;
            return;
        }
    }
    // Unlike the auto button, a double click works anywhere on the scale, whether or not
    // self-tuning is already on.
    const int zone = ZoneAt(at);
    if (zone == 1 || zone == 2)
        SwitchSelfTuningOn(true);
    else if (zone == 3 || zone == 4)
        SwitchSelfTuningOn(false);
    if (window && !window->m_bStatic)
        for (CVPrimitive* primitive : m_primitives) {
            if (!primitive->selected)
                continue;
            if (module)
                module->SendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, nullptr, nullptr);
            // Sent once for each selected series; one without an array passes null.
            window->SendMessageCore(CORE_SHOW_PROPERTY, primitive->array() ? primitive->array()->dpa : nullptr, nullptr);
        }
    // Forgets the scale press that came before, so the release ending the double click does not
    // stretch the range just set.
    scaleZone = 0;
}

void CVGraphLayer::keyPressEvent(QKeyEvent* event)
{
    CVGraphWidget* window = GetWidget();
    // Delete is ignored while a tool is being created, so nothing is removed from under the
    // unfinished tool.
    if (event->key() != Qt::Key_Delete || (window && (window->m_bCreatingLS || window->m_pCreatingLS)))
        return;
    CVGraphModule* module = window ? window->module() : nullptr;
    // Trade lines come before drawing tools, and one key press can serve both. A module is only
    // obtained from a window, so the window needs no further null test in this block.
    if (module && module->trade().HasLines()) {
        CTradeModule& trade = module->trade();
        // A request may run the dealing module's dialog, whose loop may take
        // the window, its area or this layer away: after a request nothing of
        // them is touched unless they still stand, this layer included.
        CVGraphArea* const area = m_area;
        const QPointer<CVGraphWidget> alive(window);
        const auto stands = [this, area, &alive] { return stillStands(alive, area, this); };
        bool positionDeleted = false;
        for (const CTradePosition* position : m_positions)
            if (position->selected) {
                positionDeleted = true;
                // A position that two layers show is asked to close once a key.
                if (window->m_setTradePositions.insert(position).second) {
                    trade.GraphEventDelete();
                    if (!stands())
                        return;
                }
                // Only the first selected position is handled per key press; the order loop below
                // stops likewise.
                break;
            }
        bool orderFound = false;
        for (CTradeOrder* order : m_orders) {
            if (!order->selected)
                continue;
            orderFound = true;
            // One request per order, however often Delete is pressed.
            if (window->m_setTradeOrders.insert(order).second) {
                trade.GraphEventDelete();
                if (!stands())
                    return;
            }
            break;
        }
        if (orderFound || positionDeleted)
            window->UpdateAllTradeData();
    }
    UpdatePrimitivesData();
    // A copy again, since deleting may change the layer's list. A selected series loses all its
    // tools, an unselected one only those selected themselves.
    for (CVPrimitive* primitive : std::vector<CVPrimitive*>(m_primitives)) {
        const auto& tools = primitive->lineStudies();
        // Backwards, because a deletion shifts the tools behind it: with 0 and 2 selected,
        // removing 2 first leaves index 0 valid.
        for (int i = int(tools.size()) - 1; i >= 0; --i)
            if (primitive->selected || tools[size_t(i)]->selected)
                primitive->DeleteLineStudy(i);
    }
}

// Builds this layer's submenu and adds it to the given menu, which is also its Qt parent and so
// destroys it in the end.
void CVGraphLayer::RightMouseMenu(QMenu* menu, const QPoint&) const
{
    if (!menu)
        return;
    CVGraphWidget* window = GetWidget();
    const CVGraphModule* module = window ? window->module() : GetGraphModule();
    auto* submenu = new QMenu(menu);
    // The method is const, but the actions call methods that change the layer.
    CVGraphLayer* self = const_cast<CVGraphLayer*>(this);
    for (CVPrimitive* primitive : m_primitives) {
        // A series with a primary indicator goes by its instrument's name, or by its own name when
        // it has no array. Others supply their own menu text.
        const QString name = primitive->indicator && primitive->indicator->primary()
                                 ? primitive->array() ? QString::fromUtf16(reinterpret_cast<const char16_t*>(
                                                            primitive->array()->instrument.name))
                                                      : primitive->name
                                 : primitive->GetMenuItemName();
        // The primitive is the receiver, so Qt drops these connections by itself if the series is
        // destroyed while the menu is open.
        QObject::connect(submenu->addAction(name), SIGNAL(triggered()), primitive, SLOT(OnChangeSelected()));
        QObject::connect(submenu->addAction(text(module, "G0004", "Change layer")), SIGNAL(triggered()), primitive,
                         SLOT(OnChangeLayer()));
        QObject::connect(submenu->addAction(QIcon(QStringLiteral(":/closesplit.png")), text(module, "C0015Delete", "Delete")),
                         SIGNAL(triggered()), primitive, SLOT(OnDeletePrimitive()));
    }
    if (!selfTuning) {
        submenu->addSeparator();
        QObject::connect(submenu->addAction(text(module, "G0007", "Data scale self-tuning")), &QAction::triggered,
                         submenu, [self] { self->OnSetAutoScalling(); });
    }
    // Ordering and deleting need a second layer, so the last layer of an area cannot be deleted
    // from here.
    if (m_area && m_area->GetLayerCount() > 1) {
        if (!submenu->actions().isEmpty())
            submenu->addSeparator();
        // The highest index is the front. Of three layers, index 2 gets no entry for the front and
        // index 0 none for the back.
        const int index = GetIndex();
        if (index != m_area->GetLayerCount() - 1)
            QObject::connect(submenu->addAction(text(module, "C0006BrngToFront", "Bring to the forefront")),
                             &QAction::triggered, submenu, [self] { self->OnBringToFront(); });
        if (index != 0)
            QObject::connect(submenu->addAction(text(module, "C0034SndToBack", "Send to back")), &QAction::triggered,
                             submenu, [self] { self->OnSendToBack(); });
        submenu->addSeparator();
        QObject::connect(submenu->addAction(QIcon(QStringLiteral(":/closesplit.png")), text(module, "G0009", "Delete layer")),
                         &QAction::triggered, submenu, [self] { self->OnDelete(); });
    }
    // An empty submenu is deleted at once rather than left as a hidden child of the menu.
    if (submenu->actions().isEmpty()) {
        delete submenu;
        return;
    }
    // Layers count from 0 inside but from 1 for the user.
    submenu->setTitle(text(module, "G0034", "Layer") + QStringLiteral(" %1").arg(GetIndex() + 1));
    menu->addMenu(submenu);
}

void CVGraphLayer::OnBringToFront()
{
    if (m_area)
        m_area->BringLayerToFront(GetIndex());
}

void CVGraphLayer::OnSendToBack()
{
    if (m_area)
        m_area->SendLayerToBack(GetIndex());
}

void CVGraphLayer::OnDelete()
{
    // Posted, not called, so the layer is not destroyed inside its own method; the area handles it
    // later from the event loop. Qt takes ownership of the event, which must therefore come from
    // the heap.
    if (m_area)
        QCoreApplication::postEvent(m_area, new CustomEvent(CustomEvent::DeleteObject, GetIndex(), nullptr));
}

// Acts on this very layer, whereas SwitchSelfTuningOn picks the layer by the side of the scale and
// also restores the saved options.
void CVGraphLayer::OnSetAutoScalling()
{
    SetDataScaleSelfTuning(true);
    if (CVGraphWidget* window = GetWidget())
        window->update();
}

void CVGraphLayer::DeleteLineStudyWithUndo(CVLineStudy* tool)
{
    CVGraphWidget* window = GetWidget();
    if (!tool)
        return;
    // The command must run before DeleteLS, while the tool still exists. If the factory yields
    // none, the tool is deleted all the same.
    if (std::unique_ptr<Command> command = CommandFactory::Instance().Create(0))
        command->Execute(0, window, nullptr, nullptr, nullptr);
    DeleteLS(tool);
}
