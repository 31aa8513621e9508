// The chart window's surface: areas and layers, the division into areas,
// time axis and scroll bar, the value-scale widths and the painting order.
#include "modules/chart/window/graphwidget.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/kit/toolbar.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/window/likewidget.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {
// A relative height an area keeps when its border is dragged.
constexpr float kSmallestShare = 0.03f;
} // namespace

// The kit's pictures (the tool-bar background among them) live in the module library.
static QImage kitPicture(const QString& name)
{
    // Resources linked in from a static library are not registered by themselves, so the macro
    // does it before the first lookup. It may not be used inside a namespace, so this function has
    // to stay outside the anonymous one above.
    Q_INIT_RESOURCE(kitgui);
    return QImage(name);
}

// Starts from the module's own properties and lays this window's colours and chart font over them,
// the fields that LoadSkinData fills from the skin.
CVGraphArea::Properties CVGraphWidget::areaDefaults() const
{
    CVGraphArea::Properties defaults(m_module);
    defaults.BackgroundColor = m_clrBackground;
    defaults.GridColor = m_clrGrid;
    defaults.FontColor = m_clrFont;
    defaults.Font = m_fontChart.font();
    return defaults;
}

// The unnamed second argument takes the __LINE__ that callers pass and drops it; only the text
// goes on to the module.
void CVGraphWidget::trace(const char* text, int) const
{
    if (m_module)
        m_module->traceText(text);
}

// Sends the same message as ChangeDesktop; what differs is the status text, which is blank there
// and holds the title here.
void CVGraphWidget::UndoMilestone(const QString& title)
{
    note("UndoMilestone " + title);
    if (!m_module)
        return;
    fxwcChangeShow record;
    // The copy below writes no terminator. The text is cut to one byte less than the field, so at
    // least one of these zeros stays behind it and ends it.
    std::memset(&record, 0, sizeof(record));
    // The host reads the text as local 8-bit, zero-terminated within the field.
    const QByteArray text = title.toLocal8Bit().left(int(sizeof(record.status)) - 1);
    std::memcpy(record.status, text.constData(), size_t(text.size()));
    m_module->SendToMainWindow(FX_WINDOWCOMPONENT_CHANGE_SHOW, &record);
}

// Returns the host's answer, or 0 when there is no module or no callback to ask.
int CVGraphWidget::ChangeDesktop()
{
    note("ChangeDesktop");
    if (!m_module || !m_module->SendCallback())
        return 0;
    fxwcChangeShow record;
    std::memset(&record, 0, sizeof(record));
    return m_module->SendToMainWindow(FX_WINDOWCOMPONENT_CHANGE_SHOW, &record);
}

// ---- areas and layers ---------------------------------------------------------

CVGraphArea* CVGraphWidget::GetArea(int index) const
{
    // An index out of range, -1 included, gives null, and callers such as CreateLayer and
    // DeleteGraphArea rely on that as their only range check.
    return index >= 0 && index < int(m_vAreas.size()) ? m_vAreas[size_t(index)] : nullptr;
}

int CVGraphWidget::FindArea(const CVGraphArea* area) const
{
    for (size_t i = 0; i < m_vAreas.size(); ++i)
        if (m_vAreas[i] == area)
            return int(i);
    return -1;
}

// The area gets the whole height, 1.0, and no other share is reduced for it, so the list must be
// empty when this is called, as it is in ClearAll.
void CVGraphWidget::CreateFirstArea()
{
    const QString title = (m_module ? m_module->tr("G0017") : QStringLiteral("Chart area")) + " 1";
    auto* area = new CVGraphArea(this, 1.0f, title);
    area->properties = CVGraphArea::Properties(this);
    m_vAreas.push_back(area);
}

