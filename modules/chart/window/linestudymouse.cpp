// A drawing tool's share of the mouse: placing its points while it is made,
// selecting, dragging the whole tool or one point, the snapshot the move
// undo needs, and a polyline's vertices.
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/pointtests.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/linestudywrap.h"

#include <QMouseEvent>

#include <cmath>
#include <cstring>

namespace {
// Polylines need their own path: they end at a point of kind 2, and a double click finishes or
// edits them.
bool isPolyLine(const CVLineStudy* tool)
{
    return std::strcmp(tool->kindName, "PolyLine") == 0;
}

// The slot under the mouse on the window's time scale, or -1 when no time lies there.
long timeUnder(const CVLineStudy* tool, const QPoint& at)
{
    const CVGraphWidget* window = tool->GetWidget();
    return window ? window->GetTimeScale()->GetPointTime(at) : -1;
}
} // namespace

// While the tool is being made, each press fixes one point. Once it is complete, a press selects
// or deselects it and prepares a drag by setting the moving flag, the grabbed point, the anchor
// and the snapshot that the move and release handlers rely on.
void CVLineStudy::mousePressEvent(QMouseEvent* event)
{
    if (!event || !primitive || !primitive->array() || primitive->GetDataPointCount() < 2)
        return;
    CVGraphWidget* window = GetWidget();
    CVGraphModule* module = GetModule();
    if (!isComplete) {
        // The coordinates were already written by the move handler, which keeps the point at
        // placedCount under the mouse; the press only marks it as placed, and the next point then
        // starts to follow.
        if (placedCount >= 0 && placedCount < cpShapes.countCP)
            cpShapes.cp[placedCount].kind = 1;
        ++placedCount;
        selected = true;
        if (placedCount >= cpCount) {
            // Set before the shapes are fetched, so that the module computes them for a finished
            // tool.
            cpShapes.complete = 1;
            if (isPolyLine(this) && cpCount > 0)
                cpShapes.cp[cpCount - 1].kind = 2;
            isComplete = true;
            clearCreating();
            // A true result means the module asked for deletion and this object no longer exists,
            // so the handler must return without touching a member. The same holds for every such
            // check in these handlers.
            if (FetchShapes())
                return;
            if (module)
                module->core().AddLs(this);
            if (window)
                window->MarkLineStudiesChanged();
        }
        return;
    }
    const bool was = selected;
    const QPoint at = event->pos();
    bool drag = false;
    // A hit selects and drags. A miss without Shift deselects. A miss with Shift keeps a selected
    // tool selected and drags it along, so several tools can move together.
    if (PtInLS(at)) {
        selected = true;
        drag = true;
    } else if (!(event->modifiers() & Qt::ShiftModifier)) {
        selected = false;
    } else if (selected) {
        drag = true;
    }
    if (drag) {
        moving = true;
        if (window)
            window->m_bMovingLS = true;
        // -1 stands for dragging the whole tool; an index from 0 drags that point alone.
        draggedPoint = -1;
        const CVGraphLayer* layer = GetLayer();
        for (int i = 0; layer && i < cpCount && i < cpShapes.countOutCP && cpShapes.outCP; ++i) {
            const QPoint c = ControlPointCentre(i, true);
            // The search goes on after a match, so where points overlap the one with the highest
            // index is grabbed.
            if (layer->PtInRect(QRect(QPoint(c.x() - 2, c.y() - 2), QPoint(c.x() + 2, c.y() + 2)), at, 5))
                draggedPoint = i;
            if (cpShapes.outCP[i].kind == 2)
                break;
        }
        // A grabbed point edits this tool alone: the others leave the selection.
        if (draggedPoint >= 0 && window)
            window->RemoveMultipleSelect(this);
        const long time = timeUnder(this, at);
        if (time == -1)
            return;
        // The move handler measures its shift from this slot and this pixel row.
        anchorSlot = primitive->GetTimeVirtualIndex(int(time));
        anchorY = at.y();
    }
    // Focus is reported only when the selection changed. Polylines are left to the double click
    // handler, which reports it itself.
    if (was != selected && !isPolyLine(this) && module && lsInterface)
        module->ls().Focus(this, focusColour());
    if (selected) {
        // The snapshot has to be taken before the first move, since the release handler compares
        // the points with it to decide whether anything moved. It replaces the one from the
        // previous press.
        delete savedForm;
        savedForm = new CVLineStudyData(this);
        ghost = std::make_shared<CVLineStudy>(*this);
    }
    // Must stay last: Delete destroys this object.
    if (cpShapes.state == 1)
        Delete();
}

