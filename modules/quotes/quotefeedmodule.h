// The quote module: describes itself, registers the quote interface with the
// transport object behind it, keeps the module-wide state the clients and the
// price series read, and routes the messages the core delivers.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/quoterecords.h"
#include "modules/quotes/listindicator.h"
#include "modules/quotes/timeperiod.h"

#include <atomic>
#include <memory>

class CTransportObject;
class CQuoteSeriesHost;
class CShowInfoInStatusBar;
class CReportTransport;
class CXMLWorkData;

class CQuoteFeedModule : public CModule
{
public:
    enum Mode { ModeNormal = 0, ModeGame = 1, ModeCompetition = 2 };

    CQuoteFeedModule();
    ~CQuoteFeedModule() override;

    CTransportObject* getTransportObject() const { return m_transport.get(); }
    QString GetLogin() const;
    QString GetPassword() const;
    void ShowLogInfo(int type, int level, const QString& text);
    // The main window's proxy settings with login and password decoded;
    // false when no main window answers.
    bool GetProxyData(mwiProxyState* out);
    CListIndicator& priceSeries() { return m_priceSeries; }
    CShowInfoInStatusBar* statusIndicator() const { return m_indicator.get(); }
    CReportTransport* reportDialog() const { return m_report.get(); }

    // The price series' way to the transport.
    int SubscribeSymbolData(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity);
    int UnSubscribeSymbolData(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity);
    int DeleteExistSubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity);
    // The defaults document's node "ParameterDpa" (null without a work
    // folder or a document); saveDefaultXml writes it back and frees the node.
    CXMLWorkData* getDefaultXml();
    void saveDefaultXml(CXMLWorkData* node);
    void SetDefaultCandleShowType(int type);
    void ReadDefaultCandleShowType();
    // 3517: both configured servers tried through the record's proxy.
    int DoProxyConnect(mwiTesProxy* record);
    // The path of the defaults document, empty while the main window names no work folder.
    QString defaultsPath();

    int mode() const { return m_mode.load(); }
    bool education() const { return m_education; }
    void setEducation(int value) { m_education = value == 1; }
    bool isStopped() const { return m_stopped; }
    bool isMainWindowLoaded() const { return m_mainWindowLoaded; }
    int loadingState() const { return m_loadingState; }
    int defaultCandleShowType() const { return m_defaultCandleShowType; }
    bool multiUser() const { return m_multiUser; }
    void* historyStore() const { return m_historyStore; }
    void* mainWindow() const { return m_mainWindow; }
    void* statusBar() const { return m_statusBar; }
    // The objects the module subscribes its events with.
    void* gameModeObject() { return &m_priceSeries; }
    void* competitionModeObject() { return &m_competitionEvent; }
    void* dealingEventObject() const;

    static const time_period* workTimePeriods() { return s_workTimePeriod; }
    // 3192: whether the history server serves the period.
    static int isRealNamePeriod(const namePeriod* period, int* answer);

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    int route(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    void addDateToTranslate();
    void subscribe(const char* name, void* object);
    int coreReceiveEvent(FXEvent* event);
    int modeEvent(FXEvent* event, int onCode, int offCode, int onMode);
    int changeGlobalParameters(const coreChangeGlobalParameters* record);
    bool askOnline();
    int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    std::unique_ptr<CQuoteSeriesHost> m_seriesHost;
    CListIndicator m_priceSeries;
    std::unique_ptr<CShowInfoInStatusBar> m_indicator;
    std::unique_ptr<CReportTransport> m_report;
    void* m_historyStore = nullptr;
    void* m_mainWindow = nullptr;
    void* m_statusBar = nullptr;
    int m_loadingState = 0;
    // Read by the worker thread when it gathers its report.
    std::atomic<bool> m_mainWindowLoaded{false};
    bool m_stopped = false;
    bool m_multiUser = false;
    int m_defaultCandleShowType = 1;
    int m_competitionEvent = 0;
    // Read by the worker thread at each login.
    std::atomic<int> m_mode{ModeNormal};
    bool m_education = false;
    std::unique_ptr<CTransportObject> m_transport;

    static time_period s_workTimePeriod[WORK_PERIOD_COUNT];
};
