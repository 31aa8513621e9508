// The window's context menu and the history-span menu of the picture button.
// Menus pop up without blocking; their entries call the window's slots.
#include "modules/chart/window/graphwidget.h"

#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/likewidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {
QIcon icon(const char* name)
{
    return QIcon(QStringLiteral(":/") + QLatin1String(name));
}
} // namespace

QMenu* CVGraphWidget::NewContextMenu()
{
    // The last menu goes when the next one comes; a shown one closes with it.
    if (m_pContextMenu)
        m_pContextMenu->deleteLater();
    m_pContextMenu = new QMenu(this);
    return m_pContextMenu;
}

void CVGraphWidget::RightMouseMenu(QMenu* menu, const QPoint& point)
{
    if (m_bLoading || !menu)
        return;
    auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
    // The trading block needs a dealing interface of the trade overlay, which knows none yet;
    // a static chart never trades.
    UpdatePrimitiveCount();
    if (m_nPrimitiveCount > 0) {
        menu->addAction(icon("zoom_in.png"), text("C0046ZoomIN"), this, SLOT(OnBnClickedZoomIn()));
        menu->addAction(icon("zoom_out.png"), text("C0047ZoomOut"), this, SLOT(OnBnClickedZoomOut()));
        menu->addSeparator();
    }
    m_ptMenu = point;
    m_ptContextMenu = point;
    menu->addAction(icon("foto.png"), text("C0010CopyToClip"), this, SLOT(OnBnClickedClipboard()));
    menu->addAction(icon("save_img.png"), text("G0151"), this, SLOT(OnSaveImgToFile()));
    menu->popup(mapToGlobal(point));
    m_ptContextMenu = point;
}

void CVGraphWidget::OnBnClickedTimeFrameMenu()
{
    try {
        if (m_vAreas.empty())
            return;
        auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
        if (m_pTimeFrameMenu)
            m_pTimeFrameMenu->deleteLater();
        QWidget* parent = toolBar() ? static_cast<QWidget*>(toolBar()) : this;
        m_pTimeFrameMenu = new QMenu(parent);
        static const char* const keys[] = {"G0128", "G0129", "G0130", "G0131", "G0132", "G0133"};
        static const char* const handlers[] = {SLOT(OnSwitchToHour()),  SLOT(OnSwitchToDay()),  SLOT(OnSwitchToWeek()),
                                            SLOT(OnSwitchToMonth()), SLOT(OnSwitchToYear()), SLOT(OnSwitchToWhole())};
        const int frame = m_vAreas.front()->timeFrame;
        for (int i = 0; i < 6; ++i) {
            QAction* action = m_pTimeFrameMenu->addAction(text(keys[i]), this, handlers[i]);
            action->setCheckable(true);
            action->setChecked(i == frame);
        }
        QPoint at(0, 0);
        if (m_pViewQuotesButton) {
            const QRect& button = m_pViewQuotesButton->rect();
            at = QPoint(button.left() + 4, button.bottom() + 1);
        }
        m_pTimeFrameMenu->popup(mapToGlobal(at));
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedTimeFrameMenu");
    }
}

void CVGraphWidget::OnBnClickedClipboard()
{
    try {
        if (m_module)
            m_module->logText("CVGraphWidget::OnBnClickedClipboard start");
        QApplication::clipboard()->setPixmap(grab());
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnBnClickedClipboard");
    }
}
