/*
 * Turns a kind number into a new undo command through one shared factory without state, so the
 * commands it hands out are independent of each other.
 */
#include "modules/chart/model/commandfactory.h"

CommandFactory& CommandFactory::Instance()
{
    static CommandFactory factory;
    return factory;
}

std::unique_ptr<Command> CommandFactory::Create(int kind) const
{
    switch (kind) {
    case 0: return std::make_unique<CmdAnyLineDelUndo>();
    case 1: return std::make_unique<CmdLayerDelUndo>();
    case 2: return std::make_unique<CmdAreaDelUndo>();
    case 3: return std::make_unique<CmdLsMoveUndo>();
    case 4: return std::make_unique<CmdScaleUndo>();
    default: return nullptr;
    }
}