// The new area goes below the one at index, or below the last for -1, and takes half of that
// area's height, so the sum of the shares stays the same. With shares 0.6 and 0.4, CreateArea(0)
// gives 0.3, 0.3, 0.4 and returns 1. Any index other than -1 must name an existing area, because
// only then is there a height to halve.
int CVGraphWidget::CreateArea(int index)
{
    CVGraphArea* before = index == -1 ? (m_vAreas.empty() ? nullptr : m_vAreas.back()) : GetArea(index);
    float share = 1.0f;
    if (before) {
        share = before->relativeHeight / 2;
        before->relativeHeight -= share;
    }
    // The number comes from the count of areas and not from the position: with two areas the new
    // one is number 3, even if it is inserted between them.
    const QString title = (m_module ? m_module->tr("G0017") : QStringLiteral("Chart area")) +
                          QString(" %1").arg(m_vAreas.size() + 1);
    auto* area = new CVGraphArea(this, share, title);
    area->properties = CVGraphArea::Properties(this);
    AddGraphArea(area, index);
    update();
    UndoMilestone(m_module ? m_module->tr("Create area") : QStringLiteral("Create area"));
    return index == -1 ? GetAreaCount() - 1 : index + 1;
}

void CVGraphWidget::OnBnClickedNewAreaButton()
{
    CreateArea(-1);
}

// Inserts after index, while InsertArea inserts at index: with areas A, B, C and index 1 this
// gives A, B, new, C and InsertArea gives A, new, B, C. The last index and -1 both append.
// Relative heights are left alone, so the caller has to balance them.
void CVGraphWidget::AddGraphArea(CVGraphArea* area, int index)
{
    if (!area)
        return;
    if (index >= 0 && index < GetAreaCount() - 1)
        m_vAreas.insert(m_vAreas.begin() + index + 1, area);
    else
        m_vAreas.push_back(area);
}

void CVGraphWidget::InsertArea(int index, CVGraphArea* area)
{
    if (!area)
        return;
    if (index >= 0 && index < int(m_vAreas.size()))
        m_vAreas.insert(m_vAreas.begin() + index, area);
    else
        m_vAreas.push_back(area);
}

// Moves the border between an area and the one above it; the two heights keep their sum, so no
// other area changes. The first area has no upper neighbour and an unknown one has index -1, so
// both are ignored.
void CVGraphWidget::ResizeArea(CVGraphArea* area, float relativeHeight)
{
    const int index = FindArea(area);
    if (m_bLoading || index <= 0)
        return;
    CVGraphArea* above = m_vAreas[size_t(index - 1)];
    const float pair = above->relativeHeight + area->relativeHeight;
    // Both sides of the border keep the smallest share. With 0.5 above and 0.3 here the pair is
    // 0.8; a request for 0.9 is cut to 0.77 and leaves 0.03 above.
    area->relativeHeight = std::min(std::max(relativeHeight, kSmallestShare), pair - kSmallestShare);
    above->relativeHeight = pair - area->relativeHeight;
}

void CVGraphWidget::DeleteGraphArea(int index)
{
    CVGraphArea* area = GetArea(index);
    if (!area)
        return;
    bool heldPrimitives = false;
    for (CVGraphLayer* layer : area->layers()) {
        // Asked before the layer is emptied, since the answer decides below whether the positions
        // are computed anew.
        heldPrimitives = heldPrimitives || GetLayerPrimitivesCount(layer, true) > 0;
        DeleteLayerPrimitives(layer);
    }
    if (m_vAreas.size() >= 2) {
        // The height goes to the area above, or to the one below when the top area is deleted, so
        // that the shares keep their sum: 0.5, 0.3, 0.2 without the middle one becomes 0.8, 0.2.
        CVGraphArea* heir = index > 0 ? m_vAreas[size_t(index - 1)] : m_vAreas[1];
        heir->relativeHeight += area->relativeHeight;
    }
    // Out of the list before it is deleted, so the list never holds a dangling pointer.
    m_vAreas.erase(m_vAreas.begin() + index);
    delete area;
    // The stored index may now name another area or lie past the end, so no area is current.
    m_nCurrentArea = -1;
    MarkTitleChanged();
    if (heldPrimitives)
        UpdatePrimitivePositions(ScreenDataPointsUpdate());
    UpdateTitle();
    ChangeDesktop();
    update();
}

