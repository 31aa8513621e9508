// The chart window's data sources: instruments from the quote transport,
// their series on the window's layers, and the core's updates of them.
#include "modules/chart/window/graphwidget.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {
// units is the full size of target, terminator included: a text of 300 units copied into 255 gives
// 254 units and a zero at index 254. Longer text is cut silently, and an empty one leaves just the
// terminator.
void copyUtf16(unsigned short* target, int units, const QString& text)
{
    const int n = std::min(int(text.size()), units - 1);
    std::memcpy(target, text.utf16(), size_t(n) * sizeof(unsigned short));
    target[n] = 0;
}

// The view of an instrument's line: ticks as ticks, else by the series kind; -1 for a kind without one.
int instrumentViewType(const namePeriod& requested, int seriesKind)
{
    // The requested period wins over the series kind, so a tick request is drawn as ticks whatever
    // kind the line reports.
    if (requested.letter == 'I' && requested.count == 0)
        return PT_TICKS;
    switch (seriesKind) {
    case 1: return PT_BARS;
    case 2: return PT_CANDLES;
    case 3:
    case 4: return PT_CLOSE_DOTS;
    case 5: return PT_HLC;
    case 7: return PT_CLOSE_LINE;
    case 8: return PT_DOTS;
    case 10: return PT_MARKERS;
    // Kinds such as 0, 6 and 9 end here, and CreateInstrument then drops the source.
    default: return -1;
    }
}
} // namespace

int CVGraphWidget::UnsubscribeIndicator(void* handle)
{
    // The subscriber is this window together with its interface, so the handle alone does not say
    // whose subscription ends. The record lives on the stack and is valid only during the call.
    CORE_OBJECT_SYSTEM subscriber{m_ownInterface, this};
    return SendMessageCore(CORE_UNSUBSCRIBE_DPA, handle, &subscriber);
}

void CVGraphWidget::RemoveIndicator(CVIndicator* indicator)
{
    auto it = std::find(m_indicators.begin(), m_indicators.end(), indicator);
    if (it != m_indicators.end())
        RemoveIndicator(int(it - m_indicators.begin()));
}

// The source leaves the list before it is destroyed, so a walk over m_indicators cannot meet a
// dead pointer, and its handle is saved because unsubscribing follows the delete. An index out of
// range does nothing. Later sources move down by one, so a caller removing several should go from
// the back.
void CVGraphWidget::RemoveIndicator(int index)
{
    if (index < 0 || index >= int(m_indicators.size()))
        return;
    CVIndicator* indicator = m_indicators[size_t(index)];
    m_indicators.erase(m_indicators.begin() + index);
    MarkTitleChanged();
    void* handle = indicator->GetHandle();
    delete indicator;
    if (handle)
        UnsubscribeIndicator(handle);
    m_bUpdatePrimitivePositions = true;
}

// Common exit for a failed CreateIndicator. indicator is null if the failure came before
// AddIndicator, and then only the handle is dealt with. made is false for a handle the caller
// passed in, whose subscription and array are left alone. The constant null result lets the caller
// return this call directly.
void* CVGraphWidget::GiveUpIndicator(CVIndicator* indicator, void* handle, bool made)
{
    if (indicator) {
        m_indicators.erase(std::remove(m_indicators.begin(), m_indicators.end(), indicator), m_indicators.end());
        delete indicator;
        m_bUpdatePrimitivePositions = true;
    }
    if (made && handle) {
        UnsubscribeIndicator(handle);
        SendMessageCore(CORE_RELEASE_DPA, nullptr, nullptr);
    }
    return nullptr;
}

void CVGraphWidget::DropRefusedSource(CVIndicator* indicator)
{
    // Never subscribed: taking it out of the list is enough for the core to release the array.
    auto it = std::find(m_indicators.begin(), m_indicators.end(), indicator);
    if (it != m_indicators.end())
        m_indicators.erase(it);
    // Deleted even if it was not in the list, so the caller's pointer is dead after this call in
    // either case.
    delete indicator;
    SendMessageCore(CORE_RELEASE_DPA, nullptr, nullptr);
}

