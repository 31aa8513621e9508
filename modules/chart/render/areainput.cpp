// What a chart area makes of the window's mouse and key events: tool
// creation and selection, series selection, trade-line selection, the
// top-edge resize, cursors, the cross cursor and the area's tool tip.
#include "modkit/records/chartrecords.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/textstatusbar.h"

#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {
// Whether some series of the window has more than one point.
bool windowHasSeries(const CVGraphWidget* window)
{
    for (int a = 0; a < window->GetAreaCount(); ++a)
        for (const CVGraphLayer* layer : window->GetArea(a)->layers())
            for (const CVPrimitive* primitive : layer->primitives())
                if (primitive->GetDataPointCount() > 1)
                    return true;
    return false;
}

// Tells whether two series show the same instrument and period. A series without an array matches
// nothing, not even another one without. The name is compared as raw bytes over its whole field,
// the symbol only up to its terminator.
bool sameSource(const CVPrimitive* a, const CVPrimitive* b)
{
    const fxDataPointArray* x = a->array();
    const fxDataPointArray* y = b->array();
    if (!x || !y)
        return false;
    return std::memcmp(x->instrument.name, y->instrument.name, sizeof(x->instrument.name)) == 0
        && std::strncmp(x->instrument.symbol, y->instrument.symbol, sizeof(x->instrument.symbol)) == 0
        && x->instrument.period.letter == y->instrument.period.letter
        && x->instrument.period.count == y->instrument.period.count;
}
} // namespace

