/*
 * Carries one socket from dialling to closing: connect() opens the descriptor and dials,
 * putSelfToSet() and isInSet() tie it to select(), and read(), write() and flush() move the bytes.
 * A negative m_fd means closed. What a send leaves over waits in m_output, and while anything
 * waits there write() appends behind it, so bytes leave in the order they were given.
 */
#include "modules/quotes/transport/fxclientsocket.h"

#include "modules/quotes/transport/quoteexceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quotes {

FxClientSocket::FxClientSocket(int family, int type, int protocol, bool nonBlocking)
    : m_family(family), m_type(type), m_protocol(protocol), m_nonBlocking(nonBlocking)
{
}

FxClientSocket::~FxClientSocket()
{
    try {
        close();
    } catch (const FxSocketException&) {
        // A destructor must not throw; the descriptor is given up either way.
    }
}

void FxClientSocket::open()
{
    if (m_fd >= 0)
        return;
    m_fd = ::socket(m_family, m_type | SOCK_CLOEXEC, m_protocol);
    if (m_fd < 0)
        throw FxSocketException("open()");
    // select() cannot watch a descriptor beyond FD_SETSIZE.
    if (m_fd >= FD_SETSIZE) {
        ::close(m_fd);
        // Marks the socket closed again, or a later open() would take the freed number for a live
        // descriptor.
        m_fd = -1;
        throw FxSocketException("open()");
    }
}

void FxClientSocket::connect(const RemoteAddress& address)
{
    if (address.isUnresolved())
        throw FxSocketException("connect@2()");
    // An open socket is left as it is; dialling another address needs close() first.
    if (m_fd >= 0)
        return;
    open();
    m_output.clear();
    const sockaddr_in& target = address.socketAddress();
    m_dialledLoopback = (ntohl(target.sin_addr.s_addr) >> 24) == 127;
    if (m_nonBlocking) {
        // A new descriptor starts out blocking, so the mode is applied on each connect, before a
        // dial that would otherwise wait for the handshake.
        setNonBlockingMode();
        // The outcome shows once the socket is writable (connectError).
        (void)::connect(m_fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
        return;
    }
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
        throw FxSocketException("connect@2()");
}

void FxClientSocket::setNonBlockingMode()
{
    int on = 1;
    if (m_fd < 0 || ::ioctl(m_fd, FIONBIO, &on) != 0)
        throw FxSocketException("setNonBlockingMode()");
    m_nonBlocking = true;
}

void FxClientSocket::setBlockingMode()
{
    int off = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONBIO, &off) != 0)
        throw FxSocketException("setBlockingMode()");
    m_nonBlocking = false;
}

int FxClientSocket::getInDataSize() const
{
    int count = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0)
        throw FxSocketException("getInDataSize()");
    return count;
}

int FxClientSocket::read(char* buffer, int n)
{
    // A zero-length recv() also returns 0 and would be mistaken below for a closed peer.
    if (n <= 0)
        return 0;
    if (m_fd < 0)
        throw FxSocketException("read@1()");
    ssize_t got;
    do {
        got = ::recv(m_fd, buffer, size_t(n), 0);
    } while (got < 0 && errno == EINTR);
    // EAGAIN counts as a failure too, so a non-blocking socket should be read only once select()
    // reports it readable.
    if (got < 0)
        throw FxSocketException("read@1()");
    if (got == 0)
        throw FxSocketException("read@2()");
    return int(got);
}

int FxClientSocket::write(const char* data, int n)
{
    if (!data || n <= 0)
        return 0;
    if (m_fd < 0)
        throw FxSocketException("write()");
    // Keep the order of bytes: nothing goes ahead of what is still waiting.
    if (!m_output.isEmpty()) {
        m_output.append(data, n);
        flush();
        return 0;
    }
    ssize_t sent;
    do {
        // Without MSG_NOSIGNAL, sending to a closed peer raises SIGPIPE, which ends the process by
        // default.
        sent = ::send(m_fd, data, size_t(n), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw FxSocketException("write()");
        sent = 0;
    }
    // Of 1000 bytes with 600 taken, the last 400 are buffered and 600 is returned; a full socket
    // buffers all 1000 and returns 0.
    if (sent < n)
        m_output.append(data + sent, int(n - sent));
    return int(sent);
}

bool FxClientSocket::flush()
{
    if (m_output.isEmpty())
        return true;
    if (m_fd < 0)
        throw FxSocketException("write()");
    ssize_t sent;
    do {
        sent = ::send(m_fd, m_output.constData(), size_t(m_output.size()), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw FxSocketException("write()");
        return false;
    }
    m_output.remove(0, int(sent));
    return m_output.isEmpty();
}

int FxClientSocket::connectError() const
{
    if (m_fd < 0)
        return EBADF;
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so a second call after a failed connect can answer 0.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

void FxClientSocket::close()
{
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    m_output.clear();
}

void FxClientSocket::putSelfToSet(fd_set& set) const
{
    if (m_fd >= 0)
        FD_SET(m_fd, &set);
}

bool FxClientSocket::isInSet(const fd_set& set) const
{
    return m_fd >= 0 && FD_ISSET(m_fd, &set);
}

} // namespace quotes
