#include "modkit/net/statebasedclient.h"

#include "modkit/net/nettimings.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace fx_common {

namespace {
const unsigned kInitialCapacity = 8192;
const unsigned kMinimumCapacity = 2048;
const unsigned kMaximumCapacity = 131072;
const unsigned kCapacityStep = 1024;

// A pause of milliseconds must not jump with the wall clock.
int64_t steadyMs()
{
    return elapsedMs();
}
} // namespace

// ---- ConnectionBasedClient

ConnectionBasedClient::ConnectionBasedClient(WorkingThread& thread, const ProxyConnector& connector)
    : ClientBase(thread), m_session(std::make_shared<RemoteSession>(connector)),
      m_firstServerTimer(netTimings().firstServerReturn, false, false)
{
}

ConnectionBasedClient::~ConnectionBasedClient() = default;

void ConnectionBasedClient::prepareSets(FxSocketSet& set)
{
    FxSelectFlags flags = prepareSelectFlags();
    m_wanted = flags;
    QMutexLocker lock(&m_connectionMutex);
    // Output that the peer has not taken yet waits for the socket to become writable.
    if (m_session->isValid() && m_session->getSocket().pendingOutput() > 0)
        flags.write = true;
    m_session->putSocketToSet(set, flags);
}

void ConnectionBasedClient::processSets(const FxSocketSet& set)
{
    FxSelectFlags result;
    {
        QMutexLocker lock(&m_connectionMutex);
        result = m_session->getResultForSocket(set);
        if (result.write && m_session->getSocket().pendingOutput() > 0) {
            try {
                m_session->getSocket().flushOutput();
            } catch (const FxSocketException&) {
                lock.unlock();
                onOutputFailure();
                return;
            }
        }
    }
    result.read = result.read && m_wanted.read;
    result.write = result.write && m_wanted.write;
    result.error = result.error && m_wanted.error;
    if (result.read || result.write || result.error)
        processResults(result);
}

void ConnectionBasedClient::openConnection()
{
    QMutexLocker lock(&m_connectionMutex);
    m_session->connect();
}

void ConnectionBasedClient::closeConnection()
{
    QMutexLocker lock(&m_connectionMutex);
    m_session->disconnect();
}

RemoteAddress ConnectionBasedClient::getCurrentServer()
{
    QMutexLocker lock(&m_connectionMutex);
    return m_session->getCurrentServer();
}

RemoteAddress ConnectionBasedClient::getDialledServer()
{
    QMutexLocker lock(&m_connectionMutex);
    return m_session->getDialledServer();
}

void ConnectionBasedClient::listIps(std::list<std::string>& out)
{
    QMutexLocker lock(&m_connectionMutex);
    m_session->listIps(out);
}

bool ConnectionBasedClient::isUsingFirstServer()
{
    QMutexLocker lock(&m_connectionMutex);
    return m_session->isUsingFirstServer();
}

bool ConnectionBasedClient::checkFirstServer()
{
    QMutexLocker lock(&m_connectionMutex);
    if (m_session->isUsingFirstServer()) {
        // The next stay on another server is timed from its own start.
        m_firstServerTimer.disable();
        return false;
    }
    if (!m_firstServerTimer.isEnabled()) {
        m_firstServerTimer.makeTimeStamp();
        m_firstServerTimer.enable();
        return false;
    }
    if (!m_firstServerTimer.checkTimeout())
        return false;
    // Timed again from now: while the first server is down the client is
    // back here at once, and must stay for a whole period again rather than
    // leave a working server at every pass.
    m_firstServerTimer.makeTimeStamp();
    m_session->returnToFirstServer();
    return true;
}

// ---- State

StateBasedClient::State::State(StateBasedClient& client) : BasicState(client), m_checkFirstServer(true)
{
}

bool StateBasedClient::State::cron()
{
    if (m_checkFirstServer && m_owner.checkFirstServer()) {
        onError();
        return true;
    }
    if (m_timeout.checkTimeout()) {
        onTimeout();
        return true;
    }
    return false;
}

void StateBasedClient::State::stop()
{
    m_owner.switchState(m_owner.m_disconnectedState);
}

void StateBasedClient::State::processResults(const FxSelectFlags& flags)
{
    if (flags.error) {
        onError();
        return;
    }
    if (flags.write)
        onWriteable();
    if (flags.read && m_owner.currentState() == this) {
        FxInDataStreamPtr stream = m_owner.m_stream;
        if (stream)
            processData(*stream);
    }
}

void StateBasedClient::State::onEnter(State*)
{
    m_timeout.makeTimeStamp();
    m_timeout.enable();
}

void StateBasedClient::State::onError()
{
    m_owner.switchState(m_owner.m_errorState);
}

// ---- StateConnected

