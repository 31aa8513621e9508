// Non-blocking POSIX TCP sockets and the select sets a worker multiplexes
// them with.
#pragma once

#include "modkit/net/fxexception.h"
#include "modkit/net/remoteaddress.h"

#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace fx_common {

struct FxSelectFlags
{
    bool read = false;
    bool write = false;
    bool error = false;
    FxSelectFlags() = default;
    FxSelectFlags(bool r, bool w, bool e) : read(r), write(w), error(e) {}
};

class FxSocketSet
{
public:
    FxSocketSet();
    explicit FxSocketSet(const timeval& timeout);

    void setTimeout(const timeval& timeout) { m_timeout = timeout; }
    // Milliseconds go into the microsecond field only (below one second in every use).
    void setTimeout(unsigned milliseconds);
    const timeval& timeout() const { return m_timeout; }

    void clearSet(fd_set* set);
    void clear();
    void putSocketToSet(int descriptor, fd_set* set);
    // Descriptors at or above FD_SETSIZE are refused (false) and never touch the sets.
    bool addSocket(int descriptor, const FxSelectFlags& flags);
    bool isSocketInSet(int descriptor, const fd_set* set) const;
    FxSelectFlags getResultFor(int descriptor) const;
    int makeSelect();
    int highestDescriptor() const { return m_highest; }

private:
    fd_set m_read;
    fd_set m_write;
    fd_set m_error;
    timeval m_timeout;
    int m_highest;
};

class FxSocket
{
public:
    enum AddressFamily { FamilyUnspecified = AF_UNSPEC, FamilyInet = AF_INET };
    enum Type { TypeStream = SOCK_STREAM };
    enum Protocol { ProtocolTcp = 6 };

    // Bytes that may wait for the peer; beyond this a write fails.
    static const unsigned kMaxPendingOutput = 16u * 1024u * 1024u;

    FxSocket(AddressFamily family, Type type, Protocol protocol, bool nonBlocking);
    FxSocket(int descriptor, bool nonBlocking);
    virtual ~FxSocket();
    FxSocket(const FxSocket&) = delete;
    FxSocket& operator=(const FxSocket&) = delete;

    void open();
    int close();
    bool isOpen() const { return m_descriptor != -1; }
    int descriptor() const { return m_descriptor; }
    bool isNonBlocking() const { return m_nonBlocking; }
    void setNonBlockingMode();
    void setBlockingMode();

    unsigned read(char* buffer, unsigned size) const;
    // Sends what the system takes now and keeps the rest for flushOutput, so a
    // short send never loses bytes. Returns the length taken in charge.
    int write(const char* bytes, unsigned length);
    // Sends pending output while the system takes it; raises "write()" on a
    // real failure (the pending bytes are then dropped).
    void flushOutput();
    // For a caller that keeps its own queue of unsent bytes: sends what the
    // system takes now and keeps nothing. Returns the bytes sent, short (0
    // while earlier output still waits) when the rest must be sent later;
    // raises "write()" on a real failure.
    unsigned writeSome(const char* bytes, unsigned length);
    unsigned pendingOutput() const { return m_pendingSize.load(); }
    // Bytes that sockets have sent and received on the calling thread; a
    // worker tells a pass that moved data from one that only found a socket
    // ready.
    static uint64_t bytesMovedOnThisThread();
    virtual unsigned getInDataSize() const;
    // True when the socket was reported readable but the peer has closed (or
    // the connection failed): one peeking read that returns 0 or a hard error.
    bool isPeerClosed() const;
    int getLastError() const;

    void putSelfToSet(FxSocketSet& set, const FxSelectFlags& flags) const;
    FxSelectFlags getResultForSocket(const FxSocketSet& set) const;

protected:
    // Closes and raises when a new descriptor cannot live in an fd_set.
    void checkDescriptorLimit(const char* failure);
    // The two calls that move the connection's bytes, with the system's
    // results (-1 and errno on failure): recv and send on the descriptor. A
    // subclass may carry the bytes in memory and override getInDataSize with
    // them; every read and write still goes through the code above them.
    virtual ssize_t receiveBytes(char* buffer, size_t size, int flags) const;
    virtual ssize_t sendBytes(const char* bytes, size_t length);

private:
    void flushLocked();

private:
    bool m_nonBlocking;
    // Closed on the socket's own worker only; other threads read it under
    // the output lock (writes) or as a whole value (isOpen).
    std::atomic<int> m_descriptor;
    AddressFamily m_family;
    Type m_type;
    Protocol m_protocol;
    // Writes, flushes and the close may come from different threads (a
    // server connection written by several threads while its worker closes it).
    mutable std::mutex m_outputMutex;
    std::string m_output;
    // Sent bytes stay at the front until half the buffer is sent, so a long
    // output is not moved once per short send.
    size_t m_outputStart = 0;
    std::atomic<unsigned> m_pendingSize{0};
};

class FxClientSocket : public FxSocket
{
public:
    FxClientSocket(AddressFamily family, Type type, Protocol protocol, bool nonBlocking)
        : FxSocket(family, type, protocol, nonBlocking)
    {
    }
    ~FxClientSocket() override = default;
    virtual void connect(const RemoteAddress& target);
    virtual void disconnect();
    // The last connect went to an address of this machine (127.0.0.0/8).
    bool dialledLoopback() const { return m_dialledLoopback; }

private:
    bool m_dialledLoopback = false;
};

class FxServerSocket : public FxSocket
{
public:
    FxServerSocket(int descriptor, const RemoteAddress& peer, bool nonBlocking)
        : FxSocket(descriptor, nonBlocking), m_peer(peer)
    {
    }
    ~FxServerSocket() override = default;
    const RemoteAddress& peer() const { return m_peer; }

private:
    RemoteAddress m_peer;
};

class FxAcceptingSocket : public FxSocket
{
public:
    FxAcceptingSocket(AddressFamily family, Type type, Protocol protocol, bool nonBlocking)
        : FxSocket(family, type, protocol, nonBlocking)
    {
    }
    ~FxAcceptingSocket() override = default;
    // Listens on the loopback address only; port 0 lets the system choose.
    void listen(unsigned port, unsigned backlog);
    // The port actually bound (useful after listen on port 0); 0 when closed.
    unsigned localPort() const;
    std::shared_ptr<FxServerSocket> accept();
};

} // namespace fx_common
