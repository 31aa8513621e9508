// The chart window's share of the mouse, the keys and the module's custom
// events: tool construction, zoom marking, the picture button, cursor shapes
// and tool tips. What concerns single objects is left to the areas.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/dropcustomevent.h"
#include "modules/chart/window/likewidget.h"
#include "modules/chart/window/linestudy.h"

#include "modkit/gui/fxmessagebox.h"

#include <QCursor>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
// A marked range zooms from ten slots on (last - first of at least 9).
constexpr int kLeastMarkedSpan = 9;

// The hot spot 0, 0 makes the top left pixel of the picture the point that clicks. A QPixmap needs
// a running GUI application, so the cursor is built on call and not as a constant beside the
// others.
QCursor drawingCursor()
{
    return QCursor(QPixmap(QStringLiteral(":/graphcusor.png")), 0, 0);
}

// Guards a handler: Qt aborts on an exception crossing its event loop.
template <class Body>
void guarded(CVGraphModule* module, const char* name, Body body)
{
    // A return inside the body leaves only the body, so the caller goes on after guarded(). A
    // throw skips the rest of the body, is logged when there is a module, and goes no further;
    // what the body had already changed is not rolled back.
    try {
        body();
    } catch (...) {
        if (module)
            module->logText(QStringLiteral("Unknown throw in <CVGraphWidget::") + QLatin1String(name));
    }
}
} // namespace


// Takes a point in window coordinates, while QCursor::setPos wants global ones. When m_movePointer
// is set it gets the global point and the real pointer stays where it is.
void CVGraphWidget::MovePointer(const QPoint& local)
{
    const QPoint global = mapToGlobal(local);
    if (m_movePointer)
        m_movePointer(global);
    else
        QCursor::setPos(global);
}

// Turns a window x into a slot index of the data, which is the first visible slot plus the share
// of the layer's width left of x. mousePressEvent and mouseMoveEvent store the result as the two
// ends of a zoom range. Without a layer it gives -1, which ZoomToMarkedRange refuses.
int CVGraphWidget::ZoomSlotAt(int x) const
{
    const CVGraphLayer* layer = GetAnyPrimitiveLayer();
    if (!layer)
        return -1;
    const QRect& rect = layer->rcLayer;
    // QRect::right() is left + width - 1, hence the + 1.
    const int width = rect.right() - rect.left() + 1;
    if (width <= 0)
        return layer->firstSlot;
    // Half a slot is added before the division. With 100 visible slots of width 5 in a layer 500
    // wide, x at 250 from the left gives 100 * 252.5 / 500 = 50.5, so slot 50; with firstSlot 200
    // the result is 250.
    int slot = int(layer->visibleSlots * (x - rect.left() + 0.5 * layer->slotWidth) / width);
    // An x outside the layer is held to its ends. Both ends are included: in the example above the
    // right edge, 499 from the left, gives 100.3 and so 100.
    slot = std::max(0, std::min(slot, layer->visibleSlots));
    return slot + layer->firstSlot;
}

// Ends a zoom drag and, when the range is long enough, makes it the visible page. The drag flag is
// cleared before the checks, so a range that is refused ends the drag too.
void CVGraphWidget::ZoomToMarkedRange()
{
    m_bZoomDrag = 0;
    // The drag may have gone from right to left, so the ends are put in order first. A -1 from
    // ZoomSlotAt at either end becomes the smaller one and is caught by first < 0.
    int first = std::min(m_nZoomFirst, m_nZoomLast);
    int last = std::max(m_nZoomFirst, m_nZoomLast);
    if (last - first < kLeastMarkedSpan || !m_pScrollBar || first < 0)
        return;
    // Called after the checks and before the page and the scroll value change: a drag too short to
    // zoom records nothing, and a real one is recorded while the old view still stands.
    RecordZoomUndo(2);
    // Both ends belong to the page: slots 120 to 129 have a span of 9, just enough, and make a
    // page of 10. The scroll value applied is then 130, the slot after the last marked one.
    const int page = last - first + 1;
    m_pScrollBar->m_nScreenDataPoints = page;
    m_pScrollBar->setPageStep(page);
    ApplyScrollValue(last + 1);
    m_bAutoZoomOut = 0;
    // Automatic scrolling is off during the page update and the second ApplyScrollValue, so that
    // it has no part in where the marked range lands. The user's setting is put back at the end.
    const bool autoScroll = m_timeScale.autoScroll;
    m_timeScale.autoScroll = false;
    UpdatePagePositions(ScreenDataPointsNotUpdate());
    ApplyScrollValue(last + 1);
    m_timeScale.autoScroll = autoScroll;
}

