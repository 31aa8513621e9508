// The local quote and news servers and their stores, driven by a scripted
// client on loopback as the terminal's quote transport and news module
// drive them.
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/newsserver.h"
#include "modules/replayserver/rtcore.h"
#include "modules/replayserver/rtserver.h"

#include "modkit/net/fxsocket.h"
#include "modkit/net/nettimings.h"
#include "modkit/net/serverbase.h"
#include "modkit/testing/testenvironment.h"

#include "scriptedlineclient.h"

#include <QTcpServer>
#include <QTextCodec>
#include <QtTest>

#include <atomic>
#include <clocale>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gms;

namespace {

// Stands in for the module towards both servers. The fields are atomic because the servers work on
// their own thread while the test reads and sets them.
class Host : public ServerHost
{
public:
    void ErrorStartServer(unsigned port) override { errorPort = port; }
    void startIsNotRun() override { ++restarts; }
    bool serversRunning() const override { return running.load(); }
    std::atomic<unsigned> errorPort{0};
    std::atomic<int> restarts{0};
    std::atomic<bool> running{true};
};

// The time that the news stores see. init() sets it before each test, and a test may move it
// forward to make headlines old.
QDateTime g_now;
QDateTime fixedClock()
{
    return g_now;
}

// The time text of a quote posted now (the process runs at zero offset).
QByteArray timeText(QDateTime at = QDateTime::currentDateTimeUtc())
{
    return at.toString("hh:mm:ss dd/MM/yyyy").toLatin1();
}

// The servers' list answers have no fixed order, so lines are looked up by their start. Without a
// match the result is an empty line, which fails the content checks that follow.
QByteArray lineStartingWith(const QList<QByteArray>& lines, const QByteArray& start)
{
    for (const QByteArray& line : lines)
        if (line.startsWith(start))
            return line;
    return QByteArray();
}

// Connections to two ports held by a child process (so that their own
// descriptors are not the test's) until the object goes; the child also
// ends when the test process dies.
class LocalFlood
{
public:
    // When the constructor returns with started() true, the child has tried to start all its
    // connections. Sockets or connects that fail are passed over, so count is an upper limit.
    LocalFlood(int count, quint16 first, quint16 second)
    {
        // The ready pipe carries one byte from the child once its connections are under way. The
        // release pipe carries no data: the child blocks reading it until the parent's end is
        // closed.
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_child = ::fork();
        // The server thread is already running at the fork, and a child of a threaded process may
        // only use calls that need no locks held by other threads. It also closes its own copy of
        // the release pipe's write end, or its read would never see the end of the pipe.
        if (m_child == 0) {
            // Plain system calls only: connections started without waiting.
            ::close(ready[0]);
            ::close(release[1]);
            // Even numbers go to the first port and odd ones to the second, so 1500 connections
            // make 750 for each server.
            for (int i = 0; i < count; ++i) {
                // Non-blocking, so that connect returns at once even when the server is slow to
                // accept. The descriptors stay open until the child exits, which is what keeps the
                // connections held.
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(i % 2 ? second : first);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            }
            // After the byte is written the child sleeps in the read. It leaves by _exit, so the
            // exit handlers copied from the test process do not run a second time.
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The only remaining write end of the release pipe. The system closes it when this process
        // dies, which wakes the child in that case too.
        m_release = release[1];
        char byte = 0;
        // Waits for the child's byte. The parent has closed its own write end, so a child that
        // dies early gives a read of 0 and started() stays false instead of blocking.
        m_started = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LocalFlood()
    {
        // The pipe must be closed before the wait: the child exits only after that, and waiting
        // first would never end.
        if (m_release != -1)
            ::close(m_release);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    bool started() const { return m_started; }

private:
    // The starting values let the destructor skip both steps when the pipes could not be made.
    pid_t m_child = -1;
    int m_release = -1;
    bool m_started = false;
};

} // namespace

class TestServers : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment m_env;
    // The servers are built with references to the thread and the stores, which sets the order in
    // which cleanup() lets them go.
    std::unique_ptr<fx_common::WorkingThread> m_thread;
    std::unique_ptr<RtCore> m_rt;
    std::unique_ptr<NewsCore> m_news;
    std::shared_ptr<RtServer> m_rtServer;
    std::shared_ptr<NewsServer> m_newsServer;
    Host m_host;

    quint16 rtPort() const { return quint16(m_rtServer->listeningPort()); }
    quint16 newsPort() const { return quint16(m_newsServer->listeningPort()); }

    // Offers the letters in fields but gives a price for M alone. JPY is therefore served with B
    // and M while only its M has a value.
    void serveInstrument(const char* name, const char* fields, double price)
    {
        m_rt->createCoreInstrument(name, "FX", QString(name) + "/USD", 4, fields, {{'M', price}});
    }
    // The operators run left to right and stop at the first failure, so the greeting is read off
    // before USER is sent; otherwise it would be taken for the answer to USER.
    bool rtLogin(ScriptedLineClient& client)
    {
        return client.connectTo(rtPort()) && client.line() == "OK Forex game RT server v0.0.1" &&
            client.ask("USER demo quillset") == "OK";
    }
    bool newsLogin(ScriptedLineClient& client)
    {
        return client.connectTo(newsPort()) && client.line() == "OK Forex game news server v0.0.1" &&
            client.ask("USER demo quillset") == "OK";
    }
    // CURR lists what the connection is subscribed to, so tests can check the state a command left
    // and not just its answer.
    QList<QByteArray> curr(ScriptedLineClient& client)
    {
        client.send("CURR");
        return client.block();
    }

private slots:
    void initTestCase() { QVERIFY(m_env.IsValid()); }

    void init()
    {
        fx_common::netTimings().clockSkew = 0;
        m_host.running = true;
        m_host.restarts = 0;
        g_now = QDateTime(QDate(2010, 3, 1), QTime(9, 30, 0), Qt::UTC);
        // Headlines are stamped from the test's clock, which is why the expected lines can carry
        // the fixed text "09:30:00 01/03/2010".
        NewsContainer::clock = &fixedClock;
        m_thread.reset(new fx_common::WorkingThread("Th_servsocket", 250, 10, QThread::NormalPriority));
        m_thread->m_ignoreCronActivity = true;
        m_rt.reset(new RtCore());
        m_news.reset(new NewsCore());
        // Port 0 lets the system choose a free one; rtPort() and newsPort() read the actual
        // numbers once the servers listen.
        m_rtServer = std::make_shared<RtServer>(*m_thread, *m_rt, 0, &m_host);
        m_newsServer = std::make_shared<NewsServer>(*m_news, *m_thread, 0, &m_host);
        // Both servers are handed to the thread before it starts. It then opens the ports in its
        // own time, so the test waits until both numbers are known.
        m_thread->registerClient(m_newsServer);
        m_thread->registerClient(m_rtServer);
        m_thread->startWork();
        QTRY_VERIFY_WITH_TIMEOUT(m_rtServer->listeningPort() && m_newsServer->listeningPort(), 10000);
        serveInstrument("EUR", "M", 1.3625);
        serveInstrument("JPY", "BM", 88.95);
    }
    void cleanup()
    {
        // The thread stops first, since it works on the servers. The servers go next, before the
        // stores they refer to, and the thread object goes last.
        m_thread->stopWork(0);
        m_rtServer.reset();
        m_newsServer.reset();
        m_rt.reset();
        m_news.reset();
        m_thread.reset();
    }

    // The order of the terminal's quote transport, with the answers it reads.
    void quoteTransportSequence()
    {
        ScriptedLineClient client;
        QVERIFY(rtLogin(client));
        // A quote client that connects and logs in makes the server call the host exactly once;
        // the module uses this to bring back a stopped replay.
        QCOMPARE(m_host.restarts.load(), 1);
        client.send("LIST");
        // Sent without reading the LIST answer first. The answers must come in the order of the
        // commands: the list block, then the OK.
        client.sendRaw("OPT\r\nprotocol-version=0.6\r\n.\r\n");
        QList<QByteArray> list = client.block();
        std::sort(list.begin(), list.end());
        QCOMPARE(list, (QList<QByteArray>{"EUR M FX EUR/USD 4", "JPY BM FX JPY/USD 4"}));
        QCOMPARE(client.line(), QByteArray("OK"));
        // STOP is refused until STAR has been sent, although the login is complete.
        QCOMPARE(client.ask("STOP"), QByteArray("BAD You have not started"));
        // A lone dot ends the block, and the two lines in it get one answer together.
        client.sendRaw("REQU\r\nEUR M\r\nJPY M\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        client.send("ELST");
        const QList<QByteArray> elst = client.block();
        QCOMPARE(elst.size(), 2);
        for (const QByteArray& line : elst)
            QCOMPARE(line.split(' ').size(), 14);
        // Only one price is known for EUR, so it fills all five price fields in a row.
        QVERIFY(lineStartingWith(elst, "EUR M D ").contains(" 1.362500 1.362500 1.362500 1.362500 1.362500 "));
        client.send("LAST");
        const QList<QByteArray> last = client.block();
        QCOMPARE(last.size(), 2);
        QCOMPARE(lineStartingWith(last, "JPY").split(' ').size(), 5);
        QVERIFY(lineStartingWith(last, "JPY").endsWith(" 88.950000"));
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        // Posted from the test's thread while the client streams. The line has five fields: name,
        // letter, time, date and price, here "EUR M", the two time fields and "1.363100".
        m_rt->postQuotes("EUR", {{'M', 1.3631}});
        const QList<QByteArray> line = client.line().split(' ');
        QCOMPARE(line.size(), 5);
        QCOMPARE(line[0] + ' ' + line[1] + ' ' + line[4], QByteArray("EUR M 1.363100"));
        // The first nine characters are "hh:mm:ss ", so this compares the date alone; the seconds
        // may have moved on since the quote was posted.
        QCOMPARE(line[3], timeText().mid(9));
        QCOMPARE(client.ask("HELO"), QByteArray("OK"));
        QCOMPARE(client.ask("STOP"), QByteArray("OK"));
        // The server holds no history, so a request for it gets an empty block and not an error.
        client.sendRaw("HISN\r\nEUR M 0 100\r\n.\r\n");
        QCOMPARE(client.block(), QList<QByteArray>());
        client.sendRaw("HIST EUR\r\nEUR M 1 2\r\n.\r\n");
        QCOMPARE(client.block(), QList<QByteArray>());
        // the line after an empty history answer is a command again
        QCOMPARE(client.ask("HELO"), QByteArray("OK"));
    }

    void quoteCommands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("subscribed");
        // Each row is run on a new connection. The third column is what CURR must show afterwards,
        // empty when nothing may be held.
        QTest::newRow("subscribe") << QByteArray("REQU\r\nEUR M\r\n.") << QByteArray("OK") << QByteArray("EUR M");
        QTest::newRow("letter not offered")
            << QByteArray("REQU\r\nEUR B\r\n.") << QByteArray("BAD unknown command: REQU") << QByteArray();
        QTest::newRow("lower-case letter")
            << QByteArray("REQU\r\nEUR m\r\n.") << QByteArray("BAD unknown command: REQU") << QByteArray();
        // B and M are both offered by JPY, yet a run of six letters is refused even though each of
        // them would be accepted alone.
        QTest::newRow("six letters") << QByteArray("REQU\r\nJPY BMBMBM\r\n.") << QByteArray("BAD unknown command: REQU")
                                     << QByteArray();
        // Well-formed lines are applied in order until one fails. JPY B is taken, the unknown XAU
        // stops the block, and EUR M after it is not reached.
        QTest::newRow("earlier lines stay") << QByteArray("REQU\r\nJPY B\r\nXAU M\r\nEUR M\r\n.")
                                            << QByteArray("BAD unknown command: REQU") << QByteArray("JPY B");
        // Unlike the row above, the bad line here has no letters at all. The form of the whole
        // block is checked before any line is applied, so the correct EUR M is not kept either.
        QTest::newRow("one bad line applies none")
            << QByteArray("REQU\r\nEUR M\r\nJPY\r\n.") << QByteArray("BAD unknown command: REQU") << QByteArray();
        QTest::newRow("letters merge") << QByteArray("REQU\r\nJPY B\r\n.\r\nREQU\r\nJPY M\r\n.") << QByteArray("OK")
                                       << QByteArray("JPY BM");
        // Dropping an instrument the client does not hold is accepted, but dropping a missing
        // letter from one it does hold is refused, as the next row shows, and the held letter
        // stays.
        QTest::newRow("drop what is not held") << QByteArray("DROP\r\nEUR M\r\n.") << QByteArray("OK") << QByteArray();
        QTest::newRow("drop a letter not held") << QByteArray("REQU\r\nJPY M\r\n.\r\nDROP\r\nJPY B\r\n.")
                                                << QByteArray("BAD unknown command: DROP") << QByteArray("JPY M");
        QTest::newRow("drop the last letter")
            << QByteArray("REQU\r\nJPY M\r\n.\r\nDROP\r\nJPY M\r\n.") << QByteArray("OK") << QByteArray();
        QTest::newRow("list takes no argument")
            << QByteArray("LIST x") << QByteArray("BAD unknown command: LIST x") << QByteArray();
        QTest::newRow("help is no command")
            << QByteArray("HELP") << QByteArray("BAD unknown command: HELP") << QByteArray();
        // The accepted range is 40 to 300 with both ends included. The rows also show that an
        // option's value may follow either an equals sign or a space.
        QTest::newRow("keepalive 39") << QByteArray("OPT\r\nkeepalive=39\r\n.")
                                      << QByteArray("BAD unknown command: OPT") << QByteArray();
        QTest::newRow("keepalive 301") << QByteArray("OPT\r\nkeepalive=301\r\n.")
                                       << QByteArray("BAD unknown command: OPT") << QByteArray();
        QTest::newRow("keepalive 40") << QByteArray("OPT\r\nkeepalive=40\r\n.") << QByteArray("OK") << QByteArray();
        QTest::newRow("keepalive 300") << QByteArray("OPT\r\nkeepalive 300\r\n.") << QByteArray("OK") << QByteArray();
        QTest::newRow("keepalive text") << QByteArray("OPT\r\nkeepalive=soon\r\n.")
                                        << QByteArray("BAD unknown command: OPT") << QByteArray();
        // This option is shown by LOPT but a client cannot change it to 10.
        QTest::newRow("fixed option") << QByteArray("OPT\r\nmax-history-records=10\r\n.")
                                      << QByteArray("BAD unknown command: OPT") << QByteArray();
    }
    void quoteCommands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, subscribed);
        ScriptedLineClient client;
        QVERIFY(rtLogin(client));
        // Two-block rows go out in one piece, so the second block may reach the server before the
        // first is answered.
        client.send(command);
        QByteArray got = client.line();
        // a two-block row answers each block; the second answer counts
        if (command.count("\r\n.") == 2 && got == "OK")
            got = client.line();
        QCOMPARE(got, answer);
        // A refusal must not close the connection: CURR has to work after each row, including
        // those answered with BAD.
        const QList<QByteArray> held = curr(client);
        QCOMPARE(held, subscribed.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{subscribed});
    }