// Makes name the chart's main instrument, replacing what is there. Null comes back if the name is
// already on the chart, the user declines, no provider is found or CreateInstrument refuses; the
// first two happen before anything is cleared.
void* CVGraphWidget::AddPrimaryPrimitive(const QString& name, const QString& quoteType, const namePeriod& period,
                                         const QString& owner, int word, void* source)
{
    note(QString("AddPrimaryPrimitive %1 %2 %3%4 %5 %6")
             .arg(name, quoteType, QString(QChar::fromLatin1(period.letter)))
             .arg(period.count)
             .arg(owner)
             .arg(word));
    // Held in a local because the pointer from c_str() is used all through the loops below. Hidden
    // series are compared too, so a name can be refused although its series is not shown.
    const std::u16string wanted = name.toStdU16String();
    for (const CVIndicator* indicator : m_indicators)
        for (const CVPrimitive* primitive : indicator->primitives())
            if (primitive->NameIs(reinterpret_cast<const unsigned short*>(wanted.c_str())))
                return nullptr;

    const bool hasInstrument =
        std::any_of(m_indicators.begin(), m_indicators.end(), [](const CVIndicator* i) { return i->primary(); });
    if (hasInstrument) {
        auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
        // Any answer but 0 returns while the old chart is still whole.
        const int answer = CFxMessageBox::question(this, text("C0130"), text("C0111Message"), "&" + text("C0078"),
                                                   "&" + text("C0077"), QString(), 0, 1);
        if (answer != 0)
            return nullptr;
    }
    // From here on the old content is gone whatever follows. The loop below takes what ClearAll
    // left from the back, so the indexes still to come stay valid.
    ClearAll();
    // The window was cleared: its old sources and their subscriptions are gone.
    for (size_t i = m_indicators.size(); i-- > 0;)
        RemoveIndicator(int(i));

    const QByteArray ownerText = owner.toLatin1();
    void* provider = m_module ? m_module->GetInterfaceByName(iface::Candle, ownerText.constData(), "") : nullptr;
    if (!provider)
        return nullptr;
    SelectAllPrimitives(false);
    // An index with no area behind it, such as -1, falls back to 0. The result is written to
    // m_nCurrentArea once the updates below are done.
    const int areaIndex = GetArea(m_nCurrentArea) ? m_nCurrentArea : 0;
    CVGraphArea* area = GetArea(areaIndex);
    CVGraphLayer* layer = area ? area->LayerAt(0) : nullptr;
    // An area without a layer gets one here. Without an area layer stays null, which
    // CreateInstrument refuses.
    if (area && !layer) {
        layer = new CVGraphLayer(area, QString());
        area->AddGraphLayer(layer);
    }
    // The scroll, count and repaint steps below run even when this gives null, because the window
    // has been cleared in the meantime.
    void* handle = CreateInstrument(provider, layer, name, quoteType, period, word, nullptr, source);

    if (m_pScrollBar)
        ApplyScrollValue(m_pScrollBar->maximum());
    UpdatePrimitiveCountState();
    if (CToolBar* bar = toolBar(); bar && bar->IsAutoHide())
        bar->hide();
    UpdatePrimitivePositions(ScreenDataPointsUpdate(), m_indicators.size() == 1);
    if (m_nPrimitiveCount == 1)
        SetScrollbarValues(true, false);
    trace("update", __LINE__);
    update();
    m_nCurrentArea = areaIndex;
    // The undo milestone, the notice to the main window and the log entry are for a success only,
    // and come after the positions are up to date.
    if (handle) {
        UndoMilestone(m_module ? m_module->tr("Add primary primitive") : QStringLiteral("Add primary primitive"));
        CORE_OBJECT_SYSTEM record{m_ownInterface, this};
        if (m_module)
            m_module->SendToMainWindow(MWI_CHANGE_NAME_DATA_COMPONENT, &record);
        if (m_module)
            m_module->logText("Indicator " + name + " created successfully");
    }
    MarkTitleChanged();
    return handle;
}