bool CVGraphWidget::OverAreaBorder() const
{
    return m_bOverSplitter != 0;
}

// A left press goes to the selection, then to the trades and then to the areas; what the areas
// leave selected decides between showing properties and starting a zoom. A right press cancels a
// tool under construction or notes the area under the pointer.
void CVGraphWidget::mousePressEvent(QMouseEvent* event)
{
    guarded(m_module, "mousePressEvent", [&] {
        if (m_bLoading || !event)
            return;
        trace("CVGraphWidget::mousePressEvent: start", __LINE__);
        if (m_bStatic) {
            // The module's own focus request makes it the current window.
            if (m_module && m_module->SendCallback() && m_ownInterface)
                m_module->SendCallback()(m_ownInterface, FX_WINDOWCOMPONENT_TAKE_FOCUS, reinterpret_cast<FX_WPARAM>(this),
                                         0);
        } else {
            setFocus(Qt::MouseFocusReason);
        }
        // Comes before the choices below, since m_nPrimitiveCount decides there whether a zoom may
        // start.
        UpdatePrimitiveCount();
        const QPoint point = event->pos();
        if (event->button() == Qt::LeftButton) {
            // With no tool in hand, a press without Shift or Ctrl clears the selection before the
            // areas see it, so what is selected afterwards comes from this press. With either key
            // the earlier selection stays and can grow.
            if (!m_pCreatingLS && !m_bLSButtonState) {
                if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
                    SelectAllPrimitives(false);
            } else if (m_pCreatingLS && m_bLSButtonState) {
                clearStateLSButton();
            }
            if (m_module) {
                m_module->trade().SelectAll(false);
                // A press on a line's marker at the layer's edge stretches the scale to it.
                if (OnTradeEdgeMarker(point))
                    OnBnClickedTradeTuning();
            }
            // A copy: an area's press may delete areas of the window.
            const std::vector<CVGraphArea*> areas = m_vAreas;
            // Each pointer of the copy is looked up in the live list before it is used. The lookup
            // compares addresses only, so an area deleted by an earlier one's press is skipped
            // without being read.
            for (CVGraphArea* area : areas)
                if (std::find(m_vAreas.begin(), m_vAreas.end(), area) != m_vAreas.end())
                    area->mousePressEvent(event);
            // While a tool is under construction the press ends here: no properties are shown, no
            // zoom starts and the scroll bar is disabled. The next left press that finds no tool
            // at this point enables it again.
            if (m_pCreatingLS || m_bCreatingLS) {
                if (m_pScrollBar)
                    m_pScrollBar->setEnabled(false);
                trace("CVGraphWidget::mousePressEvent: finish", __LINE__);
                return;
            }
            if (m_pScrollBar)
                m_pScrollBar->setEnabled(true);
            std::vector<CVPrimitive*> selected;
            // Properties are asked for once per indicator, however many of its primitives are
            // selected: three selected primitives of one indicator send one message.
            if (GetSelectedPrimitives(selected, false) > 0) {
                m_bInputRedraw = true;
                std::vector<CVIndicator*> shown;
                for (CVPrimitive* primitive : selected) {
                    CVIndicator* source = primitive->indicator;
                    if (!source || std::find(shown.begin(), shown.end(), source) != shown.end())
                        continue;
                    // Entered before the tester check, so an indicator that is passed over is not
                    // searched again for its next selected primitive.
                    shown.push_back(source);
                    const auto& list = source->primitives();
                    // A single tester primitive holds the message back for the whole indicator,
                    // even when the selected primitive is another one.
                    if (std::any_of(list.begin(), list.end(), [](const CVPrimitive* p) { return p->tester; }))
                        continue;
                    SendMessageCore(CORE_SHOW_PROPERTY, source->GetHandle(), nullptr);
                }
            } else {
                m_bInputRedraw = false;
                // A zoom starts only when nothing is selected, there is something to zoom and the
                // pointer is not on a border between areas. The layer check keeps ZoomSlotAt from
                // returning -1 here.
                if (m_nPrimitiveCount > 0 && !OverAreaBorder() && GetAnyPrimitiveLayer()) {
                    m_bZoomDrag = 1;
                    // Both ends start on the same slot, so a click without a move has a span of 0
                    // and zooms nothing on release.
                    m_nZoomFirst = m_nZoomLast = ZoomSlotAt(point.x());
                }
            }
            if (m_module)
                m_module->UpdateAllTradeData();
            if (m_pViewQuotesButton && m_pViewQuotesButton->rect().contains(point)) {
                if (m_module && (m_module->gameMode() || m_module->competitionMode()))
                    m_pViewQuotesButton->setVisible(false);
                // A button that is not shown takes no press: the press stays with
                // the tool or zoom it began, whose drag the release would end.
                if (m_module && m_module->showHistory() && m_pViewQuotesButton->isVisible()) {
                    m_pViewQuotesButton->mousePressEvent(event);
                    // The release handler gets the press event itself. Its button() is the left
                    // one, so it takes the left branch; a zoom begun by this press still has a
                    // span of 0 and ends without effect.
                    mouseReleaseEvent(event);
                }
            }
        } else if (event->button() == Qt::RightButton) {
            if (m_pCreatingLS || m_bCreatingLS) {
                CancelCreatingLS();
            } else {
                // Searched from the last area to the first, so where rectangles overlap the higher
                // index wins. When no area holds the point, m_nCurrentArea keeps its value.
                for (int i = GetAreaCount() - 1; i >= 0; --i)
                    if (m_vAreas[size_t(i)]->rect.contains(point)) {
                        m_nCurrentArea = i;
                        break;
                    }
            }
        }
        trace("CVGraphWidget::mousePressEvent: finish", __LINE__);
    });
}