// Leaves exactly one fresh area of full height. Each area leaves the list before its destructor
// runs, so code reached from there cannot meet it in the list.
void CVGraphWidget::ClearAll()
{
    while (!m_vAreas.empty()) {
        CVGraphArea* area = m_vAreas.back();
        m_vAreas.pop_back();
        delete area;
    }
    CreateFirstArea();
    UpdatePrimitiveCountState();
}

// Returns the index of the new layer within its area, or -1 if there is no such area.
int CVGraphWidget::CreateLayer(int areaIndex)
{
    CVGraphArea* area = GetArea(areaIndex);
    if (!area)
        return -1;
    const QString title = (m_module ? m_module->tr("G0034") : QStringLiteral("Layer")) +
                          QString(" %1").arg(area->GetLayerCount() + 1);
    area->AddGraphLayer(new CVGraphLayer(area, title));
    return area->GetLayerCount() - 1;
}

void CVGraphWidget::DeleteUnusedLayers()
{
    for (CVGraphArea* area : m_vAreas)
        area->DeleteUnusedLayers();
}

// ---- counts and tool-bar states -----------------------------------------------

void CVGraphWidget::UpdatePrimitiveCount()
{
    // Both results are built anew from the indicators on each call. There is history as soon as
    // one primitive has more than one data point.
    m_nPrimitiveCount = 0;
    m_bHasHistory = false;
    for (const CVIndicator* indicator : m_indicators) {
        m_nPrimitiveCount += int(indicator->primitives().size());
        for (const CVPrimitive* primitive : indicator->primitives())
            m_bHasHistory = m_bHasHistory || primitive->GetDataPointCount() > 1;
    }
}

// Recounts first, then sets the controls: without primitives there is nothing to zoom or scroll,
// so the zoom buttons go grey and the scroll bar disappears along with its right button.
void CVGraphWidget::UpdatePrimitiveCountState()
{
    UpdatePrimitiveCount();
    const bool any = m_nPrimitiveCount > 0;
    if (m_pZoomInButton)
        m_pZoomInButton->setEnabled(any);
    if (m_pZoomOutButton)
        m_pZoomOutButton->setEnabled(any);
    if (m_pScrollBar) {
        m_pScrollBar->setVisible(any);
        if (m_pScrollBar->rightButton())
            m_pScrollBar->rightButton()->setVisible(any);
    }
}

// Copies the skin into the window, the time axis, the areas and the tool bar. Without a module or
// a skin everything keeps its present look.
void CVGraphWidget::LoadSkinData()
{
    note("LoadSkinData");
    const CSkin* skin = m_module ? m_module->skin() : nullptr;
    if (!skin)
        return;
    m_fontChart = skin->chartFont;
    m_fontSecond = skin->areaTitleFont;
    m_clrBackground = skin->backColor;
    m_clrGrid = skin->areaGridColor;
    m_clrFont = skin->fontColor;
    m_timeScale.backgroundColour = skin->backColor;
    m_timeScale.gridColour = skin->areaGridColor;
    m_timeScale.fontColour = skin->fontColor;
    for (QToolButton* button : {m_pSelfTuningButton, m_pShowCandlesButton, m_pZoomInButton, m_pZoomOutButton})
        if (button) {
            QPalette colours = button->palette();
            colours.setColor(QPalette::Button, QColor(QRgb(skin->toolBarBackColor)));
            button->setPalette(colours);
        }
    // A font sized in pixels has no point size: the axis keeps its height then.
    if (m_fontChart.font().pointSize() > 0)
        m_timeScale.setHeight(m_fontChart.font().pointSize() * 2 + 10);
    // Before UpdateScaleWidth, which measures its labels with the font of the top area and would
    // otherwise use the previous one.
    for (CVGraphArea* area : m_vAreas)
        area->properties = CVGraphArea::Properties(this);
    UpdateScaleWidth();
    if (m_pScrollBar)
        m_pScrollBar->SetRBtnState(m_timeScale.autoScroll);
    m_timeScale.autoScrollPositions = 3;
    const std::pair<QToolButton*, const QPixmap*> pictures[] = {{m_pZoomInButton, &skin->zoomInIcon},
                                                               {m_pZoomOutButton, &skin->zoomOutIcon},
                                                               {m_pSelfTuningButton, &skin->tradeAutoIcon},
                                                               {m_pShowCandlesButton, &skin->showCandle}};
    // A picture that the skin lacks leaves the button with the icon it already has.
    for (const auto& [button, pixmap] : pictures)
        if (button && !pixmap->isNull()) {
            button->setIcon(*pixmap);
            button->update();
        }
    if (CToolBar* bar = toolBar()) {
        bar->SetBackgroundColor(QColor(QRgb(skin->timeBackColor)));
        bar->SetBackgroundImage(skin->toolBarImage.isNull() ? kitPicture(QStringLiteral(":/btn_back.png"))
                                                            : skin->toolBarImage);
        bar->SetForegroundColor(QColor(QRgb(skin->toolBarFrontColor)));
    }
}