// Fills a demand, has the core create the array unless existing already holds one, wraps it in a
// source and draws its single line on layer. Each refusal after AddIndicator goes through
// DropRefusedSource, which counts on the source not being subscribed yet. viewKind only travels to
// the provider in the demand; the view that is drawn comes from the kind the finished line
// reports.
void* CVGraphWidget::CreateInstrument(void* provider, CVGraphLayer* layer, const QString& name,
                                      const QString& quoteType, const namePeriod& period, int viewKind,
                                      const coreDpaSettingsNode* node, void* existing)
{
    coreDemandsIndicator demand;
    // The strncpy below depends on this: it copies at most one byte less than the symbol buffer,
    // so the last byte stays zero and ends a long type.
    std::memset(&demand, 0, sizeof(demand));
    demand.provider = provider;
    copyUtf16(demand.instrument.name, 255, name);
    const QByteArray type = quoteType.toLatin1();
    std::strncpy(demand.instrument.symbol, type.constData(), sizeof(demand.instrument.symbol) - 1);
    demand.instrument.period.letter = period.letter;
    demand.instrument.period.count = period.count;
    demand.instrument.period.second = 0;
    // The core hands this word to the provider as an address: it stays 0.
    demand.argument1 = 0;
    demand.argument2 = viewKind;
    if (node)
        demand.node = *node;
    void* handle = existing;
    if (!handle) {
        SendMessageCore(CORE_CREATE_DPA, &demand, nullptr);
        handle = demand.dpa;
    }
    if (!handle)
        return nullptr;
    CVIndicator* indicator = AddIndicator(handle);
    if (!indicator)
        return nullptr;
    indicator->SetPrimary(true);

    // The core writes the array's address into line through this list of one slot; if it is still
    // null afterwards, there is nothing to draw.
    fxDataPointArray* line = nullptr;
    coreListCreateData lines{1, &line};
    SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &lines);
    if (!line) {
        DropRefusedSource(indicator);
        return nullptr;
    }
    // Taken from the line that was delivered, not from the period that was asked for.
    const bool ticks = line->instrument.period.letter == 'I' && line->instrument.period.count == 0;
    Visitors::CheckExistTimeFrame check;
    int visited = 0;
    for (const CVIndicator* other : m_indicators)
        for (CVPrimitive* primitive : other->primitives())
            if (primitive->GetLayer()) {
                check.Visit(primitive);
                ++visited;
            }
    // Tick and other periods may not share a chart. A tick line passes only if the visitor's found
    // came out true, any other line only if it came out false. With no series on a layer visited
    // is 0 and either kind is accepted.
    if (visited > 0 && bool(check.found) != ticks) {
        const QString text = m_module ? m_module->tr("G0183")
                                      : QStringLiteral("It is not possible to add instrument with tick timeframe on "
                                                       "chart that has instuments with other timeframes and vice versa");
        const QString title = m_module ? m_module->tr("C0071Warn") : QStringLiteral("Warning");
        CFxMessageBox::warning(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        if (m_module)
            m_module->logText(text);
        DeleteUnusedLayers();
        DropRefusedSource(indicator);
        return nullptr;
    }
    const int view = instrumentViewType(period, line->show.kind);
    if (view < 0 || !layer) {
        DropRefusedSource(indicator);
        return nullptr;
    }
    // Counts the series of all sources, so the new one gets the next number: with sources of 1 and
    // 3 series it becomes 4.
    int sequence = 0;
    for (const CVIndicator* other : m_indicators)
        sequence += int(other->primitives().size());
    CVPrimitive* primitive = indicator->AddPrimitive(layer, sequence, 0, view);
    if (!primitive) {
        DropRefusedSource(indicator);
        return nullptr;
    }
    primitive->sourceHandle = handle;
    primitive->CreatePrimitive(line);
    primitive->SyncExNameData();
    primitive->SyncInternalData();
    // Subscribing comes last, when the series is filled and no refusal can follow.
    SubscribeIndicator(handle);
    return handle;
}

