// What outside indicator providers offer the window: one list, in provider
// order, of the indicators every "FXINDICATORS" interface names.
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/dialogs/selectprimitivewidget.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QCursor>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Works in two rounds, each asking for a count and then for the data: first the core for its
// providers, then each provider for its indicators. The entries keep the provider pointer so that
// a menu choice can be sent back to its source.
void CVGraphWidget::CreateGlobalIndicatorsList()
{
    note("CreateGlobalIndicatorsList");
    // Cleared before the checks, so a missing module or provider leaves an empty list and not a
    // stale one.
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
    // Filled with nulls so that a place the core does not fill is skipped in the loop below.
    std::vector<void*> providers(size_t(count), nullptr);
    query.word = count;
    // The core writes into this vector through the pointer, so it must not be resized before the
    // call returns.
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
            // If memory runs out only this provider is passed over; the others are still listed.
            entries.assign(size_t(offered), indProviderEntry{});
        } catch (const std::bad_alloc&) {
            continue;
        }
        // Tells the provider the room available; the same field is read again as the number it
        // wrote.
        request.count = offered;
        request.entries = entries.data();
        m_module->SendCallback()(provider, IND_GET_LIST_INDICATOR, reinterpret_cast<FX_WPARAM>(&request), 0);
        // The answer is held to the room given: with 10 offered, an answer of 15 counts as 10 and
        // one of -1 as 0.
        const int filled = request.count < 0 ? 0 : std::min(int(request.count), offered);
        for (int i = 0; i < filled; ++i)
            m_vIndicatorsList.push_back(ExtIndicator{provider, entries[size_t(i)], nullptr});
    }
}

// With a single series there is nothing to choose, so the indicator is attached directly.
// Otherwise the picker opens and OnSelectPrimitive finishes the work.
void CVGraphWidget::CreateIndicatorFromMenu(const QString& name, void* provider)
{
    note("CreateIndicatorFromMenu " + name);
    UpdatePrimitiveCount();
    std::vector<CVPrimitive*> all;
    if (GetAllPrimitives(all, false) == 1) {
        AddSecondaryPrimitive(name, provider);
        return;
    }
    QString text;
    // Points into the first series' own record, not at a copy. It stays null, and the text empty,
    // if there is no current area or its first layer has no series.
    const coreNameInstrument* instrument = nullptr;
    if (const CVGraphArea* area = m_nCurrentArea != -1 ? GetArea(m_nCurrentArea) : nullptr) {
        const CVGraphLayer* layer = area->LayerAt(0);
        if (layer && !layer->primitives().empty()) {
            const CVPrimitive* first = layer->primitives().front();
            text = first->name;
            instrument = first->array() ? &first->array()->instrument : nullptr;
        }
    }
    SelectPrimitive(m_module ? m_module->tr("G0056") : QStringLiteral("G0056"), name, provider, text, instrument);
}

void CVGraphWidget::SelectPrimitive(const QString& title, const QString& objectName, void* provider,
                                    const QString& text, const coreNameInstrument* instrument)
{
    OpenPicker(title, objectName, provider, text, instrument, false);
}

void CVGraphWidget::OpenPicker(const QString& title, const QString& objectName, void* provider, const QString& text,
                               const coreNameInstrument* instrument, bool templateMode)
{
    // One picker at a time: a second request while one is open is dropped, as m_pSelectPrimitive
    // holds a single link.
    if (m_pSelectPrimitive)
        return;
    note(templateMode ? "OpenPicker template" : "OpenPicker");
    setCursor(QCursor(QPixmap(QStringLiteral(":/graphcusor.png")), 0, 0));
    m_pSelectPrimitive = new CSelectPrimitiveWidget(this, title, objectName, provider, text, instrument, templateMode);
    m_pSelectPrimitive->show();
}

// Undoes OpenPicker and clears the link that blocks a new picker. It can be called with no picker
// open, in which case it just resets the cursor and the drawn flag.
void CVGraphWidget::ClosePicker()
{
    setCursor(Qt::ArrowCursor);
    if (m_pSelectPrimitive) {
        // It stays a child of the window; only the link goes.
        m_pSelectPrimitive->hide();
        m_pSelectPrimitive = nullptr;
    }
    m_bDrawn = false;
}

// Compares addresses and does not read through the argument, so it can be asked about a series
// that may have been deleted while the picker was open.
bool CVGraphWidget::IsWindowPrimitive(const CVPrimitive* primitive) const
{
    if (!primitive)
        return false;
    for (int a = 0; a < GetAreaCount(); ++a)
        for (int l = 0; l < GetArea(a)->GetLayerCount(); ++l)
            for (const CVPrimitive* shown : GetArea(a)->LayerAt(l)->primitives())
                if (shown == primitive)
                    return true;
    return false;
}

void CVGraphWidget::OnSelectPrimitive()
{
    note("OnSelectPrimitive");
    if (!m_pSelectPrimitive)
        return;
    // Series, name and provider are read before ClosePicker, which clears the link they are
    // reached through.
    CVPrimitive* chosen = m_pSelectPrimitive->GetCurrentPrimitive();
    const QString name = m_pSelectPrimitive->objectNameText();
    void* provider = m_pSelectPrimitive->dataHandle();
    ClosePicker();
    // The chosen series may have left the window since the picker opened; then nothing is added.
    if (IsWindowPrimitive(chosen))
        AddSecondaryPrimitive(name, provider);
}

// Closes without reading the choice, so no series is added and no template applied.
void CVGraphWidget::OnCancelSelectPrimitive()
{
    note("OnCancelSelectPrimitive");
    ClosePicker();
}

void CVGraphWidget::OnApplyTemplate()
{
    note("OnApplyTemplate");
    if (!m_pSelectPrimitive)
        return;
    CVPrimitive* chosen = m_pSelectPrimitive->GetCurrentPrimitive();
    // In template mode the picker's object name carries the template path; it too is fetched
    // before the picker is closed.
    const QString path = m_pSelectPrimitive->objectNameText();
    ClosePicker();
    if (IsWindowPrimitive(chosen))
        TemplateApply(path, chosen);
}

// Finds the list entry behind a menu action and starts its creation. The category must match the
// entry's kind as well, and entries that were given no action are passed over.
void CVGraphWidget::OnMenuIndicatorAdd(QAction* action, int category)
{
    for (const ExtIndicator& entry : m_vIndicatorsList)
        if (entry.description.kind == category && entry.action && entry.action == action) {
            // The name is stored as zero-terminated 16-bit characters, so its length is counted up
            // to the zero before the conversion.
            CreateIndicatorFromMenu(QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.description.name),
                                                       int(std::char_traits<char16_t>::length(
                                                           reinterpret_cast<const char16_t*>(entry.description.name)))),
                                    entry.provider);
            return;
        }
}

// The five slots differ only in the kind they pass: 1 to 4 for the named menus and 0 for the last.
void CVGraphWidget::OnMenuIndicatorAddTrend(QAction* action) { OnMenuIndicatorAdd(action, 1); }
void CVGraphWidget::OnMenuIndicatorAddOsci(QAction* action) { OnMenuIndicatorAdd(action, 2); }
void CVGraphWidget::OnMenuIndicatorAddVol(QAction* action) { OnMenuIndicatorAdd(action, 3); }
void CVGraphWidget::OnMenuIndicatorAddVor(QAction* action) { OnMenuIndicatorAdd(action, 4); }
void CVGraphWidget::OnMenuIndicatorAddUnk(QAction* action) { OnMenuIndicatorAdd(action, 0); }
