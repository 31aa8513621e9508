/*
 * Ties a horizontal scroll bar and a toggle button to the time scale of the chart window. A
 * changed value moves nothing by itself here: the slot asks the window for a repaint and hands it
 * an undo milestone. The bar also keeps a stored value with the time of the slot before it,
 * refreshed on each layout. Create() has to follow construction, because the button and the signal
 * connections are made there.
 */
#include "modules/chart/window/timescrollbar.h"

#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"

#include <QCursor>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdint>

// A window passed in must already have its time scale, since storing the first value asks that
// scale for a time.
CTimeScrollBar::CTimeScrollBar(CVGraphWidget* graph) : QScrollBar(Qt::Horizontal, graph), m_pGraph(graph)
{
    SetScrollBarValue(0);
    setValue(m_nValue);
    setContextMenuPolicy(Qt::NoContextMenu);
}

CTimeScrollBar::~CTimeScrollBar()
{
    // The button is normally a child of the window, so it would outlive a bar deleted on its own.
    // Deleting it here also takes it off the window's list of children.
    delete m_pRightButton;
    delete m_pSavedCursor;
}

CVGraphModule* CTimeScrollBar::GetModule() const
{
    return m_pGraph ? m_pGraph->module() : nullptr;
}

bool CTimeScrollBar::Create()
{
    QPalette colours = palette();
    colours.setColor(backgroundRole(), Qt::white);
    setPalette(colours);
    setTracking(true);
    setSingleStep(1);
    m_nExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A style that reports no usable extent gets 16 pixels, so that bar and button never end up
    // without a size.
    if (m_nExtent <= 0)
        m_nExtent = 16;

    // A child of the window, not of the bar, so that the bar can shrink beside it.
    m_pRightButton = new QToolButton(m_pGraph ? static_cast<QWidget*>(m_pGraph) : this);
    CVGraphModule* module = GetModule();
    m_pRightButton->setToolTip(module ? module->tr("G0086") : QStringLiteral("G0086"));
    // Two toggles give the button the time scale's state and picture and leave the state as it was.
    OnBnRightClicked();
    OnBnRightClicked();
    m_pRightButton->show();
    // Has to precede OnResize(), which subtracts the button's width from the bar's.
    m_pRightButton->resize(m_nExtent, m_nExtent);
    OnResize();
    show();
    // Connected last, so that nothing done during the setup comes back as a scroll or a click.
    connect(this, &QScrollBar::valueChanged, this, &CTimeScrollBar::OnValueChanged);
    connect(m_pRightButton, &QToolButton::clicked, this, &CTimeScrollBar::OnBnRightClicked);
    return true;
}

int CTimeScrollBar::SetScrollBarValue(int value)
{
    m_nValue = value;
    if (!m_pGraph)
        return value;
    // The value is one past the last slot: 100 stores the time of slot 99, and 0 asks the scale
    // for position -1. Without a window the value itself is returned and the stored time stays as
    // it was.
    m_nPositionTime = int(m_pGraph->GetTimeScale()->GetPosTime(value - 1));
    return m_nPositionTime;
}

// Refreshes the stored value and time, then places bar and button. In a window 500 wide and 300
// high with a button and extent of 16, the bar is 500 - 16 - 2 = 482 wide and the button starts at
// 483, which leaves one pixel between them and one at the right edge. Both stand at row 300 - 16 -
// 1 = 283.
void CTimeScrollBar::OnResize()
{
    SetScrollBarValue(value());
    if (!m_pGraph)
        return;
    const int buttonWidth = m_pRightButton ? m_pRightButton->width() : 0;
    // A window narrower than the button and its gaps gives a width of 0, not a negative one. The
    // height is set here because the row below is worked out from it.
    resize(std::max(0, m_pGraph->width() - buttonWidth - 2), m_nExtent);
    // Coordinates of the window itself: the bar is its child.
    const int y = m_pGraph->height() - height() - 1;
    move(0, y);
    if (m_pRightButton)
        m_pRightButton->move(m_pGraph->width() - buttonWidth - 1, y);
}

void CTimeScrollBar::setHeight(int extent)
{
    // Kept as well as applied, because the next OnResize() sets the height from this field again.
    m_nExtent = extent;
    resize(width(), extent);
}

