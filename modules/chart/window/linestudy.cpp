#include "modules/chart/window/linestudy.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <algorithm>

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
    // A hidden series lies in the undo store: its tools keep their marks.
    if (selected == on || (primitive && !primitive->visible))
        return 0;
    selected = on;
    if (CVGraphModule* module = GetModule()) {
        const CVGraphWidget* window = primitive ? primitive->GetWidget() : nullptr;
        module->ls().Focus(this, int(window ? window->areaDefaults().BackgroundColor : 0xffffffu));
    }
    return 1;
}

void CVLineStudy::ReBind(CVPrimitive* to)
{
    CVGraphModule* module = GetModule();
    CVPrimitive* from = primitive;
    int position = -1;
    if (from) {
        const auto& list = from->lineStudies();
        const auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) {
            position = int(it - list.begin());
            from->DeleteLineStudyFromList(position);
        }
        if (module)
            module->core().DelSafeLs(from->array() ? from->array()->dpa : nullptr, lsObject);
    }
    primitive = to;
    if (!to)
        return;
    to->AddLineStudy(this, to == from ? position : -1);
    if (!module)
        return;
    module->core().AddLs(this);
    lsReBined record{to->array(), nullptr};
    if (module->SendCallback())
        module->SendCallback()(lsInterface, LS_REBIND, reinterpret_cast<FX_WPARAM>(lsObject),
                               reinterpret_cast<FX_LPARAM>(&record));
}

CVGraphModule* CVLineStudy::GetModule() const
{
    return GetGraphModule();
}
