#include "modules/chart/model/commandfactory.h"

CommandFactory& CommandFactory::Instance()
{
    static CommandFactory factory;
    return factory;
}

std::unique_ptr<Command> CommandFactory::Create(int) const
{
    return nullptr;
}
