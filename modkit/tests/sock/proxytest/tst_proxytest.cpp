// The connection and proxy tests against loopback peers: direct servers, a
// fake proxy that answers 200, 407 or nothing, and the time limits.
#include "modkit/testing/loopbackpeer.h"
#include "modkit/sock/testsocketproxyconnect.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

namespace {
// Answers a CONNECT request with the given header once it is complete; an
// empty answer means the proxy never answers.
void scriptProxy(LoopbackServer& proxy, const QByteArray& answer)
{
    proxy.onPeer = [answer](QTcpSocket* peer) {
        auto seen = std::make_shared<QByteArray>();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, seen, answer] {
            *seen += peer->readAll();
            if (seen->contains("\r\n\r\n") && !answer.isEmpty())
                peer->write(answer);
        });
    };
}
} // namespace

class TestProxyTest : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

private slots:
    void initTestCase() { env.setUp(); }

    void outcome_data();
    void outcome();
    void zeroTimeOutProcessesNothing();
    void closedTestEndsTheTryUnderWay();
};

void TestProxyTest::outcome_data()
{
    QTest::addColumn<QString>("target"); // "server" or "refused"
    QTest::addColumn<QString>("proxy"); // "" direct, "200", "407", "silent"
    QTest::addColumn<bool>("proxyTest"); // DoTestProxy instead of DoTest
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("waitsForDeadline");

    QTest::newRow("direct, reached") << "server"
                                     << "" << false << 1 << false;
    QTest::newRow("direct, refused") << "refused"
                                     << "" << false << 0 << false;
    QTest::newRow("direct, proxy test waits") << "server"
                                              << "" << true << 0 << true;
    QTest::newRow("proxy 200") << "server"
                               << "200" << false << 1 << false;
    QTest::newRow("proxy 407") << "server"
                               << "407" << false << 0 << false;
    QTest::newRow("proxy silent") << "server"
                                  << "silent" << false << 0 << true;
    QTest::newRow("proxy test, silent proxy") << "server"
                                              << "silent" << true << 1 << false;
    QTest::newRow("proxy test, 407 proxy") << "server"
                                           << "407" << true << 1 << false;
    // A proxy that refuses the connection is told at once, not at the
    // deadline.
    QTest::newRow("proxy test, proxy refuses") << "server"
                                               << "refused" << true << 0 << false;
    QTest::newRow("proxy refuses") << "server"
                                   << "refused" << false << 0 << false;
}

void TestProxyTest::outcome()
{
    QFETCH(QString, target);
    QFETCH(QString, proxy);
    QFETCH(bool, proxyTest);
    QFETCH(int, expected);
    QFETCH(bool, waitsForDeadline);

    LoopbackServer server;
    QVERIFY(server.listen());
    RefusedPort refused;
    const quint16 port = target == "refused" && proxy.isEmpty() ? refused.port() : server.port();

    LoopbackServer fakeProxy;
    QByteArray proxyHost;
    quint16 proxyPort = 0;
    if (proxy == "refused") {
        proxyHost = "127.0.0.1";
        proxyPort = refused.port();
    } else if (!proxy.isEmpty()) {
        QVERIFY(fakeProxy.listen());
        proxyHost = "127.0.0.1";
        proxyPort = fakeProxy.port();
        scriptProxy(fakeProxy,
                    proxy == "200"       ? QByteArray("HTTP/1.0 200 Connection established\r\n\r\n")
                        : proxy == "407" ? QByteArray("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n")
                                         : QByteArray());
    }

    // A test that must end on an outcome gets a long time-out, one that must
    // run into its deadline a short one; the bounds are generous halves.
    const int timeoutSeconds = waitsForDeadline ? 1 : 30;
    CTestSocketProxyConnect tester(timeoutSeconds, "127.0.0.1", port, proxyHost.constData(), proxyPort, "u", "p");
    QElapsedTimer clock;
    clock.start();
    const int result = proxyTest ? tester.DoTestProxy() : tester.DoTest();
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result, expected);
    if (waitsForDeadline)
        QVERIFY2(elapsed >= timeoutSeconds * 500, qPrintable(QString::number(elapsed)));
    else
        QVERIFY2(elapsed < timeoutSeconds * 500, qPrintable(QString::number(elapsed)));
    if (proxy == "200" || proxy == "silent")
        QCOMPARE(fakeProxy.count(), 1);
}

void TestProxyTest::zeroTimeOutProcessesNothing()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    CTestSocketProxyConnect tester(0, "127.0.0.1", server.port(), "", 0, "", "");
    QCOMPARE(tester.DoTest(), 0);
    QCOMPARE(tester.DoTestProxy(), 0);
    QCOMPARE(server.count(), 0);
}

// The trader closes the test while a module's try waits on a proxy that
// takes the connection and never answers: the try ends on the stop, long
// before its deadline, and a try started after it fails at once without
// dialling.
void TestProxyTest::closedTestEndsTheTryUnderWay()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    LoopbackServer fakeProxy;
    QVERIFY(fakeProxy.listen());
    bool asked = false;
    fakeProxy.onPeer = [&asked](QTcpSocket* peer) {
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, &asked] {
            if (peer->readAll().contains("CONNECT"))
                asked = true;
        });
    };
    CTestSocketProxyConnect tester(60, "127.0.0.1", server.port(), "127.0.0.1", fakeProxy.port(), "u", "p");
    // The stop comes once the try is under way: the tunnel asked for.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (asked) {
            closer.stop();
            CTestSocketProxyConnect::setStopRequested(true);
        }
    });
    closer.start();
    QElapsedTimer clock;
    clock.start();
    const int result = tester.DoTest();
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result, 0);
    QVERIFY(asked);
    // Half the deadline: only the stop can end it this early.
    QVERIFY2(elapsed < 30000, qPrintable(QString::number(elapsed)));
    const int dialled = server.count() + fakeProxy.count();
    CTestSocketProxyConnect later(60, "127.0.0.1", server.port(), "127.0.0.1", fakeProxy.port(), "u", "p");
    clock.restart();
    QCOMPARE(later.DoTest(), 0);
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.count() + fakeProxy.count(), dialled);
    CTestSocketProxyConnect::setStopRequested(false);
    QVERIFY(!CTestSocketProxyConnect::stopRequested());
}

QTEST_MAIN(TestProxyTest)
#include "tst_proxytest.moc"
