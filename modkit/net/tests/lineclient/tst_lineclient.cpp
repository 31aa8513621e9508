/*
 * Drives a line-protocol client through a real worker thread against scripted servers on the
 * loopback address, and checks the client's states, the lines the server received and the texts
 * delivered to the shared Receiver. Each network test configures the server first, then builds and
 * registers a client, starts the worker and polls until the expected outcome shows. Tests of the
 * answer states use an offline client instead and feed a line straight into a state on the test's
 * own thread. Timings, clock skews and the Receiver are process-wide, so init and cleanup put back
 * what a test may have changed. Long delays are crossed by moving the library's clock forward
 * rather than by waiting.
 */
#include "modkit/net/tests/common/netfixture.h"

#include "modkit/clock/deadlineclock.h"
#include "modkit/net/fxproxytester.h"
#include "modkit/net/timeoutobject.h"
#include "modkit/net/workingthread.h"
#include "modkit/testing/attemptstamps.h"

#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fx_common;

namespace {
// Handles the queued work events at once on the calling thread, without waiting for the event
// loop. A check that something was not delivered needs this first, or an event still in the queue
// would go unnoticed.
void deliverPosted()
{
    QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), QEvent::Type(WorkEvent::Type));
}

// The proxy is a port on the loopback address, so a test points it at its own scripted server. The
// connector or tester must receive these settings before the worker starts to dial.
ProxySettingsPtr proxySettings(quint16 port, const char* user)
{
    auto settings = std::make_shared<ProxySettings>();
    settings->proxy = RemoteAddress("127.0.0.1", port);
    settings->user = user;
    settings->password = "";
    settings->enabled = true;
    return settings;
}

// QCOMPARE wants both sides to have one type, while the client's states are members of different
// derived classes. Casting their addresses to this base pointer makes them comparable with
// currentState().
typedef StateBasedClient::State* StatePtr;

// Records which answer handler ran and the token its cursor was on.
class RecordingAnswer : public FxClient::OkBadReadState
{
public:
    explicit RecordingAnswer(FxClient& client) : OkBadReadState(client, 10, false) {}
    void onOK(FxClient::Tokens& tokens, FxClient::TokenIterator& cursor, const std::string&) override
    {
        record("OK", tokens, cursor);
    }
    void onBAD(FxClient::Tokens& tokens, FxClient::TokenIterator& cursor, const std::string&) override
    {
        record("BAD", tokens, cursor);
    }
    void onUnknown(FxClient::Tokens& tokens, FxClient::TokenIterator& cursor, const std::string& line) override
    {
        record("unknown", tokens, cursor);
        // The base handler runs after the recording, so its default shows up as well: it calls
        // onBAD with the cursor unmoved. The line "ok fine" therefore leaves two entries,
        // "unknown@ok" and then "BAD@ok".
        OkBadReadState::onUnknown(tokens, cursor, line);
    }
    QStringList calls;

private:
    void record(const char* handler, FxClient::Tokens& tokens, FxClient::TokenIterator& cursor)
    {
        // The end cursor must not be dereferenced, so it is written as the word "end". "OK" alone
        // gives "OK@end", while "OK 12 items" gives "OK@12".
        calls << QString("%1@%2").arg(handler,
                                      cursor == tokens.end() ? QString("end") : QString::fromStdString(*cursor));
    }
};

// A state whose entry fails, as a connect that fails at once does.
class FailingEntry : public StateBasedClient::State
{
public:
    explicit FailingEntry(StateBasedClient& client) : State(client) {}
    // The exception leaves from inside the state switch, which lets failedSwitchKeepsState see
    // what the client does with a half-made change.
    void onEnter(State*) override { throw RemoteSessionException("connectToServer"); }
};

// Hands one line to a state as the line reader does.
void receive(FxClient::LineReadState& state, const QByteArray& line)
{
    // The text, the tokens and the cursor live only as long as this call. A state may use them
    // while it handles the line but must not keep references to them.
    const std::string text = line.toStdString();
    FxClient::Tokens tokens(text, FxClient::TOKEN_SEPARATOR);
    FxClient::TokenIterator cursor = tokens.begin();
    state.onLineReceived(tokens, cursor, text);
}

// A listening socket whose accept queue is full: a further connect never completes.
class FullListener
{
public:
    // The port stays 0 unless every step succeeds, and the test checks for that before it uses the
    // listener. Nothing here calls accept, so the one connection made below keeps its place in the
    // queue for the life of the object.
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system to pick a free one.
        // getsockname then reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // A backlog of 0 keeps the accept queue as short as the system allows, so a single waiting
        // connection is enough to fill it.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 0) != 0)
            return;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // This blocking connect returns once the kernel has completed the handshake, with no
        // accept needed. After it the queue is full and a later connect stays pending.
        if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), length) != 0)
            m_port = 0;
    }
    ~FullListener()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};
} // namespace

