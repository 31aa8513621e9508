#include "modkit/net/workingthread.h"

#include "modkit/net/nettimings.h"
#include "modkit/net/remotesession.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace fx_common {

// ---- ClientBase

void ClientBase::start()
{
    ProxyConnector::refreshAll();
    m_thread.currentState()->startClient(this);
}

void ClientBase::stop()
{
    m_thread.currentState()->stopClient(this);
}

void ClientBase::restart()
{
    ProxyConnector::refreshAll();
    m_thread.currentState()->restartClient(this);
}

// ---- Completion

void WorkingThread::Completion::finish()
{
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    done.notify_all();
}

bool WorkingThread::Completion::waitFor(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return done.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return finished; });
}

bool WorkingThread::Completion::waitUntil(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    return waitFor(left < 0 ? 0u : unsigned(left));
}

// ---- jobs

std::shared_ptr<ClientBase> WorkingThread::SingleClientJob::lockRegistered(QMutexLocker& listLock) const
{
    Q_UNUSED(listLock);
    for (const ClientRef& ref : m_thread.m_clients) {
        std::shared_ptr<ClientBase> live = ref.lock();
        if (live && live.get() == m_client)
            return live;
    }
    return nullptr;
}

void WorkingThread::StartClientJob::doJob()
{
    QMutexLocker lock(&m_thread.m_clientsMutex);
    if (const std::shared_ptr<ClientBase> client = lockRegistered(lock))
        client->_start();
}

void WorkingThread::StopClientJob::doJob()
{
    QMutexLocker lock(&m_thread.m_clientsMutex);
    if (const std::shared_ptr<ClientBase> client = lockRegistered(lock))
        client->_stop();
}

void WorkingThread::MassJob::doJob()
{
    QMutexLocker lock(&m_thread.m_clientsMutex);
    const std::vector<ClientRef> clients(m_thread.m_clients.begin(), m_thread.m_clients.end());
    for (const ClientRef& ref : clients) {
        std::shared_ptr<ClientBase> client = ref.lock();
        if (!client || !takes(ref))
            continue;
        try {
            doClientJob(client);
        } catch (const std::exception& error) {
            m_thread.logFailure("WorkingThread::MassJob", &error);
        } catch (...) {
            m_thread.logFailure("WorkingThread::MassJob", nullptr);
        }
    }
}

WorkingThread::MassStartJob::MassStartJob(WorkingThread& thread, std::vector<ClientRef> only)
    : MassJob(thread), m_limited(true), m_only(std::move(only))
{
}

bool WorkingThread::MassStartJob::takes(const ClientRef& client) const
{
    if (!m_limited)
        return true;
    // The same client, not just one at the same address: a client freed
    // since and a new one made in its place are told apart.
    const std::owner_less<ClientRef> before;
    return std::any_of(m_only.begin(), m_only.end(),
                       [&](const ClientRef& listed) { return !before(listed, client) && !before(client, listed); });
}

WorkingThread::MassStopJob::~MassStopJob()
{
    if (m_done)
        m_done->finish();
}

void WorkingThread::StopWorkJob::doJob()
{
    MassStopJob::doJob();
    m_thread.m_jobs.clear();
    m_thread.m_thread.stopSignal();
}

void WorkingThread::MassPrepareFdSetsJob::doClientJob(const std::shared_ptr<ClientBase>& client)
{
    client->prepareSets(m_target ? *m_target : m_thread.m_set);
}

void WorkingThread::MassProcessFdSetsJob::doClientJob(const std::shared_ptr<ClientBase>& client)
{
    client->processSets(m_thread.m_set);
}

void WorkingThread::MassCronJob::doClientJob(const std::shared_ptr<ClientBase>& client)
{
    if (client->_cron())
        m_result = true;
}

// ---- states

WorkingThread::StateStopped::StateStopped(WorkingThread& thread)
    : State(thread), m_stopWait(netTimings().stopWait, false, false)
{
    m_jobPolicy = JobDiscard;
}

void WorkingThread::StateStopped::startWork()
{
    m_owner.m_statePoint.switchState(&m_owner.m_working);
}

