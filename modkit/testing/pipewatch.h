// A guard for tests that put a named pipe where a file is opened: should an
// open still wait on the pipe once the bound has passed (a blocking open, a
// pipe with nobody at its other end), the watch opens both ends, so the open
// returns and the test fails on `letGo()` instead of hanging for good.
#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class PipeWatch
{
public:
    explicit PipeWatch(const QString& path, std::chrono::milliseconds bound = std::chrono::seconds(20))
        : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this, bound] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_changed.wait_for(lock, bound, [this] { return m_stopped; }))
                return;
            // A reader's end lets a waiting writer through (and is kept, so
            // that its writes find a reader), and a writer's end, possible
            // once a reader is there, a waiting reader: that end is closed
            // again at once, so the reader then reads to the end. It is
            // opened again while the watch lasts, for each later open that
            // waits. On a plain file neither changes a byte.
            m_reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_letGo = true;
            do {
                const int writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            } while (!m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopped; }));
        });
    }

    ~PipeWatch() { stop(); }

    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Ends the watch; true when an open had to be let go.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_reader >= 0)
            ::close(m_reader);
        m_reader = -1;
        return m_letGo;
    }

    bool letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_letGo;
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
    bool m_letGo = false;
    int m_reader = -1;
    std::thread m_thread;
};
