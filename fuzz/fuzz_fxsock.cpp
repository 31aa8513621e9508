// The first-generation socket of the module library, fed by a server on the
// loopback address: the bytes it receives and reads line by line
// (fuzz_fxsock_receive) or, built with FX_FUZZ_PROXY, the HTTP proxy's
// answer to its tunnel request and what follows it (fuzz_fxsock_proxy).
#include "fuzz/fuzzsupport.h"
#include "modkit/sock/fxsockbase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

QTcpServer* server = nullptr;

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

void runEvents(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
    server = new QTcpServer();
    if (!server->listen(QHostAddress::LocalHost, 0))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    CFXSockBase socket;
    socket.setNewParam(server->serverPort(), "", "", "127.0.0.1", true);
#ifdef FX_FUZZ_PROXY
    socket.SetDataProxy("127.0.0.1", server->serverPort(), "user", "secret");
#endif
    bool disconnected = false;
    QObject::connect(&socket, &CFXSockBase::sgDisconnectEvent, [&] { disconnected = true; });
    QObject::connect(&socket, &CFXSockBase::sgReadEvent, [&] { readAsOwner(socket); });
    if (socket.openSocket() != 0 || !server->waitForNewConnection(5000))
        std::abort();
    QTcpSocket* peer = server->nextPendingConnection();
    // Direct: the connection is up. Through the proxy: its request has come.
    runEvents([&] { return socket.isConnected() || peer->bytesAvailable() > 0; }, 5000);

    while (input.remaining_bytes() > 0 && !disconnected && peer->state() == QAbstractSocket::ConnectedState) {
        const std::string piece = input.ConsumeRandomLengthString(1024);
        peer->write(piece.data(), qint64(piece.size()));
        peer->waitForBytesWritten(1000);
        runEvents([&] { return socket.tcpSocket()->bytesAvailable() == 0; }, 1000);
        QCoreApplication::processEvents();
    }
    peer->disconnectFromHost();
    runEvents([&] { return disconnected || socket.connectionState() != CFXSockBase::StateConnected; }, 2000);
    readAsOwner(socket);
    delete peer;
    return 0;
}
