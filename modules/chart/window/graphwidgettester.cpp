// What outside influences change on a chart window: the strategy tester's
// event and deal lines, drawn as ordinary drawing tools on its candle
// series, and game mode switched on and off for the whole window.
#include "modkit/records/chartrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/likewidget.h"
#include "modules/chart/window/linestudy.h"

#include <QMouseEvent>
#include <QToolButton>

namespace {

bool IsCandleView(int view)
{
    return view == PT_CLOSE_LINE || view == PT_CLOSE_DOTS || view == PT_BARS || view == PT_CANDLES || view == PT_HLC;
}

// The tester's own price series, in area, layer and series order: its signs
// and its "St" lines are no place for a line.
CVPrimitive* FindStCandle(const CVGraphWidget* window)
{
    for (int a = 0; a < window->GetAreaCount(); ++a) {
        const CVGraphArea* area = window->GetArea(a);
        for (int l = 0; area && l < area->GetLayerCount(); ++l)
            if (const CVGraphLayer* layer = area->LayerAt(l))
                for (CVPrimitive* series : layer->primitives())
                    if (series && series->tester && !CVSign::IsSign(series) && !CVSign::IsSt(series) &&
                        !CVSign::IsStDeal(series) && IsCandleView(series->viewType))
                        return series;
    }
    return nullptr;
}

CVLineStudy* CreateStLineStudy(CVGraphWidget* window, const char* kind, CVPrimitive*& series, QPoint& point)
{
    series = nullptr;
    if (window->GetAreaCount() == 0)
        return nullptr;
    series = FindStCandle(window);
    CVGraphModule* module = window->module();
    if (!series || !module)
        return nullptr;
    void* tools = module->core().GetInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
    if (!tools)
        return nullptr;
    point = series->GetLayer() ? series->GetLayer()->rcLayer.topLeft() : QPoint();
    auto* tool = new CVLineStudy(series, tools, kind, point);
    if (tool->createFailed) {
        delete tool;
        return nullptr;
    }
    // Only one tester line stands on a chart at a time.
    if (CVLineStudy* last = window->m_pStLine.data())
        series->DeleteLineStudy(last);
    window->m_pStLine = tool;
    series->AddLineStudy(tool, -1);
    window->MarkLineStudiesChanged();
    return tool;
}

void PlaceStLineStudy(CVGraphWidget* window, CVLineStudy* tool, int position)
{
    CVGraphModule* module = window->module();
    // The drawing tools take the points the window set.
    if (module && module->SendCallback())
        module->SendCallback()(tool->lsInterface, LS_UPDATE, reinterpret_cast<FX_WPARAM>(tool->lsObject),
                               reinterpret_cast<FX_LPARAM>(&tool->cpShapes));
    if (CTimeScrollBar* bar = window->GetScrollBar()) {
        bar->SetScrollBarValue(position);
        bar->setValue(position);
    }
    if (module)
        module->logText(QStringLiteral("update"));
    window->update();
}

void SetStPoint(CVLineStudy* tool, int i, CVPrimitive* series, int time, float value)
{
    if (i >= tool->cpShapes.countCP || !tool->cpShapes.cp)
        return;
    lsPointShape& cp = tool->cpShapes.cp[i];
    cp.time = time;
    cp.index = series->GetTimeVirtualIndex(time);
    cp.value = value;
}

int HalfView(const CVGraphWidget* window)
{
    const CTimeScrollBar* bar = window->GetScrollBar();
    return bar ? bar->m_nScreenDataPoints / 2 : 0;
}

} // namespace

int CVGraphWidget::CreateStEventLine(void* record)
{
    note("CreateStEventLine");
    if (!record)
        return 1;
    const auto* line = static_cast<const stEventLine*>(record);
    CVPrimitive* series = nullptr;
    QPoint point;
    CVLineStudy* tool = CreateStLineStudy(this, "Vertical Line", series, point);
    if (!tool)
        return 1;
    SetStPoint(tool, 0, series, line->time, tool->cpShapes.countCP > 0 ? tool->cpShapes.cp[0].value : 0.f);
    const int slot = series->GetTimeVirtualIndex(line->time);
    // The event stands in the middle of the view.
    PlaceStLineStudy(this, tool, slot + HalfView(this));
    UpdateTitle();
    ChangeDesktop();
    return 0;
}

int CVGraphWidget::CreateStDealLine(void* record)
{
    note("CreateStDealLine");
    if (!record)
        return 1;
    const stDealLine line = *static_cast<const stDealLine*>(record);
    CVPrimitive* series = nullptr;
    QPoint point;
    CVLineStudy* tool = CreateStLineStudy(this, "Line", series, point);
    if (!tool)
        return 1;
    // A press at the tool's point places it, as a click of the user would.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    tool->mousePressEvent(&press);
    SetStPoint(tool, 0, series, line.time1, line.price1);
    SetStPoint(tool, 1, series, line.time2, line.price2);
    PlaceStLineStudy(this, tool, series->GetTimeVirtualIndex(line.time2) + HalfView(this));
    UpdateTitle();
    ChangeDesktop();
    return 0;
}

void CVGraphWidget::DeleteStLine()
{
    note("DeleteStLine");
    if (CVPrimitive* series = FindStCandle(this))
        if (CVLineStudy* last = m_pStLine.data())
            series->DeleteLineStudy(last);
    m_pStLine = nullptr;
    MarkLineStudiesChanged();
    UpdateTitle();
    ChangeDesktop();
}

void CVGraphWidget::SwitchToGameMode(bool on)
{
    m_bGameMode = on;
    note(on ? "SwitchToGameMode 1" : "SwitchToGameMode 0");
    if (on) {
        if (m_pShowCandlesButton)
            m_pShowCandlesButton->setChecked(false);
        m_bShowCandles = false;
        m_bNoCandles = true;
        ResetPeriods();
        if (CVGraphArea* top = GetArea(0))
            top->timeFrame = 0;
    } else if (m_pViewQuotesButton) {
        m_pViewQuotesButton->setEnabled(m_module && m_module->showHistory());
    }
    // Other quote servers: no price scale stays fitted to the old ones' prices.
    for (int i = 0; i < GetAreaCount(); ++i)
        if (CVGraphArea* area = GetArea(i))
            for (CVGraphLayer* layer : area->layers())
                layer->ForgetFittedRange();
    // Recorded data starts again: no drawing tool is left standing on it.
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* series : indicator->primitives())
            while (!series->lineStudies().empty())
                series->DeleteLineStudy(0);
    m_pStLine = nullptr;
    m_pCreatingLS = nullptr;
    m_bCreatingLS = false;
    // No tool is left to be dragged, so no drag goes on.
    m_bMovingLS = false;
    m_bMovedLS = false;
    m_bDraggingLS = false;
    MarkLineStudiesChanged();
    m_bTradeInSelftuning = false;
    if (m_pSelfTuningButton)
        m_pSelfTuningButton->setChecked(false);
    if (m_pScrollBar) {
        const int points = on ? 10 : 60;
        m_pScrollBar->m_nScreenDataPoints = points;
        m_pScrollBar->setMinimum(0);
        m_pScrollBar->setMaximum(points);
        m_pScrollBar->setValue(0);
    }
}
