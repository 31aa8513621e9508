// The dealing-history chart: the instruments an account dealt, each added
// to the window, and the history provider's indicator computed over them,
// its lines on the areas of the window.
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timeframeform.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// The provider's own counts are bounded before anything is allocated for them.
constexpr int kMostSources = 256;
constexpr int kMostLines = 256;
} // namespace

bool CVGraphWidget::CreateDealingIndicator(void* record)
{
    note("CreateDealingIndicator");
    auto* demand = static_cast<coreDemandsIndicator*>(record);
    if (!demand || !m_module || !m_module->SendCallback())
        return false;
    auto text = [this](const char* key) { return m_module->tr(key); };
    void* provider = m_module->GetInterfaceByName(iface::DealingHistory, iface::OwnerTolmar, "");

    // On the heap, the window watched: a window deleted during the dialog's
    // loop deletes its child dialog (a stack object would be deleted twice).
    const QPointer<CVGraphWidget> alive(this);
    QPointer<TimeFrameForm> form(new TimeFrameForm(this));
    for (int i = 0; i < 9; ++i)
        form->comboBox->addItem(GetComboboxItemTextByIndex(i));
    form->comboBox->setCurrentIndex(3);
    form->label->setText(text("G0197"));
    form->okButton->setText(text("C0049Ok"));
    form->cancelButton->setText(text("C0007Cancel"));
    form->setWindowTitle(text("G0198"));
    const int result = fx::Dialogs().execDialog(*form);
    if (!form || !alive)
        return false;
    const std::unique_ptr<TimeFrameForm> owned(form.data());
    if (result != QDialog::Accepted)
        return false;
    const namePeriod period = GetPeriodByIndex(owned->comboBox->currentIndex());

    demand->provider = provider;
    demand->instrument.period = period;
    demand->dpa = nullptr;
    SendMessageCore(CORE_CREATE_DPA, demand, nullptr);
    void* handle = demand->dpa; // the record is packed
    if (!handle)
        return false;
    SubscribeIndicator(handle);
    // Once the source exists, every way out leaves nothing behind in the core.
    CVIndicator* indicator = nullptr;
    auto fail = [&]() {
        if (indicator)
            RemoveIndicator(indicator);
        else
            UnsubscribeIndicator(handle);
        SendMessageCore(CORE_RELEASE_DPA, nullptr, nullptr);
        return false;
    };

    int32_t sources = 0;
    SendMessageCore(CORE_GET_COUNT_SOURCE_DPA, handle, &sources);
    if (sources <= 0 || sources > kMostSources)
        return fail();
    std::vector<dhNameStr> names(size_t(sources), dhNameStr{});
    dhHistoryRequest request{sources, names.data()};
    m_module->SendCallback()(provider, DH_GET_HISTORY, reinterpret_cast<FX_WPARAM>(handle),
                             reinterpret_cast<FX_LPARAM>(&request));
    // A provider may report more names than it was given room for: only those it could write count.
    const int reported = std::clamp(int(request.count), 0, sources);
    for (int i = 0; i < reported; ++i) {
        dhNameStr& entry = names[size_t(i)];
        entry.name[256] = 0;
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.name),
                                                int(std::char_traits<char16_t>::length(
                                                    reinterpret_cast<const char16_t*>(entry.name))));
        if (!name.isEmpty())
            AddPrimaryPrimitive(name, QStringLiteral("Bid"), period, QString::fromLatin1(iface::OwnerTolmar), 1,
                                nullptr);
    }

    std::vector<fxDataPointArray*> list;
    for (const CVIndicator* source : m_indicators)
        if (!source->primitives().empty())
            list.push_back(source->primitives().front()->array());
    coreListCreateData given{int32_t(list.size()), list.data()};
    SendMessageCore(CORE_ADD_SOURCE_DPA, handle, &given);

    int32_t accepted = 1;
    SendMessageCore(CORE_SHOW_USER_DLG, handle, &accepted);
    if (accepted == 0)
        return fail();

    int32_t count = 0;
    SendMessageCore(CORE_GET_COUNT_OUT_DPA, handle, &count);
    if (count <= 0 || count > kMostLines)
        return fail();
    std::vector<fxDataPointArray*> lines(size_t(count), nullptr);
    coreListCreateData out{count, lines.data()};
    SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &out);
    indicator = AddIndicator(handle);
    if (!indicator)
        return fail();
    indicator->SetPrimary(false);
    CreateArea(-1);
    for (int k = 0; k < count; ++k) {
        // Line k on area k; a line beyond the areas gets a new last area of its own.
        CVGraphArea* area = GetArea(k);
        if (!area)
            area = GetArea(CreateArea(-1));
        if (!area)
            return fail();
        CVGraphLayer* layer = area->LayerAt(0);
        if (!layer) {
            layer = new CVGraphLayer(area, QString());
            area->AddGraphLayer(layer);
        }
        int view = PT_LINE;
        const fxDataPointArray* line = lines[size_t(k)];
        switch (line ? line->show.viewType : 0) {
        case 1: view = PT_HISTOGRAM; break;
        case 2: view = PT_CLOSE_LINE; break;
        case 3:
        case 4: view = PT_RANGE; break;
        default: break;
        }
        if (CVPrimitive* primitive = indicator->AddPrimitive(layer, 0, k, view)) {
            primitive->sourceHandle = handle;
            primitive->CreatePrimitive(lines[size_t(k)]);
        }
    }
    for (CVPrimitive* primitive : indicator->primitives())
        primitive->SyncInternalData();
    indicator->RequestLinks();
    UpdatePrimitiveCountState();
    UpdateScaleWidth();
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    m_module->logText(QStringLiteral("update"));
    update();
    UndoMilestone(m_module->tr("Added dealing indicator"));
    return true;
}
