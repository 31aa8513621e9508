// The first-generation socket of the module library, fed from memory through
// the path a TCP read takes: the bytes it receives and reads line by line
// (fuzz_fxsock_receive) or, built with FX_FUZZ_PROXY, the HTTP proxy's
// answer to its tunnel request and what follows it (fuzz_fxsock_proxy).
#include "fuzz/fuzzsupport.h"
#include "modkit/sock/fxsockbase.h"

#include <QCoreApplication>
#include <QIODevice>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The peer's end of the connection: what it sent waits here until the
// socket reads it; what the socket writes is dropped.
class MemoryPeer : public QIODevice
{
public:
    MemoryPeer() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    void send(const std::string& bytes) { m_pending.append(bytes.data(), int(bytes.size())); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int n = int(std::min<qint64>(maxSize, m_pending.size()));
        std::copy_n(m_pending.constData(), n, data);
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64 maxSize) override { return maxSize; }

private:
    QByteArray m_pending;
};

// The socket with its connection carried by a MemoryPeer: the target reports
// the connection's events where the TCP socket's signals would.
class MemorySocket : public CFXSockBase
{
public:
    MemorySocket() { setTransport(&m_peer); }
    ~MemorySocket() override
    {
        disableSocket();
        setTransport(nullptr);
    }
    MemorySocket(const MemorySocket&) = delete;
    MemorySocket& operator=(const MemorySocket&) = delete;

    void connected() { connectEvent(); }
    void arrive(const std::string& bytes)
    {
        m_peer.send(bytes);
        readEvent();
    }
    void peerClosed() { disconnectEvent(); }

protected:
    void startConnect(const QHostAddress&, quint16) override {}

private:
    MemoryPeer m_peer;
};

// Reads what the owner of the socket reads: lines, a length-prefixed
// command's line and the whole buffer as text.
void readAsOwner(CFXSockBase& socket)
{
    for (int i = 0; i < 100000 && socket.linesReadBuf() >= 0; ++i)
        socket.readLine();
    if (char* buffer = socket.receiveBuffer()) {
        int length = 0;
        socket.testLenCommand(buffer, 0, &length);
    }
    char* copy = nullptr;
    int length = 0;
    if (socket.GetTextInfoFromBuffer(&copy, length) == 0)
        std::free(copy);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QCoreApplication(*argc, *argv);
    fxSockTimings().connectTimeoutMs = 60000;
    fxSockTimings().reconnectMs = 600000;
    fxSockTimings().maxReceiveBytes = 64 * 1024;
    fxSockTimings().maxProxyHeaderBytes = 2 * 1024;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    MemorySocket socket;
    socket.setNewParam(4000, "", "", "127.0.0.1", true);
#ifdef FX_FUZZ_PROXY
    socket.SetDataProxy("127.0.0.1", 3128, "user", "secret");
#endif
    bool disconnected = false;
    QObject::connect(&socket, &CFXSockBase::sgDisconnectEvent, [&] { disconnected = true; });
    QObject::connect(&socket, &CFXSockBase::sgReadEvent, [&] { readAsOwner(socket); });
    if (socket.openSocket() != 0)
        std::abort();
    // Direct: the connection is up. Through the proxy: its request is sent.
    socket.connected();

    const auto open = [&] {
        return socket.connectionState() == CFXSockBase::StateConnected ||
            socket.connectionState() == CFXSockBase::StateConnecting;
    };
    while (input.remaining_bytes() > 0 && !disconnected && open())
        socket.arrive(input.ConsumeRandomLengthString(1024));
    if (!disconnected && open())
        socket.peerClosed();
    readAsOwner(socket);
    return 0;
}
