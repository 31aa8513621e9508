// Processes for tests of what a program leaves to others: one that runs
// while the test needs it (a second terminal of the same user, in the
// middle of its work), and the id of one that ran and is gone.
#pragma once

#include <cerrno>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fxtest {

// A child that waits on a pipe until the object goes; no time is involved.
class LiveProcess
{
public:
    LiveProcess()
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ends[1]);
            char byte;
            while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ends[0]);
        if (m_pid < 0)
            ::close(ends[1]);
        else
            m_hold = ends[1];
    }
    ~LiveProcess()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;

    // The child's id; not above zero when it could not be started.
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_hold = -1;
};

// The id of a child that ended and was reaped: an earlier run's.
inline pid_t DeadProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace fxtest
