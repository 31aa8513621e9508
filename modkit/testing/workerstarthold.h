// Holds a named worker thread of the network library as it starts, before its
// first pass, until the test lets it go: what a worker slow to get going on a
// busy machine does, made certain. The hold ends by itself after 30 s, so a
// broken test cannot hang, and when the object goes.
#pragma once

#include "modkit/net/workingthread.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class WorkerStartHold
{
public:
    explicit WorkerStartHold(const QString& worker) : m_gate(std::make_shared<Gate>())
    {
        std::shared_ptr<Gate> gate = m_gate;
        fx_common::WorkingThread::setStartHookForTests([gate, worker](const QString& name) {
            if (name == worker)
                gate->wait();
        });
    }
    ~WorkerStartHold()
    {
        release();
        fx_common::WorkingThread::setStartHookForTests({});
    }
    WorkerStartHold(const WorkerStartHold&) = delete;
    WorkerStartHold& operator=(const WorkerStartHold&) = delete;

    void release() { m_gate->open(); }

private:
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open_ = false;
        void open()
        {
            std::lock_guard<std::mutex> lock(mutex);
            open_ = true;
            changed.notify_all();
        }
        void wait()
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
        }
    };
    std::shared_ptr<Gate> m_gate;
};
