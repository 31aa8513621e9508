// The dealing plug-in as the tests load it through the core: the same
// module object plus the control messages of dealingfixture.h.
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/tests/common/dealingfixture.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QWidget>

namespace {
CWidgetIdsStandart* widgetOf(CIdsModule& module, FX_WPARAM wparam)
{
    for (CIDSWidget* widget : module.component().widgets()) {
        auto* standard = dynamic_cast<CWidgetIdsStandart*>(widget);
        if (standard && reinterpret_cast<QWidget*>(wparam) == static_cast<QWidget*>(standard))
            return standard;
    }
    return nullptr;
}
} // namespace

class CIdsFixtureModule : public CIdsModule
{
protected:
    int OnOtherMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        switch (message) {
        case FIXTURE_RESET:
            dealingTimings() = DealingTimings();
            return 0;
        case DEALING_FIXTURE_SET_KEEPALIVE:
            dealingTimings().keepAliveMs = int(wparam);
            return 0;
        case DEALING_FIXTURE_SYSTEM_LOADED: {
            CWidgetIdsStandart* widget = widgetOf(*this, wparam);
            return widget ? widget->systemLoadedCount() : -1;
        }
        case DEALING_FIXTURE_POSTED_EVENTS: {
            CWidgetIdsStandart* widget = widgetOf(*this, wparam);
            return widget ? widget->postedEvents().size() : -1;
        }
        case DEALING_FIXTURE_WIDGETS:
            return int(component().widgets().size());
        default:
            return CIdsModule::OnOtherMessage(object, message, wparam, lparam);
        }
    }
};

FX_DECLARE_MODULE(CIdsFixtureModule)
