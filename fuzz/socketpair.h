// A connected pair of local stream sockets: the target writes the peer's
// bytes into one end and the code under test reads the other, through the
// same system calls as on a TCP connection.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz {

class SocketPair
{
public:
    SocketPair()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds) != 0)
            std::abort();
        // A reader that takes nothing must not block the writing target.
        ::fcntl(m_fds[1], F_SETFL, ::fcntl(m_fds[1], F_GETFL) | O_NONBLOCK);
    }
    ~SocketPair()
    {
        closePeer();
        // The reading end belongs to the socket object under test.
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    int readingEnd() const { return m_fds[0]; }
    // What the pair's buffer takes now; the rest is dropped, as by a peer
    // whose reader stopped reading.
    void send(const char* bytes, size_t length)
    {
        while (length > 0 && m_fds[1] >= 0) {
            const ssize_t n = ::send(m_fds[1], bytes, length, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            bytes += n;
            length -= size_t(n);
        }
    }
    void closePeer()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }

private:
    int m_fds[2] = {-1, -1};
};

} // namespace fuzz
