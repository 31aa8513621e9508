/*
 * Draws and runs the docked task panel: a dock window that is either full width or a narrow strip,
 * the content inside it, and a tab whose label runs upwards. A click on the tab goes through
 * showForCliked() to the dock window, which sets its width, has the content laid out again and
 * tells the main window. The dock window holds the state and the content asks for it there, so the
 * state must change before the layout runs. The content's show flag decides whether the two are
 * shown again after a change.
 */
#include "modules/mainwindow/taskbar.h"

#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/property/propertieswidget.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/module/module.h"
#include "modkit/ui/fontmanager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextOption>
#include <QVBoxLayout>

namespace {
QString text(const char* key)
{
    CModule* module = GetModule();
    return module ? module->tr(key) : QString::fromLatin1(key);
}

QPixmap propertiesIcon()
{
    QPixmap icon;
    mw::CSkinTerminalData::current().getIconForType(icon, mw::SkinProperties);
    return icon;
}
} // namespace

// ---- CVTabButton ---------------------------------------------------------------------

CVTabButton::CVTabButton(const QString& label, QWidget* parent, const QPixmap& icon) : QPushButton(parent), m_icon(icon)
{
    setToolTip(label);
    setText(label);
    setMinimumWidth(kWidth);
    setMaximumWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    // The label runs along the height, so its width sets the limit: a label 60 wide allows 95.
    setMaximumHeight(fontMetrics().boundingRect(label).width() + 35);
    setCheckable(true);
}

void CVTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawButton(&painter);
}

void CVTabButton::drawButton(QPainter* painter)
{
    const mw::CSkinTerminalData& skin = mw::CSkinTerminalData::current();
    const int w = width();
    const int h = height();
    const bool active = isDown() || isChecked();
    painter->fillRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), skin.colour(mw::TAB_INACTIVE_COLOR));
    const QColor frame(145, 167, 180);
    if (active) {
        painter->fillRect(QRect(QPoint(2, 0), QPoint(w - 1, h - 1)), skin.colour(mw::TAB_ACTIVE_COLOR));
        painter->setPen(frame);
        painter->drawRoundedRect(QRectF(2, 0, w - 1, h - 1), 13, 13, Qt::RelativeSize);
        painter->drawLine(4, h - 1, w - 1, h - 1);
        painter->setPen(QColor(255, 200, 60));
        painter->drawLine(1, h - 3, 1, 1);
        painter->drawLine(2, h - 3, 2, 1);
        painter->setPen(QColor(228, 145, 52));
        painter->drawLine(0, h - 2, 0, 1);
        painter->drawLine(0, h - 2, 2, h - 1);
        painter->drawLine(0, 1, 2, 0);
    } else {
        painter->fillRect(QRect(QPoint(2, 0), QPoint(w - 1, h - 1)), skin.colour(mw::TAB_INACTIVE_COLOR));
        painter->setPen(frame);
        painter->drawRoundedRect(QRectF(2, 0, w - 1, h - 1), 13, 13, Qt::RelativeSize);
        painter->drawLine(4, h - 1, w - 1, h - 1);
    }

    // Text and icon run from the bottom up.
    painter->translate(12 - h, h);
    // After both steps a point (x, y) lands at (12 - h + y, h - x). With h = 100 the inactive
    // text's corner (10, 93) goes to (5, 90), near the bottom, and the icon's (80, 92) to (4, 20),
    // near the top.
    painter->rotate(-90);
    painter->setPen(Qt::black);
    QFont tabFont(font());
    if (CModule* module = GetModule()) {
        const QString family = module->getFont(font::elementCode(5));
        if (!family.isEmpty())
            tabFont.setFamily(family);
        const int size = module->getFontSize(8);
        tabFont.setPointSize(size > 0 ? size : 8);
    }
    painter->setFont(tabFont);
    // Leaves 20 for the icon at the top end, and does not go below zero on a very low button.
    const int textWidth = h > 20 ? h - 20 : 0;
    if (active)
        painter->drawText(QRectF(9, h - 8, textWidth, w), text(), QTextOption());
    else
        painter->drawText(QRectF(10, h - 7, textWidth, w), text(), QTextOption());
    if (!m_icon.isNull())
        painter->drawPixmap(h - 20, h - 8, m_icon);
    // Undoes the turn and the shift in reverse order, so the painter goes back to its caller with
    // the coordinates it came with.
    painter->rotate(90);
    painter->translate(h - 12, -h);
}

