// The news worker while nothing arrives: one news client logged in to the
// local game-mode news server and streaming, nobody dealing. What the worker
// thread costs per second (CPU and wake-ups, read from the system's figures
// for that thread), beside the same worker run the way it ran before (each
// pass waiting 100 ms in its select, then a 250 ms pause because the client
// could not say when it was next due), and beside a thread that only waits.
// FX_NEWSIDLE_SECONDS sets the length of each measurement (default 10).
#include "modkit/module/module.h"
#include "modkit/net/remotesession.h"
#include "modkit/net/workingthread.h"
#include "modules/news/client/newsclient.h"
#include "modules/news/newstimings.h"
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/newsserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

CModule* GetModule()
{
    return nullptr;
}

namespace {

// Nanoseconds on a CPU and context switches of one thread of this process.
struct ThreadUse
{
    double cpuMs = 0;
    long switches = 0;
};

QString taskOf(const QString& name)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name)
            return task;
    }
    return QString();
}

ThreadUse useOf(const QString& task)
{
    ThreadUse use;
    QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
    if (schedstat.open(QIODevice::ReadOnly))
        use.cpuMs = QString::fromLatin1(schedstat.readAll()).split(QLatin1Char(' ')).value(0).toDouble() / 1e6;
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                use.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return use;
}

class QuietOwner : public fx_news::NewsClient::Owner
{
public:
    unsigned getShortNewsCount() const override { return 5; }
    unsigned getNewsCount() const override { return 30; }
    void onDisconnected() override {}
    void onConnected() override {}
    std::string getLogin() const override { return "anonymous"; }
    std::string getPassword() const override { return "957"; }
    std::string getLanguage() const override { return "eng"; }
    std::string getCharset() const override { return "win-1251"; }
    void addHistoryNews(const std::string&, const std::string&) override {}
    void addNews(const std::string&, const std::string&) override {}
    void onNewsBodyReceived(const fx_news::NewsPtr&) override {}
};

// The client as it was: it could not tell its worker when it was next due.
class UntoldClient : public fx_news::NewsClient
{
public:
    using NewsClient::NewsClient;
    int64_t msUntilDue() override { return kUnknown; }
};

struct Figure
{
    double cpuMsPerSecond;
    double switchesPerSecond;
};

void print(const char* what, const Figure& figure)
{
    std::printf("%-52s %8.3f ms/s %7.4f %% of a core %8.2f wake-ups/s\n", what, figure.cpuMsPerSecond,
                figure.cpuMsPerSecond / 10.0, figure.switchesPerSecond);
}

// One worker with one streaming client, measured once the client streams.
template <class Client>
Figure measureWorker(const char* name, unsigned selectTimeoutMs, unsigned port, int seconds)
{
    QuietOwner owner;
    fx_common::ProxyConnector proxy(nullptr);
    fx_common::WorkingThread worker(QString::fromLatin1(name), 250, selectTimeoutMs, QThread::LowestPriority);
    auto client = std::make_shared<Client>(worker, proxy, owner);
    client->session()->setServers(fx_common::RemoteSession::AddressList{RemoteAddress("127.0.0.1", port)});
    worker.registerClient(client);
    worker.startWork();
    const QDeadlineTimer ready(20000);
    while (!client->isStreaming() && !ready.hasExpired())
        QThread::msleep(10);
    if (!client->isStreaming()) {
        std::fprintf(stderr, "%s: the client never streamed\n", name);
        std::exit(1);
    }
    const QString task = taskOf(QString::fromLatin1(name));
    const ThreadUse before = useOf(task);
    QThread::sleep(unsigned(seconds));
    const ThreadUse after = useOf(task);
    worker.stopWork(0);
    worker.unregisterClient(client);
    return {(after.cpuMs - before.cpuMs) / seconds, double(after.switches - before.switches) / seconds};
}

// A thread that only waits in select, as long as the workers are measured.
Figure measureWaitingThread(int seconds)
{
    int wake[2];
    if (::pipe(wake) != 0)
        return {0, 0};
    QThread* waiter = QThread::create([&wake] {
        fd_set read;
        FD_ZERO(&read);
        FD_SET(wake[0], &read);
        timeval pause{3600, 0};
        ::select(wake[0] + 1, &read, nullptr, nullptr, &pause);
    });
    waiter->setObjectName(QStringLiteral("Th_waiting"));
    waiter->start();
    QThread::msleep(100);
    const QString task = taskOf(QStringLiteral("Th_waiting"));
    const ThreadUse before = useOf(task);
    QThread::sleep(unsigned(seconds));
    const ThreadUse after = useOf(task);
    const char byte = 1;
    (void)!::write(wake[1], &byte, 1);
    waiter->wait();
    delete waiter;
    ::close(wake[0]);
    ::close(wake[1]);
    return {(after.cpuMs - before.cpuMs) / seconds, double(after.switches - before.switches) / seconds};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = qMax(1, qEnvironmentVariableIntValue("FX_NEWSIDLE_SECONDS") > 0
                                    ? qEnvironmentVariableIntValue("FX_NEWSIDLE_SECONDS")
                                    : 10);
    fx_news::newsTimings() = fx_news::NewsTimings();

    fx_common::WorkingThread serverThread(QStringLiteral("Th_servsocket"), 250, 10, QThread::NormalPriority);
    serverThread.m_ignoreCronActivity = true;
    gms::NewsCore newsCore;
    newsCore.createNewsContainer(QStringLiteral("eng"));
    newsCore.postNews("eng", gms::RawNews{QStringLiteral("Rates unchanged"), QString(), false, false});
    auto newsServer = std::make_shared<gms::NewsServer>(newsCore, serverThread, 0, nullptr);
    serverThread.registerClient(newsServer);
    serverThread.startWork();
    const QDeadlineTimer listening(10000);
    while (newsServer->listeningPort() == 0 && !listening.hasExpired())
        QThread::msleep(10);
    const unsigned port = newsServer->listeningPort();
    if (port == 0) {
        std::fprintf(stderr, "the local news server did not listen\n");
        return 1;
    }

    std::printf("news worker idle while streaming, %d s each\n", seconds);
    const Figure bare = measureWaitingThread(seconds);
    const Figure before = measureWorker<UntoldClient>("Th_newsbefore", 100, port, seconds);
    const Figure now = measureWorker<fx_news::NewsClient>("Th_newsidle", 0, port, seconds);
    print("a thread waiting in select (baseline)", bare);
    print("news worker as before (100 ms select, 250 ms pause)", before);
    print("news worker now (waits until the next duty)", now);
    std::printf("wake-ups now / before: %.3f\n",
                before.switchesPerSecond > 0 ? now.switchesPerSecond / before.switchesPerSecond : 0.0);

    serverThread.stopWork(0);
    serverThread.unregisterClient(newsServer);
    return 0;
}
