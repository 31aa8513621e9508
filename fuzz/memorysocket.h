// A connection's socket whose peer lives in memory: what the target sends
// waits here until the code under test reads it, through the same reads as
// on a TCP connection; what the code writes waits for the target, up to a
// socket buffer's worth, beyond which a write would block as on a peer that
// reads slowly. The descriptor is an event counter that is never readable,
// so a worker's select leaves the socket alone.
#pragma once

#include "modkit/net/fxsocket.h"

#include <QByteArray>

#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fuzz {

class MemorySocket : public fx_common::FxServerSocket
{
public:
    static constexpr int kOutputCapacity = 64 * 1024;

    MemorySocket() : FxServerSocket(::eventfd(0, EFD_NONBLOCK), RemoteAddress(), true)
    {
        if (!isOpen())
            std::abort();
    }

    // The peer's bytes, read by the code under test.
    void send(const char* bytes, size_t length)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input.append(bytes, int(length));
    }
    // Once what was sent is read, reads find the connection closed.
    void closePeer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_peerClosed = true;
    }
    // Moves what the code wrote so far to the end of out.
    void takeSent(QByteArray& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        out.append(m_output);
        m_output.clear();
    }

    unsigned getInDataSize() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return unsigned(m_input.size());
    }

protected:
    ssize_t receiveBytes(char* buffer, size_t size, int flags) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_input.isEmpty()) {
            if (m_peerClosed)
                return 0;
            errno = EAGAIN;
            return -1;
        }
        const int n = int(std::min<size_t>(size, size_t(m_input.size())));
        std::memcpy(buffer, m_input.constData(), size_t(n));
        if (!(flags & MSG_PEEK))
            m_input.remove(0, n);
        return n;
    }
    ssize_t sendBytes(const char* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int room = kOutputCapacity - m_output.size();
        if (room <= 0) {
            errno = EAGAIN;
            return -1;
        }
        const int n = int(std::min<size_t>(length, size_t(room)));
        m_output.append(bytes, n);
        return n;
    }

private:
    mutable std::mutex m_mutex;
    mutable QByteArray m_input;
    QByteArray m_output;
    bool m_peerClosed = false;
};

} // namespace fuzz