// Switches the candles on or off, unless m_bNoCandles is set; then the user gets an explanation
// and the candles are forced off.
void CVGraphWidget::OnClickShowCandle()
{
    try {
        if (!m_bNoCandles) {
            m_bShowCandles = !m_bShowCandles;
            // The flag is the master: a checkable button flips its own mark on a click, so the
            // mark is set from the flag here and in the refusal below.
            if (m_pShowCandlesButton)
                m_pShowCandlesButton->setChecked(m_bShowCandles);
            trace("update", __LINE__);
            update();
            return;
        }
        const QString text = m_module ? m_module->tr("EX0415")
                                      : QStringLiteral("To display candle chart please select a different time "
                                                       "frame.\nThis time frame reflects all price changes.");
        const QString title = m_module ? m_module->tr("C0071Warn") : QStringLiteral("Warning");
        CFxMessageBox::information(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        if (m_module)
            m_module->logText(text);
        m_bShowCandles = false;
        if (m_pShowCandlesButton)
            m_pShowCandlesButton->setChecked(false);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnClickShowCandle");
    }
}

void CVGraphWidget::OnBnClickedTradeTuning()
{
    m_bTradeInSelftuning = !m_bTradeInSelftuning;
    if (m_pSelfTuningButton)
        m_pSelfTuningButton->setChecked(m_bTradeInSelftuning);
    trace("update", __LINE__);
    update();
}

// ---- layout --------------------------------------------------------------------

void CVGraphWidget::CreateScrollBar()
{
    // Does nothing during loading, so OnLoaded clears m_bLoading before it calls this. A second
    // call keeps the existing bar.
    if (m_bLoading || m_pScrollBar)
        return;
    auto* bar = new CTimeScrollBar(this);
    if (!bar->Create()) {
        // m_pScrollBar is still null here, so the rest of the class sees no bar rather than a
        // half-made one.
        delete bar;
        if (m_module)
            m_module->TextLog().addMessage(QStringLiteral("CVGraphWidget::CreateScrollBar: Can't create ScrollBar"), 4);
        Terminate();
        return;
    }
    m_pScrollBar = bar;
    m_pScrollBar->SetRBtnState(m_timeScale.autoScroll);
}

// The window leaves the module's list at once but is deleted only when control is back in the
// event loop, so a caller such as OnLoaded can still run to its end.
void CVGraphWidget::Terminate()
{
    if (m_module)
        m_module->DeleteFromWidgetList(this);
    deleteLater();
}

void CVGraphWidget::resizeEvent(QResizeEvent* event)
{
    try {
        CSimpleGUIWidget::resizeEvent(event);
        // The bar is placed only while it is a child of this window; with another parent it is
        // left where it is.
        if (CToolBar* bar = toolBar(); bar && bar->parentWidget() == this) {
            bar->move(width() - 26, -2);
            bar->setFixedWidth(26);
            bar->OnResize();
        }
        // Ahead of the height query below, so that the graph rectangle is computed with the bar's
        // height after the resize.
        if (m_pScrollBar)
            m_pScrollBar->OnResize();
        const int barHeight = m_pScrollBar ? m_pScrollBar->height() : 0;
        // Corners are inclusive. A window 400 high with a scroll bar of 20 and an axis of 30 gets
        // bottom 349, which is 350 rows for the areas.
        m_rcGraph = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - barHeight - m_timeScale.height()));
        if (!m_bLoading)
            update();
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::resizeEvent");
    }
}

