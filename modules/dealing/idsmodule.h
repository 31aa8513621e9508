// The dealing plug-in's module object: the dealing interface and the dealing
// window component, "DealingEvent", the interfaces of the other modules, the
// server sets and the game mode. It owns no session: sessions belong to the
// dealing widgets in the component's list.
#pragma once

#include "modkit/module/module.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/eventemitter.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/window/standartids.h"

#include <QString>

#include <memory>

class CSkinTerminalData;

class CXMLWorkData;
class messLog;
struct mwiTesProxy;

// The plug-in's text log, "~/idsQuarne.log" with "~" the home folder.
messLog& idsLog();

class CIdsModule : public CModule, public IDealingHost, public IDealingServices
{
public:
    CIdsModule();
    ~CIdsModule() override;
    // The plug-in's one module object (the newest one made, in tests).
    static CIdsModule* instance();

    intptr_t InitializeWrap(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity) override;

    // IDealingHost
    void GetProxyData(mwiProxyState& state) override;
    void SendStateStr(const QString& text) override;
    FX_MESSAGE_CALLBACK SendCallback() const override { return CModule::SendCallback(); }
    void* QuoteInterface() const override { return m_quotes; }
    void* ComponentInterface() const override { return m_component.handle(); }
    QString ReadDescSymbol(const QString& name) override;
    int EmitEventOrder(void* session, fxdOrder* record, int code) override;
    int EmitEventPosition(void* session, fxdPosition* record, int code) override;
    void* MainWindowInterface() const override { return m_mainWindow; }
    void* CoreInterface() const override { return CoreHandle(); }
    QString Text(const char* key, const char* englishDefault) const override;
    int LanguageKind() const override { return m_languageKind; }
    int LanguageCode() const override;
    int Mode() const override { return m_mode; }
    void SessionStopped() override;
    void InitCompetitionMode(CIdsObject* session) override;
    int EmitEventObject(fxdChangeStateIdsObject* record, int code);
    int EmitEventDealer(fxdDealAccount* record, int code);

    // Game mode: both game-mode peers were found at start.
    bool canStartGM() const { return m_replayServer && m_gameDealer; }
    void InitGameMode(CIdsObject* session) override;
    void ExitGameMode();

    // Servers.
    QString getTransportCfgPath() const;
    void ReadServersAddress();
    AddressServer* ReadVirtServersAddress();
    AddressServer* GetAddressForName(const char* login, int kind) override;
    AddressServer* VirtualServers() override { return ReadVirtServersAddress(); }
    void DoProxyConnect(mwiTesProxy* record);

    // The settings document "/Temp/idsQuarne.vdd" under the work folder;
    // null when the path does not fit the core's record (never cut).
    CXMLWorkData* getDefaultXml();
    void saveDefaultXml(CXMLWorkData* data);
    QString GetWorkDirectory();
    static QString SettingsDocumentPath(const QString& workFolder);

    void* dealingHandle() const { return m_dealingHandle; }
    void* statusBarHandle() const { return m_statusBar; }
    void* mainWindowHandle() const { return m_mainWindow; }
    // The quote table's window component; null when no table module is loaded.
    void* tableHandle() const { return m_table; }
    // The chart module's window component; null when no chart module is loaded.
    void* chartHandle() const { return m_chart; }
    bool isRunning() const { return m_running != 0; }
    int mode() const { return m_mode; }
    int languageKind() const { return m_languageKind; }
    CStandartIds& component() { return m_component; }
    const AddressServer& realServers() const { return m_real; }
    const AddressServer& gameServers() const { return m_game; }
    // The dealing windows' skin; null before the module started.
    CSkinTerminalData* skin() const override { return m_skin.get(); }
    // The web links of the windows and dialogs, from the edition's data.
    const dealing::CDealingLinks& links() const override { return m_links; }
    // The help page; a null page opens the help index.
    void OnBnClickedHelp(const char* page);
    const QString& soundFolder() const { return m_soundFolder; }

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;
    // Messages the module has no use for, inside the entry's exception guard.
    virtual int OnOtherMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

private:
    int dispatch(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int CoreRecivEvent(FXEvent* event);
    int ChangeSkinData(void* skin);
    int subscribeEvent(const char* name, void* object);
    CIDSWidget* findOwner(const void* session) const;
    int dealingRequest(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    void StartIdsModule();

    void* m_dealingHandle = nullptr;
    void* m_quotes = nullptr;
    void* m_mainWindow = nullptr;
    void* m_statusBar = nullptr;
    void* m_news = nullptr;
    void* m_chart = nullptr;
    void* m_table = nullptr;
    void* m_replayServer = nullptr;
    void* m_gameDealer = nullptr;
    CStandartIds m_component;
    AddressServer m_virtual;
    AddressServer m_real;
    AddressServer m_game;
    int m_mode = ModeNormal;
    CDealingEmitter m_emitter;
    int m_running = 0;
    int m_languageKind = 1;
    std::unique_ptr<CSkinTerminalData> m_skin;
    dealing::CDealingLinks m_links;
    QString m_soundFolder;
};
