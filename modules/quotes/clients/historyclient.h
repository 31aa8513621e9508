// The history channel of the quote line protocol: connected only while
// requests wait; logs in, reads the instrument list and the history depths,
// then runs the queued requests one at a time.
#pragma once

#include "modules/quotes/clients/historyjob.h"
#include "modules/quotes/instrumentcache.h"
#include "modules/quotes/transport/transportclient.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace quotes {

class HistoryClient : public AbstractTransportClient
{
public:
    enum State { Greeting = 1, Login = 2, ListLines = 4, Depths = 10, Ready = 11 };
    enum WorkState { Idle = 1, Requesting = 2 };

    HistoryClient(void* owner, RemoteSession& session);
    ~HistoryClient() override;

    void attachRealTimeClient(std::function<void()> stateChanged) { m_stateChanged = std::move(stateChanged); }
    void setCredentials(const QString& login, const QString& password);

    bool pushClients() override;
    void onConnected() override;
    void onKeepAlive() override {}
    void onDisconnected() override;
    int getCountHistJob() override { return countJobs(); }
    void clearJobs();
    QString statusText();
    // GUI thread: a workspace is loading. The worker closes the connection
    // on its next pass and sends the running request again afterwards.
    void onChangeDesktop();

    void addJobForHist(const CORE_OBJECT_SYSTEM* requester, const coreDataRequest* request);
    void delJobFromList(const CORE_OBJECT_SYSTEM* requester, const coreNameInstrument* identity);
    listNodes& nodes() { return m_nodes; }

protected:
    bool handleLine(const char* line, int length) override;

private:
    void handShake(const char* line, int length);
    void autoRizate();
    void getList(const char* line, int length);
    void setIntTicker();
    void getIntTicker(const char* line, int length);
    void getDataCurrency(const char* line, int length);
    void startJob(oneUnitHist& job);
    void endAndDeleteJob(fxBaseJob* job);
    void onStateChanged();
    // Worker thread: the pending workspace change closes the connection.
    void changeDesktopNow();
    void log(int type, int level, const QString& text);

    listNodes m_nodes;
    int m_intPosition = 0;
    bool m_optionsAnswered = false;
    std::function<void()> m_stateChanged;
    QMutex m_credentialMutex;
    QString m_login;
    QString m_password;
    std::atomic<bool> m_desktopChange{false};
};

} // namespace quotes
