// The chart window's period: the time-frame panel, the history-span menu's
// entries and the history requests they make of the core.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"

#include <QDateTime>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {
// Panel index to period: 1, 5, 10, 60, 180 minutes, day, month, year, ticks.
const namePeriod kPanelPeriods[] = {{'I', 1, 0},  {'I', 5, 0}, {'I', 10, 0}, {'I', 60, 0}, {'I', 180, 0},
                                    {'D', 1, 0},  {'M', 1, 0}, {'Y', 1, 0},  {'I', 0, 0}};
// Combo index to period: the same minutes, day, week, month, year.
const namePeriod kComboPeriods[] = {{'I', 1, 0},  {'I', 5, 0}, {'I', 10, 0}, {'I', 60, 0}, {'I', 180, 0},
                                    {'D', 1, 0},  {'W', 1, 0}, {'M', 1, 0},  {'Y', 1, 0}};
// Index of the {'I', 0, 0} entry, the last one of kPanelPeriods, so it is also the upper bound of
// a valid panel index. It does not suit kComboPeriods, where index 8 is the year.
constexpr int kTicksIndex = 8;
} // namespace

// Reads the combo table, so its indexes cannot be swapped with panel ones: index 6 is a week here
// and a month in kPanelPeriods. An index outside 0 to 8 gives a period with letter 0, which
// callers can tell from a real one.
namePeriod CVGraphWidget::GetPeriodByIndex(int index)
{
    if (index < 0 || index > 8)
        return namePeriod{0, 0, 0};
    return kComboPeriods[index];
}

// The cases must keep the order of kComboPeriods, since the same index picks both the text and the
// period. Cases 1 and 2 share one translation key and differ by the number put before it.
QString CVGraphWidget::GetComboboxItemTextByIndex(int index) const
{
    // Without a module the raw key is shown instead of a translation.
    auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
    switch (index) {
    case 0: return "1 " + text("G0199");
    case 1: return "5 " + text("G0200");
    case 2: return "10 " + text("G0200");
    case 3: return text("M0254");
    case 4: return text("M0255");
    case 5: return text("C0014Day");
    case 6: return text("C0044Week");
    case 7: return text("C0027Month");
    case 8: return text("C0045Year");
    default: return QString();
    }
}

// Gathers the series a period or type command applies to, narrowing in steps: primary indicators,
// then the current area, then the selection. A single primary series is returned at once, whatever
// the current area or selection is.
void CVGraphWidget::GetCurrentInstrumentList(std::vector<CVPrimitive*>& out) const
{
    out.clear();
    for (const CVIndicator* indicator : m_indicators)
        if (indicator->primary())
            out.insert(out.end(), indicator->primitives().begin(), indicator->primitives().end());
    if (out.size() <= 1)
        return;
    // With several series and no current area the choice is ambiguous, so the list comes back
    // empty and the callers do nothing.
    if (m_nCurrentArea == -1) {
        out.clear();
        return;
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [this](const CVPrimitive* p) { return GetPrimitiveArea(p) != m_nCurrentArea; }),
              out.end());
    // A selection narrows the list only if one exists in this area: of three series with one
    // selected, that one stays; with none selected, all three stay.
    if (out.size() > 1 && std::any_of(out.begin(), out.end(), [](const CVPrimitive* p) { return p->selected; }))
        out.erase(std::remove_if(out.begin(), out.end(), [](const CVPrimitive* p) { return !p->selected; }),
                  out.end());
}

// Panel 1 changes the period and panel 0 the view type of each series from
// GetCurrentInstrumentList. Another panel number sends the core nothing but still rebuilds the
// positions and scrolls to the end.
void CVGraphWidget::OnPaneleStatusChanged(int panel, int index)
{
    note(QString::asprintf("OnPaneleStatusChanged %d %d", panel, index));
    if (m_bMovingLS || m_bCreatingLS)
        return;
    std::vector<CVPrimitive*> instruments;
    GetCurrentInstrumentList(instruments);
    if (instruments.empty())
        return;
    for (CVPrimitive* series : instruments) {
        fxDataPointArray* header = series->array();
        if (!header)
            continue;
        void* handle = header->dpa;
        if (panel == 1) {
            // A copy is altered, so the header keeps its old name and period until the core acts
            // on the rename.
            coreNameInstrument renamed = header->instrument;
            // An index outside 0 to 8 leaves the period as it was, and the rename and history
            // request still go out with it.
            if (index >= 0 && index <= kTicksIndex)
                renamed.period = kPanelPeriods[index];
            if (index == kTicksIndex) {
                if (m_pShowCandlesButton)
                    m_pShowCandlesButton->setChecked(false);
                m_bShowCandles = false;
                m_bNoCandles = true;
            } else {
                m_bNoCandles = false;
            }
            // Dropping the count makes the series empty at once, so points of the old period are
            // not drawn under the new one while the history is awaited.
            if (m_bClearOnTimeframe) {
                header->pointCount = 0;
                update();
            }
            SendMessageCore(CORE_RENAME_DPA, handle, &renamed);
            // Follows the rename because the request must carry the new period.
            UpdateDpaHistory(handle, renamed);
            if (m_module)
                m_module->logText(QStringLiteral("Timeframe changed\n"));
        } else if (panel == 0) {
            int32_t view = index;
            SendMessageCore(CORE_CHANGE_VIEW_TYPE, handle, &view);
        }
    }
    // The slots are rebuilt before scrolling, as the bar's maximum depends on how many there are.
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    if (m_pScrollBar)
        ApplyScrollValue(m_pScrollBar->maximum());
    update();
}

