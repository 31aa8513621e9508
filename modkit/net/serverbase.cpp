/*
 * Runs a listening socket as a state machine: disconnected, connected (listening) and error
 * (waiting to listen again). The calls to start, stop, run cron and handle select sets take the
 * state mutex and go to the current state, whose onEnter and onExit open and close the listener.
 * Accepted connections sit in a list under its own recursive mutex, and a process-wide counter is
 * kept in step with each list. A closing connection merely raises a flag; the connected state's
 * next cron does the sweep.
 */
#include "modkit/net/serverbase.h"

#include "modkit/net/nettimings.h"
#include "modkit/net/workingthread.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <memory>

namespace fx_common {

namespace {
// Seconds between sweeps of closed connections when none reported its close.
const uint32_t kCleanupPeriod = 100;
// Atomic because each server changes it under its own list mutex, so no common lock covers it.
std::atomic<unsigned> g_processConnections{0};

// The thread's list refers to a connection only weakly, but that reference
// keeps the connection's storage (made in one block with its count) until
// the thread's slow sweep: a stream of short connections would pile them up.
// Called on the socket thread, which already holds the thread's client list.
void forget(WorkingThread& thread, const std::list<std::shared_ptr<ServerConnectionBase>>& gone)
{
    for (const std::shared_ptr<ServerConnectionBase>& connection : gone)
        thread.unregisterClient(connection);
}
} // namespace

unsigned ServerBase::processConnections()
{
    return g_processConnections.load();
}

void ServerBase::added()
{
    ++g_processConnections;
}

void ServerBase::removed(size_t count)
{
    g_processConnections -= unsigned(count);
}

// With FD_SETSIZE at 1024 the budget is 768. At a process count of 800 a server holding 15
// connections still accepts, while one holding 16 must wait until the count falls below 768. The
// server's own limit is tested first and overrides the guaranteed share.
bool ServerBase::mayAccept() const
{
    QMutexLocker lock(&m_listMutex);
    const size_t own = m_connections.size();
    if (own >= m_limit)
        return false;
    return own < kGuaranteedShare || g_processConnections.load() < kProcessBudget;
}

// ---- states

ServerBase::StateConnected::StateConnected(ServerBase& server) : State(server), m_cleanup(kCleanupPeriod, true, false)
{
}

void ServerBase::StateConnected::onEnter(State*)
{
    m_owner.m_socket.listen(m_owner.m_port.load(), m_owner.m_backlog);
    m_cleanup.makeTimeStamp();
    m_cleanup.enable();
}

// Runs on a stop and on a listener error alike, so a failure of the listener also ends the
// connections already accepted.
void ServerBase::StateConnected::onExit(State*)
{
    m_owner.m_socket.close();
    m_owner.closeConnections();
}

void ServerBase::StateConnected::stop()
{
    m_owner.switchState(&m_owner.m_disconnected);
}

bool ServerBase::StateConnected::cron()
{
    // A reported close is swept at the next pass; the timer only catches connections that became
    // invalid without a report.
    if (!m_owner.m_cleanupRequested.load() && !m_cleanup.checkTimeout())
        return false;
    m_cleanup.makeTimeStamp();
    m_owner.cleanup();
    return true;
}

void ServerBase::StateConnected::prepareSets(FxSocketSet& set)
{
    // A server that cannot take a connection now leaves it in the backlog
    // and does not watch the port, or select would wake at once for it on
    // every pass.
    if (!m_owner.mayAccept() && !m_owner.canMakeRoom())
        return;
    m_owner.m_socket.putSelfToSet(set, FxSelectFlags(true, false, true));
}

void ServerBase::StateConnected::processSets(const FxSocketSet& set)
{
    const FxSelectFlags result = m_owner.m_socket.getResultForSocket(set);
    // An error wins over a pending connection, since the listener is closed on the way to the
    // error state.
    if (result.error)
        m_owner.switchState(&m_owner.m_error);
    else if (result.read)
        m_owner.acceptClient();
}

void ServerBase::StateDisconnected::start()
{
    m_owner.switchState(&m_owner.m_connected);
}

ServerBase::StateError::StateError(ServerBase& server) : State(server), m_retry(netTimings().retryDelay, false, false)
{
}

void ServerBase::StateError::onEnter(State*)
{
    m_owner.onServerError();
    m_retry.makeTimeStamp();
    m_retry.enable();
}

void ServerBase::StateError::stop()
{
    m_owner.switchState(&m_owner.m_disconnected);
}

bool ServerBase::StateError::cron()
{
    if (!m_retry.checkTimeout())
        return false;
    // Entering the connected state calls listen, which may throw while the port is still taken.
    // The stamp is renewed so that the next attempt waits a whole delay again.
    try {
        m_owner.switchState(&m_owner.m_connected);
    } catch (const FxSocketException&) {
        m_retry.makeTimeStamp();
        m_owner.switchState(&m_owner.m_error);
    }
    return true;
}

// ---- server

ServerBase::ServerBase(WorkingThread& thread, unsigned port, unsigned backlog, unsigned connectionLimit)
    : ClientBase(thread), m_listener(*this),
      m_socket(FxSocket::FamilyInet, FxSocket::TypeStream, FxSocket::ProtocolTcp, true), m_connected(*this),
      m_disconnected(*this), m_error(*this), m_statePoint(&m_disconnected), m_port(port), m_backlog(backlog),
      m_limit(std::min(connectionLimit, kMaxConnections))
{
}

// The process count outlives this server, so connections still in the list must be taken off it
// here.
ServerBase::~ServerBase()
{
    QMutexLocker lock(&m_listMutex);
    removed(m_connections.size());
    m_connections.clear();
}

void ServerBase::_start()
{
    QMutexLocker lock(&m_statePoint.mutex());
    try {
        currentState()->start();
    } catch (const FxSocketException&) {
        switchState(&m_error);
    }
}

void ServerBase::_stop()
{
    QMutexLocker lock(&m_statePoint.mutex());
    currentState()->stop();
}

bool ServerBase::_cron()
{
    QMutexLocker lock(&m_statePoint.mutex());
    return currentState()->cron();
}

int64_t ServerBase::msUntilDue()
{
    QMutexLocker lock(&m_statePoint.mutex());
    const State* state = currentState();
    // The nearest duty wins: with 40000 ms to the timed sweep and a connection that may go in 1500
    // ms, the answer is 1500. A requested sweep is due at once.
    if (state == &m_connected)
        return m_cleanupRequested.load() ? 0 : std::min(m_connected.m_cleanup.msUntilDue(), msUntilFirstRoom());
    if (state == &m_error)
        return m_error.m_retry.msUntilDue();
    return kNoDuty;
}

void ServerBase::prepareSets(FxSocketSet& set)
{
    QMutexLocker lock(&m_statePoint.mutex());
    currentState()->prepareSets(set);
}

void ServerBase::processSets(const FxSocketSet& set)
{
    QMutexLocker lock(&m_statePoint.mutex());
    currentState()->processSets(set);
}

void ServerBase::setPort(unsigned port)
{
    QMutexLocker lock(&m_statePoint.mutex());
    // Stored before the restart, because onEnter reads it when it listens. In the other states the
    // new port is simply used at the next listen.
    m_port = port;
    if (currentState() == &m_connected)
        restart();
}

unsigned ServerBase::listeningPort() const
{
    return m_socket.localPort();
}

void ServerBase::switchState(State* next)
{
    m_statePoint.switchState(next);
    // Taking the mutex before notifying closes the gap between a waiter's test of the state and
    // its sleep; without it the wake-up could be lost. The error state counts too, as a start that
    // was tried.
    if (next != &m_disconnected) {
        std::lock_guard<std::mutex> lock(m_startedMutex);
        m_started.notify_all();
    }
}

bool ServerBase::waitStarted(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_startedMutex);
    return m_started.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return currentState() != &m_disconnected; });
}