void CTimeScrollBar::SetRBtnState(bool on)
{
    if (!m_pRightButton)
        return;
    // Qt ignores setChecked() on a button that is not checkable, so this comes first.
    m_pRightButton->setCheckable(true);
    m_pRightButton->setChecked(on);
    m_pRightButton->setIcon(QPixmap(on ? QStringLiteral(":/lock3.png") : QStringLiteral(":/unlock3.png")));
    // An icon does not give back the file it was made from; the property keeps the name readable.
    m_pRightButton->setProperty("picture", on ? QStringLiteral("lock3.png") : QStringLiteral("unlock3.png"));
}

void CTimeScrollBar::SetAutoScroll(bool enable)
{
    if (m_pRightButton)
        m_pRightButton->setEnabled(enable);
}

// The scale holds the true state. A click has already flipped the checkable button, and the state
// the scale returns then overrides that. Setting it does not emit clicked(), so the slot does not
// call itself. Exceptions end here, as Qt does not support throwing out of a slot.
void CTimeScrollBar::OnBnRightClicked()
{
    try {
        if (!m_pGraph)
            return;
        SetRBtnState(m_pGraph->GetTimeScale()->ChangeAutoScrollStatus());
        CVGraphModule* module = GetModule();
        m_pGraph->UndoMilestone(module ? module->tr("G0085") : QStringLiteral("G0085"));
    } catch (...) {
        if (CVGraphModule* module = GetModule())
            module->logText("Unknown throw in <CTimeScrollBar::OnBnRightClicked");
    }
}

void CTimeScrollBar::OnValueChanged(int)
{
    try {
        if (!m_pGraph)
            return;
        m_pGraph->trace("CTimeScrollBar::OnValueChanged: start", __LINE__);
        m_pGraph->trace("repaint", __LINE__);
        // One paint per pass of the event loop, however many values arrive in it.
        m_pGraph->update();
        CVGraphModule* module = GetModule();
        m_pGraph->UndoMilestone(module ? module->tr("Scroll") : QStringLiteral("Scroll"));
        m_pGraph->trace("CTimeScrollBar::OnValueChanged: finish", __LINE__);
    } catch (...) {
        if (CVGraphModule* module = GetModule())
            module->logText("Unknown throw in <CTimeScrollBar::OnValueChanged");
    }
}

// The bar has no cursor of its own and shows the window's, so the arrow is set on the window and
// the window's cursor is kept for leaveEvent(). An earlier copy is freed first.
void CTimeScrollBar::enterEvent(QEvent* event)
{
    if (m_pGraph) {
        delete m_pSavedCursor;
        m_pSavedCursor = new QCursor(m_pGraph->cursor());
        m_pGraph->setCursor(Qt::ArrowCursor);
    }
    QScrollBar::enterEvent(event);
}

void CTimeScrollBar::leaveEvent(QEvent* event)
{
    if (m_pSavedCursor) {
        if (m_pGraph)
            m_pGraph->setCursor(*m_pSavedCursor);
        delete m_pSavedCursor;
        // Cleared so that neither the destructor nor another leave uses the deleted copy.
        m_pSavedCursor = nullptr;
    }
    QScrollBar::leaveEvent(event);
}

// The node object is this method's to delete, once its values have been written through it.
void CTimeScrollBar::ToXml(CXMLWorkData* parent, int zoomType) const
{
    if (!parent)
        return;
    CXMLWorkData* node = parent->createNode("Node", 1);
    if (!node)
        return;
    node->writeInteger("ObjectType", 5);
    // The full address, so that it still compares equal to the live bar.
    node->writeInt64("ObjHandle", qint64(reinterpret_cast<intptr_t>(this)));
    node->writeInteger("m_nScreenDataPoints", m_nScreenDataPoints);
    node->writeInteger("nZoomType", zoomType);
    node->writeParameters();
    delete node;
}

// Replays one step: 0 zooms out, 1 zooms in. A node without the number reads as -1 and, like other
// values, changes nothing.
void CTimeScrollBar::FromXml(const CXMLWorkData* node)
{
    if (!node || !m_pGraph)
        return;
    // The page in the node is not restored: replaying the zoom step gives it back.
    switch (node->readInteger("nZoomType", -1)) {
    case 0:
        m_pGraph->ZoomOut(false);
        break;
    case 1:
        m_pGraph->ZoomIn(false);
        break;
    default:
        break;
    }
}