// Passes an update to the sources with the same handle. If it brings new points (kind 1) and the
// scrollbar holds a time, it also moves the scroll position so that the view does not drift.
void CVGraphWidget::UpdateIndicatorPrimitives(coreCoreUpdateDpaData* update)
{
    if (!update)
        return;
    // While loading, the data itself is not applied; a quote (kind 0) only clears the lost-feed
    // mark of its sources.
    if (m_bLoading) {
        // A quote that comes while the window loads is live all the same.
        if (update->kind == 0)
            for (CVIndicator* indicator : m_indicators)
                if (indicator->GetHandle() == update->dpa)
                    indicator->SetFeedLost(false);
        return;
    }
    for (CVIndicator* indicator : m_indicators) {
        if (indicator->GetHandle() == update->dpa)
            indicator->UpdateData(update);
        m_bUpdatePrimitivePositions = true;
    }
    // Per quote the trace costs nothing below its level and allocates nothing.
    trace("CVGraphWidget::UpdateIndicatorPrimitives m_bUpdatePrimitivePositions=1", __LINE__);
    if (update->kind != 1 || !m_pScrollBar || m_pScrollBar->m_nPositionTime <= 0)
        return;
    // New points: the slot at the right edge keeps its time.
    const long anchor = m_pScrollBar->m_nPositionTime;
    // The slots must be rebuilt before the anchor is looked up, or the lookup would use the old
    // ones. If the anchor then sits at 119 the slot is 120, and with 120 positions it is capped at
    // 119, the last valid one.
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    int slot = m_timeScale.GetVirtualTimePos(anchor) + 1;
    slot = std::min(slot, m_timeScale.GetPosCount() - 1);
    if (slot != m_pScrollBar->value())
        ApplyScrollValue(slot);
}

// Marks the sources that use this array and repaints only if there was one; a handle the window
// does not show costs no repaint.
void CVGraphWidget::FeedLost(const void* dpa)
{
    if (!dpa)
        return;
    bool shown = false;
    for (CVIndicator* indicator : m_indicators)
        if (indicator->GetHandle() == dpa) {
            indicator->SetFeedLost(true);
            shown = true;
        }
    if (shown) {
        m_bRepaintPending = true;
        update();
    }
}

void CVGraphWidget::GetSingleInstrumentName(unsigned short* out)
{
    if (!out)
        return;
    // Set before the search, so the host reads an empty text if no source has a named first
    // series.
    out[0] = 0;
    for (const CVIndicator* indicator : m_indicators) {
        const CVPrimitive* first = indicator->primitives().empty() ? nullptr : indicator->primitives().front();
        if (!first || !first->exName.name[0])
            continue;
        // The host's buffer is 500 units: 499 and the terminator at most.
        constexpr int kUnits = 500;
        int n = 0;
        // Both bounds are tested before the unit is read, so a name that fills its array without a
        // terminator is not read past its end.
        while (n < kUnits - 1 && n < int(sizeof(first->exName.name) / sizeof(first->exName.name[0])) &&
               first->exName.name[n])
            ++n;
        std::memcpy(out, first->exName.name, size_t(n) * sizeof(unsigned short));
        out[n] = 0;
        return;
    }
}

CVGraphLayer* CVGraphWidget::IndicatorLineLayer(int k, int placement, CVPrimitive* base, const CVIndicator* indicator)
{
    if (k != 0 && !indicator->primitives().empty())
        return indicator->primitives().front()->GetLayer();
    const int areaIndex = m_nCurrentArea != -1 ? m_nCurrentArea : base ? GetPrimitiveArea(base) : 0;
    CVGraphArea* area = GetArea(areaIndex);
    // The base's own layer wins even if another area is current; without a base it is the first
    // layer of the chosen area, or null if there is no such area.
    if (placement == 0)
        return base ? base->GetLayer() : area ? area->LayerAt(0) : nullptr;
    // A current area also catches the placements that would otherwise open a new area: with area 2
    // current, placement 3 gives a new layer in area 2.
    if (placement == 1 || placement == 2 || m_nCurrentArea != -1) {
        if (!area)
            return nullptr;
        auto* layer = new CVGraphLayer(area, QString());
        area->AddGraphLayer(layer);
        return layer;
    }
    CVGraphArea* added = GetArea(CreateArea(-1));
    return added ? added->LayerAt(0) : nullptr;
}

