// Test plug-ins loaded into a real core in this process.
#pragma once

#include "core/app/core.h"
#include "modkit/records/coremessages.h"

#include <QDir>
#include <QString>

#include <initializer_list>
#include <memory>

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
    // A core whose folders were never set names none; the plug-ins' settings
    // then go below the test's working folder (the test environment's private
    // one), never into the system's folders.
    if (core.Root().isEmpty() && core.Home().isEmpty())
        core.SetPaths(QDir::currentPath() + "/root", QDir::homePath());
    for (const char* name : names)
        if (core.LoadModule(fixturePath(name), nullptr) != 0)
            return false;
    core.InitializeModules(&SendMessageCallback, &PostMessageCallback);
    core.BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
    return true;
}

namespace fxtest {
// Drives a core made in the test's own process: messages to the core itself
// or to an interface handle, and the first interface of a type and name.
class CoreDriver
{
protected:
    std::unique_ptr<CCore> m_core;

    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return m_core->SendMessage(m_core.get(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                   reinterpret_cast<FX_LPARAM>(lparam));
    }
    int sendTo(void* target, int message, intptr_t wparam, intptr_t lparam = 0)
    {
        return m_core->SendMessage(target, message, wparam, lparam);
    }
    void* findInterface(const char* type, const char* name) { return m_core->FirstInterface(type, "", name); }
};
} // namespace fxtest