// Offers the press in a fixed order: trade lines, a new tool, the tool being made, the existing
// tools, then the series. The first three can return early, and then neither the later steps nor
// the layers' own handlers see the press.
void CVGraphArea::mousePressEvent(QMouseEvent* event)
{
    CVGraphModule* module = GetModule();
    if (module)
        module->logText(QStringLiteral("CVGraphArea::mousePressEvent: start"));
    const QPoint at = event->pos();
    // A press outside the area is only handed to the layers; the current area and the selections
    // handled below stay as they are.
    if (!m_window || !rect.contains(at)) {
        for (CVGraphLayer* layer : m_layers)
            layer->mousePressEvent(event);
        if (module)
            module->logText(QStringLiteral("CVGraphArea::mousePressEvent: end"));
        return;
    }
    m_window->m_nCurrentArea = GetIndex();
    mwiStateLsButton state;
    // Zeroed first, so a field that getStateLSButton leaves unwritten reads as zero and the tool
    // button counts as not armed.
    std::memset(&state, 0, sizeof(state));
    m_window->getStateLSButton(state);
    const bool armed = state.state != 0;

    // Trade lines.
    if (module && (!armed || (m_window->m_bCreatingLS && !m_window->m_pCreatingLS))) {
        CTradeModule& trade = module->trade();
        bool pass = false;
        // Within one layer the positions are tried before the orders, and each line under the
        // mouse is passed to SelectOne. The search stops at the first layer after which the trade
        // module reports a selection.
        for (CVGraphLayer* layer : m_layers) {
            for (CTradePosition* position : layer->positions())
                if (position->IsUnderMouse(at, layer))
                    trade.SelectOne(position);
            for (CTradeOrder* order : layer->orders())
                if (order->IsUnderMouse(at, layer))
                    trade.SelectOne(order);
            if (trade.IsSomeSelected()) {
                // With a tool under construction and no armed button the trade line does not use
                // up the press: the break leads on to the deselecting loops and then to the tool
                // itself.
                if (!armed && m_window->m_pCreatingLS) {
                    pass = true;
                    break;
                }
                // Here the trade line takes the press, so the series are deselected and nothing
                // further down runs.
                module->DeselectAllPrimitives();
                return;
            }
        }
        (void)pass;
        // Only the flags of this area's own positions and orders are cleared; trade lines in other
        // areas are not visited.
        for (CVGraphLayer* layer : m_layers) {
            for (CTradePosition* position : layer->positions())
                position->selected = false;
            for (CTradeOrder* order : layer->orders())
                order->selected = false;
        }
    }

    // A new drawing tool.
    if (armed && !m_window->m_bCreatingLS && windowHasSeries(m_window) && !m_window->IsOtherWidgetCreatingLineStudy()) {
        m_window->SelectAllLS(false);
        // Without a base series no tool can be attached, and the press carries on below as an
        // ordinary one, though the tools have already been deselected.
        if (CVPrimitive* base = GetBasePrimitive()) {
            auto* tool = new CVLineStudy(base, state.lsInterface, state.name, at);
            // A tool the module refused, or dropped while it was made, is not kept.
            if (tool->createFailed)
                delete tool;
            else
                base->AddLineStudy(tool, -1);
            // Series are deselected in all areas of the window, not just in the one where the tool
            // starts.
            for (int a = 0; a < m_window->GetAreaCount(); ++a)
                for (CVGraphLayer* layer : m_window->GetArea(a)->layers())
                    for (CVPrimitive* primitive : layer->primitives())
                        primitive->SetSelected(false);
            return;
        }
    }
    // A tool that is still being made gets the press alone, so clicks that place its points cannot
    // select anything else.
    if (m_window->m_pCreatingLS) {
        m_window->m_pCreatingLS->mousePressEvent(event);
        return;
    }

    // Drawing tools.
    for (CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives())
            for (CVLineStudy* tool : std::vector<CVLineStudy*>(primitive->lineStudies()))
                tool->mousePressEvent(event);
    // Taken once into a local list, which serves both for passing on the press and for the hit
    // test further down. The loop above likewise walks a copy of each series' tools, so a handler
    // that changes the list does not upset the iteration.
    const std::vector<CVLineStudy*> extended = m_window->GetAllExtendLineStudies();
    for (CVLineStudy* tool : extended)
        tool->mousePressEvent(event);

    // The handlers above may already have selected a tool. Such a tool is preferred, and the hit
    // tests below run only when there is none.
    CVLineStudy* found = nullptr;
    bool extendedHit = false;
    for (CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives())
            for (CVLineStudy* tool : primitive->lineStudies())
                if (tool->selected) {
                    found = tool;
                    // Leaves only the loop over one series' tools. If several series have a
                    // selected tool, found ends up as the one from the last such series.
                    break;
                }
    if (!found) {
        // Walks backwards, so later layers, later series and later tools are tested first.
        for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
            const auto& list = (*layer)->primitives();
            for (auto primitive = list.rbegin(); primitive != list.rend(); ++primitive) {
                const auto& tools = (*primitive)->lineStudies();
                for (auto tool = tools.rbegin(); tool != tools.rend(); ++tool)
                    if ((*tool)->PtInLS(at)) {
                        (*tool)->SetSelected(true);
                        found = *tool;
                        // Ends the search within one series only, so each series under the mouse
                        // may have one tool selected here. Without Shift the step below then
                        // deselects all of the area's own tools but found.
                        break;
                    }
            }
        }
    }
    // Tools from GetAllExtendLineStudies are tried only when the area's own tools gave nothing. A
    // hit is remembered in extendedHit, because the end of the method treats it differently.
    if (!found) {
        for (CVLineStudy* tool : extended)
            if (tool->PtInLS(at)) {
                tool->SetSelected(true);
                found = tool;
                extendedHit = true;
                break;
            }
    }
    // Shift adds to the selection: other tools stay selected, the property call is skipped, and
    // series are tested even when a tool was hit.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (found && !shift)
        for (CVGraphLayer* layer : m_layers)
            for (CVPrimitive* primitive : layer->primitives())
                for (CVLineStudy* tool : primitive->lineStudies())
                    if (tool != found)
                        tool->SetSelected(false);
    if (!shift)
        for (CVGraphLayer* layer : m_layers)
            for (CVPrimitive* primitive : layer->primitives())
                for (CVLineStudy* tool : std::vector<CVLineStudy*>(primitive->lineStudies()))
                    if (tool->selected)
                        tool->ShowProperty();

    // Series.
    if (!found || shift) {
        // Filled from the last layer to the first, so the front entry belongs to the highest layer
        // that was hit.
        std::vector<CVPrimitive*> hits;
        for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
            const auto& list = (*layer)->primitives();
            for (auto primitive = list.rbegin(); primitive != list.rend(); ++primitive)
                if ((*layer)->IsPrimitiveUnderMouse(*primitive, at))
                    hits.push_back(*primitive);
        }
        // A series with view type 7 gives way to the first hit of another type. Hits of types 7,
        // 1, 7 become 1, 7, 7; if all are of type 7 the order stays.
        if (!hits.empty() && hits.front()->viewType == 7) {
            const auto other = std::find_if(hits.begin(), hits.end(), [](const CVPrimitive* p) { return p->viewType != 7; });
            if (other != hits.end())
                std::iter_swap(hits.begin(), other);
        }
        // The split cursor is what mouseMoveEvent shows over the top edge, so a press meant to
        // resize the area does not select a series as well.
        if (!hits.empty() && m_window->cursor().shape() != Qt::SplitVCursor) {
            // Alt selects just the one series that was hit. Without Alt a series that belongs to
            // an indicator is selected through that indicator.
            if (event->modifiers() & Qt::AltModifier)
                hits.front()->SetSelected(true);
            else if (hits.front()->indicator)
                hits.front()->indicator->Select(true);
            else
                hits.front()->SetSelected(true);
        }
    }

    // One selection per data source: the higher layer keeps it.
    std::vector<CVPrimitive*> shown;
    m_window->GetAreaPrimitives(this, shown, false);
    // Visits each pair once. The selected flags are read afresh for every pair, so a series
    // deselected in an earlier pair cannot knock out another.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            CVPrimitive* a = shown[i];
            CVPrimitive* b = shown[j];
            if (!a->selected || !b->selected || !sameSource(a, b))
                continue;
            // A series without a layer ranks as -1 and loses to one that has a layer. With layers
            // 0 and 2 the one on 2 stays selected; with equal indexes the first of the pair stays.
            const int la = a->GetLayer() ? a->GetLayer()->GetIndex() : -1;
            const int lb = b->GetLayer() ? b->GetLayer()->GetIndex() : -1;
            (la < lb ? a : b)->SetSelected(false);
        }

    // Since extendedHit is set together with found, found is not null here. The tool is selected
    // again after the window-wide call, whatever that call did to it, and then gets the press a
    // second time.
    if (extendedHit) {
        m_window->RemoveMultipleAreasSelect(this, true);
        found->SetSelected(true);
        found->mousePressEvent(event);
    } else {
        m_window->RemoveMultipleAreasSelect(this, false);
    }
    // The resize starts in the top five pixel rows: with the top at 100, a press at 104 starts it
    // and one at 105 does not. The flag holds until OnLMouseRelease clears it.
    if (event->button() == Qt::LeftButton && !topEdgeDrag && at.y() - rect.top() < 5)
        topEdgeDrag = 1;

    // The layers come last, when the selection of tools and series is settled.
    for (CVGraphLayer* layer : m_layers)
        layer->mousePressEvent(event);
    if (module)
        module->logText(QStringLiteral("CVGraphArea::mousePressEvent: end"));
}

void CVGraphArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_window)
        return;
    const QPoint at = event->pos();
    if (topEdgeDrag) {
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the full
        // height.
        const float span = float(rect.bottom() + 1 - rect.top());
        if (span > 0) {
            // The area's share of the window is scaled by its new height over the old one, with
            // the bottom edge fixed. With top 100, bottom 299 and the mouse at 150 the share
            // becomes 150 / 200, or 0.75, of what it was.
            m_window->ResizeArea(this, float(rect.bottom() + 1 - at.y()) / span * relativeHeight);
            m_window->repaint();
        }
    }
    // Widened by the window's left and right scales, so the layers also get moves over the scales.
    // Everything after the second rectangle test is for moves inside the area proper.
    QRect outer = rect;
    outer.setLeft(rect.left() - m_window->m_nLeftScaleWidth);
    outer.setRight(rect.right() + m_window->m_nRightScaleWidth);
    if (!outer.contains(at))
        return;
    // Near the left and right borders a horizontal split cursor is reset before the layers handle
    // the move, so a cursor they choose is not overwritten by this step. A running top-edge resize
    // is left alone.
    if (m_window->cursor().shape() == Qt::SplitHCursor && !topEdgeDrag
        && (at.x() - rect.left() < 2 || rect.right() - at.x() < 2))
        m_window->ResetCursor();
    for (CVGraphLayer* layer : m_layers)
        layer->mouseMoveEvent(event);
    if (!rect.contains(at))
        return;

    mwiStateLsButton state;
    std::memset(&state, 0, sizeof(state));
    m_window->getStateLSButton(state);
    // Becomes the layer of the first series met, so it is null when the area has no series, and
    // its list is not empty otherwise. Taking the front series further down relies on that.
    CVGraphLayer* first = nullptr;
    bool series = false;
    for (CVGraphLayer* layer : m_layers)
        for (const CVPrimitive* primitive : layer->primitives()) {
            if (!first)
                first = layer;
            // Asks about this area only, while the press handler's windowHasSeries accepts a
            // series in any area of the window.
            series = series || (primitive->array() && primitive->GetDataPointCount() > 1);
        }
    // With an armed tool the cursor tells whether a press can start it: forbidden without a usable
    // series here, a plain arrow while another widget is making a tool, the tool cursor otherwise.
    if (state.state != 0) {
        if (!series)
            m_window->setCursor(Qt::ForbiddenCursor);
        else if (m_window->IsOtherWidgetCreatingLineStudy())
            m_window->setCursor(Qt::ArrowCursor);
        else
            m_window->setCursor(QCursor(QPixmap(QStringLiteral(":/graphcusor.png")), 0, 0));
    } else if (GetIndex() != 0 && at.y() - rect.top() < 5 && at.x() - rect.left() > 2 && rect.right() - at.x() > 2) {
        // The area with index 0 never gets here, and the strip leaves out the pixels next to the
        // side borders, where the horizontal split cursor is handled.
        m_window->setCursor(Qt::SplitVCursor);
        m_window->m_bAreaBorderDrag = false;
        m_window->m_bOverSplitter = 1;
    } else if (m_window->m_bOverSplitter) {
        // The flag records that the split cursor was set by this method, so the cursor is reset
        // once on leaving the strip and not on every move.
        m_window->m_bOverSplitter = 0;
        m_window->ResetCursor();
    }

    CVGraphModule* module = GetModule();
    if (CTextStatusBar* bar = module ? module->statusBar() : nullptr) {
        if (first)
            bar->setTextStatusBar(m_window, first, at);
        else
            bar->clearTextStatusBar();
    }
    // The rest only fills the window's price and time labels for the cross cursor.
    if (!module || !module->IsCrossCursorMode())
        return;
    // With no series there is no price scale to read, so the labels are emptied instead of keeping
    // values from an earlier position.
    if (!first) {
        m_window->m_fCursorPriceY = 0;
        m_window->m_strCursorPrice.clear();
        m_window->m_strCursorTime.clear();
        m_window->m_clrCursorLabel = QColor(Qt::black);
        return;
    }
    const CVPrimitive* primitive = first->primitives().front();
    const float value = first->CalcPrice(at.y());
    const long time = m_window->GetTimeScale()->GetPointTime(at);
    // No time belongs to this point; the labels of the last good position stay.
    if (time == -1)
        return;
    // An untranslated key comes back as itself, so both that and an empty text fall back to the
    // built-in format.
    QString form = module->tr("G0ddMMyyyyhhmmss");
    if (form.isEmpty() || form == QLatin1String("G0ddMMyyyyhhmmss"))
        form = QStringLiteral("M/d/yyyy h:mm:ss");
    // The height is computed back from the price, so the label sits where the scale puts the price
    // it shows.
    m_window->m_fCursorPriceY = float(first->CalcY(value));
    m_window->m_strCursorPrice = QString::number(double(value), 'f', PriceDecimals(primitive->pointSize));
    // UTC and the C locale keep the system's time zone and language out of the label.
    m_window->m_strCursorTime = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), form);
    // A series whose indicator has a primary one is labelled in its second colour, all others in
    // their first.
    m_window->m_clrCursorLabel =
        primitive->indicator && primitive->indicator->primary() ? primitive->secondColor : primitive->firstColor;
}