void WorkingThread::StateStopped::onEnter(State*)
{
    m_stopWait.makeTimeStamp();
    m_stopWait.enable();
    // Nothing queued before the stop runs any more, whether or not the
    // worker got to the stop job in time.
    m_owner.m_jobs.clear();
    m_owner.m_thread.stopSignal();
    m_owner.wake();
    // What the stop job's wait left of the deadline, not a second full wait:
    // the GUI thread is blocked meanwhile.
    m_owner.m_thread.wait(m_owner.m_stopDeadline);
}

WorkingThread::StateWorking::StateWorking(WorkingThread& thread) : State(thread)
{
    m_jobPolicy = JobRunNow;
}

void WorkingThread::StateWorking::onEnter(State*)
{
    m_owner.m_set.setTimeout(m_owner.m_selectTimeout);
    m_owner.m_jobs.clear();
    // The first pass starts the clients registered now. One registered while
    // the thread is starting is started by its owner, who knows whether it
    // should connect at all (offline it should not); started here as well, it
    // would connect unasked or twice.
    std::vector<ClientRef> registered;
    {
        QMutexLocker lock(&m_owner.m_clientsMutex);
        registered.assign(m_owner.m_clients.begin(), m_owner.m_clients.end());
    }
    m_owner.addJob(new MassStartJob(m_owner, std::move(registered)));
    m_owner.m_thread.clearStop();
    // The worker reads the sweep from its first pass: set before it starts.
    m_owner.m_sweep.makeTimeStamp();
    m_owner.m_sweep.enable();
    m_owner.m_thread.start(m_owner.m_priority);
}

void WorkingThread::StateWorking::stopWork(unsigned seconds)
{
    try {
        if (seconds != 0)
            m_owner.m_stopped.m_stopWait.setLength(seconds);
        m_owner.m_stopDeadline = QDeadlineTimer(qint64(m_owner.m_stopped.m_stopWait.length()) * 1000);
        // Every live client is stopped on the worker before the loop ends,
        // ahead of the jobs already queued, which are then dropped.
        auto done = std::make_shared<Completion>();
        {
            QMutexLocker lock(&m_owner.m_jobs.mutex());
            m_owner.m_jobs.jobs().push_front(std::make_shared<StopWorkJob>(m_owner, done));
        }
        m_owner.wake();
        if (m_owner.m_thread.isRunning())
            done->waitUntil(m_owner.m_stopDeadline);
        m_owner.m_statePoint.switchState(&m_owner.m_stopped);
    } catch (...) {
        // Stopping must finish whatever failed on the way; the state machine
        // is left as the stop found it.
    }
}

void WorkingThread::StateWorking::restartClients()
{
    m_owner.addJob(new MassStopJob(m_owner));
    m_owner.addJob(new MassStartJob(m_owner));
}

void WorkingThread::StateWorking::stopClients()
{
    m_owner.addJob(new MassStopJob(m_owner));
}

void WorkingThread::StateWorking::stopClient(ClientBase* client)
{
    m_owner.addJob(new StopClientJob(m_owner, client));
}

void WorkingThread::StateWorking::startClient(ClientBase* client)
{
    m_owner.addJob(new StartClientJob(m_owner, client));
}

void WorkingThread::StateWorking::restartClient(ClientBase* client)
{
    m_owner.addJob(new StopClientJob(m_owner, client));
    m_owner.addJob(new StartClientJob(m_owner, client));
}

// ---- WorkingThread

namespace {
// The longest idle wait when every duty is far off or there is none.
const int64_t kLongestIdleWaitMs = 3600 * 1000;

std::mutex g_startHookMutex;
WorkingThread::StartHook& startHook()
{
    static WorkingThread::StartHook hook;
    return hook;
}
} // namespace

void WorkingThread::setStartHookForTests(StartHook hook)
{
    std::lock_guard<std::mutex> lock(g_startHookMutex);
    startHook() = std::move(hook);
}

WorkingThread::WorkingThread(const QString& name, unsigned idleSleepMs, unsigned selectTimeoutMs,
                             QThread::Priority priority)
    : m_ignoreCronActivity(false), m_thread(this), m_priority(priority), m_name(name), m_idleSleep(idleSleepMs),
      m_selectTimeout(selectTimeoutMs), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_sweep(netTimings().sweepInterval, false, false), m_stopped(*this), m_working(*this), m_statePoint(&m_stopped)
{
    // Qt gives the system thread this name when it starts, so a socket
    // thread can be told apart in a debugger or the process's task list.
    m_thread.setObjectName(name);
    // A test that moves the clocks wakes the worker, so that it measures again.
    addClockWaker(this, [this] { wake(); });
}

