/*
 * Runs a loop on its own thread that serves the registered clients: each pass carries out
 * requested state changes and due retries, polls the sockets, turns readiness into client calls,
 * lets the clients send and applies the time limits. It then sleeps until a socket, the wake pipe
 * or the nearest deadline ends the wait. Other threads steer it through the stop flag, the session
 * states and a byte in the pipe. One recursive mutex guards the client list and its time stamps
 * and is held while client methods run. The list holds bare pointers, so a client has to be
 * unregistered before it is deleted.
 */
#include "modules/quotes/transport/workingthread.h"

#include "modkit/clock/deadlineclock.h"
#include "modules/quotes/transport/quoteexceptions.h"

#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quotes {

WorkingThread::WorkingThread(const QString& name, const ThreadTimings& timings, QThread::Priority priority)
    : m_thread(this), m_priority(priority), m_name(name), m_timings(timings)
{
    FD_ZERO(&m_read);
    FD_ZERO(&m_write);
    FD_ZERO(&m_error);
    // Both ends are non-blocking: a full pipe must not hold up the caller of wake(), and the drain
    // loops end when nothing is left to read. Without a pipe, waits end by socket or time alone.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    // A test that moves the clocks wakes the worker, so that it measures again.
    fx_common::addClockWaker(this, [this] { wake(); });
}

