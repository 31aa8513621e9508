/*
 * Runs the information dock, built as a dock around a panel around a set of tabbed pages. Requests
 * to add, remove, load or save pages enter at the dock and are handed down to the pages, which
 * reach hosted components by sending messages to their handles. Searching and saving consider only
 * pages that are split frames. The dock also controls its own height: setAllScreenNews() stores
 * distances to the main height, and resizeEvent() uses them to follow later changes.
 */
#include "modules/mainwindow/legacy/layout/infopages.h"

#include "modules/mainwindow/legacy/layout/framestrips.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QIcon>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include <memory>

namespace {
// The record lives on the stack, so its address is good only while the message is being handled.
// Each call with 1 needs a later call with 0.
void loadingState(int state)
{
    coreStateLoading loading{state, 0};
    legacy::send(legacy::core(), CORE_SYSTEM_IS_LOADING, reinterpret_cast<intptr_t>(&loading), 0);
}
} // namespace

// ---- pages

CTabInfo::CTabInfo(QWidget* parent) : QTabWidget(parent)
{
    // Qt requires a custom tab bar to be in place before the first tab is added. It is hidden, so
    // pages are switched from code.
    setTabBar(new CFXTabBar(this));
    setTabPosition(QTabWidget::South);
    tabBar()->hide();
}

// A null widget is ignored, and Qt appends the page when the index is out of range. The icon is
// the window icon of this moment; later changes need RenameTab().
void CTabInfo::AddWidget(QWidget* widget, const QString& text, int index)
{
    if (widget)
        insertTab(index, widget, widget->windowIcon(), text);
}

void CTabInfo::AddWidgetFirst(QWidget* widget, const QString& text)
{
    AddWidget(widget, text, 0);
    // Inserting before the current page leaves that page current, so the new one has to be
    // selected explicitly.
    setCurrentIndex(0);
}

void CTabInfo::DelWidget(QWidget* widget)
{
    DelWidgetSafe(widget);
    // removeTab() only detaches a page and doesn't delete it, hence the separate delete, which
    // also covers a widget that was never a tab.
    delete widget;
}

// The page stays alive, but Qt leaves its parent unchanged, so it still dies with the tab widget
// unless it is given another parent.
void CTabInfo::DelWidgetSafe(QWidget* widget)
{
    const int index = widget ? indexOf(widget) : -1;
    if (index >= 0)
        removeTab(index);
}

void CTabInfo::RenameTab(QWidget* widget)
{
    const int index = widget ? indexOf(widget) : -1;
    if (index < 0)
        return;
    setTabText(index, widget->windowTitle());
    setTabIcon(index, widget->windowIcon());
}

// Both halves of the pair must match. The loop runs to the end, so if several pages host the same
// pair, the last one stays current.
void CTabInfo::ActivePage(void* handle, void* object)
{
    if (!handle || !object)
        return;
    for (int i = 0; i < count(); ++i) {
        auto* frame = dynamic_cast<CSplitFrame*>(widget(i));
        if (frame && frame->hosted().handle == handle && frame->hosted().object == object)
            setCurrentIndex(i);
    }
}

// Returns 0 when found and 1 otherwise. Each page hosted by the handle is offered to the dealing
// component, and the first one answered with an object wins. The answer is reset before each
// question, so a leftover can't pass for a hit; if no page has the handle, it is left as the
// caller set it.
int CTabInfo::FindFirstObjInterface(void* handle, void* dealing, CORE_OBJECT_SYSTEM& answer, bool activate)
{
    if (!handle || !dealing)
        return 1;
    for (int i = 0; i < count(); ++i) {
        auto* frame = dynamic_cast<CSplitFrame*>(widget(i));
        if (!frame || frame->hosted().handle != handle)
            continue;
        answer = CORE_OBJECT_SYSTEM{nullptr, nullptr};
        CORE_OBJECT_SYSTEM pair = frame->hosted();
        legacy::send(dealing, FXD_FIND_OBJECT, reinterpret_cast<intptr_t>(&pair), reinterpret_cast<intptr_t>(&answer));
        if (answer.object) {
            if (activate)
                setCurrentIndex(i);
            return 0;
        }
    }
    return 1;
}

