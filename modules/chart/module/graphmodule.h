// The chart plug-in's module object: the "Graphics Quarne" window component,
// the list of chart windows, the trade overlay, the skin and the refresh
// tick, and the dispatch of every message the module answers.
#pragma once

#include "modkit/module/module.h"
#include "modules/chart/module/finddatedata.h"
#include "modules/chart/module/interfacecore.h"
#include "modules/chart/module/interfacels.h"
#include "modules/chart/trade/trademodule.h"

#include <QString>

#include <memory>
#include <vector>

class CGraphTimer;
class CSkin;
class CTextStatusBar;
class CVGraphWidget;
class CXMLWorkData;
struct FXEvent;
struct CREATEWINDOWCOMPONENT;
struct INDICATOR_DESCRIPTION_LIST;
struct PROPERTY_CHANGE;
struct coreNameInterface;
struct fxwcNameCompUnicode;
struct mwiConvertAdvice;
struct nameComponent;

class CVGraphModule : public CModule
{
public:
    CVGraphModule();
    ~CVGraphModule() override;

    // Window list.
    int GetGraphWidgetIndex(const void* window) const;
    void DeleteFromWidgetList(CVGraphWidget* window);
    CVGraphWidget* GetCurrentWidget() const;
    const std::vector<CVGraphWidget*>& widgets() const { return m_widgets; }
    void UpdateAllScreenBuffer();
    void UpdateScreenFromTrade();
    void UpdateAllTradeData();
    // Every layer and window lets go of the trade lines (before the overlay
    // destroys any), and lists them again afterwards.
    void ReleaseTradeData();
    void RebuildTradeData();
    void DeselectAllPrimitives();
    void SwitchToType(const QString& type);

    // Interface look-ups.
    void* GetInterfaceByName(const coreNameInterface& key) const;
    void* GetInterfaceByName(const char* type, const char* owner, const char* name) const;
    void* GetTransportInterface();
    void* GetLSInterface();
    void* GetIndicatorInterface() const;
    void* GetAutoChartistInterface() const;
    void* GetVorlangIndicatorInterface(void* source) const;
    void* GetInterfaceByHandle(void* source) const;

    // Events.
    int SubscribeEvents(const char* name);
    void* GetEvents();
    void* templateEvent() const { return m_templateEvent; }

    // Cross-cursor mode.
    bool IsCrossCursorMode() const { return m_crossCursor != 0; }
    int GetCrossCursorMode();
    void SetCrossCursorMode(bool on);

    // Folders.
    QString GetPathByFolderType(int folder) const;
    bool IsMultiUserMode() const;
    QString GetWorkFolderFromMain() const;
    QString GetUserPath() const;
    void SetupTransportCfg();

    bool NeedToSwitchToMid() const;
    bool NeedToSwitchToBid() const;

    // Module-wide state the windows read.
    bool tradeData() const { return m_tradeData; }
    bool pictureTitle() const { return m_pictureTitle; }
    void setPictureTitle(bool on) { m_pictureTitle = on; }
    bool timerTick() const { return m_timerTick; }
    void clearTimerTick() { m_timerTick = false; }
    bool gameMode() const { return m_gameMode; }
    bool competitionMode() const { return m_competitionMode; }
    bool showCandle() const { return m_showCandle; }
    bool showHistory() const { return m_showHistory; }
    // The areas' currency pictures; off at start, the "{" key toggles it.
    bool currencyPictures() const { return m_currencyPictures; }
    void toggleCurrencyPictures() { m_currencyPictures = !m_currencyPictures; }
    CSkin* skin() const { return m_skin.get(); }
    CTradeModule& trade() { return m_trade; }
    const CTradeModule& trade() const { return m_trade; }
    Interface::Core& core() { return m_core; }
    Interface::Ls& ls() { return m_ls; }
    void* mainWindow() const { return m_mainWindow; }
    CModule* SetXMLWorkData(CXMLWorkData* data);
    const GraphModule::CFindDateData& GetFindDateData() const { return m_findDate; }
    // Taken only when the given settings are to be kept.
    void SetFindDateData(const GraphModule::CFindDateData& settings)
    {
        if (settings.IsSaveDateTime())
            m_findDate = settings;
    }
    CTextStatusBar* statusBar() const { return m_statusBar.get(); }

    void logText(const QString& text);
    // A trace line of a frequent path: below the log's level it costs nothing.
    void traceText(const char* text);
    int SendToMainWindow(int message, void* wparam, void* lparam = nullptr) const;
    void OnTimerEvent();

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    int dispatch(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    CVGraphWidget* window(const void* pointer) const;
    void InitDefaultStrings();
    int CoreReceiveEvent(FXEvent* event);
    int CoreChangeGlobalParameters(const int32_t* words);
    int CoreSystemIsLoading(const int32_t* state);
    int MwiChangeNameSkin(const void* record);
    int MwiNeedToConvert(mwiConvertAdvice* list);
    int PropertyChangeData(PROPERTY_CHANGE* change);
    void eachWindowSwitch(bool on);

    int FxWindowComponentGetName(nameComponent* record);
    int FxWindowComponentGetuname(fxwcNameCompUnicode* record);
    int FxWindowComponentCreate(CREATEWINDOWCOMPONENT* record);
    int FxWindowComponentDelete(void* window);
    int FxWindowComponentAddQnpa(void* window, INDICATOR_DESCRIPTION_LIST* list);
    int FxWindowComponentAddDpa(void* window, INDICATOR_DESCRIPTION_LIST* list);
    int warn(const char* title, const QString& text);

    void* m_transport = nullptr;
    void* m_lineStudies = nullptr;
    void* m_templateEvent = nullptr;
    std::vector<CVGraphWidget*> m_widgets;
    bool m_tradeData = false;
    bool m_pictureTitle = false;
    bool m_timerTick = false;
    bool m_gameMode = false;
    bool m_competitionMode = false;
    int m_crossCursor = 0;
    bool m_currencyPictures = false;
    std::unique_ptr<CSkin> m_skin;
    CTradeModule m_trade;
    CXMLWorkData* m_workData = nullptr;
    Interface::Core m_core{this};
    Interface::Ls m_ls{this};
    bool m_showCandle = true;
    bool m_showHistory = true;
    std::unique_ptr<CGraphTimer> m_timer; // runs from start to stop: the module builds no QObject at load
    void* m_mainWindow = nullptr;
    std::unique_ptr<CTextStatusBar> m_statusBar;
    GraphModule::CFindDateData m_findDate;
};

// The chart module object, or null where there is none.
CVGraphModule* GetGraphModule();

template <class T>
T* GetModule()
{
    return dynamic_cast<T*>(GetModule());
}