// Ends a top-edge resize first, then lets the layers and the tools finish their drags, and runs a
// waiting command last. The result is 1 on every path.
int CVGraphArea::OnLMouseRelease()
{
    topEdgeDrag = 0;
    for (CVGraphLayer* layer : m_layers)
        layer->OnLMouseRelease();
    if (!m_window)
        return 1;
    for (CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives())
            for (CVLineStudy* tool : std::vector<CVLineStudy*>(primitive->lineStudies()))
                tool->mouseReleaseEvent();
    // Extended tools are released separately, as they need not be in the lists of this area's
    // series. The copies let a tool change the lists while it handles the release.
    for (CVLineStudy* tool : std::vector<CVLineStudy*>(m_window->GetAllExtendLineStudies()))
        tool->mouseReleaseEvent();
    // Taken after the layers and tools have handled the release, so a command that one of them
    // leaves pending runs at once. Ownership moves here, and the command is destroyed as soon as
    // it has run.
    if (std::unique_ptr<Command> command = TakePendingCommand()) {
        command->Execute(0, this, nullptr, nullptr, nullptr);
        command.reset();
        // The tools rebuild their shapes on the next paint.
        for (int a = 0; a < m_window->GetAreaCount(); ++a)
            for (CVGraphLayer* layer : m_window->GetArea(a)->layers())
                for (CVPrimitive* primitive : layer->primitives())
                    for (CVLineStudy* tool : primitive->lineStudies()) {
                        // The tool owns its saved form. The pointer is cleared after the delete so
                        // that nothing reads or frees it again; a null one is harmless to delete.
                        delete tool->savedForm;
                        tool->savedForm = nullptr;
                    }
    }
    return 1;
}

