// A listening server of a worker thread: it accepts connections on the
// loopback address, keeps them and sweeps out the closed ones.
#pragma once

#include "modkit/net/basicstate.h"
#include "modkit/net/serverconnectionbase.h"
#include "modkit/net/timeoutobject.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>

namespace fx_common {

class ServerBase : public ClientBase
{
public:
    // select cannot watch descriptors at or above FD_SETSIZE; the worker's
    // own descriptors and the other servers keep this many below it.
    static constexpr unsigned kMaxConnections = FD_SETSIZE - 128;
    // The servers draw their accepted connections from one budget, so a
    // flood on one port cannot push the program's own sockets (the quote
    // transport's, the dealer's) past FD_SETSIZE. Each server may still hold
    // its first kGuaranteedShare connections whatever the others took; the
    // rest of the descriptors stay for the program itself. The count lives
    // in this library, of which each plug-in links its own copy: the replay
    // servers share one budget, and the dealer's two small listeners fit in
    // what is kept back.
    static constexpr unsigned kProcessBudget = FD_SETSIZE - 256;
    static constexpr unsigned kGuaranteedShare = 16;
    // Connections that all servers of the process hold now.
    static unsigned processConnections();

    class State : public BasicState<ServerBase, State>
    {
    public:
        explicit State(ServerBase& server) : BasicState(server) {}
        virtual void start() {}
        virtual void stop() {}
        virtual bool cron() { return false; }
        virtual void prepareSets(FxSocketSet&) {}
        virtual void processSets(const FxSocketSet&) {}
    };

    class StateConnected : public State
    {
    public:
        explicit StateConnected(ServerBase& server);
        void onEnter(State* previous) override;
        void onExit(State* next) override;
        void stop() override;
        bool cron() override;
        void prepareSets(FxSocketSet& set) override;
        void processSets(const FxSocketSet& set) override;
        TimeoutObject m_cleanup;
    };

    class StateDisconnected : public State
    {
    public:
        explicit StateDisconnected(ServerBase& server) : State(server) {}
        void start() override;
    };

    class StateError : public State
    {
    public:
        explicit StateError(ServerBase& server);
        void onEnter(State* previous) override;
        void stop() override;
        bool cron() override;
        TimeoutObject m_retry;
    };

    class ClientListner : public ServerConnectionBase::Owner
    {
    public:
        explicit ClientListner(ServerBase& server) : m_server(server) {}
        void onConnectionClosed(ServerConnectionBase& connection) override { m_server.onConnectionClosed(connection); }

    private:
        ServerBase& m_server;
    };

    // The connection limit is capped at kMaxConnections.
    ServerBase(WorkingThread& thread, unsigned port, unsigned backlog, unsigned connectionLimit);
    ~ServerBase() override;

    void _start() override;
    void _stop() override;
    bool _cron() override;
    // The duties of the states above; a subclass that adds to _cron() adds
    // its own here too.
    int64_t msUntilDue() override;
    void prepareSets(FxSocketSet& set) override;
    void processSets(const FxSocketSet& set) override;

    // Any thread: a listening server moves to the new port.
    void setPort(unsigned port);
    unsigned port() const { return m_port.load(); }
    // The port actually listened on (the system's choice for port 0); 0 when not listening.
    unsigned listeningPort() const;
    unsigned connectionLimit() const { return m_limit; }
    size_t connectionCount() const;
    bool isListening() const { return currentState() == &m_connected; }
    // Any thread: waits until a start has been tried (listening or failed),
    // so a peer told about the port right after the start finds it open.
    bool waitStarted(unsigned milliseconds);

    void onConnectionClosed(ServerConnectionBase& connection);
    void acceptClient();
    void closeConnections();
    void cleanup();
    void removeInvalidConnections();

    State* currentState() const { return m_statePoint.current(); }

protected:
    virtual std::shared_ptr<ServerConnectionBase> openConnection(const std::shared_ptr<FxServerSocket>& socket,
                                                                 WorkingThread& thread,
                                                                 ServerConnectionBase::Owner& owner) = 0;
    virtual void onServerError() {}
    // A full server may close a connection to take a new one: the one that
    // has waited longest among those this says may go. None by default.
    virtual bool mayMakeRoom(const ServerConnectionBase&) const { return false; }
    // Among those that may go, the one ranked highest goes first; on a tie,
    // the one that has waited longest.
    virtual int64_t roomRank(const ServerConnectionBase&) const { return 0; }
    // Milliseconds until a connection that may not go yet may make room;
    // kNoDuty when only its own doing can change that. While the server is
    // full and nothing may go, the first of these is a duty of the server:
    // the listener is not watched then, and nothing else would look again.
    virtual int64_t msUntilRoom(const ServerConnectionBase&) const { return kNoDuty; }
    // Whether a full server has a connection it may close for a new one.
    bool canMakeRoom() const;
    // kNoDuty unless the server is full and none of its connections may go yet.
    int64_t msUntilFirstRoom() const;
    // Below its own limit, and within its guaranteed share or the process's budget.
    bool mayAccept() const;

private:
    friend class StateConnected;
    friend class StateError;
    friend class StateDisconnected;

    void switchState(State* next);
    // Every change of m_connections goes through these, so the process count stays true.
    void added();
    void removed(size_t count);

    ClientListner m_listener;
    FxAcceptingSocket m_socket;
    std::list<std::shared_ptr<ServerConnectionBase>> m_connections;
    mutable QRecursiveMutex m_listMutex;
    StateConnected m_connected;
    StateDisconnected m_disconnected;
    StateError m_error;
    StatePoint<State> m_statePoint;
    std::atomic<unsigned> m_port;
    unsigned m_backlog;
    unsigned m_limit;
    std::atomic<bool> m_cleanupRequested{false};
    std::mutex m_startedMutex;
    std::condition_variable m_started;
};

} // namespace fx_common
