// A plug-in that does nothing but describe itself; built under several names
// and versions for the configuration tests.
#include "modkit/module/module.h"

#ifndef CFG_CORE
#define CFG_CORE 7
#endif

class CCfgModule : public CModule
{
public:
    CCfgModule() : CModule(CFG_NAME, CFG_MAJOR, CFG_MIDDLE, CFG_MINOR, CFG_NAME, "CTranslate" CFG_NAME)
    {
        m_info.coreVersion = CFG_CORE;
    }
};

FX_DECLARE_MODULE(CCfgModule)
