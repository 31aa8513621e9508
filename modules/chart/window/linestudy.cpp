#include "modules/chart/window/linestudy.h"

#include "modkit/records/coremessages.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"

CVLineStudy::CVLineStudy(CVPrimitive* owner, void* tools, void* object)
    : primitive(owner), lsInterface(tools), lsObject(object)
{
}

CVLineStudy::~CVLineStudy()
{
    CVGraphModule* module = GetModule();
    if (keepInCore || !module || !module->SendCallback())
        return;
    void* array = primitive && primitive->array() ? primitive->array()->dpa : nullptr;
    module->SendCallback()(module->CoreHandle(), CORE_DEL_LS, reinterpret_cast<FX_WPARAM>(array),
                           reinterpret_cast<FX_LPARAM>(lsObject));
}

int CVLineStudy::SetSelected(bool on)
{
    const bool changed = selected != on;
    selected = on;
    return changed ? 1 : 0;
}

CVGraphModule* CVLineStudy::GetModule() const
{
    return GetGraphModule();
}
