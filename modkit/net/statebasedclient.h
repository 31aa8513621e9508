// Clients of a worker thread that own one remote session, driven by states.
#pragma once

#include "modkit/net/basicstate.h"
#include "modkit/net/fxindatastream.h"
#include "modkit/net/remotesession.h"
#include "modkit/net/timeoutobject.h"
#include "modkit/net/workingthread.h"

#include <list>
#include <memory>
#include <string>

namespace fx_common {

class ConnectionBasedClient : public ClientBase
{
public:
    ConnectionBasedClient(WorkingThread& thread, const ProxyConnector& connector);
    ~ConnectionBasedClient() override;

    virtual void onConnected() {}
    virtual void onDisconnected() {}
    virtual void processResults(const FxSelectFlags& flags) = 0;
    virtual FxSelectFlags prepareSelectFlags() = 0;
    virtual bool isConnected() = 0;

    void prepareSets(FxSocketSet& set) override;
    void processSets(const FxSocketSet& set) override;

    void openConnection();
    void closeConnection();
    RemoteAddress getCurrentServer();
    RemoteAddress getDialledServer();
    void listIps(std::list<std::string>& out);
    bool isUsingFirstServer();
    bool checkFirstServer();
    int64_t lastConnectMs() const { return m_session->lastConnectMs(); }

    const std::shared_ptr<RemoteSession>& session() const { return m_session; }
    QRecursiveMutex& connectionMutex() const { return m_connectionMutex; }
    TimeoutObject& firstServerTimer() { return m_firstServerTimer; }

protected:
    // A failed flush of pending output; the state-based client takes its error path.
    virtual void onOutputFailure() {}

    std::shared_ptr<RemoteSession> m_session;
    mutable QRecursiveMutex m_connectionMutex;
    TimeoutObject m_firstServerTimer;

private:
    FxSelectFlags m_wanted;
};

class StateBasedClient : public ConnectionBasedClient
{
public:
    typedef BasicJob<StateBasedClient> Job;

    class State : public BasicState<StateBasedClient, State>
    {
    public:
        explicit State(StateBasedClient& client);
        ~State() override = default;
        virtual bool cron();
        virtual void start() {}
        virtual void stop();
        virtual FxSelectFlags prepareSelectFlags() { return FxSelectFlags(true, false, true); }
        virtual void processResults(const FxSelectFlags& flags);
        virtual bool processData(FxInDataStream&) { return false; }
        virtual void onTimeout() { onError(); }
        void onEnter(State* previous) override;
        void onExit(State*) override {}
        virtual void onWriteable() {}
        virtual void onError();
        // Milliseconds until cron() has a duty of this state's own beyond its
        // whole-second time-out, else ClientBase::kUnknown.
        virtual int64_t msUntilDue() const { return ClientBase::kUnknown; }

        StateBasedClient& client() const { return m_owner; }

        TimeoutObject m_timeout;
        bool m_checkFirstServer;
    };

    class StateConnected : public State
    {
    public:
        StateConnected(StateBasedClient& client, FxInDataStream::Mode mode);
        FxSelectFlags prepareSelectFlags() override { return FxSelectFlags(false, true, true); }
        void onEnter(State* previous) override;
        void onWriteable() override;
        void onExit(State* next) override;

        FxInDataStream::Mode m_streamMode;
    };

    class StateDisconnected : public State
    {
    public:
        explicit StateDisconnected(StateBasedClient& client) : State(client) {}
        void start() override;
        void stop() override {}
        void processResults(const FxSelectFlags&) override {}
        void onError() override {}
        FxSelectFlags prepareSelectFlags() override { return FxSelectFlags(false, false, false); }
        bool processData(FxInDataStream& stream) override;
        void onEnter(State* previous) override;
    };

    class StateError : public StateDisconnected
    {
    public:
        explicit StateError(StateBasedClient& client);
        void stop() override;
        void onEnter(State* previous) override;
        void onTimeout() override;
        bool cron() override;
        int64_t msUntilDue() const override;

        // The pause after the given number of refusals in a row by this
        // machine: short at first, doubling up to the retry delay.
        static int64_t localRefusedPauseMs(unsigned firstMs, unsigned retryDelaySeconds, int refusedBefore);

        unsigned m_retryDelay;
        // First pause in milliseconds after a connect that this machine
        // refused; 0 keeps the retry delay for every failure.
        unsigned m_localRefusedRetryMs = 0;

    private:
        int64_t m_promptRetryAt = -1; // steady clock, ms; -1: none pending
    };

    StateBasedClient(WorkingThread& thread, const ProxyConnector& connector, State* initial);
    ~StateBasedClient() override;

    void setStandartStates(State* disconnected, State* connecting, State* error, State* connected, State* proxy);

    void _start() override;
    void _stop() override;
    bool _cron() override;
    void processResults(const FxSelectFlags& flags) override;
    FxSelectFlags prepareSelectFlags() override;
    bool isConnected() override;
    int64_t msUntilDue() override;
    bool wait(unsigned seconds);
    bool pushJobs();
    bool pushData();
    // Any thread: queue a job (ownership passes to the queue).
    void addJob(Job* job)
    {
        m_jobs.addJob(job);
        m_thread.wake();
    }

    void switchState(State* next) { m_statePoint.switchState(next); }
    State* currentState() const { return m_statePoint.current(); }
    QRecursiveMutex& stateMutex() const { return m_statePoint.mutex(); }
    const FxInDataStreamPtr& stream() const { return m_stream; }
    void setStream(const FxInDataStreamPtr& stream) { m_stream = stream; }
    // Releases the stream, closes the connection and tells onDisconnected.
    void tearDown();
    BasicJobQueue<StateBasedClient, Job>& jobQueue() { return m_jobs; }

    State* errorState() const { return m_errorState; }
    State* connectingState() const { return m_connectingState; }
    State* disconnectedState() const { return m_disconnectedState; }
    State* connectedState() const { return m_connectedState; }
    State* proxyState() const { return m_proxyState; }

protected:
    void onOutputFailure() override;

    StatePoint<State> m_statePoint;
    FxInDataStreamPtr m_stream;
    BasicJobQueue<StateBasedClient, Job> m_jobs;
    State* m_errorState;
    State* m_connectingState;
    State* m_disconnectedState;
    State* m_connectedState;
    State* m_proxyState;
    // The last connect failed because nothing listened on a port of this
    // machine, and how many did so in a row.
    bool m_lastRefusedLocally = false;
    int m_localRefusals = 0;
};

} // namespace fx_common
