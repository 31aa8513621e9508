// Resident memory of the real-time quote client across reconnects, after
// 1,000 and 10,000 of them: a loopback quote server answers the login and
// the subscription of one instrument, then drops the connection, and the
// client logs in again. Beside it, the same number of plain connections
// that read the greeting and close, in the same process.
#include "modules/quotes/clients/realtimeclient.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/workingthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace quotes;

namespace {

// What GetModule() returns. main() sets it as soon as the module object exists, before the client
// is built.
CQuoteFeedModule* g_module = nullptr;

int ignoreMessage(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    // The first two fields are the total and the resident size, both in pages. With 4096-byte
    // pages, 5120 resident pages give 20.0 MB. If the file cannot be read, the result is 0.
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Answers the line protocol's login and subscription as a quote server
// does, and drops each connection once the client asked for the stream
// (or, plain, right after the greeting).
class DroppingServer
{
public:
    explicit DroppingServer(bool plain) : m_plain(plain)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_fd, 16);
        socklen_t size = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        // Started last, when the socket is listening and m_port is known, so port() is valid and
        // connections are accepted into the backlog once the constructor returns.
        m_thread = std::thread([this] { run(); });
    }
    ~DroppingServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        // The shutdown makes a blocked accept() fail, so run() returns. The join has to come
        // before the members go away, because the thread works on this object.
        m_thread.join();
    }
    unsigned port() const { return m_port; }
    int sessions() const { return m_sessions.load(); }

private:
    static void say(int fd, const char* text) { (void)::write(fd, text, std::strlen(text)); }

    void run()
    {
        for (;;) {
            // Connections are served one at a time; others wait in the backlog until the current
            // one is closed.
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0)
                return;
            say(peer, "OK quote server ready\r\n");
            if (!m_plain)
                converse(peer);
            ::close(peer);
            // Counted after the close, so a session in the total has already been dropped.
            // Connections the client ended early count too.
            ++m_sessions;
        }
    }

    void converse(int peer)
    {
        // Holds bytes that do not yet form a whole line, since a read may end anywhere. If "HE"
        // and then "LO\r\nLI" arrive, HELO is handled and "LI" stays for the next read.
        std::string pending;
        // Non-empty while a multi-line command is open. It stores the command's name, but only its
        // emptiness is tested.
        std::string block;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(peer, buffer, sizeof(buffer));
            if (n <= 0)
                return;
            pending.append(buffer, size_t(n));
            size_t end;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (!block.empty()) {
                    // Inside a block each line is swallowed without a reply; the single dot closes
                    // it and earns one OK for the whole block.
                    if (line == ".") {
                        say(peer, "OK\r\n");
                        block.clear();
                    }
                } else if (line.rfind("USER ", 0) == 0 || line == "STOP" || line == "HELO") {
                    say(peer, "OK\r\n");
                } else if (line == "LIST") {
                    say(peer, "OK\r\nEUR M Euro Middle 5\r\n.\r\n");
                } else if (line == "OPT" || line == "REQU" || line == "DROP") {
                    // Nothing is sent yet: the OK follows the closing dot.
                    block = line;
                } else if (line == "ELST" || line == "LAST") {
                    // An empty list: the OK and at once the terminating dot.
                    say(peer, "OK\r\n.\r\n");
                } else if (line == "STAR") {
                    say(peer, "OK\r\nEUR M 12:03:20 15/12/2026 1.2345 3\r\n");
                    // Returning here is the drop under test: run() closes the connection right
                    // after the first quote, and whatever is left in pending is discarded.
                    return;
                }
            }
        }
    }

    const bool m_plain;
    int m_fd = -1;
    unsigned m_port = 0;
    std::atomic<int> m_sessions{0};
    std::thread m_thread;
};

int connectTo(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        // The descriptor is closed first, so a failed attempt leaves nothing open.
        return -1;
    }
    return fd;
}

