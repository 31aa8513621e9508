// The server side of the network library on loopback: listening, accepting
// and sweeping connections, the line protocol's framing and command states,
// options, keep-alive, the streaming jobs, and output written from several
// threads or waiting for a slow peer.
#include "modkit/net/forexdconnection.h"
#include "modkit/net/nettimings.h"
#include "modkit/net/serverbase.h"
#include "modkit/net/simpleconnection.h"
#include "modkit/net/workingthread.h"

#include "scriptedlineclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace fx_common;

namespace {

// A line-protocol connection with four extra words: ECHO, LINES, PAIRS and SET. Each word is
// served by a command object that is a member of the connection and keeps a reference back to it,
// so a command lives as long as its connection and no longer.
class EchoConnection : public ForexDConnection
{
public:
    class Echo : public BlockAnswerCommand
    {
    public:
        explicit Echo(EchoConnection& connection) : BlockAnswerCommand(connection, false, -1) {}
        // Turns each word after the command into one line of the answer block. "ECHO xxx" is
        // therefore answered by "OK", then "xxx", then the closing ".", which is the sequence
        // lineLengthLimits reads back.
        bool fillData(const Tokens& arguments, std::list<std::string>& lines) override
        {
            lines.assign(arguments.begin(), arguments.end());
            return true;
        }
    };
    class Lines : public BlockCommand
    {
    public:
        explicit Lines(EchoConnection& connection) : BlockCommand(connection, true) {}
        // The tests read blockLines as soon as they have read the answer, so the count has to be
        // stored here, before the method returns.
        bool onBlockReceived(const std::list<std::string>& lines) override
        {
            static_cast<EchoConnection&>(text()).blockLines = int(lines.size());
            return true;
        }
    };
    class Pairs : public SplitBlockCommand
    {
    public:
        explicit Pairs(EchoConnection& connection) : SplitBlockCommand(connection, true, 2) {}
        // Runs only for a block whose lines all split into two words. The refused blocks in
        // blocks_data expect blockLines to be still -1, which shows that a bad block never gets
        // this far.
        bool onBlockReceived(const std::list<Tokens>& lines) override
        {
            static_cast<EchoConnection&>(text()).blockLines = int(lines.size());
            return true;
        }
    };
    class KeepaliveCheck : public Options::CustomValidator<unsigned int>
    {
    public:
        using Options::CustomValidator<unsigned int>::operator();
        // Both bounds are inclusive: 10 and 300 pass, 9 is refused. The using-declaration above
        // keeps the base class's other overloads visible, which this override would otherwise
        // hide.
        bool operator()(unsigned int value) override { return value >= 10 && value <= 300; }
    };
    // A job that writes one fixed line when the worker gets to it. It holds its own copy of the
    // text, because the caller's string may be gone by the time the job runs.
    class PostLine : public StarOnlyJob
    {
    public:
        PostLine(EchoConnection& connection, const std::string& line) : StarOnlyJob(connection), m_line(line) {}
        // The cast is valid because the constructor accepts nothing but an EchoConnection,
        // although the base class stores the connection under a more general type.
        void doJob() override { static_cast<EchoConnection&>(m_connection).writeLine(m_line); }

    private:
        std::string m_line;
    };

    // Writes the order in which the worker ran it among all stamped jobs.
    class StampLine : public StarOnlyJob
    {
    public:
        // The counter is held by reference so that jobs of several connections draw from one
        // sequence. It must outlive each queued job.
        StampLine(EchoConnection& connection, std::atomic<int>& counter) : StarOnlyJob(connection), m_counter(counter)
        {
        }
        void doJob() override
        {
            // The post-increment writes the value from before the step, so the first job to run
            // writes 0. The increment is atomic, so no two jobs can write the same number.
            static_cast<EchoConnection&>(m_connection).writeLine(std::to_string(m_counter++));
        }

    private:
        std::atomic<int>& m_counter;
    };

