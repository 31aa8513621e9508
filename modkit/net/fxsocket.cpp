/*
 * Moves TCP bytes through descriptors small enough for an fd_set and gathers such descriptors for
 * select. A socket object holds one descriptor, set by open or handed to its constructor, and
 * close turns it back to -1. Outgoing bytes share one buffer under one mutex: write appends and
 * flushes, flushOutput retries what the system refused, and writeSome sends past the buffer only
 * once it is empty. For a select pass, clear the set, add the sockets, call makeSelect, then ask
 * the set for each socket's result.
 */
#include "modkit/net/fxsocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fx_common {

// ---- FxSocketSet

FxSocketSet::FxSocketSet() : m_highest(0)
{
    m_timeout.tv_sec = 0;
    m_timeout.tv_usec = 0;
    clear();
}

FxSocketSet::FxSocketSet(const timeval& timeout) : m_timeout(timeout), m_highest(0)
{
    clear();
}

void FxSocketSet::setTimeout(unsigned milliseconds)
{
    m_timeout.tv_sec = 0;
    m_timeout.tv_usec = suseconds_t(milliseconds) * 1000;
}

void FxSocketSet::clearSet(fd_set* set)
{
    FD_ZERO(set);
}

void FxSocketSet::clear()
{
    FD_ZERO(&m_read);
    FD_ZERO(&m_write);
    FD_ZERO(&m_error);
    m_highest = 0;
}

// Marks a descriptor in a set the caller owns. Out-of-range descriptors and a null set are
// ignored, and m_highest is not raised, so makeSelect takes no account of it.
void FxSocketSet::putSocketToSet(int descriptor, fd_set* set)
{
    if (set && descriptor >= 0 && descriptor < FD_SETSIZE)
        FD_SET(descriptor, set);
}

bool FxSocketSet::addSocket(int descriptor, const FxSelectFlags& flags)
{
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    if (flags.read)
        FD_SET(descriptor, &m_read);
    if (flags.write)
        FD_SET(descriptor, &m_write);
    if (flags.error)
        FD_SET(descriptor, &m_error);
    // select needs the highest descriptor plus one. Flags from repeated calls for one descriptor
    // add up until clear.
    if (descriptor > m_highest)
        m_highest = descriptor;
    return true;
}

bool FxSocketSet::isSocketInSet(int descriptor, const fd_set* set) const
{
    if (descriptor < 0 || descriptor >= FD_SETSIZE || !set)
        return false;
    return FD_ISSET(descriptor, set);
}

FxSelectFlags FxSocketSet::getResultFor(int descriptor) const
{
    return FxSelectFlags(isSocketInSet(descriptor, &m_read), isSocketInSet(descriptor, &m_write),
                         isSocketInSet(descriptor, &m_error));
}

int FxSocketSet::makeSelect()
{
    // Linux select writes the time left into its timeout argument, so a copy keeps m_timeout whole
    // for the next pass. The three sets are overwritten with the result as well: refill them
    // before calling again.
    timeval timeout = m_timeout;
    return ::select(m_highest + 1, &m_read, &m_write, &m_error, &timeout);
}

// ---- FxSocket

FxSocket::FxSocket(AddressFamily family, Type type, Protocol protocol, bool nonBlocking)
    : m_nonBlocking(nonBlocking), m_descriptor(-1), m_family(family), m_type(type), m_protocol(protocol)
{
}

FxSocket::FxSocket(int descriptor, bool nonBlocking)
    : m_nonBlocking(false), m_descriptor(descriptor), m_family(FamilyUnspecified), m_type(TypeStream),
      m_protocol(ProtocolTcp)
{
    if (nonBlocking)
        setNonBlockingMode();
}

FxSocket::~FxSocket()
{
    try {
        close();
    } catch (const FxSocketException&) {
        // A destructor must not throw; the descriptor is given up either way.
    }
}

// Works on a descriptor already stored in the object. The limit is exclusive: with an FD_SETSIZE
// of 1024, 1023 passes, while 1024 is closed and raised.
void FxSocket::checkDescriptorLimit(const char* failure)
{
    if (m_descriptor >= FD_SETSIZE) {
        ::close(m_descriptor);
        m_descriptor = -1;
        throw FxSocketException(failure);
    }
}

void FxSocket::open()
{
    if (m_descriptor != -1)
        return;
    const int fd = ::socket(m_family, m_type, m_protocol);
    if (fd == -1)
        throw FxSocketException("open()");
    m_descriptor = fd;
    checkDescriptorLimit("open()");
}