// Holds the objects that each test gets afresh. The client is built on references to the worker
// and the connector, so both have to exist before it and be released after it.
class TestLineClientArea : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedLineServer> m_server;
    std::unique_ptr<ProxyConnector> m_connector;
    std::unique_ptr<WorkingThread> m_thread;
    std::shared_ptr<TestLineClient> m_client;
    // Registered with the worker like any client. runPasses lets a test give the worker a number
    // of turns in which something unwanted could happen before checking that it did not.
    std::shared_ptr<PassCounter> m_passes;

    // Leaves starting the worker to the caller, so that options can still be added first. The
    // server address is added before registration, because a worker that is already running may
    // start the client at once.
    void makeClient(const RemoteAddress& target)
    {
        m_client = std::make_shared<TestLineClient>(*m_thread, *m_connector);
        m_client->session()->addServer(target);
        m_thread->registerClient(m_client);
    }
    // A client without servers and without a running worker, for the answer states alone.
    void makeOfflineClient() { m_client = std::make_shared<TestLineClient>(*m_thread, *m_connector); }
    // Returns with the client idle, ready to take a job. Whatever the scripted server should do
    // during login has to be set before this call, and changes to the active state's lengths can
    // follow it.
    void startAndLogIn()
    {
        makeClient(RemoteAddress("127.0.0.1", m_server->port()));
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        enterTemporaryFolder(m_dir);
        // These short values apply to every client made later. With a keep-alive of 1 the
        // keepAlive test sees a HELO in real time, while tests that move the clock set a longer
        // length on their own client.
        netTimings().retryDelay = 1;
        netTimings().activeSleepMs = 5;
        netTimings().keepAlive = 1;
        DeliveryObject::getInstance()->m_enabled = true;
    }
    void init()
    {
        // The Receiver is one shared instance, so texts left from the previous test would satisfy
        // or spoil the counts of this one.
        Receiver::instance().texts.clear();
        m_server.reset(new ScriptedLineServer);
        m_connector.reset(new ProxyConnector(nullptr));
        m_thread.reset(new WorkingThread("Th_lines", 20, 10, QThread::LowestPriority));
        // The counter needs the new worker, so it is made after it. It is registered before the
        // worker starts, and so takes part from the first pass.
        m_passes = std::make_shared<PassCounter>(*m_thread);
        m_thread->registerClient(m_passes);
    }
    void cleanup()
    {
        // The worker stops first, so that it is no longer running passes over the clients while
        // they are released. The clients go next, then the worker and the connector they were
        // built on.
        m_thread->stopWork(10);
        m_client.reset();
        m_passes.reset();
        // The reconnect scenarios raise the delay to 30 and move both clocks. Left in place, those
        // values would carry over into the next row or test.
        netTimings().retryDelay = 1;
        netTimings().clockSkew = 0;
        clockSkews().wallStep = 0;
        m_thread.reset();
        m_connector.reset();
        m_server.reset();
        // Runs after the worker is gone, when it can post nothing more. Events still queued are
        // handled here, and the next init then clears the texts they produced.
        deliverPosted();
    }

    void login_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<bool>("reject");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("plain OK greeting") << QByteArray("OK\r\n") << false << true;
        QTest::newRow("OK with welcome text") << QByteArray("OK  welcome  here\r\n") << false << true;
        // The greeting alone decides the BAD and empty rows, since the server would accept the
        // login there. The last row turns this round: a good greeting followed by a refused login.
        QTest::newRow("BAD greeting") << QByteArray("BAD busy\r\n") << false << false;
        QTest::newRow("empty greeting") << QByteArray("\r\n") << false << false;
        QTest::newRow("login refused") << QByteArray("OK\r\n") << true << false;
    }
    void login()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(bool, reject);
        QFETCH(bool, loggedIn);
        m_server->greeting = greeting;
        m_server->rejectLogin = reject;
        makeClient(RemoteAddress("127.0.0.1", m_server->port()));
        // The spy has to exist before the worker starts, or a quick connection could be reported
        // before anything listens.
        QSignalSpy spy(&Receiver::instance(), &Receiver::delivered);
        m_thread->startWork();
        QVERIFY(spy.wait(10000));
        // The first text must be "connected" in every row, including those that fail later: the
        // connection itself succeeds and only the exchange on it goes wrong.
        QCOMPARE(spy.first().first().toString(), QString("connected"));
        // Checked for every row, so the login line has to reach the server even where the greeting
        // is BAD or empty.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("USER anonymous quillset"), 10000);
        if (loggedIn) {
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
            // The tests here see three values: 0 before the start and after a failure, 1 while
            // connecting, and 2 once logged in.
            QCOMPARE(m_client->getLogicalState(), 2);
            QCOMPARE(Receiver::instance().count("disconnected"), 0);
        } else {
            // At least one rather than exactly one, because with a retry delay of 1 the client may
            // reconnect and be turned away again while this polls.
            QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().count("disconnected") >= 1, 10000);
        }
    }

    void optionsOneByOne()
    {
        // The options state is entered by a job that carries no command of its own. It has to send
        // each option as a line of its own, in the order the options were added.
        m_server->greeting = "OK\r\n";
        makeClient(RemoteAddress("127.0.0.1", m_server->port()));
        m_client->options.addOption("lang", "en");
        m_client->options.addOption("depth", "5");
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        m_client->addJob(new FxClient::StateJob<TestLineClient, TestLineClient::Options>(*m_client, m_client->options));
        // Waiting for the last option comes first. The client is idle before it takes up the job
        // too, so a check for idle alone could pass before anything was sent.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("depth=5"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        // mid(1) skips the login line and leaves just the options to compare.
        QCOMPARE(m_server->lines.mid(1), QStringList({"lang=en", "depth=5"}));
    }

    void emptyOptionsMoveOn()
    {
        // With no options added there is no answer to wait for, so the options state must leave by
        // itself. If it stayed, the block job queued behind it would not get its turn.
        startAndLogIn();
        m_client->addJob(
            new TestLineClient::CommandJob<TestLineClient::Options>(*m_client, m_client->options, nullptr));
        // Nothing is sent; the block job behind it runs from idle again.
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*m_client, m_client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:OK|EURUSD 1.1|"), 10000);
        // The full list of lines proves that the empty job sent nothing: the login is followed
        // directly by the block command.
        QCOMPARE(m_server->lines, QStringList({"USER anonymous quillset", "LIST"}));
    }

    void blockRead()
    {
        // The same answer is read twice, first with its OK line kept as part of the block and then
        // with that line taken off. The two delivered texts differ, so the second wait cannot be
        // met by the text of the first read.
        startAndLogIn();
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*m_client, m_client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:OK|EURUSD 1.1|"), 10000);
        // The client must be idle again before m_okFirst changes, or the flag could switch while
        // the worker is still reading the first block.
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        // With OK-first the answer's OK is consumed.
        m_client->block.m_okFirst = true;
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*m_client, m_client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:EURUSD 1.1|"), 10000);
    }

    // Lines that stream in before the keep-alive's OK reach the active state in order.
    void keepAlive()
    {
        // The server sends these lines ahead of its answer to HELO, so they arrive while the
        // client is waiting for that answer. They must be passed on as data rather than be taken
        // for the answer or lost.
        m_server->helloPrefix = "DATA 1\r\nDATA 2\r\nDATA 3\r\n";
        startAndLogIn();
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Active>(*m_client, m_client->active, "STAR"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("HELO"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("line:DATA 3"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->active), 10000);
        const QStringList& texts = Receiver::instance().texts;
        // The keep-alive is short and may repeat, which would deliver the three lines again.
        // Comparing three texts from the first match on checks the order within one round without
        // fixing the number of rounds.
        const int first = texts.indexOf("line:DATA 1");
        QVERIFY(first >= 0);
        QCOMPARE(texts.mid(first, 3), QStringList({"line:DATA 1", "line:DATA 2", "line:DATA 3"}));
        QVERIFY(!texts.contains("line:OK streaming"));
        QCOMPARE(Receiver::instance().count("disconnected"), 0);
    }

    // The proxy's answer ends with an empty line; bytes behind it belong to the protocol.
    void proxyTunnelAccepted()
    {
        m_server->proxyMode = true;
        // The protocol's greeting is sent in one piece with the proxy's headers. A client that
        // threw away what it had read behind the empty line would wait for a greeting that had
        // already come.
        m_server->proxyAnswer =
            "HTTP/1.0 200 Connection established\r\nProxy-agent: fake\r\nVia: test\r\n\r\nOK welcome\r\n";
        m_connector->setSettings(proxySettings(m_server->port(), "alice"));
        // This address is not dialled. The connection goes to the proxy's port, and the target
        // appears in the CONNECT request, as the comparison below shows.
        makeClient(RemoteAddress("10.1.2.3", 4444));
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        QCOMPARE(m_server->proxyRequests.size(), 1);
        QCOMPARE(m_server->proxyRequests.first(),
                 QByteArray("CONNECT 10.1.2.3:4444 HTTP/1.0\r\nProxy-Authorization: Basic YWxpY2U6\r\n\r\n"));
        QCOMPARE(m_server->lines, QStringList({"USER anonymous quillset"}));
        QCOMPARE(m_client->getLogicalState(), 2);
    }

    void proxyTunnelRefused()
    {
        m_server->proxyMode = true;
        m_server->proxyAnswer = "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n";
        m_connector->setSettings(proxySettings(m_server->port(), ""));
        makeClient(RemoteAddress("10.1.2.3", 4444));
        m_thread->startWork();
        // The client may already have tried again by the time this is checked, hence at least one,
        // and hence the look at only the first request below.
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().count("disconnected") >= 1, 10000);
        QCOMPARE(m_server->proxyRequests.first(), QByteArray("CONNECT 10.1.2.3:4444 HTTP/1.0\r\n\r\n"));
        // After a refusal no protocol line may reach the proxy, and the client must not report a
        // connection although the TCP connection to the proxy did succeed.
        QVERIFY(m_server->lines.isEmpty());
        QVERIFY(!Receiver::instance().texts.contains("connected"));
    }

    // While the proxy has not finished its answer the client is still connecting.
    void logicalStateDuringProxyExchange()
    {
        m_server->proxyMode = true;
        // The empty line that ends the headers is left out on purpose, so the client has to stay
        // in its proxy state and wait for more.
        m_server->proxyAnswer = "HTTP/1.0 200 Connection established\r\n";
        m_connector->setSettings(proxySettings(m_server->port(), ""));
        makeClient(RemoteAddress("10.1.2.3", 4444));
        QCOMPARE(m_client->getLogicalState(), 0);
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->proxyRequests.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->proxy), 10000);
        QCOMPARE(m_client->getLogicalState(), 1);
    }

    // A retry comes a whole delay after the attempt before it, to the
    // millisecond. The server closes each connection just after the next
    // whole second of the library's clock: counted in whole seconds, the
    // failed attempt would look a second old at once and be repeated well
    // within its delay. Each attempt is stamped where the client stamps it
    // for its delay: on a loaded machine the dial may come a while later.
    void retryWaitsTheWholeDelay()
    {
        netTimings().retryDelay = 1;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Example: a connection accepted at 5300 ms gives 700, and with the 20 ms added
                // the socket closes at about 6020 ms. Counted in whole seconds, 5 has then become
                // 6 after only 720 ms.
                const int toNextSecond = int(1000 - elapsedMs() % 1000);
                // Qt's default coarse timer may be off by about 5 percent, up to 50 ms here, and
                // could fire before the second turns. The precise type keeps the 20 ms margin
                // meaningful. Naming the socket as context drops the call if the socket is
                // destroyed first.
                QTimer::singleShot(toNextSecond + 20, Qt::PreciseTimer, socket, [socket] {
                    socket->abort();
                    socket->deleteLater();
                });
            }
        });
        auto* attempts = new fxtest::CAttemptStamps;
        // The connector owns the object from here on and the raw pointer is kept just to read the
        // stamps. The swap must come before makeClient, which builds the client on the connector
        // held at that moment.
        m_connector.reset(attempts);
        // The first attempt well inside a second, not at its start.
        QTRY_VERIFY_WITH_TIMEOUT(elapsedMs() % 1000 >= 300 && elapsedMs() % 1000 < 600, 5000);
        makeClient(RemoteAddress("127.0.0.1", server.serverPort()));
        // Has to be in place before the worker starts, or the first attempt would go without a
        // stamp.
        attempts->stampFrom(*m_client->session());
        m_thread->startWork();
        // Four stamps give three gaps, and the shortest of them has to satisfy the check below.
        QTRY_VERIFY_WITH_TIMEOUT(attempts->stamps().size() >= 4, 20000);
        // To the millisecond the clock counts.
        QVERIFY2(attempts->shortestGap() >= 999, qPrintable(QString::number(attempts->shortestGap())));
    }

    // A time-out runs out only once its whole length has passed since its
    // stamp, wherever in a second the stamp fell.
    void timeOutRunsItsWholeLength_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("phase");
        // Example: a 1 s time-out stamped at 3500 ms is due at 4500 ms. Counted in whole seconds
        // it would run out at 4000 ms, after half its length, and the row stamped at 900 would
        // last barely 100 ms.
        QTest::newRow("1 s stamped mid-second") << 1 << 500;
        QTest::newRow("1 s stamped late in a second") << 1 << 900;
        QTest::newRow("2 s stamped mid-second") << 2 << 500;
    }
    void timeOutRunsItsWholeLength()
    {
        QFETCH(int, seconds);
        QFETCH(int, phase);
        // Waits for the clock to enter a window of 100 ms that starts at the wanted phase, so that
        // the stamp falls in the part of the second the row asks for.
        QTRY_VERIFY_WITH_TIMEOUT(elapsedMs() % 1000 >= phase && elapsedMs() % 1000 < phase + 100, 5000);
        // Taken before the time-out is made, so the measured span includes the whole time since
        // its stamp. Taken afterwards, it could come out a little short although the time-out was
        // right.
        const qint64 before = elapsedMs();
        TimeoutObject timeout(unsigned(seconds), true, false);
        QVERIFY(timeout.msUntilDue() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(timeout.checkTimeout(), 10000);
        const qint64 ran = elapsedMs() - before;
        QVERIFY2(ran >= seconds * 1000, qPrintable(QString::number(ran)));
    }

    // Reconnection: the client waits its retry delay, gives up a connect after
    // its time-out, returns to its first server, and every refused answer
    // ends the connection. Time is moved on through the library's clock. A
    // wall clock stepped meanwhile (a time server's correction, a laptop's
    // clock set by hand) moves none of these lengths of time.
    void reconnect_data()
    {
        QTest::addColumn<QString>("scenario");
        // Seconds by which the wall clock jumps during the test. The rows with a step repeat a
        // scenario that also runs with 0, and the expected moments are the same for both.
        QTest::addColumn<int>("wallStep");
        QTest::newRow("retry delay after a refused login") << "refused login" << 0;
        QTest::newRow("retry delay after a refused connection") << "refused connection" << 0;
        QTest::newRow("retry delay, wall clock set forward a day") << "refused connection" << 86400;
        QTest::newRow("retry delay, wall clock set back an hour") << "refused connection" << -3600;
        QTest::newRow("connect time-out of 20 s") << "connect time-out" << 0;
        QTest::newRow("connect time-out, wall clock set back an hour") << "connect time-out" << -3600;
        QTest::newRow("connect time-out, wall clock set forward a day") << "connect time-out" << 86400;
        QTest::newRow("return to the first server") << "first server" << 0;
        QTest::newRow("BAD answer to the keep-alive") << "keep-alive BAD" << 0;
        QTest::newRow("BAD answer to an option") << "option BAD" << 0;
    }
    void reconnect()
    {
        QFETCH(QString, scenario);
        QFETCH(int, wallStep);
        // Long enough that the real time the test spends polling does not reach it. What ends the
        // delay is the clock moved by advanceClock.
        const int delay = 30;
        netTimings().retryDelay = delay;
        const Receiver& receiver = Receiver::instance();

        if (scenario == "refused login" || scenario == "refused connection") {
            quint16 port = m_server->port();
            if (scenario == "refused login") {
                m_server->rejectLogin = true;
            } else {
                // The scripted server is gone, so nobody answers on its port. The probe finds a
                // free port and stops listening at the end of this block, and the client's connect
                // to it is then refused.
                m_server.reset();
                QTcpServer probe;
                QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
                port = probe.serverPort();
            }
            makeClient(RemoteAddress("127.0.0.1", port));
            m_thread->startWork();
            QTRY_COMPARE_WITH_TIMEOUT(receiver.count("disconnected"), 1, 10000);
            QCOMPARE(m_client->currentState(), StatePtr(&m_client->error));
            // The step comes after the first attempt has been made and failed. If the delay were
            // measured by the wall clock, a day forward would end it at once and an hour back
            // would stretch it.
            clockSkews().wallStep = wallStep;
            // No second attempt before the delay has passed since the first.
            QVERIFY(m_passes->runPasses(20));
            // Moves the clock to 20 of the 30 seconds. Twenty passes at that point must not
            // produce a second attempt, while the 10 seconds added further down complete the delay
            // and must.
            advanceClock(delay - 10);
            QVERIFY(m_passes->runPasses(20));
            QCOMPARE(receiver.count("disconnected"), 1);
            QCOMPARE(m_client->getLogicalState(), 0);
            // Only the refused login still has a server that can count connections. In the other
            // case the server was destroyed above, and the disconnect count has to do.
            if (m_server)
                QCOMPARE(m_server->connections, 1);
            advanceClock(10);
            QTRY_COMPARE_WITH_TIMEOUT(receiver.count("disconnected"), 2, 10000);
            if (m_server)
                QCOMPARE(m_server->connections, 2);
        } else if (scenario == "connect time-out") {
            // A connect to this port neither succeeds nor fails, so the client can leave its
            // connecting state only through its own time-out.
            FullListener listener;
            QVERIFY(listener.port() != 0);
            makeClient(RemoteAddress("127.0.0.1", listener.port()));
            m_thread->startWork();
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->connecting), 10000);
            clockSkews().wallStep = wallStep;
            // The wall clock alone has moved so far. These passes give the worker the chance to
            // mistake that for time gone by.
            QVERIFY(m_passes->runPasses(20));
            QCOMPARE(m_client->currentState(), StatePtr(&m_client->connecting));
            // Well short of the time-out's length: it has not run out.
            advanceClock(17);
            QVERIFY(m_passes->runPasses(20));
            QCOMPARE(m_client->currentState(), StatePtr(&m_client->connecting));
            QCOMPARE(receiver.count("disconnected"), 0);
            // 17 and 3 add up to the 20 seconds of the time-out. The gap of 3 also leaves room for
            // the real time spent on the passes before, which counts towards the length as well.
            advanceClock(3);
            QTRY_COMPARE_WITH_TIMEOUT(receiver.count("disconnected"), 1, 10000);
            QCOMPARE(m_client->getLogicalState(), 0);
        } else if (scenario == "first server") {
            // The first server turns every connection away until it is healthy again.
            ScriptedLineServer second;
            m_server->greeting = "BAD busy\r\n";
            m_client = std::make_shared<TestLineClient>(*m_thread, *m_connector);
            // The order of these calls matters: the server added first is the one the client must
            // later return to.
            m_client->session()->addServer(RemoteAddress("127.0.0.1", m_server->port()));
            m_client->session()->addServer(RemoteAddress("127.0.0.1", second.port()));
            m_thread->registerClient(m_client);
            m_thread->startWork();
            // The test does not fix how many failures it takes to move on to the second server,
            // but allows up to five rounds. Each round waits for the failed attempt, skips the
            // retry delay and gives the worker a few passes to dial again.
            for (int attempt = 0; attempt < 5 && second.connections == 0; ++attempt) {
                QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->error), 10000);
                advanceClock(delay);
                QVERIFY(m_passes->runPasses(5));
            }
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
            QCOMPARE(second.connections, 1);
            QVERIFY(!m_client->isUsingFirstServer());
            // Noted because the number of attempts so far can vary. The return is then recognised
            // as exactly one more connection.
            const int firstAttempts = m_server->connections;
            m_server->greeting = "OK\r\n";
            // The first look off the first server starts its timer.
            QVERIFY(m_passes->runPasses(5));
            advanceClock(int(netTimings().firstServerReturn) - 10);
            QVERIFY(m_passes->runPasses(20));
            QCOMPARE(m_client->currentState(), StatePtr(&m_client->idle));
            advanceClock(10);
            // The connection count is polled before the state, because the client is idle on the
            // second server too and a check for idle could pass before the move.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, firstAttempts + 1, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
            QVERIFY(m_client->isUsingFirstServer());
            // The return must also close the old connection, not leave it open beside the new one.
            QCOMPARE(second.closedConnections, 1);
        } else if (scenario == "keep-alive BAD") {
            m_server->helloAnswer = "BAD not now\r\n";
            startAndLogIn();
            // Replaces the short keep-alive of the common setup, so that HELO falls due when the
            // clock is moved below and not before the streaming state has been checked.
            m_client->active.m_keepAlive.setLength(30);
            m_client->addJob(
                new TestLineClient::CommandJob<TestLineClient::Active>(*m_client, m_client->active, "STAR"));
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->active), 10000);
            advanceClock(int(m_client->active.m_keepAlive.length()));
            QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("HELO"), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(receiver.count("disconnected"), 1, 10000);
            advanceClock(delay);
            // A dropped client must also come back: once the retry delay has passed, the server
            // sees a second connection.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
        } else if (scenario == "option BAD") {
            m_server->greeting = "OK\r\n";
            makeClient(RemoteAddress("127.0.0.1", m_server->port()));
            m_client->options.addOption("lang", "en");
            m_client->options.addOption("bad", "1");
            m_client->options.addOption("depth", "5");
            m_thread->startWork();
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
            m_client->addJob(
                new FxClient::StateJob<TestLineClient, TestLineClient::Options>(*m_client, m_client->options));
            QTRY_COMPARE_WITH_TIMEOUT(receiver.count("disconnected"), 1, 10000);
            // The third option is missing because the refusal ends the connection before its turn.
            // This also shows that each option waits for the answer to the one before.
            QCOMPARE(m_server->lines.mid(1), QStringList({"lang=en", "bad=1"}));
            advanceClock(delay);
            QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
        } else {
            // Catches a data row whose scenario name matches none of the branches, which would
            // otherwise pass without testing anything.
            QFAIL("unknown scenario");
        }
    }

    // The keep-alive can fall due while the streaming command's own answer
    // is still on its way. Answers come in order: the first one belongs to
    // the command, and only the second answers the keep-alive.
    void keepAliveBehindUnansweredCommand_data()
    {
        QTest::addColumn<QByteArray>("starAnswer");
        QTest::addColumn<QByteArray>("helloAnswer");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("both answered OK") << QByteArray("OK streaming\r\n") << QByteArray("OK\r\n") << false;
        QTest::newRow("keep-alive refused") << QByteArray("OK streaming\r\n") << QByteArray("BAD not now\r\n") << true;
        // The row that tells the order apart: if the two answers were mixed up, the OK meant for
        // the keep-alive could hide the refusal of the command.
        QTest::newRow("command refused") << QByteArray("BAD no stream\r\n") << QByteArray("OK\r\n") << true;
    }
    void keepAliveBehindUnansweredCommand()
    {
        QFETCH(QByteArray, starAnswer);
        QFETCH(QByteArray, helloAnswer);
        QFETCH(bool, dropped);
        m_server->starAnswer = starAnswer;
        m_server->helloAnswer = helloAnswer;
        startAndLogIn();
        // Set after the login, whose answer the client needs in order to become idle. From here on
        // the answers to STAR and HELO pile up until they are released.
        m_server->holdAnswers = true;
        m_client->active.m_keepAlive.setLength(30);
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Active>(*m_client, m_client->active, "STAR"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("STAR"), 10000);
        // The active state is reached while the answer to STAR is still held back, so the
        // keep-alive below goes out with two answers outstanding.
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->active), 10000);
        advanceClock(30);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("HELO"), 10000);
        m_server->releaseAnswers();
        const Receiver& receiver = Receiver::instance();
        if (dropped) {
            QTRY_COMPARE_WITH_TIMEOUT(receiver.count("disconnected"), 1, 10000);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->active), 10000);
        // A wrong reaction to the second answer could come a little later than the state check
        // above. Further passes and the delivery of queued events bring it out before the final
        // checks.
        QVERIFY(m_passes->runPasses(20));
        deliverPosted();
        QCOMPARE(m_client->currentState(), StatePtr(&m_client->active));
        QCOMPARE(receiver.count("disconnected"), 0);
        // No answer reaches the stream as data.
        QCOMPARE(receiver.texts.filter("line:"), QStringList());
    }

    // A keep-alive that falls due in the same pass as the streaming state's
    // own time-out does not hide the silence: the connection is dropped.
    void keepAliveDoesNotHideTimeout()
    {
        startAndLogIn();
        // Both lengths are set to the same value before the state is entered, so a single move of
        // the clock by 30 makes both fall due together.
        m_client->active.m_timeout.setLength(30);
        m_client->active.m_keepAlive.setLength(30);
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Active>(*m_client, m_client->active, "STAR"));
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->active), 10000);
        advanceClock(30);
        QTRY_COMPARE_WITH_TIMEOUT(Receiver::instance().count("disconnected"), 1, 10000);
    }

    // Dispatch of one answer line: exactly one handler, with the cursor on the
    // token behind "OK" or "BAD"; anything else is a failure by default.
    void answerDispatch_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("calls");
        // Blanks and "=" both separate tokens, and leading ones are skipped. "OK=42" therefore
        // puts the cursor on "42" just as "OK 42" would, and "= =" has no token at all and counts
        // as unknown with the cursor at the end.
        QTest::newRow("OK alone") << QByteArray("OK") << QStringList{"OK@end"};
        QTest::newRow("OK and words") << QByteArray("OK 12 items") << QStringList{"OK@12"};
        QTest::newRow("leading blanks") << QByteArray("   OK  done") << QStringList{"OK@done"};
        QTest::newRow("OK=value") << QByteArray("OK=42") << QStringList{"OK@42"};
        QTest::newRow("BAD and message") << QByteArray("BAD no such item") << QStringList{"BAD@no"};
        QTest::newRow("BAD alone") << QByteArray("BAD") << QStringList{"BAD@end"};
        // The first token must match in full and in upper case. "ok", "OKAY" and "BADGE" are
        // unknown, and the default then treats them as BAD with the cursor still on that first
        // token.
        QTest::newRow("lower case ok") << QByteArray("ok fine") << QStringList{"unknown@ok", "BAD@ok"};
        QTest::newRow("OK continues") << QByteArray("OKAY") << QStringList{"unknown@OKAY", "BAD@OKAY"};
        QTest::newRow("BAD continues") << QByteArray("BADGE 1") << QStringList{"unknown@BADGE", "BAD@BADGE"};
        QTest::newRow("empty line") << QByteArray("") << QStringList{"unknown@end", "BAD@end"};
        QTest::newRow("blanks only") << QByteArray("   ") << QStringList{"unknown@end", "BAD@end"};
        QTest::newRow("separators only") << QByteArray("= =") << QStringList{"unknown@end", "BAD@end"};
        QTest::newRow("data line") << QByteArray("EURUSD 1.1") << QStringList{"unknown@EURUSD", "BAD@EURUSD"};
    }
    void answerDispatch()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, calls);
        makeOfflineClient();
        // The line is handed to the state directly, with no worker running and without making the
        // state current, so just the choice of handler is tested.
        RecordingAnswer answer(*m_client);
        receive(answer, line);
        QCOMPARE(answer.calls, calls);
    }

    // Where the switching answer state leaves the client.
    void switchOutcome_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("failureState");
        // Whether the state is given a place to go on failure. Without one, a failure leads to the
        // client's common error state.
        QTest::addColumn<bool>("ignoreOthers");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("OK") << QByteArray("OK") << true << false << "success";
        QTest::newRow("OK without failure state") << QByteArray("OK done") << false << false << "success";
        QTest::newRow("BAD to failure state") << QByteArray("BAD x") << true << false << "failure";
        QTest::newRow("BAD without failure state") << QByteArray("BAD x") << false << false << "error";
        // Ignoring other lines does not cover BAD, which still counts as a failure. The option
        // concerns lines that begin with neither word, and for those it wins even when a failure
        // state is set.
        QTest::newRow("BAD while ignoring others") << QByteArray("BAD") << true << true << "failure";
        QTest::newRow("other line to failure state") << QByteArray("what") << true << false << "failure";
        QTest::newRow("other line without failure state") << QByteArray("what") << false << false << "error";
        QTest::newRow("other line ignored") << QByteArray("what") << false << true << "stay";
        QTest::newRow("empty line ignored") << QByteArray("") << true << true << "stay";
        QTest::newRow("empty line to failure state") << QByteArray("") << true << false << "failure";
    }
    void switchOutcome()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, failureState);
        QFETCH(bool, ignoreOthers);
        QFETCH(QString, outcome);
        makeOfflineClient();
        FxClient::StateSimpleSwitch answer(*m_client, 10, false);
        FxClient::StateIdle failure(*m_client);
        answer.m_nextState = &m_client->idle;
        answer.m_badState = failureState ? &failure : nullptr;
        answer.m_ignoreOtherLines = ignoreOthers;
        // The answer state has to be current before the line comes, or the "stay" rows could not
        // be told from a switch that went wrong.
        m_client->switchState(&answer);
        receive(answer, line);
        const StatePtr expected = outcome == "success" ? StatePtr(&m_client->idle)
            : outcome == "failure"                     ? StatePtr(&failure)
            : outcome == "error"                       ? StatePtr(&m_client->error)
                                                       : StatePtr(&answer);
        QCOMPARE(m_client->currentState(), expected);
    }

    // A switch whose entry fails leaves the client where it was and passes the failure on.
    void failedSwitchKeepsState()
    {
        makeOfflineClient();
        FxClient::StateSimpleSwitch answer(*m_client, 10, false);
        FailingEntry failing(*m_client);
        answer.m_nextState = &failing;
        m_client->switchState(&answer);
        // The OK makes the answer state switch to the failing one, whose entry throws. The
        // exception must travel through the switch and the line handling out to the caller, not be
        // swallowed on the way.
        QVERIFY_EXCEPTION_THROWN(receive(answer, "OK"), RemoteSessionException);
        QCOMPARE(m_client->currentState(), StatePtr(&answer));
    }

    void proxyTester_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<unsigned>("status");
        // The status is 1 for a test that passed, 2 for one that failed and 3 while there is no
        // result.
        QTest::newRow("direct") << "direct" << 1u;
        QTest::newRow("proxy accepts") << "accept" << 1u;
        QTest::newRow("proxy 407") << "refuse" << 2u;
        QTest::newRow("proxy never ends its answer") << "silent" << 2u;
        QTest::newRow("no servers") << "none" << 2u;
        QTest::newRow("connection refused") << "closed" << 2u;
    }
    void proxyTester()
    {
        QFETCH(QString, mode);
        QFETCH(unsigned, status);
        auto tester = std::make_shared<FxProxyTester>(*m_thread, nullptr, 1);
        // Untested until it runs.
        QCOMPARE(tester->getStatus(), 3u);

        quint16 port = m_server->port();
        if (mode == "closed") {
            // The port has to lead nowhere. The scripted server goes away, and the probe closes
            // its own port again before the tester dials it, so the connect is refused.
            m_server.reset();
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
            probe.close();
        }
        if (mode == "accept" || mode == "refuse" || mode == "silent") {
            m_server->proxyMode = true;
            // "accept" and "silent" send the same status line and differ only in the closing empty
            // line. Without it the tester has to give up by itself, within the 15 seconds allowed
            // below.
            m_server->proxyAnswer = mode == "accept" ? "HTTP/1.0 200 Connection established\r\n\r\n"
                : mode == "refuse"                   ? "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"
                                                     : "HTTP/1.0 200 Connection established\r\n";
            // The tester brings a connector of its own, so the settings go there and not to the
            // fixture's m_connector.
            tester->connector().setTestSettings(proxySettings(port, "bob"));
            tester->session()->addServer(RemoteAddress("10.1.2.3", 4444));
        } else if (mode != "none") {
            tester->session()->addServer(RemoteAddress("127.0.0.1", port));
        }
        // The worker starts its clients as soon as it runs: a tester
        // registered before its servers were set could fail before it has any.
        m_thread->registerClient(tester);
        m_thread->startWork();
        tester->start();
        // Waits for either verdict instead of the expected one. A wrong result then fails in the
        // next line with both values shown, without first using up the whole wait.
        QTRY_VERIFY_WITH_TIMEOUT(tester->getStatus() == 1 || tester->getStatus() == 2, 15000);
        QCOMPARE(tester->getStatus(), status);
        tester->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!tester->isConnected(), 10000);
        // Stopping drops the result together with the connection, so the tester reads as untested
        // again and could be started anew.
        QCOMPARE(tester->getStatus(), 3u);
        // The tester is local to this test and cleanup does not know of it, so it is taken off the
        // worker here, while the worker still exists.
        m_thread->unregisterClient(tester);
    }
};

// Supplies main with an application object, whose event loop the polling macros and queued
// deliveries rely on. The moc output is included below because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_MAIN(TestLineClientArea)
#include "tst_lineclient.moc"
