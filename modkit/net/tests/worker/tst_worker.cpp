#include "modkit/net/tests/common/netfixture.h"

#include "modkit/net/workingthread.h"

#include <QtTest>

#include <sys/socket.h>

#include <atomic>
#include <stdexcept>

using namespace fx_common;

namespace {
// A client that fails in every pass: the worker must go on serving the others.
class ThrowingClient : public ClientBase
{
public:
    explicit ThrowingClient(WorkingThread& thread) : ClientBase(thread) {}
    void _start() override { throw std::runtime_error("start failed"); }
    void _stop() override {}
    bool _cron() override
    {
        ++passes;
        throw std::runtime_error("cron failed");
    }
    void prepareSets(FxSocketSet&) override { throw 42; }
    void processSets(const FxSocketSet&) override {}
    std::atomic<int> passes{0};
};

// Writes one large line as soon as it is connected.
class SenderClient : public FxClient
{
public:
    class Send : public StateIdle
    {
    public:
        explicit Send(SenderClient& client) : StateIdle(client) {}
        void onEnter(State* previous) override
        {
            StateIdle::onEnter(previous);
            SenderClient& sender = static_cast<SenderClient&>(m_owner);
            int small = 4096;
            ::setsockopt(sender.session()->getSocket().descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
            sender.stream()->write(sender.payload.constData(), unsigned(sender.payload.size()));
        }
    };

    SenderClient(WorkingThread& thread, const ProxyConnector& connector, const QByteArray& data)
        : FxClient(thread, connector, &disconnected), payload(data), disconnected(*this),
          connecting(*this, FxInDataStream::LineMode), error(*this), send(*this)
    {
        disconnected.setJobPolicy(JobDiscard);
        disconnected.m_checkFirstServer = false;
        error.m_checkFirstServer = false;
        setStandartStates(&disconnected, &connecting, &error, &send, &send);
    }

    QByteArray payload;
    StateDisconnected disconnected;
    StateConnected connecting;
    StateError error;
    Send send;
};

void deliverPosted()
{
    QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), QEvent::Type(WorkEvent::Type));
}
} // namespace

class TestWorker : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedLineServer> m_server;
    std::unique_ptr<ProxyConnector> m_connector;
    std::unique_ptr<WorkingThread> m_thread;
    QList<std::shared_ptr<TestLineClient>> m_clients;

    std::shared_ptr<TestLineClient> addClient()
    {
        auto client = std::make_shared<TestLineClient>(*m_thread, *m_connector);
        client->session()->addServer(RemoteAddress("127.0.0.1", m_server->port()));
        m_thread->registerClient(client);
        m_clients << client;
        return client;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        enterTemporaryFolder(m_dir);
        netTimings().retryDelay = 1;
        netTimings().activeSleepMs = 5;
        netTimings().keepAlive = 1;
        DeliveryObject::getInstance()->m_enabled = true;
    }
    void init()
    {
        Receiver::instance().texts.clear();
        m_server.reset(new ScriptedLineServer);
        QVERIFY(m_server->port() != 0);
        m_connector.reset(new ProxyConnector(nullptr));
        m_thread.reset(new WorkingThread("Th_test", 20, 10, QThread::LowestPriority));
    }
    void cleanup()
    {
        m_thread->stopWork(10);
        m_clients.clear();
        m_thread.reset();
        m_connector.reset();
        m_server.reset();
        deliverPosted();
    }

    // Several clients on one select loop all log in; a client that throws in
    // every pass is logged and the loop goes on.
    void severalClients()
    {
        auto throwing = std::make_shared<ThrowingClient>(*m_thread);
        m_thread->registerClient(throwing);
        for (int i = 0; i < 3; ++i)
            addClient();
        QSignalSpy spy(&Receiver::instance(), &Receiver::delivered);
        m_thread->startWork();
        QVERIFY(spy.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(Receiver::instance().count("connected"), 3, 10000);
        for (const auto& client : m_clients)
            QTRY_COMPARE_WITH_TIMEOUT(client->currentState(), static_cast<StateBasedClient::State*>(&client->idle),
                                      10000);
        QCOMPARE(m_server->connections, 3);
        QCOMPARE(m_server->lines.count("USER anonymous quillset"), 3);
        const int passes = throwing->passes.load();
        QTRY_VERIFY_WITH_TIMEOUT(throwing->passes.load() > passes + 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("Temp/Th_test.log"), 10000);
    }

    // Stopping the thread first stops every live client on the worker.
    void stopWorkStopsClients()
    {
        for (int i = 0; i < 2; ++i)
            addClient();
        m_thread->startWork();
        for (const auto& client : m_clients)
            QTRY_COMPARE_WITH_TIMEOUT(client->getLogicalState(), 2, 10000);
        m_thread->stopWork(10);
        QVERIFY(!m_thread->isRunning());
        for (const auto& client : m_clients)
            QVERIFY(!client->isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(Receiver::instance().count("disconnected"), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections, 2, 10000);
    }

    // A peer that closes is noticed, and the client reconnects after its delay.
    void peerCloseDetected()
    {
        auto client = addClient();
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(client->getLogicalState(), 2, 10000);
        m_server->closeAll();
        QTRY_COMPARE_WITH_TIMEOUT(Receiver::instance().count("disconnected"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->connections >= 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(client->getLogicalState(), 2, 10000);
    }

    // A reader slower than the writer still receives every byte.
    void shortSendDelivered()
    {
        m_server->sinkMode = true;
        m_server->paused = true;
        int small = 4096;
        ::setsockopt(int(m_server->server().socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        QByteArray payload(4 << 20, 0);
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char('A' + i % 26);
        auto sender = std::make_shared<SenderClient>(*m_thread, *m_connector, payload);
        sender->session()->addServer(RemoteAddress("127.0.0.1", m_server->port()));
        m_thread->registerClient(sender);
        m_thread->startWork();
        QTRY_VERIFY_WITH_TIMEOUT(sender->session()->getSocket().pendingOutput() > 0, 10000);
        m_server->resume();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sink.size(), payload.size() + 2, 20000);
        QCOMPARE(m_server->sink, payload + "\r\n");
        QCOMPARE(sender->session()->getSocket().pendingOutput(), 0u);
        m_thread->stopWork(10);
    }

    void unregisterDropsPendingJobs()
    {
        auto client = addClient();
        auto other = addClient();
        QCOMPARE(m_thread->clientCount(), size_t(2));
        m_thread->unregisterClient(client);
        QCOMPARE(m_thread->clientCount(), size_t(1));
        client->start(); // thread stopped: ignored
        QVERIFY(m_thread->jobQueue().isEmpty());
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(other->getLogicalState(), 2, 10000);
        QCOMPARE(client->getLogicalState(), 0);
        QCOMPARE(m_server->connections, 1);
    }

    // Delivery is decided when the event arrives, not when it is posted.
    void deliveryObject()
    {
        DeliveryObject* delivery = DeliveryObject::getInstance();
        delivery->m_enabled = false;
        postText("dropped");
        deliverPosted();
        delivery->m_enabled = true;
        QVERIFY(!Receiver::instance().texts.contains("dropped"));

        delivery->m_enabled = false;
        postText("late");
        delivery->m_enabled = true;
        deliverPosted();
        QVERIFY(Receiver::instance().texts.contains("late"));

        postText("removed");
        delivery->removePostedEvents();
        deliverPosted();
        QVERIFY(!Receiver::instance().texts.contains("removed"));
    }
};

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