StateBasedClient::StateConnected::StateConnected(StateBasedClient& client, FxInDataStream::Mode mode)
    : State(client), m_streamMode(mode)
{
}

void StateBasedClient::StateConnected::onEnter(State*)
{
    m_owner.m_jobs.clear();
    m_owner.openConnection();
    m_timeout.makeTimeStamp();
    m_timeout.enable();
}

void StateBasedClient::StateConnected::onWriteable()
{
    int error;
    bool proxy;
    bool local;
    {
        QMutexLocker lock(&m_owner.m_connectionMutex);
        error = m_owner.m_session->getSocket().getLastError();
        proxy = m_owner.m_session->isUsingProxy();
        local = m_owner.m_session->socket()->dialledLoopback();
    }
    // A refused or failed connect also makes the socket writable.
    if (error != 0) {
        m_owner.m_lastRefusedLocally = error == ECONNREFUSED && local;
        onError();
        return;
    }
    m_owner.m_localRefusals = 0;
    m_owner.switchState(proxy ? m_owner.m_proxyState : m_owner.m_connectedState);
}

void StateBasedClient::StateConnected::onExit(State* next)
{
    if (next && (next == m_owner.m_connectedState || next == m_owner.m_proxyState)) {
        QMutexLocker lock(&m_owner.m_connectionMutex);
        m_owner.m_stream = std::make_shared<FxInDataStream>(m_owner.m_session, m_streamMode, kInitialCapacity,
                                                            kMinimumCapacity, kMaximumCapacity, kCapacityStep, false);
        // A line longer than the buffer is a fault of that line alone: its
        // head is read and the rest dropped, and the connection goes on
        // (dropped, the connection would meet the same line at every retry).
        // What a client keeps of a line is bounded well within the buffer.
        m_owner.m_stream->setCutLongLines(true);
    }
}

// ---- StateDisconnected

void StateBasedClient::StateDisconnected::start()
{
    m_owner.m_localRefusals = 0;
    m_owner.switchState(m_owner.m_connectingState);
}

bool StateBasedClient::StateDisconnected::processData(FxInDataStream& stream)
{
    stream.clear();
    return false;
}

void StateBasedClient::StateDisconnected::onEnter(State* previous)
{
    if (previous != m_owner.m_errorState)
        m_owner.tearDown();
    State::onEnter(previous);
}

// ---- StateError

StateBasedClient::StateError::StateError(StateBasedClient& client)
    : StateDisconnected(client), m_retryDelay(netTimings().retryDelay)
{
}

void StateBasedClient::StateError::stop()
{
    m_owner.switchState(m_owner.m_disconnectedState);
}

int64_t StateBasedClient::StateError::localRefusedPauseMs(unsigned firstMs, unsigned retryDelaySeconds,
                                                          int refusedBefore)
{
    const int64_t longest = int64_t(retryDelaySeconds) * 1000;
    if (firstMs == 0 || firstMs >= longest)
        return longest;
    int64_t pause = firstMs;
    for (int i = 0; i < refusedBefore && pause < longest; ++i)
        pause *= 2;
    return std::min(pause, longest);
}

void StateBasedClient::StateError::onEnter(State* previous)
{
    const int64_t lastConnect = m_owner.lastConnectMs();
    const bool refusedLocally = m_owner.m_lastRefusedLocally;
    m_owner.m_lastRefusedLocally = false;
    m_promptRetryAt = -1;
    if (!dynamic_cast<StateDisconnected*>(previous))
        m_owner.tearDown();
    // Nothing listens on this machine's port yet: a local game-mode server
    // starts listening while the mode switch is still being announced, so
    // the attempt is repeated soon rather than after the whole delay.
    if (refusedLocally && m_localRefusedRetryMs != 0) {
        const int64_t pause = localRefusedPauseMs(m_localRefusedRetryMs, m_retryDelay, m_owner.m_localRefusals);
        if (m_owner.m_localRefusals < 64)
            ++m_owner.m_localRefusals;
        if (pause < int64_t(m_retryDelay) * 1000) {
            m_timeout.disable();
            m_promptRetryAt = steadyMs() + pause;
            return;
        }
    }
    // The delay runs from the start of the attempt that failed, to the
    // millisecond: counted in whole seconds, an attempt started late in one
    // second and failing early in the next would be retried a second early.
    m_timeout.disable();
    const int64_t due = lastConnect + int64_t(m_retryDelay) * 1000;
    if (steadyMs() >= due) {
        onTimeout();
        return;
    }
    m_promptRetryAt = due;
}

bool StateBasedClient::StateError::cron()
{
    if (m_promptRetryAt >= 0 && steadyMs() >= m_promptRetryAt) {
        m_promptRetryAt = -1;
        onTimeout();
        return true;
    }
    return StateDisconnected::cron();
}

