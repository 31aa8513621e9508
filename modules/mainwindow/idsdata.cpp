/*
 * Builds a white panel with two child widgets, whose handles it gives out through the getters, and
 * refits them on each resize. A new size can arrive from Qt or as a CNResizeEvent, and both ways
 * end in ResizeEventToChild.
 */
#include "modules/mainwindow/idsdata.h"

#include "modules/mainwindow/nresizeevent.h"

#include <QResizeEvent>

CIdsData::CIdsData(QWidget* parent, void* owner) : CInterfaceWidget(parent, owner, Build::MainWindow)
{
    m_componentHost = new QWidget(this);
    m_toolBarHost = new QWidget(this);
    QPalette white = palette();
    white.setBrush(backgroundRole(), QBrush(Qt::white));
    setPalette(white);
    setAutoFillBackground(true);
    CreateInterfaceObj();
}

CIdsData::~CIdsData() = default;

intptr_t CIdsData::getHandleMainWidget()
{
    return reinterpret_cast<intptr_t>(m_componentHost);
}

intptr_t CIdsData::getHandleToolBarWidget()
{
    return reinterpret_cast<intptr_t>(m_toolBarHost);
}

void CIdsData::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    if (m_toolBarHost)
        m_toolBarHost->resize(size.width(), 1);
    if (m_componentHost) {
        m_componentHost->resize(size);
        m_componentHost->move(0, 0);
    }
    ResizeEventToChild();
}

void CIdsData::customEvent(QEvent* event)
{
    if (event->type() != nresizeEventType())
        return;
    if (auto* notice = dynamic_cast<CNResizeEvent*>(event)) {
        resize(notice->width(), notice->height());
        // Qt sends no resize event when the size stays the same, so the child is told here as
        // well.
        ResizeEventToChild();
    }
}
