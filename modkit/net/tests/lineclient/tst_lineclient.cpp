#include "modkit/net/tests/common/netfixture.h"

#include "modkit/net/fxproxytester.h"
#include "modkit/net/workingthread.h"

#include <QtTest>

using namespace fx_common;

namespace {
void deliverPosted()
{
    QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), QEvent::Type(WorkEvent::Type));
}

ProxySettingsPtr proxySettings(quint16 port, const char* user)
{
    auto settings = std::make_shared<ProxySettings>();
    settings->proxy = RemoteAddress("127.0.0.1", port);
    settings->user = user;
    settings->password = "";
    settings->enabled = true;
    return settings;
}

typedef StateBasedClient::State* StatePtr;
} // namespace

class TestLineClientArea : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedLineServer> m_server;
    std::unique_ptr<ProxyConnector> m_connector;
    std::unique_ptr<WorkingThread> m_thread;
    std::shared_ptr<TestLineClient> m_client;

    void makeClient(const RemoteAddress& target)
    {
        m_client = std::make_shared<TestLineClient>(*m_thread, *m_connector);
        m_client->session()->addServer(target);
        m_thread->registerClient(m_client);
    }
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
        netTimings().retryDelay = 1;
        netTimings().activeSleepMs = 5;
        netTimings().keepAlive = 1;
        DeliveryObject::getInstance()->m_enabled = true;
    }
    void init()
    {
        Receiver::instance().texts.clear();
        m_server.reset(new ScriptedLineServer);
        m_connector.reset(new ProxyConnector(nullptr));
        m_thread.reset(new WorkingThread("Th_lines", 20, 10, QThread::LowestPriority));
    }
    void cleanup()
    {
        m_thread->stopWork(10);
        m_client.reset();
        m_thread.reset();
        m_connector.reset();
        m_server.reset();
        deliverPosted();
    }

    void login_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<bool>("reject");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("plain OK greeting") << QByteArray("OK\r\n") << false << true;
        QTest::newRow("OK with welcome text") << QByteArray("OK  welcome  here\r\n") << false << true;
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
        QSignalSpy spy(&Receiver::instance(), &Receiver::delivered);
        m_thread->startWork();
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().first().toString(), QString("connected"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("USER anonymous quillset"), 10000);
        if (loggedIn) {
            QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
            QCOMPARE(m_client->getLogicalState(), 2);
            QCOMPARE(Receiver::instance().count("disconnected"), 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().count("disconnected") >= 1, 10000);
        }
    }

    void optionsOneByOne()
    {
        m_server->greeting = "OK\r\n";
        makeClient(RemoteAddress("127.0.0.1", m_server->port()));
        m_client->options.addOption("lang", "en");
        m_client->options.addOption("depth", "5");
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        m_client->addJob(new FxClient::StateJob<TestLineClient, TestLineClient::Options>(*m_client, m_client->options));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("depth=5"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        QCOMPARE(m_server->lines.mid(1), QStringList({"lang=en", "depth=5"}));
    }

    void emptyOptionsMoveOn()
    {
        startAndLogIn();
        m_client->addJob(
            new TestLineClient::CommandJob<TestLineClient::Options>(*m_client, m_client->options, nullptr));
        // Nothing is sent; the block job behind it runs from idle again.
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*m_client, m_client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:OK|EURUSD 1.1|"), 10000);
        QCOMPARE(m_server->lines, QStringList({"USER anonymous quillset", "LIST"}));
    }

    void blockRead()
    {
        startAndLogIn();
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*m_client, m_client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:OK|EURUSD 1.1|"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->idle), 10000);
        // With OK-first the answer's OK is consumed.
        m_client->block.m_okFirst = true;
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Block>(*m_client, m_client->block, "LIST"));
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("block:EURUSD 1.1|"), 10000);
    }

    // Lines that stream in before the keep-alive's OK reach the active state in order.
    void keepAlive()
    {
        m_server->helloPrefix = "DATA 1\r\nDATA 2\r\nDATA 3\r\n";
        startAndLogIn();
        m_client->addJob(new TestLineClient::CommandJob<TestLineClient::Active>(*m_client, m_client->active, "STAR"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lines.contains("HELO"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().texts.contains("line:DATA 3"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->active), 10000);
        const QStringList& texts = Receiver::instance().texts;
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
        m_server->proxyAnswer =
            "HTTP/1.0 200 Connection established\r\nProxy-agent: fake\r\nVia: test\r\n\r\nOK welcome\r\n";
        m_connector->setSettings(proxySettings(m_server->port(), "alice"));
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
        QTRY_VERIFY_WITH_TIMEOUT(Receiver::instance().count("disconnected") >= 1, 10000);
        QCOMPARE(m_server->proxyRequests.first(), QByteArray("CONNECT 10.1.2.3:4444 HTTP/1.0\r\n\r\n"));
        QVERIFY(m_server->lines.isEmpty());
        QVERIFY(!Receiver::instance().texts.contains("connected"));
    }

    // While the proxy has not finished its answer the client is still connecting.
    void logicalStateDuringProxyExchange()
    {
        m_server->proxyMode = true;
        m_server->proxyAnswer = "HTTP/1.0 200 Connection established\r\n";
        m_connector->setSettings(proxySettings(m_server->port(), ""));
        makeClient(RemoteAddress("10.1.2.3", 4444));
        QCOMPARE(m_client->getLogicalState(), 0);
        m_thread->startWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->proxyRequests.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->currentState(), StatePtr(&m_client->proxy), 10000);
        QCOMPARE(m_client->getLogicalState(), 1);
    }

    void proxyTester_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<unsigned>("status");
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
        m_thread->registerClient(tester);
        m_thread->startWork();
        QCOMPARE(tester->getStatus(), 3u);

        quint16 port = m_server->port();
        if (mode == "closed") {
            m_server.reset();
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
            probe.close();
        }
        if (mode == "accept" || mode == "refuse" || mode == "silent") {
            m_server->proxyMode = true;
            m_server->proxyAnswer = mode == "accept" ? "HTTP/1.0 200 Connection established\r\n\r\n"
                : mode == "refuse"                   ? "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"
                                                     : "HTTP/1.0 200 Connection established\r\n";
            tester->connector().setTestSettings(proxySettings(port, "bob"));
            tester->session()->addServer(RemoteAddress("10.1.2.3", 4444));
        } else if (mode != "none") {
            tester->session()->addServer(RemoteAddress("127.0.0.1", port));
        }
        tester->start();
        QTRY_VERIFY_WITH_TIMEOUT(tester->getStatus() == 1 || tester->getStatus() == 2, 15000);
        QCOMPARE(tester->getStatus(), status);
        tester->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!tester->isConnected(), 10000);
        QCOMPARE(tester->getStatus(), 3u);
        m_thread->unregisterClient(tester);
    }
};

QTEST_MAIN(TestLineClientArea)
#include "tst_lineclient.moc"
