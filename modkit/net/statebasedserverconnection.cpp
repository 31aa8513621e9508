#include "modkit/net/statebasedserverconnection.h"

namespace fx_common {

// ---- states

StateBasedServerConnection::State::State(StateBasedServerConnection& connection, int jobPolicy)
    : BasicState(connection), m_timeout(0, false, false)
{
    m_jobPolicy = jobPolicy;
}

void StateBasedServerConnection::State::onEnter(State*)
{
    m_timeout.makeTimeStamp();
    m_timeout.enable();
}

bool StateBasedServerConnection::State::cron()
{
    if (m_timeout.length() == 0 || !m_timeout.checkTimeout())
        return false;
    onTimeout();
    return true;
}

void StateBasedServerConnection::State::processResults(const FxSelectFlags& flags)
{
    if (!flags.read)
        return;
    FxInDataStreamPtr stream = m_owner.stream();
    if (stream)
        processData(*stream);
}

void StateBasedServerConnection::State::onError()
{
    m_owner.switchState(&m_owner.disconnectedState());
}

void StateBasedServerConnection::StateDisconnected::onEnter(State*)
{
    StateBasedServerConnection& connection = m_owner;
    connection.m_jobs.clear();
    connection.releaseStream();
    connection.owner().onConnectionClosed(connection);
    connection.onDisconnected();
}

// ---- connection

StateBasedServerConnection::StateBasedServerConnection(WorkingThread& thread, Owner& owner,
                                                       const std::shared_ptr<FxServerSocket>& socket,
                                                       FxInDataStream::Mode mode, State* initial, unsigned initialSize,
                                                       unsigned minimum, unsigned maximum, unsigned step)
    : ServerConnectionBase(thread, owner, socket, mode, initialSize, minimum, maximum, step), m_disconnected(*this),
      m_statePoint(initial)
{
}

StateBasedServerConnection::~StateBasedServerConnection() = default;

void StateBasedServerConnection::addJob(Job* job)
{
    m_jobs.addJob(job);
    m_thread.wake();
}

size_t StateBasedServerConnection::queuedJobs() const
{
    QMutexLocker lock(&m_jobs.mutex());
    return m_jobs.jobs().size();
}

void StateBasedServerConnection::fail()
{
    QMutexLocker lock(&stateMutex());
    currentState()->onError();
}

void StateBasedServerConnection::onOutputFailure()
{
    fail();
}

void StateBasedServerConnection::_stop()
{
    QMutexLocker lock(&stateMutex());
    if (currentState() != &m_disconnected)
        switchState(&m_disconnected);
}

bool StateBasedServerConnection::pushData()
{
    bool did = false;
    for (;;) {
        FxInDataStreamPtr stream = this->stream();
        if (!stream || stream->getInDataSize() == 0)
            break;
        if (!currentState()->processData(*stream))
            break;
        did = true;
    }
    return did;
}

bool StateBasedServerConnection::pushJobs()
{
    // A burst of jobs (one replay step for a client) goes out in one pass:
    // one job a pass would leave a step's lines a pass apart and let the
    // queue grow behind a busy client. The bound keeps the pass fair: every
    // other connection's jobs and the reading of input come round after at
    // most this many, however long one connection's queue is.
    QMutexLocker lock(&stateMutex());
    bool did = false;
    for (unsigned i = 0; i < kJobsPerPass && m_jobs.pushOne(currentState()); ++i)
        did = true;
    return did;
}

bool StateBasedServerConnection::_cron()
{
    try {
        const bool jobs = pushJobs();
        const bool data = pushData();
        bool timedOut = false;
        {
            QMutexLocker lock(&stateMutex());
            timedOut = currentState()->cron();
        }
        // The worker comes back at once for jobs left over a pass instead of
        // after its pause.
        if (isValid() && !m_jobs.isEmpty() && currentState()->jobPolicy() == JobRunNow)
            m_thread.wake();
        return data || timedOut || jobs;
    } catch (const FxDataStreamException&) {
        fail();
    } catch (const RemoteSessionException&) {
        fail();
    } catch (const FxSocketException&) {
        fail();
    }
    return false;
}

void StateBasedServerConnection::processResults(const FxSelectFlags& flags)
{
    QMutexLocker lock(&stateMutex());
    try {
        // Readable with nothing to read: the peer has closed its end, so the
        // connection goes now instead of at its idle time-out. Part of a line
        // left in the buffer can never be completed and does not keep it:
        // only whole lines still to be taken do.
        if (flags.read && !flags.error) {
            FxInDataStreamPtr stream = this->stream();
            if (stream && !stream->holdsWork() && stream->peerClosed())
                throw FxDataStreamException("read");
        }
        currentState()->processResults(flags);
    } catch (const FxDataStreamException&) {
        currentState()->onError();
    } catch (const RemoteSessionException&) {
        currentState()->onError();
    } catch (const FxSocketException&) {
        currentState()->onError();
    }
}

FxSelectFlags StateBasedServerConnection::prepareSelectFlags()
{
    QMutexLocker lock(&stateMutex());
    try {
        return currentState()->prepareSelectFlags();
    } catch (const FxDataStreamException&) {
        currentState()->onError();
    } catch (const RemoteSessionException&) {
        currentState()->onError();
    }
    return FxSelectFlags();
}

} // namespace fx_common