int FxSocket::close()
{
    // Keeps a write or flush on another thread from using the descriptor number after it is
    // closed, when the system may already have given it to something else.
    std::lock_guard<std::mutex> lock(m_outputMutex);
    const int descriptor = m_descriptor.exchange(-1);
    if (descriptor == -1)
        return -1;
    ::shutdown(descriptor, SHUT_RDWR);
    const int result = ::close(descriptor);
    m_output.clear();
    m_outputStart = 0;
    m_pendingSize = 0;
    return result;
}

void FxSocket::setNonBlockingMode()
{
    int on = 1;
    if (::ioctl(m_descriptor, FIONBIO, &on) == -1)
        throw FxSocketException("setNonBlockingMode()");
    m_nonBlocking = true;
}

void FxSocket::setBlockingMode()
{
    int off = 0;
    if (::ioctl(m_descriptor, FIONBIO, &off) == -1)
        throw FxSocketException("setBlockingMode()");
    m_nonBlocking = false;
}

namespace {
// Running total raised by read, writeSome and flushLocked and never reset; compare the values
// before and after a pass.
thread_local uint64_t t_movedBytes = 0;
} // namespace

uint64_t FxSocket::bytesMovedOnThisThread()
{
    return t_movedBytes;
}

unsigned FxSocket::read(char* buffer, unsigned size) const
{
    if (size == 0)
        return 0;
    // Size 0 was answered above, so a 0 from recv means the peer has ended its stream. That
    // raises, and so does -1, which on a non-blocking socket includes having nothing to read yet;
    // call this once select reports the socket readable.
    const ssize_t n = receiveBytes(buffer, size, 0);
    if (n == -1)
        throw FxSocketException("read@1()");
    if (n == 0)
        throw FxSocketException("read@2()");
    t_movedBytes += uint64_t(n);
    return unsigned(n);
}

int FxSocket::write(const char* bytes, unsigned length)
{
    if (!bytes || length == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_descriptor == -1)
        throw FxSocketException("write()");
    // Only unsent bytes count. The limit is 16777216: with 16777000 waiting, 216 more bytes are
    // taken and 217 are refused whole, before anything is appended.
    if (m_output.size() - m_outputStart + length > kMaxPendingOutput)
        throw FxSocketException("write()");
    // Of 1000 buffered bytes, 400 sent ones stay in place, since 400 is below 500; once 600 are
    // sent, they are erased and the remaining 400 move to the front.
    if (m_outputStart > 0 && m_outputStart >= m_output.size() / 2) {
        m_output.erase(0, m_outputStart);
        m_outputStart = 0;
    }
    m_output.append(bytes, length);
    m_pendingSize = unsigned(m_output.size() - m_outputStart);
    flushLocked();
    return int(length);
}

void FxSocket::flushOutput()
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    flushLocked();
}

unsigned FxSocket::writeSome(const char* bytes, unsigned length)
{
    if (!bytes || length == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_descriptor == -1)
        throw FxSocketException("write()");
    // Earlier output must leave first, or these bytes would overtake it in the stream; while any
    // remains, nothing is sent.
    flushLocked();
    if (m_outputStart < m_output.size())
        return 0;
    unsigned sent = 0;
    while (sent < length) {
        const ssize_t n = sendBytes(bytes + sent, length - sent);
        if (n == -1) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            throw FxSocketException("write()");
        }
        sent += unsigned(n);
        t_movedBytes += uint64_t(n);
    }
    return sent;
}

// The caller must hold m_outputMutex, which is not recursive, so this does not lock it again. A
// closed socket is left alone without an error.
void FxSocket::flushLocked()
{
    if (m_descriptor == -1)
        return;
    while (m_outputStart < m_output.size()) {
        const ssize_t n = sendBytes(m_output.data() + m_outputStart, m_output.size() - m_outputStart);
        if (n == -1) {
            if (errno == EINTR)
                continue;
            // These errors only mean "not now". ENOTCONN is among them so that output written
            // before the connection is up waits for a later flush.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)
                break;
            m_output.clear();
            m_outputStart = 0;
            m_pendingSize = 0;
            throw FxSocketException("write()");
        }
        m_outputStart += size_t(n);
        t_movedBytes += uint64_t(n);
    }
    if (m_outputStart == m_output.size()) {
        m_output.clear();
        m_outputStart = 0;
    }
    m_pendingSize = unsigned(m_output.size() - m_outputStart);
}

ssize_t FxSocket::receiveBytes(char* buffer, size_t size, int flags) const
{
    return ::recv(m_descriptor, buffer, size, flags);
}

