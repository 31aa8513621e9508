#include "modules/dealing/window/standartids.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

CIWindowComponent::~CIWindowComponent() = default;

void CIWindowComponent::inicParameters(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* self)
{
    m_send = send;
    m_post = post;
    m_core = core;
    m_self = self;
}

void CIWindowComponent::DeleteAll()
{
    std::vector<CIDSWidget*> widgets;
    widgets.swap(m_widgets);
    for (CIDSWidget* widget : widgets) {
        try {
            delete widget;
        } catch (...) {
            dealproto::LogMessage(QStringLiteral("Unknown throw in <CIWindowComponent::DeleteAll>"), 0);
        }
    }
}

int CIWindowComponent::CreateWidget(FX_WPARAM wparam)
{
    auto* record = reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam);
    if (!record)
        return 1;
    // The host hands over its widget; it is used only when it is a live one.
    QWidget* parent = reinterpret_cast<QWidget*>(record->parentWindow);
    if (parent && !QApplication::allWidgets().contains(parent))
        parent = nullptr;
    auto* widget = new CWidgetIdsStandart(parent);
    if (std::find(m_widgets.begin(), m_widgets.end(), widget) == m_widgets.end())
        m_widgets.push_back(widget);
    record->component = static_cast<QWidget*>(widget);
    if (parent)
        widget->show();
    return 0;
}

int CIWindowComponent::DeleteWidget(void* component)
{
    for (auto it = m_widgets.begin(); it != m_widgets.end(); ++it) {
        auto* widget = dynamic_cast<CWidgetIdsStandart*>(*it);
        if (widget && static_cast<QWidget*>(widget) == component) {
            m_widgets.erase(it);
            delete widget;
            return 0;
        }
    }
    return 0;
}

int CIWindowComponent::ResizeWidget(void* component)
{
    for (CIDSWidget* entry : m_widgets) {
        auto* widget = dynamic_cast<CWidgetIdsStandart*>(entry);
        if (widget && static_cast<QWidget*>(widget) == component) {
            if (QWidget* host = widget->parentWidget())
                widget->setGeometry(host->rect());
            return 0;
        }
    }
    return 0;
}

int CIWindowComponent::ReceiveMessageWrap(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case MWI_TEST_PROXY:
        if (m_module)
            m_module->DoProxyConnect(reinterpret_cast<mwiTesProxy*>(wparam));
        return 0;
    case FXTR_UPDATE_QUOTE:
        if (m_module && m_module->isRunning())
            ChangeQuote(reinterpret_cast<void*>(wparam), reinterpret_cast<const fxtrUpdateQuote*>(lparam));
        return 0;
    case FX_WINDOWCOMPONENT_CREATE:
        return CreateWidget(wparam);
    case FX_WINDOWCOMPONENT_DELETE:
        return DeleteWidget(reinterpret_cast<void*>(wparam));
    case FX_WINDOWCOMPONENT_RESIZE:
        return ResizeWidget(reinterpret_cast<void*>(wparam));
    default:
        return 0;
    }
}

void* CStandartIds::CreateIdsInterface(CIdsModule& module)
{
    m_module = &module;
    m_handle = module.RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::DealingComponent, this);
    return m_handle;
}

void CStandartIds::ReConnect()
{
    for (CIDSWidget* widget : m_widgets)
        widget->ReConnect();
}

void CStandartIds::ExitGM()
{
    for (CIDSWidget* widget : m_widgets)
        widget->ExitGM();
}

void CStandartIds::ChangeQuote(void* object, const fxtrUpdateQuote* quote)
{
    for (CIDSWidget* widget : m_widgets) {
        if (!widget->isMyLasValObj(object))
            continue;
        auto* value = static_cast<CLastValueForInstr*>(object);
        if (quote)
            value->SetQuote(quote->candle);
        widget->ChangeQuote(value->instrument());
        return;
    }
}
