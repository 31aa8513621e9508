/*
 * Hosts the window component of another module inside a dock and keeps that dock at one width. The
 * dock builds a panel, the panel builds a hide button and a frame, and the frame is given the
 * component handle held by the host. A workspace load or save runs the same way down, from dock to
 * panel, and leaves the panel as a message to the component. The panel has no layout, so its
 * resize handler places the button and the frame by hand. A panel that failed halfway stays in use
 * with null members, while a failure in the dock's own constructor is logged and thrown on.
 */
#include "modules/mainwindow/legacy/layout/tradetabledock.h"

#include "modules/mainwindow/legacy/layout/framestrips.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "modkit/module/log.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QIcon>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include <memory>

CHideControlWidget::CHideControlWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QString());
    // Each member is set as soon as its part exists, so after an exception the parts not reached
    // stay null. That is why Serialize and resizeEvent test the pointers.
    try {
        m_close = new QToolButton(this);
        m_close->setIcon(QIcon(QPixmap(QStringLiteral(":/close.png")).copy(0, 0, 18, 18)));
        m_close->setAutoRaise(true);
        m_close->resize(18, 18);
        m_close->setText(legacy::text("M0337"));
        m_close->setToolTip(m_close->text());
        m_frame = new CSplitFrame(this, nullptr, this, "topLeft");
        m_frame->setAcceptDrops(false);
        if (m_frame->control())
            m_frame->control()->SetState(FixedInDock);
        // The handle is asked for once, while the panel is being built; a handle the host gets
        // later is not picked up here.
        m_frame->showSimpleGUIModule(legacy::Host().tradeTableComponentHandle());
        m_frame->move(0, CaptionHeight);
        m_close->move(width() - 19, 1);
        connect(m_close, &QToolButton::released, this, &CHideControlWidget::closeControlWidget);
    } catch (...) {
        // The panel goes on without the parts not yet made.
    }
}

void CHideControlWidget::closeControlWidget()
{
    // The parent is the dock that created the panel. It is only hidden, so the component and its
    // state stay alive and the dock can be shown again.
    if (QWidget* dock = parentWidget())
        dock->setVisible(false);
}

void CHideControlWidget::Serialize(CXMLWorkData* node, int mode)
{
    if (!node || !m_frame)
        return;
    try {
        std::unique_ptr<CXMLWorkData> child(node->createNode("TradeTable", 0));
        if (!child)
            return;
        // The record goes out by address and is filled from the child node, so both have to live
        // until the send returns. They do, as locals of this block.
        coreSzNode record;
        child->fillNodeData(record);
        const CORE_OBJECT_SYSTEM& hosted = m_frame->hosted();
        // A frame hosting nothing has no module to ask.
        if (hosted.handle)
            legacy::send(hosted.handle, mode != 0 ? CORE_LOAD_REQUEST : CORE_SAVE_REQUEST,
                         reinterpret_cast<intptr_t>(hosted.object), reinterpret_cast<intptr_t>(&record));
    } catch (...) {
        // The component's own keys stay as they were.
    }
}

QSize CHideControlWidget::sizeHint() const
{
    // Without a layout the base hint has a height of -1, so only the width of 235 is a real wish.
    return QSize(CTradeTablePos::FixedWidth, QWidget::sizeHint().height());
}

void CHideControlWidget::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    // The frame gets what is left below the caption: a panel of 235 by 300 gives a frame of 235 by
    // 280. A panel lower than 20 pixels would give a negative height, hence the floor at 0.
    if (m_frame)
        m_frame->resize(size.width(), qMax(0, size.height() - CaptionHeight));
    if (m_close)
        m_close->move(size.width() - 19, 1);
}

void CHideControlWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(legacy::Host().skinTextColour());
    painter.drawText(5, 15, legacy::text("M0323"));
}

CTradeTablePos::CTradeTablePos(QWidget* parent, const char* name, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QString());
    try {
        // With no features the user can neither close, move nor float the dock, and the empty
        // widget takes the place of Qt's title bar. The panel draws its own caption and hides the
        // dock instead.
        setFeatures(QDockWidget::NoDockWidgetFeatures);
        setTitleBarWidget(new QWidget(this));
        setFixedWidth(FixedWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_panel = new CHideControlWidget(this);
        setWidget(m_panel);
        setWindowTitle(legacy::text("M0323"));
        setAllowedAreas(Qt::LeftDockWidgetArea);
    } catch (...) {
        // The array is static because the throw passes on only a pointer to it, which must outlive
        // this constructor. A handler has to catch const char*.
        static const char text[] = "Error in <CTradeTablePos::CTradeTablePos>";
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, QString::fromLatin1(text));
        throw text;
    }
}

void CTradeTablePos::Serialize(CXMLWorkData* node, int mode)
{
    if (m_panel)
        m_panel->Serialize(node, mode);
}

void CTradeTablePos::resizeEvent(QResizeEvent* event)
{
    // 0 and 16777215 are Qt's widest height limits, so a height fixed on the dock earlier ends
    // with its next resize. The width limits are left alone and the fixed width holds.
    setMinimumHeight(0);
    setMaximumHeight(16777215);
    QDockWidget::resizeEvent(event);
}
