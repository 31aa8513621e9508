// The quote session's socket: one non-blocking BSD descriptor and the calls
// the session needs. Bytes a short send leaves over wait in an output buffer
// until the socket is writable again.
#pragma once

#include "modkit/net/remoteaddress.h"

#include <QByteArray>

#include <sys/select.h>

namespace quotes {

class FxClientSocket
{
public:
    FxClientSocket(int family, int type, int protocol, bool nonBlocking);
    virtual ~FxClientSocket();
    FxClientSocket(const FxClientSocket&) = delete;
    FxClientSocket& operator=(const FxClientSocket&) = delete;

    void open();
    void connect(const RemoteAddress& address);
    void setNonBlockingMode();
    void setBlockingMode();
    int getInDataSize() const;
    // At most n bytes; a closed peer raises "read@2()", a failure "read@1()".
    int read(char* buffer, int n);
    // Sends what the socket takes now and keeps the rest for flush(); answers
    // the count taken at once.
    int write(const char* data, int n);
    // Sends buffered output; true when nothing is left.
    bool flush();
    bool hasPendingOutput() const { return !m_output.isEmpty(); }
    // The outcome of a non-blocking connect once the socket is writable:
    // 0 when it connected, else the error number.
    int connectError() const;
    // The last connect went to an address of this machine (127.0.0.0/8).
    bool dialledLoopback() const { return m_dialledLoopback; }
    void close();
    void disconnect() { close(); }
    void putSelfToSet(fd_set& set) const;
    bool isInSet(const fd_set& set) const;
    int descriptor() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    int m_family;
    int m_type;
    int m_protocol;
    bool m_nonBlocking;
    bool m_dialledLoopback = false;
    QByteArray m_output;
};

} // namespace quotes
