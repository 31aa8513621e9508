// Small state-and-job machinery shared by the worker thread and the clients.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include <atomic>
#include <list>
#include <memory>

namespace fx_common {

enum JobPolicy { JobRunNow = 0, JobKeep = 1, JobDiscard = 2 };

template <class Owner> class BasicJob
{
public:
    virtual ~BasicJob() = default;
    virtual void doJob() = 0;
    virtual bool preCondition() { return true; }
    // The queue let the job go unrun: its state discards jobs, or the queue
    // was emptied. A job whose end someone waits for tells them here.
    virtual void onDropped() {}
};

// StateT is the concrete state base (the derived class itself).
template <class Owner, class StateT> class BasicState
{
public:
    explicit BasicState(Owner& owner) : m_jobPolicy(JobKeep), m_owner(owner) {}
    virtual ~BasicState() = default;
    virtual int acceptJob(BasicJob<Owner>&) { return m_jobPolicy; }
    virtual void onEnter(StateT*) {}
    virtual void onExit(StateT*) {}

    int jobPolicy() const { return m_jobPolicy; }
    void setJobPolicy(int policy) { m_jobPolicy = policy; }
    Owner& owner() const { return m_owner; }

protected:
    int m_jobPolicy;
    Owner& m_owner;
};

template <class Owner, class Job> class BasicJobQueue
{
public:
    typedef std::shared_ptr<Job> JobPtr;

    // Takes ownership of the job.
    void addJob(Job* job)
    {
        JobPtr holder;
        try {
            holder.reset(job);
        } catch (...) {
            delete job;
            throw;
        }
        QMutexLocker lock(&m_mutex);
        m_jobs.push_back(holder);
    }
    // Drops every queued job unrun, each told so after the lock is left.
    void clear()
    {
        std::list<JobPtr> dropped;
        {
            QMutexLocker lock(&m_mutex);
            dropped.swap(m_jobs);
        }
        for (const JobPtr& job : dropped)
            job->onDropped();
    }
    bool isEmpty() const
    {
        QMutexLocker lock(&m_mutex);
        return m_jobs.empty();
    }
    QRecursiveMutex& mutex() const { return m_mutex; }
    std::list<JobPtr>& jobs() { return m_jobs; }

    // Runs the head job when the state lets it (at most one). Returns true when
    // a job was run or discarded.
    template <class StateT> bool pushOne(StateT* state)
    {
        JobPtr job;
        int policy;
        {
            QMutexLocker lock(&m_mutex);
            if (m_jobs.empty() || !state)
                return false;
            job = m_jobs.front();
            policy = state->acceptJob(*job);
            if (policy == JobKeep)
                return false;
            m_jobs.pop_front();
        }
        if (policy == JobDiscard) {
            job->onDropped();
            return true;
        }
        if (job->preCondition())
            job->doJob();
        return true;
    }

private:
    mutable QRecursiveMutex m_mutex;
    std::list<JobPtr> m_jobs;
};

template <class StateT> class StatePoint
{
public:
    explicit StatePoint(StateT* initial) : m_current(initial) {}

    StateT* current() const { return m_current.load(); }
    void setCurrent(StateT* state) { m_current.store(state); }
    QRecursiveMutex& mutex() const { return m_mutex; }

    // Leaves the current state for next; on a throw the old state is current
    // again and the exception passes on.
    void switchState(StateT* next)
    {
        StateT* previous = m_current.load();
        try {
            if (previous)
                previous->onExit(next);
            m_current.store(next);
            if (next)
                next->onEnter(previous);
        } catch (...) {
            m_current.store(previous);
            throw;
        }
    }

private:
    std::atomic<StateT*> m_current;
    mutable QRecursiveMutex m_mutex;
};

} // namespace fx_common
