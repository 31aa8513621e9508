// Test plug-ins loaded into a real core in this process.
#pragma once

#include "core/app/core.h"
#include "modkit/records/coremessages.h"

#include <QString>

#include <initializer_list>

// A test plug-in of the fixture folder, by its target name.
inline QString fixturePath(const char* name)
{
    return qEnvironmentVariable("FX_FIXTURE_DIR") + "/lib" + name + ".so";
}

// Loads the plug-ins in this order, hands them the callbacks and lets them
// register their interfaces, as the start does; false when one does not load.
inline bool startFixtures(CCore& core, std::initializer_list<const char*> names)
{
    if (qEnvironmentVariableIsEmpty("FX_FIXTURE_DIR"))
        return false;
    for (const char* name : names)
        if (core.LoadModule(fixturePath(name), nullptr) != 0)
            return false;
    core.InitializeModules(&SendMessageCallback, &PostMessageCallback);
    core.BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
    return true;
}