int64_t StateBasedClient::StateError::msUntilDue() const
{
    if (m_promptRetryAt < 0)
        return ClientBase::kUnknown;
    return std::max<int64_t>(0, m_promptRetryAt - steadyMs());
}

void StateBasedClient::StateError::onTimeout()
{
    // What is left of the delay since the attempt before this one, or a
    // second when none is left.
    const int64_t left = m_owner.lastConnectMs() + int64_t(m_retryDelay) * 1000 - steadyMs();
    const int64_t next = left > 0 ? left : 1000;
    try {
        m_owner.switchState(m_owner.m_connectingState);
    } catch (const FxQuarneException&) {
        m_timeout.disable();
        m_promptRetryAt = steadyMs() + next;
    }
}

// ---- StateBasedClient

StateBasedClient::StateBasedClient(WorkingThread& thread, const ProxyConnector& connector, State* initial)
    : ConnectionBasedClient(thread, connector), m_statePoint(initial), m_errorState(nullptr),
      m_connectingState(nullptr), m_disconnectedState(nullptr), m_connectedState(nullptr), m_proxyState(nullptr)
{
}

StateBasedClient::~StateBasedClient() = default;

void StateBasedClient::setStandartStates(State* disconnected, State* connecting, State* error, State* connected,
                                         State* proxy)
{
    m_disconnectedState = disconnected;
    m_connectingState = connecting;
    m_errorState = error;
    m_connectedState = connected;
    m_proxyState = proxy;
}

void StateBasedClient::tearDown()
{
    m_stream.reset();
    closeConnection();
    onDisconnected();
}

void StateBasedClient::_start()
{
    try {
        currentState()->start();
    } catch (const RemoteSessionException&) {
        switchState(m_errorState);
    } catch (const FxQuarneException&) {
        currentState()->onError();
    }
}

void StateBasedClient::_stop()
{
    QMutexLocker lock(&stateMutex());
    try {
        currentState()->stop();
    } catch (const FxQuarneException&) {
        currentState()->onError();
    }
}

bool StateBasedClient::pushJobs()
{
    return m_jobs.pushOne(currentState());
}

bool StateBasedClient::pushData()
{
    bool did = false;
    for (;;) {
        FxInDataStreamPtr stream = m_stream;
        // Buffered bytes answer without asking the socket.
        if (!stream || (stream->bufferedSize() == 0 && stream->getInDataSize() == 0))
            break;
        if (!currentState()->processData(*stream))
            break;
        did = true;
    }
    return did;
}

bool StateBasedClient::_cron()
{
    bool did = false;
    try {
        if (pushJobs())
            did = true;
        if (pushData())
            did = true;
        QMutexLocker lock(&stateMutex());
        if (currentState()->cron())
            did = true;
    } catch (const FxQuarneException&) {
        QMutexLocker lock(&stateMutex());
        currentState()->onError();
        did = true;
    }
    return did;
}

void StateBasedClient::processResults(const FxSelectFlags& flags)
{
    QMutexLocker lock(&stateMutex());
    try {
        // Readable with nothing to read: the peer has closed the connection.
        if (flags.read && !flags.error && m_stream && m_stream->peerClosed())
            throw FxDataStreamException("read");
        currentState()->processResults(flags);
    } catch (const FxQuarneException&) {
        currentState()->onError();
    }
}

FxSelectFlags StateBasedClient::prepareSelectFlags()
{
    QMutexLocker lock(&stateMutex());
    try {
        return currentState()->prepareSelectFlags();
    } catch (const FxQuarneException&) {
        currentState()->onError();
        return FxSelectFlags();
    }
}

bool StateBasedClient::isConnected()
{
    QMutexLocker lock(&stateMutex());
    return currentState() != m_disconnectedState;
}

int64_t StateBasedClient::msUntilDue()
{
    // Asked by the worker while it holds its client list: a state held by
    // another thread just leaves the worker to its idle pause.
    if (!stateMutex().try_lock())
        return kUnknown;
    const int64_t due = currentState()->msUntilDue();
    stateMutex().unlock();
    return due;
}

bool StateBasedClient::wait(unsigned seconds)
{
    TimeoutObject deadline(seconds, true, true);
    for (;;) {
        if (!isConnected())
            return true;
        if (deadline.checkTimeout() || seconds == 0)
            return false;
        QThread::msleep(50);
    }
}

void StateBasedClient::onOutputFailure()
{
    QMutexLocker lock(&stateMutex());
    try {
        currentState()->onError();
    } catch (const FxQuarneException&) {
        // Called while the output path is already failing: the state's own
        // error handling has nothing left to report to.
    }
}

} // namespace fx_common
