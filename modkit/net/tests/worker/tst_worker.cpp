#include "modkit/net/tests/common/netfixture.h"

#include "modkit/net/workingthread.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/testing/workerstarthold.h"

#include <QtTest>

#include <sys/socket.h>

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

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

// What happened on the worker, in order; read from the test thread.
class EventLog
{
public:
    void add(const QString& item)
    {
        QMutexLocker lock(&m_mutex);
        m_items << item;
    }
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

// A flag the worker can wait on, with a bound so a broken test cannot hang.
class Latch
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until opened or until the condition holds (polled), at most 10 s.
    void wait(const std::function<bool()>& condition = {})
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_open && !(condition && condition()) && std::chrono::steady_clock::now() < end)
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Holds the worker inside a job until its latch opens.
class GateJob : public WorkingThread::Job
{
public:
    GateJob(Latch& latch, std::function<bool()> until = {}) : m_latch(latch), m_until(std::move(until)) {}
    void doJob() override { m_latch.wait(m_until); }

private:
    Latch& m_latch;
    std::function<bool()> m_until;
};

// Logs whether it ran or was dropped unrun.
class RecordJob : public WorkingThread::Job
{
public:
    RecordJob(EventLog& log, const QString& name) : m_log(log), m_name(name) {}
    ~RecordJob() override
    {
        if (!m_ran)
            m_log.add("dropped " + m_name);
    }
    void doJob() override
    {
        m_ran = true;
        m_log.add("ran " + m_name);
    }

private:
    EventLog& m_log;
    QString m_name;
    bool m_ran = false;
};

// Logs its start and stop; its stop can be held until a latch opens.
class RecordingClient : public ClientBase
{
public:
    RecordingClient(WorkingThread& thread, EventLog& log, Latch* holdStop = nullptr)
        : ClientBase(thread), m_log(log), m_holdStop(holdStop)
    {
    }
    void _start() override { m_log.add("start"); }
    void _stop() override
    {
        m_log.add("stop");
        if (m_holdStop)
            m_holdStop->wait();
    }
    bool _cron() override { return false; }
    void prepareSets(FxSocketSet&) override {}
    void processSets(const FxSocketSet&) override {}

private:
    EventLog& m_log;
    Latch* m_holdStop;
};

// The main window of a scripted core: it answers the interface look-up and
// the proxy state with what the test sets.
class FakeMainWindow
{
public:
    static FakeMainWindow* current;
    bool enabled = true;
    QByteArray server = "127.0.0.1";
    int port = 3128;
    QByteArray login = "alice";
    QByteArray password = "secret";
    int asked = 0;

    static int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM)
    {
        FakeMainWindow* self = current;
        if (!self)
            return 1;
        if (message == CORE_GET_INTERFACE) {
            coreNameInterface* key = reinterpret_cast<coreNameInterface*>(wparam);
            if (QByteArray(key->type) == "MAINWINDOW" && key->word >= 1 && key->pointer) {
                static_cast<void**>(key->pointer)[0] = self;
                key->word = 1;
            }
            return 0;
        }
        if (message == MWI_GET_PROXY_STATE && target == self) {
            ++self->asked;
            mwiProxyState* record = reinterpret_cast<mwiProxyState*>(wparam);
            record->enabled = self->enabled ? 1 : 0;
            std::strncpy(record->server, self->server.constData(), sizeof(record->server) - 1);
            record->port = self->port;
            std::strncpy(record->login, self->login.toBase64().constData(), sizeof(record->login) - 1);
            std::strncpy(record->password, self->password.toBase64().constData(), sizeof(record->password) - 1);
        }
        return 0;
    }
};
FakeMainWindow* FakeMainWindow::current = nullptr;

