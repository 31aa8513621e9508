// The news module: registers the news window component and hosts its panels,
// owns the news worker thread and the chart news coordinator, answers the news
// interface and follows game mode, competition mode, the dealing accounts,
// proxy changes and the online switch.
#pragma once

#include "modkit/module/module.h"
#include "modkit/net/remoteaddress.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <string>

class CXMLWorkData;
class QObject;
struct mwiTesProxy;
struct coreCreateIndicator;

namespace fx_common {
class WorkingThread;
class ProxyConnector;
} // namespace fx_common

namespace fx_news {

class CNewsWidget;
class HistoryNewsOwner;
class NewsContainer;

class CNewsModule : public CModule
{
public:
    static const char* const REAL;
    static const char* const ANONYMOUS;
    static const char* const FAKE_PASSWORD;
    using ServerList = std::list<RemoteAddress>;
    using PanelPtr = std::shared_ptr<CNewsWidget>;

    CNewsModule();
    ~CNewsModule() override;

    // The plug-in's module object, or null (tests without one).
    static CNewsModule* instance();

    // Any thread: the login the GUI thread last computed from the dealing accounts.
    const char* getLogin() const { return m_realLogin.load() ? REAL : ANONYMOUS; }
    // GUI thread: asks the dealing interface for the logged-in accounts.
    void refreshLogin();
    // transport.cfg "News Server"/"FakePassword", read and never written.
    std::string getPassword();
    std::shared_ptr<ServerList> listNewsServers();
    QString transportConfigPath();

    fx_common::WorkingThread* workingThread() const { return m_thread.get(); }
    fx_common::ProxyConnector* proxyConnector() const { return m_proxy.get(); }

    void startClients();
    void stopClients();
    void restartClients();
    void startModule();
    void stopModule();
    // What the worker does once the servers have changed.
    enum class AfterRestart { StartWhenOnline, StartEvenOffline, StayStopped };
    void hardRestart(const TransportConfig* servers, AfterRestart after = AfterRestart::StartWhenOnline);
    void setCurrentConfig(const TransportConfig* servers);
    int ChangeGlobalParameters(const void* record);
    bool GetStateConnect();
    // The main window says the terminal works offline.
    bool offlineChosen();
    void setOffLineState(bool online);
    void BackupLang();
    void SetDefLang();
    void RestorLang();
    int DoProxyConnect(mwiTesProxy* record);

    CXMLWorkData* getDefaultXml();
    void saveDefaultXml(CXMLWorkData* access);
    CXMLWorkData* getSkinsXml(const QString& path);
    void saveSkinsXml(CXMLWorkData* access);
    void getCurrentSkin(mwiSkinDate& out) const;

    bool isMyNewsWidget(const CNewsWidget* panel) const;
    const std::list<PanelPtr>& panels() const { return m_panels; }
    std::shared_ptr<HistoryNewsOwner> getHistoryNews();

    // GUI thread.
    void sendUpdateForContainer(NewsContainer* store, bool whole);
    void sendStartWorkForContainer(NewsContainer* store);
    void sendStopWorkForContainer(NewsContainer* store);
    // Any thread: the end of a chart request, announced on the GUI thread
    // (stop work, rebuild, start work, update); dropped after the stop.
    void announceContainer(const std::shared_ptr<NewsContainer>& store);

    // CORE_SUBSCRIBE_EVENT with the component handle and the module object.
    void subscribeInModuleName(const char* event);
    void* componentHandle() const { return m_componentHandle; }
    void* mainWindow() const { return m_mainWindow; }
    int gameMode() const { return m_gameMode; }
    bool hasServerSet() const { return m_serverSet != nullptr; }
    void ShowLogInfo(int type, int level, const QString& text);

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    void addDateToTranslate();
    void GetInterface();
    void ReadNameCompanyData();
    int createComponent(void* record);
    int createIndicator(coreCreateIndicator* record);
    int deleteIndicator(NewsContainer* store);
    int receiveEvent(void* event);
    void DoAccountAction();
    CNewsWidget* findPanel(const void* pointer) const;
    void setDelivery(bool on, bool dropQueued);

    std::shared_ptr<TransportConfig> m_serverSet;
    std::shared_ptr<HistoryNewsOwner> m_history;
    void* m_componentHandle = nullptr;
    int m_gameMode = 0;
    std::array<char, 5128> m_company{};
    std::unique_ptr<mwiSkinDate> m_skin;
    bool m_stopped = false;
    // Competition mode: no news until it ends.
    bool m_competition = false;
    std::unique_ptr<fx_common::WorkingThread> m_thread;
    std::unique_ptr<fx_common::ProxyConnector> m_proxy;
    std::list<PanelPtr> m_panels;
    void* m_mainWindow = nullptr;
    void* m_dealing = nullptr;
    std::atomic<bool> m_realLogin{false};
    // Lives on the GUI thread from 3007 to 3005: queued announcements die with it.
    std::unique_ptr<QObject> m_guiContext;
};

} // namespace fx_news
