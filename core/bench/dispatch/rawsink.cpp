// A plug-in not built on the module base, with nothing but its entry points:
// a delivery to it is the core's side and one call with the baseline's body.
#include "modkit/records/corerecords.h"

#include <cstring>

FX_EXPORT int GetModuleInfo(MODULE_INFO* info)
{
    if (info) {
        std::strcpy(info->name, "rawsink");
        info->coreVersion = FX_CORE_INTERFACE_VERSION;
    }
    return 0;
}

FX_EXPORT intptr_t Initialize(FX_MESSAGE_CALLBACK, FX_MESSAGE_CALLBACK, void*, void*)
{
    return 0;
}

FX_EXPORT int ReceiveMessage(void*, int message, FX_WPARAM, FX_LPARAM)
{
    return message == 4000 ? 0 : 1;
}