    EchoConnection(WorkingThread& thread, const std::shared_ptr<FxServerSocket>& socket, Owner& owner)
        : ForexDConnection(thread, socket, owner, "OK test server"), m_echo(*this), m_lines(*this), m_pairs(*this)
    {
        m_options.values()[KEEPALIVE] = "120";
        // This option gets no validator, and SET refuses such an option, as the row "option
        // without validator" expects. Its value is therefore put straight into the map here.
        m_options.values()["fixed"] = "1";
        m_options.setValidator(KEEPALIVE, std::make_shared<KeepaliveCheck>());
        // The table stores plain pointers to members of this object, so no entry may be used after
        // the connection is destroyed.
        m_keepaliveState["ECHO"] = &m_echo;
        m_keepaliveState["LINES"] = &m_lines;
        m_keepaliveState["PAIRS"] = &m_pairs;
        m_keepaliveState["SET"] = &m_set;
    }
    // Handles SET with exactly two arguments. Since '=' separates words just as a blank does, "SET
    // keepalive 200" and "SET fixed=2" both arrive here as a name and a value.
    class Set : public OneLineCommandState
    {
    public:
        explicit Set(EchoConnection& connection) : OneLineCommandState(connection, true, 2) {}
        using OneLineCommandState::processCommand;
        // Indexing arguments 0 and 1 relies on the count of 2 given to the base class. "SET a" has
        // one argument and is answered with BAD.
        bool processCommand(const Tokens& arguments) override
        {
            // A false result becomes "BAD unknown command: " followed by the whole line, so a
            // refused value and an unknown word look the same to the client.
            return static_cast<EchoConnection&>(text()).options().setOption(arguments[0], arguments[1]);
        }
    };

    // Stays at -1 until a block handler has run, which tells "no block accepted" from an empty
    // block. It is atomic because the worker writes it while the test thread reads it.
    std::atomic<int> blockLines{-1};

private:
    Echo m_echo;
    Lines m_lines;
    Pairs m_pairs;
    Set m_set{*this};
};

// Remembers the connections it opened so that a test can reach the server's end of a client. It
// keeps weak pointers: a strong one would hold a closed connection alive and spoil the tests that
// wait for it to go.
class EchoServer : public ServerBase
{
public:
    EchoServer(WorkingThread& thread, unsigned port, unsigned limit) : ServerBase(thread, port, 16, limit) {}

    // Returns the connections still alive, in the order they were opened. The caller gets strong
    // pointers, so what it received cannot vanish while it is being used, but it also keeps those
    // connections alive until it lets go.
    std::vector<std::shared_ptr<EchoConnection>> accepted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::shared_ptr<EchoConnection>> live;
        for (auto& weak : m_accepted)
            if (auto connection = weak.lock())
                live.push_back(connection);
        return live;
    }
    // Takes no lock of its own because accepted() already does, and a std::mutex must not be
    // locked twice by one thread. Gives null when no connection is alive.
    std::shared_ptr<EchoConnection> last()
    {
        auto live = accepted();
        return live.empty() ? nullptr : live.back();
    }
    // Counts reported errors. The busy-port tests wait for it to reach 1, which proves that an
    // attempt to listen has failed before they free the port.
    std::atomic<int> errors{0};

protected:
    std::shared_ptr<ServerConnectionBase> openConnection(const std::shared_ptr<FxServerSocket>& socket,
                                                         WorkingThread& thread,
                                                         ServerConnectionBase::Owner& owner) override
    {
        auto connection = std::make_shared<EchoConnection>(thread, socket, owner);
        // The lock covers only the list, which the test thread may be reading through accepted()
        // at the same moment.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepted.push_back(connection);
        return connection;
    }
    void onServerError() override { ++errors; }

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<EchoConnection>> m_accepted;
};

// A raw connection that keeps what it receives and notes a close.
class RawConnection : public SimpleConnection
{
public:
    using SimpleConnection::SimpleConnection;
    void _stop() override { m_valid = false; }
    bool _cron() override { return false; }
    bool isValid() const override { return m_valid.load(); }
    void onError(int) override { m_valid = false; }
    // Takes at most 256 bytes a call and adds up what was read, so the total is right even if the
    // bytes come in several pieces: "abc" ends at 3 however it is split.
    void onDataReceived(const FxInDataStreamPtr& stream) override
    {
        char buffer[256];
        received += int(stream->readData(buffer, sizeof(buffer)));
    }
    // The owner is told last, when the connection is already marked invalid and has released its
    // stream, so the server never handles a connection that still looks usable.
    void onConnectionClosed() override
    {
        closedByPeer = true;
        m_valid = false;
        releaseStream();
        owner().onConnectionClosed(*this);
    }
    std::atomic<int> received{0};
    std::atomic<bool> closedByPeer{false};

private:
    std::atomic<bool> m_valid{true};
};

// Opens RawConnections and remembers only the newest one, weakly. Port 0 lets the system choose a
// free port, which the test then reads from listeningPort().
class RawServer : public ServerBase
{
public:
    explicit RawServer(WorkingThread& thread) : ServerBase(thread, 0, 16, 10) {}
    std::shared_ptr<RawConnection> last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last.lock();
    }

protected:
    std::shared_ptr<ServerConnectionBase> openConnection(const std::shared_ptr<FxServerSocket>& socket,
                                                         WorkingThread& thread,
                                                         ServerConnectionBase::Owner& owner) override
    {
        auto connection = std::make_shared<RawConnection>(thread, owner, socket, FxInDataStream::RawMode);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = connection;
        return connection;
    }