namespace {
// Whether the window that owned the area, or the area in it, went away
// while a layer's request ran the dealing module's dialog.
bool areaGone(const CVGraphArea* area, const CVGraphWidget* owner, const QPointer<CVGraphWidget>& window)
{
    // The QPointer turns null when the window is destroyed, so FindArea is called only on a living
    // window. An area that had no window to begin with is never reported as gone.
    return owner && (!window || window->FindArea(area) < 0);
}
} // namespace

void CVGraphArea::keyPressEvent(QKeyEvent* event)
{
    // A layer's Delete may ask the dealing module to close a trade, and its
    // dialog may take this area away, alone or with its window: then nothing
    // of it is touched, this object included.
    CVGraphWidget* const owner = m_window;
    // Window and guard are locals taken before the first layer runs. Once a layer has run,
    // m_window itself may not be read until the check has shown that this object still exists.
    const QPointer<CVGraphWidget> window(owner);
    const auto gone = [this, owner, &window] { return areaGone(this, owner, window); };
    // Runs over a copy because a layer's handler may change m_layers. Each layer is looked up in
    // the live list again before it is called, since an earlier one may have caused its removal.
    for (CVGraphLayer* layer : std::vector<CVGraphLayer*>(m_layers)) {
        if (gone())
            return;
        if (std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end())
            layer->keyPressEvent(event);
    }
    // Checked once more because the loop tests only before each call, and the last layer's call
    // may have taken the area away.
    if (gone())
        return;
    // The key may have removed the last content of a layer, so the cleanup waits until all layers
    // have handled it.
    if (event->key() == Qt::Key_Delete)
        DeleteUnusedLayers();
}

void CVGraphArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A layer's double click on a trade line asks the dealing module to
    // change its limits, and its dialog may take this area away.
    CVGraphWidget* const owner = m_window;
    // Guarded in the same way as keyPressEvent. No check follows the loop, since nothing of the
    // area is touched after it.
    const QPointer<CVGraphWidget> window(owner);
    for (CVGraphLayer* layer : std::vector<CVGraphLayer*>(m_layers)) {
        if (areaGone(this, owner, window))
            return;
        if (std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end())
            layer->mouseDoubleClickEvent(event);
    }
}

QString CVGraphArea::GetToolTipInfo(const QPoint& point)
{
    QString text;
    for (CVGraphLayer* layer : m_layers) {
        const QString piece = layer->GetToolTipInfo(point);
        if (piece.isEmpty())
            continue;
        // The blank line goes only between two pieces. Layers that answer A, nothing and B give A,
        // a blank line and B.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += piece;
    }
    return text;
}

void CVGraphArea::RightMouseMenu(QMenu* menu, const QPoint& point)
{
    if (!menu)
        return;
    // The menu passed in is the parent and would own the submenu even if it were never shown, so
    // an empty one has to be deleted explicitly below.
    auto* submenu = new QMenu(menu);
    for (const CVGraphLayer* layer : m_layers)
        layer->RightMouseMenu(submenu, point);
    bool separated = false;
    for (const CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives())
            for (CVLineStudy* tool : primitive->lineStudies()) {
                // Added only when the first tool turns up, so an area without tools gets no
                // separator.
                if (!separated) {
                    submenu->addSeparator();
                    separated = true;
                }
                tool->RightMouseMenu(submenu, point);
            }
    // Separators do not count as content; a submenu holding nothing else is dropped.
    bool any = false;
    for (const QAction* action : submenu->actions())
        any = any || !action->isSeparator();
    if (!any) {
        delete submenu;
        return;
    }
    const CVGraphModule* module = GetModule();
    QString title = module ? module->tr("G0017") : QString();
    if (title.isEmpty() || title == QLatin1String("G0017"))
        title = QStringLiteral("Chart area");
    // Areas are counted from 0 but shown from 1, so index 0 reads "Chart area 1". The number is
    // filled into the suffix alone, so a percent sign in a translated title is left as it is.
    submenu->setTitle(title + QStringLiteral(" %1").arg(GetIndex() + 1));
    menu->addMenu(submenu);
}

// Returns a reference to one shared function, so assigning to it replaces the test for all areas.
// The default relies on Qt giving a null source for a drag from another application.
std::function<bool(const QDropEvent*)>& CVGraphArea::inProcessCheck()
{
    static std::function<bool(const QDropEvent*)> check = [](const QDropEvent* event) {
        return event && event->source() != nullptr;
    };
    return check;
}