// Builds a calculated source: create or reuse the array, give it the base line as input, fetch its
// output lines, then add one series for each line the mask admits, where a mask of 0 admits all. A
// tick base is refused before the core is asked for anything. Later failures leave through fail,
// which undoes the subscription and array only if they were made here.
void* CVGraphWidget::CreateIndicator(void* provider, const QString& name, CVPrimitive* base, unsigned lineMask,
                                     const coreDpaSettingsNode* node, void* existing, bool dropUnusedLayers)
{
    const fxDataPointArray* baseLine = base ? base->array() : nullptr;
    if (baseLine && baseLine->instrument.period.letter == 'I' && baseLine->instrument.period.count == 0)
        return nullptr;
    coreDemandsIndicator demand;
    std::memset(&demand, 0, sizeof(demand));
    demand.provider = provider;
    copyUtf16(demand.instrument.name, 255, name);
    if (node)
        demand.node = *node;
    void* handle = existing;
    if (!handle) {
        SendMessageCore(CORE_CREATE_DPA, &demand, nullptr);
        handle = demand.dpa;
    }
    if (!handle)
        return nullptr;
    // A source made here and given up leaves nothing behind.
    CVIndicator* indicator = nullptr;
    // Captures by reference, so the same lambda serves before AddIndicator, when indicator is
    // null, and after it, when there is a source to delete.
    auto fail = [&]() { return GiveUpIndicator(indicator, handle, !existing); };

    int32_t sources = 1;
    SendMessageCore(CORE_GET_COUNT_SOURCE_DPA, handle, &sources);
    // An array that needs no source works without a base; any other needs one, and the count is
    // bounded before the list is sized from it.
    if (sources != 0) {
        if (!base || sources < 0 || sources > 64)
            return fail();
        // Only the first slot gets a line; with three sources the core receives the base followed
        // by two nulls.
        std::vector<fxDataPointArray*> list(size_t(sources), nullptr);
        list[0] = base->array();
        coreListCreateData given{sources, list.data()};
        SendMessageCore(CORE_ADD_SOURCE_DPA, handle, &given);
    }
    int32_t count = 0;
    SendMessageCore(CORE_GET_COUNT_OUT_DPA, handle, &count);
    // Checked before the vector below takes its size from a number that came from the core.
    if (count <= 0 || count > 256)
        return fail();
    std::vector<fxDataPointArray*> lines(size_t(count), nullptr);
    coreListCreateData out{count, lines.data()};
    SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &out);
    indicator = AddIndicator(handle);
    if (!indicator)
        return fail();
    indicator->SetPrimary(false);

    // 0 the base's layer, 1 or 2 a new layer, anything else a new area.
    const int placement = base && lines[0] ? lines[0]->show.placement : 0;
    for (int k = 0; k < count; ++k) {
        if (lineMask != 0 && !(lineMask & (1u << k)))
            continue;
        fxDataPointArray* line = lines[size_t(k)];
        const int view = PrimitiveViewOfLine(line);
        CVGraphLayer* layer = IndicatorLineLayer(k, placement, base, indicator);
        if (!layer) {
            if (m_module)
                m_module->logText("CVGraphWidget::CreateIndicator: Can't create Layer");
            return fail();
        }
        // Counted anew for each line, because the series added in this loop are already part of
        // the total: on a chart with 3 series, three lines get 3, 4 and 5.
        int sequence = 0;
        for (const CVIndicator* other : m_indicators)
            sequence += int(other->primitives().size());
        if (CVPrimitive* primitive = indicator->AddPrimitive(layer, sequence, k, view)) {
            primitive->sourceHandle = handle;
            primitive->CreatePrimitive(line);
        }
    }
    indicator->RequestHLines();
    // Placed behind the last fail(), so updates begin only once the series exist.
    SubscribeIndicator(handle);
    for (CVPrimitive* primitive : indicator->primitives())
        primitive->SyncInternalData();
    indicator->RequestLinks();
    if (dropUnusedLayers)
        DeleteUnusedLayers();
    UpdatePrimitiveCountState();
    UpdateScaleWidth();
    // With m_bDeferPositions set, the positions are left for the caller to bring up to date.
    if (!m_bDeferPositions)
        UpdatePrimitivePositions(ScreenDataPointsUpdate());
    trace("update", __LINE__);
    update();
    MarkTitleChanged();
    UndoMilestone(m_module ? m_module->tr("Add indicator") : QStringLiteral("Add indicator"));
    return handle;
}