// First ends a drag whose release was missed, then holds the pointer in the plot while a tool is
// drawn or moved, then hands the move to the base class, the zoom range, the areas and the quotes
// button.
void CVGraphWidget::mouseMoveEvent(QMouseEvent* event)
{
    guarded(m_module, "mouseMoveEvent", [&] {
        if (!event)
            return;
        // A drag whose release went elsewhere (a dialog opened, the button came
        // up outside, the dragged tool went) ends at the first move without the
        // button: the tools take the release they missed, the zoom range marked
        // since the press is dropped unused, and keys, menus, tool tips and the
        // pointer are free again.
        if ((m_bMovingLS || m_bZoomDrag) && !(event->buttons() & Qt::LeftButton)) {
            m_bDraggingLS = false;
            m_bZoomDrag = 0;
            // The areas get their release only when a tool was moving, so m_bMovingLS must be read
            // here and cleared after the loop. The loop runs over a copy, which lives until the
            // loop ends.
            if (m_bMovingLS)
                for (CVGraphArea* area : std::vector<CVGraphArea*>(m_vAreas))
                    area->OnLMouseRelease();
            m_bMovingLS = false;
            m_bMovedLS = false;
            update();
        }
        const QPoint point = event->pos();
        const int w = width(), h = height();
        // Qt goes on sending moves to the window while a button is held, also from outside it.
        // Those end here, after the clean-up above but before any tool or zoom follows them.
        if (point.x() < 0 || point.x() > w || point.y() < 0 || point.y() > h)
            return;
        // Only the pointer is moved back; the event handed on below keeps its own position. In a
        // window 800 wide with a right scale of 60, x 745 is beyond 739 and is held at 738. In one
        // 600 high, y 580 is held at 559.
        if (m_pCreatingLS || m_bCreatingLS || m_bMovingLS) {
            QPoint held = point;
            if (held.x() > w - 1 - m_nRightScaleWidth)
                held.setX(w - 2 - m_nRightScaleWidth);
            if (held.x() < m_nLeftScaleWidth)
                held.setX(m_nLeftScaleWidth);
            if (held.y() > h - 41)
                held.setY(h - 41);
            if (held != point)
                MovePointer(held);
        }
        // Tested this late so that a missed release is dealt with even while the chart is loading.
        if (m_bLoading)
            return;
        CSimpleGUIWidget::mouseMoveEvent(event);
        // A moving tool takes precedence over the zoom range. The far end of the range follows the
        // pointer, and ZoomSlotAt keeps it within the layer when the pointer is past its edge.
        if (!m_bMovingLS && m_bZoomDrag) {
            const CVGraphLayer* layer = GetAnyPrimitiveLayer();
            if (layer && layer->visibleSlots > 0) {
                m_nZoomLast = ZoomSlotAt(point.x());
                if (m_nZoomLast != m_nZoomFirst)
                    update();
            }
        }
        for (CVGraphArea* area : m_vAreas)
            area->mouseMoveEvent(event);
        const bool inPlot = point.x() >= m_nLeftScaleWidth && point.x() <= w - 1 - m_nRightScaleWidth &&
                            point.y() >= 15 && point.y() <= h - 41;
        if (!inPlot && m_module && m_module->timerTick())
            m_module->clearTimerTick();
        // Off the plot the status-bar field keeps its last texts.
        if (m_module && m_module->IsCrossCursorMode() && !m_bZoomDrag)
            update();
        if (m_bDraggingLS && !m_vAreas.empty())
            update();
        if (m_pViewQuotesButton)
            m_pViewQuotesButton->mouseMoveEvent(event);
    });
}

