// The object behind the quote interface: the real-time and history clients
// with their sessions and the worker thread that runs them, where they
// connect (transport.cfg, the mode events' server sets, the partner tariff)
// and as whom, and the quote-interface messages they serve.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/transportconfig.h"
#include "modules/quotes/clients/historyclient.h"
#include "modules/quotes/clients/realtimeclient.h"
#include "modules/quotes/livevalues.h"
#include "modules/quotes/passwordgenerator.h"
#include "modules/quotes/transport/quotetimings.h"
#include "modules/quotes/transport/remotesession.h"
#include "modules/quotes/transport/workingthread.h"

#include <QString>

#include <memory>
#include <vector>

class CQuoteFeedModule;

class CTransportObject
{
public:
    // What tests change: intervals, and the files the object reads and
    // writes (empty: found through the core).
    struct Options
    {
        quotes::SessionTimings realTime = quotes::SessionTimings::realTime();
        quotes::SessionTimings history = quotes::SessionTimings::history();
        quotes::ThreadTimings thread;
        int stopWaitMs = 3000;
        QString configFile;
        QString cacheFile;
    };
    static void setDefaultOptions(const Options& options);
    static Options defaultOptions();

    explicit CTransportObject(CQuoteFeedModule* owner);
    CTransportObject(CQuoteFeedModule* owner, const Options& options);
    ~CTransportObject();
    CTransportObject(const CTransportObject&) = delete;
    CTransportObject& operator=(const CTransportObject&) = delete;

    void setupServers();
    QString GetLogin() const;
    QString GetPassword() const;
    void ReInitConnection(const TransportConfig* config, bool notify);
    void setCurrentConfig(const TransportConfig* config);
    // Applies or leaves the partner tariff after a dealing account came or went.
    int checkConnectionType();
    void setProxyParams(const mwiProxyState& proxy);
    void StartSocketConnect();
    void StopSocketConnect();
    void startWork();
    // answerWaiting: the work goes on with other servers, and the answers the
    // stop produced (the running tick request, the lost connection) reach
    // their requesters first.
    void stopWork(bool answerWaiting = false);
    void startMainWindow();
    // Collects the dealing interfaces the partner tariff asks.
    void Init();
    void changeDesktop(int state);
    int ReceiveInterfaceMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int GetPrecis(const coreNameInstrument* identity, int32_t* digits);
    void GetSymbolData(const CORE_OBJECT_SYSTEM* requester, coreDataRequest* request);
    // The module's object for "DealingEvent".
    void* dealingFinder() { return &m_dealingFinder; }

    quotes::RealTimeClient& realTime() { return *m_realTime; }
    quotes::HistoryClient& history() { return *m_history; }
    quotes::RemoteSession& realTimeSession() { return m_rtSession; }
    quotes::RemoteSession& historySession() { return m_histSession; }
    quotes::TickRules& tickRules() { return m_rules; }

    bool working() const { return m_thread.isRunning(); }
    bool connectRequested() const { return m_connectRequested; }
    int reinitCount() const { return m_reinitCount; }
    const mwiProxyState& proxyParams() const { return m_proxy; }
    int proxyChanges() const { return m_proxyChanges; }
    const QString& configPath() const { return m_configPath; }

    // The most recent Friday 21:05:00 UTC at or before the end of t's day.
    static time_t CreateFriday(time_t t);
    // The ordinary servers of transport.cfg, whatever mode or tariff is in force.
    void readConfiguredServers(TransportConfig& out) { loadAddress("Address FxV1", out); }

private:
    void addRemoteServers(const TransportConfig& config);
    bool loadAddress(const char* section, TransportConfig& config, bool partner = false);
    // The upper-cased name of the first account with the partner option, if any.
    bool ExistPelmor(QString& login);
    void handCredentials();

    CQuoteFeedModule* m_owner;
    Options m_options;
    int m_tariff = 0;
    quotes::TickRules m_rules;
    quotes::RemoteSession m_rtSession;
    quotes::RemoteSession m_histSession;
    std::unique_ptr<quotes::RealTimeClient> m_realTime;
    std::unique_ptr<quotes::HistoryClient> m_history;
    quotes::WorkingThread m_thread;
    QString m_password;
    QString m_login;
    std::shared_ptr<TransportConfig> m_config;
    std::vector<void*> m_dealing;
    std::unique_ptr<TransportConfig> m_saved;
    int m_dealingFinder = 0;
    transport::CPasswordGenerator m_generator;
    QString m_configPath;
    mwiProxyState m_proxy = {};
    int m_proxyChanges = 0;
    bool m_connectRequested = false;
    int m_reinitCount = 0;
};
