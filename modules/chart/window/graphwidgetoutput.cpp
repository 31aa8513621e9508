// The chart window's title, its printed page and its pictures.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"

#include <algorithm>
#include <cstring>

namespace {
// The edition's short company name, shared by every chart window of the process.
QString& titlePrefix()
{
    static QString prefix;
    return prefix;
}

bool isPriceView(int viewType)
{
    return viewType == 1 || viewType == 3 || viewType == 5 || viewType == 6 || viewType == 7;
}

// Instruments before indicators, sources without series last.
int titleRank(const CVIndicator* indicator)
{
    if (indicator->primitives().empty())
        return 2;
    return isPriceView(indicator->primitives().front()->viewType) ? 0 : 1;
}
} // namespace

QString CVGraphWidget::UpdateTitle()
{
    QString& prefix = titlePrefix();
    if (prefix.isEmpty() && m_module && m_module->SendCallback()) {
        void* record = nullptr;
        SendMessageCore(CORE_GET_NAME_COMPANY, &record, nullptr);
        if (const auto* company = static_cast<const csmNameCompany*>(record)) {
            int n = 0;
            while (n < 255 && company->productTitle[n])
                ++n;
            prefix = QString::fromUtf16(reinterpret_cast<const char16_t*>(company->productTitle), n);
            if (!prefix.isEmpty())
                m_bTitleChanged = true;
        }
    }
    // Per quote nothing changes: the title stands until a source or a name changes.
    if (!m_bTitleChanged)
        return m_title;
    m_bTitleChanged = false;

    QString title = prefix;
    if (m_indicators.empty()) {
        title += ", " + (m_module ? m_module->tr("G0019") : QStringLiteral("Chart window"));
    } else {
        std::vector<const CVIndicator*> ordered(m_indicators.begin(), m_indicators.end());
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const CVIndicator* a, const CVIndicator* b) { return titleRank(a) < titleRank(b); });
        for (const CVIndicator* indicator : ordered)
            title += ", " + indicator->GetTitle();
    }
    constexpr int kLongest = 254;
    if (title.size() > kLongest)
        title = title.left(kLongest - 3) + "...";
    if (title == m_title)
        return m_title;
    m_title = title;
    if (m_module && m_module->SendCallback()) {
        CORE_OBJECT_SYSTEM record{m_ownInterface, this};
        unsigned short buffer[255];
        std::memset(buffer, 0, sizeof(buffer));
        std::memcpy(buffer, m_title.utf16(), size_t(std::min(int(m_title.size()), 254)) * sizeof(unsigned short));
        m_module->SendToMainWindow(FX_WINDOWCOMPONENT_CHANGE_CAPTION, &record, buffer);
    }
    return m_title;
}