// The title is marked even for an unknown handle. Of the source's series, only the first whose
// array belongs to the handle takes over the new name.
void CVGraphWidget::RenameIndicator(void* handle)
{
    MarkTitleChanged();
    CVIndicator* indicator = FindIndicator(handle);
    if (!indicator)
        return;
    for (CVPrimitive* primitive : indicator->primitives())
        if (primitive->array() && primitive->array()->dpa == handle) {
            primitive->SyncExNameData();
            primitive->SyncInternalData();
            return;
        }
}

namespace {
QString unitsText(const unsigned short* units, int most)
{
    // The limit is tested before the read, so a buffer without a terminator gives at most most
    // units.
    int n = 0;
    while (n < most && units[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), n);
}

QString pairLabel(const fxtrExNameInstr& entry)
{
    return unitsText(entry.names.first, 255) + "/" + unitsText(entry.names.second, 255);
}
} // namespace

// Rebuilds the instrument menu from the quote provider on each call. m_vInstruments is filled
// alongside it, and each action carries its index there, so the two must be renewed together.
// Without a provider or a usable count the new menu stays empty.
void CVGraphWidget::OnBnClickedAddGraphMenu()
{
    try {
        UpdatePrimitiveCount();
        m_nCurrentArea = -1;
        delete m_pAddGraphMenu;
        m_pAddGraphMenu = new QMenu(toolBar());
        void* quotes = m_module ? m_module->GetInterfaceByName(iface::Candle, iface::OwnerTolmar, "") : nullptr;
        if (!quotes)
            return;
        m_vInstruments.clear();
        // Asked in two steps: the first call fills in the count, the second fills the entries of
        // the buffer sized from it.
        fxtrExListInstrument request{0, nullptr};
        m_module->SendCallback()(quotes, FXTR_GET_COUNT_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&request), 0);
        // The count comes from another module: a sane bound before anything is allocated.
        constexpr int kMostInstruments = 10000;
        if (request.count <= 0 || request.count > kMostInstruments)
            return;
        std::vector<fxtrExNameInstr> entries(size_t(request.count));
        std::memset(entries.data(), 0, entries.size() * sizeof(fxtrExNameInstr));
        request.entries = entries.data();
        m_module->SendCallback()(quotes, FXTR_GET_EX_LIST_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&request), 0);
        // Entries that are not pairs are skipped, so positions in m_vInstruments need not match
        // those in the provider's list.
        for (const fxtrExNameInstr& entry : entries)
            if (entry.names.notPair == 0)
                m_vInstruments.push_back(entry);

        // The last series of the last source decides which entry is ticked; without one current
        // stays empty.
        QString current;
        if (!m_indicators.empty() && !m_indicators.back()->primitives().empty() &&
            m_indicators.back()->primitives().back()->array())
            current = unitsText(m_indicators.back()->primitives().back()->array()->instrument.name, 255);
        for (size_t i = 0; i < m_vInstruments.size(); ++i) {
            const fxtrExNameInstr& entry = m_vInstruments[i];
            const QString label = pairLabel(entry);
            QString descriptions[2];
            const unsigned short* parts[2] = {entry.names.first, entry.names.second};
            for (int k = 0; k < 2; ++k) {
                fxtrDescSymbol describe;
                std::memset(&describe, 0, sizeof(describe));
                // Copies the whole field and then forces a terminator at index 254, so the
                // callback gets a terminated symbol even if the source field had none.
                std::memcpy(describe.symbol, parts[k], sizeof(describe.symbol));
                describe.symbol[254] = 0;
                m_module->SendCallback()(quotes, FXTR_FIND_DESC_SYMBOL, reinterpret_cast<FX_WPARAM>(&describe), 0);
                descriptions[k] = unitsText(describe.description, 1024);
            }
            QAction* action = m_pAddGraphMenu->addAction(label);
            action->setData(int(i));
            action->setToolTip(label + "  (" + descriptions[0] + "/" + descriptions[1] + ")");
            action->setCheckable(true);
            action->setChecked(label == current);
        }
        // The connection ends with the menu when the next call deletes it, so handlers do not pile
        // up. A null action gives -1, which the handler refuses.
        connect(m_pAddGraphMenu, &QMenu::triggered, this,
                [this](QAction* action) { OnQUARNEAddGraphPressed(action ? action->data().toInt() : -1); });
    } catch (...) {
        // The exception ends here, and the menu keeps whatever entries it had by then.
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedAddGraphMenu");
    }
}