// Before completion the point being placed follows the mouse. Afterwards either the whole tool
// shifts from its anchor or the grabbed point jumps to the mouse. Each path ends by fetching new
// shapes and repainting.
void CVLineStudy::mouseMoveEvent(QMouseEvent* event)
{
    // Idle moves are the common case with many tools: they cost one test each.
    if (!event || cpShapes.countCP == 0 || (isComplete && !moving))
        return;
    CVGraphWidget* window = GetWidget();
    const CVGraphLayer* layer = GetLayer();
    if (!primitive || !layer)
        return;
    const QPoint at = event->pos();
    if (!isComplete) {
        const float value = Screen::GetLsVal(this, at);
        const int slot = int(Screen::GetLsPos(this, at));
        const int time = slot < 0 ? -1 : primitive->GetIndexVirtualTime(slot);
        // Where no slot or time lies under the mouse, the point keeps its last position.
        if (slot < 0 || time < 0 || placedCount < 0 || placedCount >= cpShapes.countCP)
            return;
        lsPointShape& cp = cpShapes.cp[placedCount];
        cp.time = time;
        cp.value = value;
        // A slot beyond the last candle is stored relative to it, with kind 1. If the last candle
        // is 499, slot 502 is stored as index 3 with kind 1, and slot 400 as index 400 with kind
        // 0.
        cp.index = CorrectCPIndex(slot);
        cp.indexKind = GetCPIndexType(slot);
        if (FetchShapes())
            return;
        trace("repaint", 961);
        if (window) {
            window->m_bMovedLS = true;
            window->update();
        }
        return;
    }
    if (draggedPoint < 0) {
        const long time = timeUnder(this, at);
        if (time == -1)
            return;
        const int slot = primitive->GetTimeVirtualIndex(int(time));
        const int d = slot - anchorSlot;
        // All points are checked before any is moved, so the tool keeps its shape at the left end:
        // with a point at slot 3, a shift of -5 moves nothing.
        for (int i = 0; i < cpShapes.countCP; ++i)
            if (GetUncorrectedIndexByPosition(cpShapes.cp[i]) + d < 0)
                return;
        bool movedX = false, movedY = false;
        // Turns pixels into a value. Moving down 20 pixels at 100 pixels per unit gives 0.2, which
        // MoveLineStudy subtracts because screen y grows downward.
        const float v = layer->pixelsPerUnit != 0 ? float(at.y() - anchorY) / layer->pixelsPerUnit : 0.0f;
        MoveLineStudyWrap(d, v, movedX, movedY);
        // Each anchor advances only when its axis moved. The next event then adds just the new
        // distance; a fixed anchor would apply the same shift again and again.
        if (movedX)
            anchorSlot = slot;
        if (movedY)
            anchorY = at.y();
    } else if (draggedPoint < cpShapes.countCP) {
        long time = timeUnder(this, at);
        // A time at the day's last second stays; any other snaps to the series' step.
        const long secondOfDay = ((time % 86400) + 86400) % 86400;
        if (secondOfDay != 86399) {
            // Integer division drops the remainder: with a step of 300, 1000 becomes 900. The
            // lower bound of 1 keeps a series without a step from dividing by zero.
            const int step = std::max(primitive->GetTimeStep(), 1);
            time = time / step * step;
        }
        lsPointShape& cp = cpShapes.cp[draggedPoint];
        // At time 0 the point keeps its horizontal place and only its value follows the mouse.
        if (time != 0) {
            const int slot = primitive->GetTimeVirtualIndex(int(time));
            // The time is read back from the slot, so that time, index and kind describe the same
            // position.
            cp.time = primitive->GetIndexVirtualTime(slot);
            cp.indexKind = GetCPIndexType(slot);
            cp.index = CorrectCPIndex(slot, cp.indexKind);
        }
        cp.value = Screen::GetLsVal(this, at);
    }
    if (FetchShapes())
        return;
    if (window) {
        window->m_bMovedLS = true;
        window->update();
    }
}