// Does nothing while a tool is under construction. A left release ends the drags, the zoom before
// the areas' own release; a right release opens the context menu unless a tool is being moved.
void CVGraphWidget::mouseReleaseEvent(QMouseEvent* event)
{
    guarded(m_module, "mouseReleaseEvent", [&] {
        if (m_bLoading || !event || m_pCreatingLS || m_bCreatingLS)
            return;
        trace("CVGraphWidget::mouseReleaseEvent: start", __LINE__);
        if (event->button() == Qt::LeftButton) {
            m_bDraggingLS = false;
            if (m_bZoomDrag)
                ZoomToMarkedRange();
            for (CVGraphArea* area : m_vAreas)
                area->OnLMouseRelease();
            trace("update", __LINE__);
            update();
        } else if (event->button() == Qt::RightButton && !m_bMovingLS) {
            QMenu* menu = NewContextMenu();
            RightMouseMenu(menu, event->pos());
        }
        trace("CVGraphWidget::mouseReleaseEvent: finish", __LINE__);
    });
}

// Over an order this runs its order entry; elsewhere it adds a position for the first account and
// instrument. It needs at least one account and one indicator.
void CVGraphWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    guarded(m_module, "mouseDoubleClickEvent", [&] {
        if (m_bLoading || !event || m_bMovingLS)
            return;
        // Of the tools under construction, only a PolyLine keeps the double click from reaching
        // the trades.
        if (m_pCreatingLS && std::strcmp(m_pCreatingLS->kindName, "PolyLine") == 0)
            return;
        if (!m_module || m_module->trade().accounts().empty() || m_indicators.empty())
            return;
        CTradeModule& trade = m_module->trade();
        const QPoint point = event->pos();
        bool onOrder = false;
        for (CVGraphArea* area : m_vAreas) {
            for (CVGraphLayer* layer : area->layers())
                for (CTradeOrder* order : layer->orders())
                    if (order->Contains(point, layer) || order->IsAbovePicture(point, layer)) {
                        // This break leaves only the orders of one layer. The other layers of the
                        // area are still gone through, which changes nothing because onOrder is
                        // never set back; the check after them stops the areas.
                        onOrder = true;
                        break;
                    }
            if (onOrder)
                break;
        }
        if (onOrder) {
            m_vAccountActions.clear();
            if (!trade.dealingInterfaces().empty()) {
                const QStringList instruments = TradeInstrumentsOfArea();
                // Entries come in pairs, 0 and then 1, for each account and instrument: two
                // accounts with two instruments give eight. The order matters, because the call
                // below picks its entry by number.
                for (int i = 0; i < int(trade.accounts().size()); ++i)
                    for (const QString& instrument : instruments) {
                        m_vAccountActions.push_back({trade.GetAccName(i), instrument, 0});
                        m_vAccountActions.push_back({trade.GetAccName(i), instrument, 1});
                    }
            }
            // The order entry of the first account and instrument.
            activatedComponentMenu(1);
            return;
        }
        // The byte arrays are named locals because AddPosition gets bare pointers into them; they
        // must outlive the call.
        const QByteArray account = trade.GetAccName(0).toLocal8Bit();
        const QByteArray instrument = FirstTradeInstrument();
        fxdChangePos record;
        trade.AddPosition(account.constData(), instrument.constData(), true, record);
    });
}

// Tells only that a marker was hit, not which one. Trades with offscreen 0 are passed over without
// asking Contains, so a press on a line within the scale's range does not stretch it.
bool CVGraphWidget::OnTradeEdgeMarker(const QPoint& point) const
{
    // Positions first; an order counts only when no position does.
    for (int pass = 0; pass < 2; ++pass)
        for (CVGraphArea* area : m_vAreas)
            for (CVGraphLayer* layer : area->layers()) {
                if (pass == 0) {
                    for (const CTradePosition* position : layer->positions())
                        if (position->offscreen != 0 && position->Contains(point, layer))
                            return true;
                } else {
                    for (const CTradeOrder* order : layer->orders())
                        if (order->offscreen != 0 && order->Contains(point, layer))
                            return true;
                }
            }
    return false;
}