private:
    std::mutex m_mutex;
    std::weak_ptr<RawConnection> m_last;
};

// A connection that has no duty of its own, and a full server whose
// connections may make room once they are a while old: only the server's
// due time can bring it back to its listener.
class AgingConnection : public RawConnection
{
public:
    using RawConnection::RawConnection;
    // Reports that the connection never needs a wake-up itself, so a worker that wakes in time
    // must have done so for the server's msUntilRoom().
    int64_t msUntilDue() override { return kNoDuty; }
    QElapsedTimer age;
};

class AgingServer : public ServerBase
{
public:
    // The limit of one connection means that a second client always finds the server full while
    // the first is connected.
    AgingServer(WorkingThread& thread, int64_t roomAfterMs) : ServerBase(thread, 0, 16, 1), m_roomAfterMs(roomAfterMs)
    {
    }
    std::shared_ptr<AgingConnection> last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last.lock();
    }
    std::atomic<int> accepted{0};

protected:
    std::shared_ptr<ServerConnectionBase> openConnection(const std::shared_ptr<FxServerSocket>& socket,
                                                         WorkingThread& thread,
                                                         ServerConnectionBase::Owner& owner) override
    {
        auto connection = std::make_shared<AgingConnection>(thread, owner, socket, FxInDataStream::RawMode);
        // The timer must run before the server can ask for the connection's age, as the elapsed
        // time of a timer that was never started is undefined.
        connection->age.start();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = connection;
        // Raised only after m_last is set, so a test that has seen the count go up is sure to get
        // the new connection from last().
        ++accepted;
        return connection;
    }
    // Derived from msUntilRoom() so that the yes-or-no answer and the announced waiting time
    // follow one rule.
    bool mayMakeRoom(const ServerConnectionBase& connection) const override { return msUntilRoom(connection) == 0; }
    // The time left until the connection is old enough, never below zero. With 300 ms, an age of
    // 120 gives 180 and an age of 350 gives 0, not -50. The cast holds because openConnection()
    // creates nothing but AgingConnections.
    int64_t msUntilRoom(const ServerConnectionBase& connection) const override
    {
        const auto& aging = static_cast<const AgingConnection&>(connection);
        return std::max<int64_t>(0, m_roomAfterMs - aging.age.elapsed());
    }

private:
    const int64_t m_roomAfterMs;
    std::mutex m_mutex;
    std::weak_ptr<AgingConnection> m_last;
};

} // namespace

// Each test function, and each data row, gets a fresh worker from init() and usually a server from
// startServer(), then talks to it through real sockets. The server runs on the worker's thread, so
// the tests wait with the QTRY macros for what it does, or read an answer that proves it was done.
class TestServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<WorkingThread> m_thread;
    std::shared_ptr<EchoServer> m_server;

    // With port 0 the call waits until the worker has really opened a port, so port() is valid
    // afterwards. With a given port it returns at once, because the busy-port tests pass one that
    // cannot be opened yet.
    void startServer(unsigned port = 0, unsigned limit = 100)
    {
        m_server = std::make_shared<EchoServer>(*m_thread, port, limit);
        m_thread->registerClient(m_server);
        m_thread->startWork();
        if (port == 0)
            QTRY_VERIFY_WITH_TIMEOUT(m_server->listeningPort() != 0, 10000);
    }
    quint16 port() const { return quint16(m_server->listeningPort()); }
    // Counts the entries in Linux's list of this process's open descriptors. The number includes
    // files that have nothing to do with the test, so it only means something against an earlier
    // count.
    static int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).count()); }
    // The order of the chain matters: the greeting has to be read before USER is sent, or it would
    // be taken for the answer to USER.
    bool loggedIn(ScriptedLineClient& client)
    {
        return client.connectTo(port()) && client.line() == "OK test server" && client.ask("USER me secret") == "OK";
    }

