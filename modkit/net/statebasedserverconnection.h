// A server connection driven by a state machine; other threads hand it work
// as jobs that run on its worker when the current state lets them.
#pragma once

#include "modkit/net/basicstate.h"
#include "modkit/net/serverconnectionbase.h"
#include "modkit/net/timeoutobject.h"

namespace fx_common {

class StateBasedServerConnection : public ServerConnectionBase
{
public:
    typedef BasicJob<StateBasedServerConnection> Job;
    // Queued jobs one worker pass runs at most, per connection.
    static constexpr unsigned kJobsPerPass = 32;

    class _Job : public Job
    {
    public:
        explicit _Job(StateBasedServerConnection& connection) : m_connection(connection) {}

    protected:
        StateBasedServerConnection& m_connection;
    };

    class State : public BasicState<StateBasedServerConnection, State>
    {
    public:
        State(StateBasedServerConnection& connection, int jobPolicy);
        // Stamps and enables the time-out (a length of 0 never fires).
        void onEnter(State* previous) override;
        virtual bool cron();
        virtual FxSelectFlags prepareSelectFlags() { return FxSelectFlags(true, false, true); }
        virtual void processResults(const FxSelectFlags& flags);
        virtual bool processData(FxInDataStream&) { return false; }
        virtual void onTimeout() { onError(); }
        virtual void onError();
        StateBasedServerConnection& connection() const { return m_owner; }
        TimeoutObject& timeout() { return m_timeout; }

    protected:
        TimeoutObject m_timeout;
    };

    class StateDisconnected : public State
    {
    public:
        explicit StateDisconnected(StateBasedServerConnection& connection) : State(connection, JobDiscard) {}
        void onEnter(State* previous) override;
        bool cron() override { return false; }
        FxSelectFlags prepareSelectFlags() override { return FxSelectFlags(); }
        void processResults(const FxSelectFlags&) override {}
        void onError() override {}
    };

    StateBasedServerConnection(WorkingThread& thread, Owner& owner, const std::shared_ptr<FxServerSocket>& socket,
                               FxInDataStream::Mode mode, State* initial, unsigned initialSize, unsigned minimum,
                               unsigned maximum, unsigned step);
    ~StateBasedServerConnection() override;

    void _stop() override;
    bool _cron() override;
    void processResults(const FxSelectFlags& flags) override;
    FxSelectFlags prepareSelectFlags() override;
    bool isValid() const override { return m_statePoint.current() != &m_disconnected; }

    // Any thread: queues a job (owned from here on) and wakes the worker.
    void addJob(Job* job);
    size_t queuedJobs() const;

    State* currentState() const { return m_statePoint.current(); }
    void switchState(State* next) { m_statePoint.switchState(next); }
    QRecursiveMutex& stateMutex() const { return m_statePoint.mutex(); }
    StateDisconnected& disconnectedState() { return m_disconnected; }

    virtual bool pushData();
    virtual bool pushJobs();
    virtual void onDisconnected() {}

protected:
    void onOutputFailure() override;

private:
    void fail();

    StateDisconnected m_disconnected;
    StatePoint<State> m_statePoint;
    mutable BasicJobQueue<StateBasedServerConnection, Job> m_jobs;
};

} // namespace fx_common