// The key does its own work in the switch, is then offered to the areas, and last comes one update
// whose kind depends on the key.
void CVGraphWidget::keyPressEvent(QKeyEvent* event)
{
    guarded(m_module, "keyPressEvent", [&] {
        if (!event || m_bLoading)
            return;
        trace("CVGraphWidget::keyPressEvent: start", __LINE__);
        // While a tool is under construction Escape cancels it and every other key is swallowed;
        // the areas do not see the key.
        if (m_pCreatingLS || m_bCreatingLS) {
            if (event->key() == Qt::Key_Escape)
                CancelCreatingLS();
            trace("CVGraphWidget::keyPressEvent: finish", __LINE__);
            return;
        }
        if (m_bMovingLS)
            return;
        bool keepPage = false;
        // A scroll or zoom key moves over the data without changing it.
        bool pageOnly = false;
        const Qt::KeyboardModifiers mods = event->modifiers();
        const int value = m_pScrollBar ? m_pScrollBar->value() : 0;
        // Holds a target to the scroll bar's range: with a range of 10 to 200 and a value of 15,
        // Alt+Left asks for 5 and gets 10.
        const auto scrollTo = [this](int target) {
            if (m_pScrollBar)
                ApplyScrollValue(std::max(m_pScrollBar->minimum(), std::min(target, m_pScrollBar->maximum())));
        };
        // One update after the key: the zoom leaves its own to it.
        m_bKeyRebuild = true;
        switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is Shift and the equals key, so the bare key zooms in as well.
        case Qt::Key_Equal:
            OnBnClickedZoomIn();
            UpdateCrossCursor();
            keepPage = pageOnly = true;
            break;
        case Qt::Key_Minus:
            OnBnClickedZoomOut();
            UpdateCrossCursor();
            keepPage = pageOnly = true;
            break;
        case Qt::Key_A:
            if (mods & Qt::ControlModifier) {
                SelectAllPrimitives(true);
                SelectAllLS(true);
            }
            m_bInputRedraw = true;
            break;
        case Qt::Key_BraceLeft:
            if (m_module) {
                m_module->toggleCurrencyPictures();
                m_module->UpdateAllScreenBuffer();
            }
            break;
        case Qt::Key_Escape:
            if (m_bLSButtonState) {
                ResetCursor();
                clearStateLSButton();
            }
            break;
        case Qt::Key_Delete:
            // Command 0 works on the window as a whole, with no object named, and runs before the
            // areas get the same key further down.
            if (auto command = CommandFactory::Instance().Create(0))
                command->Execute(0, this, nullptr, nullptr, nullptr);
            if (m_module) {
                CORE_OBJECT_SYSTEM record{m_ownInterface, this};
                m_module->SendToMainWindow(MWI_CHANGE_NAME_DATA_COMPONENT, &record);
            }
            break;
        case Qt::Key_Home:
            pageOnly = true;
            if (m_pScrollBar)
                ApplyScrollValue(m_pScrollBar->minimum());
            break;
        case Qt::Key_End:
            pageOnly = true;
            if (m_pScrollBar)
                ApplyScrollValue(m_pScrollBar->maximum());
            break;
        case Qt::Key_Left:
            pageOnly = true;
            // Ctrl goes to the end of the range, Alt moves by ten and the bare key by one. With
            // Ctrl and Alt together Ctrl wins, since it is tested first.
            if (m_pScrollBar)
                scrollTo(mods & Qt::ControlModifier ? m_pScrollBar->minimum()
                                                    : value - (mods & Qt::AltModifier ? 10 : 1));
            UpdateCrossCursor();
            break;
        case Qt::Key_Right:
            pageOnly = true;
            if (m_pScrollBar)
                scrollTo(mods & Qt::ControlModifier ? m_pScrollBar->maximum()
                                                    : value + (mods & Qt::AltModifier ? 10 : 1));
            UpdateCrossCursor();
            break;
        case Qt::Key_PageUp:
            pageOnly = true;
            // Page Up raises the value, as Right does: from 100 with a page of 30 it goes to 130,
            // and Page Down to 70.
            if (m_pScrollBar)
                scrollTo(value + m_pScrollBar->pageStep());
            break;
        case Qt::Key_PageDown:
            pageOnly = true;
            if (m_pScrollBar)
                scrollTo(value - m_pScrollBar->pageStep());
            break;
        default:
            break;
        }
        {
            // Delete may ask the dealing module to close a trade, and its
            // dialog may take this window away.
            const QPointer<CVGraphWidget> alive(this);
            const std::vector<CVGraphArea*> areas = m_vAreas;
            for (CVGraphArea* area : areas) {
                if (!alive)
                    return;
                if (std::find(m_vAreas.begin(), m_vAreas.end(), area) != m_vAreas.end())
                    area->keyPressEvent(event);
            }
            if (!alive)
                return;
        }
        // Cleared before the update below, which is the one that the zoom left to this handler.
        m_bKeyRebuild = false;
        m_setTradeOrders.clear();
        m_setTradePositions.clear();
        UpdatePrimitiveCountState();
        // Scroll and zoom keep the slots of the data (a zoom its page too);
        // every other key rebuilds them.
        if (keepPage)
            UpdatePagePositions(ScreenDataPointsNotUpdate());
        else if (pageOnly)
            UpdatePagePositions(ScreenDataPointsUpdate());
        else
            UpdatePrimitivePositions(ScreenDataPointsUpdate());
        trace("update", __LINE__);
        update();
        trace("CVGraphWidget::keyPressEvent: finish", __LINE__);
    });
}

