/*
 * Stands in for a window component that another module owns, turning creation, resizing, loading,
 * saving and destruction into messages to that owner. CreateInterfaceObj comes first and stores
 * the component handle that the owner writes into the request; the later messages pass this handle
 * back. The handle is never dereferenced here.
 */
#include "modkit/gui/interfacewidget.h"

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/coremessages.h"

#include <cstring>

CInterfaceWidget::CInterfaceWidget(QWidget* parent, void* owner, Build build)
    : QWidget(parent), m_build(build), m_owner(owner)
{
    if (m_build == Build::Kit) {
        m_inner = new QWidget(this);
        m_inner->hide();
    }
}

CInterfaceWidget::~CInterfaceWidget()
{
    // The owner frees its widget while the host frame it lives in still exists.
    if (m_owner)
        sendToOwner(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(m_component), 0);
}

// Does nothing when there is no current module or it has no callback, so a caller cannot tell
// whether the message was delivered.
void CInterfaceWidget::sendToOwner(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return;
    module->SendCallback()(m_owner, message, wparam, lparam);
}

intptr_t CInterfaceWidget::getHandleMainWidget()
{
    // The cast to QWidget* comes before the conversion to a number, because the receiver turns the
    // number back into a QWidget pointer and a derived class may place that base at another
    // address.
    return reinterpret_cast<intptr_t>(static_cast<QWidget*>(this));
}

intptr_t CInterfaceWidget::getHandleToolBarWidget()
{
    return 0;
}

void CInterfaceWidget::CreateInterfaceObj()
{
    CREATEWINDOWCOMPONENT request;
    std::memset(&request, 0, sizeof(request));
    if (m_build == Build::Kit) {
        request.parentWindow = reinterpret_cast<intptr_t>(static_cast<QWidget*>(this));
        request.clientWindow = reinterpret_cast<intptr_t>(m_inner);
    } else {
        // These calls are virtual, and during a base constructor they would not reach the derived
        // versions. That is why creation is not started from this class's constructor.
        request.parentWindow = getHandleMainWidget();
        request.clientWindow = getHandleToolBarWidget();
    }
    request.component = nullptr;
    request.flag = 0;
    // A null owner is passed on too: the core refuses the null target.
    sendToOwner(FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&request), 0);
    // The send is synchronous, so the owner has already filled in the request, which lives on this
    // stack frame. If nothing was sent, the handle stays null.
    m_component = request.component;
    if (m_build == Build::MainWindow)
        ResizeEventToChild();
    else if (m_owner)
        sendToOwner(FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<FX_WPARAM>(m_component), 0);
}

void CInterfaceWidget::ResizeEventToChild()
{
    if (m_owner)
        sendToOwner(FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<FX_WPARAM>(m_component), 0);
}

void CInterfaceWidget::SerializeLoad(coreSzNode* node)
{
    if (m_owner)
        sendToOwner(CORE_LOAD_REQUEST, reinterpret_cast<FX_WPARAM>(m_component), reinterpret_cast<FX_LPARAM>(node));
}

void CInterfaceWidget::SerializeSave(coreSzNode* node)
{
    if (m_owner)
        sendToOwner(CORE_SAVE_REQUEST, reinterpret_cast<FX_WPARAM>(m_component), reinterpret_cast<FX_LPARAM>(node));
}

void CInterfaceWidget::resizeEvent(QResizeEvent* event)
{
    // Only the main-window build runs QWidget's own handler; both builds tell the owner.
    if (m_build == Build::MainWindow)
        QWidget::resizeEvent(event);
    if (m_owner)
        sendToOwner(FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<FX_WPARAM>(m_component), 0);
}