    void optionsAreListed()
    {
        ScriptedLineClient client;
        QVERIFY(rtLogin(client));
        client.sendRaw("OPT\r\nprotocol-version=0.6\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        client.send("LOPT");
        QList<QByteArray> options = client.block();
        std::sort(options.begin(), options.end());
        // protocol-version shows the value just set; the other three are what a new connection
        // starts with.
        QCOMPARE(options,
                 (QList<QByteArray>{"compress-history=no", "keepalive=60", "max-history-records=2000",
                                    "protocol-version=0.6"}));
    }

    // Quotes reach a client only while it streams; a subscription of B and
    // M gets one line per posted M quote.
    void streamOnlyWhileStarted()
    {
        ScriptedLineClient client;
        QVERIFY(rtLogin(client));
        client.sendRaw("REQU\r\nJPY BM\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        // Posted while subscribed but before STAR. Had it been kept for later, it would be the
        // next price line read below instead of 89.02.
        m_rt->postQuotes("JPY", {{'M', 89.01}});
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        m_rt->postQuotes("JPY", {{'M', 89.02}});
        QCOMPARE(client.line().split(' ').last(), QByteArray("89.020000"));
        // nothing of the earlier quote, nothing for B
        client.send("STOP");
        QCOMPARE(client.line(), QByteArray("OK"));
        // With the host reporting that the servers do not run, STAR is still answered with OK but
        // the posted quote is not sent. The OK to HELO is the next line, which proves it.
        m_host.running = false;
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        m_rt->postQuotes("JPY", {{'M', 89.03}});
        QCOMPARE(client.ask("HELO"), QByteArray("OK"));
    }

    // A flood of local connections on both ports, from another process: the
    // servers together take no more than the process's budget, a quote
    // client already streaming keeps receiving, the program can still open
    // sockets that select can watch, and the count returns when they go.
    void floodLeavesRoomForTheProgram()
    {
        using fx_common::ServerBase;
        ScriptedLineClient client;
        // This client connects before the flood, so it already has its place when the budget fills
        // up.
        QVERIFY(rtLogin(client));
        client.sendRaw("REQU\r\nEUR M\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        const int flood = 1500;
        {
            LocalFlood flooder(flood, rtPort(), newsPort());
            QVERIFY(flooder.started());
            // Waits until the budget is used up, so the checks below run under full load.
            QTRY_VERIFY_WITH_TIMEOUT(ServerBase::processConnections() >= ServerBase::kProcessBudget, 60000);
            // Each quote is read back before the next is posted, so one that is lost or held up
            // shows at once.
            for (int i = 0; i < 20; ++i) {
                m_rt->postQuotes("EUR", {{'M', 1.3 + i * 0.001}});
                QVERIFY(client.line().startsWith("EUR M "));
            }
            // Each of the two servers may go past the common budget by its guaranteed share, so
            // the upper bound adds that share twice.
            QVERIFY(ServerBase::processConnections() <=
                    ServerBase::kProcessBudget + 2 * ServerBase::kGuaranteedShare);
            // Opening a socket now shows that descriptors are left over. Its number must be below
            // FD_SETSIZE because select cannot watch a higher one.
            fx_common::FxClientSocket own(fx_common::FxSocket::FamilyInet, fx_common::FxSocket::TypeStream,
                                          fx_common::FxSocket::ProtocolTcp, true);
            own.open();
            QVERIFY(own.descriptor() < FD_SETSIZE);
        }
        // The flooder has gone with its scope. Of all the connections only the streaming client is
        // left, hence the count of 1, and it must still receive quotes.
        QTRY_COMPARE_WITH_TIMEOUT(ServerBase::processConnections(), 1u, 60000);
        m_rt->postQuotes("EUR", {{'M', 1.5}});
        QVERIFY(client.line().endsWith(" 1.500000"));
    }

    // Six decimals with a point whatever the process locale says.
    void valuesIgnoreTheLocale()
    {
        // Which locales are installed differs between systems, so the first one that can be set is
        // used. These write a decimal comma, and a value formatted by the locale would come out as
        // "1,362500".
        const char* locales[] = {"ru_RU.UTF-8", "de_DE.UTF-8", "de_DE"};
        bool changed = false;
        for (const char* name : locales)
            if (std::setlocale(LC_ALL, name)) {
                changed = true;
                break;
            }
        ScriptedLineClient client;
        QVERIFY(rtLogin(client));
        client.sendRaw("REQU\r\nEUR M\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        client.send("LAST");
        const QList<QByteArray> last = client.block();
        // Put back before the values are checked, since a failed check leaves the function at once
        // and the locale belongs to the whole process.
        std::setlocale(LC_ALL, "C");
        QCOMPARE(last.size(), 1);
        QVERIFY2(last[0].endsWith(" 1.362500"), last[0].constData());
        // Not counted as a failure: the format was still checked, only without the comma locale.
        if (!changed)
            qInfo("no decimal-comma locale installed; checked in the C locale");
    }

    // A second creation of a served instrument (a restart of the replay)
    // lists it once and keeps its subscribers.
    void restartKeepsSubscriptions()
    {
        ScriptedLineClient client;
        QVERIFY(rtLogin(client));
        client.sendRaw("REQU\r\nEUR M\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        // The same call init() made, as a restarted replay would make it. The store must still
        // hold two instruments, EUR and JPY, and the client must get the next quote without
        // sending REQU again.
        serveInstrument("EUR", "M", 1.3625);
        QCOMPARE(m_rt->size(), size_t(2));
        m_rt->postQuotes("EUR", {{'M', 1.4001}});
        QCOMPARE(client.line().split(' ').last(), QByteArray("1.400100"));
        QCOMPARE(client.ask("STOP"), QByteArray("OK"));
        client.send("LIST");
        QCOMPARE(client.block().size(), 2);
    }

    // Quote posting takes the store locks and then a connection's; REQU and
    // DROP must not take them the other way round while quotes flow.
    void subscribeAndDropWhilePosting()
    {
        std::atomic<bool> done{false};
        // Posts without a pause, so store locks are being taken during nearly every REQU and DROP
        // below.
        std::thread poster([this, &done] {
            double price = 1.3;
            while (!done.load())
                m_rt->postQuotes("EUR", {{'M', price += 0.0001}});
        });
        ScriptedLineClient clients[4];
        for (ScriptedLineClient& client : clients) {
            // After STAR and STOP the clients are logged in but not streaming. Quotes posted while
            // they are subscribed thus send them no lines, and the next lines they read are the
            // command answers.
            QVERIFY(rtLogin(client));
            QCOMPARE(client.ask("STAR"), QByteArray("OK"));
            QCOMPARE(client.ask("STOP"), QByteArray("OK"));
        }
        // All four clients send before any answer is read, so their commands overlap. Over 50
        // rounds this makes 400 answers, and a deadlock would leave some of them missing.
        for (int round = 0; round < 50; ++round) {
            for (ScriptedLineClient& client : clients)
                client.sendRaw("REQU\r\nEUR M\r\n.\r\nDROP\r\nEUR M\r\n.\r\n");
            for (ScriptedLineClient& client : clients) {
                QCOMPARE(client.line(), QByteArray("OK"));
                QCOMPARE(client.line(), QByteArray("OK"));
            }
        }
        // Closed while quotes are still being posted, so a connection going away is also tried
        // against the running poster.
        clients[0].close();
        done = true;
        poster.join();
        // Each round ends with a DROP, so no subscription may be left. The closed client is
        // removed by the server's thread, which is why the fall from four connections to three is
        // waited for.
        QCOMPARE(m_rt->find("EUR")->subscriptionCount(), size_t(0));
        QTRY_COMPARE_WITH_TIMEOUT(m_rtServer->connectionCount(), size_t(3), 10000);
    }

    // ---- news

    void newsStore()
    {
        NewsCore core;
        // A store without containers still has defaults. Once there are containers, the one
        // created first sets both the language and the charset, so cn_simp wins over eng below.
        QCOMPARE(core.defaultLanguage(), std::string("eng"));
        QCOMPARE(core.defaultCharset(), std::string("win1251"));
        QVERIFY_EXCEPTION_THROWN(core.createNewsContainer("xx"), BadLanguageException);
        core.createNewsContainer("cn_simp");
        core.createNewsContainer("eng");
        QCOMPARE(core.defaultLanguage(), std::string("cn_simp"));
        QCOMPARE(core.defaultCharset(), std::string("utf-8"));
        // A code of the table the file lacks gets the file's first language;
        // a code outside the table is still refused.
        QVERIFY(core.isValidLanguage("rus"));
        QCOMPARE(core.getNewsContainer("rus")->language(), std::string("cn_simp"));
        QVERIFY(!core.isValidLanguage("fr"));
        QVERIFY_EXCEPTION_THROWN(core.getNewsContainer("fr"), BadLanguageException);
        QVERIFY(core.isValidLanguage("default"));
        NewsContainerPtr eng = core.getNewsContainer("eng");
        // The two flags appear in the line in the opposite order to RawNews: true, false here
        // gives "0 1".
        NewsPtr first = eng->postNews(RawNews{"Rates held", "two\r\nlines", true, false});
        QCOMPARE(first->getStrId(), std::string("0000000001"));
        QCOMPARE(first->toString(), QString("0000000001 09:30:00 01/03/2010 0 1 Rates held"));
        // Line breaks in a body are turned into the visible characters \r and \n, so a body always
        // takes up one line of an answer.
        QCOMPARE(first->body(), QString("two\\r\\nlines"));
        eng->postNews(RawNews{"b", "", false, true});
        eng->postNews(RawNews{"c", "", false, false});
        std::vector<NewsPtr> newest;
        // Asking for more than there are returns what exists, newest first: "c", "b", then the
        // first headline.
        eng->listHisn(newest, 5);
        QCOMPARE(int(newest.size()), 3);
        QCOMPARE(newest[0]->title(), QString("c"));
        // Headlines are numbered from 1, so with three of them both 0 and 4 are out of range.
        QVERIFY_EXCEPTION_THROWN((*eng)[0], NewsNotFoundException);
        QVERIFY_EXCEPTION_THROWN((*eng)[4], NewsNotFoundException);
        // The test's own pointer keeps the container usable after the store is cleared, and its
        // numbering goes on at 4 instead of starting over.
        core.clear();
        QCOMPARE(eng->postNews(RawNews{"d", "", false, false})->number(), 4u);
        // a headline older than the history leaves at the hourly clean-up
        g_now = g_now.addDays(61);
        eng->postNews(RawNews{"e", "", false, false});
        QCOMPARE(eng->size(), size_t(1));
        // Reading falls back to the first language when a known one has no container, as shown
        // above, but posting does not: "rus" was never created here, so it is refused.
        QVERIFY_EXCEPTION_THROWN(core.postNews("rus", RawNews()), BadLanguageException);
    }

    void encoder()
    {
        QVERIFY(QTextCodec::codecForName("utf8"));
        QVERIFY(QTextCodec::codecForName("CP1251"));
        const QString chinese = QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87");
        // Text that win-1251 cannot hold is an error, while for win-1252 the encoder gives the
        // UTF-8 bytes unchanged. A Cyrillic letter fits win-1251 and becomes one byte.
        QVERIFY_EXCEPTION_THROWN(Encoder("win-1251").encodeText(chinese), BadCodecException);
        QCOMPARE(Encoder("win-1252").encodeText(chinese), std::string("\xe4\xb8\xad\xe6\x96\x87"));
        QCOMPARE(Encoder("win-1251").encodeText(QString::fromUtf8("\xd0\x9c")), std::string("\xcc"));
    }

    void newsCommands()
    {
        m_news->createNewsContainer("eng");
        m_news->createNewsContainer("rus");
        // Only the second headline has its last flag set, so it alone shows "1 1" in the list
        // below.
        for (int i = 1; i <= 3; ++i)
            m_news->postNews("eng",
                             RawNews{QString("Headline %1").arg(i), QString("Body %1\nmore").arg(i), true, i == 2});
        m_news->postNews("rus", RawNews{"Russian", "", false, false});
        ScriptedLineClient client;
        QVERIFY(newsLogin(client));
        // "default" picks the language of the container created first, eng in this test.
        QCOMPARE(client.ask("OPT language default"), QByteArray("OK"));
        QCOMPARE(client.ask("OPT charset=utf-8"), QByteArray("OK"));
        client.send("HISN 2");
        QCOMPARE(client.block(),
                 (QList<QByteArray>{"0000000003 09:30:00 01/03/2010 0 1 Headline 3",
                                    "0000000002 09:30:00 01/03/2010 1 1 Headline 2"}));
        client.send("HISN 0");
        QCOMPARE(client.block(), QList<QByteArray>());
        client.send("GET 2");
        // The block holds the number, an empty line and the body, whose line break is sent as the
        // two characters \n.
        QCOMPARE(client.block(), (QList<QByteArray>{"0000000002", "", "Body 2\\nmore"}));
        client.send("GET 77");
        // An unknown number is answered in the same three-line form with an empty body and the
        // number as it was typed, not padded to ten digits. Text that is no number gets an error
        // of its own.
        QCOMPARE(client.block(), (QList<QByteArray>{"77", "", ""}));
        QCOMPARE(client.ask("GET two"), QByteArray("BAD invalid news id"));
        QCOMPARE(client.ask("HISN many"), QByteArray("BAD unknown command: HISN many"));
        client.send("HIST 1");
        QCOMPARE(client.block(), QList<QByteArray>());
        QCOMPARE(client.ask("HIST"), QByteArray("BAD unknown command: HIST"));
        QCOMPARE(client.ask("OPT keepalive 99"), QByteArray("BAD unknown command: OPT keepalive 99"));
        // The limits differ from those of the quote server: 2000 is accepted here, 99 and 2001 are
        // refused.
        QCOMPARE(client.ask("OPT keepalive 2001"), QByteArray("BAD unknown command: OPT keepalive 2001"));
        QCOMPARE(client.ask("OPT keepalive 2000"), QByteArray("OK"));
        QCOMPARE(client.ask("OPT max-headers 5"), QByteArray("BAD unknown command: OPT max-headers 5"));
        QCOMPARE(client.ask("OPT language fr"), QByteArray("BAD unknown command: OPT language fr"));
        QCOMPARE(client.ask("HELO"), QByteArray("OK"));
        // The switch takes effect on the next command. Each language counts its own headlines, so
        // the Russian one is number 1 although three English ones were posted before it.
        QCOMPARE(client.ask("OPT language rus"), QByteArray("OK"));
        client.send("HISN 10");
        QCOMPARE(client.block(), (QList<QByteArray>{"0000000001 09:30:00 01/03/2010 0 0 Russian"}));
    }

    // New headlines stream only to a client that sent STAR, in its language.
    void newsStream()
    {
        m_news->createNewsContainer("eng");
        m_news->createNewsContainer("rus");
        ScriptedLineClient english, russian;
        QVERIFY(newsLogin(english));
        QVERIFY(newsLogin(russian));
        QCOMPARE(russian.ask("OPT language rus"), QByteArray("OK"));
        // Gets number 1 but is not sent later, so the first line the English client reads after
        // STAR is number 2.
        m_news->postNews("eng", RawNews{"Before star", "", false, false});
        QCOMPARE(english.ask("STAR"), QByteArray("OK"));
        QCOMPARE(russian.ask("STAR"), QByteArray("OK"));
        m_news->postNews("eng", RawNews{"Streamed", "", false, true});
        m_news->postNews("rus", RawNews{"Novosti", "", false, false});
        QCOMPARE(english.line(), QByteArray("0000000002 09:30:00 01/03/2010 1 0 Streamed"));
        QCOMPARE(russian.line(), QByteArray("0000000001 09:30:00 01/03/2010 0 0 Novosti"));
        // The next line is the answer to HELO, so the Russian headline was not sent to the English
        // client.
        QCOMPARE(english.ask("HELO"), QByteArray("OK"));
        QCOMPARE(english.ask("STOP"), QByteArray("OK"));
    }

    void busyPortIsReported()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        // init() does not reset this field, so it is cleared here before the wait for a new
        // report.
        m_host.errorPort = 0;
        // The server is already listening when its port is changed. It must try the new one, fail
        // because the holder has it, and report that number to the host from its own thread.
        m_rtServer->setPort(holder.serverPort());
        QTRY_COMPARE_WITH_TIMEOUT(m_host.errorPort.load(), unsigned(holder.serverPort()), 10000);
    }
};

// No widgets are used, so an application object without a user interface is enough.
QTEST_GUILESS_MAIN(TestServers)
#include "tst_servers.moc"