// Ends the drag and, if any point differs from the snapshot taken at the press, leaves a command
// with the area. A plain click therefore creates none.
void CVLineStudy::mouseReleaseEvent()
{
    if (!moving || !savedForm)
        return;
    moving = false;
    draggedPoint = -1;
    CVGraphWidget* window = GetWidget();
    if (window) {
        window->m_bMovingLS = false;
        window->m_bMovedLS = false;
    }
    const lsControlPointsShapesWrap* before = savedForm->points;
    // A missing snapshot or a different number of points counts as a move without comparing
    // further.
    bool moved = !before || before->countCP != cpShapes.countCP;
    for (int i = 0; !moved && i < cpShapes.countCP && before->cp; ++i) {
        // Only the end positions matter: a drag that returns to its start is no move. The value
        // test is a negated less-than, so a difference that is not a number counts as moved.
        const lsPointShape& a = cpShapes.cp[i];
        const lsPointShape& b = before->cp[i];
        // The values themselves are compared: -0.5 and 0.5 differ.
        moved = a.kind != b.kind || a.index != b.index || a.time != b.time
                || !(std::fabs(double(a.value) - double(b.value)) < 0.00001);
    }
    CVGraphArea* area = primitive ? primitive->GetArea() : nullptr;
    // An area holds one pending command at a time. When several tools are dragged together, the
    // first one released sets it and the others leave it in place.
    if (moved && area && !area->HasPendingCommand())
        area->SetPendingCommand(CommandFactory::Instance().Create(3), 3);
    ghost.reset();
}

// Shifts the points without any range check; the move handler makes sure beforehand that no slot
// falls below 0. The flags are only ever set to true, so callers must start them as false.
void CVLineStudy::MoveLineStudy(int d, float v, bool& movedX, bool& movedY)
{
    for (int i = 0; i < cpShapes.countCP; ++i) {
        lsPointShape& cp = cpShapes.cp[i];
        if (d != 0) {
            // The shift is applied to the absolute slot and then stored anew, since a point may
            // cross the last candle. If that is 499, index 498 with kind 0 moved by 3 becomes slot
            // 501, stored as index 2 with kind 1.
            const int slot = UncorrectCPIndex(cp.index, cp.indexKind) + d;
            cp.indexKind = GetCPIndexType(slot);
            cp.time = primitive ? primitive->GetIndexVirtualTime(slot) : cp.time;
            cp.index = CorrectCPIndex(slot, cp.indexKind);
            movedX = true;
        }
        if (v != 0) {
            cp.value -= v;
            movedY = true;
        }
    }
}

// Moves along each axis in a separate pass. The local flag takes the report for the axis that is
// passed as zero, so the caller's flags are touched only by their own pass.
void CVLineStudy::MoveLineStudyWrap(int d, float v, bool& movedX, bool& movedY)
{
    bool unused = false;
    if (d != 0)
        MoveLineStudy(d, 0, movedX, unused);
    unused = false;
    if (v != 0)
        MoveLineStudy(0, v, unused, movedY);
}

