/*
 * Gives the table module two child areas as integer window handles and refits the main one
 * whenever this widget is resized.
 */
#include "modules/dealing/window/tabledata.h"

#include "modules/dealing/widgets/guarded.h"

#include <QResizeEvent>

CTableData::CTableData(QWidget* parent, void* owner)
    : CInterfaceWidget(parent, owner, Build::MainWindow), m_mainArea(new QWidget(this)),
      m_toolBarArea(new QWidget(this))
{
    m_mainArea->show();
    m_toolBarArea->hide();
    // Runs once both areas exist; from this constructor's body, virtual calls already reach this
    // class's handle getters.
    CreateInterfaceObj();
}

CTableData::~CTableData() = default;

// The table module takes both areas only as widgets of this application.
intptr_t CTableData::getHandleMainWidget()
{
    return reinterpret_cast<intptr_t>(m_mainArea);
}

intptr_t CTableData::getHandleToolBarWidget()
{
    return reinterpret_cast<intptr_t>(m_toolBarArea);
}

void CTableData::resizeEvent(QResizeEvent* event)
{
    dealing::Guarded("CTableData::resizeEvent", [&] {
        // Two pixels taller than the widget, so the parent clips the bottom edge: height 300 gives
        // 302.
        m_mainArea->setGeometry(0, 0, event->size().width(), event->size().height() + 2);
        ResizeEventToChild();
    });
}