// Divides the height by the relative shares. The result lasts for one painting: DrawAll calls this
// each time, so code that changes shares or the list needs only an update().
void CVGraphWidget::SetAreasRects(const QRect& rect)
{
    const int total = rect.bottom() - rect.top() + 1;
    const CToolBar* bar = toolBar();
    // QRect::right() is left + width - 1, hence the value -1 for no bar, which cancels the -1 in
    // the next line. With a graph from 0 to 499, areas end at 499 without a bar and at 473 with
    // one 26 wide.
    const int barSpan = bar && bar->parentWidget() == this ? bar->geometry().right() - bar->geometry().left() : -1;
    const int right = rect.left() + (m_rcGraph.right() - m_rcGraph.left()) - barSpan - 1;
    int y = rect.top();
    for (CVGraphArea* area : m_vAreas) {
        // Rounded to the nearest pixel. Each area starts right where the one before ends, so
        // rounding leaves no gap between them.
        const int h = int(total * area->relativeHeight + 0.5f);
        area->rect = QRect(QPoint(rect.left(), y), QPoint(right, y + h - 1));
        y += h;
    }
}

// Finds the widest price label among the first primitives of the indicators and reserves that
// width plus 10 pixels on each scale that is switched on; a scale that is off gets 0.
void CVGraphWidget::UpdateScaleWidth()
{
    if (m_bLoading)
        return;
    const CVGraphArea* top = GetArea(0);
    QFont bold = top ? top->properties.Font : m_fontChart.font();
    const QFont plain = bold;
    bold.setWeight(75);
    const QFontMetrics boldMetrics(bold), plainMetrics(plain);
    const int slotCount = m_timeScale.GetPosCount();
    int right = 0, lastCandle = 0;
    for (const CVIndicator* indicator : m_indicators) {
        const CVPrimitive* first = indicator->primitives().empty() ? nullptr : indicator->primitives().front();
        if (!first || !first->array() || first->GetDataPointCount() <= 0 || first->IsPosEmpty())
            continue;
        const int decimals = PriceDecimals(first->pointSize);
        const int last = first->GetDataPointCount() - 1;
        // Looks only at the latest points, as many as the axis has slots: 500 points and 120 slots
        // give indexes 380 to 499. With fewer points than slots it starts at 0.
        const float highest = first->GetMaxOnInterval(std::max(0, last - slotCount + 1), last);
        const QString label = QString::asprintf("%0.*f", decimals, double(highest));
        right = std::max(right, boldMetrics.boundingRect(label).width() + 10);
        // The label of the last candle is measured apart, in the plain font, because it counts for
        // one side only.
        if (!m_vAreas.empty() && m_bLastCandleIndicator && indicator->primary()) {
            const QString open = QString::asprintf("%0.*f", decimals, double(first->GetOpen(0)));
            lastCandle = std::max(lastCandle, plainMetrics.boundingRect(open).width() + 10);
        }
    }
    const int left = right;
    // With both scales on, the last candle's label widens the right one and the left keeps the
    // plain label width; with a single scale, that one has to hold it.
    if (m_bLeftScale && m_bRightScale) {
        m_nRightScaleWidth = std::max(right, lastCandle);
        m_nLeftScaleWidth = left;
    } else if (m_bLeftScale) {
        m_nLeftScaleWidth = std::max(left, lastCandle);
        m_nRightScaleWidth = 0;
    } else if (m_bRightScale) {
        m_nRightScaleWidth = std::max(right, lastCandle);
        m_nLeftScaleWidth = 0;
    } else {
        m_nRightScaleWidth = m_nLeftScaleWidth = 0;
    }
}

