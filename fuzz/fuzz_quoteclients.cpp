// The quote clients' own line handlers behind the framing: the real-time
// client from the greeting through the instrument list into the stream
// (quotes, day values, answers), and the history client through its list
// and history depths into candle lines for a running request. The first
// byte picks the client (even: real-time, odd: history); the rest is what
// the server sent. The clients answer on a socket of their own session: it
// is connected to a listener of this process on 127.0.0.1 (a socket that
// was never opened fails every send, and the client with it), whose end
// reads and drops what they send.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/quotes/clients/historyclient.h"
#include "modules/quotes/clients/realtimeclient.h"
#include "modkit/net/remoteaddress.h"
#include "modules/quotes/transport/remotesession.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The clients report through the module object; there is none here.
CModule* GetModule()
{
    return nullptr;
}

namespace {
// The clients log through Qt when there is no module; that would only slow the run.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Closed sockets are reset rather than left waiting, so that a connection
// per input never runs the machine out of ports.
void resetOnClose(int descriptor)
{
    const linger reset = {1, 0};
    if (::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset)) != 0)
        std::abort();
}

class LoopbackPeer
{
public:
    LoopbackPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
    }

    // Connects the session and takes the connection.
    void connect(quotes::RemoteSession& session)
    {
        session.addRemoteServer(RemoteAddress("127.0.0.1", m_port));
        session.startConnection();
        FUZZ_REQUIRE(session.socketDescriptor() >= 0);
        resetOnClose(session.socketDescriptor());
        pollfd waiting = {m_listener, POLLIN, 0};
        FUZZ_REQUIRE(::poll(&waiting, 1, 10000) == 1);
        m_peer = ::accept(m_listener, nullptr, nullptr);
        FUZZ_REQUIRE(m_peer >= 0);
        resetOnClose(m_peer);
    }

    // Reads what the client sent, then drops the connection.
    void close()
    {
        char buffer[4096];
        while (::recv(m_peer, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
        }
        ::close(m_peer);
        m_peer = -1;
    }

private:
    int m_listener = -1;
    int m_peer = -1;
    unsigned m_port = 0;
};

LoopbackPeer& peer()
{
    static LoopbackPeer* made = new LoopbackPeer();
    return *made;
}

void writeSeeds()
{
    // Conversations as the protocol tests' server holds them.
    fuzz::writeSeed("realtime", QByteArray(1, '\0') +
                                    "OK quote server\r\nOK\r\nOK\r\n"
                                    "EUR M Euro Middle 5\r\nJPY BA Yen Bid 3\r\nCHF Bm Franc Middle 4\r\n.\r\n"
                                    "OK\r\nOK\r\nOK\r\n"
                                    "EUR M D 00:00:00 15/12/2026 1.2 1.3 1.1 1.25 0 10:00:00 15/12/2026 "
                                    "11:00:00 15/12/2026\r\n.\r\n"
                                    "OK\r\n.\r\nOK\r\n"
                                    "EUR M 12:03:20 15/12/2026 1,2345 3\r\n"
                                    "EUR M 12:04:00 15/12/2026 1.2350 1\r\n");
    fuzz::writeSeed("history", QByteArray(1, '\1') +
                                   "OK history server\r\nOK\r\nOK\r\n"
                                   "EUR M Euro Middle 5\r\nJPY MB Yen Middle 3\r\n.\r\n"
                                   "OK\r\nEUR M M5 00:00:00 01/01/2020\r\nEUR M D 00:00:00 01/01/2000\r\n.\r\n"
                                   "OK\r\n"
                                   "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n"
                                   "EUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n.\r\n");
    std::exit(0);
}

coreDataRequest historyRequest()
{
    coreDataRequest request;
    std::memset(&request, 0, sizeof(request));
    const char16_t name[] = u"EUR";
    std::memcpy(request.instrument.name, name, sizeof(name));
    std::strcpy(request.instrument.symbol, "Middle");
    request.instrument.period.letter = 'I';
    request.instrument.period.count = 5;
    request.from = 1797300000;
    request.to = 1797400000;
    request.count = 100;
    return request;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    qInstallMessageHandler(quiet);
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* lines = reinterpret_cast<const char*>(data) + 1;
    const int length = int(size - 1);
    quotes::RemoteSession session;
    peer().connect(session);
    if (data[0] % 2 == 0) {
        quotes::RealTimeClient client(nullptr, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        client.onConnected();
        client.pushData(lines, length);
        FUZZ_REQUIRE(client.awaitedAnswers() >= 0);
        client.nodes().forEach([](quotes::nodeList& node) {
            FUZZ_REQUIRE(std::strlen(node.name()) < 255);
            FUZZ_REQUIRE(node.periods().size() <= 100);
        });
        client.onDisconnected();
    } else {
        quotes::HistoryClient client(nullptr, session);
        client.setCredentials("anonymous", "957");
        client.onConnected();
        // A running request, so that candle lines have somewhere to go.
        const CORE_OBJECT_SYSTEM requester = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
        const coreDataRequest request = historyRequest();
        client.addJobForHist(&requester, &request);
        client.setNewCurrJob();
        client.pushData(lines, length);
        client.nodes().forEach([](quotes::nodeList& node) { FUZZ_REQUIRE(std::strlen(node.name()) < 255); });
        client.onDisconnected();
    }
    peer().close();
    return 0;
}