private slots:
    void initTestCase()
    {
        // Home and working directory both point into the temporary directory, so files looked up
        // or written relative to either stay out of the user's own.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        QDir::setCurrent(m_dir.path());
        // In seconds. The tests with a busy port allow ten seconds for the listener to succeed, so
        // the retry has to come well within that.
        netTimings().retryDelay = 1;
    }
    void init()
    {
        netTimings().clockSkew = 0;
        // The worker is created but not started. A test can still replace it with one that has
        // other pauses, as fullServerLooksAgainWhenRoomIsDue() does, before anything is registered
        // with it.
        m_thread.reset(new WorkingThread("Th_servertest", 50, 10, QThread::NormalPriority));
    }
    void cleanup()
    {
        // The worker stops first, so nothing runs on the server while it is released. The server
        // goes before the thread because it was built with a reference to it. Some tests have
        // stopped the worker already, so this may be the second call.
        m_thread->stopWork(0);
        m_server.reset();
        m_thread.reset();
        netTimings().clockSkew = 0;
    }

    void answersByState_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("login with two words") << false << QByteArray("USER me secret") << QByteArray("OK");
        QTest::newRow("login with one word")
            << false << QByteArray("USER me") << QByteArray("BAD invalid login or password");
        // '=' separates words, so this login has three of them, "a", "b" and "secret", and is
        // refused for its count just as one word is.
        QTest::newRow("'=' splits a login")
            << false << QByteArray("USER a=b secret") << QByteArray("BAD invalid login or password");
        QTest::newRow("command before login") << false << QByteArray("LOPT") << QByteArray("BAD unknown command: LOPT");
        // There is no text to repeat, so the answer ends without the colon that the other refusals
        // have.
        QTest::newRow("empty line") << false << QByteArray("") << QByteArray("BAD unknown command");
        QTest::newRow("case matters") << true << QByteArray("echo a") << QByteArray("BAD unknown command: echo a");
        QTest::newRow("blanks before a word") << true << QByteArray("   SET keepalive 200") << QByteArray("OK");
        // One below the lowest value KeepaliveCheck accepts.
        QTest::newRow("option refused") << true << QByteArray("SET keepalive 9")
                                        << QByteArray("BAD unknown command: SET keepalive 9");
        QTest::newRow("option without validator")
            << true << QByteArray("SET fixed=2") << QByteArray("BAD unknown command: SET fixed=2");
        QTest::newRow("stop before star") << true << QByteArray("STOP") << QByteArray("BAD You have not started");
        QTest::newRow("wrong argument count")
            << true << QByteArray("SET a") << QByteArray("BAD unknown command: SET a");
        QTest::newRow("lone LF is no line end") << true << QByteArray("ECHO a\nb") << QByteArray("OK");
    }
    void answersByState()
    {
        QFETCH(bool, login);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answer);
        startServer();
        ScriptedLineClient client;
        if (login) {
            QVERIFY(loggedIn(client));
        } else {
            QVERIFY(client.connectTo(port()));
            QCOMPARE(client.line(), QByteArray("OK test server"));
        }
        QCOMPARE(client.ask(command), answer);
    }

    // The length counts the whole command without its line end. The rows at 197 and 198 mark the
    // exact border between accepted and refused.
    void lineLengthLimits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("197 characters") << 197 << true;
        QTest::newRow("198 characters") << 198 << false;
        QTest::newRow("213 characters") << 213 << false;
    }
    void lineLengthLimits()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        // "ECHO " takes 5 characters, so a length of 197 leaves a word of 192.
        const QByteArray line = "ECHO " + QByteArray(length - 5, 'x');
        const QByteArray answer = client.ask(line);
        QCOMPARE(answer, accepted ? QByteArray("OK") : QByteArray("BAD command too long"));
        if (accepted)
            QCOMPARE(client.line(), QByteArray(length - 5, 'x'));
        if (accepted)
            QCOMPARE(client.line(), QByteArray("."));
        // the connection goes on either way
        QCOMPARE(client.ask("STOP"), QByteArray("BAD You have not started"));
    }

    void fullBufferWithoutLineEndCloses()
    {
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        // Four bytes more than the stream holds and no line end among them. Unlike a line that is
        // merely too long, there is no point from which the server could read on, so it closes the
        // connection.
        client.sendRaw(QByteArray(ForexDConnection::kStreamMaximum + 4, 'y'));
        QVERIFY(client.waitClosedByPeer());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), size_t(0), 10000);
    }

    void twoCommandsInOneSegment()
    {
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        // Both commands go out in one write and nothing follows. The second is answered only if
        // the server goes on to what is left in its buffer without waiting for more data.
        client.sendRaw("STOP\r\nLOPT\r\n");
        QCOMPARE(client.line(), QByteArray("BAD You have not started"));
        const QList<QByteArray> options = client.block();
        // The two options are those set in the EchoConnection constructor. Their order is left
        // open, so the checks only look for each of them.
        QCOMPARE(options.size(), 2);
        QVERIFY(options.contains("keepalive=120"));
        QVERIFY(options.contains("fixed=1"));
    }

    // The last column is the number of lines the handler must have seen, or -1 if it must not have
    // been called. In the first row the empty line counts, so "a b", "" and "c" make 3.
    void blocks_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("lines");
        QTest::newRow("plain block keeps empty lines")
            << QByteArray("LINES") << QByteArray("a b\r\n\r\nc\r\n.\r\n") << QByteArray("OK") << 3;
        QTest::newRow("blanks before the end")
            << QByteArray("LINES") << QByteArray("a\r\n   .\r\n") << QByteArray("OK") << 1;
        QTest::newRow("end with more words")
            << QByteArray("LINES") << QByteArray("a\r\n. x y\r\n") << QByteArray("OK") << 1;
        QTest::newRow("split block") << QByteArray("PAIRS") << QByteArray("a b\r\nc=d\r\n.\r\n") << QByteArray("OK")
                                     << 2;
        // An empty line splits into no words instead of two, which spoils the whole block even
        // though its first line was good.
        QTest::newRow("split block with an empty line")
            << QByteArray("PAIRS") << QByteArray("a b\r\n\r\n.\r\n") << QByteArray("BAD unknown command: PAIRS") << -1;
        QTest::newRow("split block with a short line")
            << QByteArray("PAIRS") << QByteArray("a b\r\nc\r\n.\r\n") << QByteArray("BAD unknown command: PAIRS") << -1;
    }
    void blocks()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        QFETCH(int, lines);
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        client.sendRaw(command + "\r\n" + body);
        // The block's answer is the first line to come back, so the server says nothing on
        // receiving the command word itself.
        QCOMPARE(client.line(), answer);
        QCOMPARE(m_server->last()->blockLines.load(), lines);
    }

    void overlongBlockCloses_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain block") << QByteArray("LINES") << QByteArray("a b\r\n");
        QTest::newRow("split block") << QByteArray("PAIRS") << QByteArray("a b\r\n");
    }
    void overlongBlockCloses()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, line);
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        // Exactly the permitted number of lines, which must still be accepted once the closing "."
        // arrives.
        client.sendRaw(command + "\r\n" + line.repeated(int(FxTextConnection::kMaxBlockLines)));
        client.sendRaw(".\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        // One line over the limit, on the same connection, so the count has to start again for
        // each block. No closing "." is sent: the server must give up at the extra line, not at
        // the block's end.
        client.sendRaw(command + "\r\n" + line.repeated(int(FxTextConnection::kMaxBlockLines) + 1));
        QVERIFY(client.waitClosedByPeer());
        // the other connections go on
        ScriptedLineClient other;
        QVERIFY(loggedIn(other));
    }

    // A closed peer leaves the list at once, not at its idle time-out.
    void peerCloseIsNoticedAtOnce()
    {
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        QCOMPARE(m_server->connectionCount(), size_t(1));
        client.close();
        // Ten seconds is far below the keep-alive of 120 s that the connection starts with, so an
        // idle time-out cannot make this pass.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), size_t(0), 10000);
    }

    // A peer that closes with part of a line sent ends its connection too:
    // the server's end of each is closed, none stays in CLOSE-WAIT.
    void peerClosingMidLineIsClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("half a command") << QByteArray("ECHO hal");
        QTest::newRow("a line, then half of one") << QByteArray("STOP\r\nECHO x");
        // A carriage return alone does not end a line, so the server is still waiting for the line
        // feed when the peer goes away.
        QTest::newRow("a lone carriage return") << QByteArray("ECHO a\r");
    }
    void peerClosingMidLineIsClosed()
    {
        QFETCH(QByteArray, sent);
        startServer();
        // Both counts are taken once the server is listening, so they already include the listener
        // and the server's own record. Whatever is above them at the end was left by the peers.
        const int before = openDescriptors();
        const size_t clients = m_thread->clientCount();
        const int peers = 40;
        for (int i = 0; i < peers; ++i) {
            QTcpSocket peer;
            peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port());
            QVERIFY(peer.waitForConnected(10000));
            // Waits for the greeting, which proves that the server has accepted this peer before
            // the peer starts to leave.
            QVERIFY(peer.waitForReadyRead(10000));
            peer.write("USER me secret\r\n" + sent);
            QVERIFY(peer.waitForBytesWritten(10000));
            peer.disconnectFromHost();
            // The disconnect may already be complete when the call returns, and
            // waitForDisconnected() fails on a socket that is unconnected.
            if (peer.state() != QAbstractSocket::UnconnectedState)
                QVERIFY(peer.waitForDisconnected(10000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), size_t(0), 20000);
        // Less is allowed as well as equal, since a descriptor unrelated to the peers may have
        // been closed meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(openDescriptors() <= before, 20000);
        // Nor does the worker thread keep a record of any of them until its
        // slow sweep.
        QTRY_COMPARE_WITH_TIMEOUT(m_thread->clientCount(), clients, 20000);
        // the port still serves
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
    }

    void streamingJobs()
    {
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        auto connection = m_server->last();
        QVERIFY(connection);
        // logged in without streaming: the job is dropped for good
        connection->addJob(new EchoConnection::PostLine(*connection, "early"));
        // The queue must be empty before STAR is sent. A job still waiting at that moment could be
        // run as part of the stream, and "early" would come before "live 1".
        QTRY_COMPARE_WITH_TIMEOUT(connection->queuedJobs(), size_t(0), 10000);
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        connection->addJob(new EchoConnection::PostLine(*connection, "live 1"));
        connection->addJob(new EchoConnection::PostLine(*connection, "live 2"));
        QCOMPARE(client.line(), QByteArray("live 1"));
        QCOMPARE(client.line(), QByteArray("live 2"));
        // while streaming other words are ignored, QUIT included
        client.send("STAR");
        client.send("QUIT");
        // The next line received is the OK for STOP, so neither the second STAR nor the QUIT was
        // answered, and the QUIT did not close the connection.
        QCOMPARE(client.ask("STOP"), QByteArray("OK"));
        QCOMPARE(client.ask("QUIT"), QByteArray("OK"));
        QVERIFY(client.waitClosedByPeer());
    }

    // The last guard against a text that reached a protocol line with a line
    // end in it: the line is refused whole, the connection goes on.
    void lineWithALineEndIsRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("forged block end") << QByteArray("EUR\r\n.\r\nUSER");
        QTest::newRow("bare carriage return") << QByteArray("a\rb");
        QTest::newRow("bare line feed") << QByteArray("a\nb");
        QTest::newRow("line end last") << QByteArray("a\r\n");
    }
    void lineWithALineEndIsRefused()
    {
        QFETCH(QByteArray, line);
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        auto connection = m_server->last();
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));
        connection->addJob(new EchoConnection::PostLine(*connection, line.toStdString()));
        // The same text is also written directly from the test's thread, so the refusal is checked
        // outside a job as well as inside one.
        connection->writeLine(line.constData());
        connection->addJob(new EchoConnection::PostLine(*connection, "after"));
        // If any piece of the refused text had been sent, it would be read here in place of
        // "after".
        QCOMPARE(client.line(), QByteArray("after"));
        QCOMPARE(client.ask("STOP"), QByteArray("OK"));
    }

    // Two connections with work queued: the second's jobs run in the first
    // pass beside a bounded share of the first's, not after all of them.
    void busyConnectionsBothProgress()
    {
        startServer();
        ScriptedLineClient first, second;
        QVERIFY(loggedIn(first));
        QCOMPARE(first.ask("STAR"), QByteArray("OK"));
        QVERIFY(loggedIn(second));
        QCOMPARE(second.ask("STAR"), QByteArray("OK"));
        // The first client had logged in before the second connected, so index 0 is the first and
        // index 1 the second.
        const auto connections = m_server->accepted();
        QCOMPARE(int(connections.size()), 2);
        std::atomic<int> order{0};
        const int many = 2000;
        {
            // Held, the worker cannot run either connection's jobs while they are queued.
            QMutexLocker holdFirst(&connections[0]->stateMutex());
            QMutexLocker holdSecond(&connections[1]->stateMutex());
            for (int i = 0; i < many; ++i)
                connections[0]->addJob(new EchoConnection::StampLine(*connections[0], order));
            for (int i = 0; i < 5; ++i)
                connections[1]->addJob(new EchoConnection::StampLine(*connections[1], order));
        }
        // The bound leaves room for two shares of the first connection's jobs. After 2 *
        // kJobsPerPass of those and four of its own, the second's last job is stamped 2 *
        // kJobsPerPass + 4, just inside. Had the whole first queue gone ahead, the stamps would be
        // 2000 to 2004.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(second.line().toInt() < int(StateBasedServerConnection::kJobsPerPass) * 2 + 5,
                     "the second connection waited for the first one's whole queue");
        // Starts below the lowest stamp, which is 0. The stamps may have gaps where the other
        // connection's jobs ran, but they must rise, so one connection's jobs keep their order.
        // Reading all 2000 lines also shows that no job is left that still uses the counter.
        int last = -1;
        for (int i = 0; i < many; ++i) {
            const int stamp = first.line().toInt();
            QVERIFY(stamp > last);
            last = stamp;
        }
    }

    void keepaliveEndsASilentClient()
    {
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        // each line restarts the count: silent for less than twice the
        // keep-alive (120 s) twice in a row, the client stays
        netTimings().clockSkew = 180;
        QCOMPARE(client.ask("STOP"), QByteArray("BAD You have not started"));
        netTimings().clockSkew = 360;
        QCOMPARE(client.ask("STOP"), QByteArray("BAD You have not started"));
        // The server may stamp the second line a moment after its answer
        // has gone out, with whatever clock it reads then: the clock keeps
        // moving on while the test waits, as a silent minute would.
        netTimings().clockSkew = 360 + 300;
        // The macro evaluates its condition again and again, and the comma expression moves the
        // clock on by 300 s before each look at the count. Even if the last line was stamped with
        // the clock of one look, the next look is 300 s later and over the limit. The outer
        // parentheses keep the comma from splitting the macro's argument.
        QTRY_VERIFY_WITH_TIMEOUT((netTimings().clockSkew += 300, m_server->connectionCount() == 0), 30000);
        QVERIFY(client.waitClosedByPeer());
    }

    void connectionLimit()
    {
        // A descriptor numbered FD_SETSIZE or higher does not fit into the set that select() works
        // on, so a request for 6000 connections has to be cut down. This server is never
        // registered with the worker; only its limit is read.
        QVERIFY(EchoServer(*m_thread, 0, 6000).connectionLimit() < unsigned(FD_SETSIZE));
        startServer(0, 1);
        ScriptedLineClient first;
        QVERIFY(loggedIn(first));
        ScriptedLineClient second;
        QVERIFY(second.connectTo(port()));
        // The connect succeeds because the system completes it for a listening port before the
        // server accepts. The missing greeting is what shows that the server has not taken the
        // client.
        QCOMPARE(second.line(500), QByteArray("<none>"));
        first.close();
        // The waiting client is served on the connection it already has, without connecting again.
        QCOMPARE(second.line(), QByteArray("OK test server"));
    }

    // A full server whose only connection may make room later, with no
    // other traffic and a worker that would otherwise sleep for an hour:
    // the newcomer is taken once the room is due, not at the next sweep.
    void fullServerLooksAgainWhenRoomIsDue()
    {
        m_thread.reset(new WorkingThread("Th_servertest", 3600 * 1000, 10, QThread::NormalPriority));
        auto server = std::make_shared<AgingServer>(*m_thread, 300);
        m_thread->registerClient(server);
        m_thread->startWork();
        QTRY_VERIFY_WITH_TIMEOUT(server->listeningPort() != 0, 10000);
        QTcpSocket first;
        first.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(server->listeningPort()));
        QVERIFY(first.waitForConnected(5000));
        // The first client must have been accepted before the second connects, or the server would
        // not be full when the second arrives.
        QTRY_COMPARE_WITH_TIMEOUT(server->accepted.load(), 1, 10000);
        // The strong pointer keeps the object alive after the server has dropped it, so that
        // isValid() can still be asked below.
        const std::shared_ptr<AgingConnection> older = server->last();
        QVERIFY(older);
        QTcpSocket second;
        second.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(server->listeningPort()));
        QVERIFY(second.waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server->accepted.load(), 2, 20000);
        QVERIFY(!older->isValid());
        // Two were accepted but one remains: the older connection was given up for the newer, and
        // the limit of one still holds.
        QCOMPARE(server->connectionCount(), size_t(1));
        m_thread->stopWork(0);
    }

    // The retry is a deadline of the listener's own: a worker whose idle
    // pause outlasts the test still wakes for it.
    void busyPortIsRetried_data()
    {
        QTest::addColumn<unsigned>("idlePauseMs");
        QTest::newRow("short idle pause") << 50u;
        // Ten minutes, against the ten seconds the test waits. Only a wake-up for the retry itself
        // can let this row pass.
        QTest::newRow("idle pause beyond the test") << 600000u;
    }

    void busyPortIsRetried()
    {
        QFETCH(unsigned, idlePauseMs);
        m_thread.reset(new WorkingThread("Th_servertest", idlePauseMs, 10, QThread::NormalPriority));
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const quint16 busy = holder.serverPort();
        startServer(busy);
        // The port is freed only after a failed attempt, so the success that follows must come
        // from a retry.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->errors.load() >= 1, 10000);
        QVERIFY(!m_server->isListening());
        holder.close();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->isListening(), 10000);
        ScriptedLineClient client;
        QVERIFY(client.connectTo(busy));
        QCOMPARE(client.line(), QByteArray("OK test server"));
    }

    // A worker asleep until an hour-long retry measures again when the
    // library's clock is moved past it. Its pauses after work and when idle
    // both outlast the test, so only the move can wake it.
    void movedClockWakesASleepingWorker()
    {
        const unsigned activeSleep = netTimings().activeSleepMs;
        // The worker reads the pause: it has stopped before it is put back.
        auto restore = qScopeGuard([this, activeSleep] {
            m_thread->stopWork(0);
            netTimings().activeSleepMs = activeSleep;
            netTimings().retryDelay = 1;
        });
        netTimings().activeSleepMs = 600000;
        netTimings().retryDelay = 3600;
        m_thread.reset(new WorkingThread("Th_servertest", 600000, 10, QThread::NormalPriority));
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const quint16 busy = holder.serverPort();
        startServer(busy);
        netTimings().retryDelay = 1;
        QTRY_VERIFY_WITH_TIMEOUT(m_server->errors.load() >= 1, 10000);
        holder.close();
        // One second past the retry delay of 3600 s, so the deadline is over as soon as the worker
        // measures it again.
        netTimings().clockSkew = 3601;
        QTRY_VERIFY_WITH_TIMEOUT(m_server->isListening(), 10000);
    }

    void setPortMovesAListeningServer()
    {
        startServer();
        const unsigned before = m_server->listeningPort();
        // Borrows a free port from the system and gives it back at once. The server still holds
        // its old port at this time, so the new one must be different.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const quint16 next = probe.serverPort();
        probe.close();
        m_server->setPort(next);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->listeningPort(), unsigned(next), 10000);
        QVERIFY(before != next);
        ScriptedLineClient client;
        QVERIFY(client.connectTo(next));
        QCOMPARE(client.line(), QByteArray("OK test server"));
    }

    void stopClosesEveryConnectionAndThePort()
    {
        startServer();
        const quint16 used = port();
        ScriptedLineClient a, b;
        QVERIFY(loggedIn(a));
        QVERIFY(loggedIn(b));
        m_thread->stopWork(0);
        // Checked without waiting: stopWork() has to have dropped the connections by the time it
        // returns.
        QCOMPARE(m_server->connectionCount(), size_t(0));
        QVERIFY(a.waitClosedByPeer());
        QVERIFY(b.waitClosedByPeer());
        // the port is free again at once
        QTcpServer again;
        QVERIFY(again.listen(QHostAddress(QStringLiteral("127.0.0.1")), used));
    }

    // Lines written by several threads at once arrive whole, and what the
    // slow peer could not take is sent by the worker when it can.
    void writesFromSeveralThreads()
    {
        startServer();
        ScriptedLineClient client;
        QVERIFY(loggedIn(client));
        auto connection = m_server->last();
        const int threads = 4;
        const int perThread = 20000;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            // Each writer copies the shared pointer, so the connection outlives its threads, and
            // takes its own number by value because the loop variable moves on.
            writers.emplace_back([connection, t] {
                for (int i = 0; i < perThread; ++i)
                    connection->writeLine("writer " + std::to_string(t) + " line " + std::to_string(i) +
                                          " with some padding to fill the socket");
            });
        }
        // The joins come before the test reads its first line. The 80000 lines of at least 52
        // characters are over four million bytes, so writeLine() has to keep back what the socket
        // will not take instead of waiting for the peer.
        for (std::thread& writer : writers)
            writer.join();
        std::vector<int> next(threads, 0);
        for (int n = 0; n < threads * perThread; ++n) {
            const QByteArray line = client.line();
            const QList<QByteArray> words = line.split(' ');
            // "writer", its number, "line", the line's number and the seven words of padding make
            // 11. Two lines mixed together would give another count or another first word.
            QVERIFY2(words.size() == 11 && words[0] == "writer", line.constData());
            const int t = words[1].toInt();
            // Lines of different writers may come in any mixture, but each writer's own must
            // arrive in sequence with none missing or doubled, so the next number is tracked for
            // each writer.
            QCOMPARE(words[3].toInt(), next[size_t(t)]);
            ++next[size_t(t)];
        }
    }

    void simpleConnectionWrites()
    {
        auto server = std::make_shared<RawServer>(*m_thread);
        m_thread->registerClient(server);
        m_thread->startWork();
        QTRY_VERIFY_WITH_TIMEOUT(server->listeningPort() != 0, 10000);
        ScriptedLineClient client;
        QVERIFY(client.connectTo(quint16(server->listeningPort())));
        QTRY_VERIFY_WITH_TIMEOUT(server->last() != nullptr, 10000);
        auto connection = server->last();
        client.sendRaw("abc");
        QTRY_COMPARE_WITH_TIMEOUT(connection->received.load(), 3, 10000);
        // the peer does not read: a write comes back short instead of queueing
        const std::string chunk(64 * 1024, 'z');
        unsigned long written = 0;
        // The loop ends at the first write that takes less than the full chunk. The bound of 10000
        // chunks, about 655 million bytes, only keeps the test from running on if no write ever
        // comes back short, which the check after the loop reports.
        for (int i = 0; i < 10000; ++i) {
            written = connection->writeData(chunk.data(), chunk.size());
            if (written < chunk.size())
                break;
        }
        QVERIFY(written < chunk.size());
        client.close();
        QTRY_VERIFY_WITH_TIMEOUT(connection->closedByPeer.load(), 10000);
        // Once the peer's close has been noticed a write throws, whereas a full socket only gives
        // a smaller count.
        QVERIFY_EXCEPTION_THROWN(connection->writeData("x", 1), SimpleConnectionException);
        QTRY_COMPARE_WITH_TIMEOUT(server->connectionCount(), size_t(0), 10000);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