WorkingThread::~WorkingThread()
{
    // Goes first, because the registered lambda calls wake() on this object and the pipe is closed
    // below.
    fx_common::removeClockWaker(this);
    // Qt aborts when a running thread is destroyed.
    stopSignal();
    // The loop uses both the list and the pipe, so it must have ended before either goes.
    join();
    QMutexLocker lock(&m_listMutex);
    m_clients.clear();
    if (m_wake[0] >= 0) {
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
}

qint64 WorkingThread::now()
{
    // The boot clock: a wall clock set back or forward moves no deadline,
    // and a suspend counts as time passed.
    return fx_common::elapsedMs();
}

// With a first retry of 250 ms and a delay of 2000 ms the pauses run 250, 500, 1000, 2000 and stay
// there. A retry of 0, or one not shorter than the delay, gives the full delay at once.
int WorkingThread::localRefusedPause(const SessionTimings& timings, int refusedBefore)
{
    if (timings.localRefusedRetryMs <= 0 || timings.localRefusedRetryMs >= timings.retryDelayMs)
        return timings.retryDelayMs;
    qint64 pause = timings.localRefusedRetryMs;
    for (int i = 0; i < refusedBefore && pause < timings.retryDelayMs; ++i)
        pause *= 2;
    // The last doubling can overshoot: after three refusals 300 ms has grown to 2400 ms and is cut
    // to a delay of 2000 ms.
    return int(std::min<qint64>(pause, timings.retryDelayMs));
}

int WorkingThread::retryPause(const ClientInfo& info)
{
    return info.refusedPauseMs > 0 ? info.refusedPauseMs : info.client->session().timings().retryDelayMs;
}

void WorkingThread::noteRefusal(ClientInfo& info, int error)
{
    // Nothing listens on this machine's port yet: the local game-mode servers
    // start listening while the mode switch is still being announced, so the
    // first refusal is followed by a prompt retry rather than the full pause.
    RemoteSession& session = info.client->session();
    // The state is read after clientError() has let the client react, so a session that has
    // already left ConnectFailed gets no short pause.
    if (error != ECONNREFUSED || !session.dialledLoopback() || session.state() != RemoteSession::ConnectFailed)
        return;
    info.refusedPauseMs = localRefusedPause(session.timings(), info.refusedLocally);
    // The count need not grow further: even from 1 ms, 31 doublings exceed the largest int delay.
    if (info.refusedLocally < 64)
        ++info.refusedLocally;
}

void WorkingThread::log(int level, const QString& text) const
{
    if (m_log)
        m_log(level, text);
}

void WorkingThread::registerClient(ClientBase* client)
{
    QMutexLocker lock(&m_listMutex);
    const qint64 at = now();
    client->setWaker([this]() { wake(); });
    // All four stamps start at the present time, so no time-out, retry or keep-alive looks overdue
    // when the client joins.
    m_clients.push_back({client, at, at, at, at});
    restartSilence(m_clients.back(), at);
}

void WorkingThread::unregisterClient(ClientBase* client)
{
    // Waits until the worker has left the list, so afterwards it no longer reaches the client.
    // Must not be called from a client callback: the recursive mutex would let it through and the
    // entry would vanish under the running loop.
    QMutexLocker lock(&m_listMutex);
    m_clients.remove_if([client](const ClientInfo& info) {
        if (info.client != client)
            return false;
        client->setWaker(nullptr);
        return true;
    });
}

void WorkingThread::prepareStartAllClients()
{
    QMutexLocker lock(&m_listMutex);
    for (ClientInfo& info : m_clients)
        info.client->prepareStartConnection();
}

void WorkingThread::prepareStopAllClients()
{
    QMutexLocker lock(&m_listMutex);
    for (ClientInfo& info : m_clients)
        info.client->prepareStopConnection();
}

void WorkingThread::startWork()
{
    if (m_thread.isRunning())
        return;
    // Wake-ups left from an earlier run are drained, or the first wait would end at once for
    // nothing.
    if (m_wake[0] >= 0) {
        char drain[64];
        while (::read(m_wake[0], drain, sizeof(drain)) > 0) {
        }
    }
    // stopSignal() leaves the flag set; unless it is cleared before the start, run() would quit at
    // its first check.
    m_thread.stop = false;
    m_thread.setObjectName(m_name);
    m_thread.start(m_priority);
}

void WorkingThread::stopSignal()
{
    // Set before the wake byte is written, so that the woken worker finds it; the other way round
    // it could go back to sleep.
    m_thread.stop = true;
    wake();
}

void WorkingThread::wake()
{
    // A full pipe already holds a wake-up: the failed write loses nothing.
    if (m_wake[1] >= 0) {
        const char byte = 1;
        (void)::write(m_wake[1], &byte, 1);
    }
}

void WorkingThread::join()
{
    // Needs stopSignal() first, or it waits for a loop that has no reason to end. A thread that
    // was not started returns at once.
    m_thread.wait();
}

// ---- the loop ---------------------------------------------------------------

void WorkingThread::run()
{
    log(0, QStringLiteral("Start run"));
    // Socket and session exceptions are handled client by client in the steps below. Anything else
    // that escapes ends the loop, and no client is served until startWork() is called again.
    try {
        while (!m_thread.stop) {
            const bool received = makeSelect();
            const bool sent = pushClients();
            keepalive();
            if (m_thread.stop)
                break;
            // Every wait watches the sockets and the wake pipe: a quote that
            // arrives, or a job queued on the GUI thread, is handled at once.
            waitFor((received || sent) ? m_timings.busyWaitMs : m_timings.idlePauseMs);
        }
    } catch (const std::exception& e) {
        log(5, QStringLiteral("Unknown exception from RealThreadClass::run 1 - ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        log(5, QStringLiteral("Unknown throw in <WorkingThread>"));
    }
    log(0, QStringLiteral("Stop run"));
}

void WorkingThread::waitFor(int ms)
{
    // Separate sets are built here: those of makeSelect() now hold results, and its handlers may
    // have changed the session states.
    fd_set read;
    fd_set write;
    FD_ZERO(&read);
    FD_ZERO(&write);
    // If no descriptor is found, top + 1 is 0 and select() serves as a plain sleep.
    int top = -1;
    if (m_wake[0] >= 0) {
        FD_SET(m_wake[0], &read);
        top = m_wake[0];
    }
    {
        // Covers just the collecting: select() sleeps without the lock, so other threads can reach
        // the list meanwhile.
        QMutexLocker lock(&m_listMutex);
        for (ClientInfo& info : m_clients) {
            RemoteSession& session = info.client->session();
            const int fd = session.socketDescriptor();
            if (fd < 0)
                continue;
            switch (session.state()) {
            case RemoteSession::Connected:
                FD_SET(fd, &read);
                // Asked for only with output waiting, since an idle connected socket is usually
                // writable and would end each wait immediately.
                if (session.hasPendingOutput())
                    FD_SET(fd, &write);
                break;
            case RemoteSession::ProxyAnswerWait:
                FD_SET(fd, &read);
                break;
            case RemoteSession::Connecting:
                FD_SET(fd, &write);
                break;
            default:
                continue;
            }
            top = std::max(top, fd);
        }
    }
    ms = untilNextDuty(ms);
    timeval timeout;
    timeout.tv_sec = ms / 1000;
    timeout.tv_usec = (ms % 1000) * 1000;
    // Ready sockets are left for the next makeSelect(), which polls them again. The wake bytes
    // must be read here, or every later wait would return at once.
    if (::select(top + 1, &read, &write, nullptr, &timeout) > 0 && m_wake[0] >= 0 && FD_ISSET(m_wake[0], &read)) {
        char drain[64];
        while (::read(m_wake[0], drain, sizeof(drain)) > 0) {
        }
    }
}

// Takes the nearest deadline over all clients. With ms at 1000, a connect time-out of 5000 and an
// attempt made 4700 ms ago, the wait is 300 ms.
int WorkingThread::untilNextDuty(int ms)
{
    QMutexLocker lock(&m_listMutex);
    const qint64 at = now();
    qint64 due = at + ms;
    for (const ClientInfo& info : m_clients) {
        RemoteSession& session = info.client->session();
        const SessionTimings& timings = session.timings();
        const int connectTimeout = session.getConnectionTimeoutMs();
        switch (session.state()) {
        case RemoteSession::StartRequested:
        case RemoteSession::StopRequested:
        case RemoteSession::RestartRequested:
            // A request waiting for prepare_fd_sets() cuts the wait to the 1 ms minimum.
            due = at;
            break;
        case RemoteSession::ConnectFailed:
            // The extra millisecond matches the strict comparison in prepare_fd_sets(): after a
            // pause of 1000 ms the retry becomes due at 1001. The return to the first server below
            // needs it too; limits tested with >= do not.
            due = std::min(due, info.lastAttempt + retryPause(info) + 1);
            break;
        case RemoteSession::Connecting:
        case RemoteSession::ProxyAnswerWait:
            if (connectTimeout != 0)
                due = std::min(due, info.lastAttempt + connectTimeout);
            break;
        case RemoteSession::Connected:
            if (timings.dataTimeoutMs != 0)
                due = std::min(due, info.lastActivity + timings.dataTimeoutMs);
            if (timings.silentLineLimitMs() != 0)
                due = std::min(due, info.lastLine + timings.silentLineLimitMs());
            if (!session.isUsingFirstServer() && timings.returnToFirstMs > 0)
                due = std::min(due, info.otherServerSince + timings.returnToFirstMs + 1);
            break;
        default:
            break;
        }
        if (timings.keepAliveMs != 0)
            due = std::min(due, info.lastKeepAlive + timings.keepAliveMs);
    }
    // At least a millisecond, so that a duty its handler leaves due cannot
    // turn the loop into a spin.
    return int(std::max<qint64>(1, due - at));
}

void WorkingThread::restartSilence(ClientInfo& info, qint64 at)
{
    info.lastActivity = at;
    info.lastLine = at;
    info.progressSeen = info.client->progress();
}

void WorkingThread::noteFallback(ClientInfo& info, qint64 at)
{
    RemoteSession& session = info.client->session();
    if (!session.isUsingFirstServer() && session.timings().returnToFirstMs != 0)
        info.otherServerSince = at;
}

void WorkingThread::clientError(ClientInfo& info)
{
    // Cleared before the client reacts, so the normal delay applies unless noteRefusal() sets a
    // short pause afterwards.
    info.refusedPauseMs = 0;
    // Often called from a catch handler, where another exception would escape the loop over the
    // clients and end the worker.
    try {
        info.client->onError();
    } catch (const FxSocketException&) {
        // The client is failing already; the fallback below decides what comes next.
    } catch (const RemoteSessionException&) {
        // Likewise: no server left to switch to is handled by the fallback.
    }
    noteFallback(info, now());
}

int WorkingThread::prepare_fd_sets()
{
    QMutexLocker lock(&m_listMutex);
    FD_ZERO(&m_read);
    FD_ZERO(&m_write);
    FD_ZERO(&m_error);
    int top = -1;
    for (ClientInfo& info : m_clients) {
        RemoteSession& session = info.client->session();
        const qint64 at = now();
        try {
            switch (session.state()) {
            case RemoteSession::Connected:
            case RemoteSession::ProxyAnswerWait:
                session.putSocketToSet(m_read);
                session.putSocketToSet(m_error);
                if (session.hasPendingOutput())
                    session.putSocketToSet(m_write);
                break;
            case RemoteSession::Connecting:
                session.putSocketToSet(m_write);
                session.putSocketToSet(m_error);
                break;
            case RemoteSession::ConnectFailed:
                if (info.lastAttempt < at - retryPause(info)) {
                    // The short pause serves one retry; another refusal sets the next from the
                    // count, which is kept.
                    info.refusedPauseMs = 0;
                    session.resumeConnection();
                    info.lastAttempt = at;
                }
                break;
            case RemoteSession::StartRequested:
                info.refusedLocally = 0;
                info.refusedPauseMs = 0;
                info.client->startConnection();
                info.lastAttempt = at;
                break;
            case RemoteSession::StopRequested:
                info.client->stopConnection();
                break;
            case RemoteSession::RestartRequested:
                session.restartConnection();
                info.client->onDisconnected();
                break;
            case RemoteSession::Stopped:
            case RemoteSession::Deactivated:
                break;
            }
        } catch (const FxSocketException&) {
            clientError(info);
        } catch (const RemoteSessionException&) {
            clientError(info);
        }
        // Read after the switch, which may have opened or closed the socket. A descriptor in none
        // of the sets merely widens the search.
        top = std::max(top, session.socketDescriptor());
    }
    return top + 1;
}

bool WorkingThread::makeSelect()
{
    const int count = prepare_fd_sets();
    // A zero time-out makes this a poll; sleeping is left to waitFor(). After a failure the sets
    // are undefined and are not looked at.
    timeval poll = {0, 0};
    if (::select(count, &m_read, &m_write, &m_error, &poll) <= 0)
        return false;
    bool received = false;
    QMutexLocker lock(&m_listMutex);
    for (ClientInfo& info : m_clients) {
        RemoteSession& session = info.client->session();
        try {
            if (session.isSocketInSet(m_error)) {
                info.client->onError();
                noteFallback(info, now());
                continue;
            }
            const RemoteSession::State state = session.state();
            if (session.isSocketInSet(m_write)) {
                if (state == RemoteSession::Connecting) {
                    // A refused non-blocking connect also makes the socket writable.
                    const int error = session.connectError();
                    if (error != 0) {
                        // Must precede noteRefusal(), because it clears the pause that
                        // noteRefusal() sets.
                        clientError(info);
                        noteRefusal(info, error);
                        continue;
                    }
                    info.refusedLocally = 0;
                    info.client->onConnected();
                    restartSilence(info, now());
                    noteFallback(info, info.lastActivity);
                    continue;
                }
                session.flushOutput();
            }
            if (session.isSocketInSet(m_read)) {
                if (state == RemoteSession::Connected) {
                    info.client->onDataReceived();
                    info.lastActivity = now();
                    // Tested for difference rather than growth, so a counter that starts again
                    // also counts as progress.
                    if (info.client->progress() != info.progressSeen) {
                        info.progressSeen = info.client->progress();
                        info.lastLine = info.lastActivity;
                    }
                    received = true;
                } else if (state == RemoteSession::ProxyAnswerWait) {
                    // No stamp is renewed here, so one connect time-out covers both the dialling
                    // and the proxy's answer.
                    info.client->checkProxyAnswer();
                }
            }
        } catch (const FxSocketException&) {
            clientError(info);
        } catch (const RemoteSessionException&) {
            clientError(info);
        }
    }
    return received;
}

bool WorkingThread::pushClients()
{
    QMutexLocker lock(&m_listMutex);
    bool sent = false;
    for (ClientInfo& info : m_clients) {
        try {
            // The call stands left of the ||, so each client gets its turn even when an earlier
            // one has already sent.
            sent = info.client->pushClients() || sent;
        } catch (const FxSocketException&) {
            clientError(info);
        } catch (const RemoteSessionException&) {
            clientError(info);
        }
    }
    return sent;
}

void WorkingThread::keepalive()
{
    QMutexLocker lock(&m_listMutex);
    const qint64 at = now();
    for (ClientInfo& info : m_clients) {
        RemoteSession& session = info.client->session();
        const SessionTimings& timings = session.timings();
        try {
            // Kept from before the duties: a session dropped for silence and dialled again is not
            // also judged by the connect time-out in this pass.
            const RemoteSession::State state = session.state();
            const int connectTimeout = session.getConnectionTimeoutMs();
            // A server silent past a limit is dead, frozen or stuck inside a
            // line: the session is dropped as a lost one (its subscribers
            // hear that prices stopped) and the worker dials again. Bytes
            // that never end a line are no sign of life.
            const int lineLimit = timings.silentLineLimitMs();
            // With a limit of 30000 ms and the last bytes at 100000, the test first holds at
            // 130000.
            const bool noBytes =
                timings.dataTimeoutMs != 0 && at - timings.dataTimeoutMs >= info.lastActivity;
            const bool noLine = lineLimit != 0 && at - lineLimit >= info.lastLine;
            if (state == RemoteSession::Connected && (noBytes || noLine)) {
                log(1,
                    noBytes ? QStringLiteral("Nothing heard from %1 for %2 ms: the connection is dropped")
                                  .arg(session.getCurrentIpAdress())
                                  .arg(at - info.lastActivity)
                            : QStringLiteral("No complete line from %1 for %2 ms: the connection is dropped")
                                  .arg(session.getCurrentIpAdress())
                                  .arg(at - info.lastLine));
                info.client->onTimeout();
                restartSilence(info, at);
                noteFallback(info, at);
            }
            if (connectTimeout != 0 &&
                (state == RemoteSession::Connecting || state == RemoteSession::ProxyAnswerWait) &&
                at - connectTimeout >= info.lastAttempt) {
                info.client->onTimeout();
                restartSilence(info, at);
                noteFallback(info, at);
            } else if (connectTimeout != 0 && state == RemoteSession::Deactivated) {
                restartSilence(info, at);
            }
            // Asks the session again, since the time-out handling above may have changed its
            // state.
            if (session.state() == RemoteSession::Connected && !session.isUsingFirstServer() &&
                timings.returnToFirstMs > 0 && timings.returnToFirstMs + info.otherServerSince < at) {
                // Stamped before the switch, so an exception from it cannot bring the next attempt
                // forward to the following pass.
                info.otherServerSince = at;
                // The attempt starts now: its connect time-out counts from here.
                info.lastAttempt = at;
                session.stopConnection();
                session.startConnection();
                info.client->onDisconnected();
            }
            if (timings.keepAliveMs != 0 && at - timings.keepAliveMs >= info.lastKeepAlive) {
                // Stamped before the call, so a throwing onKeepAlive() is tried again after a full
                // interval.
                info.lastKeepAlive = at;
                info.client->onKeepAlive();
            }
        } catch (const FxSocketException&) {
            clientError(info);
        } catch (const RemoteSessionException&) {
            clientError(info);
        }
    }
}

} // namespace quotes
