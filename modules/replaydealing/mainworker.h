// The dealer server of one game mode: two listeners (dealer and data
// connection), the accounts, the instruments with their last quotes, the
// request queue served on the request thread, the output queue flushed by
// the output thread, and the operation thread of the deal code.
//
// Lock order, on every path: request queue, operation list, account list,
// (an account), output queue. No lock is held across a wait or a pause.
#pragma once

#include "modkit/module/messlog.h"
#include "modkit/net/workingthread.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/connection.h"
#include "modules/replaydealing/dealoperations.h"
#include "modules/replaydealing/instruments.h"
#include "modules/replaydealing/output.h"
#include "modules/replaydealing/queries.h"

#include <QHash>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>

namespace gmdealer {

// What the server needs of the module that runs it.
class WorkerHost
{
public:
    virtual ~WorkerHost() = default;
    // Socket thread: a listener cannot listen on its port.
    virtual void ErrorStartServer(unsigned port) = 0;
    // GUI thread: where the instruments subscribe; null sends nothing.
    virtual QuoteSubscriber* quoteSubscriber() = 0;
    virtual DealingParameters parameters() const = 0;
    // The module log; texts that reach it never hold a body or a password.
    virtual messLog& log() = 0;
    // GUI thread: the translated text of a key.
    virtual QString text(const char* key) const;
};

// A worker thread of the server: runs its pass, then waits at most one
// pass interval or until woken (by default on a signal of its own; the
// request thread waits on its queue instead).
class CFxThread : public QThread
{
public:
    // pass returns the longest wait before the next pass: the time to its
    // next deadline, or -1 to sleep until woken. wait gets the same value.
    CFxThread(const QString& name, std::function<int()> pass, messLog& log, std::function<void(int)> wait = nullptr,
              std::function<void()> wake = nullptr);
    ~CFxThread() override;
    void Start(QThread::Priority priority);
    // Sets the stop flag, wakes the thread and waits until it has ended.
    void Terminate();
    void wake();

protected:
    void run() override;

private:
    void waitOwn(int milliseconds);

    std::function<int()> m_pass;
    std::function<void(int)> m_wait;
    std::function<void()> m_wake;
    messLog& m_log;
    std::atomic<bool> m_stop{false};
    std::mutex m_signalMutex;
    std::condition_variable m_signal;
    bool m_signalled = false;
};

} // namespace gmdealer

namespace main_work {

class CMainWorker
{
public:
    enum Role { roleDealer = owner_out::roleDealer, roleData = owner_out::roleData };

    // Builds the listeners on the two ports (0: the system picks) and the
    // threads; nothing runs yet. Without operations the requests reach the
    // deal desk on the simulated accounts.
    CMainWorker(unsigned dealerPort, unsigned dataPort, gmdealer::WorkerHost& host,
                std::unique_ptr<gmdealer::DealOperations> operations = nullptr);
    ~CMainWorker();
    CMainWorker(const CMainWorker&) = delete;
    CMainWorker& operator=(const CMainWorker&) = delete;

    // GUI thread, before StartWork: the operations the requests reach.
    void setOperations(std::unique_ptr<gmdealer::DealOperations> operations);

    // GUI thread.
    void StartWork();
    void EndWork();
    bool isRunning() const { return m_running.load(); }
    void ChangeQuote(void* object, const void* record);
    // CORE_CHANGE_CONNECT for one of the instruments: a lost feed leaves its
    // price dead for deals, limits and margin calls until its next quote.
    void ChangeConnect(void* object, const void* record);

    // The ports listened on (0 while not listening).
    unsigned dealerPort() const;
    unsigned dataPort() const;

    // Socket thread: a complete frame of a connection in that role.
    void PreparePacket(dealingClient::CDealingClientOnSocket* connection, int role, const CIdsPacket& packet);
    // Any thread: the connection is going; it leaves its accounts, its
    // requests and its pending output.
    main_client::CMainClient* CloseSocket(dealingClient::CDealingClientOnSocket* connection);
    // Any thread.
    void OutData(const owner_out::COwnerClient& destination, const QByteArray& bytes);
    void ErrorStartServer(unsigned port) { m_host.ErrorStartServer(port); }
    void logLine(const QString& text) { m_host.log().addMessage(text, 0); }
    // Any thread: the translated text of a key, as it was when the server was built.
    QString text(const char* key) const;
    // A refusal (160) of a request of type `kind`, to that destination.
    void SendReject(const owner_out::COwnerClient& to, int kind, const QString& text, int code);
    // A refusal (194) of an instant deal (code 0) or a deal-type switch (3100).
    void SendRejectInstant(const owner_out::COwnerClient& to, int32_t requestId, int32_t code, const QString& text);

    // Request thread: the account of a login pair, made at its first login;
    // null when the account limit is reached.
    main_client::CMainClient* mc_createClient(const QString& login, const QString& password);

    main_client::CListMainclient& accounts() { return m_accounts; }
    subs::CListSubscruber& instruments() { return m_instruments; }
    query_out::CListOutQuery& output() { return m_output; }
    base_query::CListQuery& requests() { return m_requests; }
    gmdealer::DealOperations& operations() { return *m_operations; }
    // The operation list's lock; the deal desk's list shares it.
    QRecursiveMutex& operationMutex() { return m_operationMutex; }
    const gmdealer::DealingParameters& parameters() const { return m_parameters; }
    float getOneCommission() const { return m_parameters.oneOffCommission; }
    float getDefCommission() const { return m_parameters.commission; }
    float getDefLimit() const { return m_parameters.limit; }
    fx_common::WorkingThread& socketThread() { return m_socketThread; }

    // Request thread: serves every queued request in order.
    void serveRequests();

private:
    void DoPacket(base_query::CBaseQuery& query);
    void doLogin(base_query::CBaseQuery& query);
    void doPrice(main_client::CMainClient* account, const owner_out::COwnerClient& destination,
                 base_query::CBaseQuery& query);
    void CreateListSubscribe();

    gmdealer::WorkerHost& m_host;
    gmdealer::DealingParameters m_parameters;
    QHash<QByteArray, QString> m_texts;
    main_client::CListMainclient m_accounts;
    query_out::CListOutQuery m_output;
    base_query::CListQuery m_requests;
    QRecursiveMutex m_operationMutex;
    std::unique_ptr<gmdealer::DealOperations> m_operations;
    subs::CListSubscruber m_instruments;
    std::atomic<int32_t> m_nextSessionId{1};
    std::atomic<bool> m_running{false};
    gmdealer::CFxThread m_queryThread;
    gmdealer::CFxThread m_outThread;
    gmdealer::CFxThread m_operationThread;
    fx_common::WorkingThread m_socketThread;
    // Last: they go first, and their connections still reach the members
    // above as they close.
    std::shared_ptr<fx_socket_server::CDealingListSocket> m_dealerListener;
    std::shared_ptr<fx_socket_server::CDealingListSocket> m_dataListener;
};

} // namespace main_work
