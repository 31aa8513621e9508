// A worker thread that serves its registered clients with one select loop.
#pragma once

#include "modkit/net/basicstate.h"
#include "modkit/net/fxsocket.h"
#include "modkit/net/timeoutobject.h"

#include "modkit/module/messlog.h"

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace fx_common {

class WorkingThread;

class ClientBase
{
public:
    explicit ClientBase(WorkingThread& thread) : m_thread(thread) {}
    virtual ~ClientBase() = default;
    ClientBase(const ClientBase&) = delete;
    ClientBase& operator=(const ClientBase&) = delete;

    virtual void _start() = 0;
    virtual void _stop() = 0;
    virtual bool _cron() = 0;
    virtual void prepareSets(FxSocketSet& set) = 0;
    virtual void processSets(const FxSocketSet& set) = 0;
    // Worker thread: milliseconds until _cron() has something to do, or
    // kNoDuty when only a socket, a job or a wake-up can give it work. A
    // client that cannot tell answers kUnknown, and its worker then looks
    // in again after its idle pause.
    static constexpr int64_t kUnknown = -1;
    static constexpr int64_t kNoDuty = INT64_MAX;
    virtual int64_t msUntilDue() { return kUnknown; }

    // Any thread: queue the request on the worker.
    void start();
    void stop();
    void restart();

    WorkingThread& workingThread() const { return m_thread; }

protected:
    WorkingThread& m_thread;
};

class WorkingThread
{
public:
    typedef BasicJob<WorkingThread> Job;
    typedef std::weak_ptr<ClientBase> ClientRef;

    // Signalled when a job is done or dropped; lets a stopping caller wait.
    struct Completion
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        void finish();
        bool waitFor(unsigned milliseconds);
        bool waitUntil(const QDeadlineTimer& deadline);
    };

    class RealThreadClass : public QThread
    {
    public:
        explicit RealThreadClass(WorkingThread* owner) : m_owner(owner) {}
        void stopSignal() { m_stop = true; }
        void clearStop() { m_stop = false; }
        bool stopRequested() const { return m_stop.load(); }
        messLog& log() { return m_log; }

    protected:
        void run() override;

    private:
        messLog m_log;
        WorkingThread* m_owner;
        std::atomic<bool> m_stop{false};
    };

    class State : public BasicState<WorkingThread, State>
    {
    public:
        explicit State(WorkingThread& thread) : BasicState(thread) {}
        virtual void startWork() {}
        virtual void stopWork(unsigned) {}
        virtual void restartClients() {}
        virtual void stopClients() {}
        virtual void stopClient(ClientBase*) {}
        virtual void startClient(ClientBase*) {}
        virtual void restartClient(ClientBase* client)
        {
            stopClient(client);
            startClient(client);
        }
    };

    class StateStopped : public State
    {
    public:
        explicit StateStopped(WorkingThread& thread);
        void startWork() override;
        void onEnter(State* previous) override;
        TimeoutObject m_stopWait;
    };

    class StateWorking : public State
    {
    public:
        explicit StateWorking(WorkingThread& thread);
        void stopWork(unsigned seconds) override;
        void restartClients() override;
        void stopClients() override;
        void stopClient(ClientBase* client) override;
        void startClient(ClientBase* client) override;
        void restartClient(ClientBase* client) override;
        void onEnter(State* previous) override;
    };

    // ---- thread jobs
    class ThreadJob : public Job
    {
    public:
        explicit ThreadJob(WorkingThread& thread) : m_thread(thread) {}

    protected:
        WorkingThread& m_thread;
    };
    class SingleClientJob : public ThreadJob
    {
    public:
        SingleClientJob(WorkingThread& thread, ClientBase* client) : ThreadJob(thread), m_client(client) {}
        ClientBase* client() const { return m_client; }

    protected:
        // The client while it is still registered, kept alive and with the
        // client list locked for the caller's scope; null once unregistered.
        // A job taken off the queue runs outside the queue's lock, so an
        // unregister (and the client's destruction) can come in between.
        std::shared_ptr<ClientBase> lockRegistered(QMutexLocker& listLock) const;

        ClientBase* m_client;
    };
    class StartClientJob : public SingleClientJob
    {
    public:
        using SingleClientJob::SingleClientJob;
        void doJob() override;
    };
    class StopClientJob : public SingleClientJob
    {
    public:
        using SingleClientJob::SingleClientJob;
        void doJob() override;
    };
    // Walks the live clients; a failure of one client is logged and the walk goes on.
    class MassJob : public ThreadJob
    {
    public:
        using ThreadJob::ThreadJob;
        void doJob() override;
        virtual void doClientJob(const std::shared_ptr<ClientBase>& client) = 0;

    protected:
        // Whether the walk takes this registered client.
        virtual bool takes(const ClientRef&) const { return true; }
    };
    class MassStartJob : public MassJob
    {
    public:
        using MassJob::MassJob;
        // Starts only those of the given clients that are still registered
        // when it runs: a client registered after them is left to whoever
        // registered it.
        MassStartJob(WorkingThread& thread, std::vector<ClientRef> only);
        void doClientJob(const std::shared_ptr<ClientBase>& client) override { client->_start(); }

    protected:
        bool takes(const ClientRef& client) const override;

    private:
        bool m_limited = false;
        std::vector<ClientRef> m_only;
    };
    class MassStopJob : public MassJob
    {
    public:
        MassStopJob(WorkingThread& thread, std::shared_ptr<Completion> done = nullptr)
            : MassJob(thread), m_done(std::move(done))
        {
        }
        ~MassStopJob() override;
        void doClientJob(const std::shared_ptr<ClientBase>& client) override { client->_stop(); }

    private:
        std::shared_ptr<Completion> m_done;
    };
    // The stop of stopWork: every live client stops, then what was queued
    // before the stop is dropped unrun and the loop is told to end.
    class StopWorkJob : public MassStopJob
    {
    public:
        using MassStopJob::MassStopJob;
        void doJob() override;
    };
    class MassPrepareFdSetsJob : public MassJob
    {
    public:
        // Into the thread's own set unless another is given.
        explicit MassPrepareFdSetsJob(WorkingThread& thread, FxSocketSet* set = nullptr)
            : MassJob(thread), m_target(set)
        {
        }
        void doClientJob(const std::shared_ptr<ClientBase>& client) override;

    private:
        FxSocketSet* m_target;
    };
    class MassProcessFdSetsJob : public MassJob
    {
    public:
        using MassJob::MassJob;
        void doClientJob(const std::shared_ptr<ClientBase>& client) override;
    };
    class MassCronJob : public MassJob
    {
    public:
        using MassJob::MassJob;
        void doClientJob(const std::shared_ptr<ClientBase>& client) override;
        bool m_result = false;
    };

    WorkingThread(const QString& name, unsigned idleSleepMs, unsigned selectTimeoutMs, QThread::Priority priority);
    ~WorkingThread();
    WorkingThread(const WorkingThread&) = delete;
    WorkingThread& operator=(const WorkingThread&) = delete;

    void startWork();
    void stopWork(unsigned seconds);
    void restartWork();
    void stopClients();
    void restartClients();

    // Any thread: a worker waiting between passes goes on at once.
    void wake();
    // Any thread: queues a thread job and wakes the worker for it.
    void addJob(Job* job);

    // Tests only: called on each worker thread as it starts, before its
    // first pass, with the worker's name, so that a test can hold that pass.
    using StartHook = std::function<void(const QString& name)>;
    static void setStartHookForTests(StartHook hook);

    void registerClient(const std::shared_ptr<ClientBase>& client);
    void unregisterClient(const std::shared_ptr<ClientBase>& client);
    void cleanupClients();

    bool prepare_fd_sets();
    bool makeSelect();
    bool cron();

    State* currentState() const { return m_statePoint.current(); }
    bool isWorking() const { return currentState() == &m_working; }
    bool isRunning() const { return m_thread.isRunning(); }
    const QString& name() const { return m_name; }
    size_t clientCount() const;
    BasicJobQueue<WorkingThread, Job>& jobQueue() { return m_jobs; }
    messLog& log() { return m_thread.log(); }
    // Logs an exception that was caught on the worker so the loop can go on.
    void logFailure(const char* where, const std::exception* error);

    bool m_ignoreCronActivity;

private:
    // The pause between passes: a wait in select on the clients' sockets (or
    // only on the wake-up) that ends as soon as one is ready.
    void waitForWork(unsigned milliseconds, bool watchSockets);
    // The idle wait: until the first duty of the clients or the sweep is
    // due, or the idle pause when a client cannot tell.
    unsigned idleWaitMs();
    void drainWake();

    friend class RealThreadClass;
    friend class StateStopped;
    friend class StateWorking;
    friend class MassJob;
    friend class SingleClientJob;

    RealThreadClass m_thread;
    QThread::Priority m_priority;
    QString m_name;
    unsigned m_idleSleep;
    unsigned m_selectTimeout;
    std::list<ClientRef> m_clients;
    mutable QRecursiveMutex m_clientsMutex;
    FxSocketSet m_set;
    FxSocketSet m_waitSet;
    // Made readable by wake(); part of every select of the worker.
    int m_wakeFd;
    TimeoutObject m_sweep;
    StateStopped m_stopped;
    StateWorking m_working;
    StatePoint<State> m_statePoint;
    BasicJobQueue<WorkingThread, Job> m_jobs;
    // One deadline for the whole of a stop, shared by all its waits.
    QDeadlineTimer m_stopDeadline;
};

} // namespace fx_common