// During loading the event is dropped whole, so neither the base class nor m_bHidden takes notice
// of it; hideEvent does the same.
void CVGraphWidget::showEvent(QShowEvent* event)
{
    if (m_bLoading)
        return;
    CSimpleGUIWidget::showEvent(event);
    m_bHidden = false;
}

void CVGraphWidget::hideEvent(QHideEvent* event)
{
    if (m_bLoading)
        return;
    CSimpleGUIWidget::hideEvent(event);
    m_bHidden = true;
}

void CVGraphWidget::OnLoaded()
{
    note("OnLoaded");
    // First of all, because CreateScrollBar and UpdateScaleWidth return at once while this flag is
    // set.
    m_bLoading = false;
    m_bJustLoaded = true;
    CreateScrollBar();
    // The saved page size must be in the bar before the positions are updated and the page step is
    // taken from it.
    if (m_pScrollBar)
        m_pScrollBar->m_nScreenDataPoints = m_nSavedPage;
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    if (m_pScrollBar) {
        m_pScrollBar->setPageStep(m_pScrollBar->m_nScreenDataPoints);
        // Auto-scroll wins over the saved position, which is restored only when auto-scroll is
        // off.
        if (m_timeScale.autoScroll)
            MoveGraphics2Autopos();
        else
            ApplyScrollValue(m_nSavedScroll);
    }
    update();
}

// ---- painting -----------------------------------------------------------------

void CVGraphWidget::paintEvent(QPaintEvent*)
{
    // Qt does not support exceptions that leave an event handler, so they end here in the log.
    try {
        if (m_bLoading || m_bHidden)
            return;
        QPainter painter(this);
        // Forced, because Qt has asked for the content: the check for an already drawn picture in
        // DrawAll must not leave the window blank.
        Draw(painter, true);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::paintEvent");
    }
}

void CVGraphWidget::Draw(QPainter& painter, bool force)
{
    DrawAll(painter, force);
}

void CVGraphWidget::DrawAll(QPainter& painter, bool force)
{
    if (m_bLoading)
        return;
    // An unforced call draws only if nothing is drawn yet or input asks for it, and not while the
    // window is hidden or a tool is being moved or made.
    if (!force && ((m_bDrawn && !m_bInputRedraw) || m_bHidden || m_bMovingLS || m_bCreatingLS))
        return;
    // On wrap-around 0 is skipped, so no painting has the serial 0.
    if (++m_nPaintSerial == 0)
        m_nPaintSerial = 1;
    SetAreasRects(m_rcGraph);
    const QRect whole(0, 0, width(), height());
    painter.fillRect(whole, palette().brush(backgroundRole()));
    // All backgrounds come before the axis and the contents; filled later, they could cover what
    // is already drawn.
    for (CVGraphArea* area : m_vAreas)
        painter.fillRect(area->rect, QColor(QRgb(area->properties.BackgroundColor)));
    if (m_bDrawTimeScale)
        m_timeScale.Draw(painter);
    for (CVGraphArea* area : m_vAreas)
        area->Draw(painter, false);
    const int barHeight = m_pScrollBar ? m_pScrollBar->height() : 0;
    painter.fillRect(QRect(QPoint(0, height() - barHeight), QPoint(width() - 1, height() - 1)), QColor(250, 250, 247));
    if (m_pViewQuotesButton) {
        // Only hides the button; leaving these modes does not show it again here.
        if (m_module && (m_module->gameMode() || m_module->competitionMode()))
            m_pViewQuotesButton->setVisible(false);
        // Until an area places it beside a loaded series it has no place to be drawn at.
        if (!m_pViewQuotesButton->rect().isNull())
            m_pViewQuotesButton->Draw(painter);
    }
    DrawCrossCursor(painter);
    DrawZoomChange(painter);
    // Tools being moved or made lie on top of everything drawn before.
    DrawMovingLS(painter);
    m_bDrawn = true;
}