// Takes a drop inside the area, or anywhere if this is the current area. The record is checked
// completely before any series moves, then the series are moved between layers, or handed to
// DropFromOtherWindow when they come from another window.
void CVGraphArea::DropEvent(const QDropEvent* event, const QPoint& point)
{
    if (!event || !m_window || (m_window->m_nCurrentArea != GetIndex() && !rect.contains(point)))
        return;
    const QMimeData* mime = event->mimeData();
    // The records carry addresses: only a drag of this process is read.
    if (!mime || !mime->hasFormat(QLatin1String(DragFormatPrimitive)) || !inProcessCheck()(event))
        return;
    const QByteArray data = mime->data(QLatin1String(DragFormatPrimitive));
    dragPrimitiveHeader head;
    if (size_t(data.size()) < sizeof(head))
        return;
    // Copied out because the bytes of the array need not be aligned for the structure.
    std::memcpy(&head, data.constData(), sizeof(head));
    // The count must be positive before it is cast, as a negative one would turn into a huge
    // unsigned value. The size is computed in 64 bits; extra bytes at the end are allowed.
    if (head.count <= 0 || quint64(data.size()) < sizeof(head) + quint64(head.count) * sizeof(dragPrimitiveEntry))
        return;
    // The source window must be one of the module's, compared by address before any use.
    CVGraphModule* module = GetModule();
    CVGraphWidget* source = nullptr;
    if (module)
        for (CVGraphWidget* window : module->widgets())
            if (static_cast<void*>(window) == head.sourceWindow)
                source = window;
    // Covers the case of no module, or of a module that does not list this window.
    if (!source && static_cast<void*>(m_window) == head.sourceWindow)
        source = m_window;
    if (!source)
        return;
    // Each entry's array must be one the source window shows; only then is it used.
    std::vector<CVPrimitive*> dragged;
    for (int i = 0; i < head.count; ++i) {
        dragPrimitiveEntry entry;
        std::memcpy(&entry, data.constData() + sizeof(head) + size_t(i) * sizeof(entry), sizeof(entry));
        CVPrimitive* shown = nullptr;
        for (int a = 0; a < source->GetAreaCount() && !shown; ++a)
            for (CVGraphLayer* layer : source->GetArea(a)->layers())
                for (CVPrimitive* primitive : layer->primitives())
                    if (primitive->array() && static_cast<void*>(primitive->array()) == entry.description)
                        shown = primitive;
        // One unknown entry rejects the whole drop, and nothing has been moved yet.
        if (!shown)
            return;
        // Entries are kept in record order, so dragged[i] belongs to entry i; DropFromOtherWindow
        // depends on this when it reads entries again.
        dragged.push_back(shown);
    }
    if (source != m_window) {
        DropFromOtherWindow(source, head, data, dragged);
        return;
    }
    // The count is at least 1, so front() is valid. Series without an indicator compare equal to
    // each other here.
    const bool oneSource = std::all_of(dragged.begin(), dragged.end(),
                                       [&](const CVPrimitive* p) { return p->indicator == dragged.front()->indicator; });
    auto layerShowing = [this](const CVIndicator* indicator) -> CVGraphLayer* {
        for (CVGraphLayer* layer : m_layers)
            for (const CVPrimitive* primitive : layer->primitives())
                if (indicator && primitive->indicator == indicator)
                    return layer;
        return nullptr;
    };
    CVGraphLayer* common = nullptr;
    if (oneSource) {
        // Series of one indicator move together. GetLayer is asked with the index of the layer
        // already showing that indicator, or with -1 if this area has none.
        CVGraphLayer* showing = layerShowing(dragged.front()->indicator);
        common = GetLayer(showing ? showing->GetIndex() : -1, dragged.front()->caption);
        if (!common)
            return;
    }
    for (CVPrimitive* primitive : dragged) {
        CVGraphLayer* target = common ? common : layerShowing(primitive->indicator);
        // In a mixed drag each series goes to the layer that shows its indicator, or to a new
        // layer of its own.
        if (!target) {
            const int index = m_window->CreateLayer(GetIndex());
            target = LayerAt(index);
        }
        if (!target)
            continue;
        primitive->SetLayer(target);
        primitive->SetSelected(false);
    }
    // Unused layers go first, so the refresh below runs only on layers that remain.
    DeleteUnusedLayers();
    for (CVGraphLayer* layer : m_layers)
        layer->UpdatePrimitivesData();
    m_window->UpdateScaleWidth();
}


