// The real-time channel of the quote line protocol: login, the protocol
// version, the instrument list, subscriptions, streamed quotes, last values
// and tick history on the same connection.
#pragma once

#include "modules/quotes/clients/historyjob.h"
#include "modules/quotes/instrumentcache.h"
#include "modules/quotes/livevalues.h"
#include "modules/quotes/subscriberlist.h"
#include "modules/quotes/transport/transportclient.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <QElapsedTimer>

#include <atomic>
#include <functional>

namespace quotes {

struct LineFields;

class RealTimeClient : public AbstractTransportClient
{
public:
    enum State { Greeting = 1, Login = 2, ListAnswer = 3, ListLines = 4, Streaming = 6 };
    enum WorkState { StreamOn = 0, StreamStopped = 1 };
    // Whether the server answers STAR with "OK" is learnt from the first
    // STAR of each connection: its answer is awaited as StarAnswer, and no
    // other command goes out until the next line (or a keep-alive interval
    // without one) has settled it.
    enum { StarAnswer = 7 };
    enum StarAnswers { StarUnknown = 0, StarAnswered = 1, StarSilent = 2 };

    // cachePath: the instrument cache file, empty for none.
    RealTimeClient(void* owner, RemoteSession& session, const QString& cachePath, const TickRules* rules);
    ~RealTimeClient() override;

    void setHistObj(std::function<QString()> historyStatus) { m_historyStatus = std::move(historyStatus); }
    // The worker reads copies at each login; a change applies to the next one.
    void setCredentials(const QString& login, const QString& password);

    bool pushClients() override;
    void onConnected() override;
    void onKeepAlive() override;
    void onDisconnected() override;
    int getCountHistJob() override;
    // Answers still awaited on the connection.
    int awaitedAnswers() { return m_answers.count(); }
    void clearJobs();
    QString statusText();
    void updateStatusBarInfo();
    void ClearStatusBarInfo();

    // Subscriptions and queries (GUI thread).
    void SubscribeSymbolData(const CORE_OBJECT_SYSTEM* requester, const coreNameInstrument* identity);
    void UnSubscribeSymbolData(const CORE_OBJECT_SYSTEM* requester, const coreNameInstrument* identity);
    bool SubscribeExist(const coreNameInstrument* identity);
    CTransportValue* findClient(const coreNameInstrument* identity, bool create);
    void addRequInstrumentJob(const coreNameInstrument* identity);
    void addDropInstrumentJob(const coreNameInstrument* identity);
    void addElstInstrumentJob(const coreNameInstrument* identity);
    void SubscribeSymbolList(const CORE_OBJECT_SYSTEM* requester);
    void UnSubscribeSymbolList(const CORE_OBJECT_SYSTEM* requester);
    void SendMessageToSubscribeSymbolList();
    void getListInstrument(fxtrListInstrument* list);
    void getExListInstrument(fxtrExListInstrument* list);
    void getListInterval(const coreNameInstrument* identity, fxtrInterval* list);
    void getListCountInterval(const coreNameInstrument* identity, int32_t* count);
    void addJobForHist(const CORE_OBJECT_SYSTEM* requester, const coreDataRequest* request);

    listNodes& nodes() { return m_nodes; }
    listCurrency& values() { return m_values; }
    const version& protocolVersion() const { return m_version; }
    bool listReceived() const { return m_listReceived; }
    int workState() const { return m_workState; }

protected:
    bool handleLine(const char* line, int length) override;

private:
    void handShake(const char* line, int length);
    void autoRizate(const char* line, int length);
    void options(const char* line, int length);
    void getList(const char* line, int length);
    void getDataCurrency(const char* line, int length);
    void strToDigView(LineFields& fields);
    void strToDigViewDay(LineFields& fields);
    void getHistData(LineFields& fields);
    void requAllInstrument();

    void startJob(fxBaseJob& job);
    void startDataJob(oneUnitHist& job);
    void startCommandJob(oneUnitCommand& job);
    void requInstrument(const oneUnitCommand& job);
    void setDropInstr(const oneUnitCommand& job);
    void SendElstCommand();
    void endJob(fxBaseJob* job);
    void send(const char* text, int expect1 = 0, int expect2 = 0);
    bool atLeast06() const { return m_version >= "0.6"; }
    bool connected() const;
    // The server has taken the login: a connection only the kernel accepted
    // (a frozen server's backlog takes it as well) is not shown as connected.
    bool answering() const { return m_loggedIn.load() && connected(); }
    void log(int type, int level, const QString& text);
    void stateToSubscribers(CTransportValue* value, int lost);
    void answerAndZero();

    listNodes m_nodes;
    version m_version;
    listCurrency m_values;
    CListSubscribeObject m_listSubscribers;
    bool m_listReceived = false;
    QRecursiveMutex m_subscribeMutex;
    std::function<QString()> m_historyStatus;
    QMutex m_credentialMutex;
    QString m_login;
    QString m_password;
    int m_starAnswers = StarUnknown;
    QElapsedTimer m_starSent; // valid once the first STAR of the connection is out
    std::atomic<bool> m_loggedIn{false}; // set by the worker, read for the status bar on any thread
    void sendStar();
};

} // namespace quotes