WorkingThread::~WorkingThread()
{
    removeClockWaker(this);
    m_thread.stopSignal();
    wake();
    m_thread.wait();
    if (m_wakeFd != -1)
        ::close(m_wakeFd);
}

void WorkingThread::wake()
{
    if (m_wakeFd == -1)
        return;
    const uint64_t one = 1;
    // A full counter still leaves the descriptor readable: nothing is lost.
    (void)!::write(m_wakeFd, &one, sizeof(one));
}

void WorkingThread::drainWake()
{
    uint64_t count;
    if (m_wakeFd != -1)
        (void)!::read(m_wakeFd, &count, sizeof(count));
}

void WorkingThread::addJob(Job* job)
{
    m_jobs.addJob(job);
    wake();
}

void WorkingThread::waitForWork(unsigned milliseconds, bool watchSockets)
{
    m_waitSet.clear();
    if (watchSockets) {
        QMutexLocker lock(&m_clientsMutex);
        MassPrepareFdSetsJob job(*this, &m_waitSet);
        job.doJob();
    }
    if (m_wakeFd != -1)
        m_waitSet.addSocket(m_wakeFd, FxSelectFlags(true, false, false));
    timeval timeout;
    timeout.tv_sec = long(milliseconds / 1000);
    timeout.tv_usec = long(milliseconds % 1000) * 1000;
    m_waitSet.setTimeout(timeout);
    // Whatever is ready is served by the next pass, whose select also takes
    // the wake-up; an interrupted wait just ends early.
    m_waitSet.makeSelect();
}

unsigned WorkingThread::idleWaitMs()
{
    QMutexLocker lock(&m_clientsMutex);
    int64_t due = m_sweep.msUntilDue();
    for (const ClientRef& ref : m_clients) {
        const std::shared_ptr<ClientBase> client = ref.lock();
        if (!client)
            continue;
        const int64_t next = client->msUntilDue();
        // A client that cannot tell is looked in on after the idle pause;
        // a sooner duty of another client still counts.
        due = std::min(due, next < 0 ? int64_t(m_idleSleep) : next);
    }
    // At least a millisecond: a duty its client leaves due cannot turn the
    // loop into a spin.
    return unsigned(std::max<int64_t>(1, std::min(due, kLongestIdleWaitMs)));
}

void WorkingThread::startWork()
{
    // Connections made from now on use the proxy the main window has now.
    ProxyConnector::refreshAll();
    currentState()->startWork();
}

void WorkingThread::stopWork(unsigned seconds)
{
    if (!isWorking()) {
        QMutexLocker lock(&m_clientsMutex);
        cleanupClients();
        return;
    }
    currentState()->stopWork(seconds);
    // A worker still inside a client holds the list: the sweep waits only
    // for what is left of the stop's deadline and is otherwise left to the
    // worker's own sweep.
    const qint64 left = m_stopDeadline.remainingTime();
    if (!m_clientsMutex.tryLock(int(left < 0 ? 0 : left)))
        return;
    cleanupClients();
    m_clientsMutex.unlock();
}

void WorkingThread::restartWork()
{
    stopWork(30);
    startWork();
}

void WorkingThread::stopClients()
{
    currentState()->stopClients();
}

void WorkingThread::restartClients()
{
    ProxyConnector::refreshAll();
    currentState()->restartClients();
}

void WorkingThread::registerClient(const std::shared_ptr<ClientBase>& client)
{
    QMutexLocker lock(&m_clientsMutex);
    m_clients.push_back(client);
}

void WorkingThread::unregisterClient(const std::shared_ptr<ClientBase>& client)
{
    QMutexLocker lock(&m_clientsMutex);
    QMutexLocker jobsLock(&m_jobs.mutex());
    ClientBase* raw = client.get();
    m_clients.remove_if([raw](const ClientRef& ref) {
        std::shared_ptr<ClientBase> live = ref.lock();
        return live && live.get() == raw;
    });
    m_jobs.jobs().remove_if([raw](const std::shared_ptr<Job>& job) {
        const SingleClientJob* single = dynamic_cast<const SingleClientJob*>(job.get());
        return single && single->client() == raw;
    });
}

void WorkingThread::cleanupClients()
{
    m_clients.remove_if([](const ClientRef& ref) { return ref.expired(); });
}