// Recreates the dragged series in this window from the source's arrays, then reports each one
// placed so that the source can give it up. DropEvent must have checked the record and matched
// every entry before this is called.
void CVGraphArea::DropFromOtherWindow(CVGraphWidget* source, const dragPrimitiveHeader& head, const QByteArray& data,
                                      const std::vector<CVPrimitive*>& dragged)
{
    CVGraphModule* module = GetModule();
    // The source hears back through the chart component the record names: ours, as the window is ours.
    if (!module || !module->OwnInterface() || head.sourceModule != module->OwnInterface())
        return;
    auto layerShowing = [this](const CVIndicator* indicator) -> CVGraphLayer* {
        for (CVGraphLayer* layer : m_layers)
            for (const CVPrimitive* primitive : layer->primitives())
                if (indicator && primitive->indicator == indicator)
                    return layer;
        return nullptr;
    };
    auto newLayer = [this]() { return LayerAt(m_window->CreateLayer(GetIndex())); };
    // Holds the entry numbers that were placed. An entry skipped by a continue is not reported, so
    // the source is not told to give it up.
    std::vector<size_t> taken;
    for (size_t i = 0; i < dragged.size(); ++i) {
        const CVPrimitive* shown = dragged[i];
        fxDataPointArray* line = shown->array();
        // The indicator's handle identifies the data; a series without one falls back on the
        // handle stored in its array.
        void* handle = shown->indicator && shown->indicator->GetHandle() ? shown->indicator->GetHandle() : line->dpa;
        // The number of series under all indicators of this window, counted anew for each entry:
        // indicators with 2 and 1 series give 3.
        int sequence = 0;
        for (const CVIndicator* other : m_window->m_indicators)
            sequence += int(other->primitives().size());
        CVPrimitive* placed = nullptr;
        // Three cases follow: the window already has the line and restores it, has the indicator
        // but not the line and adds it, or has neither and creates both.
        if (CVIndicator* held = m_window->FindIndicator(handle)) {
            CVGraphLayer* target = layerShowing(held);
            if (!target)
                target = newLayer();
            if (!target)
                continue;
            placed = held->FindByLineIndex(shown->lineIndex);
            if (placed) {
                const auto& list = held->primitives();
                // RestorePrimitive wants a position in the indicator's list, not a pointer, so the
                // position is worked out from the list.
                held->RestorePrimitive(int(std::find(list.begin(), list.end(), placed) - list.begin()));
                placed->SetLayer(target);
            } else {
                placed = held->AddPrimitive(target, sequence, shown->lineIndex, PrimitiveViewOfLine(line));
                // A layer made for this entry may now be left without a series; the cleanup at the
                // end takes care of it.
                if (!placed)
                    continue;
                placed->sourceHandle = handle;
                placed->CreatePrimitive(line);
                placed->SyncInternalData();
                held->RequestLS();
            }
        } else {
            // A static window takes no new indicators, though lines of indicators it already holds
            // are accepted above.
            if (m_window->m_bStatic)
                continue;
            CVGraphLayer* target = newLayer();
            if (!target)
                continue;
            CVIndicator* added = m_window->AddIndicator(handle);
            placed = added ? added->AddPrimitive(target, sequence, shown->lineIndex, PrimitiveViewOfLine(line)) : nullptr;
            if (!placed) {
                // Undoes the indicator just added, which would otherwise stay in the window
                // without a series.
                if (added)
                    m_window->RemoveIndicator(added);
                continue;
            }
            placed->sourceHandle = handle;
            placed->CreatePrimitive(line);
            placed->SyncExNameData();
            placed->SyncInternalData();
            // Subscription and requests wait until the series exists, so the answers have
            // something to apply to.
            m_window->SubscribeIndicator(handle);
            added->RequestLinks();
            added->RequestHLines();
            added->RequestLS();
        }
        placed->SetSelected(false);
        taken.push_back(i);
    }
    // Each entry taken goes back to its window, which gives up what moved here.
    for (size_t i : taken) {
        dragPrimitiveEntry copy;
        // The callback gets the address of this local copy, which is valid only during the call.
        std::memcpy(&copy, data.constData() + sizeof(head) + i * sizeof(copy), sizeof(copy));
        if (module->SendCallback())
            module->SendCallback()(module->OwnInterface(), FX_WINDOWCOMPONENT_DND_ACCEPT,
                                   reinterpret_cast<FX_WPARAM>(source), reinterpret_cast<FX_LPARAM>(&copy));
    }
    DeleteUnusedLayers();
    for (CVGraphLayer* layer : m_layers)
        layer->UpdatePrimitivesData();
    m_window->m_bUpdatePrimitivePositions = true;
    m_window->UpdateScaleWidth();
}