// Picks the cursor shape on entry: the usual one when no tool button is pressed, otherwise the
// drawing cursor or the forbidden sign.
void CVGraphWidget::enterEvent(QEvent*)
{
    guarded(m_module, "enterEvent", [&] {
        trace("CVGraphWidget::enterEvent: start", __LINE__);
        mwiStateLsButton state{};
        // This window's own flag is only the starting value. getStateLSButton may replace it, so
        // the test below reads the record after the call and not m_bLSButtonState.
        state.state = m_bLSButtonState ? 1 : 0;
        getStateLSButton(state);
        UpdatePrimitiveCount();
        if (!state.state) {
            ResetCursor();
        } else {
            // A tool needs at least one primitive with more than one data point. A chart whose
            // only series has a single point shows the forbidden sign.
            bool points = false;
            for (const CVIndicator* indicator : m_indicators)
                for (const CVPrimitive* primitive : indicator->primitives())
                    points = points || primitive->GetDataPointCount() > 1;
            if (m_nPrimitiveCount > 0 && points)
                setCursor(drawingCursor());
            else
                setCursor(Qt::ForbiddenCursor);
        }
        trace("CVGraphWidget::enterEvent: finish", __LINE__);
    });
}

void CVGraphWidget::leaveEvent(QEvent*)
{
    guarded(m_module, "leaveEvent", [&] {
        if (m_bLoading)
            return;
        // The repaint takes the cross away, because DrawCrossCursor draws no lines once the
        // pointer is off the plot.
        if (m_module && m_module->IsCrossCursorMode() && !m_bZoomDrag)
            update();
    });
}

// A tool tip request is reported as handled, with or without a text and also after a throw. All
// other events go to the base class.
bool CVGraphWidget::event(QEvent* event)
{
    if (event && event->type() == QEvent::ToolTip) {
        guarded(m_module, "event", [&] {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString text = GetToolTipInfo(help->pos());
            if (!text.isEmpty()) {
                QToolTip::showText(help->globalPos(), text, this);
            } else {
                QToolTip::hideText();
                event->ignore();
            }
        });
        return true;
    }
    return CSimpleGUIWidget::event(event);
}

// The texts of all areas are joined, and any of them comes before a button's. There is no tip
// during a drag or tool construction, nor on a border between areas.
QString CVGraphWidget::GetToolTipInfo(const QPoint& point) const
{
    if (m_bMovingLS || m_pCreatingLS || m_bCreatingLS || m_bZoomDrag || OverAreaBorder())
        return QString();
    QString text;
    for (CVGraphArea* area : m_vAreas)
        text += AreaToolTip(area, point);
    if (!text.isEmpty())
        return text;
    for (const QToolButton* button :
         {m_pZoomInButton, m_pZoomOutButton, m_pLSButton, m_pSelfTuningButton, m_pShowCandlesButton}) {
        if (!button || !button->parentWidget())
            continue;
        // A button's position is relative to its parent, so the parent's position is added to get
        // window coordinates: a parent at (700, 20) and a button at (4, 6) give (704, 26).
        const QRect rect(button->parentWidget()->pos() + button->pos(), button->size());
        if (rect.contains(point))
            return button->toolTip();
    }
    return QString();
}

QString CVGraphWidget::AreaToolTip(CVGraphArea* area, const QPoint& point) const
{
    return area ? area->GetToolTipInfo(point) : QString();
}