// ---- fxQDockWindow -------------------------------------------------------------------

fxQDockWindow::fxQDockWindow(QWidget* parent, const char* name, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_titleWidget = new QWidget(this);
    setTitleBarWidget(m_titleWidget);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setFixedWidth(kFullWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(text("M0017"));
}

void fxQDockWindow::setShortShowState(bool force)
{
    if (m_state == StateShowShort && !force)
        return;
    m_state = StateShowShort;
    // The next opening starts from the standard width, not from the last one.
    m_fullWidth = kFullWidth;
    setFixedWidth(kShortWidth);
}

void fxQDockWindow::setFullShowState(bool force)
{
    if (m_state == StateShowFull && !force)
        return;
    m_state = StateShowFull;
    setFixedWidth(m_fullWidth);
    resize(m_fullWidth, parentWidget() ? parentWidget()->height() : height());
}

// Sets the state first because resizeTaskBar() below reads it back through the content to place
// the page and the tab.
void fxQDockWindow::changeShowState(stateShowData state, bool force)
{
    if (state == StateShowShort)
        setShortShowState(force);
    else
        setFullShowState(force);
    // The rest runs even when the size did not change: the panel is laid out
    // again and the main window hears of it.
    hide();
    // Hidden just before, the window comes back only if the content may be shown; without content
    // it stays hidden.
    if (m_content && m_content->showFlag())
        show();
    if (m_content) {
        m_content->resizeTaskBar();
        if (m_content->showFlag())
            m_content->show();
        if (CMainWindow* window = m_content->mainWindow())
            window->changeShowStatus("Change Size Task Bar");
    }
}

void fxQDockWindow::nextShowState()
{
    changeShowState(m_state == StateShowFull ? StateShowShort : StateShowFull, false);
}

void fxQDockWindow::Serialize(CXMLWorkData*, int mode)
{
    // Mode 1 forces the narrow strip, even if it is narrow already; other modes change nothing,
    // and the node is not used.
    if (mode == 1)
        changeShowState(StateShowShort, true);
}

void fxQDockWindow::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    QWidget* parent = parentWidget();
    if (!parent || !m_content)
        return;
    // Only a height off by more than one pixel is acted on. The width is noted for the next full
    // state only while the panel is full, so the strip's width does not replace it.
    if (qAbs(parent->height() - m_content->height()) > 1) {
        if (m_state == StateShowFull)
            m_fullWidth = event->size().width();
        m_content->resize(parent->size());
    }
}

// ---- widgetForDocWindow --------------------------------------------------------------

widgetForDocWindow::widgetForDocWindow(fxQDockWindow* holder, const char* name, Qt::WindowFlags flags)
    : QWidget(holder, flags), m_holder(holder)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

// ---- CTaskBar ------------------------------------------------------------------------

CTaskBar::CTaskBar(QWidget* parent, CMainWindow* mainWindow, bool show)
    : QWidget(parent), m_show(show), m_mainWindow(mainWindow)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kStripMargin, 0, 0, 0);
    m_layout->setSpacing(0);

    m_properties = new CPropertiesWidget(this, nullptr, nullptr);
    m_selectedPage = m_properties;
    if (m_show)
        m_properties->show();

    m_propertiesTab = new CVTabButton(text("C0030Propes"), this, propertiesIcon());
    m_selectedTab = m_propertiesTab;
    m_propertiesTab->toggle();
    // Stays hidden at full width; resizeTaskBar() shows it when the panel is a strip.
    m_propertiesTab->hide();
    m_layout->addWidget(m_propertiesTab, 1);
    m_layout->addStretch(1);
    connect(m_propertiesTab, &QPushButton::clicked, this, &CTaskBar::OnPropertiesClicked);

    showForCliked(m_propertiesTab, m_properties, false);
}

CTaskBar::~CTaskBar()
{
    // Deleted while this object is still whole; as a child widget it would otherwise go later, in
    // the QWidget destructor. Qt takes it off the list of children, so it is not deleted twice.
    delete m_properties;
    m_properties = nullptr;
}