ssize_t FxSocket::sendBytes(const char* bytes, size_t length)
{
    // With MSG_NOSIGNAL a broken connection shows up as -1 with EPIPE; otherwise SIGPIPE would by
    // default end the process.
    return ::send(m_descriptor, bytes, length, MSG_NOSIGNAL);
}

unsigned FxSocket::getInDataSize() const
{
    int count = 0;
    if (::ioctl(m_descriptor, FIONREAD, &count) == -1)
        throw FxSocketException("getInDataSize()");
    return count < 0 ? 0u : unsigned(count);
}

bool FxSocket::isPeerClosed() const
{
    if (m_descriptor == -1)
        return true;
    char probe;
    // MSG_PEEK leaves the byte for the next read and MSG_DONTWAIT returns at once even on a
    // blocking socket. Unread data hides a close until it has been read.
    const ssize_t n = receiveBytes(&probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return true;
    if (n < 0)
        return !(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    return false;
}

// Reading SO_ERROR also clears it, so the same error is not reported by a second call.
int FxSocket::getLastError() const
{
    int error = 0;
    socklen_t length = sizeof(error);
    ::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

void FxSocket::putSelfToSet(FxSocketSet& set, const FxSelectFlags& flags) const
{
    set.addSocket(m_descriptor, flags);
}

FxSelectFlags FxSocket::getResultForSocket(const FxSocketSet& set) const
{
    return set.getResultFor(m_descriptor);
}

// ---- FxClientSocket

void FxClientSocket::connect(const RemoteAddress& target)
{
    if (target.isUnresolved())
        throw FxSocketException("connect@2()");
    if (isOpen())
        return;
    open();
    // The constructor only recorded the mode; it has to reach the descriptor before connect, which
    // would otherwise block.
    if (isNonBlocking())
        setNonBlockingMode();
    const sockaddr_in& address = target.socketAddress();
    m_dialledLoopback = (ntohl(address.sin_addr.s_addr) >> 24) == 127;
    const int result = ::connect(descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // A non-blocking connect normally returns -1 with EINPROGRESS, so its result is not raised
    // here; once the socket turns writable, getLastError tells how the attempt ended.
    if (!isNonBlocking() && result == -1)
        throw FxSocketException("connect@2()");
}

void FxClientSocket::disconnect()
{
    close();
}

// ---- FxAcceptingSocket

void FxAcceptingSocket::listen(unsigned port, unsigned backlog)
{
    open();
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo("127.0.0.1", service.c_str(), &hints, &list) != 0 || !list) {
        if (list)
            ::freeaddrinfo(list);
        throw FxSocketException("Error in <getaddrinfo>");
    }
    linger lingerOption;
    lingerOption.l_onoff = 1;
    lingerOption.l_linger = 1;
    int reuse = 1;
    if (::setsockopt(descriptor(), SOL_SOCKET, SO_LINGER, &lingerOption, sizeof(lingerOption)) == -1 ||
        ::setsockopt(descriptor(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) == -1) {
        ::freeaddrinfo(list);
        close();
        throw FxSocketException("Error in <setsockopt>");
    }
    // The address passed to bind lives inside list, so the list can be released only afterwards.
    if (::bind(descriptor(), list->ai_addr, list->ai_addrlen) == -1) {
        ::freeaddrinfo(list);
        close();
        throw FxSocketException("Error in <bind>");
    }
    ::freeaddrinfo(list);
    if (::listen(descriptor(), int(backlog)) == -1) {
        close();
        throw FxSocketException("Error in <listen>");
    }
}

unsigned FxAcceptingSocket::localPort() const
{
    if (!isOpen())
        return 0;
    sockaddr_in address;
    socklen_t length = sizeof(address);
    if (::getsockname(descriptor(), reinterpret_cast<sockaddr*>(&address), &length) == -1)
        return 0;
    return ntohs(address.sin_port);
}

std::shared_ptr<FxServerSocket> FxAcceptingSocket::accept()
{
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof(peer));
    socklen_t length = sizeof(peer);
    const int fd = ::accept(descriptor(), reinterpret_cast<sockaddr*>(&peer), &length);
    if (fd == -1)
        throw FxSocketException("accept@1");
    if (fd >= FD_SETSIZE) {
        ::close(fd);
        throw FxSocketException("accept@1");
    }
    // Servers answer with short lines, often several in a row (a batch of
    // prices): held back until the peer acknowledges the previous one, they
    // wait out its delayed acknowledgement, some 40 ms.
    const int noDelay = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    try {
        // If switching to non-blocking mode raises inside the FxSocket constructor, no destructor
        // runs for that unfinished object, so the handler below has to close fd itself.
        return std::make_shared<FxServerSocket>(fd, RemoteAddress(peer), true);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

} // namespace fx_common