size_t ServerBase::connectionCount() const
{
    QMutexLocker lock(&m_listMutex);
    return m_connections.size();
}

void ServerBase::onConnectionClosed(ServerConnectionBase&)
{
    // Only a flag is set, because the reporting connection may still be inside its own call, and
    // the list may be in the middle of a walk, as in closeConnections().
    m_cleanupRequested = true;
}

bool ServerBase::canMakeRoom() const
{
    QMutexLocker lock(&m_listMutex);
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [this](const std::shared_ptr<ServerConnectionBase>& connection) {
                           return connection->isValid() && mayMakeRoom(*connection);
                       });
}

int64_t ServerBase::msUntilFirstRoom() const
{
    QMutexLocker lock(&m_listMutex);
    // The mutex is recursive, so these calls may lock it again. If room exists or can be made, the
    // listener is watched and select does the waking, so no timed duty is needed.
    if (mayAccept() || canMakeRoom())
        return kNoDuty;
    int64_t first = kNoDuty;
    // An overdue wait counts as 0: waits of -20 and 300 give 0, not -20.
    for (const std::shared_ptr<ServerConnectionBase>& connection : m_connections)
        if (connection->isValid())
            first = std::min(first, std::max<int64_t>(0, msUntilRoom(*connection)));
    return first;
}

