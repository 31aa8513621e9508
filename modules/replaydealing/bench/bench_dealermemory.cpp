// Resident memory of the game-mode dealer across many short connections that
// close in the middle of a frame, after 1,000 and 10,000 of them, beside the
// same cycles against a plain loopback listener in the same process (what
// the system and the allocator keep by themselves). A login after each
// batch is answered only once the dealer has seen the closes before it.
#include "modkit/module/messlog.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/replies.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

class BenchHost : public gmdealer::WorkerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return nullptr; }
    gmdealer::DealingParameters parameters() const override { return gmdealer::DealingParameters(); }
    messLog& log() override { return m_log; }

private:
    messLog m_log{"GmDealing", "", 3};
};

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int connectTo(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

QByteArray loginFrame()
{
    CBodyLogin body("GameMode", "x", 2);
    std::vector<unsigned char> bytes(body.data(), body.data() + body.wireLength());
    return gmdealer::replies::frame(164, bytes);
}

// One cycle: a connection that sends the first half of a login and closes.
bool halfFrameAndClose(unsigned port, const QByteArray& login)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    const size_t half = size_t(login.size()) / 2;
    const bool sent = ::write(fd, login.constData(), half) == ssize_t(half);
    ::close(fd);
    return sent;
}

// A whole login on a connection of its own, answered in full.
bool loginAnswered(unsigned port, const QByteArray& login)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    bool answered = ::write(fd, login.constData(), size_t(login.size())) == login.size();
    char byte = 0;
    answered = answered && ::read(fd, &byte, 1) == 1;
    ::close(fd);
    return answered;
}

// Accepts and closes until the listener is shut down.
class PlainListener
{
public:
    PlainListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_fd, 64);
        socklen_t size = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            std::vector<char> sink(4096);
            for (;;) {
                const int peer = ::accept(m_fd, nullptr, nullptr);
                if (peer < 0)
                    return;
                while (::read(peer, sink.data(), sink.size()) > 0) {
                }
                ::close(peer);
            }
        });
    }
    ~PlainListener()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    unsigned port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned m_port = 0;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QByteArray login = loginFrame();
    const int batches[] = {1000, 9000};

    std::printf("%-44s %10s %12s %12s\n", "resident MB", "start", "1,000", "10,000");
    {
        PlainListener plain;
        std::vector<double> figures{residentMegabytes()};
        for (int batch : batches) {
            for (int i = 0; i < batch; ++i)
                if (!halfFrameAndClose(plain.port(), login))
                    return 1;
            figures.push_back(residentMegabytes());
        }
        std::printf("%-44s %10.1f %12.1f %12.1f\n", "plain listener (baseline)", figures[0], figures[1], figures[2]);
    }
    {
        BenchHost host;
        main_work::CMainWorker worker(0, 0, host);
        worker.StartWork();
        if (!loginAnswered(worker.dealerPort(), login))
            return 1;
        std::vector<double> figures{residentMegabytes()};
        for (int batch : batches) {
            for (int i = 0; i < batch; ++i)
                if (!halfFrameAndClose(worker.dealerPort(), login))
                    return 1;
            if (!loginAnswered(worker.dealerPort(), login))
                return 1;
            figures.push_back(residentMegabytes());
        }
        worker.EndWork();
        std::printf("%-44s %10.1f %12.1f %12.1f\n", "dealer, mid-frame closes", figures[0], figures[1], figures[2]);
    }
    return 0;
}