bool stopJobQueued(WorkingThread& thread)
{
    QMutexLocker lock(&thread.jobQueue().mutex());
    for (const auto& job : thread.jobQueue().jobs())
        if (dynamic_cast<const WorkingThread::MassStopJob*>(job.get()))
            return true;
    return false;
}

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
        netTimings().activeSleepMs = 5;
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
        // Logged in, so the server has taken the connection: one the client
        // sees open may still wait in the server's backlog, and the server
        // cannot close what it has not accepted yet.
        QTRY_COMPARE_WITH_TIMEOUT(client->currentState(), static_cast<StateBasedClient::State*>(&client->idle),
                                  10000);
        QCOMPARE(m_server->connections, 1);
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

    // A start still queued for a client when it is unregistered never runs.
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

        // Registered after the mass start, so only its own start job would start it.
        m_thread->registerClient(client);
        Latch gate;
        EventLog log;
        m_thread->jobQueue().addJob(new GateJob(gate));
        client->start();
        m_thread->unregisterClient(client);
        QCOMPARE(m_thread->clientCount(), size_t(1));
        m_thread->jobQueue().addJob(new RecordJob(log, "marker"));
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(log.items(), QStringList({"ran marker"}), 10000);
        QCOMPARE(client->getLogicalState(), 0);
        QCOMPARE(m_server->connections, 1);
    }

    // The first pass starts, once, the clients registered when the work
    // starts. One registered while the thread is still getting to its first
    // pass is its owner's to start (an owner offline would not start it);
    // one unregistered meanwhile is not started, alive or not.
    void firstPassStartsTheClientsOfTheStart_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("registered before the start") << "before" << QStringList{"start"};
        QTest::newRow("registered while the thread starts") << "starting" << QStringList{};
        QTest::newRow("unregistered while the thread starts") << "unregistered" << QStringList{};
    }
    void firstPassStartsTheClientsOfTheStart()
    {
        QFETCH(QString, when);
        QFETCH(QStringList, expected);
        WorkerStartHold hold(QStringLiteral("Th_test"));
        EventLog log;
        EventLog earlierLog;
        auto earlier = std::make_shared<RecordingClient>(*m_thread, earlierLog);
        auto client = std::make_shared<RecordingClient>(*m_thread, log);
        m_thread->registerClient(earlier);
        if (when != "starting")
            m_thread->registerClient(client);
        m_thread->startWork();
        if (when == "starting")
            m_thread->registerClient(client);
        else if (when == "unregistered")
            m_thread->unregisterClient(client);
        hold.release();
        EventLog jobs;
        m_thread->addJob(new RecordJob(jobs, "marker"));
        QTRY_COMPARE_WITH_TIMEOUT(jobs.items(), QStringList{"ran marker"}, 10000);
        QCOMPARE(log.items(), expected);
        QCOMPARE(earlierLog.items(), QStringList{"start"});
        m_thread->unregisterClient(client);
        m_thread->unregisterClient(earlier);
    }

    // A start or stop already taken off the queue when its client is
    // unregistered and freed must not reach the freed client.
    void jobTakenBeforeUnregisterSkipsTheClient_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("start") << true;
        QTest::newRow("stop") << false;
    }
    void jobTakenBeforeUnregisterSkipsTheClient()
    {
        QFETCH(bool, start);
        EventLog log;
        auto client = std::make_shared<RecordingClient>(*m_thread, log);
        m_thread->registerClient(client);
        std::unique_ptr<WorkingThread::Job> job;
        if (start)
            job.reset(new WorkingThread::StartClientJob(*m_thread, client.get()));
        else
            job.reset(new WorkingThread::StopClientJob(*m_thread, client.get()));
        m_thread->unregisterClient(client);
        client.reset();
        job->doJob();
        QVERIFY(log.items().isEmpty());

        // A registered client is still reached.
        auto kept = std::make_shared<RecordingClient>(*m_thread, log);
        m_thread->registerClient(kept);
        if (start)
            WorkingThread::StartClientJob(*m_thread, kept.get()).doJob();
        else
            WorkingThread::StopClientJob(*m_thread, kept.get()).doJob();
        QCOMPARE(log.items(), QStringList{start ? "start" : "stop"});
    }

    // The stop first stops every live client, then drops what was queued
    // before it: those jobs never run.
    void stopWorkDropsQueuedJobsAfterClientsStopped()
    {
        EventLog log;
        auto first = std::make_shared<RecordingClient>(*m_thread, log);
        auto second = std::make_shared<RecordingClient>(*m_thread, log);
        m_thread->registerClient(first);
        m_thread->registerClient(second);
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(log.items(), QStringList({"start", "start"}), 10000);

        // The gate keeps the queued jobs waiting until the stop has been asked for.
        Latch gate;
        WorkingThread* thread = m_thread.get();
        m_thread->jobQueue().addJob(new GateJob(gate, [thread] { return stopJobQueued(*thread); }));
        m_thread->jobQueue().addJob(new RecordJob(log, "one"));
        m_thread->jobQueue().addJob(new RecordJob(log, "two"));
        m_thread->stopWork(10);
        QVERIFY(!m_thread->isRunning());
        QCOMPARE(log.items(), QStringList({"start", "start", "stop", "stop", "dropped one", "dropped two"}));
        QVERIFY(m_thread->jobQueue().isEmpty());
    }

    // A client that does not finish its stop holds the GUI thread for the stop
    // time once, not once for the clients and again for the loop.
    void stopWorkHasOneDeadline()
    {
        EventLog log;
        Latch release;
        auto stuck = std::make_shared<RecordingClient>(*m_thread, log, &release);
        m_thread->registerClient(stuck);
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(log.items(), QStringList({"start"}), 10000);
        QElapsedTimer blocked;
        blocked.start();
        m_thread->stopWork(2);
        const qint64 elapsed = blocked.elapsed();
        QVERIFY(log.items().contains("stop"));
        release.open();
        QTRY_VERIFY_WITH_TIMEOUT(!m_thread->isRunning(), 10000);
        // Two full waits take at least 4 s; one deadline ends at 2 s.
        QVERIFY2(elapsed < 3500, qPrintable(QString("stopWork(2) blocked %1 ms").arg(elapsed)));
        QVERIFY(elapsed >= 1900);
    }

    // The pauses between passes end as soon as a socket is ready or a job is
    // queued: with pauses of a minute, a login and a command still complete.
    void readySocketServedAtOnce()
    {
        netTimings().activeSleepMs = 60000;
        m_thread.reset(new WorkingThread("Th_slow", 60000, 10, QThread::LowestPriority));
        auto client = addClient();
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(client->currentState(), static_cast<StateBasedClient::State*>(&client->idle), 10000);
        client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*client, client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:OK|EURUSD 1.1|"), 10000);
        m_thread->stopWork(10);
        QVERIFY(!m_thread->isRunning());
    }

    // The library takes the main window's proxy settings on the GUI thread by
    // itself: when its worker starts, when the module hands it the main
    // window, and when clients are started again after a change of settings.
    void proxyRefreshedByLibrary_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("worker start, main window looked up") << "start";
        QTest::newRow("main window handed over") << "handle";
        QTest::newRow("clients restarted after a change") << "restart";
        QTest::newRow("one client started after a change") << "client";
        QTest::newRow("changed settings announced to the module") << "announced";
    }
    void proxyRefreshedByLibrary()
    {
        QFETCH(QString, moment);
        FakeMainWindow mainWindow;
        FakeMainWindow::current = &mainWindow;
        CModule module("fxfix_net", 1, 0, 0, "fxfix_net", "fxfix_net");
        module.InitializeWrap(&FakeMainWindow::send, &FakeMainWindow::send, &mainWindow, nullptr);
        ProxyConnector connector(&module);
        auto client = std::make_shared<TestLineClient>(*m_thread, connector);
        m_thread->registerClient(client);
        QVERIFY(!connector.getSettings()->enabled);

        if (moment == "handle") {
            connector.setMainWindowHandle(&mainWindow);
        } else {
            m_thread->startWork();
            if (moment != "start") {
                QVERIFY(connector.getSettings()->enabled);
                mainWindow.server = "127.0.0.2";
                mainWindow.port = 8080;
                mainWindow.login = "bob";
                if (moment == "restart")
                    m_thread->restartClients();
                else if (moment == "announced")
                    module.ReceiveMessageWrap(nullptr, CORE_CHANGE_GLOBAL_PARAMETERS, 0, 0);
                else
                    client->start();
            }
        }
        ProxySettingsPtr settings = connector.getSettings();
        QVERIFY(settings->enabled);
        QVERIFY(mainWindow.asked >= 1);
        QCOMPARE(QByteArray(settings->proxy.hostAscii()), mainWindow.server);
        QCOMPARE(int(settings->proxy.port()), mainWindow.port);
        QCOMPARE(QByteArray(settings->user.c_str()), mainWindow.login);
        QCOMPARE(QByteArray(settings->password.c_str()), mainWindow.password);

        // Off the GUI thread the main window is never asked.
        const int asked = mainWindow.asked;
        std::thread worker([] { ProxyConnector::refreshAll(); });
        worker.join();
        QCOMPARE(mainWindow.asked, asked);

        m_thread->stopWork(10);
        m_thread->unregisterClient(client);
        FakeMainWindow::current = nullptr;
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