size_t WorkingThread::clientCount() const
{
    QMutexLocker lock(&m_clientsMutex);
    return m_clients.size();
}

void WorkingThread::logFailure(const char* where, const std::exception* error)
{
    QString text = QString("Unknown throw in <%1>").arg(QString::fromLatin1(where));
    if (error)
        text += QString(": ") + QString::fromLocal8Bit(error->what());
    m_thread.log().addMessage(text, 0);
}

bool WorkingThread::prepare_fd_sets()
{
    QMutexLocker lock(&m_clientsMutex);
    m_set.clear();
    MassPrepareFdSetsJob job(*this);
    job.doJob();
    // A job queued during the select is taken in this pass, not after the time-out.
    if (m_wakeFd != -1)
        m_set.addSocket(m_wakeFd, FxSelectFlags(true, false, false));
    return true;
}

bool WorkingThread::makeSelect()
{
    int result = m_set.makeSelect();
    // An interrupted select leaves the sets undefined: build them again.
    for (int attempt = 0; result < 0 && errno == EINTR && attempt < 16; ++attempt) {
        prepare_fd_sets();
        result = m_set.makeSelect();
    }
    if (result < 0) {
        const int error = errno;
        m_thread.log().addMessage(
            QString("Error in <WorkingThread::makeSelect> %1").arg(QString::fromLocal8Bit(std::strerror(error))), 0);
        return false;
    }
    const bool woken = m_wakeFd != -1 && m_set.getResultFor(m_wakeFd).read;
    if (woken)
        drainWake();
    if (result - (woken ? 1 : 0) <= 0)
        return false;
    QMutexLocker lock(&m_clientsMutex);
    MassProcessFdSetsJob job(*this);
    job.doJob();
    return true;
}

bool WorkingThread::cron()
{
    QMutexLocker lock(&m_clientsMutex);
    if (m_sweep.checkTimeout()) {
        cleanupClients();
        m_sweep.makeTimeStamp();
    }
    MassCronJob job(*this);
    job.doJob();
    return job.m_result;
}

void WorkingThread::RealThreadClass::run()
{
    m_log.setParentName(m_owner->m_name, true);
    StartHook hook;
    {
        std::lock_guard<std::mutex> lock(g_startHookMutex);
        hook = startHook();
    }
    if (hook) {
        try {
            hook(m_owner->m_name);
        } catch (...) {
            m_owner->logFailure("WorkingThread::run", nullptr);
        }
    }
    while (!m_stop.load()) {
        bool active = false;
        bool busy = false;
        bool moved = false;
        bool jobDone = false;
        try {
            m_owner->prepare_fd_sets();
            const uint64_t before = FxSocket::bytesMovedOnThisThread();
            active = m_owner->makeSelect();
            moved = FxSocket::bytesMovedOnThisThread() != before;
            const bool cronBusy = m_owner->cron();
            busy = cronBusy && !m_owner->m_ignoreCronActivity;
        } catch (const std::exception& error) {
            m_owner->logFailure("WorkingThread::run", &error);
        } catch (...) {
            m_owner->logFailure("WorkingThread::run", nullptr);
        }
        try {
            jobDone = m_owner->m_jobs.pushOne(m_owner->currentState());
        } catch (const std::exception& error) {
            m_owner->logFailure("WorkingThread::job", &error);
        } catch (...) {
            m_owner->logFailure("WorkingThread::job", nullptr);
        }
        if (m_stop.load())
            break;
        // After work, a socket that becomes ready is served at once instead
        // of after a fixed pause. A socket that was ready but gave nothing
        // (data no state takes) is not watched, or the loop would spin on it.
        try {
            if (moved || busy || jobDone)
                m_owner->waitForWork(netTimings().activeSleepMs, true);
            else if (active)
                m_owner->waitForWork(netTimings().activeSleepMs, false);
            else
                m_owner->waitForWork(m_owner->idleWaitMs(), true);
        } catch (const std::exception& error) {
            m_owner->logFailure("WorkingThread::wait", &error);
            QThread::msleep(netTimings().activeSleepMs);
        } catch (...) {
            m_owner->logFailure("WorkingThread::wait", nullptr);
            QThread::msleep(netTimings().activeSleepMs);
        }
    }
    m_owner->m_jobs.clear();
}

} // namespace fx_common
