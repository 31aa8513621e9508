// The dealing window component {"Windowcomponent", "TOLMAR", "DealingQuarne"}:
// its messages from the main window and the list of dealing widgets through
// which the module reaches every session.
#pragma once

#include "modkit/records/corerecords.h"

#include <vector>

class CIDSWidget;
class CIdsModule;
struct fxtrUpdateQuote;

class CIWindowComponent
{
public:
    virtual ~CIWindowComponent();
    void inicParameters(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* self);
    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    void* handle() const { return m_handle; }
    const std::vector<CIDSWidget*>& widgets() const { return m_widgets; }
    // Deletes every widget (one failing deletion does not stop the others).
    void DeleteAll();
    void SetModule(CIdsModule* module) { m_module = module; }

protected:
    virtual void ChangeQuote(void* object, const fxtrUpdateQuote* quote) = 0;
    int CreateWidget(FX_WPARAM wparam);
    int DeleteWidget(void* widget);
    int ResizeWidget(void* widget);

    FX_MESSAGE_CALLBACK m_send = nullptr;
    FX_MESSAGE_CALLBACK m_post = nullptr;
    void* m_core = nullptr;
    void* m_self = nullptr;
    void* m_handle = nullptr;
    std::vector<CIDSWidget*> m_widgets;
    CIdsModule* m_module = nullptr;
};

class CStandartIds : public CIWindowComponent
{
public:
    // Registers the component; the handle is kept (null when refused).
    void* CreateIdsInterface(CIdsModule& module);
    void ReConnect();
    void ExitGM();

protected:
    void ChangeQuote(void* object, const fxtrUpdateQuote* quote) override;
};