// Fills the texts that DrawCrossCursor paints. The zoom and arrow keys call it because they move
// the data under a pointer that stands still, so no mouse move would renew them.
void CVGraphWidget::UpdateCrossCursor()
{
    if (!m_module || !m_module->IsCrossCursorMode() || m_bZoomDrag)
        return;
    const QPoint point = ChartCursor::PositionIn(this);
    const long time = m_timeScale.GetPointTime(point);
    // UTC keeps the computer's time zone from shifting the time.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(time), Qt::UTC);
    // A language without the pattern gives the key back: the English pattern then.
    QString form = m_module->tr("G0ddMMyyyyhhmmss");
    if (form.isEmpty() || form == QLatin1String("G0ddMMyyyyhhmmss"))
        form = QStringLiteral("M/d/yyyy h:mm:ss");
    // The C locale keeps the text the same whatever the user's language. With the English pattern,
    // 90125 seconds give 1/2/1970 1:02:05.
    m_strCursorTime = QLocale::c().toString(when, form);
    // Cleared before the search, so a pointer outside every layer leaves no old price and
    // DrawCrossCursor omits that label. The time is set in any case.
    m_strCursorPrice.clear();
    for (CVGraphArea* area : m_vAreas) {
        if (!area->rect.contains(point))
            continue;
        for (CVGraphLayer* layer : area->layers()) {
            if (!layer->rcLayer.contains(point))
                continue;
            std::vector<CVPrimitive*>& shown = m_crossPrimitives;
            // A count above zero is what allows front() below: the first primitive's point size
            // sets the decimals for the whole layer. The first layer holding the point ends the
            // search, even when it has no primitives.
            if (GetLayerPrimitives(layer, shown, false) > 0) {
                m_fCursorPriceY = float(point.y());
                m_strCursorPrice = QString::asprintf("%0.*f", PriceDecimals(shown.front()->pointSize),
                                                     double(layer->CalcPrice(point.y())));
            }
            return;
        }
        return;
    }
}

// Paints the two lines and the labels from the texts of UpdateCrossCursor. It also sets the
// pointer's shape: an arrow without areas or off the plot, the window's usual cursor on it.
void CVGraphWidget::DrawCrossCursor(QPainter& painter)
{
    if (!m_module || !m_module->IsCrossCursorMode())
        return;
    if (m_vAreas.empty()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const QPoint point = ChartCursor::PositionIn(this);
    const QRect plot = m_rcGraph.adjusted(m_nLeftScaleWidth, 0, -m_nRightScaleWidth, 0);
    if (!plot.contains(point)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    ResetCursor();
    const CVGraphArea* top = m_vAreas.front();
    const int w = width(), h = height();
    // The font, pen, clip and composition mode change below; restore() gives the painter back as
    // it came.
    painter.save();
    painter.setFont(top->properties.Font);
    const QPaintDevice* device = painter.device();
    // Raster operations work only when painting on pixels. On other devices, such as a printer,
    // the lines are drawn as plain gray.
    const bool raster = device && (device->devType() == QInternal::Image || device->devType() == QInternal::Widget ||
                                   device->devType() == QInternal::Pixmap);
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Inverting against the background keeps the lines visible on light and dark: 153 over white
    // gives 102 and over black 153. The mode is put back before the labels, which must cover what
    // lies beneath.
    if (raster)
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(153, 153, 153));
    painter.drawLine(m_nLeftScaleWidth, point.y(), w - m_nRightScaleWidth, point.y());
    painter.drawLine(point.x(), m_rcGraph.top(), point.x(), m_rcGraph.height());
    painter.setCompositionMode(mode);
    painter.setClipRect(QRect(0, 0, w, h));
    // The label text takes the chart's background color, which stands out against the filled label
    // box. A QColor made from a QRgb is opaque.
    const QColor text(QRgb(top->properties.BackgroundColor));
    const QFontMetrics metrics(painter.font());
    if (!m_strCursorPrice.isEmpty()) {
        const QRect box = metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, m_strCursorPrice);
        const int lh = box.height(), h2 = lh / 2;
        // The box is centered on the pointer's height with a small margin. For a text 14 high at y
        // 200 it covers rows 192 to 207, and the text's baseline is at 205.
        const int topY = int(m_fCursorPriceY - h2 - 1);
        // The price goes on the right scale when there is one, otherwise on the left. In a window
        // 800 wide with a right scale of 60 the box runs from 739 to 798 and the text starts at
        // 743.
        if (m_nRightScaleWidth != 0)
            painter.fillRect(QRect(QPoint(w - 1 - m_nRightScaleWidth, topY), QPoint(w - 2, topY + lh + 1)),
                             m_clrCursorLabel);
        else
            painter.fillRect(QRect(QPoint(0, topY), QPoint(m_nLeftScaleWidth - 1, topY + lh + 1)), m_clrCursorLabel);
        painter.setPen(text);
        const int x = m_nRightScaleWidth != 0 ? w - 1 - m_nRightScaleWidth + 4 : 4;
        painter.drawText(x, int(h2 + m_fCursorPriceY - 2), m_strCursorPrice);
    }
    if (!m_strCursorTime.isEmpty()) {
        const QRect box = metrics.boundingRect(m_strCursorTime);
        // The time is centered under the vertical line: a text 100 wide at x 300 covers 250 to
        // 349. In a window 600 high the box ends at row 583 and the baseline is at 580. Near an
        // edge the clip cuts it.
        const int bw = box.width(), bh = box.height(), bottom = h - 16;
        painter.fillRect(QRect(QPoint(point.x() - bw / 2, bottom - bh), QPoint(point.x() - bw / 2 + bw - 1, bottom - 1)),
                         m_clrCursorLabel);
        painter.setPen(text);
        painter.drawText(point.x() - bw / 2, bottom - 4, m_strCursorTime);
    }
    painter.restore();
}