// Asks the core for history reaching back from now. The span comes from the top area's timeFrame,
// not from the period, so the two can be combined freely; without a top area no request is sent.
void CVGraphWidget::UpdateDpaHistory(void* handle, coreNameInstrument instrument)
{
    const CVGraphArea* top = GetArea(0);
    if (!top)
        return;
    const int32_t now = int32_t(QDateTime::currentSecsSinceEpoch());
    // Stays -1 for a timeFrame outside 0 to 5. The spans are in seconds: case 3 is 30 days (30 *
    // 86400 = 2592000) and case 4 is 366 days, enough for a leap year.
    int32_t from = -1;
    switch (top->timeFrame) {
    case 0: from = now - 3600; break;
    case 1: from = now - 86400; break;
    case 2: from = now - 604800; break;
    case 3: from = now - 2592000; break;
    case 4: from = now - 31622400; break;
    // 15 November 1978: the whole history.
    case 5: from = 279936000; break;
    default: break;
    }
    coreDataRequest request;
    std::memset(&request, 0, sizeof(request));
    request.instrument = instrument;
    request.from = from;
    request.to = now;
    request.count = 0;
    request.tag = 2;
    SendMessageCore(CORE_UPDATE_HIST_DATA, handle, &request);
}

void CVGraphWidget::SwitchTimeFrame(int frame, int panelIndex)
{
    CVGraphArea* top = GetArea(0);
    if (!top)
        return;
    // Set before the call below, which reads it to decide whether to empty the series.
    m_bClearOnTimeframe = true;
    // Must be stored before the panel change, because UpdateDpaHistory reads it from the area
    // during that call.
    top->timeFrame = frame;
    OnPaneleStatusChanged(1, panelIndex);
}

// The second number is an index into kPanelPeriods, coarser as the span grows: an hour shows ticks
// (8), a day 1-minute points (0), a week 10 minutes (2), a month 60 minutes (3), a year 180
// minutes (4), the whole history days (5).
void CVGraphWidget::OnSwitchToHour() { SwitchTimeFrame(0, 8); }
void CVGraphWidget::OnSwitchToDay() { SwitchTimeFrame(1, 0); }
void CVGraphWidget::OnSwitchToWeek() { SwitchTimeFrame(2, 2); }
void CVGraphWidget::OnSwitchToMonth() { SwitchTimeFrame(3, 3); }
void CVGraphWidget::OnSwitchToYear() { SwitchTimeFrame(4, 4); }
void CVGraphWidget::OnSwitchToWhole() { SwitchTimeFrame(5, 5); }

void CVGraphWidget::OnBnClickedTimeFrame()
{
    update();
}

// Puts the current series back to ticks by renaming alone; unlike OnPaneleStatusChanged it sends
// no history request and leaves the candle flags as they are.
void CVGraphWidget::ResetPeriods()
{
    note("ResetPeriods");
    if (m_bMovingLS || m_bCreatingLS)
        return;
    std::vector<CVPrimitive*> instruments;
    GetCurrentInstrumentList(instruments);
    for (CVPrimitive* series : instruments) {
        const fxDataPointArray* header = series->array();
        if (!header)
            continue;
        // The core renames the source and answers with its rename notice.
        coreNameInstrument renamed = header->instrument;
        renamed.period = kPanelPeriods[kTicksIndex];
        SendMessageCore(CORE_RENAME_DPA, header->dpa, &renamed);
    }
}

// Renames the symbol of every primary series that has a record, whatever the current area or
// selection, keeping its period.
void CVGraphWidget::ResetType(const QString& type)
{
    note("ResetType " + type);
    if (m_bMovingLS || m_bCreatingLS)
        return;
    const QByteArray text = type.toLocal8Bit();
    for (const CVIndicator* indicator : m_indicators) {
        if (!indicator->primary())
            continue;
        for (CVPrimitive* series : indicator->primitives()) {
            const fxDataPointArray* header = series->array();
            if (!header)
                continue;
            coreNameInstrument renamed = header->instrument;
            std::memset(renamed.symbol, 0, sizeof(renamed.symbol));
            // At most one byte less than the field is copied over the zeros, so a long name is cut
            // and still ends with a zero.
            std::memcpy(renamed.symbol, text.constData(), std::min<size_t>(size_t(text.size()), sizeof(renamed.symbol) - 1));
            SendMessageCore(CORE_RENAME_DPA, header->dpa, &renamed);
        }
    }
}
