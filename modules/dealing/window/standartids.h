// The dealing window component {"Windowcomponent", "TOLMAR", "DealingQuarne"}:
// its messages from the main window and the list of dealing widgets through
// which the module reaches every session.
#pragma once

#include "modkit/records/corerecords.h"

#include <memory>
#include <vector>

class CIDSWidget;
class CIdsModule;
class QObject;
class QWidget;
struct coreSzNode;
struct CREATEWINDOWCOMPONENT;
struct fxtrUpdateQuote;
struct fxwcNameCompUnicode;
struct nameComponent;
struct PROPERTY_CHANGE;
struct coreStateConnect;

class CIWindowComponent
{
public:
    CIWindowComponent();
    virtual ~CIWindowComponent();
    void inicParameters(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* self);
    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    void* handle() const { return m_handle; }
    // The widgets that exist, in creation order; a request whose frame was no
    // widget of ours left an empty entry in the list, which no walk sees.
    const std::vector<CIDSWidget*>& widgets() const { return m_live; }
    int entryCount() const { return int(m_widgets.size()); }
    // Deletes every widget (one failing deletion does not stop the others).
    void DeleteAll();
    void SetModule(CIdsModule* module) { m_module = module; }

protected:
    virtual CIDSWidget* CreateWidget(QWidget* host, QWidget* client) = 0;
    virtual void Resize(void* widget) = 0;
    virtual void Show(void* widget) = 0;
    virtual void DeleteObject(void* widget) = 0;
    virtual void ChangeQuote(void* object, const fxtrUpdateQuote* quote) = 0;
    // The data state of a subscribed instrument's feed.
    virtual void ChangeConnect(void* object, const coreStateConnect* state) = 0;
    virtual void getInterfaceNameComponent(nameComponent* name) = 0;
    virtual void getUnicodeNameComponent(fxwcNameCompUnicode* name) = 0;

    int CreateObjInterface(CREATEWINDOWCOMPONENT* record);
    int ApplyProperty(const PROPERTY_CHANGE* change);
    int saveLoadReQuest(void* widget, coreSzNode* node, int load);
    // The entry of that widget, or null; empty entries never match.
    CIDSWidget* find(const void* widget) const;
    void forget(const void* widget);

    FX_MESSAGE_CALLBACK m_send = nullptr;
    FX_MESSAGE_CALLBACK m_post = nullptr;
    void* m_core = nullptr;
    void* m_self = nullptr;
    void* m_handle = nullptr;
    std::vector<CIDSWidget*> m_widgets;
    std::vector<CIDSWidget*> m_live;
    // The widget of each live entry, kept so that an entry can be found
    // while its object is being destroyed.
    std::vector<QWidget*> m_liveWindows;
    // Receiver of the widgets' destruction notices; with it the notices end
    // when the component goes.
    std::unique_ptr<QObject> m_watch;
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
    CIDSWidget* CreateWidget(QWidget* host, QWidget* client) override;
    void Resize(void* widget) override;
    void Show(void* widget) override;
    void DeleteObject(void* widget) override;
    void ChangeQuote(void* object, const fxtrUpdateQuote* quote) override;
    void ChangeConnect(void* object, const coreStateConnect* state) override;
    void getInterfaceNameComponent(nameComponent* name) override;
    void getUnicodeNameComponent(fxwcNameCompUnicode* name) override;
};
