// The window's side of the drawing tools: the tool-bar button, the cursor,
// the tool under construction and the tools drawn over every area.
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/kit/toolbar.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <cstring>
#include <vector>

// Asks the tools module for its list in two calls: the first gives the count, the second fills an
// array of that size owned by this function. The button is made only for the horizontal line.
void CVGraphWidget::setLSButton()
{
    void* tools = m_module ? m_module->GetLSInterface() : nullptr;
    CToolBar* bar = toolBar();
    if (!tools || !bar || !m_module->SendCallback())
        return;
    lsGetName list;
    std::memset(&list, 0, sizeof(list));
    m_module->SendCallback()(tools, LS_IS_ENABLED, reinterpret_cast<FX_WPARAM>(&list), 0);
    // The module's own count; a wild one is not a list to allocate.
    if (list.count < 1 || list.count > 1000)
        return;
    std::vector<lsName> names(size_t(list.count));
    std::memset(names.data(), 0, names.size() * sizeof(lsName));
    list.names = names.data();
    m_module->SendCallback()(tools, LS_GET_NAMES, reinterpret_cast<FX_WPARAM>(&list), 0);
    m_bLSButtonState = false;
    for (const lsName& entry : names) {
        // The 16 bytes are the 15 letters and the terminating zero, so the name has to match in
        // full; a longer name with the same beginning is passed over.
        if (std::memcmp(entry.name, "Horizontal Line", 16) != 0)
            continue;
        const char* file = entry.pictureSize ? ":/horizontal_ine.png" : ":/vqd.png";
        m_strCurrentLS = QString::fromLocal8Bit(entry.name, int(strnlen(entry.name, sizeof(entry.name))));
        int units = 0;
        // Counts 16-bit units up to the zero, at most 255, so the tip is read with a known length.
        while (units < 255 && entry.text[units])
            ++units;
        const QString tip = QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.text), units);
        // The string-based SLOT is looked up at run time: if the slot is renamed, this line still
        // compiles but no longer connects.
        m_pLSButton = bar->AddButton(QPixmap(QLatin1String(file)), tip, this, SLOT(OnQUARNEBnClickedLSMenu()), 1,
                                     true, false);
        if (m_pLSButton)
            m_pLSButton->setText(QString());
    }
}

void CVGraphWidget::OnQUARNEBnClickedLSMenu()
{
    m_bLSButtonState = m_pLSButton && m_pLSButton->isChecked();
    if (!m_bLSButtonState)
        ResetCursor();
}

// Without the tools interface the record stays as the caller passed it. Otherwise the name is cut
// to leave room for a final zero, which the memset has already put there.
void CVGraphWidget::getStateLSButton(mwiStateLsButton& state)
{
    void* tools = m_module ? m_module->GetLSInterface() : nullptr;
    if (!tools)
        return;
    state.state = m_bLSButtonState ? 1 : 0;
    state.lsInterface = tools;
    std::memset(state.name, 0, sizeof(state.name));
    const QByteArray name = m_strCurrentLS.toLocal8Bit();
    std::memcpy(state.name, name.constData(), size_t(std::min(name.size(), int(sizeof(state.name)) - 1)));
}

void CVGraphWidget::clearStateLSButton()
{
    if (!m_pLSButton)
        return;
    m_bLSButtonState = false;
    // toggle() flips the state, so an unchecked button must be left alone or it would be switched
    // on.
    if (m_pLSButton->isChecked())
        m_pLSButton->toggle();
}

void CVGraphWidget::ResetCursor()
{
    note("ResetCursor");
    // In cross-cursor mode the cross is drawn instead of a pointer.
    if (m_module && m_module->IsCrossCursorMode())
        setCursor(Qt::BlankCursor);
    else if (m_pCreatingLS)
        setCursor(QCursor(QPixmap(QStringLiteral(":/graphcusor.png")), 0, 0));
    else
        setCursor(Qt::ArrowCursor);
}

// A tool under construction in this window does not count; without a module the answer is false.
bool CVGraphWidget::IsOtherWidgetCreatingLineStudy() const
{
    if (!m_module)
        return false;
    for (const CVGraphWidget* window : m_module->widgets())
        if (window != this && window->m_pCreatingLS)
            return true;
    return false;
}

void CVGraphWidget::CancelCreatingLS()
{
    clearStateLSButton();
    CVLineStudy* tool = m_pCreatingLS;
    // Cleared before the tool is destroyed, so nothing reached from there finds it through this
    // pointer, and ResetCursor below no longer picks the drawing cursor.
    m_pCreatingLS = nullptr;
    m_bCreatingLS = false;
    // A tool that already belongs to a primitive is removed through it, which keeps the
    // primitive's list in step. One without a primitive is deleted here, and a null pointer does
    // no harm.
    if (tool && tool->primitive)
        tool->primitive->DeleteLineStudy(tool);
    else
        delete tool;
    MarkLineStudiesChanged();
    if (m_pScrollBar)
        m_pScrollBar->setEnabled(true);
    ResetCursor();
    update();
}

// Finds tools through the primitives' lists, so one under construction appears here only once a
// primitive holds it. Nothing is drawn unless m_bMovedLS is set.
void CVGraphWidget::DrawMovingLS(QPainter& painter)
{
    if (m_vAreas.empty() || !m_bMovedLS)
        return;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            for (CVLineStudy* tool : primitive->lineStudies())
                if (tool->moving || tool == m_pCreatingLS)
                    tool->Draw(painter);
}

// The reference is to the window's own cache, which a later call may refill, so callers should not
// keep it or its iterators across a change of tools.
const std::vector<CVLineStudy*>& CVGraphWidget::GetAllExtendLineStudies()
{
    // Lists change only when tools do, so an idle mouse move walks no tools.
    if (m_nExtendLsGeneration != CVLineStudy::Generation()) {
        m_vExtendLs.clear();
        for (CVIndicator* indicator : m_indicators)
            for (CVPrimitive* primitive : indicator->primitives())
                for (CVLineStudy* tool : primitive->lineStudies())
                    if (tool->IsExtendToAllAreas())
                        m_vExtendLs.push_back(tool);
        // Stored after the walk, so an exception on the way leaves the cache marked as out of date
        // and the next call builds it again.
        m_nExtendLsGeneration = CVLineStudy::Generation();
    }
    return m_vExtendLs;
}

void CVGraphWidget::UpdateLS(const int32_t* record)
{
    note("UpdateLS");
    const auto* notice = reinterpret_cast<const lsUpdateNotice*>(record);
    if (!notice)
        return;
    void* object = notice->object;
    CVLineStudy* tool = FindLS(object);
    // A notice about an object that this window does not know is ignored.
    if (!tool)
        return;
    tool->Update(notice->countShapes, notice->countCP);
    MarkLineStudiesChanged();
}
