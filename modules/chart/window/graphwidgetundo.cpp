// A replayed undo step of the window: every kind of command restores its
// part, holders before what they hold.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/xmlrecords.h"
#include "modules/chart/model/commandfactory.h"

#include <cstring>

void CVGraphWidget::UndoPop(coreUndoStart* start, coreUndoStepInfo& refresh)
{
    note("UndoPop");
    std::memset(&refresh, 0, sizeof(refresh));
    if (!start)
        return;
    refresh.step = start->step;
    // Zoom, areas, layers, then series and tools, then moves.
    for (int kind : {4, 2, 1, 0, 3})
        if (auto command = CommandFactory::Instance().Create(kind))
            command->UnExecute(0, this, start, &refresh, nullptr);
    UpdatePrimitiveCountState();
    UpdatePrimitivePositions();
    update();
}
