// Base of test plug-ins that want to see every message they receive, the
// life-cycle ones included: the base does its life-cycle work as in any
// module, then everything reaches OnEveryMessage.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"

namespace fxtest {
class CTracingModule : public CModule
{
public:
    using CModule::CModule;

protected:
    virtual int OnEveryMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) = 0;

    int OnCreateInterfaces(int argc, char** argv) override
    {
        return OnEveryMessage(nullptr, CORE_CREATE_INTERFACE, argc, reinterpret_cast<FX_LPARAM>(argv));
    }
    int OnStart(int argc, char** argv) override
    {
        return OnEveryMessage(nullptr, CORE_START_MODULE, argc, reinterpret_cast<FX_LPARAM>(argv));
    }
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        return OnEveryMessage(nullptr, CORE_MAINWINDOW_ISLOADING, wparam, lparam);
    }
    int OnStop() override { return OnEveryMessage(nullptr, CORE_STOP_MODULE, 0, 0); }
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        return OnEveryMessage(object, message, wparam, lparam);
    }
};
} // namespace fxtest