void ServerBase::acceptClient()
{
    QMutexLocker lock(&m_listMutex);
    // Sweeping comes first, since it may free enough room by itself; mayAccept() is asked again
    // below so that no live connection is closed needlessly.
    if (!mayAccept()) {
        removeInvalidConnections();
        // The list is in the order of acceptance, so on equal rank the first
        // that may go has waited longest.
        auto oldest = m_connections.end();
        int64_t oldestRank = 0;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (!(*it)->isValid() || !mayMakeRoom(**it))
                continue;
            const int64_t rank = roomRank(**it);
            // The first candidate is taken whatever its rank, so negative ranks work too. The
            // strict comparison keeps the earlier one on a tie: ranks 5, 9, 9 choose the second
            // connection.
            if (oldest == m_connections.end() || rank > oldestRank) {
                oldest = it;
                oldestRank = rank;
            }
        }
        if (!mayAccept() && oldest != m_connections.end()) {
            (*oldest)->_stop();
            // Moving the node to a local list keeps the connection alive until it has been
            // unregistered.
            std::list<std::shared_ptr<ServerConnectionBase>> gone;
            gone.splice(gone.end(), m_connections, oldest);
            removed(1);
            forget(m_thread, gone);
        }
        // One removal may not be enough: guaranteed shares can lift the process count to 770
        // against a budget of 768, and 769 is still too many for a server holding 40.
        if (!mayAccept())
            return;
    }
    try {
        std::shared_ptr<FxServerSocket> socket = m_socket.accept();
        std::shared_ptr<ServerConnectionBase> connection = openConnection(socket, m_thread, m_listener);
        if (!connection)
            return;
        m_connections.push_back(connection);
        added();
        m_thread.registerClient(connection);
    } catch (const FxSocketException&) {
        // That one connection is lost; the server goes on listening.
    } catch (const FxDataStreamException&) {
        // The greeting could not be sent: the same.
    }
}

void ServerBase::closeConnections()
{
    QMutexLocker lock(&m_listMutex);
    for (const std::shared_ptr<ServerConnectionBase>& connection : m_connections)
        connection->_stop();
    removed(m_connections.size());
    m_connections.clear();
}

void ServerBase::cleanup()
{
    // Cleared before the sweep, so a close reported meanwhile asks for another sweep instead of
    // being lost.
    m_cleanupRequested = false;
    removeInvalidConnections();
}

void ServerBase::removeInvalidConnections()
{
    std::list<std::shared_ptr<ServerConnectionBase>> gone;
    {
        QMutexLocker lock(&m_listMutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // Taken before the splice, which moves the node into the other list; stepping on from
            // it afterwards would walk that list instead.
            auto next = std::next(it);
            if (!(*it)->isValid())
                gone.splice(gone.end(), m_connections, it);
            it = next;
        }
        removed(gone.size());
    }
    forget(m_thread, gone);
}

} // namespace fx_common
