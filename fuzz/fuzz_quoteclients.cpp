// The quote clients' own line handlers behind the framing: the real-time
// client from the greeting through the instrument list into the stream
// (quotes, day values, answers), and the history client through its list
// and history depths into candle lines for a running request. The first
// byte picks the client (bit 0: even real-time, odd history) and how the
// server's bytes arrive (the other bits: 0 in one read, else the seed of
// the read lengths, as a socket cuts lines and compressed streams
// anywhere); the rest is what the server sent. The same bytes are also
// fed in one read to a second client, and both must end with the same
// instruments and answers awaited: how a socket cuts the stream must not
// change what is understood of it. The clients answer on a socket of their
// own session: it is connected to a listener of this process on 127.0.0.1
// (a socket that was never opened fails every send, and the client with
// it), whose end reads and drops what they send.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/quotes/clients/historyclient.h"
#include "modules/quotes/clients/realtimeclient.h"
#include "modkit/net/remoteaddress.h"
#include "modules/quotes/subscriberlist.h"
#include "modules/quotes/transport/remotesession.h"
#include "modkit/net/deliveryobject.h"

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
#include <limits>
#include <string>
#include <vector>
#include <algorithm>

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
    const QByteArray realTime = QByteArray(
                                    "OK quote server\r\nOK\r\nOK\r\n"
                                    "EUR M Euro Middle 5\r\nJPY BA Yen Bid 3\r\nCHF Bm Franc Middle 4\r\n.\r\n"
                                    "OK\r\nOK\r\nOK\r\n"
                                    "EUR M D 00:00:00 15/12/2026 1.2 1.3 1.1 1.25 0 10:00:00 15/12/2026 "
                                    "11:00:00 15/12/2026\r\n.\r\n"
                                    "OK\r\n.\r\nOK\r\n"
                                    "EUR M 12:03:20 15/12/2026 1,2345 3\r\n"
                                    "EUR M 12:04:00 15/12/2026 1.2350 1\r\n");
    const QByteArray history = QByteArray(
                                   "OK history server\r\nOK\r\nOK\r\n"
                                   "EUR M Euro Middle 5\r\nJPY MB Yen Middle 3\r\n.\r\n"
                                   "OK\r\nEUR M M5 00:00:00 01/01/2020\r\nEUR M D 00:00:00 01/01/2000\r\n.\r\n"
                                   "OK\r\n"
                                   "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n"
                                   "EUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n.\r\n");
    // Whole, and cut into reads of the lengths seed 7 gives.
    fuzz::writeSeed("realtime", QByteArray(1, '\0') + realTime);
    fuzz::writeSeed("history", QByteArray(1, '\1') + history);
    fuzz::writeSeed("realtime-cut", QByteArray(1, char(7 << 1)) + realTime);
    fuzz::writeSeed("history-cut", QByteArray(1, char(7 << 1 | 1)) + history);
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

// Feeds the bytes in reads of the lengths the seed gives (1 to 64 bytes),
// or whole for seed 0.
template <class Client> void feed(Client& client, const char* bytes, int length, unsigned seed)
{
    if (seed == 0) {
        client.pushData(bytes, length);
        return;
    }
    uint32_t state = seed;
    int offset = 0;
    while (offset < length) {
        state = state * 1103515245u + 12345u;
        const int piece = std::min(length - offset, int((state >> 16) % 64u) + 1);
        client.pushData(bytes + offset, piece);
        offset += piece;
    }
}

// What a client understood: its instruments with their periods, and the
// answers it still waits for.
struct Understood
{
    std::vector<std::string> instruments;
    int awaited = 0;
    bool operator==(const Understood& other) const
    {
        return instruments == other.instruments && awaited == other.awaited;
    }
};

template <class Client> void collect(Client& client, Understood& out)
{
    client.nodes().forEach([&out](quotes::nodeList& node) {
        FUZZ_REQUIRE(std::strlen(node.name()) < 255);
        FUZZ_REQUIRE(node.periods().size() <= 100);
        out.instruments.push_back(std::string(node.name()) + ' ' + node.quoteType() + ' ' +
                                  std::to_string(node.periods().size()));
    });
}

Understood runRealTime(const char* lines, int length, unsigned seed)
{
    Understood result;
    quotes::RemoteSession session;
    peer().connect(session);
    {
        quotes::RealTimeClient client(nullptr, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        client.onConnected();
        feed(client, lines, length, seed);
        result.awaited = client.awaitedAnswers();
        FUZZ_REQUIRE(result.awaited >= 0);
        collect(client, result);
        client.onDisconnected();
    }
    peer().close();
    return result;
}

Understood runHistory(const char* lines, int length, unsigned seed)
{
    Understood result;
    quotes::RemoteSession session;
    peer().connect(session);
    {
        quotes::HistoryClient client(nullptr, session);
        client.setCredentials("anonymous", "957");
        client.onConnected();
        // A running request, so that candle lines have somewhere to go.
        const CORE_OBJECT_SYSTEM requester = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
        const coreDataRequest request = historyRequest();
        client.addJobForHist(&requester, &request);
        client.setNewCurrJob();
        feed(client, lines, length, seed);
        collect(client, result);
        client.onDisconnected();
    }
    peer().close();
    return result;
}

// The clients hand their results to the screen thread through posted
// events, and no event loop runs here to take them: they are dropped after
// every input, or they would pile up for the whole run.
void dropHandOvers()
{
    DeliveryObject::getInstance()->removePostedEvents();
    quotes::DeliveryQueue::instance().discard(std::numeric_limits<uint64_t>::max());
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
    const bool history = data[0] % 2 != 0;
    const unsigned seed = data[0] >> 1;
    const Understood cut = history ? runHistory(lines, length, seed) : runRealTime(lines, length, seed);
    if (seed != 0) {
        const Understood whole = history ? runHistory(lines, length, 0) : runRealTime(lines, length, 0);
        FUZZ_REQUIRE(cut == whole);
    }
    dropHandOvers();
    return 0;
}