// Adds no series itself: the label goes to the main window. The index is checked against the
// present m_vInstruments, which may have been refilled since the menu was built.
void CVGraphWidget::OnQUARNEAddGraphPressed(int index)
{
    if (index < 0 || index >= int(m_vInstruments.size()) || !m_module)
        return;
    unsigned short name[255];
    // Two symbols of up to 255 units and the slash can make 511 units, so a long label is cut to
    // 254 here.
    copyUtf16(name, 255, pairLabel(m_vInstruments[size_t(index)]));
    m_module->SendToMainWindow(MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT, name);
}

void CVGraphWidget::RemoveIndicatorFromList(CVIndicator* indicator)
{
    auto it = std::find(m_indicators.begin(), m_indicators.end(), indicator);
    if (it != m_indicators.end())
        RemoveIndicatorFromList(int(it - m_indicators.begin()));
}

// Unlike RemoveIndicator this only takes the pointer off the list: the source is neither deleted
// nor unsubscribed, and both are left to the caller.
void CVGraphWidget::RemoveIndicatorFromList(int index)
{
    if (index < 0 || index >= int(m_indicators.size()))
        return;
    m_indicators.erase(m_indicators.begin() + index);
    MarkTitleChanged();
}

// Ends the subscription only if this is the very last series in the window, hidden ones included.
// Nothing is deleted, so it has to be called while the series and its source still exist.
void CVGraphWidget::CheckUnsubscribeIndicatorPrimitive(CVPrimitive* primitive)
{
    if (!primitive || !primitive->indicator)
        return;
    std::vector<CVPrimitive*> all;
    if (GetAllPrimitives(all, true) != 1 || all.front() != primitive)
        return;
    if (void* handle = primitive->indicator->GetHandle())
        UnsubscribeIndicator(handle);
}

// A source with the right handle but without the line does not end the search, so a second source
// on the same handle is still looked at.
CVPrimitive* CVGraphWidget::FindIndicatorPrimitive(void* handle, int lineIndex) const
{
    for (CVIndicator* indicator : m_indicators) {
        if (indicator->GetHandle() != handle)
            continue;
        for (CVPrimitive* primitive : indicator->primitives())
            if (primitive->lineIndex == lineIndex)
                return primitive;
    }
    return nullptr;
}

// Sorts the sources into those with a path of other sources and those without one (roots), and
// then lets each area rebind its line studies from both. A source with a selected series goes into
// neither group.
void CVGraphWidget::RebindLineStudies()
{
    CVGraphLayer::SourceHandles byPath;
    std::vector<CVIndicator*> roots;
    for (CVIndicator* indicator : m_indicators) {
        const auto& series = indicator->primitives();
        if (std::any_of(series.begin(), series.end(), [](const CVPrimitive* p) { return p->selected; }))
            continue;
        const coreDpaPath* path =
            m_module && indicator->GetHandle() ? m_module->core().GetFullPathHandleDpa(indicator->GetHandle()) : nullptr;
        // The path holds at most 1,024 sources; an answer beyond that, or
        // one that names none, counts as an empty path.
        std::vector<void*> sources;
        // The bounds are tested before the list is read, and null entries are dropped: a path of
        // h1, null, h2 becomes h1, h2. Without a module or a handle path is null, and the source
        // counts as a root.
        if (path && path->list && path->count > 0 && path->count <= 1024)
            std::copy_if(path->list, path->list + path->count, std::back_inserter(sources),
                         [](void* handle) { return handle != nullptr; });
        if (sources.empty())
            roots.push_back(indicator);
        else
            byPath[indicator] = std::move(sources);
    }
    // Runs only when both groups are complete, since a path may name sources that come later in
    // m_indicators.
    for (CVGraphArea* area : m_vAreas)
        area->RebindLineStudies(byPath, roots);
}