// Mode 0 saves; any other value loads.
void CTabInfo::Serialize(CXMLWorkData* node, int mode)
{
    if (mode != 0)
        ReadSerialize(node);
    else
        SaveSerialize(node);
}

void CTabInfo::SaveSerialize(CXMLWorkData* node)
{
    if (!node)
        return;
    try {
        std::unique_ptr<CXMLWorkData> info(node->createNode("InfoPages", 0));
        std::unique_ptr<CXMLWorkData> tabs(info ? info->createNode("TabInfo", 0) : nullptr);
        if (!tabs)
            return;
        for (int i = 0; i < count(); ++i) {
            auto* frame = dynamic_cast<CSplitFrame*>(widget(i));
            if (!frame)
                continue;
            std::unique_ptr<CXMLWorkData> item(tabs->createNode("ListWidgetsItem", 1));
            if (!item)
                continue;
            // The stored position is the tab index and not a running number: with a foreign page
            // between two frames, the frames are saved as 0 and 2.
            item->writeInteger("OFFSETINLIST", i);
            frame->Serialize(item.get(), 0);
            // Written after the frame has added its part and before the node is released at the
            // end of the pass.
            item->writeParameters();
        }
        tabs->writeInteger("CURRENTOFFSET", currentIndex());
        tabs->writeParameters();
    } catch (...) {
        // A failed save leaves the workspace as far as it got.
    }
}

// Doesn't create pages. It takes the object node of the first saved item and sends it to the
// component on page 0, which must already exist and have a handle.
void CTabInfo::ReadSerialize(CXMLWorkData* node)
{
    if (!node)
        return;
    try {
        std::unique_ptr<CXMLWorkData> info(node->createNode("InfoPages", 0));
        std::unique_ptr<CXMLWorkData> tabs(info ? info->createNode("TabInfo", 0) : nullptr);
        if (!tabs)
            return;
        loadingState(1);
        std::unique_ptr<CXMLWorkData> item(tabs->getFirstNode("ListWidgetsItem"));
        std::unique_ptr<CXMLWorkData> object(item ? item->getFirstNode("NodeObject") : nullptr);
        auto* first = dynamic_cast<CSplitFrame*>(widget(0));
        if (object && first && first->hosted().handle) {
            coreSzNode record;
            object->fillNodeData(record);
            legacy::send(first->hosted().handle, CORE_LOAD_REQUEST, reinterpret_cast<intptr_t>(first->hosted().object),
                         reinterpret_cast<intptr_t>(&record));
        }
        loadingState(0);
    } catch (...) {
        // The core must be told that loading has ended on this path too, or it would stay in the
        // loading state.
        loadingState(0);
    }
}

void CTabInfo::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    CLegacyHost& host = legacy::Host();
    if (host.hasMainWindow())
        host.changeShowStatus("Change size Info pages");
}

// ---- the panel inside the dock

CHideInfoWidget::CHideInfoWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QString());
    m_close = new QToolButton(this);
    m_close->setIcon(QIcon(QPixmap(QStringLiteral(":/close.png")).copy(0, 0, 18, 18)));
    m_close->setAutoRaise(true);
    m_close->setText(legacy::text("M0339"));
    m_close->setToolTip(m_close->text());
    m_close->resize(18, 18);
    m_pages = new CTabInfo(this);
    m_pages->move(0, CaptionHeight);
    m_close->move(1, 1);
    connect(m_close, &QToolButton::released, this, &CHideInfoWidget::closeControlWidget);
}

void CHideInfoWidget::closeControlWidget()
{
    // Hides the dock that holds this panel; nothing is destroyed, so the pages are intact when it
    // is shown again.
    if (QWidget* dock = parentWidget())
        dock->setVisible(false);
}

void CHideInfoWidget::Serialize(CXMLWorkData* node, int mode)
{
    m_pages->Serialize(node, mode);
}

// Reports the present height as the wanted one, so the height set by the dock isn't replaced by
// one computed from the contents.
QSize CHideInfoWidget::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), height());
}

void CHideInfoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The pages leave the caption strip free, so the hide button can be pressed.
    m_pages->setGeometry(0, CaptionHeight, width(), qMax(0, height() - CaptionHeight));
    m_close->move(1, 1);
}

void CHideInfoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(legacy::Host().skinTextColour());
    // The text starts right of the hide button, which covers 1 to 19. At a width of 200 it gets
    // 200 - 24 = 176 pixels and ends at 198, two short of the edge.
    painter.drawText(QRect(22, 0, qMax(0, width() - 24), CaptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     legacy::text("M0184"));
}

// ---- the dock

CInfoPages::CInfoPages(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("TABLO_TOOLS"));
    // An empty widget takes the place of the standard title bar; the panel paints its own caption.
    m_titleBar = new QWidget(this);
    setTitleBarWidget(m_titleBar);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setWindowTitle(legacy::text("M0184"));
    m_panel = new CHideInfoWidget(this, nullptr);
    m_panel->resize(width(), m_normalHeight);
    m_panel->setMinimumHeight(50);
    setWidget(m_panel);
    if (void* dealing = legacy::Host().dealingComponentHandle()) {
        // Created without a parent; adding it as a page makes it a child of the tab widget, so
        // m_dealing only refers to it. The state is set before the component is shown, so the
        // strip already counts as being in the panel.
        auto* frame = new CSplitFrame(nullptr, nullptr, nullptr, "topLeft");
        if (frame->control())
            frame->control()->SetState(InInformationPanel);
        m_panel->pages()->AddWidgetFirst(frame, QString());
        frame->showSimpleGUIModule(dealing);
        frame->setTitleMode(CSplitFrame::TitleHidden);
        frame->ChangeSizeChildWidgets(frame->width(), frame->height());
        frame->show();
        m_dealing = frame;
    }
}

void CInfoPages::AddWidget(QWidget* widget, const QString& text)
{
    if (CTabInfo* tabs = pages()) {
        tabs->AddWidgetFirst(widget, text);
        if (widget)
            widget->show();
    }
}

void CInfoPages::DelWidget(QWidget* widget)
{
    if (CTabInfo* tabs = pages())
        tabs->DelWidget(widget);
}

void CInfoPages::DelSafeWidget(QWidget* widget)
{
    if (CTabInfo* tabs = pages())
        tabs->DelWidgetSafe(widget);
}

void CInfoPages::Serialize(CXMLWorkData* node, int mode)
{
    if (!node || !m_panel)
        return;
    m_panel->Serialize(node, mode);
    m_panel->resize(size());
}

// Both distances must be taken before the dock is resized. With a main height of 1000, a dock of
// 600 and h = 900, m_offset is 400 and m_reserve is 100. If the main height grows to 1100,
// resizeEvent() asks for 1100 - 100 = 1000. Switching off at 1000 asks for 1000 - 400 = 600 again.
void CInfoPages::setAllScreenNews(bool on, int h, int mainHeight)
{
    if (on) {
        m_allScreen = true;
        // Set before resize(), which can deliver its event at once. That one event already has the
        // right height and must not be corrected.
        m_skip = true;
        m_offset = mainHeight - height();
        m_reserve = mainHeight - h;
        resize(width(), h);
    } else {
        m_allScreen = false;
        resize(width(), mainHeight - m_offset);
    }
}

void CInfoPages::setAllScreen(bool, int, int h)
{
    // Fixes the present width first, so that only the height can change.
    setFixedWidth(width());
    resize(width(), h);
}

void CInfoPages::resizeEvent(QResizeEvent* event)
{
    const QSize wanted = event->size();
    if (wanted.height() < 350) {
        // An event of 300 is raised to 352. As that is above the limit of 350, the event this
        // causes passes the test and doesn't loop. The base class is left to that later event.
        setFixedHeight(352);
        resize(wanted.width(), 352);
        return;
    }
    if (!m_allScreen) {
        // Remembered only outside the all-screen mode, so the enlarged height never overwrites it.
        m_normalHeight = height();
    } else if (m_skip) {
        m_skip = false;
    } else {
        const int mainHeight = parentWidget() ? parentWidget()->height() : height();
        const int h = mainHeight - m_reserve;
        setFixedHeight(h);
        setFixedWidth(wanted.width());
        resize(wanted.width(), h);
    }
    QDockWidget::resizeEvent(event);
}
