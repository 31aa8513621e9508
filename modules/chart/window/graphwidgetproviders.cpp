// What outside indicator providers offer the window: one list, in provider
// order, of the indicators every "FXINDICATORS" interface names.
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

void CVGraphWidget::CreateGlobalIndicatorsList()
{
    note("CreateGlobalIndicatorsList");
    m_vIndicatorsList.clear();
    if (!m_module || !m_module->SendCallback())
        return;
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strcpy(query.type, iface::Indicators);
    int32_t count = 0;
    SendMessageCore(CORE_GET_COUNT_INTERFACE, &query, &count);
    if (count <= 0)
        return;
    std::vector<void*> providers(size_t(count), nullptr);
    query.word = count;
    query.pointer = providers.data();
    SendMessageCore(CORE_GET_INTERFACE, &query, nullptr);
    for (void* provider : providers) {
        if (!provider)
            continue;
        indListRequest request{0, nullptr};
        m_module->SendCallback()(provider, IND_GET_COUNT_INDICATOR, reinterpret_cast<FX_WPARAM>(&request), 0);
        const int offered = request.count;
        // A provider's count is its own word: beyond the bound it contributes nothing.
        if (offered <= 0 || offered > kMaxProviderIndicators)
            continue;
        std::vector<indProviderEntry> entries;
        try {
            entries.assign(size_t(offered), indProviderEntry{});
        } catch (const std::bad_alloc&) {
            continue;
        }
        request.count = offered;
        request.entries = entries.data();
        m_module->SendCallback()(provider, IND_GET_LIST_INDICATOR, reinterpret_cast<FX_WPARAM>(&request), 0);
        const int filled = request.count < 0 ? 0 : std::min(int(request.count), offered);
        for (int i = 0; i < filled; ++i)
            m_vIndicatorsList.push_back(ExtIndicator{provider, entries[size_t(i)], nullptr});
    }
}