// Events that are not the chart's own are left alone before the cast below, which relies on this
// check. A break in the switch still leads to the update and repaint at the end, also when a
// deletion was refused; only a drop returns before them.
void CVGraphWidget::customEvent(QEvent* event)
{
    if (!CustomEvent::IsChartEvent(event))
        return;
    guarded(m_module, "customEvent", [&] {
        trace("CVGraphWidget::customEvent start", __LINE__);
        auto* chart = static_cast<CustomEvent*>(event);
        note(QString::asprintf("customEvent %d", int(event->type())));
        switch (int(event->type())) {
        case CustomEvent::DeleteObject: {
            CVGraphArea* area = GetArea(chart->index);
            if (!area)
                break;
            // A static window keeps an area that holds tester primitives and tells the user so, in
            // the log and in a message box.
            if (m_bStatic && AreaHoldsTesterPrimitive(area)) {
                const QString text = m_module ? m_module->tr("G0145")
                                              : QStringLiteral("The area could not be deleted because it contains "
                                                               "objects\nwhich were created in System Tester.");
                if (m_module)
                    m_module->logText(text);
                CFxMessageBox::warning(this, m_module ? m_module->tr("C0071Warn") : QStringLiteral("Warning"), text,
                                       QMessageBox::Ok, QMessageBox::NoButton);
                break;
            }
            // Runs before DeleteGraphArea because both are given the same index, which stands for
            // this area only while it exists.
            if (auto command = CommandFactory::Instance().Create(2))
                command->Execute(chart->index, this, nullptr, nullptr, nullptr);
            DeleteGraphArea(chart->index);
            // The scale widths are worked out again only when an area is left.
            if (!m_vAreas.empty())
                UpdateScaleWidth();
            break;
        }
        case CustomEvent::DeletePrimitive: {
            auto* primitive = static_cast<CVPrimitive*>(chart->object);
            // The pointer comes from the event as a bare address. OwnsPrimitive finds it among the
            // window's own primitives before it is read.
            if (!primitive || !OwnsPrimitive(primitive))
                break;
            // Command 0 is handed only the window, so the primitive is marked by selecting it
            // first. Removal and layer clean-up then follow in the same order as in AcceptDND.
            primitive->SetSelected(true);
            if (auto command = CommandFactory::Instance().Create(0))
                command->Execute(0, this, nullptr, nullptr, nullptr);
            RemovePrimitive(primitive);
            DeleteUnusedLayers();
            break;
        }
        case CustomEvent::TimeFrameMenu:
            OnBnClickedTimeFrameMenu();
            break;
        case CustomEvent::Drop:
            // The dynamic_cast gives null for an event of another class, which DropEvent checks
            // before it logs.
            DropEvent(dynamic_cast<DropCustomEvent*>(event));
            trace("CVGraphWidget::customEvent finish", __LINE__);
            return;
        default:
            break;
        }
        UpdatePrimitivePositions(ScreenDataPointsUpdate());
        trace("update", __LINE__);
        update();
        trace("CVGraphWidget::customEvent finish", __LINE__);
    });
}

void CVGraphWidget::DropEvent(DropCustomEvent* event)
{
    // Series dropped on the window reach its areas through their own drop;
    // a drop on the window itself is only written down.
    note("DropEvent");
    if (event && m_module)
        m_module->logText("CVGraphWidget::dropEvent: starting");
}

// Areas are compared by address through each primitive's GetArea(), and the first tester primitive
// found in the area settles it.
bool CVGraphWidget::AreaHoldsTesterPrimitive(const CVGraphArea* area) const
{
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives())
            if (primitive->tester && primitive->GetArea() == area)
                return true;
    return false;
}

// Compares addresses and never reads through its argument, so it may be asked about a pointer
// whose object is already gone. It must therefore come before any use of such a pointer.
bool CVGraphWidget::OwnsPrimitive(const CVPrimitive* primitive) const
{
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* each : indicator->primitives())
            if (each == primitive)
                return true;
    return false;
}