int CTaskBar::ShowTaskBarTab(int tab)
{
    switch (tab) {
    case 0:
        OnPropertiesClicked();
        break;
    case 1:
        OnInstrumentsClicked();
        break;
    case 2:
        OnIndicatorsClicked();
        break;
    case 3:
        OnComponentsClicked();
        break;
    case 4:
        OnStrategyClicked();
        break;
    case 5:
        OnTemplatesClicked();
        break;
    default:
        break;
    }
    return 0;
}

void CTaskBar::OnPropertiesClicked()
{
    showForCliked(m_propertiesTab, m_properties, true);
}

// Unchecks and hides the selected pair if another is asked for, then checks and shows the given
// one. With the show flag off the page is only noted, not shown, while expand still opens a narrow
// panel.
void CTaskBar::showForCliked(CVTabButton* tab, QWidget* page, bool expand)
{
    if (m_selectedTab && m_selectedTab != tab)
        m_selectedTab->setState(Qt::Unchecked);
    if (m_selectedPage && m_selectedPage != page)
        m_selectedPage->hide();
    if (tab)
        tab->setState(Qt::Checked);
    if (m_show && page)
        page->show();
    if (expand)
        setStateDockWindow(page);
    m_shownPage = page;
    if (m_show)
        show();
}

void CTaskBar::setStateDockWindow(QWidget*)
{
    // A panel already at full width is left alone, so a click there does not hide and show it
    // again.
    if (m_holder && m_holder->showState() == StateShowShort)
        m_holder->changeShowState(StateShowFull, false);
}

void CTaskBar::changeShowState(stateShowData state)
{
    if (m_holder)
        m_holder->changeShowState(state, false);
}

int CTaskBar::getCurrentState() const
{
    return m_holder ? int(m_holder->showState()) : 0;
}

void CTaskBar::resizeTaskBar()
{
    const int splitter = style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this);
    // The content takes its parent's size first, because the page's width is worked out from it
    // below. The resize can come back through resizeEvent(); with the size then equal no further
    // event follows, so this ends.
    if (QWidget* parent = parentWidget())
        resize(parent->size());
    int offset = splitter;
    if (getCurrentState() != 0) {
        offset = kShortOffset;
        if (m_show)
            m_propertiesTab->show();
    } else {
        m_propertiesTab->hide();
    }
    const int pageHeight = parentWidget() ? parentWidget()->height() : height();
    // With an offset of 4 and a width of 300 the page is 296 wide and starts at 4.
    m_properties->resize(width() - offset, pageHeight);
    m_properties->move(offset, 0);
}

void CTaskBar::resizeEvent(QResizeEvent*)
{
    resizeTaskBar();
}

void CTaskBar::showTaskPanelLabels(bool show)
{
    if (!m_selectedTab)
        return;
    m_selectedTab->setShowMode(show ? CVTabButton::ShowText : CVTabButton::ShowIconOnly);
    if (!show) {
        // The label moves to the tooltip before it is cleared; the other way round the tooltip
        // would be empty.
        m_selectedTab->setToolTip(m_selectedTab->text());
        m_selectedTab->setText(QString());
        m_selectedTab->setMinimumHeight(m_selectedTab->icon().height() + 10);
        return;
    }
    m_propertiesTab->setText(text("C0030Propes"));
    static const char* const kLabels[5] = {"M0036", "M0037", "M0026", "M0363", "M0364"};
    for (int i = 0; i < 5; ++i)
        if (m_otherTabs[i])
            m_otherTabs[i]->setText(text(kLabels[i]));
    // Back to the height the tab was made with.
    m_selectedTab->setMinimumHeight(CVTabButton::kMinimumHeight);
    m_selectedTab->setToolTip(QString());
}

void CTaskBar::RightMouseMenu(QMenu* menu)
{
    if (!menu)
        return;
    QAction* action = menu->addAction(m_propertiesTab->text(), this, &CTaskBar::OnPropertiesClicked);
    action->setCheckable(true);
    // The tick shows whether the page is on screen, not whether the tab is checked.
    action->setChecked(m_properties->isVisible());
}

void CTaskBar::Serialize(CXMLWorkData*, int)
{
    // Only a components page keeps state of its own, and none is made here.
}

void CTaskBar::ApplySkinData()
{
    if (m_properties)
        m_properties->ApplySkinData();
}