// For a polyline in the making, a double click ends it. On a finished one it edits the vertices:
// on a vertex it removes it, on a line it inserts a new one there.
void CVLineStudy::mouseDblClickEvent(QMouseEvent* event)
{
    if (!event || !isPolyLine(this))
        return;
    CVGraphWidget* window = GetWidget();
    CVGraphModule* module = GetModule();
    const QPoint at = event->pos();
    if (!isComplete) {
        selected = true;
        // Qt delivers a press before the double click, and that press has already fixed a point
        // and advanced the count. Stepping back makes that same point the last one: with
        // placedCount at 4, point 3 gets the end mark and the count returns to 4.
        --placedCount;
        if (placedCount >= 0 && placedCount < cpShapes.countCP) {
            lsPointShape& cp = cpShapes.cp[placedCount];
            cp.kind = 2;
            cp.value = Screen::GetLsVal(this, at);
            const int slot = int(Screen::GetLsPos(this, at));
            if (slot < 0)
                return;
            cp.index = CorrectCPIndex(slot);
            cp.indexKind = GetCPIndexType(slot);
        }
        ++placedCount;
        cpShapes.complete = 1;
        isComplete = true;
        clearCreating();
        if (FetchShapes())
            return;
        if (module)
            module->core().AddLs(this);
    } else {
        if (PtInLS(at))
            selected = true;
        else if (!(event->modifiers() & Qt::ShiftModifier))
            selected = false;
        // n becomes the index of the end vertex, or the number of points when none carries the
        // mark.
        int n = cpShapes.countOutCP;
        for (int i = 0; i < cpShapes.countOutCP && cpShapes.outCP; ++i)
            if (cpShapes.outCP[i].kind == 2) {
                n = i;
                break;
            }
        const CVGraphLayer* layer = GetLayer();
        int hit = -1;
        // Vertices are looked up for removal only from n = 2 on, that is with three vertices or
        // more, so at least two remain and the polyline keeps a line.
        for (int i = 0; n >= 2 && layer && i < cpShapes.countCP && hit < 0; ++i) {
            const QPoint c(Screen::GetScreenX(this, cpShapes.cp[i]), Screen::GetScreenY(this, cpShapes.cp[i]));
            if (Util::Point::InRect(QRect(QPoint(c.x() - 3, c.y() - 3), QPoint(c.x() + 3, c.y() + 3)), at))
                hit = i;
        }
        const int count = cpShapes.countCP;
        if (hit >= 0) {
            // Index 9 has no follower to move down, so the vertex before it simply becomes the
            // end.
            if (hit == 9)
                cpShapes.cp[8].kind = 2;
            else if (cpShapes.cp[hit].kind == 2 && hit > 0)
                cpShapes.cp[hit - 1].kind = 2;
            else if (count >= 2) {
                // Closes the gap by moving the later points down; the end mark travels with its
                // vertex. With 10 points, the mark on 4 and a hit on 1, points 2 to 9 move to 1 to
                // 8 and the end is now 3.
                for (int i = hit; i + 1 < count; ++i)
                    cpShapes.cp[i] = cpShapes.cp[i + 1];
                // The last slot still holds its old content after the shift, so the one before it
                // is marked as an end and the leftover copy is never reached.
                cpShapes.cp[count - 2].kind = 2;
            }
            if (UpdateShapeCount(cpShapes.countShapes))
                return;
        } else if ((n <= 8 || cpShapes.countOutCP == 0 || (cpShapes.outCP && cpShapes.outCP[0].kind == 2)) && selected
                   && count > 1) {
            int p = n + 1;
            if (cpShapes.countShapes == 0 || (cpShapes.outCP && cpShapes.outCP[0].kind == 2)) {
                p = 1;
            } else {
                for (int i = 0; i < cpShapes.countShapes; ++i) {
                    const auto* line = cpShapes.shapes[i].type == 0 ? static_cast<const lsShapeLine*>(Items(i)) : nullptr;
                    if (!line)
                        continue;
                    const QPoint a(Screen::GetScreenX(this, line->first), Screen::GetScreenY(this, line->first));
                    const QPoint b(Screen::GetScreenX(this, line->second), Screen::GetScreenY(this, line->second));
                    if (Util::Point::InLine(a, b, at, cpShapes.shapes[i].penWidth + 2)) {
                        p = i + 1;
                        break;
                    }
                }
            }
            // Keeps the new vertex inside the array, whose size does not grow.
            if (p >= count)
                p = count - 1;
            // Copies from the back, so that no point is overwritten before it has been moved. The
            // content of the last slot drops out.
            for (int i = count - 2; i >= p; --i)
                cpShapes.cp[i + 1] = cpShapes.cp[i];
            lsPointShape& cp = cpShapes.cp[p];
            const int slot = int(Screen::GetLsPos(this, at));
            // After a click on a line, the shift has carried the end mark along with its vertex,
            // so the new point is an ordinary one.
            cp.kind = 1;
            cp.time = primitive ? primitive->GetIndexVirtualTime(slot) : 0;
            cp.index = CorrectCPIndex(slot);
            cp.indexKind = GetCPIndexType(slot);
            cp.value = Screen::GetLsVal(this, at);
            if (UpdateShapeCount(cpShapes.countShapes))
                return;
        }
    }
    // Sent for each double click that gets this far, changed selection or not, because the press
    // handler leaves polylines out.
    if (module && lsInterface)
        module->ls().Focus(this, focusColour());
    if (window)
        window->m_bDoubleClick = !selected;
    // Comes after every other use of the members, since Delete destroys this object.
    if (cpShapes.state == 1)
        Delete();
}