coreNameInstrument euroMinutes()
{
    coreNameInstrument out;
    // Fields not set below are then zero instead of leftover stack contents.
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    out.name[1] = 'U';
    out.name[2] = 'R';
    std::strcpy(out.symbol, "Middle");
    out.period.letter = 'I';
    // Name, symbol and count agree with the row the server sends for LIST: EUR, Middle, 5.
    out.period.count = 5;
    return out;
}

} // namespace

CModule* GetModule()
{
    return g_module;
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int marks[] = {1000, 10000};

    std::printf("%-44s %10s %12s %12s\n", "resident MB", "start", "1,000", "10,000");
    {
        DroppingServer server(true);
        std::vector<double> figures{residentMegabytes()};
        int done = 0;
        for (int mark : marks) {
            // The marks are cumulative because done carries over: the second mark adds 9,000
            // connections to the first 1,000.
            for (; done < mark; ++done) {
                const int fd = connectTo(server.port());
                char greeting[64];
                // Waiting for the greeting proves that the server accepted this connection before
                // it is closed and the next one opened.
                if (fd < 0 || ::read(fd, greeting, sizeof(greeting)) <= 0)
                    return 1;
                ::close(fd);
            }
            figures.push_back(residentMegabytes());
        }
        std::printf("%-44s %10.1f %12.1f %12.1f\n", "plain connections (baseline)", figures[0], figures[1], figures[2]);
    }
    {
        CQuoteFeedModule module;
        g_module = &module;
        static int coreHandle = 0;
        static int identityHandle = 0;
        module.InitializeWrap(&ignoreMessage, &ignoreMessage, &coreHandle, &identityHandle);
        DeliveryObject::getInstance()->m_enabled = true;

        DroppingServer server(false);
        SessionTimings timings;
        timings.dataTimeoutMs = 0;
        timings.keepAliveMs = 0;
        timings.returnToFirstMs = 0;
        timings.connectTimeoutMs = 2000;
        timings.proxyConnectTimeoutMs = 2000;
        // Kept tiny because it may recur on each reconnect: at one wait apiece, 1 ms adds 10 s
        // over 10,000 reconnects, while one second would add nearly three hours and overrun the
        // limit below.
        timings.retryDelayMs = 1;
        RemoteSession session(timings);
        session.addRemoteServer(RemoteAddress("127.0.0.1", server.port()));
        RealTimeClient client(&module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        static int listHandle = 0;
        static int dataHandle = 0;
        CORE_OBJECT_SYSTEM list{&listHandle, &listHandle};
        CORE_OBJECT_SYSTEM data{&dataHandle, &dataHandle};
        const coreNameInstrument minutes = euroMinutes();
        // Both subscriptions are made before the worker starts, so they are in place for the first
        // login.
        client.SubscribeSymbolList(&list);
        client.SubscribeSymbolData(&data, &minutes);

        ThreadTimings fast;
        fast.idlePauseMs = 5;
        fast.busyWaitMs = 5;
        WorkingThread worker(QStringLiteral("Th_transp"), fast, QThread::NormalPriority);
        worker.registerClient(&client);
        client.prepareStartConnection();
        worker.startWork();

        std::vector<double> figures;
        QElapsedTimer bound;
        bound.start();
        // The first login settles the lists: the start figure follows it.
        for (const int mark : {1, marks[0], marks[1]}) {
            // Events have to be processed while waiting: deliveries posted to this thread would
            // otherwise pile up in its queue and show as memory growth.
            while (server.sessions() < mark) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // The timer is started once, so these 15 minutes cover all three marks together.
                if (bound.elapsed() > 900000) {
                    std::printf("only %d reconnects in the time allowed\n", server.sessions());
                    return 1;
                }
            }
            // Delivers the quotes still queued, so that pending events do not count in the figure.
            QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
            figures.push_back(residentMegabytes());
        }
        worker.stopSignal();
        worker.join();
        // Called after the join, so the worker thread is no longer running when the connection is
        // stopped from here.
        client.stopConnection();
        std::printf("%-44s %10.1f %12.1f %12.1f\n", "quote client, reconnects", figures[0], figures[1], figures[2]);
        g_module = nullptr;
    }
    return 0;
}
